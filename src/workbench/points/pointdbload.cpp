#include "pointdbload.h"

namespace orv {

// Reading database and workbook tables is not built yet: the loader says so
// and changes nothing.
DatabaseLoadResult loadDatabaseTable(const DatabaseLoadRequest&) {
    DatabaseLoadResult r;
    r.table.errorNumber = 3170;
    r.table.error = "Loading Access, dBASE, Excel and Paradox tables is not available yet.";
    return r;
}

} // namespace orv

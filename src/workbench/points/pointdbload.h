#pragma once
// Point tables from database and workbook files: Access (.mdb), dBASE III,
// IV and 5 (.dbf), Excel workbooks (.xls) and Paradox (.db), chosen by the
// loader dialog's entries 1 and 4 to 8.
#include "pointtable.h"

#include <functional>
#include <string>
#include <vector>

namespace orv {

struct DatabaseLoadRequest {
    int filterPosition = 0;   // 1-based entry of the loader dialog
    std::string path;         // the chosen file
    // Asks which table to load (Access and Excel). Receives the table names
    // the file holds; false or an empty answer ends the load quietly.
    std::function<bool(const std::vector<std::string>& tables, std::string& chosen)> askTable;
    // How long a Paradox table may take to read before it counts as damaged
    // (it is read in a child process, so a damaged file cannot hang or crash
    // the program).
    int timeLimitMs = 20000;
};

struct DatabaseLoadResult {
    LoadedTable table;
    bool cancelled = false;   // the table prompt was cancelled: nothing to report
};

DatabaseLoadResult loadDatabaseTable(const DatabaseLoadRequest& req);

} // namespace orv

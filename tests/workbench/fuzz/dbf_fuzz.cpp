// libFuzzer target for the point tab's dBASE table loader: the input is the
// .dbf file, written to a scratch folder and loaded as the loader dialog's
// "dBase III" entry does.
#include "workbench/points/pointdbload.h"

#include <cpl_error.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        // The runner's scratch folder (bench/workbench_fuzz.sh makes one in memory).
        const char* dir = std::getenv("WORKBENCH_FUZZ_DIR");
        char tmpl[] = "/tmp/workbench_fuzz_XXXXXX";
        std::string d = dir ? dir : mkdtemp(tmpl) ? tmpl : "";
        if (d.empty()) std::abort();
        path = d + "/t.dbf";
        CPLSetErrorHandler(CPLQuietErrorHandler);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    orv::DatabaseLoadRequest req;
    req.filterPosition = 4;
    req.path = path;
    orv::DatabaseLoadResult r = orv::loadDatabaseTable(req);
    if (r.table.ok) {
        for (const auto& row : r.table.rows)
            if (row.size() != r.table.headers.size()) std::abort();
    } else if (r.table.error.empty()) {
        std::abort();
    }
    return 0;
}

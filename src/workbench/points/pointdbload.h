#pragma once
// Point tables from database and workbook files: Access (.mdb), dBASE III,
// IV and 5 (.dbf), Excel workbooks (.xlsx and .xls) and Paradox (.db), chosen by the
// loader dialog's entries 1 and 4 to 8. A damaged file, a table over the
// cell limit or one too large for memory is refused with a message.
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
    // Access and Paradox files are read in child processes, so that a
    // damaged file cannot crash, hang or exhaust the program: how long a
    // child may take before the file counts as damaged, and how much memory
    // it may take beyond what the program holds.
    int timeLimitMs = 20000;
    size_t memoryLimitBytes = size_t(512) << 20;
    // The most bytes a child may hand back; past it the table is refused.
    size_t maxReadBytes = size_t(256) << 20;
    // Called about every tenth of a second while a child reads (e.g. to
    // repaint the window).
    std::function<void()> whileWaiting;
};

struct DatabaseLoadResult {
    LoadedTable table;
    bool cancelled = false;   // the table prompt was cancelled: nothing to report
};

LoadedTable& tableIn(DatabaseLoadResult& r);
DatabaseLoadResult loadDatabaseTable(const DatabaseLoadRequest& req);

} // namespace orv

#pragma once
// A point table as the loaders hand it to the point grid: input column
// headers and data rows of text cells. The grid adds two output columns
// after the input columns.
#include <new>
#include <string>
#include <vector>

namespace orv {

// The point grid's cells as text, header row first.
using CellTable = std::vector<std::vector<std::string>>;

struct LoadedTable {
    bool ok = false;
    int errorNumber = 0;      // when !ok
    std::string error;        // when !ok
    // False when the source held no records and no columns to set up (an
    // XML document element without children): the grid stays empty.
    bool hasColumns = false;
    std::vector<std::string> headers;              // the N input columns
    std::vector<std::vector<std::string>> rows;    // each padded to N cells
    // What the user is to be told of a table that loaded with some cells
    // left empty (a memo that cannot be read), one line each.
    std::vector<std::string> notes;
};

// The most cells (rows times columns) a loaded table may hold. A real point
// table stays far below it; a file over it is refused before its rows are
// made, so that a hostile file cannot take all memory.
inline constexpr size_t kMaxTableCells = 10000000;

// True when rows x columns stays within kMaxTableCells; otherwise sets t's
// error (failTooManyCells) and returns false.
bool tableFits(size_t rows, size_t columns, LoadedTable& t);
// Sets t's error for a table over the limit, naming its rows and columns.
void failTooManyCells(size_t rows, size_t columns, LoadedTable& t);
// Sets t's error for a load that ran out of memory (nothing is loaded).
void failOutOfMemory(LoadedTable& t);

// The table a load result carries (results that hold more than the table
// give theirs beside their type).
inline LoadedTable& tableIn(LoadedTable& t) { return t; }

// Runs a load; when memory runs out anywhere in it, the result is an empty
// one whose table says so.
template <class Result, class Load>
Result loadWithinMemory(Load&& load) {
    try {
        return load();
    } catch (const std::bad_alloc&) {
        Result r;
        failOutOfMemory(tableIn(r));
        return r;
    }
}

// "Col" followed by a 0-based column index.
std::string colName(size_t index);

// The headers of the whole grid: the input headers, then "Col" N and
// "Col" N+1 for the two output columns.
std::vector<std::string> gridHeaders(const LoadedTable& t);

// The default headers of the empty grid, columns 0 to 3.
inline constexpr const char* kEmptyGridHeaders[4] = {"Longitude (X In)", "Latitude (Y In)", "Longitude (X Out)",
                                                     "Latitude (Y Out)"};

// The loader's open dialog, in this order; the 1-based position of the
// chosen entry picks the reader whatever the file's extension.
inline constexpr const char* kPointLoadFilters[9] = {
    "Access 2000-2003 (*.mdb)", "ASCII Text File (*.txt)", "Comma Separtated (*.csv)",
    "dBase III (*.dbf)",        "dBase IV (*.dbf)",        "dBase V (*.dbf)",
    "Excel (*.xls *.xlsx)",     "Paradox (*.db)",          "Simple XML (*.xml)"};

enum class PointReader { None, Text, Database, Xml };
// The reader of a 1-based filter position.
PointReader readerForFilter(int position);

} // namespace orv

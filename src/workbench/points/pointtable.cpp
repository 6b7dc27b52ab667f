/*
 * Holds the loaders' common rules: the size limit, the two failure results, the grid's headers and
 * the choice of reader.
 */
#include "pointtable.h"

#include <algorithm>

namespace orv {

// Divides instead of multiplying, so huge counts cannot overflow. With 3 columns the limit is
// 3333333 rows; one more is refused.
bool tableFits(size_t rows, size_t columns, LoadedTable& t) {
    // A row without columns still takes room: it counts as one cell.
    if (rows <= kMaxTableCells / std::max<size_t>(columns, 1)) return true;
    failTooManyCells(rows, columns, t);
    return false;
}

void failTooManyCells(size_t rows, size_t columns, LoadedTable& t) {
    // Resets first, as a reset after the error is set would wipe it.
    t = LoadedTable{};
    t.errorNumber = 7;
    t.error = "The table has " + std::to_string(rows) + " rows and " + std::to_string(columns) +
              " columns: more than the " + std::to_string(kMaxTableCells) +
              " cells a point table may hold. Nothing was loaded.";
}

void failOutOfMemory(LoadedTable& t) {
    // Drops the partial table before the message is built, which itself needs memory.
    t = LoadedTable{};
    t.errorNumber = 7;
    t.error = "Out of memory: the table is too large to load. Nothing was loaded.";
}

std::string colName(size_t index) { return "Col" + std::to_string(index); }

std::vector<std::string> gridHeaders(const LoadedTable& t) {
    std::vector<std::string> h = t.headers;
    // With 3 input columns these are "Col3" and "Col4".
    h.push_back(colName(t.headers.size()));
    h.push_back(colName(t.headers.size() + 1));
    return h;
}

// The cases follow the order of kPointLoadFilters and must change with it.
PointReader readerForFilter(int position) {
    switch (position) {
    case 2: case 3: return PointReader::Text;
    case 1: case 4: case 5: case 6: case 7: case 8: return PointReader::Database;
    case 9: return PointReader::Xml;
    default: return PointReader::None;
    }
}

} // namespace orv

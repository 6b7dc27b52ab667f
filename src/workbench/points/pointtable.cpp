#include "pointtable.h"

namespace orv {

std::string colName(size_t index) { return "Col" + std::to_string(index); }

std::vector<std::string> gridHeaders(const LoadedTable& t) {
    std::vector<std::string> h = t.headers;
    h.push_back(colName(t.headers.size()));
    h.push_back(colName(t.headers.size() + 1));
    return h;
}

PointReader readerForFilter(int position) {
    switch (position) {
    case 2: case 3: return PointReader::Text;
    case 1: case 4: case 5: case 6: case 7: case 8: return PointReader::Database;
    case 9: return PointReader::Xml;
    default: return PointReader::None;
    }
}

} // namespace orv

// libFuzzer target for the point tab's XML reader and its table layout: the
// input is the file's bytes. A parsed document is laid out as table and
// tree, and every node's caption is asked for.
#include "workbench/points/xmlreader.h"
#include "workbench/points/xmltable.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::clsXMLParser p;
    if (!p.ParseBytes(std::string(reinterpret_cast<const char*>(data), size))) {
        if (p.lastError().number == 0 || p.lastError().message.empty()) std::abort();
        return 0;
    }
    orv::XmlTableLayout l = orv::layoutXmlTable(*p.ParentNode());
    if (l.table.ok) {
        for (const auto& row : l.table.rows)
            if (row.size() != l.table.headers.size()) std::abort();
    } else if (l.table.error.empty()) {
        std::abort();
    }
    for (size_t k = 0; k <= l.nodes.size() + 1; ++k) orv::xmlNodeCaption(orv::xmlNodeKey(k), p.XMLNode(), l.nodes);
    orv::xmlNodeCaption(orv::kXmlDeclarationKey, p.XMLNode(), l.nodes);
    return 0;
}

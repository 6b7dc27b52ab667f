/*
 * Lays a parsed element tree out twice: as a flat list of nodes with keys for the browser, and as
 * a table of records and fields. The key of an element is its place in the node list, and
 * xmlNodeCaption turns a key back into that place. The layout holds plain pointers, so the element
 * tree must outlive it.
 */
#include "xmltable.h"

#include <algorithm>
#include <new>

namespace orv {

std::string xmlNodeKey(size_t position) { return "k" + std::to_string(position); }

namespace {

// The node is stored before its key is made, so the list's size is already its 1-based position.
// One record with two fields gets "k2", its fields "k3" and "k4".
void addNode(const clsXMLNode& e, const std::string& parentKey, XmlTableLayout& out) {
    out.nodes.push_back(&e);
    std::string key = xmlNodeKey(out.nodes.size());
    out.items.push_back({key, parentKey, e.Name()});
    for (int i = 1; i <= e.ChildrenCount(); ++i) addNode(*e.enumChild(i), key, out);
}

XmlTableLayout layout(const clsXMLNode& root) {
    XmlTableLayout out;
    out.nodes.push_back(&root);
    out.items.push_back({xmlNodeKey(1), "", root.Name()});
    LoadedTable& t = out.table;
    t.ok = true;
    const int records = root.ChildrenCount();
    if (records == 0) return out;
    size_t width = 0;
    for (int k = 1; k <= records; ++k) width = std::max(width, static_cast<size_t>(root.enumChild(k)->ChildrenCount()));
    // The size is checked before rows or tree items are made, so an oversized table costs no
    // memory for them.
    if (!tableFits(size_t(records), width, t)) return out;
    for (size_t c = 0; c < width; ++c) t.headers.push_back(colName(c));
    t.hasColumns = true;
    for (int k = 1; k <= records; ++k) {
        const clsXMLNode& rec = *root.enumChild(k);
        addNode(rec, xmlNodeKey(1), out);
        // Short records are padded: with a width of 3, a record of two fields ends in an empty
        // cell.
        std::vector<std::string> row(width);
        for (int i = 1; i <= rec.ChildrenCount(); ++i) row[i - 1] = rec.enumChild(i)->Text();
        t.rows.push_back(std::move(row));
    }
    return out;
}

} // namespace

LoadedTable& tableIn(XmlTableLayout& l) { return l.table; }

XmlTableLayout layoutXmlTable(const clsXMLNode& root) {
    return loadWithinMemory<XmlTableLayout>([&] { return layout(root); });
}

std::string xmlNodeCaption(const std::string& key, const clsXMLNode* declaration,
                           const std::vector<const clsXMLNode*>& nodes, bool* found) {
    if (found) *found = false;
    if (key == kXmlDeclarationKey) {
        if (!declaration) return {};
        if (found) *found = true;
        int n = declaration->AttribCount();
        if (n == 0) return {};
        std::string name = declaration->AttributeName(n);
        return name + ": " + declaration->getAttribute(name, "") + "\r\n";
    }
    if (key.size() < 2 || key[0] != 'k') return {};
    size_t p = 0;
    for (size_t i = 1; i < key.size(); ++i) {
        // The bound on p is tested before the multiplication, so p stays below about a billion and
        // cannot overflow. "k12" goes 1, then 1 * 10 + 2 = 12, and names nodes[11].
        if (key[i] < '0' || key[i] > '9' || p > 100000000) return {};
        p = p * 10 + static_cast<size_t>(key[i] - '0');
    }
    if (p < 1 || p > nodes.size() || !nodes[p - 1]) return {};
    if (found) *found = true;
    return nodes[p - 1]->Name() + ": " + nodes[p - 1]->Text();
}

} // namespace orv

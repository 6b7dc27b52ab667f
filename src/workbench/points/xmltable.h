#pragma once
// A parsed simple XML file laid out as a point table and as the browser's
// tree. The document element's children are the records, a record's
// children its fields: field i of record k is cell (k, i). Elements below a
// field show in the tree only. The table is as wide as its widest record; a
// table over kMaxTableCells cells is refused (table.ok false, with the
// reason, and only the document element laid out).
#include "pointtable.h"
#include "xmlreader.h"

#include <string>
#include <vector>

namespace orv {

// Tree node keys: the declaration's, and "k" followed by a 1-based position.
inline constexpr const char* kXmlDeclarationKey = "xml node";
inline constexpr const char* kXmlDeclarationText = "<?xml ... ?>";
std::string xmlNodeKey(size_t position);

struct XmlTreeItem {
    std::string key;
    std::string parentKey;   // empty for a top-level node
    std::string text;        // the element's name
};

struct XmlTableLayout;
LoadedTable& tableIn(XmlTableLayout& l);

struct XmlTableLayout {
    // Every element from the document element down, in document order (each
    // before its children); element p has the key "k" p and sits at p - 1.
    std::vector<const clsXMLNode*> nodes;
    // The tree's nodes below the declaration, in the order they are added.
    std::vector<XmlTreeItem> items;
    LoadedTable table;
};

XmlTableLayout layoutXmlTable(const clsXMLNode& documentElement);

// The browser's label text for a clicked node: for the declaration its
// last attribute as "name: value" and CR LF (empty without attributes), for
// element p "name: text". Empty when the key names no node of the layout.
std::string xmlNodeCaption(const std::string& key, const clsXMLNode* declaration,
                           const std::vector<const clsXMLNode*>& nodes, bool* found = nullptr);

} // namespace orv

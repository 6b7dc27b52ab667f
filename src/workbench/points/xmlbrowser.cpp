// The point tab's XML browser: the last loaded XML file as a tree, and the
// name and text of the element clicked.
#include "pointtab.h"
#include "xmltable.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>

#include <map>

namespace orv {

namespace {
// Column 0 of an item holds its key under this role, so a click finds the element by position even
// when several elements share a name.
constexpr int kKeyRole = Qt::UserRole;
}

void PointTab::showXmlTree(const XmlTableLayout& l) {
    xmlTree->clear();
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    auto add = [&](QTreeWidgetItem* parent, const std::string& key, const std::string& text) {
        auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(xmlTree);
        it->setText(0, QString::fromStdString(text));
        it->setData(0, kKeyRole, QString::fromStdString(key));
        it->setIcon(0, icon);
        return it;
    };
    if (xmldoc && xmldoc->XMLNode()) add(nullptr, kXmlDeclarationKey, kXmlDeclarationText);
    std::map<std::string, QTreeWidgetItem*> byKey;
    for (const XmlTreeItem& item : l.items) {
        // Items come parent before child, so a parent is already in byKey. The document element's
        // empty parent key is not found there, which makes it a top-level item beside the
        // declaration.
        auto parent = byKey.find(item.parentKey);
        byKey[item.key] = add(parent == byKey.end() ? nullptr : parent->second, item.key, item.text);
    }
    auto root = byKey.find(xmlNodeKey(1));
    if (root != byKey.end()) root->second->setExpanded(true);
}

void PointTab::xmlTree_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    bool found = false;
    // A key such as "k3" picks xmlnodes[2], so xmlnodes and the tree must come from the same
    // layout. An unknown key leaves the label as it was.
    const std::string caption = xmlNodeCaption(node->data(0, kKeyRole).toString().toStdString(),
                                               xmldoc ? xmldoc->XMLNode() : nullptr, xmlnodes, &found);
    if (found) Label81->setText(QString::fromStdString(caption));
}

} // namespace orv

// "Load Point database data" of the point tab: the file dialog with its
// nine entries and the text, XML and database readers behind them.
#include "pointtab.h"
#include "pointdbload.h"
#include "pointgrid.h"
#include "textloader.h"
#include "xmltable.h"

#include "common/paths.h"
#include "common/seams.h"
#include "workbench/batch/wbcontext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

namespace orv {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The grid does not repaint while it is filled.
class NoRedraw {
public:
    explicit NoRedraw(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~NoRedraw() { w_->setUpdatesEnabled(true); }

private:
    QWidget* w_;
};

// The database's report for a table it does not hold.
constexpr int kNoSuchTable = 3078;

} // namespace

void PointTab::Command33_Click() {
    Command4_Click();
    QStringList filters;
    for (const char* f : kPointLoadFilters) filters << QString::fromLatin1(f);
    int index = lastFilter_;
    const QString file = Dialogs::instance().openFile(this, QStringLiteral("Open Text File"), QString(), filters, &index);
    if (file.isEmpty()) return;
    lastFilter_ = index;
    const std::string path = file.toStdString();
    // Until a table replaces it, the grid is as the window opened it, and
    // only a table that was loaded puts the tab into table mode: a load
    // that loads nothing (refused, failed, a table prompt left empty, an
    // XML file without records) leaves it translating single points.
    resetGrid(MSFlexGrid1);
    if (const std::string refusal = openRefusal(path); !refusal.empty()) {
        msgBox(this, q(refusal));
        return;
    }
    // A load is a run: the window stays open and the other commands wait
    // while the readers pump events.
    WorkbenchContext::RunGuard guard(ctx_);
    NoRedraw off(MSFlexGrid1);
    bool loaded = false;
    switch (readerForFilter(index + 1)) {
    case PointReader::Text: loaded = loadText(path); break;
    case PointReader::Xml: loaded = loadXml(path); break;
    case PointReader::Database: loaded = loadDatabase(index + 1, path); break;
    case PointReader::None: break;
    }
    if (loaded) batchfile[0]->setText(file);
}

bool PointTab::showTable(const LoadedTable& t) {
    if (!t.hasColumns) return false;
    applyLoadedTable(MSFlexGrid1, t, mappingBoxes());
    return true;
}

bool PointTab::loadText(const std::string& path) {
    std::string shown;
    const char sep = separatorFor(Combo13->currentText().toStdString(), &shown);
    if (!shown.empty()) Combo13->setCurrentText(q(shown));
    LoadedTable t = readTextTable(path, {sep, Check6->isChecked()});
    if (!t.ok) {
        reportError(t.errorNumber, q(t.error));
        return false;
    }
    return showTable(t);
}

bool PointTab::loadDatabase(int filterPosition, const std::string& path) {
    DatabaseLoadRequest req;
    req.filterPosition = filterPosition;
    req.path = path;
    // The window repaints while a child process reads the file.
    req.whileWaiting = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    req.askTable = [this](const std::vector<std::string>& tables, std::string& chosen) {
        QString list;
        for (size_t i = 0; i < tables.size(); ++i) list += (i ? QStringLiteral(" , ") : QString()) + q(tables[i]);
        QString answer;
        if (!Dialogs::instance().inputText(this, QStringLiteral("Table Name"),
                                           QStringLiteral("Please Select the table you want to load! [") + list +
                                               QStringLiteral("]"),
                                           answer) ||
            answer.isEmpty())
            return false;
        chosen = answer.toStdString();
        return true;
    };
    DatabaseLoadResult r = loadDatabaseTable(req);
    if (r.cancelled) return false;
    if (!r.table.ok) {
        if (r.table.errorNumber == kNoSuchTable)
            reportError(r.table.errorNumber, q(r.table.error), QStringLiteral("The selected table does not exits!"));
        else
            reportError(r.table.errorNumber, q(r.table.error));
        return false;
    }
    return showTable(r.table);
}

bool PointTab::loadXml(const std::string& path) {
    Frame17->show();
    Frame16->hide();
    xmlTree->setFocusPolicy(Qt::StrongFocus);
    QApplication::processEvents();
    // The previous document's elements go before its reader does.
    xmlnodes.clear();
    xmldoc = std::make_unique<clsXMLParser>();
    if (!xmldoc->Parse(path)) {
        const XmlParseError& e = xmldoc->lastError();
        reportError(e.number, q(e.message));
        return false;
    }
    XmlTableLayout l = layoutXmlTable(*xmldoc->ParentNode());
    if (!l.table.ok) {
        reportError(l.table.errorNumber, q(l.table.error));
        return false;
    }
    xmlnodes = l.nodes;
    showXmlTree(l);
    return showTable(l.table);
}

} // namespace orv

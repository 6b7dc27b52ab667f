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
    QStringList filters;
    for (const char* f : kPointLoadFilters) filters << QString::fromLatin1(f);
    int index = lastFilter_;
    const QString file = Dialogs::instance().openFile(this, QStringLiteral("Open Text File"), QString(), filters, &index);
    // The tab is reset only once a table has been read: Escape here or at
    // the table prompt, and a file that cannot be read, leave the table
    // there is (and its translated rows) as they are.
    if (file.isEmpty()) return;
    lastFilter_ = index;
    const std::string path = file.toStdString();
    if (const std::string refusal = openRefusal(path); !refusal.empty()) {
        msgBox(this, q(refusal));
        return;
    }
    LoadedTable t;
    std::unique_ptr<clsXMLParser> parser;
    XmlTableLayout layout;
    bool read = false;
    {
        // A load is a run: the window stays open and the other commands
        // wait while the readers pump events.
        WorkbenchContext::RunGuard guard(ctx_);
        switch (readerForFilter(index + 1)) {
        case PointReader::Text: read = readText(path, t); break;
        case PointReader::Xml: read = readXml(path, parser, layout); break;
        case PointReader::Database: read = readDatabase(index + 1, path, t); break;
        case PointReader::None: break;
        }
    }
    if (!read) return;
    // "Clear All", and the grid as the window opened it until the table
    // replaces it. Only a table with columns puts the tab into table mode:
    // an XML file without records leaves it translating single points.
    Command4_Click();
    resetGrid(MSFlexGrid1);
    NoRedraw off(MSFlexGrid1);
    if (parser) {
        xmlnodes = layout.nodes;
        xmldoc = std::move(parser);
        showXmlTree(layout);
        t = std::move(layout.table);
    }
    if (!t.hasColumns) return;
    applyLoadedTable(MSFlexGrid1, t, mappingBoxes());
    batchfile[0]->setText(file);
    if (t.notes.empty()) return;
    QStringList notes;
    for (const std::string& n : t.notes) {
        appendLog(q(n));
        notes << q(n);
    }
    msgBox(this, notes.join(QLatin1Char('\n')));
}

bool PointTab::readText(const std::string& path, LoadedTable& t) {
    std::string shown;
    const char sep = separatorFor(Combo13->currentText().toStdString(), &shown);
    if (!shown.empty()) Combo13->setCurrentText(q(shown));
    t = readTextTable(path, {sep, Check6->isChecked()});
    if (!t.ok) reportError(t.errorNumber, q(t.error));
    return t.ok;
}

bool PointTab::readDatabase(int filterPosition, const std::string& path, LoadedTable& t) {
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
    t = std::move(r.table);
    return true;
}

// The file is parsed into a reader of its own: until it has been read, the
// tree keeps showing the document before it, and its nodes still answer.
bool PointTab::readXml(const std::string& path, std::unique_ptr<clsXMLParser>& parser, XmlTableLayout& layout) {
    Frame17->show();
    Frame16->hide();
    xmlTree->setFocusPolicy(Qt::StrongFocus);
    QApplication::processEvents();
    parser = std::make_unique<clsXMLParser>();
    if (!parser->Parse(path)) {
        const XmlParseError& e = parser->lastError();
        reportError(e.number, q(e.message));
        parser.reset();
        return false;
    }
    layout = layoutXmlTable(*parser->ParentNode());
    if (!layout.table.ok) {
        reportError(layout.table.errorNumber, q(layout.table.error));
        parser.reset();
        return false;
    }
    return true;
}

} // namespace orv

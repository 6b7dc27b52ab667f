// The point tab's export: the output format list, the HTML page options with
// their colour labels, and "Export to File".
#include "pointtab.h"
#include "pointgrid.h"
#include "tableexport.h"

#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"
#include "common/stylecontrols.h"
#include "workbench/batch/wbcontext.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace orv {

namespace {

const char* const kHtmlPage = "HTML Page";

// The export dialog's entries and the output format that preselects each.
struct ExportFilter {
    const char* filter;
    const char* format;
};
const ExportFilter kExportFilters[5] = {
    {"Excel (*.xlsx)", "Microsoft Excel"},
    {"CSV (*.csv)", "Comma Separated Value"},
    {"HTML (*.html *.htm)", kHtmlPage},
    {"XML (*.xml)", "XML File"},
    {"Database (*.sqlite)", "Microsoft Access Database"},
};

Rgb rgbOf(const QLabel* l) {
    const QColor c = PointTab::labelColour(l);
    return Rgb{c.red(), c.green(), c.blue()};
}

} // namespace

void PointTab::connectExport() {
    connect(Command31, &QPushButton::clicked, this, [this] { Command31_Click(); });
    connect(Combo18, &QComboBox::currentTextChanged, this, [this] { Combo18_Click(); });
    for (int i = 1; i <= 6; ++i)
        connect(static_cast<ColourSwatch*>(batchfile[size_t(i)]), &ColourSwatch::clicked, this,
                [this, i] { batchfile_Click(i); });
}

void PointTab::Combo18_Click() {
    if (Combo18->currentText() == QLatin1String(kHtmlPage)) {
        Frame17->hide();
        Frame16->show();
    }
    pumpEvents();
}

void PointTab::batchfile_Click(int index) {
    if (index < 1 || index > 6) return;
    // Cancel keeps the label's colour.
    static_cast<ColourSwatch*>(batchfile[size_t(index)])->chooseColor(this);
}

void PointTab::Command31_Click() {
    if (ctx_.running()) return;
    HtmlPageOptions html;
    html.title = Text26_0->text().toStdString();
    html.titleFont = Combo20_0->currentText().toStdString();
    html.headerFont = Combo21->currentText().toStdString();
    html.titleSize = Combo20_3->currentText().toStdString();
    html.headerSize = Combo20_2->currentText().toStdString();
    html.border = Combo20_5->currentText().toStdString();
    html.titleFontColour = rgbOf(batchfile[1]);
    html.titleBackColour = rgbOf(batchfile[2]);
    html.fontColour = rgbOf(batchfile[3]);
    html.tableBackColour = rgbOf(batchfile[4]);
    html.borderColour = rgbOf(batchfile[5]);
    html.headerFontColour = rgbOf(batchfile[6]);
    const bool htmlChosen = Combo18->currentText() == QLatin1String(kHtmlPage);
    if (htmlChosen) {
        const std::string missing = htmlOptionsMissing(html);
        if (!missing.empty()) {
            msgBox(this, QString::fromStdString(missing));
            return;
        }
    }
    QStringList filters;
    for (int i = 0; i < 5; ++i) {
        filters << QString::fromLatin1(kExportFilters[i].filter);
        if (Combo18->currentText() == QLatin1String(kExportFilters[i].format)) exportFilter_ = i;
    }
    int index = exportFilter_;
    // The dialog does not ask about an existing file: the question below does.
    const QString chosen =
        Dialogs::instance().saveFile(this, QStringLiteral("Export to File"), QString(), filters, &index, false);
    pumpEvents();
    Label117o->setText(chosen);
    if (chosen.isEmpty()) return;
    if (index >= 0) exportFilter_ = index;
    const std::string path = chosen.toStdString();

    // The writer is chosen and its options checked before anything happens
    // to an existing file.
    const ExportChoice choice = exportKindOf(path);
    if (!choice.refusal.empty()) {
        msgBox(this, QString::fromStdString(choice.refusal));
        return;
    }
    // The page options were asked for above when "HTML Page" is chosen, the
    // format that shows them; under any other format a page is written with
    // the options as they stand, without asking for boxes the user does not
    // see. A font size that is no number stops it either way.
    if (choice.kind == ExportKind::Html) {
        std::string problem;
        htmlText({}, html, &problem);
        if (!problem.empty()) {
            msgBox(this, QString::fromStdString(problem));
            return;
        }
    }

    ctx_.statlab->clear();
    WorkbenchContext::RunGuard guard(ctx_); // no load, translation, Clear All or second export meanwhile
    pumpEvents();
    if (FileExists(path) &&
        !askStopQuestion(this, QStringLiteral("File already Exists"),
                         QStringLiteral("The Target File [ %1 ] already Exists. Do you want to overwrite it?").arg(chosen) +
                             QString::fromStdString(writeProtectedNote({path}))))
        return;

    const CellTable grid = gridSnapshot(MSFlexGrid1); // as it stands now
    appendLog(QString::fromStdString(exportStartText(choice.kind)));
    pumpEvents();
    const ExportResult r = exportGrid(choice.kind, path, grid, html);
    if (!r.ok) {
        reportError(75, QString::fromStdString(r.error));
        return;
    }
    appendLog(QString::fromStdString(exportEndText(choice.kind)));
}

} // namespace orv

/*
 * Builds the DEM tab and drives its two actions, choosing a raster and converting it to contours.
 * Command28_Click passes the picked path to openDem and fills the boxes from the result;
 * Command27_Click reads the boxes back into a DemContourRequest, has it planned, asks about
 * existing results and then runs it. The two share opened_, the file state read at selection,
 * which must change together with Text16 because the plan compares the input with it. The checks
 * and the tool run are done in the called functions, while this code shows their messages, log
 * lines and closing text.
 */
#include "demtab.h"

#include "demcontour.h"
#include "deminput.h"
#include "outputquestion.h"
#include "propertiespanel.h"
#include "rasterjobs.h"
#include "tabparts.h"
#include "wbcontext.h"

#include "catalogue/formats.h"
#include "common/formhelpers.h"
#include "common/runner.h"
#include "common/seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orv {

namespace {

const char* const kContourFileExists = "Contour File Exists";

// Both directions go through UTF-8, so paths with accented letters survive the trip between the
// boxes and the plain C++ code.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// What the key filters of the option boxes let through: their characters,
// up to `maxLength` characters (-1: no limit).
struct KeyRule {
    const char* accepted;
    int maxLength;
};

// The no-data box's text at open, and again for a DEM that declares no
// value of its own.
const QString kNoDataStart = QStringLiteral("-99999");

} // namespace

DemTab::DemTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("DemTab"));
    Frame12 = makeTabFrame(this, "Frame12");
    makeCaption(Frame12, QStringLiteral("Input DEM Raster:"), 150, 400, 2000, 240);
    Text16 = makeBox(Frame12, "Text16", 2200, 360, 6900, 315);
    makeCaption(Frame12, QStringLiteral("Output File:"), 150, 900, 2000, 240);
    Text21 = makeBox(Frame12, "Text21", 2200, 860, 6900, 315);
    makeCaption(Frame12, QStringLiteral("Target File format:"), 150, 1400, 2000, 240);
    // Editable: the texts the list does not offer (CSV, DXF, DGN) can be typed.
    Combo12 = makeCombo(Frame12, "Combo12", true, 2200, 1360, 4500, 330);
    for (const std::string& f : demTargetFormats()) Combo12->addItem(q(f));
    // Adding the first item makes it current, so the choice is cleared again; the precheck then
    // insists on a format. This comes before the connect, so filling the list does not touch the
    // output box.
    Combo12->setCurrentIndex(-1);
    // The output box follows the format: its extension changes with the list.
    connect(Combo12, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // In an editable box this runs at each typed letter; while the text names no format the
        // path comes back unchanged. Text21 has to exist before this can fire.
        const QString follows = q(demOutputForFormat(s(Text21->text()), s(text)));
        if (follows != Text21->text()) Text21->setText(follows);
    });

    Frame14 = makeFrame(Frame12, "Frame14", QStringLiteral(" Contour Translation Options "), 150, 2000, 8950, 2600);
    makeCaption(Frame14, QStringLiteral("Elevation Attribute Name:"), 150, 400, 3600, 240);
    Text25 = makeBox(Frame14, "Text25", 3800, 360, 2000, 315);
    makeCaption(Frame14, QStringLiteral("Elevation interval between contours:"), 150, 850, 3600, 240);
    Text23 = makeBox(Frame14, "Text23", 3800, 810, 2000, 315);
    makeCaption(Frame14, QStringLiteral("No Data Pixel Value:"), 150, 1300, 3600, 240);
    Text22 = makeBox(Frame14, "Text22", 3800, 1260, 2000, 315);
    makeCaption(Frame14, QStringLiteral("Offset:"), 150, 1750, 3600, 240);
    Text24 = makeBox(Frame14, "Text24", 3800, 1710, 2000, 315);
    Check4 = makeCheck(Frame14, "Check4", QStringLiteral("Export to 3D Vector"), 6100, 400, 2700, 300);
    Check5 = makeCheck(Frame14, "Check5", QStringLiteral("Ignore No data Value"), 6100, 850, 2700, 300);
    Text25->setText(QStringLiteral("Elevation"));
    Text23->setText(QStringLiteral("10"));
    Text24->setText(QStringLiteral("0"));
    Text22->setText(kNoDataStart);
    // Text25 is left out, as the attribute name takes letters; its form is checked in
    // planDemContour.
    for (QLineEdit* box : {Text22, Text23, Text24}) box->installEventFilter(this);

    // Right edge, one above the other.
    Command28 = makeTabButton(Frame12, "Command28", QStringLiteral("Select Raster dataset"),
                              QStyle::SP_DialogOpenButton, 9350, 360);
    Command27 = makeTabButton(Frame12, "Command27", QStringLiteral("Convert DEM to Contour"),
                              QStyle::SP_MediaPlay, 9350, 1050);
    ctx_.addRunControl(Command28);
    ctx_.addRunControl(Command27);
    connect(Command28, &QPushButton::clicked, this, [this] { Command28_Click(); });
    connect(Command27, &QPushButton::clicked, this, [this] { Command27_Click(); });

    Text20 = makeTabLog(Frame12, "Text20", QStringLiteral("DEM to Contour Vector Translation\n"));
}

void DemTab::log(const QString& line) { WorkbenchContext::appendLog(Text20, QStringLiteral("\n") + line); }

// Returning true swallows the key before the box sees it. Only key presses are filtered: values
// set by code, such as a declared no-data value of 1E+20, get in although E cannot be typed, so
// planDemContour still checks the numbers.
bool DemTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    KeyRule rule{};
    // Only the no-data box takes a minus sign and any length; four digits hold the typed interval
    // to 9999 at most.
    if (watched == Text22) rule = {"-0123456789", -1};
    else if (watched == Text23) rule = {"0123456789", 4};
    else if (watched == Text24) rule = {"0123456789", 5};
    else return QWidget::eventFilter(watched, event);
    // The casts hold because watched is one of the three line edits and the event type was checked
    // above.
    return boxRefusesKey(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event), rule.accepted,
                         rule.maxLength);
}

void DemTab::Command28_Click() {
    const CrsSelection sel = ctx_.selection();
    const std::string pre = demInputPrecheck(sel.source.name, s(Combo12->currentText()));
    if (!pre.empty()) {
        msgBox(ctx_.window, q(pre));
        return;
    }
    // The dialog gets the address of filterIndex_, so the filter entry picked there is known
    // afterwards; openDem uses its key to find the catalogue row.
    const QString path = Dialogs::instance().openFile(ctx_.window, QStringLiteral("Open"), QString(),
                                                      qtFilterList(RasterFormatFilter()), &filterIndex_);
    if (path.isEmpty()) return;

    const DemInputResult r = openDem(s(path), filterKey(RasterFormatFilter(), filterIndex_), s(Combo12->currentText()),
                                     &ctx_.catalogue);
    // A blank in the name leaves the earlier DEM in place: the boxes, the panel and opened_ still
    // belong together.
    if (r.status == DemInputStatus::BlankInName) {
        msgBox(ctx_.window, q(r.message));
        return;
    }
    if (ctx_.panel) {
        ctx_.panel->clearValues();
    }
    pumpEvents();
    if (r.status == DemInputStatus::CannotOpen) {
        // Neither the new path nor an earlier result may stay for a run.
        Text16->clear();
        Text21->clear();
        opened_ = InputState{};
        for (const std::string& line : r.logLines) log(q(line));
        msgBox(ctx_.window, q(r.message));
        return;
    }
    Text16->setText(q(r.inputPath));
    // Taken from the same read that filled the panel, so a file changed on disk after this point
    // can be noticed when the run is planned.
    opened_ = r.panel.read;
    if (ctx_.panel) ctx_.panel->show(r.panel);
    // The box describes this DEM: a value left from the DEM opened before
    // would blank this one's pixels of that height.
    Text22->setText(r.hasNoData ? q(r.noData) : kNoDataStart);
    for (const std::string& line : r.logLines) log(q(line));
    if (!r.message.empty()) msgBox(ctx_.window, q(r.message));
    Text21->setText(q(r.outputPath));
}

void DemTab::Command27_Click() {
    // Events are pumped during a run, so a second click could arrive before the first has
    // finished.
    if (ctx_.running()) return;
    DemContourRequest req;
    req.input = s(Text16->text());
    req.output = s(Text21->text());
    req.format = s(Combo12->currentText());
    req.targetEpsg = ctx_.selection().target.code;
    req.attribute = s(Text25->text());
    req.interval = s(Text23->text());
    req.noData = s(Text22->text());
    req.offset = s(Text24->text());
    req.threeD = Check4->isChecked();
    req.ignoreNoData = Check5->isChecked();
    req.opened = opened_;

    const DemContourPlan plan = planDemContour(req);
    if (plan.status == DemContourPlan::Status::Nothing) return;
    // Done before a refusal is shown, so the box holds the name the plan worked with even when the
    // run goes no further.
    if (Text25->text().isEmpty()) Text25->setText(q(plan.attribute));
    if (plan.status == DemContourPlan::Status::Refused) {
        msgBox(ctx_.window, q(plan.message));
        return;
    }
    // Existing results are asked about before the run, and again at its end
    // only when they appeared or changed meanwhile.
    wb::OutputConsent agreed;
    const std::vector<std::string> existing = demOutputsExisting(plan);
    if (!existing.empty()) {
        // A no ends here, before the guard and "Started!": the log names the kept files and no
        // tool runs.
        if (!askWriteOver(ctx_.window, QString::fromLatin1(kContourFileExists),
                          wb::overwriteQuestion(existing, "contour file"))) {
            log(q(wb::jobSkippedText(req.input, wb::overwriteKept(existing))));
            return;
        }
        // Only the files listed in the question are agreed to. When none existed, agreed stays
        // empty, and a result that turns up during the run is asked about before it is replaced.
        agreed.agree(existing);
    }

    // Held until the function returns, the closing message boxes included; the refusals above
    // leave before it is taken.
    WorkbenchContext::RunGuard guard(ctx_);
    if (ctx_.statlab) ctx_.statlab->clear();
    log(QString::fromLatin1(kDemStarted));
    for (const std::string& note : plan.notes) log(q(note));
    pumpEvents();
    const DemContourResult r =
        runDemContour(plan, req,
                      writeOverCheck(ctx_.window, QString::fromLatin1(kContourFileExists), "contour file", agreed));
    for (const std::string& line : r.logLines) log(q(line));
    // Keeping the existing files is the user's choice, so a skipped run gets no error box. A
    // failed one shows its log lines joined in a single box.
    if (!r.ok && !r.skipped && !r.logLines.empty()) {
        QStringList lines;
        for (const std::string& line : r.logLines) lines << q(line);
        msgBox(ctx_.window, lines.join(QLatin1Char('\n')));
    }
    // A delivered result can still carry tool errors, so this does not depend on the failure
    // branch above.
    if (!r.warning.empty()) warningBox(ctx_.window, r.warning);
    pumpEvents();
    // The closing text goes to the status label, the log and a box for each outcome, so a failed
    // or skipped run also ends with a visible line.
    if (ctx_.statlab) ctx_.statlab->setText(q(r.closing));
    log(q(r.closing));
    msgBox(ctx_.window, q(r.closing));
}

} // namespace orv

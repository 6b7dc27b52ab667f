/*
 * Drives the GPS tab: choosing files, keeping the queue and running it. An add goes from the file
 * dialog through makeGpsJob and the question about existing results to a new row; a run hands the
 * queued jobs to runGpsJob through runJobs and reports each outcome. jobs_, List16 and List15 are
 * parallel, with row i standing for the same job in each, so whatever adds or removes a row must
 * do it in all of them. fillTargets has to supply the target list before a file can be added.
 */
#include "gpstab.h"

#include "batchjob.h"
#include "gpsbatch.h"
#include "outputquestion.h"
#include "tabparts.h"
#include "wbcontext.h"

#include "catalogue/formats.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orv {

namespace {
const char* const kOpening = "GPS Files Translation";
const char* const kGpsFileExists = "GPS File Exists";
} // namespace

// Builds the widgets and connects them; the target box stays empty until fillTargets is called.
GpsTab::GpsTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("GpsTab"));
    Frame11 = makeTabFrame(this, "Frame11");
    makeCaption(Frame11, QStringLiteral("Input GPS File:"), 150, 300, 3000, 240);
    List16 = makeList(Frame11, "List16", 150, 540, 4900, 5000);
    makeCaption(Frame11, QStringLiteral("Output GPS File:"), 5200, 300, 3000, 240);
    List15 = makeList(Frame11, "List15", 5200, 540, 4800, 5000);
    makeCaption(Frame11, QStringLiteral("Target File format:"), 150, 5800, 2000, 240);
    Combo2 = makeCombo(Frame11, "Combo2", true, 2150, 5760, 6000, 330);
    Combo2->setInsertPolicy(QComboBox::NoInsert); // a typed text is looked up, never added
    List17 = makeHiddenList(Frame11, "List17");

    // One height shared by the buttons, which puts them in a row.
    const int y = 7200;
    Command18 = makeTabButton(Frame11, "Command18", QStringLiteral("Add GPS Files the the List"),
                              QStyle::SP_FileDialogNewFolder, 150, y);
    Command16 = makeTabButton(Frame11, "Command16", QStringLiteral("Remove Selected File from the List"),
                              QStyle::SP_DialogDiscardButton, 800, y);
    Command15 = makeTabButton(Frame11, "Command15", QStringLiteral("Clear the Transfomration List"),
                              QStyle::SP_TrashIcon, 1450, y);
    Command17 = makeTabButton(Frame11, "Command17", QStringLiteral("Start the Batch Translation"),
                              QStyle::SP_MediaPlay, 2100, y);
    // The casts give the braced list a single element type, which the loop needs to compile.
    for (QWidget* w : {static_cast<QWidget*>(Command18), static_cast<QWidget*>(Command16),
                       static_cast<QWidget*>(Command15), static_cast<QWidget*>(Command17)})
        ctx_.addRunControl(w);

    Text18 = makeTabLog(Frame11, "Text18", QStringLiteral("GPS Files Translation\n"));

    connect(Command18, &QPushButton::clicked, this, &GpsTab::Command18_Click);
    connect(Command16, &QPushButton::clicked, this, &GpsTab::Command16_Click);
    connect(Command15, &QPushButton::clicked, this, &GpsTab::Command15_Click);
    connect(Command17, &QPushButton::clicked, this, &GpsTab::Command17_Click);
    // Selecting a row in one list selects it in the other; a row that only
    // became current (Tab into a list) stays unselected in both.
    auto follow = [](QListWidget* from, QListWidget* to, int row) {
        // This test ends the exchange between the lists: setting the row in one fires its own
        // signal, whose handler finds both rows equal and stops.
        if (to->currentRow() == row) return;
        // Row -1 means that no row is current, so there is no item to ask and the other list's
        // selection is cleared.
        const QListWidgetItem* item = row >= 0 ? from->item(row) : nullptr;
        to->setCurrentRow(row, item && item->isSelected() ? QItemSelectionModel::ClearAndSelect
                                                          : QItemSelectionModel::Clear);
    };
    connect(List16, &QListWidget::currentRowChanged, this, [this, follow](int row) { follow(List16, List15, row); });
    connect(List15, &QListWidget::currentRowChanged, this, [this, follow](int row) { follow(List15, List16, row); });
}

// targets_ and Combo2 must keep the same order, because the add passes the box's index to
// makeGpsJob as an index into targets_. List17 receives only entries with a key, so its rows leave
// out the chain targets.
void GpsTab::fillTargets(const std::vector<wb::GpsTarget>& targets) {
    targets_ = targets;
    Combo2->clear();
    List17->clear();
    for (const auto& t : targets_) {
        Combo2->addItem(QString::fromStdString(t.text));
        if (!t.key.empty()) List17->addItem(QString::fromStdString(t.key));
    }
    // Leaves nothing chosen; with the text empty too, Command18_Click asks for a target before it
    // opens the dialog.
    Combo2->setCurrentIndex(-1);
    Combo2->setEditText(QString());
}

void GpsTab::log(const QString& line) { WorkbenchContext::appendLog(Text18, QStringLiteral("\n") + line); }

// Nothing is queued until the file has passed makeGpsJob and any existing results have been agreed
// to. A cancelled dialog, a refusal or a "no" leaves the queue and both lists as they were.
void GpsTab::Command18_Click() {
    const QString text = Combo2->currentText();
    if (text.isEmpty()) {
        msgBox(this, QString::fromLatin1(wb::kGpsSelectTarget));
        return;
    }
    const auto& list = GpsFormatFilter();
    // The dialog gets the last filter through index and returns the chosen one the same way.
    int index = lastFilter_;
    const QString file =
        Dialogs::instance().openFile(this, QStringLiteral("Open GPS File"), lastDir_, qtFilterList(list), &index);
    if (file.isEmpty()) return;
    // The filter is remembered even if the file is refused below, the folder only once makeGpsJob
    // has accepted it. A negative index leaves the earlier filter in place.
    if (index >= 0) lastFilter_ = index;
    const int key = filterKey(list, index);
    // A typed text counts when it is one of the entries.
    wb::GpsAddResult r =
        wb::makeGpsJob(file.toStdString(), key, text.toStdString(), Combo2->findText(text), targets_);
    if (!r.ok) {
        msgBox(this, QString::fromStdString(r.message));
        return;
    }
    lastDir_ = QString::fromStdString(GetProjDir(r.job.input).dir);
    // Existing results are asked about now, and again at the run only when
    // they appeared or changed since.
    const std::vector<std::string> existing = r.job.existingOutputs();
    if (!existing.empty() &&
        !askWriteOver(this, QString::fromLatin1(kGpsFileExists), wb::overwriteQuestion(existing, "GPS file")))
        return;
    // The consent is stored in the job itself, so it goes along when the run copies the queue.
    r.job.agreed.agree(existing);
    // The vector and GPS queues exclude each other; this row is about to be appended.
    if (ctx_.onGpsJobAdded) ctx_.onGpsJobAdded();
    jobs_.push_back(r.job);
    List16->addItem(QString::fromStdString(r.job.input));
    // A direct job has no outputs list, so its single output path is shown instead.
    List15->addItem(QString::fromStdString(r.job.outputs.empty() ? r.job.output : wb::gpsOutputText(r.job.outputs)));
}

void GpsTab::Command16_Click() {
    // The row is read once, before anything is removed, because taking an item out can change the
    // current row.
    const int row = selectedRow(List16);
    if (row < 0 || size_t(row) >= jobs_.size()) return;
    jobs_.erase(jobs_.begin() + row);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete List16->takeItem(row);
    delete List15->takeItem(row);
}

// Empties the queue with both lists, the target choice and the log; the remembered folder and
// filter are kept for the next add.
void GpsTab::Command15_Click() {
    jobs_.clear();
    List16->clear();
    List15->clear();
    Combo2->setCurrentIndex(-1);
    Combo2->setEditText(QString());
    WorkbenchContext::setLog(Text18, QString::fromLatin1(kOpening));
}

// Runs the queue through three callbacks: one runs job i, one shows progress, one reports the
// result. An empty queue or a run already under way makes the click do nothing. The guard lasts
// until the method returns, so the closing message box is still part of the run.
void GpsTab::Command17_Click() {
    if (jobs_.empty() || ctx_.running()) return;
    WorkbenchContext::RunGuard guard(ctx_);
    // The run works on a copy: the queue cannot change under it.
    const std::vector<wb::GpsJob> queue = jobs_;
    ctx_.statlab->setText(QString::fromLatin1(wb::kBatchStarted));
    pumpEvents();
    wb::BatchSummary s = wb::runJobs(
        queue.size(),
        [&](size_t i) {
            // Each job is checked against its own consent, so a yes given for one row does not
            // count for another.
            return wb::runGpsJob(queue[i],
                                 writeOverCheck(this, QString::fromLatin1(kGpsFileExists), "GPS file", queue[i].agreed));
        },
        [&](size_t i, size_t n) {
            ctx_.statlab->setText(QString::fromStdString(wb::progressText(i, n)));
            pumpEvents();
        },
        [&](size_t i, const wb::JobResult& r) {
            for (const auto& l : r.recovered) log(QString::fromStdString(l));
            for (const auto& l : r.logLines) log(QString::fromStdString(l));
            // Tested before ok, so a skipped job gets a log line but no message box.
            if (r.skipped) {
                log(QString::fromStdString(wb::jobSkippedText(queue[i].input, r.error)));
                return;
            }
            if (r.ok) {
                // A job can succeed and still carry tool errors: they are logged and shown as a
                // warning, and the row is updated all the same.
                const std::vector<std::string> errors = wb::jobToolErrorsLog(queue[i].input, r);
                for (const auto& l : errors) log(QString::fromStdString(l));
                if (!errors.empty()) warningBox(this, wb::jobToolErrorsMessage(queue[i].input, r));
                // The row names what the run really wrote (a file whose sets
                // only gpsbabel could tell).
                if (!r.results.empty() && i < jobs_.size() && jobs_[i].input == queue[i].input) {
                    // queue is the copy and jobs_ the live list, so the row is touched only if it
                    // still exists and names the same input. A chain job also takes over the
                    // delivered paths, with the first as its output; a direct job keeps its
                    // planned path and only the shown text is set.
                    if (queue[i].isChain()) {
                        jobs_[i].outputs = r.results;
                        jobs_[i].output = r.results.front();
                    }
                    List15->item(int(i))->setText(QString::fromStdString(wb::gpsOutputText(r.results)));
                }
                return;
            }
            // The failure is in the log before the message box opens, so it can be read there
            // while the box waits.
            log(QString::fromStdString(wb::jobFailureText(queue[i].input, 2)));
            log(QString::fromStdString("  " + r.error));
            msgBox(this, QString::fromStdString(wb::jobFailureMessage(queue[i].input, r, 2)));
        });
    // The same summary goes to the status label, the log and the box; the box comes last because
    // it waits for the user.
    const QString closing = QString::fromStdString(wb::batchClosingText(s));
    ctx_.statlab->setText(closing);
    log(closing);
    msgBox(this, closing);
}

} // namespace orv

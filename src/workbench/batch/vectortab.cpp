/*
 * Builds the vector tab's controls and turns clicks into calls on the job queue and the batch run.
 * List1, List2 and the queue hold the same rows in the same order, so a handler that adds or
 * removes a row must do it in all three. List signals are blocked while code changes rows or the
 * selection, because they lead back into selectRow and would move the queue's current row. Adding
 * a file checks, inspects and asks first and touches the lists last, so a refusal or Cancel leaves
 * the queue as it was. The run works on a copy of the rows and reports each job through callbacks.
 */
#include "vectortab.h"

#include "common/paths.h"
#include "common/seams.h"
#include "intake/layerprompt.h"
#include "outputquestion.h"
#include "propertiespanel.h"
#include "tabparts.h"
#include "vectorbatch.h"
#include "wbcontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <exception>

namespace orv {

namespace {

const char* const kVectorFileExists = "Vector File Exists";

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Each suffix is listed in both letter cases because a file dialog may match names
// case-sensitively.
const QStringList& vectorFilters() {
    static const QStringList f{
        QStringLiteral("Supported Vector Files (*.shp *.tab *.mif *.dgn *.gml *.mdb *.SHP *.TAB *.MIF *.DGN *.GML *.MDB)"),
        QStringLiteral("ESRI Shape File (*.shp *.SHP)"),
        QStringLiteral("ESRI Personal GeoDatabase (*.mdb *.MDB)"),
        QStringLiteral("MapInfo datasets (*.tab *.TAB)"),
        QStringLiteral("MapInfo Interchange Format (*.mif *.MIF)"),
        QStringLiteral("Microstation DGN (*.dgn *.DGN)"),
        QStringLiteral("Geography Markup Language (*.gml *.GML)"),
    };
    return f;
}

QString now() { return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat); }

} // namespace

// One function shared by all instances of the tab. It is created empty on first use, so it can be
// set before a tab exists; while it is empty, Command10_Click uses "Filled".
std::function<std::string()>& VectorTab::areaTypeSource() {
    static std::function<std::string()> source;
    return source;
}

VectorTab::VectorTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("VectorTab"));
    Frame5 = makeTabFrame(this, "Frame5");
    makeCaption(Frame5, QStringLiteral("Input Vector File:"), 150, 300, 1700, 240);
    Label46 = makeCaption(Frame5, QString(), 1850, 300, 3300, 240);
    Label46->setObjectName(QStringLiteral("Label46"));
    List1 = makeList(Frame5, "List1", 150, 540, 4900, 3000);
    makeCaption(Frame5, QStringLiteral("Output Vector File:"), 5200, 300, 3000, 240);
    List2 = makeList(Frame5, "List2", 5200, 540, 4800, 3000);
    makeCaption(Frame5, QStringLiteral("Target File format:"), 150, 3700, 1700, 240);
    Combo1 = makeCombo(Frame5, "Combo1", true, 1850, 3660, 4500, 330);
    Combo1->setInsertPolicy(QComboBox::NoInsert); // a typed text is looked up, never added
    for (const auto& t : wb::vectorTargetTexts()) Combo1->addItem(q(t));
    // Adding the first item makes it the current one, so the choice is taken back here. The box
    // starts empty and checkAddChoices refuses an add until a format is given.
    Combo1->setCurrentIndex(-1);

    Frame9 = makeFrame(Frame5, "Frame9", QStringLiteral(" Crop Options "), 150, 4200, 9850, 2400);
    Check3 = makeCheck(Frame9, "Check3", QStringLiteral("Crop Source Vector File"), 150, 300, 3500, 300);
    Label63 = makeCaption(Frame9, QString(), 3800, 300, 5800, 300);
    Label63->setObjectName(QStringLiteral("Label63"));
    Label63->setAlignment(Qt::AlignCenter);
    Label63->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    makeCaption(Frame9, QStringLiteral("UpperLeft X:"), 150, 800, 1300, 240);
    Text13 = makeBox(Frame9, "Text13", 1500, 760, 2800, 315);
    makeCaption(Frame9, QStringLiteral("UpperLeft Y:"), 4600, 800, 1300, 240);
    Text15 = makeBox(Frame9, "Text15", 6000, 760, 2800, 315);
    makeCaption(Frame9, QStringLiteral("Lower Right X:"), 150, 1300, 1300, 240);
    Text14 = makeBox(Frame9, "Text14", 1500, 1260, 2800, 315);
    makeCaption(Frame9, QStringLiteral("Lower Right Y:"), 4600, 1300, 1300, 240);
    Text12 = makeBox(Frame9, "Text12", 6000, 1260, 2800, 315);
    // Typing takes signs, points and digits only; the checks read the value.
    auto* keys = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-.0-9]*")), this);
    for (QLineEdit* e : {Text13, Text15, Text14, Text12}) {
        e->setValidator(keys);
        e->setEnabled(false); // until cropping is ticked
    }
    // Acts on the queue's current row, which is the last added one only until another row is
    // selected.
    Command50 = new QPushButton(QStringLiteral("Update"), Frame9);
    Command50->setObjectName(QStringLiteral("Command50"));
    Command50->setToolTip(QStringLiteral("Update the Croping values for the last added dataset"));
    Command50->setGeometry(tw(1500), tw(1800), tw(1300), tw(420));
    Command49 = new QPushButton(QStringLiteral("Clear"), Frame9);
    Command49->setObjectName(QStringLiteral("Command49"));
    Command49->setGeometry(tw(3000), tw(1800), tw(1300), tw(420));
    // Shows the queue's current index as text; the queue holds the real value and showCurrentRow
    // copies it here.
    vvalo = makeHiddenLabel(Frame5, "vvalo");

    const int y = 7200;
    Command7 = makeTabButton(Frame5, "Command7", QStringLiteral("Add Vector dataset to the List"),
                             QStyle::SP_FileDialogNewFolder, 150, y);
    Command8 = makeTabButton(Frame5, "Command8", QStringLiteral("Remove Selected Vector dataset from the List"),
                             QStyle::SP_DialogDiscardButton, 800, y);
    Command9 = makeTabButton(Frame5, "Command9", QStringLiteral("Clear the Transfomration List"),
                             QStyle::SP_TrashIcon, 1450, y);
    Command30 = makeTabButton(Frame5, "Command30",
                              QStringLiteral("Update Input/Output Coordinate System for the Vector File"),
                              QStyle::SP_BrowserReload, 2100, y);
    Command10 = makeTabButton(Frame5, "Command10", QStringLiteral("Start the Batch Translation"),
                              QStyle::SP_MediaPlay, 2750, y);
    // Registers the controls that can change the queue, the crop or the target format, so that
    // they are held back during a run. A new control that edits the queue belongs in this list
    // too.
    for (QWidget* w : std::initializer_list<QWidget*>{Command7, Command8, Command9, Command30, Command10, Command50,
                                                      Command49, Combo1, Check3, List1, List2})
        ctx_.addRunControl(w);

    Text17 = makeTabLog(Frame5, "Text17", QStringLiteral("Vector Files Translation\n"));
    // Connected last, when every control the handlers touch exists.
    connectHandlers();
}

void VectorTab::connectHandlers() {
    connect(Command7, &QPushButton::clicked, this, &VectorTab::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &VectorTab::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &VectorTab::Command9_Click);
    connect(Command30, &QPushButton::clicked, this, &VectorTab::Command30_Click);
    connect(Command10, &QPushButton::clicked, this, &VectorTab::Command10_Click);
    connect(Command49, &QPushButton::clicked, this, &VectorTab::Command49_Click);
    connect(Command50, &QPushButton::clicked, this, &VectorTab::Command50_Click);
    // Every change of state, by a click or by code.
    connect(Check3, &QCheckBox::toggled, this, [this] { Check3_Click(); });
    // A click on a row, the current one too, brings its crop window back.
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { List1_Click(List1->row(i)); });
    // A click on a row that was not current can raise both itemClicked and currentRowChanged.
    // selectRow then runs twice for the same row and ends in the same state.
    connect(List2, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { List2_Click(List2->row(i)); });
    // A row made current by mouse or keyboard.
    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that no row is current any more; there is nothing to bring back.
        if (row >= 0) List1_Click(row);
    });
    connect(List2, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) List2_Click(row);
    });
}

void VectorTab::log(const QString& text) { WorkbenchContext::appendLog(Text17, QStringLiteral("\r\n") + text); }

// setChecked emits toggled only when the state really changes, so setting the state it already has
// runs no Check3_Click and leaves the boxes filled.
void VectorTab::setCheck3(bool on) { Check3->setChecked(on); }

// The order must follow the fields of VectorCropBoxes: tick, west, north, east, south. All four
// edges are strings, so a swap would compile and mix up the window.
wb::VectorCropBoxes VectorTab::cropBoxes() const {
    return {Check3->isChecked(), s(Text13->text()), s(Text15->text()), s(Text14->text()), s(Text12->text())};
}

void VectorTab::showCurrentRow() { vvalo->setText(queue.vvalo() < 0 ? QString() : QString::number(queue.vvalo())); }

// The tab can exist without a properties panel, so only the geometry caption is certain to be
// filled.
void VectorTab::fillPanel(const wb::VectorInspection& in) {
    const LayerSummary& m = in.summary;
    Label46->setText(q(in.geometryCaption()));
    if (PropertiesPanel* p = ctx_.panel) {
        p->Label13->setText(q(m.projcs));
        p->Label12->setText(q(m.geogcs));
        p->Label32->setText(q(m.datum));
        p->Label14->setText(q(m.projection));
        p->Label36->setText(q(m.xmin));
        p->Label39->setText(q(m.ymin));
        p->Label41->setText(q(m.xmax));
        p->Label33->setText(q(m.ymax));
    }
}

void VectorTab::Command7_Click() {
    try {
        // Cleared before any check, so a refused or cancelled add does not leave the values of an
        // earlier file on show.
        if (ctx_.panel) ctx_.panel->clearValues();
        Label46->clear();
        // The systems and the format are read once, before the file dialog, and the same values go
        // into the job below. What was checked is what is queued.
        const CrsSelection sel = ctx_.selection();
        const std::string target = s(Combo1->currentText());
        if (std::string m = wb::checkAddChoices(sel.source.name, sel.target.name, target); !m.empty()) {
            msgBox(this, q(m));
            return;
        }
        const std::string path = s(Dialogs::instance().openFile(this, QStringLiteral("Open Vector File"), QString(),
                                                                vectorFilters(), &filterIndex_));
        if (path.empty()) return;
        if (std::string m = wb::checkInputName(path); !m.empty()) {
            msgBox(this, q(m));
            return;
        }
        // Only a note: the add goes on once the box is closed.
        if (GetExtension(path) == "txt") msgBox(this, q(wb::kTextNote));

        std::string layer;
        if (needsLayerName(path)) {
            if (!askLayerName(this, layer)) return;
        }

        wb::VectorInspection in;
        {
            // The lock covers just the ogrinfo call; the inner block ends it before the questions
            // that follow.
            WorkbenchContext::RunGuard lock(ctx_);
            in = wb::inspectVector(path, layer);
        }
        wb::VectorAddChoices c;
        c.path = path;
        c.sourceEpsg = sel.source.code;
        c.targetEpsg = sel.target.code;
        c.combo1Text = target;
        // A file that ogrinfo could not describe is still queued. Its extent and geometry stay
        // empty, no name field is asked for, and the reason goes to the log.
        if (in.ok) {
            fillPanel(in);
            c.extent = {in.summary.xmin, in.summary.ymin, in.summary.xmax, in.summary.ymax};
            c.geometry = in.summary.geometry;
            c.read = in.read;
            const std::string ext = wb::vectorTargetExtension(target);
            if ((ext == "kml" || ext == "kmz") && !in.summary.fields.empty()) {
                // Asked again until the answer names a field of the file, or
                // none; Cancel gives placemarks without a name.
                QString answer = QString::fromLatin1(wb::kNameFieldDefault);
                // Replaces the default "No label", so Cancel leaves an empty name; kmlNameField
                // treats both as no field.
                c.nameField.clear();
                while (Dialogs::instance().inputText(this, QString::fromLatin1(wb::kNameFieldTitle),
                                                     q(wb::nameFieldPrompt(in.summary.fields)), answer)) {
                    const wb::NameFieldAnswer a = wb::checkNameField(in.summary.fields, s(answer));
                    if (a.ok) {
                        c.nameField = a.field;
                        break;
                    }
                    msgBox(this, q(a.message));
                }
            }
        } else {
            log(QStringLiteral("ogrinfo could not describe ") + q(path) + QStringLiteral(": ") +
                q(in.error).trimmed());
        }
        c.crop = cropBoxes();
        // Comes after the inspection because it needs the layer's extent. With an unknown extent
        // only the numbers and their order are checked.
        if (c.crop.on) {
            if (std::string m = wb::checkCropWindow(path, c.crop, c.extent); !m.empty()) {
                msgBox(this, q(m));
                return;
            }
        }
        wb::VectorJob job = wb::makeVectorJob(c);
        // Existing results are asked about now, and again at the run only
        // when they appeared or changed since.
        const std::vector<std::string> existing = job.existingOutputs();
        if (!existing.empty() &&
            !askWriteOver(this, QString::fromLatin1(kVectorFileExists), wb::overwriteQuestion(existing, "vector file")))
            return;
        // Records the consent given just above, which the run's write-over check gets back through
        // jobs[i].agreed.
        job.agreed.agree(existing);
        // The lists must be filled before the append, since std::move may leave the job's strings
        // empty.
        List1->addItem(q(job.input));
        List2->addItem(q(job.output));
        queue.append(std::move(job));
        // The new row is current in the queue although addItem selects nothing in the lists.
        // Command30 and Command50 therefore act on it at once, while Command8 goes by the
        // selection in List1.
        showCurrentRow();
        Command10->setEnabled(true);
        if (ctx_.onVectorJobAdded) ctx_.onVectorJobAdded();
    } catch (const std::exception& e) {
        const QString m = QStringLiteral("Error : ") + QString::fromUtf8(e.what());
        log(m);
        msgBox(this, m);
    }
}

void VectorTab::Command8_Click() {
    const int row = selectedRow(List1);
    if (row < 0) return;
    // The queue goes first: if it refuses the row, the lists stay untouched and still match it.
    if (!queue.remove(row)) return;
    {
        // Taking out the current item makes the list move to a neighbour and signal it. Unblocked,
        // that would make the neighbour current in the queue just after remove left no row
        // current.
        QSignalBlocker b1(List1), b2(List2);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete List1->takeItem(row);
        delete List2->takeItem(row);
        List1->setCurrentRow(-1);
        List2->setCurrentRow(-1);
    }
    showCurrentRow();
    // Unticking also empties and disables the crop boxes, which may still show the removed row's
    // window.
    setCheck3(false);
}

void VectorTab::Command9_Click() {
    setCheck3(false);
    queue.clear();
    {
        QSignalBlocker b1(List1), b2(List2);
        List1->clear();
        List2->clear();
    }
    Combo1->setCurrentIndex(-1);
    // Empties the edit field as well, so neither a picked nor a typed format stays behind.
    Combo1->setEditText(QString());
    showCurrentRow();
    WorkbenchContext::setLog(Text17, QStringLiteral("Vector Files Translation"));
}

void VectorTab::Command30_Click() {
    const CrsSelection sel = ctx_.selection();
    // True means that a row is current, which is why queue.current() is used below without a test.
    if (!queue.setCoordinateSystems(sel.source.code, sel.target.code)) return;
    if (ctx_.statlab)
        ctx_.statlab->setText(QStringLiteral("Input / Output Coordinate System were updated for the Vector: ") +
                              q(queue.current()->input));
}

void VectorTab::selectRow(int row) {
    {
        // Without the blockers each setCurrentRow could signal a row change and call selectRow
        // again from inside itself.
        QSignalBlocker b1(List1), b2(List2);
        List1->setCurrentRow(row);
        List2->setCurrentRow(row);
    }
    if (!queue.select(row)) return;
    showCurrentRow();
    const wb::VectorJob& j = *queue.current();
    if (j.crop) {
        setCheck3(true);
        // The boxes are emptied and then filled, in that order. Ticking a clear box already
        // empties them through Check3_Click, but a box that was ticked before sends no signal, so
        // the call is made here as well.
        Command49_Click();
        // The reverse of what updateCrop stored: the minimum x and maximum y are the upper left
        // corner, the maximum x and minimum y the lower right.
        Text13->setText(q(j.cropXmin));
        Text14->setText(q(j.cropXmax));
        Text12->setText(q(j.cropYmin));
        Text15->setText(q(j.cropYmax));
    } else {
        setCheck3(false);
    }
}

void VectorTab::List1_Click(int row) { selectRow(row); }
void VectorTab::List2_Click(int row) { selectRow(row); }

// The crop boxes take values only while cropping is ticked.
void VectorTab::Check3_Click() {
    // Each change of the tick box empties the edges, in both directions. Code that ticks the box
    // must therefore write its values afterwards, as selectRow does.
    for (QLineEdit* e : {Text12, Text13, Text14, Text15}) e->setEnabled(Check3->isChecked());
    Command49_Click();
}

void VectorTab::Command49_Click() {
    for (QLineEdit* e : {Text12, Text13, Text14, Text15}) e->clear();
}

void VectorTab::Command50_Click() {
    wb::VectorQueue::CropUpdate u = queue.updateCrop(cropBoxes());
    if (!u.message.empty()) msgBox(this, q(u.message));
    // The DGN refusal empties the boxes but leaves the tick in place, as untick is not set then.
    if (u.clearBoxes) Command49_Click();
    if (u.labelChanged) Label63->setText(q(u.label));
    // Unticking empties the boxes after a successful update. The window is not lost: it is in the
    // row, and selecting the row shows it again.
    if (u.untick) setCheck3(false);
}

void VectorTab::Command10_Click() {
    // Events are pumped during a run, so a second click could arrive here; running() keeps it from
    // starting another run inside the first.
    if (queue.empty() || ctx_.running()) return;
    // The run works on the rows as they are now; the queue cannot change
    // while the lock holds.
    const std::vector<wb::VectorJob> jobs = queue.rows();
    wb::VectorBatchSettings settings;
    // Read once at the start, so all jobs of the run share one area type.
    settings.areaType = areaTypeSource() ? areaTypeSource()() : std::string("Filled");
    settings.drovikPath = drovikPath.empty() ? wb::drovikBesideProgram() : drovikPath;
    auto status = [this](const QString& t) {
        if (ctx_.statlab) ctx_.statlab->setText(t);
    };
    wb::BatchSummary sum;
    {
        WorkbenchContext::RunGuard lock(ctx_);
        status(QString::fromLatin1(wb::kVectorRunStarted));
        log(QStringLiteral("Batch Translation Started: ") + now());
        // Lets the status and the first log line be painted before the first job keeps this thread
        // busy.
        pumpEvents();
        sum = wb::runVectorBatch(
            jobs, settings, [&](size_t i, size_t n) {
                status(q(wb::progressText(i, n)));
                pumpEvents();
            },
            [&](size_t i, const wb::JobResult& r) {
                // Logged whichever way the job ended, ahead of its result.
                for (const auto& line : r.recovered) log(q(line));
                if (r.ok) {
                    for (const auto& f : r.logLines) log(QStringLiteral("Written: ") + q(f));
                    // A job can succeed although its tools reported errors. Its files are logged
                    // as written, and the errors are then logged and shown in a warning.
                    const std::vector<std::string> errors = wb::jobToolErrorsLog(jobs[i].input, r);
                    for (const auto& line : errors) log(q(line));
                    if (!errors.empty()) warningBox(this, wb::jobToolErrorsMessage(jobs[i].input, r));
                    return;
                }
                // A skipped job is only logged, without a message box, unlike a failed one.
                if (r.skipped) {
                    log(q(wb::jobSkippedText(jobs[i].input, r.error)));
                    return;
                }
                log(q(wb::jobFailureText(jobs[i].input)));
                if (!r.error.empty()) log(q(r.error).trimmed());
                msgBox(this, q(wb::jobFailureMessage(jobs[i].input, r)));
            },
            [&](size_t i, const wb::Replacement& files) {
                // i counts in the copied jobs, so the consent passed on is the one given when this
                // very job was added.
                return writeOverCheck(this, QString::fromLatin1(kVectorFileExists), "vector file",
                                      jobs[i].agreed)(files);
            });
    }
    // The lock has ended with the block above, so the controls are free again while the closing
    // box is open.
    const QString closing = q(wb::batchClosingText(sum));
    status(closing);
    log(closing + QLatin1Char(' ') + now());
    msgBox(this, closing);
}

} // namespace orv

/*
 * Builds the raster tab's widgets and joins them to the job queue, which holds the data while the
 * two lists and the option frames display it. An add or Update collects the boxes into plain
 * structs, hands them to the queue functions and redraws the lists from the queue. Selecting a row
 * goes the other way, from the stored job into the frames. Both runs and the preview first check
 * that nothing else is running and then hold a RunGuard until they return. The frame check boxes
 * clear their boxes when toggled, so code that fills a frame has to tick the box first and write
 * the values afterwards.
 */
#include "rastertab.h"

#include "propertiespanel.h"
#include "tabparts.h"
#include "wbcontext.h"

#include "catalogue/formats.h"
#include "common/formhelpers.h"
#include "common/numtext.h"
#include "common/runner.h"
#include "common/seams.h"
#include "intake/preview.h"
#include "outputquestion.h"
#include "rasterbatch.h"
#include "translatorlists.h"

#include <QDateTime>
#include <QLocale>
#include <QKeyEvent>
#include <QRadioButton>

#include <new>
#include <system_error>

namespace orv {

namespace {
const char* const kRasterFileExists = "Raster File Exists";
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
} // namespace

// The function-local static gives all tabs one shared hook, returned by reference so that a caller
// can assign it. It starts empty, and Command38_Click then counts the preview as not shown.
std::function<bool(QWidget*, const QString&)>& RasterTab::previewViewer() {
    static std::function<bool(QWidget*, const QString&)> viewer;
    return viewer;
}

// The order matters: the frames are built before the run controls are registered, and handlers are
// connected once every widget they touch exists. Check states set while building therefore trigger
// none of the tab's own handlers.
RasterTab::RasterTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("RasterTab"));
    Frame6 = makeTabFrame(this, "Frame6");
    makeCaption(Frame6, QStringLiteral("Input Raster Dataset:"), 150, 240, 3000, 240);
    List14 = makeList(Frame6, "List14", 150, 480, 4900, 2200);
    makeCaption(Frame6, QStringLiteral("Output Raster Dataset:"), 5200, 240, 3000, 240);
    List13 = makeList(Frame6, "List13", 5200, 480, 4800, 2200);
    makeCaption(Frame6, QStringLiteral("Target Format:"), 150, 2880, 1400, 240);
    Combo4 = makeCombo(Frame6, "Combo4", false, 1550, 2830, 5600, 330);

    buildTileFrame();
    buildCropFrame();

    const int y = 7200;
    Command14 = makeTabButton(Frame6, "Command14", QStringLiteral("Add Raster dataset to the List"),
                              QStyle::SP_FileDialogNewFolder, 150, y);
    Command13 = makeTabButton(Frame6, "Command13", QStringLiteral("Remove Selected Raster dataset from the List"),
                              QStyle::SP_DialogDiscardButton, 800, y);
    Command12 = makeTabButton(Frame6, "Command12", QStringLiteral("Clear the Transfomration List"),
                              QStyle::SP_TrashIcon, 1450, y);
    Command38 = makeTabButton(Frame6, "Command38", QStringLiteral("Preview Loaded Raster Dataset"),
                              QStyle::SP_FileDialogContentsView, 2100, y);
    // There is nothing to preview yet; addRaster enables the button once a raster has been opened.
    Command38->setEnabled(false);
    Command19 = makeTabButton(Frame6, "Command19",
                              QStringLiteral("Update Input/Output Coordinate System for the Raster dataset"),
                              QStyle::SP_BrowserReload, 2750, y);
    Command11 = makeTabButton(Frame6, "Command11", QStringLiteral("Start the Batch Translation"),
                              QStyle::SP_MediaPlay, 3400, y);
    Command20 = new QPushButton(QStringLiteral("tiles"), Frame6);
    Command20->setObjectName(QStringLiteral("Command20"));
    // The tiles button is never shown on the tab; its handler is reached by a programmatic click
    // or by calling runTiles.
    Command20->hide();
    ivalo = makeHiddenLabel(Frame6, "ivalo");
    errorexists = makeHiddenLabel(Frame6, "errorexists");
    // Four of these buttons come from buildTileFrame and buildCropFrame, so this loop has to stay
    // below both calls.
    for (QWidget* w : std::initializer_list<QWidget*>{Command14, Command13, Command12, Command38, Command19,
                                                      Command11, Command21, Command22, Command25, Command26})
        ctx_.addRunControl(w);

    RasterErrLog = makeTabLog(Frame6, "RasterErrLog", QStringLiteral("Raster Dataset Translation\n"));
    connectHandlers();
    // The buttons call through these two functions instead of the handlers directly, so the action
    // can be replaced later without reconnecting anything.
    runBatch = [this] { Command11_Click(); };
    runTiles = [this] { Command20_Click(); };
}

// Layout numbers go to the make helpers as they are, while widgets created directly need tw()
// around each number before setGeometry. Mixing the two would put a button out of scale with its
// neighbours.
void RasterTab::buildTileFrame() {
    Frame7 = makeFrame(Frame6, "Frame7", QStringLiteral(" Tiling Options "), 150, 3400, 4900, 3500);
    Check1 = makeCheck(Frame7, "Check1", QStringLiteral("Export Raster as number of Tiles"), 150, 250, 4500, 300);
    makeOptionPair(Frame7, Option2_0, "Option2_0", QStringLiteral("In Pixels"), Option2_1, "Option2_1",
                   QStringLiteral("In METERS"));
    makeCaption(Frame7, QStringLiteral("Tile Width:"), 150, 960, 1200, 240);
    Twidth = makeBox(Frame7, "Twidth", 1350, 920, 1100, 315);
    makeCaption(Frame7, QStringLiteral("Pixels"), 2550, 960, 800, 240);
    makeCaption(Frame7, QStringLiteral("Longitude (X) :"), 150, 1340, 1500, 240);
    Text6 = makeBox(Frame7, "Text6", 1650, 1300, 2900, 315);
    makeCaption(Frame7, QStringLiteral("Tile Height:"), 150, 1760, 1200, 240);
    Theight = makeBox(Frame7, "Theight", 1350, 1720, 1100, 315);
    makeCaption(Frame7, QStringLiteral("Pixels"), 2550, 1760, 800, 240);
    makeCaption(Frame7, QStringLiteral("Latitude (Y) :"), 150, 2140, 1500, 240);
    Text7 = makeBox(Frame7, "Text7", 1650, 2100, 2900, 315);
    // All four size boxes wait for "Export Raster as number of Tiles".
    for (QLineEdit* e : {Twidth, Theight, Text6, Text7}) e->setEnabled(false);
    Label26 = makeCaption(Frame7, QString(), 150, 2500, 4600, 280);
    Label26->setObjectName(QStringLiteral("Label26"));
    Command21 = new QPushButton(QStringLiteral("Update"), Frame7);
    Command21->setObjectName(QStringLiteral("Command21"));
    Command21->setToolTip(QStringLiteral("Update the Tiling Options for the last added dataset"));
    Command21->setGeometry(tw(150), tw(2900), tw(1300), tw(420));
    Command22 = new QPushButton(QStringLiteral("Clear"), Frame7);
    Command22->setObjectName(QStringLiteral("Command22"));
    Command22->setGeometry(tw(1550), tw(2900), tw(1300), tw(420));
    Command23 = new QPushButton(QStringLiteral("Calc"), Frame7);
    Command23->setObjectName(QStringLiteral("Command23"));
    // Calc and Calc2 stay hidden because their handlers are called from the code: after a key
    // release in a size box, after an add, and, for Calc, when a tiled row is selected.
    Command23->hide();
    Command24 = new QPushButton(QStringLiteral("Calc2"), Frame7);
    Command24->setObjectName(QStringLiteral("Command24"));
    Command24->hide();
}

void RasterTab::buildCropFrame() {
    Frame8 = makeFrame(Frame6, "Frame8", QStringLiteral(" Cropping Options "), 5200, 3400, 4800, 3500);
    Check2 = makeCheck(Frame8, "Check2", QStringLiteral("Crop Source Raster"), 150, 250, 3000, 300);
    makeOptionPair(Frame8, Option3_0, "Option3_0", QStringLiteral("Pixels"), Option3_1, "Option3_1",
                   QStringLiteral("Coordinates"));
    // Pixels is the starting mode, matching the XSize and YSize captions below. No handler is
    // connected yet, so captions and mode have to agree here by hand.
    Option3_0->setChecked(true);
    makeCaption(Frame8, QStringLiteral("UpperLeft X:"), 150, 960, 1500, 240);
    // The box numbers do not follow the layout: Text10 and Text8 hold the upper left X and Y,
    // Text9 and Text11 the second X and Y. cropBoxes and selectRow depend on this pairing.
    Text10 = makeBox(Frame8, "Text10", 1700, 920, 2900, 315);
    makeCaption(Frame8, QStringLiteral("Upper Left Y:"), 150, 1340, 1500, 240);
    Text8 = makeBox(Frame8, "Text8", 1700, 1300, 2900, 315);
    Label55 = makeCaption(Frame8, QStringLiteral("XSize:"), 150, 1760, 1500, 240);
    Label55->setObjectName(QStringLiteral("Label55"));
    Text9 = makeBox(Frame8, "Text9", 1700, 1720, 2900, 315);
    Label54 = makeCaption(Frame8, QStringLiteral("YSize:"), 150, 2140, 1500, 240);
    Label54->setObjectName(QStringLiteral("Label54"));
    Text11 = makeBox(Frame8, "Text11", 1700, 2100, 2900, 315);
    for (QLineEdit* e : {Text10, Text8, Text9, Text11}) e->setEnabled(false);
    Label56 = makeCaption(Frame8, QString(), 150, 2500, 4500, 280);
    Label56->setObjectName(QStringLiteral("Label56"));
    Command25 = new QPushButton(QStringLiteral("Clear"), Frame8);
    Command25->setObjectName(QStringLiteral("Command25"));
    Command25->setGeometry(tw(1550), tw(2900), tw(1300), tw(420));
    Command26 = new QPushButton(QStringLiteral("Update"), Frame8);
    Command26->setObjectName(QStringLiteral("Command26"));
    Command26->setToolTip(QStringLiteral("Update the Croping values for the last added dataset"));
    Command26->setGeometry(tw(150), tw(2900), tw(1300), tw(420));
}

// The position in Combo4 doubles as the index into formats, because addOptions passes on the bare
// position. Items must therefore be added in row order to an empty combo, without sorting. Index
// -1 leaves no format chosen until the user picks one.
void RasterTab::setFormats(const std::vector<RasterFormatRow>& rows) {
    formats = rows;
    for (const RasterFormatRow& r : rows) Combo4->addItem(q(rasterFormatItem(r)));
    Combo4->setCurrentIndex(-1);
}

void RasterTab::connectHandlers() {
    connect(Command14, &QPushButton::clicked, this, &RasterTab::Command14_Click);
    connect(Command13, &QPushButton::clicked, this, &RasterTab::Command13_Click);
    connect(Command12, &QPushButton::clicked, this, &RasterTab::Command12_Click);
    connect(Command19, &QPushButton::clicked, this, &RasterTab::Command19_Click);
    connect(Command38, &QPushButton::clicked, this, &RasterTab::Command38_Click);
    // The function is looked up at the click, so a replacement assigned after connecting takes
    // effect, and an empty one makes the button do nothing.
    connect(Command11, &QPushButton::clicked, this, [this] {
        if (runBatch) runBatch();
    });
    connect(Command20, &QPushButton::clicked, this, [this] {
        if (runTiles) runTiles();
    });
    connect(Check1, &QCheckBox::toggled, this, &RasterTab::Check1_Click);
    connect(Check2, &QCheckBox::toggled, this, &RasterTab::Check2_Click);
    // One button of the pair is enough: they exclude each other, so choosing either one also
    // toggles Option3_0.
    connect(Option3_0, &QRadioButton::toggled, this, &RasterTab::Option3_Click);
    connect(Command21, &QPushButton::clicked, this, &RasterTab::Command21_Click);
    connect(Command22, &QPushButton::clicked, this, &RasterTab::Command22_Click);
    connect(Command23, &QPushButton::clicked, this, &RasterTab::Command23_Click);
    connect(Command24, &QPushButton::clicked, this, &RasterTab::Command24_Click);
    connect(Command25, &QPushButton::clicked, this, &RasterTab::Command25_Click);
    connect(Command26, &QPushButton::clicked, this, &RasterTab::Command26_Click);
    // A click, or a row reached with the keyboard, makes the row current.
    connect(List14, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { List14_Click(List14->row(i)); });
    connect(List13, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { List13_Click(List13->row(i)); });
    // itemClicked alone would miss keyboard moves, and this signal alone would miss a click on the
    // row that is already current. A row of -1 means the list has lost its current item and is
    // ignored.
    connect(List14, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) List14_Click(row);
    });
    connect(List13, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) List13_Click(row);
    });
    for (QLineEdit* e : {Twidth, Theight, Text6, Text7, Text10, Text8, Text9, Text11}) e->installEventFilter(this);
}

// The stored index can outlive its row, since clearing the queue keeps it. With ivalo 2 and an
// empty queue this returns -1, so callers may index jobs with any result that is not negative.
int RasterTab::currentRow() const {
    return queue.ivalo >= 0 && queue.ivalo < static_cast<int>(queue.jobs.size()) ? queue.ivalo : -1;
}

// ---------------------------------------------------------------- queue

RasterAddOptions RasterTab::addOptions() const {
    RasterAddOptions o;
    const CrsSelection sel = ctx_.selection();
    o.sourceName = sel.source.name;
    o.targetName = sel.target.name;
    o.sourceEpsg = sel.source.code;
    o.targetEpsg = sel.target.code;
    o.formatIndex = Combo4->currentIndex();
    o.tiles = tileBoxes();
    o.cropOn = Check2->isChecked();
    o.crop = cropBoxes();
    return o;
}

TileBoxes RasterTab::tileBoxes() const {
    // The values follow the field order of TileBoxes. Swapping two of the string fields there
    // would still compile and would silently exchange sizes.
    return {Check1->isChecked(), s(Twidth->text()), s(Theight->text()), Option2_1->isChecked(), s(Text6->text()),
            s(Text7->text())};
}

RasterCropBoxes RasterTab::cropBoxes() const {
    RasterCropBoxes b;
    b.ulx = s(Text10->text());
    b.uly = s(Text8->text());
    b.x2 = s(Text9->text());
    b.y2 = s(Text11->text());
    // This flag decides how x2 and y2 are read: as a width and height in pixels, or as the lower
    // right corner in coordinates.
    b.pixels = Option3_0->isChecked();
    return b;
}

void RasterTab::showPanel(const DatasetInfo& d) {
    PropertiesPanel* p = ctx_.panel;
    if (!p) return;
    p->clearValues();
    p->show(d);
}

// Rebuilds both lists from the queue, which keeps row n of one beside row n of the other. It has
// to run after every change to an input, an output or the number of rows.
void RasterTab::showQueue() {
    const int row14 = List14->currentRow();
    // Without the blockers, clearing and refilling would emit currentRowChanged, and selectRow
    // would overwrite the frames in the middle of the redraw.
    QSignalBlocker b14(List14), b13(List13);
    List14->clear();
    List13->clear();
    for (const RasterJob& j : queue.jobs) {
        List14->addItem(q(j.input));
        List13->addItem(q(j.output));
    }
    // The earlier highlight returns only if that row still exists: after a clear, row 2 against a
    // count of 0 leaves both lists without one. The highlight comes from List14, not from
    // queue.ivalo.
    if (row14 >= 0 && row14 < List14->count()) {
        List14->setCurrentRow(row14);
        List13->setCurrentRow(row14);
    }
    ivalo->setText(queue.ivalo >= 0 ? QString::number(queue.ivalo) : QString());
    if (ctx_.panel) ctx_.panel->Projectimage->setText(q(queue.Projectimage));
}

void RasterTab::logError(const QString& text) {
    WorkbenchContext::appendLog(RasterErrLog, QStringLiteral("\n") + text);
}

// Catches failures here because an exception must not escape from a slot into Qt's event loop. The
// two specific types derive from std::exception and so have to be caught before it. Only the
// memory case passes its own advice text; the others show number and description.
void RasterTab::Command14_Click() {
    try {
        addRaster();
    } catch (const std::bad_alloc&) {
        addFailed(7, QStringLiteral("Out of memory"), QString::fromLatin1(wb::kMemoryAdvice));
    } catch (const std::system_error& e) {
        addFailed(e.code().value(), QString::fromLocal8Bit(e.what()));
    } catch (const std::exception& e) {
        addFailed(51, QString::fromLocal8Bit(e.what()));
    }
}

void RasterTab::addFailed(int number, const QString& description, const QString& message) {
    ctx_.statlab->setText(QStringLiteral("..."));
    pumpEvents();
    logError(QStringLiteral("Error :%1 %2").arg(number).arg(description));
    // The dialog comes last, so the log and the status line are already up to date while it waits
    // for the user.
    msgBox(this, message.isEmpty() ? QStringLiteral("%1 %2").arg(number).arg(description) : message);
}

void RasterTab::addRaster() {
    // The options are read once, before the file dialog, so the values that pass the precondition
    // are the same ones the job is made from.
    const RasterAddOptions o = addOptions();
    if (const std::string m = rasterAddPrecondition(o, formats); !m.empty()) {
        msgBox(this, q(m));
        return;
    }
    // Works on a copy, so a cancelled dialog leaves the remembered filter as it was.
    int filter = formatFilterIndex_;
    const QString path = Dialogs::instance().openFile(this, QStringLiteral("Open"), QString(),
                                                      qtFilterList(RasterFormatFilter()), &filter);
    if (path.isEmpty()) {
        ctx_.statlab->setText(QStringLiteral("..."));
        return;
    }
    formatFilterIndex_ = filter;
    pumpEvents();
    // Replacing a result is never the default: Return keeps the file.
    const auto confirm = [this](const std::string& question) {
        return askWriteOver(this, QString::fromLatin1(kRasterFileExists), question);
    };
    const RasterAddResult r = addRasterJob(queue, s(path), filterKey(RasterFormatFilter(), filter), o, formats,
                                           ctx_.catalogue, confirm);
    // The panel and the preview button follow the raster just described, even when the add is then
    // refused. A raster that was described but not opened switches the preview off.
    if (r.describedPanel) {
        showPanel(r.panel);
        Command38->setEnabled(r.opened);
    }
    // An add can only switch the run button on; a refused add leaves it enabled for the rows
    // already queued.
    if (r.startEnabled) Command11->setEnabled(true);
    if (!r.statlab.empty()) ctx_.statlab->setText(q(r.statlab));
    for (const std::string& w : r.warnings) msgBox(this, q(w));
    if (!r.refusal.empty()) msgBox(this, q(r.refusal));
    if (r.added) {
        showQueue();
        recalcTiles(); // the new row is current: its own pixel size counts
    }
}

// Removes the row selected in List14, which is not necessarily the one in queue.ivalo.
void RasterTab::Command13_Click() {
    const int row = selectedRow(List14);
    if (row < 0) return;
    queue.remove(row);
    // No row is current afterwards, and the frames no longer show the
    // removed job, so Update cannot write them into the row that moved up.
    {
        QSignalBlocker b14(List14), b13(List13);
        // Must come before showQueue, which restores the list's current row. After removing row 1
        // of three, it would otherwise highlight row 1 again, now holding the former row 2.
        List14->setCurrentRow(-1);
        List13->setCurrentRow(-1);
    }
    showQueue();
    Command22_Click();
    Command25_Click();
}

// Empties the rows and the displays around them, but queue.clear keeps the last added raster, so
// its preview can still be run.
void RasterTab::Command12_Click() {
    queue.clear();
    showQueue();
    Combo4->setCurrentIndex(-1);
    if (PropertiesPanel* p = ctx_.panel)
        for (QLabel* l : {p->Label12, p->Label13, p->Label14, p->Label15, p->Label16, p->Label17, p->Label36,
                          p->Label39, p->Label33, p->Label41})
            l->clear();
    Command22_Click();
    Command25_Click();
    WorkbenchContext::setLog(RasterErrLog, QStringLiteral("Raster Dataset Translation"));
}

void RasterTab::Command19_Click() {
    const CrsSelection sel = ctx_.selection();
    const std::string text = updateRowCrs(queue, sel.source.code, sel.target.code);
    // An empty text means nothing was stored, and the status line keeps its message. The lists
    // need no redraw because they show paths, not coordinate systems.
    if (!text.empty()) ctx_.statlab->setText(q(text));
}

void RasterTab::List14_Click(int row) { selectRow(row); }
void RasterTab::List13_Click(int row) { selectRow(row); }

// Makes a row current and loads its stored job into the frames. Rows out of range are ignored, so
// list signals can be passed on unchecked.
void RasterTab::selectRow(int row) {
    if (row < 0 || row >= static_cast<int>(queue.jobs.size())) return;
    {
        // Setting the row emits currentRowChanged, which would lead straight back into this method
        // through the other list.
        QSignalBlocker b14(List14), b13(List13);
        List14->setCurrentRow(row);
        List13->setCurrentRow(row);
    }
    // Has to precede the frame code: Command23_Click below takes the pixel size from the current
    // row.
    queue.ivalo = row;
    ivalo->setText(QString::number(row));
    // A copy, because events are processed further down and a handler run there could change the
    // vector and invalidate a reference into it.
    const RasterJob job = queue.jobs[static_cast<size_t>(row)];
    if (job.crop.on()) {
        // If this changes the state, Check2_Click empties the four boxes and selects Pixels, so
        // the mode and the texts have to be set after it.
        Check2->setChecked(true);
        pumpEvents();
        (job.crop.pixels() ? Option3_0 : Option3_1)->setChecked(true);
        Text10->setText(q(job.crop.xmin));
        Text9->setText(q(job.crop.xmax));
        Text11->setText(q(job.crop.ymin));
        Text8->setText(q(job.crop.ymax));
    } else {
        Check2->setChecked(false);
    }
    if (job.tiled()) {
        Check1->setChecked(true);
        pumpEvents();
        Twidth->setText(q(job.tileWidth));
        Theight->setText(q(job.tileHeight));
        // A job stores its tile size in pixels only; the map-unit boxes are worked out again from
        // the row's own pixel size.
        Command23_Click();
    } else {
        Check1->setChecked(false);
    }
}

// ---------------------------------------------------------------- frames

void RasterTab::Check1_Click() {
    const bool on = Check1->isChecked();
    // The boxes are emptied in both directions, so sizes typed before a toggle do not survive it.
    for (QLineEdit* e : {Twidth, Theight, Text6, Text7}) {
        e->clear();
        e->setEnabled(on);
    }
    if (on) Option2_0->setChecked(true);
    else clearUnitChoice();
    Option2_0->setEnabled(on);
    Option2_1->setEnabled(on);
    Label26->setText(on ? QStringLiteral("Please fill in the above parameters!") : QString());
}

// A checked radio button in an exclusive group ignores setChecked(false), so exclusivity is lifted
// for the moment of unchecking and then restored.
void RasterTab::clearUnitChoice() {
    for (QRadioButton* b : {Option2_0, Option2_1}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void RasterTab::Check2_Click() {
    const bool on = Check2->isChecked();
    for (QLineEdit* e : {Text8, Text9, Text10, Text11}) {
        e->clear();
        e->setEnabled(on);
    }
    // Pixels stays selected even while cropping is off, unlike the tile pair, which ends with
    // neither chosen. If Coordinates was selected, this also restores the size captions through
    // Option3_Click.
    Option3_0->setChecked(true);
    Option3_0->setEnabled(on);
    Option3_1->setEnabled(on);
    Label56->setText(on ? QStringLiteral("Please fill in the Cropping Extends!") : QString());
}

void RasterTab::Option3_Click() {
    const bool coords = Option3_1->isChecked();
    Label55->setText(coords ? QStringLiteral("Lower Right X:") : QStringLiteral("XSize:"));
    Label54->setText(coords ? QStringLiteral("Lower Right Y:") : QStringLiteral("YSize:"));
}

// Unticking comes last because it empties the frame: the user reads the message while the refused
// values are still visible behind it.
void RasterTab::showUpdate(const RowUpdate& u, QCheckBox* frameCheck) {
    if (!u.message.empty()) msgBox(this, q(u.message));
    if (u.stored) showQueue();
    if (u.untick) frameCheck->setChecked(false);
}

void RasterTab::Command21_Click() { showUpdate(updateRowTiles(queue, tileBoxes()), Check1); }

// Resets the frame only. The current row keeps its stored tile sizes until Update is pressed.
void RasterTab::Command22_Click() {
    Label26->clear();
    for (QLineEdit* e : {Twidth, Theight, Text6, Text7}) e->clear();
    Check1->setChecked(false);
}

// Prefers the current row's own raster and falls back to the properties panel when no row is
// current. With neither, both results are empty and the conversions leave the boxes alone.
void RasterTab::pixelSizes(std::string& x, std::string& y) const {
    if (const int row = currentRow(); row >= 0) {
        const DatasetInfo& d = queue.jobs[static_cast<size_t>(row)].source;
        x = trim(d.pixelx);
        y = trim(d.pixely);
        return;
    }
    x = ctx_.panel ? s(ctx_.panel->Label40->text().trimmed()) : std::string();
    y = ctx_.panel ? s(ctx_.panel->Label43->text().trimmed()) : std::string();
}

// Fills the map-unit boxes from the pixel boxes: 256 pixels at a pixel size of 30 give 7680. Width
// and height are converted separately, so one that cannot be computed keeps its old text while the
// other changes.
void RasterTab::Command23_Click() {
    std::string px, py;
    pixelSizes(px, py);
    if (const auto v = mapUnitsFromPixels(s(Twidth->text()), px)) Text6->setText(q(*v));
    if (const auto v = mapUnitsFromPixels(s(Theight->text()), py)) Text7->setText(q(*v));
}

// Fills the pixel boxes from the map-unit boxes, rounding down: 1000 units at a pixel size of 30
// give 33 pixels. Those 33 pixels cover only 990 units, so converting there and back can lose a
// remainder.
void RasterTab::Command24_Click() {
    std::string px, py;
    pixelSizes(px, py);
    if (const auto v = pixelsFromMapUnits(s(Text6->text()), px)) Twidth->setText(q(*v));
    if (const auto v = pixelsFromMapUnits(s(Text7->text()), py)) Theight->setText(q(*v));
}

// The chosen unit decides which boxes count as the user's input; the other pair is recomputed for
// the new pixel size.
void RasterTab::recalcTiles() {
    if (!Check1->isChecked()) return;
    if (Option2_1->isChecked()) Command24_Click();
    else Command23_Click();
}

void RasterTab::Command25_Click() {
    Label56->clear();
    for (QLineEdit* e : {Text8, Text9, Text10, Text11}) e->clear();
    Option3_0->setChecked(true);
    Check2->setChecked(false);
}

void RasterTab::Command26_Click() { showUpdate(updateRowCrop(queue, Check2->isChecked(), cropBoxes()), Check2); }

// Screens keys on press, before the box changes, and updates the partner box on release, when the
// new text is in place.
bool RasterTab::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QWidget::eventFilter(watched, event);
    const bool tilePixels = box == Twidth || box == Theight;
    const bool tileUnits = box == Text6 || box == Text7;
    if (event->type() == QEvent::KeyRelease) {
        // An emptied box triggers no conversion, so its partner keeps the last value.
        if (!box->text().isEmpty()) {
            if (tilePixels) Command23_Click();
            if (tileUnits) Command24_Click();
        }
        return false;
    }
    std::string allowed = "0123456789";
    // Six characters allow up to 999999 in the pixel boxes. The map-unit boxes accept a decimal
    // point but share the limit, so the point uses up one of the six.
    int maxLength = 6;
    if (tileUnits) allowed = ".0123456789";
    // Crop coordinates can be negative, fractional and longer than six characters, as in
    // 4649776.25, so this mode alone admits the minus sign and replaces the limit with -1.
    if (!tilePixels && !tileUnits && Option3_1->isChecked()) {
        allowed = "0123456789-.";
        maxLength = -1;
    }
    // Returning true here stops the key before the box sees it.
    return boxRefusesKey(box, static_cast<QKeyEvent*>(event), allowed, maxLength);
}

// ---------------------------------------------------------------- preview

void RasterTab::Command38_Click() {
    // The preview shows the raster added last, whichever row is selected, and its size and bands
    // come from the same description.
    if (queue.Projectimage.empty() || ctx_.running()) return;
    WorkbenchContext::RunGuard lock(ctx_);
    PreviewRequest req;
    req.Projectimage = queue.Projectimage;
    req.width = queue.lastAdded.xsize;
    req.height = queue.lastAdded.ysize;
    req.bands = queue.lastAdded.bands;
    pumpEvents();
    const PreviewResult r = runPreview(req);
    pumpEvents();
    // The viewer is called only after a successful preview and only if one is set. When it is
    // missing or returns false, the status line and the log report it, but no message box appears.
    const bool shown = r.ok && previewViewer() && previewViewer()(this, q(r.previewPath));
    if (shown) {
        ctx_.statlab->setText(QStringLiteral("Loading image preview is Finished..."));
    } else {
        if (!r.ok) msgBox(this, q(previewFailureText(r)));
        ctx_.statlab->setText(QStringLiteral("Error, Unable to Preview the Raster File..."));
        logError(QStringLiteral("Error, Unable to Preview the Raster File..."));
    }
    pumpEvents();
}

// ---------------------------------------------------------------- run

void RasterTab::Command11_Click() {
    if (queue.jobs.empty() || ctx_.running()) return;
    WorkbenchContext::RunGuard guard(ctx_);
    // The run works on a snapshot: the rows cannot change under it.
    std::vector<wb::RasterJobInput> jobs;
    for (const RasterJob& j : queue.jobs) jobs.push_back(wb::rasterJobInput(j, ctx_.catalogue));
    // The flag starts each batch at 0 and is set from the summary at the end, so it describes the
    // latest batch.
    errorexists->setText(QStringLiteral("0"));
    wb::RasterRunView view;
    view.status = [this](const std::string& t) {
        if (ctx_.statlab) ctx_.statlab->setText(q(t));
    };
    view.log = [this](const std::string& t) { logError(q(t)); };
    view.message = [this](const std::string& t) { msgBox(this, q(t)); };
    view.warning = [this](const std::string& t) { warningBox(this, t); };
    view.now = [] { return s(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)); };
    // The check is built for each job, because the consent given at the add belongs to that row
    // and must not cover another row's files.
    view.mayReplace = [this](const wb::RasterJobInput& job, const wb::Replacement& files) {
        return writeOverCheck(this, QString::fromLatin1(kRasterFileExists), "raster file", job.agreed)(files);
    };
    const wb::BatchSummary done = wb::runRasterQueue(jobs, view);
    errorexists->setText(done.anyFailed() ? QStringLiteral("1") : QStringLiteral("0"));
}

// Runs the current row alone, and only if it is tiled. The row test has to stay first, since the
// next condition indexes jobs with it.
void RasterTab::Command20_Click() {
    const int row = currentRow();
    if (row < 0 || !queue.jobs[static_cast<size_t>(row)].tiled() || ctx_.running()) return;
    WorkbenchContext::RunGuard guard(ctx_);
    // A reference into the queue, still read after the job has run, so rows must not be added or
    // removed before this handler returns.
    const RasterJob& j = queue.jobs[static_cast<size_t>(row)];
    const wb::JobResult r = wb::runRasterJob(
        wb::rasterJobInput(j, ctx_.catalogue),
        writeOverCheck(this, QString::fromLatin1(kRasterFileExists), "raster file", j.agreed));
    for (const auto& line : r.logLines) logError(q(line));
    if (r.ok) {
        // A job can succeed while its tools still reported errors; these are logged and raise the
        // flag. Without any, the flag keeps its earlier value.
        const std::vector<std::string> errors = wb::jobToolErrorsLog(j.input, r);
        for (const auto& line : errors) logError(q(line));
        if (!errors.empty()) errorexists->setText(QStringLiteral("1"));
        return;
    }
    // A skipped job is logged but does not count as a failure, so this test has to come before the
    // flag is set below.
    if (r.skipped) {
        logError(q(wb::jobSkippedText(j.input, r.error)));
        return;
    }
    errorexists->setText(QStringLiteral("1"));
    logError(q(wb::jobFailureText(j.input) + "\n" + r.error));
}

} // namespace orv

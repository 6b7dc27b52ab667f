// The Transform command of the main window: the dispatcher, its run lock,
// and the jobs it sends the loaded data to (single overlay, cutters and
// slicer, vector and GPS conversions, the two list drivers).
#include "frmMain.h"

#include "catalogue/catalogue.h"
#include "catalogue/transform.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"
#include "intake/inputstate.h"
#include "intake/rasteropen.h"
#include "intake/reproject.h"
#include "superoverlay/projectkml.h"
#include "superoverlay/singleoverlay.h"
#include "superoverlay/superoverlay.h"
#include "tiles/rasterroute.h"
#include "tiles/transformroute.h"
#include "vectorkml/gpskml.h"
#include "vectorkml/gpsoptions.h"
#include "vectorkml/kmloptions.h"
#include "vectorkml/vectorconvert.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
double num(const QLabel* l) { return orv::VbVal(l->text().toStdString()); }

const char* const kMemoryAdvice =
    "Not enough memory to proceed! To resolve this issue please: 1- Restart the ORV Application. 2-Close Google "
    "Earth if it is loaded to free up some memeory resourses. 3- Reduce the Screen resolution to 16-bit i is it set "
    "to 32-bit";
const char* const kProjectDone = "Project files were written successfully...";
const char* const kProjectRowsFailed = "Error, not every file of the list could be processed...";
// The document of a row whose run wrote none: a name no file has, so the
// project document reports the row instead of guessing its document.
const std::string kNoDocument = "/nonexistent/no document was written.kml";

// Tells what the runs stopped before they ended had left aside and a run
// put back (or removed), in one box.
void tellRecovered(QWidget* parent) {
    const std::vector<std::string> notes = orv::takeRecoveryNotes();
    if (notes.empty()) return;
    std::string text;
    for (const std::string& n : notes) text += (text.empty() ? "" : "\n") + n;
    orv::msgBox(parent, q(text));
}

bool enabledOf(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o)) return w->isEnabled();
    if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
    return false;
}
void setEnabledOf(QObject* o, bool on) {
    if (auto* w = qobject_cast<QWidget*>(o)) w->setEnabled(on);
    else if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(on);
}

void widenBox(orv::GeoBox& b, double west, double south, double east, double north) {
    b.west = std::min(b.west, west);
    b.south = std::min(b.south, south);
    b.east = std::max(b.east, east);
    b.north = std::max(b.north, north);
}

// The definition of a code's system for the point transformation.
std::string crsDefinition(const std::string& code) {
    if (auto def = orv::Catalogue().epsgTrans(static_cast<int>(orv::VbVal(code))))
        if (!orv::trim(*def).empty()) return *def;
    return "EPSG:" + orv::trim(code);
}

} // namespace

// ---------------------------------------------------------------- wiring

void frmMain::buildTransform() {
    auto hidden = [this](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromLatin1(text), centralWidget());
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
    };
    hidden(Command4, "Command4", "Warp");
    hidden(Command19, "Command19", "Multiple ");
    hidden(Command46, "Command46", "Multiple vector");
    hidden(Command32, "Command32", "Small");
    hidden(enable25, "enable25", "enable");
    tilescount = new QLineEdit(centralWidget());
    tilescount->setObjectName(QStringLiteral("tilescount"));
    tilescount->hide();
    Frame5 = new QGroupBox(QStringLiteral("Transform"), centralWidget());
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Frame5->hide();
    for (auto [e, name] : {std::pair{&Text4, "Text4"}, {&Text5, "Text5"}, {&InX, "InX"}, {&InY, "InY"},
                           {&OutX, "OutX"}, {&OutY, "OutY"}}) {
        *e = new QLineEdit(Frame5);
        (*e)->setObjectName(QString::fromLatin1(name));
    }
    Text5->setText(QString::fromLatin1(orv::kWgs84Definition));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    Timer2->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command19, &QPushButton::clicked, this, &frmMain::Command19_Click);
    connect(Command46, &QPushButton::clicked, this, &frmMain::Command46_Click);
    connect(Command32, &QPushButton::clicked, this, [this] { Command32_Click(); });
    connect(enable25, &QPushButton::clicked, this, &frmMain::enable25_Click);

    rasterOpenHook = [this] { return mnuFileOpen_Click(); };

    auto wire = [this](std::initializer_list<QObject*> controls, auto fn) {
        for (QObject* o : controls) {
            setEnabledOf(o, true);
            if (auto* b = qobject_cast<QPushButton*>(o)) connect(b, &QPushButton::clicked, this, fn);
            else if (auto* a = qobject_cast<QAction*>(o)) connect(a, &QAction::triggered, this, fn);
        }
    };
    wire({mnuFileOpen, Command21, Command10}, [this] { mnuFileOpen_Click(); });
    wire({mnuErdas, Command18, Command40}, [this] { mnuErdas_Click(); });
    wire({meopgps, Command8, Command5}, [this] { Command8_Click(); });
    // The style dialogs' own buttons and menu items.
    wire({Command39, mn1}, [this] { showKmlOptions(); });
    wire({Command7, mnuEditCut}, [this] { gpsOptionsDialog()->exec(); });
    connect(Command25, &QPushButton::clicked, this, &frmMain::Command25_Click);
    connect(menstartr, &QAction::triggered, this, &frmMain::Command25_Click);
    Command25->setEnabled(false);
    menstartr->setEnabled(false);
}

kmlOptions* frmMain::kmlOptionsDialog() {
    if (!kmlOptions_) kmlOptions_ = new kmlOptions(this, &wanttocancel);
    kmlOptions_->setDataset(datasetInfo());
    return kmlOptions_;
}

// Shows the vector style dialog modally; a dialog closed by Cancel is
// unloaded, so the next showing starts from its defaults.
void frmMain::showKmlOptions() {
    kmlOptions* d = kmlOptionsDialog();
    d->exec();
    if (d->unloadRequested()) {
        d->deleteLater();
        kmlOptions_ = nullptr;
    }
}

orv::GPSOptions* frmMain::gpsOptionsDialog() {
    if (!gpsOptions_) {
        gpsOptions_ = new orv::GPSOptions(this);
        connect(gpsOptions_, &orv::GPSOptions::wanttocancel, this, [this](const QString& v) { wanttocancel = s(v); });
    }
    return gpsOptions_;
}

// ---------------------------------------------------------------- run lock

// While a run goes on, every command that could change the loaded data or
// end the program is disabled (the window still processes events between
// tool runs); nested runs of the list drivers keep the lock until the outer
// run ends. Transform comes back as the run leaves it: enabled when data is
// loaded, disabled after a reset (a list run ends with one).
void frmMain::lockRun() {
    const bool outer = runDepth_++ == 0;
    if (outer) {
        runFocus_.beforeDisabling();
        keptInRun_ = false;
        runReplaceQuestion_ = [this, ask = orv::askUserBeforeReplacing(this)](const std::string& p,
                                                                              const std::string& t) {
            const bool yes = ask(p, t);
            keptInRun_ = keptInRun_ || !yes;
            return yes;
        };
        lockSaved_.clear();
        for (QObject* o : std::initializer_list<QObject*>{Command25, menstartr}) lockSaved_.emplace_back(o, enabledOf(o));
    }
    for (QObject* o : std::initializer_list<QObject*>{mnuFileOpen, mnuErdas, mnuFileNew, mnuFileClose, Command25,
                                                      menstartr})
        setEnabledOf(o, false);
    if (!outer) return;
    for (QObject* o : std::initializer_list<QObject*>{
             Command6, Command21, Command10, Command18, Command40, Command8, Command5, meopgps, Command7, Command39,
             mn1, mnuEditCut, Command37, mnuFileExit, Command11, Command12, Command13, Command15, Command16, Command17,
             Check5, Check7, Check8, Check9, Check4, Combo2, Command47, Command48, Command49, Command50, Command43,
             menfregis, Command38, mnuViewmenfittscreen}) {
        lockSaved_.emplace_back(o, enabledOf(o));
        setEnabledOf(o, false);
    }
    runFocus_.afterDisabling();
}

void frmMain::enableAfterRun(QObject* o, bool on) {
    if (!runLocked()) {
        setEnabledOf(o, on);
        return;
    }
    for (auto& [saved, was] : lockSaved_)
        if (saved == o) was = on;
    // Transform and the locked menu items come back with the end of the run.
}

void frmMain::unlockRun() {
    if (runDepth_ > 0 && --runDepth_ > 0) return;
    for (auto& [o, on] : lockSaved_) setEnabledOf(o, on);
    lockSaved_.clear();
    runFocus_.restore();
    runReplaceQuestion_ = nullptr;
}

orv::ReplaceQuestion frmMain::replaceQuestion() {
    return runReplaceQuestion_ ? runReplaceQuestion_ : orv::askUserBeforeReplacing(this);
}

std::function<void(const std::string&)> frmMain::statusLine() {
    return [this](const std::string& text) {
        statlab->setText(q(text));
        orv::pumpEvents();
    };
}

void frmMain::enable25_Click() {
    const bool outer = runDepth_ <= 1;
    // Input given to the locked window up to here is dropped before the
    // commands come back, so that no click of the run starts another one.
    if (outer) orv::pumpEvents();
    unlockRun();
    if (!outer) return;
    for (QObject* o : std::initializer_list<QObject*>{mnuFileOpen, mnuErdas, mnuFileNew, mnuFileClose})
        setEnabledOf(o, true);
    // A close asked for during the run happens once the run has returned.
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void frmMain::runFailed(const std::string& message, bool reset) {
    statlab->setText(QStringLiteral("..."));
    orv::pumpEvents();
    orv::msgBox(this, q(message));
    enable25_Click();
    if (reset) mnuFileClose_Click();
}

// ---------------------------------------------------------------- dispatcher

void frmMain::Command25_Click() {
    orv::RouteInput in;
    in.epsgcode = s(Text1->text());
    in.gpsfile = s(gpsfile->text());
    in.vectorfile = s(vectorfile->text());
    in.Projectimage = s(Projectimage->text());
    in.rasterMultiple = Check5->isChecked();
    in.vectorMultiple = Check7->isChecked();
    in.rasterRows = static_cast<int>(rasterInputs.paths.size());
    if (!rasterInputs.epsg.empty()) in.lastRasterEpsg = rasterInputs.epsg.back();
    in.vectorRows = static_cast<int>(vectorInputs.paths.size());
    if (!vectorInputs.epsg.empty()) in.lastVectorEpsg = vectorInputs.epsg.back();
    in.bands = s(Label4->text());
    const orv::TransformRoute route = orv::chooseRoute(in);
    if (route == orv::TransformRoute::NoCrs) {
        orv::msgBox(this, q(orv::kSelectInputCrs));
        return;
    }
    if (route == orv::TransformRoute::MissingRowCrs) {
        orv::msgBox(this, q(orv::kSelectLastRowCrs));
        return;
    }
    // The project name names folders and documents: one path component.
    const QString name = projname->text().trimmed();
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        orv::msgBox(this, QStringLiteral("The project name \"%1\" cannot be a file name: use a name without \"/\".")
                              .arg(name));
        return;
    }
    // The loaded file must still be what its open read: its size, extent
    // and system decided the code, the crop window and the road of the run.
    if (route == orv::TransformRoute::Raster || route == orv::TransformRoute::Vector) {
        const orv::InputCheck c = orv::checkInputUnchanged(readAtOpen_);
        if (!c.ok()) {
            statlab->setText(QStringLiteral("..."));
            orv::msgBox(this, q(c.message));
            return;
        }
    }

    // The folders of the inputs, where the outputs go, are first cleared of
    // what runs stopped before they ended left there.
    std::set<std::string> folders;
    for (const std::string& p : {in.Projectimage, in.vectorfile, in.gpsfile})
        if (!p.empty()) folders.insert(orv::GetDir(p));
    for (const auto* list : {&rasterInputs.paths, &vectorInputs.paths})
        for (const std::string& p : *list) folders.insert(orv::GetDir(p));
    for (const std::string& f : folders) orv::recoverLeftWork(f);
    tellRecovered(this);

    lockRun();
    statlab->setText(QStringLiteral("Processing please wait..."));
    wanttocancel = "0";
    lastRoute = orv::routeName(route);
    lastDocument.clear();
    lastClassDocuments.clear();
    // A run on one dataset is guarded here; a list run guards each row.
    const bool list = route == orv::TransformRoute::VectorList || route == orv::TransformRoute::RasterList;
    std::optional<orv::OutputGuard> guard;
    if (!list && !runGuard_) {
        guard.emplace();
        runGuard_ = &*guard;
    }
    const QString loadedBefore = Projectimage->text(), codeBefore = Text1->text();
    // Ends the guard: kept on success; otherwise the run's files go, the
    // earlier outputs come back, and the raster loaded before the run is
    // loaded again when a prepared one was taken away with them.
    auto endGuard = [&](bool ok) {
        if (!guard) return;
        runGuard_ = nullptr;
        if (ok) {
            guard->commit();
            return;
        }
        guard->rollback();
        if (Projectimage->text() != loadedBefore && !loadedBefore.isEmpty()) {
            Projectimage->setText(loadedBefore);
            reopenflag = 1;
            if (mnuFileOpen_Click()) Text1->setText(codeBefore);
        }
    };
    // What the run asks to open is opened once its outputs are kept.
    orv::OpensAfterRun opens;
    bool ok = false;
    try {
        switch (route) {
        case orv::TransformRoute::Gps: {
            orv::GPSOptions* d = gpsOptionsDialog();
            d->exec();
            // A dialog's own Transform button may have started the timer:
            // the conversion runs once, here.
            const bool started = Timer2->isActive();
            Timer2->stop();
            if (wanttocancel == "0" || started) ok = Command44_Click();
            else statlab->setText(QString::fromLatin1(kConversionCancelled));
            break;
        }
        case orv::TransformRoute::Vector: {
            showKmlOptions();
            const bool started = Timer1->isActive();
            Timer1->stop();
            if (wanttocancel == "0" || started) ok = Command41_Click();
            else statlab->setText(QString::fromLatin1(kConversionCancelled));
            break;
        }
        case orv::TransformRoute::VectorList:
            Command46_Click();
            lastRoute = orv::routeName(route);
            break;
        case orv::TransformRoute::RasterList:
            Command19_Click();
            lastRoute = orv::routeName(route);
            break;
        case orv::TransformRoute::NotProcessable:
            orv::msgBox(this, q(orv::kCannotProcessRaster));
            break;
        case orv::TransformRoute::Raster:
            singlemode = 1;
            ok = prepareAndCut();
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        endGuard(false);
        runFailed(kMemoryAdvice, true);
        return;
    } catch (const std::exception& e) {
        endGuard(false);
        runFailed(e.what(), false);
        return;
    }
    endGuard(ok);
    if (ok || !guard) opens.release();
    tellRecovered(this);
    enable25_Click();
    singlemode = 0;
    pyr4096 = pyr2048 = pyr1024 = 0;
}

bool frmMain::prepareAndCut() {
    const orv::CropWindow* crop = rasterInputs.currentCrop();
    const bool cropOn = crop && crop->on() && !Check5->isChecked();
    const orv::Preparation p = orv::preparationFor(s(Text1->text()), cropOn, s(Label1->text()), s(Label2->text()),
                                                   orv::rasterIsNorthUp(s(Projectimage->text())));
    if ((p.reproject || p.crop) && !mayWritePreparedDocument(p.reproject)) {
        statlab->setText(QStringLiteral("..."));
        return false;
    }
    if (p.reproject) {
        lastRoute = "reprojection";
        if (!Command4_Click()) {
            statlab->setText(QStringLiteral("..."));
            return false;
        }
    } else if (p.crop) {
        lastRoute = "crop";
        if (!Command51_Click()) {
            statlab->setText(QStringLiteral("..."));
            return false;
        }
    }
    return cutLoadedRaster(p.reproject || p.crop);
}

bool frmMain::mayWritePreparedDocument(bool reproject) {
    std::string prepared;
    std::vector<orv::PlannedOutput> planned;
    const std::string dir = s(projdir->text());
    if (reproject) {
        prepared = orv::reprojectOutputName(orv::fileNameOf(s(Projectimage->text())), s(imagename->text()));
    } else if (const orv::CropWindow* crop = rasterInputs.currentCrop()) {
        prepared = orv::planRasterCrop(cropRequest(*crop)).outputName;
        // A window in pixels gives the cropped raster's size, and so the
        // pyramid folder it is cut into: that is checked before the crop too.
        if (crop->pixels()) {
            const orv::CutRoute c = orv::cutRouteFor("4326", crop->xmax, crop->ymin, true);
            if (c == orv::CutRoute::Cut1024 || c == orv::CutRoute::Cut2048 || c == orv::CutRoute::Cut4096)
                planned.push_back({orv::joinPath(dir, orv::baseNameOf(prepared)), orv::PlannedOutput::Kind::Pyramid, ""});
        }
    }
    if (prepared.empty()) return true;
    planned.push_back({orv::joinPath(dir, orv::baseNameOf(prepared) + ".kml"), orv::PlannedOutput::Kind::Document, ""});
    // The prepared raster's outputs count as made from the loaded one.
    return outputsMayBeWritten(planned, s(Projectimage->text()));
}

bool frmMain::mayWriteProjectDocument(const std::string& projectFolder) {
    return outputsMayBeWritten(
        {{orv::projectDocumentPath(projectFolder, s(projname->text())), orv::PlannedOutput::Kind::Document, ""}},
        orv::projectInput(s(projname->text())));
}

bool frmMain::outputsMayBeWritten(const std::vector<orv::PlannedOutput>& planned, const std::string& input) {
    const orv::WayCheck way = orv::checkOutputs(planned, input, replaceQuestion());
    if (!way.ok && !way.message.empty()) orv::msgBox(this, q(way.message));
    return way.ok;
}

bool frmMain::cutLoadedRaster(bool prepared) {
    const orv::CutRoute c = orv::cutRouteFor(s(Text1->text()), s(Label1->text()), s(Label2->text()), prepared);
    const std::string name = orv::cutRouteName(c);
    lastRoute = lastRoute == "raster" ? name : lastRoute + ", " + name;
    const QString root = projdir->text() + QLatin1Char('/') + imagename->text();
    switch (c) {
    case orv::CutRoute::SingleOverlay:
        return Command32_Click();
    case orv::CutRoute::Cut4096:
        root4096 = root;
        return Command20_Click();
    case orv::CutRoute::Cut2048:
        root2048 = root;
        return Command22_Click();
    case orv::CutRoute::Cut1024:
        group1dir = root;
        return Command2_Click();
    case orv::CutRoute::Slicer:
        return Command3_Click();
    }
    return false;
}

// ---------------------------------------------------------------- single overlay

bool frmMain::Command32_Click() {
    orv::SingleOverlayInput in = orv::singleOverlayInputFrom(datasetInfo());
    in.openWhenDone = Check3->isChecked();
    in.replaceDocument = replaceQuestion();
    in.guard = runGuard_;
    in.status = statusLine();
    statlab->setText(QStringLiteral("Generating kml files..."));
    orv::pumpEvents();
    const orv::SingleOverlayResult r = orv::writeSingleOverlay(in);
    statlab->setText(q(r.status));
    if (!r.ok) {
        // A file the user kept ends the run without a further box.
        if (!r.message.empty()) orv::msgBox(this, q(r.message));
        return false;
    }
    if (r.conversion == orv::SingleOverlayConversion::Reprojected) {
        // The reprojected raster becomes the loaded dataset.
        lastRoute = "reprojection, single overlay";
        Projectimage->setText(q(r.shownRaster));
        reopenflag = 1;
        const QString status = statlab->text();
        if (mnuFileOpen_Click()) Text1->setText(QStringLiteral("4326"));
        statlab->setText(status);
    } else {
        Projectimage->setText(q(r.shownRaster));
    }
    lastDocument = r.document;
    if (!r.opened.empty()) resultkml = q(r.opened);
    return true;
}

// ---------------------------------------------------------------- cutters and slicer

// The cutters and the slicer: the loaded raster goes to the cutter of the
// pyramid size the route chose (0: the slicer), and the super-overlay
// writer of the size runs once the tiles exist. The route, not the pyramid
// flags of the last open, decides: a run clears those flags.
static bool cutRaster(frmMain* w, int size) {
    orv::DatasetInfo info = w->datasetInfo();
    info.pyr4096 = size == 4096;
    info.pyr2048 = size == 2048;
    info.pyr1024 = size == 1024;
    orv::SuperOverlayInput settings = orv::superOverlayInputFrom(info);
    settings.quality = s(w->Combo4->currentText());
    settings.webHosting = w->Check1->isChecked();
    settings.webAddress = s(w->Text11->text());
    settings.openWhenDone = w->Check3->isChecked();
    settings.status = w->statusLine();
    orv::TileOutput out;
    out.format = s(w->Combo2->currentText());
    out.ext = s(w->Combo2ext->text());
    out.transparent = w->Check4->isChecked();
    orv::SliceHooks hooks;
    hooks.cut.writer = orv::superOverlayWriter(settings);
    hooks.cut.status = settings.status;
    hooks.confirm = [w](const std::string& question) {
        return orv::askStopQuestion(w, QStringLiteral("Raster File Projection Notification"), q(question));
    };
    hooks.replaceDocument = w->replaceQuestion();
    hooks.guard = w->runGuard();
    // The format and transparency the tiles are cut with; they are locked
    // for the run and put back at its end, so that the window shows what
    // the tiles were made with.
    QString format = out.transparent ? QStringLiteral("PNG") : q(out.format);
    const orv::RouteResult r = orv::cutLoadedRaster(info, out, s(w->projname->text()), hooks);
    if (r.sliced) {
        w->tilesdirr->setText(q(r.slice.tilesdirr));
        // The slicer's own choices: the project name it used and the format
        // its chunks and tiles are cut in.
        if (!r.slice.projname.empty()) w->projname->setText(q(r.slice.projname));
        if (!r.slice.out.format.empty()) format = q(r.slice.out.format);
    }
    w->Check4->setChecked(out.transparent);
    w->Combo2->setCurrentText(format);
    w->sub1dir = q(r.cut.paths.sub1dir);
    w->sub2dir = q(r.cut.paths.sub2dir);
    w->statlab->setText(q(r.statlab.empty() ? std::string("...") : r.statlab));
    if (!r.ok) {
        // A chunk the user declined, or a file of the user's kept at the
        // document's name, ends the run without a further box.
        if (!r.message.empty()) orv::msgBox(w, q(r.message));
        return false;
    }
    w->lastDocument = orv::joinPath(info.projdir, info.imagename + ".kml");
    if (settings.openWhenDone) w->resultkml = q(w->lastDocument);
    return true;
}

bool frmMain::Command22_Click() { return cutRaster(this, 2048); }
bool frmMain::Command2_Click() { return cutRaster(this, 1024); }
bool frmMain::Command20_Click() { return cutRaster(this, 4096); }
bool frmMain::Command3_Click() { return cutRaster(this, 0); }

// ---------------------------------------------------------------- vector and GPS conversions

bool frmMain::Command41_Click() {
    orv::VectorKmlJob job;
    job.dataset = datasetInfo();
    // The crop window of the vector's own row.
    if (const orv::CropWindow* c = vectorInputs.currentCrop()) {
        job.crop.on = c->on();
        job.crop.xmin = c->xmin;
        job.crop.ymin = c->ymin;
        job.crop.xmax = c->xmax;
        job.crop.ymax = c->ymax;
    }
    job.style = kmlOptionsDialog()->style();
    job.sourceDef = crsDefinition(s(Text1->text()));
    job.projname = s(projname->text()).empty() ? std::string("Default") : s(projname->text());
    job.openResult = Check3->isChecked();
    job.replaceDocument = replaceQuestion();
    job.guard = runGuard_;
    orv::pumpEvents();
    const orv::VectorKmlResult r = orv::Command41_Click(job);
    if (!r.ok) {
        statlab->setText(QStringLiteral("..."));
        if (!r.message.empty()) orv::msgBox(this, q(r.message));
        return false;
    }
    lastDocument = r.output;
    lastClassDocuments = r.classDocuments;
    statlab->setText(QStringLiteral("Processing is finished..."));
    return true;
}

bool frmMain::Command44_Click() {
    orv::GpsKmlRequest req;
    req.gpsfile = s(gpsfile->text());
    req.gpsid = static_cast<int>(orv::VbVal(s(gpsid->text())));
    req.style = gpsOptionsDialog()->gpsKmlStyle();
    req.replaceDocument = replaceQuestion();
    orv::pumpEvents();
    const orv::GpsKmlResult r = orv::gpsToKml(req);
    if (!r.status.empty()) statlab->setText(q(r.status));
    if (r.outcome == orv::GpsKmlResult::Outcome::Failed) {
        orv::msgBox(this, q(r.message));
        if (r.resetWindow) mnuFileClose_Click();
        return false;
    }
    if (r.outcome == orv::GpsKmlResult::Outcome::Done) lastDocument = r.kmlFile;
    return r.outcome == orv::GpsKmlResult::Outcome::Done;
}

bool frmMain::Gtransf_Click() {
    OutX->clear();
    OutY->clear();
    const orv::PointTextResult r =
        orv::transformPointText({s(Text4->text()), s(Text5->text()), s(InX->text()), s(InY->text())});
    if (!r.ok) {
        orv::msgBox(this, q(r.detail.empty() ? r.error : r.error + "\n" + r.detail));
        return false;
    }
    OutX->setText(q(r.outX));
    OutY->setText(q(r.outY));
    return true;
}

void frmMain::Timer1_Timer() {
    Timer1->stop();
    Command41_Click();
}

void frmMain::Timer2_Timer() {
    Timer2->stop();
    Command44_Click();
}

// ---------------------------------------------------------------- list drivers

namespace {

// Ends a list run: the project document in the folder the run chose before
// its first row, the closing message or the opener, and the reset of the
// window.
void finishProject(frmMain* w, const std::string& folder, const orv::GeoBox& box,
                   const std::vector<orv::ProjectRow>& rows) {
    const orv::ProjectKmlResult r = orv::WriteProjectKml(folder, s(w->projname->text()), s(w->Combo4->currentText()),
                                                         box, rows, w->replaceQuestion());
    if (!r.ok) {
        w->statlab->setText(QStringLiteral("..."));
        if (!r.message.empty()) orv::msgBox(w, q(r.message));
        w->mnuFileClose_Click();
        return;
    }
    w->resultkml = q(r.path);
    w->lastDocument = r.path;
    // A row that failed makes the run a failure, though the document links
    // the rows that succeeded.
    const bool failed = !r.rowsWithoutDocument.empty();
    w->statlab->setText(failed ? QString::fromLatin1(kProjectRowsFailed) : QString::fromLatin1(kProjectDone));
    orv::pumpEvents();
    if (failed) orv::msgBox(w, QString::fromLatin1(kProjectRowsFailed) + QStringLiteral("\n\n") + q(r.message));
    if (w->Check3->isChecked()) orv::openForUser(w, w->resultkml);
    else if (!failed) orv::msgBox(w, QString::fromLatin1(kProjectDone));
    w->mnuFileClose_Click();
}

} // namespace

bool frmMain::projectNameFreeOfRows(const std::vector<std::pair<std::string, std::string>>& rowDocuments,
                                    const std::string& projectFolder) {
    const std::string project = orv::projectDocumentPath(projectFolder, s(projname->text()));
    for (const auto& [doc, row] : rowDocuments) {
        if (doc != project) continue;
        statlab->setText(QStringLiteral("..."));
        orv::msgBox(this, q("The project document " + project + " would be the document of the row " + row +
                            ", which it links. Please choose another project name."));
        return false;
    }
    return true;
}

bool frmMain::listRowsUnchanged(const std::vector<orv::InputState>& read) {
    for (const orv::InputState& row : read) {
        const orv::InputCheck c = orv::checkInputUnchanged(row, orv::InputUse::Added);
        // A file that cannot be read at all is left to its row's open, which
        // reports it; the other rows still run.
        if (!c.changed()) continue;
        statlab->setText(QStringLiteral("..."));
        orv::msgBox(this, q(c.message));
        return false;
    }
    return true;
}

void frmMain::Command19_Click() {
    // Refusals and questions come before the first row is run: a row whose
    // file changed since it was added, a project name whose document a row
    // writes, and a file of the user's at the project document's name; then
    // the run writes nothing.
    if (!listRowsUnchanged(rasterInputs.read)) return;
    // The project document goes into the last row's folder, decided here
    // once: the checks and the write name the same file, whichever rows
    // open.
    const std::string projectFolder = rasterInputs.paths.empty() ? std::string() : orv::GetDir(rasterInputs.paths.back());
    std::vector<std::pair<std::string, std::string>> rowDocs;
    for (size_t i = 0; i < rasterInputs.paths.size(); ++i) {
        const std::string& path = rasterInputs.paths[i];
        const std::string code = i < rasterInputs.epsg.size() ? orv::trim(rasterInputs.epsg[i]) : std::string();
        const bool crop = i < rasterInputs.crops.size() && rasterInputs.crops[i].on();
        const std::string dir = orv::GetDir(path), base = orv::baseNameOf(path);
        // The document of the raster the row's run cuts: the reprojected or
        // cropped one when the row is prepared (a cropped PNG's name depends
        // on its bands, so both are taken); a row that is not north-up is
        // reprojected, as below.
        std::string first = base, second = base;
        if (code != "4326" || !orv::rasterIsNorthUp(path)) {
            first = second = orv::baseNameOf(orv::reprojectOutputName(orv::fileNameOf(path), base));
        } else if (crop) {
            orv::RasterCropRequest req;
            req.filename = orv::fileNameOf(path);
            req.imagename = base;
            req.bands = "1";
            first = orv::baseNameOf(orv::planRasterCrop(req).outputName);
            req.bands = "3";
            second = orv::baseNameOf(orv::planRasterCrop(req).outputName);
        }
        rowDocs.push_back({orv::joinPath(dir, first + ".kml"), path});
        rowDocs.push_back({orv::joinPath(dir, second + ".kml"), path});
    }
    if (!rasterInputs.paths.empty() && !projectNameFreeOfRows(rowDocs, projectFolder)) return;
    if (!rasterInputs.paths.empty() && !mayWriteProjectDocument(projectFolder)) {
        statlab->setText(QStringLiteral("..."));
        return;
    }
    const bool open = Check3->isChecked();
    const size_t count = rasterInputs.paths.size();
    orv::GeoBox box;
    std::vector<orv::ProjectRow> rows;
    // A file the user keeps at a row's output ends the list run: what its
    // rows wrote goes, the folders are as they were and the list as it was.
    orv::OutputGuard listGuard;
    const orv::RasterInputs listBefore = rasterInputs;
    for (size_t i = 0; i < count && i < rasterInputs.paths.size(); ++i) {
        const std::string path = rasterInputs.paths[i];
        const std::string code = i < rasterInputs.epsg.size() ? rasterInputs.epsg[i] : std::string();
        tilescount->setText(QString::number(i));
        Check3->setChecked(false);
        Check5->setChecked(false);
        rasterInputs.idvalp = static_cast<int>(i);
        // What the row writes, its preparation included, is kept only when
        // its document is written.
        orv::OutputGuard rowGuard;
        runGuard_ = &rowGuard;
        // The row's own raster is loaded before its options and crop are
        // judged.
        Projectimage->setText(q(path));
        reopenflag = 1;
        bool ready = mnuFileOpen_Click();
        if (ready) {
            if (i < rasterInputs.format.size()) Combo2->setCurrentText(q(rasterInputs.format[i]));
            if (i < rasterInputs.transparent.size()) Check4->setChecked(rasterInputs.transparent[i] == "1");
            const orv::CropWindow* crop = rasterInputs.currentCrop();
            // A row whose document would replace a file the user keeps is
            // not run. A row that is not north-up is warped as one outside
            // WGS 84 is.
            if (code != "4326" || !orv::rasterIsNorthUp(s(Projectimage->text()))) {
                Text1->setText(q(code));
                ready = mayWritePreparedDocument(true) && Command4_Click();
            } else if (crop && crop->on()) {
                Text1->setText(QStringLiteral("4326"));
                ready = mayWritePreparedDocument(false) && Command51_Click();
            }
        }
        if (ready && i < rasterInputs.paths.size()) {
            rasterInputs.paths[i] = s(Projectimage->text());
            Text1->setText(QStringLiteral("4326"));
            const double west = num(Label32), south = num(Label53), east = num(Label41), north = num(Label33);
            const std::string prepared = s(Projectimage->text());
            lastDocument.clear();
            Command25_Click();
            const std::string doc = lastDocument;
            if (!doc.empty()) widenBox(box, west, south, east, north);
            rows.push_back({prepared, doc.empty() ? kNoDocument : doc});
        } else {
            rows.push_back({path, kNoDocument});
        }
        runGuard_ = nullptr;
        if (rows.back().document != kNoDocument) rowGuard.handTo(listGuard);
        else rowGuard.rollback();
        if (keptInRun_) break;
    }
    if (keptInRun_) {
        listGuard.rollback();
        rasterInputs = listBefore;
        Check5->setChecked(true);
        Check3->setChecked(open);
        statlab->setText(QStringLiteral("..."));
        return;
    }
    listGuard.commit();
    Check5->setChecked(true);
    Check3->setChecked(open);
    Rasterfile->clear();
    finishProject(this, projectFolder, box, rows);
}

void frmMain::Command46_Click() {
    if (!listRowsUnchanged(vectorInputs.read)) return;
    const std::string projectFolder = vectorInputs.paths.empty() ? std::string() : orv::GetDir(vectorInputs.paths.back());
    std::vector<std::pair<std::string, std::string>> rowDocs;
    for (const std::string& path : vectorInputs.paths) {
        orv::DatasetInfo d;
        d.projdir = orv::GetDir(path);
        d.imagename = orv::baseNameOf(path);
        d.completerfilename = orv::fileNameOf(path);
        rowDocs.push_back({orv::resultPath(d), path});
    }
    if (!vectorInputs.paths.empty() && !projectNameFreeOfRows(rowDocs, projectFolder)) return;
    if (!vectorInputs.paths.empty() && !mayWriteProjectDocument(projectFolder)) {
        statlab->setText(QStringLiteral("..."));
        return;
    }
    const bool open = Check3->isChecked();
    orv::OutputGuard listGuard;
    // The style classes the user sets stay for every row of the run.
    kmlOptionsDialog()->setKeepClasses(true);
    statlab->setText(QStringLiteral("Processing please wait..."));
    const size_t count = vectorInputs.paths.size();
    orv::GeoBox box;
    std::vector<orv::ProjectRow> rows;
    for (size_t i = 0; i < count && i < vectorInputs.paths.size(); ++i) {
        const std::string path = vectorInputs.paths[i];
        const std::string code = i < vectorInputs.epsg.size() ? vectorInputs.epsg[i] : std::string();
        statlab->setText(QStringLiteral("Processing file %1 from %2").arg(i + 1).arg(count));
        orv::pumpEvents();
        tilescount->setText(QString::number(i));
        Check3->setChecked(false);
        Check7->setChecked(false);
        vectorInputs.vdvalp = static_cast<int>(i);
        reopenflag = 1;
        Projectimage->setText(q(path));
        if (!mnuErdas_Click()) {
            rows.push_back({path, kNoDocument});
            continue;
        }
        Text1->setText(q(code));
        const double x0 = num(Label32), y0 = num(Label53), x1 = num(Label41), y1 = num(Label33);
        lastDocument.clear();
        {
            orv::OutputGuard rowGuard;
            runGuard_ = &rowGuard;
            Command25_Click();
            runGuard_ = nullptr;
            if (lastDocument.empty()) rowGuard.rollback();
            else rowGuard.handTo(listGuard);
        }
        if (keptInRun_) break;
        const std::string doc = lastDocument;
        rows.push_back({path, doc.empty() ? kNoDocument : doc});
        for (const std::string& c : lastClassDocuments) rowDocs.push_back({c, path});
        // A layer without features has no extent (ogrinfo prints zeros):
        // it is linked but leaves the box alone.
        if (doc.empty() || orv::trim(s(Label45->text())) == "0") continue;
        // The row's whole extent in degrees (a projected extent's edges bow
        // out); an extent that cannot be transformed leaves the row out of
        // the box.
        Text4->setText(q(crsDefinition(code)));
        orv::pumpEvents();
        const orv::PointTransformer t(s(Text4->text()), s(Text5->text()));
        double w = 0, so = 0, e = 0, n = 0;
        if (t.transformBounds(x0, y0, x1, y1, w, so, e, n)) widenBox(box, w, so, e, n);
    }
    Check3->setChecked(open);
    if (kmlOptions_) kmlOptions_->setKeepClasses(false);
    // The class documents are known once the rows chose their styles: a
    // project document at the name of one is refused as well, and the rows
    // are taken back.
    if (keptInRun_ || (!vectorInputs.paths.empty() && !projectNameFreeOfRows(rowDocs, projectFolder))) {
        listGuard.rollback();
        Check7->setChecked(true);
        statlab->setText(QStringLiteral("..."));
        return;
    }
    listGuard.commit();
    vectorfile->clear();
    finishProject(this, projectFolder, box, rows);
}

// The opens of the main window (raster, vector, GPS file) and the
// reprojection of the loaded raster: thin window code over the intake and
// GPS libraries.
#include "frmMain.h"

#include "catalogue/catalogue.h"
#include "catalogue/formats.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"
#include "intake/layerprompt.h"
#include "intake/rasteropen.h"
#include "intake/reproject.h"
#include "intake/vectoropen.h"
#include "vectorkml/gpsopen.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Both helpers convert through UTF-8, so a path with non-ASCII letters survives the trip between
// the widgets and the libraries.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

QStringList filterList(std::initializer_list<const char*> entries) {
    QStringList l;
    for (const char* e : entries) l << QString::fromLatin1(e);
    return l;
}

} // namespace

// ---------------------------------------------------------------- raster open

std::string frmMain::openPath(const QString& caption, const QStringList& filters, bool& reopen) {
    // A caller that already knows the file puts its path in Projectimage and sets reopenflag to 1;
    // the open then runs without a dialog. The flag is cleared as it is read, so it serves one
    // open only and the next one asks the user again.
    reopen = reopenflag == 1;
    if (reopen) {
        reopenflag = 0;
        return s(Projectimage->text());
    }
    int filter = 0;
    const std::string path = s(orv::Dialogs::instance().openFile(this, caption, QString(), filters, &filter));
    // An empty path means the dialog gave no file; both opens return false on it before touching
    // the loaded data.
    if (path.empty()) statlab->setText(QStringLiteral("..."));
    return path;
}

// False covers a cancelled dialog as well as a refused file. The reprojection and the raster list
// driver depend on it to stop, or to count the row as failed.
bool frmMain::mnuFileOpen_Click() {
    bool reopen = false;
    const std::string path = openPath(QStringLiteral("Open"), orv::qtFilterList(orv::RasterFormatFilter()), reopen);
    if (path.empty()) return false;
    statlab->setText(QStringLiteral("Please Wait, Loading image..."));
    orv::pumpEvents();

    // The description is filled aside: a file that is refused or cannot be
    // read leaves the loaded dataset and the lists as they were.
    orv::DatasetInfo info = datasetInfo();
    const orv::Catalogue catalogue;
    const orv::RasterOpenResult r = orv::openRaster(path, info, &catalogue);
    switch (r.status) {
    case orv::RasterOpenStatus::BlankInName:
        statlab->setText(q(r.statlab));
        orv::msgBox(this, q(r.message));
        return false;
    case orv::RasterOpenStatus::CannotOpen:
        statlab->setText(q(r.statlab));
        orv::msgBox(this, q(r.message));
        return false;
    // Unlike the two refusals above, this one also closes the loaded dataset. The status text
    // comes after the close, so it is what the user is left with.
    case orv::RasterOpenStatus::ZeroPixelSize:
        orv::msgBox(this, q(r.message));
        mnuFileClose_Click();
        statlab->setText(q(r.statlab));
        return false;
    case orv::RasterOpenStatus::Loaded:
        break;
    }

    // Outside the raster list mode a new open ends the raster list. A reopen must spare it: the
    // list driver unchecks Check5 before it opens each row, and the rows still to come would be
    // lost here.
    if (!Check5->isChecked() && !reopen) Command13_Click();
    Command17_Click();
    tilesdirr->clear();
    singlemode = 0;
    setDatasetInfo(info);
    showMatchedSystem(r.match);
    Rasterfile->setText(q(path));
    statlab->setText(q(r.statlab));
    // During a run enableAfterRun only records the state for the unlock. Enabling the controls
    // directly would let the user start Transform or the preview in the middle of a run.
    for (QObject* o : std::initializer_list<QObject*>{Command38, mnuViewmenfittscreen, Command25, menstartr})
        enableAfterRun(o, true);
    // This replaces the format the user had chosen. The raster list driver sets a row's own format
    // after this open, so there the row's choice wins.
    if (r.oneBand) Combo2->setCurrentText(QStringLiteral("GTiff"));
    return true;
}

// ---------------------------------------------------------------- vector open

bool frmMain::mnuErdas_Click() {
    bool reopen = false;
    const std::string path = openPath(
        QStringLiteral("Open Vector File"),
        filterList({"Supported Vector Files (*.SHP *.TAB *.MIF *.GML *.MDB *.shp *.tab *.mif *.gml *.mdb)",
                    "ESRI Shape File (*.SHP *.shp)", "ESRI Personal GeoDatabase (*.MDB *.mdb)",
                    "MapInfo datasets (*.TAB *.tab)", "MapInfo Interchange Format (*.MIF *.mif)",
                    "Geography Markup Language (*.GML *.gml)"}),
        reopen);
    if (path.empty()) return false;
    const orv::ProjDirParts parts = orv::GetProjDir(path);
    // Only the imagename part is tested here, not the folder.
    if (parts.imagename.find(' ') != std::string::npos) {
        orv::msgBox(this, q(orv::kNoSpacesMessage));
        return false;
    }
    orv::VectorOpenInput in;
    in.vectorfile = path;
    // The layer is asked for before anything is loaded or cleared, so backing out leaves the
    // current dataset and lists in place.
    if (orv::needsLayerName(path)) {
        if (!orv::askLayerName(this, in.layerName)) {
            statlab->setText(QStringLiteral("..."));
            return false;
        }
    }
    statlab->setText(QStringLiteral("Please Wait, Loading Vector File..."));
    orv::pumpEvents();
    const orv::VectorOpenResult r = orv::openVector(in);
    if (!r.ok) {
        statlab->setText(QStringLiteral("Error, Unable to Load the vector file..."));
        const std::string why = !r.error.empty() ? r.error : r.message;
        // A cancelled load still gets the error status but no box. In the box, the error text goes
        // before the message when both are present.
        if (!r.cancelled) orv::msgBox(this, q("The vector file could not be loaded: " + why));
        return false;
    }
    // Loaded: the raster list and (outside the vector list mode) the vector
    // list end, and the vector becomes the loaded dataset.
    Command13_Click();
    // The reopen test protects the vector list while its driver, which has unchecked Check7, works
    // through the rows.
    if (!Check7->isChecked() && !reopen) Command17_Click();
    tilesdirr->clear();
    // The preview commands work on rasters, so they go off until a raster is opened again.
    enableAfterRun(Command38, false);
    enableAfterRun(mnuViewmenfittscreen, false);
    // The copy is taken after the lists have ended, so that writing it back does not undo what
    // those calls changed in the window.
    orv::DatasetInfo d = datasetInfo();
    orv::applyVectorOpen(r, path, d);
    // Projectimage keeps the text the window shows, whatever applyVectorOpen left in the copy.
    d.Projectimage = s(Projectimage->text());
    setDatasetInfo(d);
    showMatchedSystem(r.match);
    statlab->setText(q(r.status));
    // A successful open can carry a message too.
    if (!r.message.empty()) orv::msgBox(this, q(r.message));
    enableAfterRun(Command25, true);
    enableAfterRun(menstartr, true);
    return true;
}

// ---------------------------------------------------------------- GPS open

void frmMain::Command8_Click() {
    orv::DatasetInfo info = datasetInfo();
    // The callback closes the loaded dataset and reads the description afresh. Without that second
    // read, setDatasetInfo below would write the closed dataset's values back into the window.
    const orv::GpsOpenResult r = orv::openGpsFile(this, gpsDialogMemory, info, [this, &info] {
        mnuFileClose_Click();
        info = datasetInfo();
    });
    setDatasetInfo(info);
    if (!r.status.empty()) statlab->setText(q(r.status));
    gpsfile->setToolTip(gpsfile->text());
    Command25->setEnabled(r.enableTransform);
    menstartr->setEnabled(r.enableTransform);
}

// ---------------------------------------------------------------- reprojection

bool frmMain::Command4_Click() {
    orv::ReprojectInput in;
    in.projdir = s(projdir->text());
    in.imagename = s(imagename->text());
    in.filename = orv::fileNameOf(s(Projectimage->text()));
    in.epsgcode = s(Text1->text()).empty() ? std::string() : orv::trim(s(Text1->text()));
    // A code the catalogue does not know leaves sourceDefinition at its default.
    if (auto def = orv::Catalogue().epsgTrans(static_cast<int>(orv::VbVal(in.epsgcode)))) in.sourceDefinition = *def;
    in.xmin = s(Label32->text());
    in.ymax = s(Label33->text());
    in.pixelx = s(Label3->text());
    in.pixely = s(Label27->text());
    orv::CropWindow* crop = rasterInputs.currentCrop();
    if (crop) {
        // The window is handed over whether or not its check is on; check and option travel with
        // it.
        in.cropCheck = crop->check;
        in.cropOption = crop->option;
        in.cropXmin = crop->xmin;
        in.cropYmax = crop->ymax;
        in.cropXmax = crop->xmax;
        in.cropYmin = crop->ymin;
    }
    // Within a run this is the run's shared question, which also notes a refusal in keptInRun_,
    // and the list driver stops on that.
    in.replace = replaceQuestion();
    in.guard = runGuard_;
    orv::pumpEvents();
    const orv::ReprojectResult r = orv::reprojectToWgs84(in);
    if (!r.ok) {
        // A file the user kept ends the run without a further box.
        if (!r.declined) orv::msgBox(this, q("The raster could not be reprojected to WGS 84: " + r.error));
        return false;
    }
    // The output is loaded through the normal open, so size, extent and pixel size in the labels
    // describe the new raster when the cutter is chosen. If that open fails, Projectimage already
    // names the output; the dispatcher compares it with the earlier text to decide whether to
    // reload the old raster.
    Projectimage->setText(q(r.outputPath));
    reopenflag = 1;
    if (!mnuFileOpen_Click()) return false;
    // The window, if any, has been applied: no later step cuts again, and
    // the crop editor closes.
    if (orv::CropWindow* again = rasterInputs.currentCrop()) again->check = "0";
    Check8->setChecked(false);
    // Set after the open, so that 4326 stands whatever system the open matched; the choice of
    // cutter reads this field.
    Text1->setText(QStringLiteral("4326"));
    return true;
}

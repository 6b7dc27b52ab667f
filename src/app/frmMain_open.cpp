// The raster open of the main window: thin window code over the raster
// open of the intake library.
#include "frmMain.h"

#include "catalogue/catalogue.h"
#include "catalogue/formats.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"
#include "intake/rasteropen.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }


} // namespace

// ---------------------------------------------------------------- raster open

std::string frmMain::openPath(const QString& caption, const QStringList& filters, bool& reopen) {
    reopen = reopenflag == 1;
    if (reopen) {
        reopenflag = 0;
        return s(Projectimage->text());
    }
    int filter = 0;
    const std::string path = s(orv::Dialogs::instance().openFile(this, caption, QString(), filters, &filter));
    if (path.empty()) statlab->setText(QStringLiteral("..."));
    return path;
}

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
    case orv::RasterOpenStatus::ZeroPixelSize:
        orv::msgBox(this, q(r.message));
        mnuFileClose_Click();
        statlab->setText(q(r.statlab));
        return false;
    case orv::RasterOpenStatus::Loaded:
        break;
    }

    if (!Check5->isChecked() && !reopen) Command13_Click();
    Command17_Click();
    tilesdirr->clear();
    singlemode = 0;
    setDatasetInfo(info);
    Rasterfile->setText(q(path));
    statlab->setText(q(r.statlab));
    Command38->setEnabled(true);
    mnuViewmenfittscreen->setEnabled(true);
    if (r.oneBand) Combo2->setCurrentText(QStringLiteral("GTiff"));
    Command25->setEnabled(true);
    menstartr->setEnabled(true);
    return true;
}


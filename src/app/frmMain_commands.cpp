// The main window's commands that work by themselves: the raster preview,
// help, the maker's pages, About and the calculator.
#include "frmAbout.h"
#include "frmMain.h"
#include "imgeview.h"

#include "common/runner.h"
#include "common/seams.h"
#include "intake/preview.h"
#include "workbench/batch/Gtransform.h"
#include "workbench/batch/vectortab.h"
#include "vectorkml/kmloptions.h"
#include "workbench/batch/rastertab.h"
#include "workbench/points/GeoFunction.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

void frmMain::connectCommands() {
    // The preview waits for a raster: the raster open enables it.
    connect(Command38, &QPushButton::clicked, this, &frmMain::Command38_Click);
    connect(mnuViewmenfittscreen, &QAction::triggered, this, &frmMain::mnuViewmenfittscreen_Click);
    connect(Command29, &QPushButton::clicked, this, &frmMain::Command29_Click);
    connect(mnuHelpContents, &QAction::triggered, this, &frmMain::mnuHelpContents_Click);
    connect(Command36, &QPushButton::clicked, this, &frmMain::Command36_Click);
    connect(mecalc, &QAction::triggered, this, &frmMain::mecalc_Click);
    connect(men_home, &QAction::triggered, this, &frmMain::men_home_Click);
    connect(mnuHelpmesupport, &QAction::triggered, this, &frmMain::mnuHelpmesupport_Click);
    connect(mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);
    for (QPushButton* b : {Command29, Command36}) b->setEnabled(true);
    for (QAction* a : {mnuHelpContents, mecalc, men_home, mnuHelpmesupport, mnuHelpAbout}) a->setEnabled(true);
    connect(Command43, &QPushButton::clicked, this, &frmMain::Command43_Click);
    connect(menfregis, &QAction::triggered, this, &frmMain::menfregis_Click);
    Command43->setEnabled(true);
    menfregis->setEnabled(true);

    // The tool strip's captions fit their buttons: a narrower face, then a
    // smaller size where a caption is still too wide.
    for (QPushButton* b : {Command6, Command21, Command18, Command8, Command38, Command25, Command26, Command43,
                           Command7, Command39, Command36, Command29, Command37}) {
        QFont f = b->font();
        f.setStretch(QFont::SemiCondensed);
        const int room = b->width() - 8;
        for (qreal pt = f.pointSizeF(); pt > 6.5 && QFontMetrics(f).horizontalAdvance(b->text()) > room; pt -= 0.5)
            f.setPointSizeF(pt - 0.5);
        b->setFont(f);
    }
}

namespace {
// Shows the preview viewer centred on the screen, its error text hidden.
void showViewerCentred(imgeview* viewer, const QScreen* sc) {
    viewer->Label1->hide();
    if (sc) {
        const QRect g = sc->availableGeometry();
        viewer->move(g.x() + (g.width() - viewer->width()) / 2, g.y() + (g.height() - viewer->height()) / 2);
    }
    viewer->show();
    viewer->raise();
}
// An open viewer keeps showing, empty, with its error text.
void showViewerError(imgeview* viewer) {
    viewer->setFixedSize(viewer->Label1->width() + 16, viewer->Label1->height() + 16);
}
} // namespace

// ---------------------------------------------------------------- preview

void frmMain::Command38_Click() { mnuViewmenfittscreen_Click(); }

void frmMain::mnuViewmenfittscreen_Click() {
    if (Projectimage->text().isEmpty()) return;
    Label52->setText(QStringLiteral("0"));

    orv::PreviewRequest req;
    req.Projectimage = Projectimage->text().toStdString();
    req.width = Label1->text().toStdString();
    req.height = Label2->text().toStdString();
    req.bands = Label4->text().toStdString();
    req.pixelx = Label3->text().toStdString();
    req.pixely = Label27->text().toStdString();
    if (const orv::CropWindow* c = rasterInputs.currentCrop()) req.crop = *c;

    orv::pumpEvents();
    statlab->setText(QStringLiteral("Loading image preview..."));
    const orv::PreviewResult r = orv::runPreview(req);
    orv::pumpEvents();

    imgeview* viewer = imgeview::instance(this);
    QPixmap pic;
    if (r.ok) {
        int w = -1, h = -1;
        pic = LoadScaledPicture(QString::fromStdString(r.previewPath), w, h, Qt::white, viewer, Label52);
    } else {
        // No preview: the same outcome as an unreadable one, with the reason.
        orv::msgBox(this, QString::fromStdString(orv::previewFailureText(r)));
        viewer->Label1->show();
        Label52->setText(QStringLiteral("1"));
    }
    viewer->setPicture(pic);

    if (Label52->text() == QLatin1String("0")) {
        showViewerCentred(viewer, screen());
        statlab->setText(QStringLiteral("Loading image preview is Finished..."));
    } else {
        showViewerError(viewer);
        statlab->setText(QStringLiteral("Error, Unable to Preview the Raster File..."));
    }
}

// The translator's preview shows its file in the same viewer.
bool frmMain::showPreviewFile(const QString& path) {
    Label52->setText(QStringLiteral("0"));
    imgeview* viewer = imgeview::instance(this);
    int w = -1, h = -1;
    viewer->setPicture(LoadScaledPicture(path, w, h, Qt::white, viewer, Label52));
    if (Label52->text() != QLatin1String("0")) {
        showViewerError(viewer);
        return false;
    }
    showViewerCentred(viewer, screen());
    return true;
}

// ---------------------------------------------------------------- help and pages

void frmMain::Command29_Click() { mnuHelpContents_Click(); }
void frmMain::mnuHelpContents_Click() { openHelpFile(this); }
void frmMain::men_home_Click() { openMakerPage(this, false); }
void frmMain::mnuHelpmesupport_Click() { openMakerPage(this, true); }

void frmMain::mnuHelpAbout_Click() {
    frmAbout dlg(this);
    dlg.exec();
    activateWindow(); // the activation check runs again
}

// ---------------------------------------------------------------- translator

void frmMain::menfregis_Click() { Command43_Click(); }

void frmMain::Command43_Click() {
    if (runLocked()) return; // the lock disables the command; a queued click ends here
    orv::Gtransform::helpOpener() = [](QWidget* w) { openHelpFile(w); };
    // The vector batch's KML takes the area type of this window's style dialog.
    orv::VectorTab::areaTypeSource() = [w = QPointer<frmMain>(this)] {
        return w && w->kmlOptions_ ? w->kmlOptions_->Combo6->currentText().toStdString() : std::string("Filled");
    };
    orv::RasterTab::previewViewer() = [this](QWidget*, const QString& path) { return showPreviewFile(path); };
    orv::Gtransform::showFrom(this);
}

// ---------------------------------------------------------------- calculator

void frmMain::mecalc_Click() { Command36_Click(); }

void frmMain::Command36_Click() {
    GeoFunction dlg(this);
    dlg.setModal(true);
    dlg.exec();
    activateWindow(); // the activation check runs again
}

#include "Gtransform.h"

#include "demtab.h"
#include "gpstab.h"
#include "propertiespanel.h"
#include "rastertab.h"
#include "tabparts.h"
#include "vectortab.h"
#include "workbench/points/pointtab.h"

#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orv {

namespace {
Gtransform*& theWindow() {
    static Gtransform* w = nullptr;
    return w;
}
constexpr int kWidth = 1024;  // 15360 twips
constexpr int kHeight = 767;  // 11505 twips
} // namespace

std::function<void(QWidget*)>& Gtransform::helpOpener() {
    static std::function<void(QWidget*)> open;
    return open;
}

Gtransform* Gtransform::instance() { return theWindow(); }

Gtransform* Gtransform::load(QWidget* mainWindow) {
    if (!theWindow()) {
        theWindow() = new Gtransform(mainWindow);
        theWindow()->Form_Load();
    }
    return theWindow();
}

void Gtransform::showFrom(QWidget* mainWindow) {
    Gtransform* w = load(mainWindow);
    w->show();
    w->raise();
    w->activateWindow();
    if (mainWindow) mainWindow->hide();
}

Gtransform::Gtransform(QWidget* mainWindow) : QWidget(nullptr), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("Gtransform"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ORV Geographical Translator"));
    setFixedSize(kWidth, kHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, translatorBackground());
    setPalette(pal);
    setAutoFillBackground(true);

    statlab = makeCaption(this, QString(), 30, 15, 15300, 285);
    statlab->setObjectName(QStringLiteral("statlab"));

    Frame1 = makeFrame(this, "Frame1", QStringLiteral(" Select Coordinate System"), 30, 360, 4845, 6480);
    auto* lay = new QVBoxLayout(Frame1);
    lay->setContentsMargins(4, 4, 4, 4);
    picker = new CrsTwinPicker(Frame1);
    lay->addWidget(picker);

    Frame10 = new PropertiesPanel(this);
    Frame10->setGeometry(tw(30), tw(6915), tw(4815), tw(4185));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(tw(4980), tw(450), tw(10320), tw(10635));

    ctx.window = this;
    ctx.statlab = statlab;
    ctx.picker = picker;
    ctx.panel = Frame10;
    ctx.closeWindow = [this] { close(); };

    rasterTab = new RasterTab(ctx);
    vectorTab = new VectorTab(ctx);
    gpsTab = new GpsTab(ctx);
    pointTab = new PointTab(ctx);
    demTab = new DemTab(ctx);
    SSTab1->addTab(rasterTab, QStringLiteral("Raster Dataset Translation"));
    SSTab1->addTab(vectorTab, QStringLiteral("Vector Files Translation"));
    SSTab1->addTab(gpsTab, QStringLiteral("GPS Files Translation"));
    SSTab1->addTab(pointTab, QStringLiteral("Point to Point Translation"));
    SSTab1->addTab(demTab, QStringLiteral("DEM to Contour Vector Translation"));
    SSTab1->setCurrentIndex(0);
    // The vector and GPS queues exclude each other: a job added to one
    // empties the other.
    ctx.onVectorJobAdded = [this] { gpsTab->Command15_Click(); };
    ctx.onGpsJobAdded = [this] { vectorTab->Command9_Click(); };

    auto button = [this](QPushButton*& b, const char* name, const char* text, QStyle::StandardPixmap icon, int x) {
        b = makeTabButton(this, name, QString::fromLatin1(text), icon, x, 9690);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString());
        b->setGeometry(tw(x), tw(9690), tw(885), tw(750));
    };
    button(Command29, "Command29", "Help", QStyle::SP_DialogHelpButton, 13080);
    button(Command37, "Command37", "Close", QStyle::SP_DialogCloseButton, 13950);
    // The two buttons sit over the tab control's lower right corner.
    Command29->raise();
    Command37->raise();
    connect(Command29, &QPushButton::clicked, this, &Gtransform::Command29_Click);
    connect(Command37, &QPushButton::clicked, this, &Gtransform::Command37_Click);
    // The translator lives no longer than the window it returns to.
    if (mainWindow)
        connect(mainWindow, &QObject::destroyed, this, [this] {
            if (theWindow() == this) theWindow() = nullptr;
            hide();
            deleteLater();
        });
}

Gtransform::~Gtransform() {
    if (theWindow() == this) theWindow() = nullptr;
}

void Gtransform::Form_Load() {
    fwtoolsdir = QString::fromStdString(ToolEnv::fwtoolsdir());
    paintTabPages(SSTab1, translatorBackground());
    appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    gpsTab->fillTargets(wb::gpsTargets(ctx.catalogue));
}

void Gtransform::showMainWindow() {
    if (mainWindow_) mainWindow_->show();
}

void Gtransform::Command37_Click() {
    showMainWindow();
    hide();
}

void Gtransform::Command29_Click() {
    if (helpOpener()) helpOpener()(this);
}

void Gtransform::Form_Unload() { showMainWindow(); }

void Gtransform::closeEvent(QCloseEvent* e) {
    if (ctx.running()) { // closes when the run ends
        ctx.deferClose();
        e->ignore();
        return;
    }
    Form_Unload();
    theWindow() = nullptr; // the next opening loads a new window
    e->accept();
}

} // namespace orv

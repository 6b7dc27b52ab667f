#include "Gtransform.h"

#include "csubclass.h"
#include "demtab.h"
#include "gpstab.h"
#include "propertiespanel.h"
#include "rastertab.h"
#include "tabparts.h"
#include "translatorlists.h"
#include "vectortab.h"
#include "workbench/points/pointtab.h"

#include "common/formhelpers.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QFontMetrics>
#include <QTabBar>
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

// Shrinks the tab captions' face until all five tabs fit side by side.
void fitTabCaptions(QTabWidget* tabs) {
    QTabBar* bar = tabs->tabBar();
    QFont f = bar->font();
    f.setStretch(QFont::SemiCondensed);
    auto width = [&] {
        int w = 0;
        for (int i = 0; i < tabs->count(); ++i) w += QFontMetrics(f).horizontalAdvance(tabs->tabText(i)) + 24;
        return w;
    };
    for (qreal pt = f.pointSizeF(); pt > 6.5 && width() > tabs->width() - 4; pt -= 0.5) f.setPointSizeF(pt - 0.5);
    bar->setFont(f);
    bar->setUsesScrollButtons(false);
}

// Appends the items; a text is set without choosing an item.
void fillCombo(QComboBox* c, const std::vector<std::string>& items, const char* text = nullptr) {
    for (const std::string& i : items) c->addItem(QString::fromStdString(i));
    c->setCurrentIndex(-1);
    if (text) c->setEditText(QString::fromLatin1(text));
}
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
    // The window paints its background itself (paintEvent), so that no
    // control inherits the colour through the palette.
    CSubclass1 = new CSubclass(this);
    CSubclass1->setObjectName(QStringLiteral("CSubclass1"));

    statlab = makeCaption(this, QString(), 30, 15, 15300, 285);
    statlab->setObjectName(QStringLiteral("statlab"));

    Frame1 = makeFrame(this, "Frame1", QStringLiteral(" Select Coordinate System"), 30, 360, 4845, 6480);
    auto* lay = new QVBoxLayout(Frame1);
    lay->setContentsMargins(4, 4, 4, 4);
    picker = new CrsTwinPicker(Frame1, false); // Form_Load fills it
    // Narrow boxes and buttons leave the captions their room.
    picker->Text2->setMaximumWidth(64);
    for (QWidget* w : std::initializer_list<QWidget*>{picker->Command2, picker->Command3}) w->setMaximumWidth(56);
    for (QWidget* w : std::initializer_list<QWidget*>{picker->Command5, picker->Command6}) w->setMaximumWidth(28);
    for (QComboBox* c : {picker->Combo6, picker->Combo7, picker->Combo9}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
    }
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
    fitTabCaptions(SSTab1);
    // The vector and GPS queues exclude each other: a job added to one
    // empties the other.
    ctx.onVectorJobAdded = [this] { gpsTab->Command15_Click(); };
    ctx.onGpsJobAdded = [this] { vectorTab->Command9_Click(); };

    // Lists, combo boxes and the point boxes: white with navy text.
    auto navy = [](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, translatorListText());
        w->setPalette(p);
    };
    for (QComboBox* c : findChildren<QComboBox*>()) navy(c);
    for (QListWidget* l : findChildren<QListWidget*>()) navy(l);
    for (QLineEdit* e : {pointTab->InX, pointTab->InY, pointTab->OutX, pointTab->OutY}) navy(e);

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
    // Close waits for a run like the title bar's close does: it is locked
    // with the other run controls.
    ctx.addRunControl(Command37);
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
    // The tab control's face in the window's light blue; the controls on
    // its pages keep their own colours.
    CSubclass1->SubClassMe(SSTab1, kSolidBackground, QPixmap(), 0x00F6CEBB);
    appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    fillCombo(pointTab->Combo20_0, tableFontNames(), "Arial");
    fillCombo(pointTab->Combo21, tableFontNames(), "Arial");
    fillCombo(pointTab->Combo18, pointOutputFormats(), "Microsoft Excel");

    // The catalogue's lists, and the ones filled after them, wait for a
    // readable catalogue; the window opens either way.
    if (const std::string why = ctx.catalogue.error(); !why.empty()) {
        msgBox(this, QStringLiteral("Error Number 3024 ") + QString::fromStdString(why));
        return;
    }
    rasterTab->setFormats(writableRasterFormats(ctx.catalogue.rasterRows()));
    gpsTab->fillTargets(wb::gpsTargets(ctx.catalogue));
    loadCrsPicker(picker->controls(), this);
    fillCombo(pointTab->Combo20_2, fontSizes());
    fillCombo(pointTab->Combo20_3, fontSizes());
    fillCombo(pointTab->Combo20_5, tableBorderChoices(), "Yes");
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

void Gtransform::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), translatorBackground());
}

void Gtransform::closeEvent(QCloseEvent* e) {
    if (ctx.running()) { // closes when the run ends, as the title says
        if (!ctx.closeDeferred()) setWindowTitle(windowTitle() + QString::fromLatin1(kClosesAfterRun));
        ctx.deferClose();
        e->ignore();
        return;
    }
    Form_Unload();
    theWindow() = nullptr; // the next opening loads a new window
    e->accept();
}

} // namespace orv

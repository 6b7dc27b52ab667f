/*
 * Builds the fixed-size main window in code and ties its controls to the dataset,
 * coordinate-system, input-list, crop and output logic of the orv modules. The widgets double as
 * the data store: opening a dataset writes its description into labels and boxes through
 * setDatasetInfo, and handlers gather it again with datasetInfo before calling a module.
 * Construction order matters: controls are created, then filled with defaults, and then connected,
 * so the defaults trigger no handlers. While a Transform run locks the window, input is swallowed
 * and closing is put off until the run ends.
 */
#include "frmMain.h"

#include "catalogue/catalogue.h"
#include "catalogue/crspicker.h"
#include "catalogue/crspickerview.h"
#include "intake/epsgmatch.h"
#include "intake/outputoptions.h"
#include "intake/rastercrop.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <QClipboard>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <vector>

namespace {

// The layout figures are in twips, 15 to a pixel: 15360 / 15 = 1024 and 11505 / 15 = 767.
constexpr int kWidth = 1024;  // 15360 twips
constexpr int kHeight = 767;  // 11505 twips
// Divides the tool strip's twip coordinates down to pixels, and multiplies pixels back up when the
// window position is saved and the screen width is tested.
constexpr int kTwipsPerPixel = 15;

// Returns a reference to the static pointer, so the constructor and destructor can assign through
// it. It is null while no main window exists, which pumpDroppingInput has to check.
frmMain*& theInstance() {
    static frmMain* w = nullptr;
    return w;
}

// q and s are the UTF-8 conversions between the modules' std::string and Qt's QString;
// setDatasetInfo and datasetInfo rely on them to carry texts both ways unchanged.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// The four names are black when read from a dataset, red when stored by the
// picker.
void setNameColour(QLabel* l, bool red) {
    // The style sheet is also the stored state: isRed searches it for "255,0,0", so the red must
    // keep exactly this spelling, without blanks after the commas.
    l->setStyleSheet(red ? QStringLiteral("color: rgb(255,0,0);") : QStringLiteral("color: black;"));
}
// Reads the colour back as a flag; datasetInfo turns it into namesFromPicker.
bool isRed(const QLabel* l) { return l->styleSheet().contains(QStringLiteral("255,0,0")); }

// Eats the user's input (mouse buttons, wheel, keys, touch, shortcuts).
class InputDropper : public QObject {
public:
    // Returning true from an application-wide filter ends the event before any widget sees it.
    // Events outside the list, such as paints and timers, pass through, so progress stays visible
    // during a run.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // Both shortcut events are needed besides KeyPress: otherwise Ctrl+N could still reach the
        // New menu item and reset the window in the middle of a run.
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }
};

// Handles pending events while a tool runs. During a locked run input
// events are delivered and dropped: held back, they would replay after the
// run on controls that are enabled again (a click on the greyed Transform
// would start a second run). Outside a run they wait as before.
void pumpDroppingInput() {
    // The pump is a plain function without a window argument, so it looks the window up. With no
    // window, or with no run going on, user input is left in the queue.
    const frmMain* w = theInstance();
    if (!w || !w->runLocked()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    // One filter object serves every call. It is installed around this single processEvents call
    // and removed directly afterwards, so input works normally as soon as the pump returns to an
    // unlocked window.
    static InputDropper dropper;
    qApp->installEventFilter(&dropper);
    // AllEvents is what takes the user's input out of the queue; excluding it here would merely
    // postpone the clicks.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&dropper);
}

} // namespace

// Accepts a path that names an existing, executable regular file whose name contains "googleearth"
// or "google-earth" in any letter case. "google-earth-pro" passes; a folder, or an executable
// called "earth", does not. The program is not started to find out.
bool googleEarthPathOk(const QString& path) {
    if (path.isEmpty()) return false;
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile() || !fi.isExecutable()) return false;
    const QString name = fi.fileName().toLower();
    return name.contains(QStringLiteral("googleearth")) || name.contains(QStringLiteral("google-earth"));
}

// Compares in twips. The limit falls between 866 and 867 pixels: 866 * 15 = 12990 is too narrow,
// 867 * 15 = 13005 is not.
bool screenTooNarrow(int widthPx) { return widthPx * kTwipsPerPixel < 13000; }

QString defaultGoogleEarthPath() { return QStringLiteral("/opt/google/earth/pro/google-earth-pro"); }

// The caller owns the returned object; the callers here hold it in a unique_ptr. The file is found
// through the application's organisation and program names, so both have to be set before the
// first call.
QSettings* newProgramSettings() {
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                         QCoreApplication::applicationName());
}

// Forces the pending values to disk and reports the outcome as a sentence for the user, or as an
// empty string on success. The sync comes first because setValue merely buffers: before it, the
// status would say nothing about the write.
QString settingsNotSaved(QSettings& st) {
    st.sync();
    if (st.status() == QSettings::NoError) return {};
    const QString file = QDir::toNativeSeparators(st.fileName());
    if (st.status() == QSettings::FormatError)
        return QStringLiteral("The settings file %1 is not a settings file this program can read.").arg(file);
    // QSettings tells only that it could not write: the system tells why,
    // asked without changing the file or making it.
    const QByteArray path = QFile::encodeName(st.fileName());
    // The folder is asked about when lstat finds no file, since creating the file then depends on
    // write permission for its folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(st.fileName()).absolutePath());
    // This wording remains when the checks below find no cause, for example when the file opens
    // for writing without trouble.
    QString reason = QStringLiteral("it could not be written");
    struct stat info {};
    // lstat looks at the directory entry itself, so a symbolic link whose target is gone still
    // counts as present and the open below reports why it fails.
    if (::lstat(path.constData(), &info) == 0) {
        // Opening without O_CREAT and O_TRUNC tests write access while leaving the file as it is.
        // O_NONBLOCK keeps the test from hanging if the path names a pipe. errno is copied on the
        // next line because close() may overwrite it.
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
        const int err = errno;
        if (fd >= 0) ::close(fd);
        const QString protectedFile = QStringLiteral("the file is write-protected");
        // No write bit for owner, group or others, as in mode 0444, means write-protected. A
        // privileged user can open such a file all the same, and then there is no system error to
        // add in brackets.
        if ((info.st_mode & 0222) == 0 && S_ISREG(info.st_mode))
            reason = fd >= 0 ? protectedFile : protectedFile + QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(err)));
        else if (fd < 0)
            reason = QString::fromLocal8Bit(std::strerror(err));
    } else if (::access(folder.constData(), W_OK) != 0) {
        reason = QStringLiteral("the folder %1 cannot be written (%2)")
                     .arg(QDir::toNativeSeparators(QFile::decodeName(folder)), QString::fromLocal8Bit(std::strerror(errno)));
    }
    return QStringLiteral("The settings could not be saved in %1: %2.").arg(file, reason);
}

frmMain* frmMain::instance() { return theInstance(); }

// The order is fixed. The instance pointer is set first because the event pump looks the window up
// through it. The widgets must exist before Form_Load fills them, and Form_Load must finish before
// connectHandlers, or choosing the default format would already run Combo2_Click.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    theInstance() = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Orvanta Pro v2.31"));
    buildMenus();
    buildControls();
    // Tool runs let the window repaint while they wait; what the user
    // clicks or types during a Transform run is dropped, never held back.
    orv::setEventPump(pumpDroppingInput);
    // Activation is derived from the application's focus changes, so that a return from a message
    // box can be told apart from a real activation.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmMain::onFocusWindowChanged);
    Form_Load();
    connectHandlers();
    buildTransform();
    connectCommands();
}

// Clears the pointer and the pump just when this window is still the registered one. If a second
// window has registered meanwhile, destroying the older one leaves the newer one's registration
// alone.
frmMain::~frmMain() {
    if (theInstance() == this) {
        theInstance() = nullptr;
        orv::setEventPump(nullptr);
    }
}

// ---------------------------------------------------------------- layout

void frmMain::buildMenus() {
    auto menu = [this](QMenu*& m, const char* name, const QString& title) {
        m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
    };
    // Menu items start disabled, so one whose handler is not connected cannot be chosen. The
    // object name repeats the member name, which lets an item be looked up by it.
    auto item = [this](QMenu* m, QAction*& a, const char* name, const QString& text) {
        a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(false); // enabled once its handler is wired
    };
    menu(mnuFile, "mnuFile", QStringLiteral("&File"));
    item(mnuFile, mnuFileNew, "mnuFileNew", QStringLiteral("&New"));
    mnuFileNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    item(mnuFile, mnuFileOpen, "mnuFileOpen", QStringLiteral("&Open Raster..."));
    item(mnuFile, mnuErdas, "mnuErdas", QStringLiteral("Open &Vector..."));
    item(mnuFile, meopgps, "meopgps", QStringLiteral("Open GPS Files..."));
    item(mnuFile, mnuFileClose, "mnuFileClose", QStringLiteral("&Close"));
    mnuFile->addSeparator();
    item(mnuFile, mnuFileSave, "mnuFileSave", QStringLiteral("&Save Project"));
    item(mnuFile, mnuFileSaveAs, "mnuFileSaveAs", QStringLiteral("Save Project &As..."));
    item(mnuFile, mnuFileSaveAll, "mnuFileSaveAll", QStringLiteral("Save A&ll"));
    mnuFile->addSeparator();
    item(mnuFile, mnuFileExit, "mnuFileExit", QStringLiteral("E&xit"));
    menu(mnuEdit, "mnuEdit", QStringLiteral("&Settings"));
    item(mnuEdit, mn1, "mn1", QStringLiteral("KML Options"));
    item(mnuEdit, mnuEditCut, "mnuEditCut", QStringLiteral("GPS Options"));
    menu(mnuView, "mnuView", QStringLiteral("&View"));
    item(mnuView, mnuViewmenfittscreen, "mnuViewmenfittscreen", QStringLiteral("Raster Image Preview"));
    menu(mnuTools, "mnuTools", QStringLiteral("&Tools"));
    item(mnuTools, menstartr, "menstartr", QStringLiteral("Start Transformation"));
    item(mnuTools, mekmlopt, "mekmlopt", QStringLiteral("Launch Google Earth"));
    item(mnuTools, menfregis, "menfregis", QStringLiteral("Free GIS Translator"));
    item(mnuTools, mecalc, "mecalc", QStringLiteral("GIS Calculator"));
    menu(mnuHelp, "mnuHelp", QStringLiteral("&Help"));
    item(mnuHelp, mnuHelpContents, "mnuHelpContents", QStringLiteral("&Contents"));
    mnuHelp->addSeparator();
    item(mnuHelp, men_home, "men_home", QStringLiteral("Homepage"));
    item(mnuHelp, mnuHelpmesupport, "mnuHelpmesupport", QStringLiteral("Online Support"));
    item(mnuHelp, mnuHelpAbout, "mnuHelpAbout", QStringLiteral("&About "));

    // Built so far.
    mnuFileExit->setEnabled(true);
    // Goes through close() and so through closeEvent, which puts the exit off during a run;
    // quitting directly would skip that check.
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    mekmlopt->setEnabled(true);
    connect(mekmlopt, &QAction::triggered, this, &frmMain::Command26_Click);
}

// Creates every control at a fixed pixel position, which works because the window cannot be
// resized. Small lambdas create one kind of control each; they take the member pointer by
// reference and assign it. Most buttons are left disabled until a handler is connected.
void frmMain::buildControls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    auto button = [](QWidget* parent, QPushButton*& b, const char* name, const QString& text, const QString& tip,
                     int x, int y, int w, int h) {
        b = new QPushButton(text, parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setGeometry(x, y, w, h);
        b->setEnabled(false); // enabled once its handler is wired
    };
    // These buttons are never shown by this function. They keep their place as named controls, and
    // a programmatic click can still reach a connected handler.
    auto hiddenButton = [](QWidget* parent, QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, parent);
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
    };
    // Hidden labels serve as storage for the paths and names of the loaded dataset: setDatasetInfo
    // writes them and datasetInfo reads them back, so clearing one forgets that value.
    auto hiddenLabel = [](QWidget* parent, QLabel*& l, const char* name) {
        l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        l->hide();
    };
    auto lineEdit = [](QWidget* parent, QLineEdit*& e, const char* name, int x, int y, int w, int h) {
        e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, y, w, h);
    };
    auto combo = [](QWidget* parent, QComboBox*& c, const char* name, bool editable, int x, int y, int w, int h) {
        c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        c->setGeometry(x, y, w, h);
    };
    auto check = [](QWidget* parent, QCheckBox*& c, const char* name, const QString& text, int x, int y, int w,
                    int h) {
        c = new QCheckBox(text, parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(x, y, w, h);
    };
    auto frame = [](QWidget* parent, QGroupBox*& f, const char* name, const QString& title, int x, int y, int w,
                    int h) {
        f = new QGroupBox(title, parent);
        f->setObjectName(QString::fromLatin1(name));
        f->setGeometry(x, y, w, h);
    };

    // Tool strip: one row of thirteen buttons.
    const int tx[13] = {150, 1290, 2430, 3570, 4710, 5850, 7005, 8160, 9300, 10440, 11580, 12720, 13860};
    struct Tool {
        // A pointer to the member pointer, because the buttons do not exist yet when the table is
        // filled; the loop creates each one through it.
        QPushButton** b;
        const char* name;
        const char* text;
        const char* tip;
    };
    const Tool tools[13] = {
        {&Command6, "Command6", "New Project", "New Project"},
        {&Command21, "Command21", "Open Raster", "Open Raster dataset"},
        {&Command18, "Command18", "Open Vector", "Open Vector dataset"},
        {&Command8, "Command8", "GPS Files", "Open GPS Files"},
        {&Command38, "Command38", "PreView", "Raster Preview"},
        {&Command25, "Command25", "Transform", "Transfrom to KML"},
        {&Command26, "Command26", "Launch GE", "Load Final Project Files in Google Earth"},
        {&Command43, "Command43", "GIS Translator", "Free GIS Translator Tools"},
        {&Command7, "Command7", "GPS Options", "GPS Transformation Options"},
        {&Command39, "Command39", "KML Options", "Vector Transformation Options"},
        {&Command36, "Command36", "Calculator", ""},
        {&Command29, "Command29", "Help", "ORV Pro Help"},
        {&Command37, "Command37", "Exit", "Exit ORV Pro"},
    };
    for (int i = 0; i < 13; ++i) {
        // Entries 5 and 6, Transform and Launch GE, are 1170 / 15 = 78 pixels wide, the others
        // 1155 / 15 = 77.
        const int w = (i == 5 || i == 6) ? 1170 : 1155;
        // Integer division turns twips into pixels: the strip starts at 210 / 15 = 14 and is 840 /
        // 15 = 56 high, and the first button's left edge is 150 / 15 = 10.
        button(central, *tools[i].b, tools[i].name, QString::fromLatin1(tools[i].text),
               QString::fromLatin1(tools[i].tip), tx[i] / kTwipsPerPixel, 210 / kTwipsPerPixel,
               w / kTwipsPerPixel, 840 / kTwipsPerPixel);
    }
    Command37->setEnabled(true);
    connect(Command37, &QPushButton::clicked, this, &QWidget::close);
    Command26->setEnabled(true);
    connect(Command26, &QPushButton::clicked, this, &frmMain::Command26_Click);

    // Labels Label1..Label65: the ones without a role caption a field.
    for (int i = 1; i < static_cast<int>(labels.size()); ++i) {
        // The loop starts at 1 so that an array index equals the number in the label's name.
        // Labels stay hidden until place or caption puts them somewhere.
        labels[i] = new QLabel(central);
        labels[i]->setObjectName(QStringLiteral("Label%1").arg(i));
        labels[i]->hide();
    }
    // The named members point at the same widgets as the array; they are shorthand, not further
    // labels.
    Label1 = labels[1], Label2 = labels[2], Label3 = labels[3], Label4 = labels[4], Label6 = labels[6];
    Label7 = labels[7], Label8 = labels[8], Label9 = labels[9], Label15 = labels[15], Label27 = labels[27];
    Label32 = labels[32], Label33 = labels[33], Label41 = labels[41], Label45 = labels[45], Label46 = labels[46];
    Label49 = labels[49], Label50 = labels[50], Label51 = labels[51], Label52 = labels[52], Label53 = labels[53];
    Label59 = labels[59], Label60 = labels[60], Label61 = labels[61], Label62 = labels[62], Label63 = labels[63];
    Label64 = labels[64], Label65 = labels[65];
    // The numbers without a named member, free to be used as captions. 57 and 58 are left out
    // because the raster crop frame places them directly through the array; adding them here could
    // move one label to two places.
    std::vector<int> spare = {5,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29,
                              30, 31, 34, 35, 36, 37, 38, 39, 40, 42, 43, 44, 47, 48, 54, 55, 56};
    size_t nextSpare = 0;
    // Hands out the next spare label, or a new one when the list is used up, so the order of the
    // calls decides which number a caption gets. show() must follow setParent(), which hides a
    // widget.
    auto caption = [&](QWidget* parent, const QString& text, int x, int y, int w, int h) {
        QLabel* l = nextSpare < spare.size() ? labels[spare[nextSpare++]] : new QLabel(parent);
        l->setParent(parent);
        l->setText(text);
        l->setGeometry(x, y, w, h);
        l->show();
        return l;
    };
    // Moves an existing label into a frame. Without a text argument the label keeps its contents,
    // which is how the value labels are placed empty. As in caption, show() is needed after the
    // change of parent.
    auto place = [](QLabel* l, QWidget* parent, int x, int y, int w, int h, const char* text = nullptr) {
        l->setParent(parent);
        l->setGeometry(x, y, w, h);
        if (text) l->setText(QString::fromLatin1(text));
        l->show();
    };

    frame(central, Frame1, "Frame1", QString(), 1, 98, 1013, 613);

    // Dataset description.
    QGroupBox* fData = nullptr;
    frame(Frame1, fData, "frameDataset", QStringLiteral(" Dataset Properties "), 6, 4, 330, 372);
    struct Field {
        QLabel* value;
        const char* text;
    };
    // Pairs each value label with its caption. The order of the entries is the order on screen, 20
    // pixels to a row.
    const Field fields[] = {
        {Label1, "Width (Pixels):"},   {Label2, "Height  (Pixels):"}, {Label4, "# of Bands:"},
        {Label3, "Pixel Size X:"},     {Label27, "Pixel Size Y:"},    {Label32, "X minimum:"},
        {Label33, "Y maximum:"},       {Label41, "X maximum:"},       {Label53, "Y minimum:"},
        {Label8, "Projcs System:"},    {Label9, "Coordinate System:"}, {Label6, "Datum:"},
        {Label7, "Projection Group:"}, {Label45, "Feature Count:"},   {Label46, "Geometry:"},
    };
    // The captions' column is as wide as the widest caption needs in the
    // window's font; the values take the rest of the frame.
    int captionW = 115;
    // Starts from 115 and grows to the widest caption plus 2 pixels, so a wide desktop font does
    // not cut captions off.
    for (const Field& f : fields)
        captionW = std::max(captionW, fData->fontMetrics().horizontalAdvance(QString::fromLatin1(f.text)) + 2);
    // At the minimum caption width of 115 the values start at 8 + 115 + 3 = 126 and are 322 - 126
    // = 196 wide. A wider caption column narrows the values, and the right edge stays at 322.
    const int valueX = 8 + captionW + 3, valueW = 322 - valueX;
    int y = 20;
    for (const Field& f : fields) {
        caption(fData, QString::fromLatin1(f.text), 8, y, captionW, 18);
        place(f.value, fData, valueX, y, valueW, 18);
        y += 20;
    }
    Label32->setToolTip(QStringLiteral("Click to Copy X-Min to Clipboard"));
    Label33->setToolTip(QStringLiteral("Click to Copy Y-Max to Clipboard"));
    Label41->setToolTip(QStringLiteral("Click to Copy X-Max to Clipboard"));
    Label53->setToolTip(QStringLiteral("Click to Copy Y-Min to Clipboard"));
    // After the fifteen rows y is 20 + 15 * 20 = 320, so the field list sits there and the EPSG
    // row at 346, ending at 368 inside the 372 pixel frame. One more row needs a taller frame.
    caption(fData, QStringLiteral("Vector Fields:"), 8, y, 115, 20);
    combo(fData, Combo3, "Combo3", false, 126, y, 196, 22);
    y += 26;
    caption(fData, QStringLiteral("EPSG Code:"), 8, y, 115, 20);
    lineEdit(fData, Text1, "Text1", 126, y, 90, 22);
    // The code is set by an opened dataset, the picker or a finished crop, not typed in, so the
    // box and the picked system cannot drift apart by hand.
    Text1->setReadOnly(true);

    // Paths of the loaded dataset (shown only where the window shows them).
    hiddenLabel(central, Projectimage, "Projectimage");
    hiddenLabel(central, Rasterfile, "Rasterfile");
    hiddenLabel(central, vectorfile, "vectorfile");
    hiddenLabel(central, gpsfile, "gpsfile");  // shown under the input lists
    hiddenLabel(central, gpsid, "gpsid");
    hiddenLabel(central, projdir, "projdir");
    hiddenLabel(central, tilesdirr, "tilesdirr");
    hiddenLabel(central, Combo2ext, "Combo2ext");
    imagename = new QLineEdit(central);
    imagename->setObjectName(QStringLiteral("imagename"));
    imagename->hide();
    completerfilename = new QLineEdit(central);
    completerfilename->setObjectName(QStringLiteral("completerfilename"));
    completerfilename->hide();
    Label52->setText(QStringLiteral("0")); // preview error flag

    // Coordinate-system picker.
    QGroupBox* fProj = nullptr;
    frame(Frame1, fProj, "frameProjection", QStringLiteral(" Projection Properties "), 342, 4, 330, 372);
    caption(fProj, QStringLiteral("Select Projection :"), 8, 20, 110, 20);
    // Editable so that code can show a text with setEditText, such as "Select All" or a system's
    // name, whether or not the list contains it.
    combo(fProj, Combo6, "Combo6", true, 120, 20, 200, 22);
    caption(fProj, QStringLiteral("Select Datum:"), 8, 46, 110, 20);
    combo(fProj, Combo7, "Combo7", true, 120, 46, 200, 22);
    place(Label51, fProj, 8, 72, 110, 20, "Datum:");
    // Has to come after place(), which shows the label. The label and Combo9 start hidden together
    // and are both handed to the picker code through picker().
    Label51->hide();
    combo(fProj, Combo9, "Combo9", true, 120, 72, 200, 22);
    Combo9->hide();
    caption(fProj, QStringLiteral("Coordinate system:"), 8, 98, 150, 20);
    place(Label49, fProj, 200, 98, 120, 20);
    // List5 shows the systems and the hidden List6 holds the code text for the same row.
    // List5_Click uses one row number for both, so the two must always be filled, cleared and
    // ordered together.
    List5 = new QListWidget(fProj);
    List5->setObjectName(QStringLiteral("List5"));
    List5->setGeometry(8, 120, 312, 210);
    // With uniform heights Qt measures one item instead of all of them, which keeps filling a long
    // list quick.
    List5->setUniformItemSizes(true);
    List6 = new QListWidget(fProj);
    List6->setObjectName(QStringLiteral("List6"));
    List6->setUniformItemSizes(true);
    List6->hide();
    caption(fProj, QStringLiteral("EPSG Code:"), 8, 338, 80, 20);
    text2l = new QLabel(fProj);
    text2l->setObjectName(QStringLiteral("text2l"));
    text2l->setGeometry(92, 338, 100, 20);
    hiddenButton(fProj, filterproj, "filterproj", QStringLiteral("filter"));
    hiddenButton(fProj, Command1, "Command1", QStringLiteral("Select"));
    hiddenButton(central, Command42, "Command42", QStringLiteral("load projection"));

    // Input lists.
    QGroupBox* fInputs = nullptr;
    frame(Frame1, fInputs, "frameInputs", QStringLiteral(" Input Datasets "), 678, 4, 328, 372);
    check(fInputs, Check5, "Check5", QStringLiteral("Multiple files"), 8, 18, 120, 20);
    button(fInputs, Command10, "Command10", QStringLiteral("Open"), QStringLiteral("Open Raster dataset"), 130, 16,
           44, 24);
    button(fInputs, Command11, "Command11", QStringLiteral("Add"), QStringLiteral("Add Raster dataset to List"),
           176, 16, 44, 24);
    button(fInputs, Command12, "Command12", QStringLiteral("Remove"),
           QStringLiteral("Remove selected Raster dataset from List"), 222, 16, 50, 24);
    button(fInputs, Command13, "Command13", QStringLiteral("Clear"), QStringLiteral("Remove all Raster datasets"),
           274, 16, 46, 24);
    List1 = new QListWidget(fInputs);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(8, 44, 312, 96);
    place(Label15, fInputs, 8, 142, 312, 18);
    check(fInputs, Check8, "Check8", QStringLiteral("Crop Source Raster"), 8, 160, 150, 20);
    check(fInputs, Check7, "Check7", QStringLiteral("Multiple files"), 8, 190, 120, 20);
    button(fInputs, Command40, "Command40", QStringLiteral("Open"), QStringLiteral("Open Vector dataset"), 130, 188,
           44, 24);
    button(fInputs, Command15, "Command15", QStringLiteral("Add"), QStringLiteral("Add Vector dataset to List"),
           176, 188, 44, 24);
    button(fInputs, Command16, "Command16", QStringLiteral("Remove"),
           QStringLiteral("Remove selected Vector dataset from List"), 222, 188, 50, 24);
    button(fInputs, Command17, "Command17", QStringLiteral("Clear"), QStringLiteral("Remove all Vector datasets"),
           274, 188, 46, 24);
    List9 = new QListWidget(fInputs);
    List9->setObjectName(QStringLiteral("List9"));
    List9->setGeometry(8, 216, 312, 96);
    place(Label50, fInputs, 8, 314, 312, 18);
    check(fInputs, Check9, "Check9", QStringLiteral("Crop Source Vector"), 8, 334, 150, 20);
    button(fInputs, Command5, "Command5", QStringLiteral("GPS"), QStringLiteral("Open GPS File"), 274, 334, 46, 24);
    // The loaded GPS file's path, shown under the lists.
    place(gpsfile, fInputs, 8, 356, 312, 14);

    // Crop editors.
    frame(Frame1, Frame8, "Frame8", QStringLiteral(" Raster Crop "), 6, 380, 330, 120);
    // The two radio buttons exclude each other because they share Frame8 as parent. Pixels is
    // ticked before any handler is connected; connectHandlers calls Option3_Click at its end to
    // bring captions and validators into line.
    Option3_0 = new QRadioButton(QStringLiteral("Pixels"), Frame8);
    Option3_0->setObjectName(QStringLiteral("Option3_0"));
    Option3_0->setGeometry(8, 18, 80, 20);
    Option3_0->setChecked(true);
    Option3_1 = new QRadioButton(QStringLiteral("Coordinates"), Frame8);
    Option3_1->setObjectName(QStringLiteral("Option3_1"));
    Option3_1->setGeometry(92, 18, 110, 20);
    place(labels[57], Frame8, 8, 44, 40, 20, "ULx:");
    lineEdit(Frame8, Text10, "Text10", 50, 44, 100, 22);
    place(labels[58], Frame8, 164, 44, 40, 20, "ULy:");
    lineEdit(Frame8, Text8, "Text8", 206, 44, 100, 22);
    place(Label59, Frame8, 8, 70, 40, 20, "XSize:");
    lineEdit(Frame8, Text9, "Text9", 50, 70, 100, 22);
    place(Label60, Frame8, 164, 70, 40, 20, "YSize:");
    lineEdit(Frame8, Text2, "Text2", 206, 70, 100, 22);
    button(Frame8, Command47, "Command47", QStringLiteral("Clear"), QString(), 206, 94, 50, 22);
    button(Frame8, Command48, "Command48", QStringLiteral("Update"), QStringLiteral("Update the Croping values for the last added dataset"),
           258, 94, 60, 22);
    // Stays hidden until Check8 is ticked. Placing the labels shows them inside the frame, but a
    // hidden parent keeps them out of sight.
    Frame8->hide();
    hiddenButton(central, Command51, "Command51", QStringLiteral("Crop"));

    frame(Frame1, Frame9, "Frame9", QStringLiteral(" Vector Crop "), 342, 380, 330, 120);
    place(Label64, Frame9, 8, 20, 40, 20, "ULx:");
    lineEdit(Frame9, Text13, "Text13", 50, 20, 100, 22);
    place(Label65, Frame9, 164, 20, 40, 20, "ULy:");
    lineEdit(Frame9, Text15, "Text15", 206, 20, 100, 22);
    place(Label62, Frame9, 8, 46, 40, 20, "LRx:");
    lineEdit(Frame9, Text14, "Text14", 50, 46, 100, 22);
    place(Label61, Frame9, 164, 46, 40, 20, "LRy:");
    lineEdit(Frame9, Text12, "Text12", 206, 46, 100, 22);
    place(Label63, Frame9, 8, 94, 190, 18);
    button(Frame9, Command49, "Command49", QStringLiteral("Clear"), QString(), 206, 70, 50, 22);
    button(Frame9, Command50, "Command50", QStringLiteral("Update"), QStringLiteral("Update the Croping values for the last added dataset"),
           258, 70, 60, 22);
    Frame9->hide();

    // Output options.
    QGroupBox* fOut = nullptr;
    frame(Frame1, fOut, "frameOutput", QStringLiteral(" Output Options "), 678, 380, 328, 128);
    caption(fOut, QStringLiteral("Tile Size:"), 8, 20, 80, 20);
    combo(fOut, Combo1, "Combo1", false, 90, 20, 80, 22);
    caption(fOut, QStringLiteral("Format:"), 178, 20, 60, 20);
    combo(fOut, Combo2, "Combo2", false, 240, 20, 80, 22);
    caption(fOut, QStringLiteral("Quality:"), 8, 46, 80, 20);
    combo(fOut, Combo4, "Combo4", false, 90, 46, 80, 22);
    caption(fOut, QStringLiteral("JPEG Quality:"), 178, 46, 80, 20);
    combo(fOut, Combo5, "Combo5", false, 260, 46, 60, 22);
    check(fOut, Check4, "Check4", QStringLiteral("Preserve Transparency"), 8, 72, 170, 20);
    caption(fOut, QStringLiteral("Project Name:"), 8, 98, 80, 20);
    lineEdit(fOut, projname, "projname", 90, 98, 150, 22);
    projname->setText(QStringLiteral("Default"));

    // Google Earth settings.
    frame(Frame1, Frame3, "Frame3", QStringLiteral("Google Earth Settings "), 6, 504, 1000, 104);
    caption(Frame3, QStringLiteral("Path to Google Earth Executable:"), 8, 18, 240, 18);
    // Starts with the standard install path. Form_Load replaces it by a stored one, and the first
    // activation empties it if no suitable program is there.
    pathtogoogle = new QLabel(defaultGoogleEarthPath(), Frame3);
    pathtogoogle->setObjectName(QStringLiteral("pathtogoogle"));
    pathtogoogle->setGeometry(8, 36, 440, 20);
    button(Frame3, Command23, "Command23", QStringLiteral("..."),
           QStringLiteral("Set the Path to Google Earth Executable"), 452, 34, 30, 22);
    Command23->setEnabled(true);
    connect(Command23, &QPushButton::clicked, this, &frmMain::Command23_Click);
    caption(Frame3, QStringLiteral("Path to the output kml file"), 8, 58, 240, 18);
    kmlpath = new QLabel(Frame3);
    kmlpath->setObjectName(QStringLiteral("kmlpath"));
    kmlpath->setGeometry(8, 76, 440, 20);
    button(Frame3, Command24, "Command24", QStringLiteral("..."), QStringLiteral("Set the Path for the Output KML File"),
           452, 74, 30, 22);
    Command24->setEnabled(true);
    connect(Command24, &QPushButton::clicked, this, &frmMain::Command24_Click);
    check(Frame3, Check3, "Check3", QStringLiteral("Open Final  KML file when Transformation is finished"), 500, 16,
          490, 20);
    Check3->setChecked(true);
    check(Frame3, Check1, "Check1", QStringLiteral("Host the Output tiles on Your Webserver"), 500, 38, 490, 20);
    caption(Frame3, QStringLiteral("Webserver URL to server the tiles kml and images"), 500, 58, 490, 18);
    lineEdit(Frame3, Text11, "Text11", 500, 76, 490, 22);
    Text11->setText(QStringLiteral("http://localhost/Tilesproject/"));
    // Matches Check1, which starts unticked; from then on Check1_Click keeps the address box in
    // step.
    Text11->setEnabled(false);

    statlab = new QLabel(QStringLiteral("Status..."), central);
    statlab->setObjectName(QStringLiteral("statlab"));
    // Directly below Frame1: 98 + 613 + 2 = 713, and with 18 pixels of height it ends at 731,
    // inside the 767 of the window.
    statlab->setGeometry(6, 98 + 613 + 2, 1010, 18);

}

// ---------------------------------------------------------------- window events

int frmMain::screenWidthPx() const {
    // A positive override replaces the real width. Otherwise the window's own screen is used, then
    // the primary one. With no screen at all the result is kWidth, 1024 * 15 = 15360 twips, so no
    // narrow-screen warning appears.
    if (screenWidthOverride_ > 0) return screenWidthOverride_;
    const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
    return sc ? sc->geometry().width() : kWidth;
}

// Sets the start state while no handler is connected yet, so nothing here fires one. Code that
// relies on a handler's side effect has to do that work itself, as the file extension below shows.
void frmMain::Form_Load() {
    // 1-2: the tools folder and the tool environment.
    fwtoolsdir = q(orv::ToolEnv::fwtoolsdir());
    orv::ToolEnv::setenv();
    // 3: the Google Earth path from the settings.
    {
        std::unique_ptr<QSettings> st(newProgramSettings());
        const QString p = st->value(QStringLiteral("Settings/pathtogoogle")).toString();
        // An empty stored value keeps the built-in default. So a choice that Command23_Click
        // rejected and stored as empty brings the default back at the next start.
        if (!p.isEmpty()) pathtogoogle->setText(p);
    }
    // 4-5.
    appdir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    rasterloaded = 0;
    reopenflag = 0;
    sizeclass = 0;
    // 6: fixed size, centred.
    setFixedSize(kWidth, kHeight);
    if (const QScreen* sc = QGuiApplication::primaryScreen()) {
        // The screen's origin is included so that a primary screen not starting at 0,0 works too.
        // On a 1920 by 1080 screen at the origin the window goes to (1920 - 1024) / 2 = 448 and
        // (1080 - 767) / 2 = 156.
        const QRect g = sc->geometry();
        move(g.x() + (g.width() - kWidth) / 2, g.y() + (g.height() - kHeight) / 2);
    }
    // 7.
    Frame1->setGeometry(1, 98, 1013, 613);
    // 8.
    group1dir = tilesdirr->text();
    // 9: option lists.
    Combo1->clear();
    Combo1->addItem(QStringLiteral("256x256"));
    Combo1->setCurrentIndex(0);
    Combo2->clear();
    Combo2->addItems({QStringLiteral("GIF"), QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("GTiff")});
    Combo2->setCurrentText(QStringLiteral("JPEG"));
    // Written by hand because Combo2_Click, which normally derives the extension from the format,
    // is not connected at this point.
    Combo2ext->setText(QStringLiteral("jpg"));
    Combo4->clear();
    Combo4->addItems({QStringLiteral("HIGH"), QStringLiteral("LOW")});
    Combo4->setCurrentText(QStringLiteral("LOW"));
    Combo5->clear();
    for (const char* v : {"100", "95", "90", "85", "80", "75", "70", "60", "50", "40", "30"})
        Combo5->addItem(QString::fromLatin1(v));
    Combo5->setCurrentText(QStringLiteral("100"));
    // 10: the coordinate-system lists.
    Command42_Click();
}

void frmMain::Command42_Click() { orv::loadCrsPicker(picker(), this); }

// Bundles pointers to the picker's seven controls for the catalogue code, which works on the
// widgets themselves. The order of the list has to match the members of PickerControls.
orv::PickerControls frmMain::picker() const {
    return {Combo6, Combo7, Combo9, Label51, List5, List6, Label49};
}

// Checks the Google Earth path and the screen width whenever the window becomes active. The flag
// stops a second entry: the message box runs its own event loop, in which focus changes can call
// this again.
void frmMain::Form_Activate() {
    if (inActivate_) return;
    inActivate_ = true;
    // Empties the shown path; the stored setting is not touched, so a program that is back in
    // place is found again at the next start.
    if (!googleEarthPathOk(pathtogoogle->text())) pathtogoogle->setText(QString());
    if (screenTooNarrow(screenWidthPx()))
        orv::msgBox(this, QStringLiteral("ORV Pro is best Viewed on 1024x768 Pixels Screen Resolution!"));
    inActivate_ = false;
}

// Turns focus changes into activations. A null window means that the focus left the application;
// the message flag is then kept, so switching away from an open box and back does not lose it.
void frmMain::onFocusWindowChanged(QWindow* w) {
    if (!w) return;
    if (w == windowHandle()) {
        // Coming back from a message box is no activation of its own.
        const bool fromMessage = lastFocusWasMessage_;
        // The flag is used up by one return. Without it a narrow screen would loop: Form_Activate
        // shows its warning, closing it returns the focus here, and the warning would come up
        // again.
        lastFocusWasMessage_ = false;
        if (!fromMessage) Form_Activate();
        return;
    }
    // Reset for every other window and set again below just for a message box, so coming back from
    // an ordinary dialog does count as an activation.
    lastFocusWasMessage_ = false;
    for (QWidget* tl : QApplication::topLevelWidgets())
        if (tl->windowHandle() == w && qobject_cast<QMessageBox*>(tl)) lastFocusWasMessage_ = true;
}

// Forces the fixed size back. The comparison ends the recursion, because resize() leads to another
// resizeEvent. A minimised window is left alone.
void frmMain::Form_Resize() {
    if (isMinimized()) return;
    if (width() != kWidth || height() != kHeight) resize(kWidth, kHeight);
}

void frmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void frmMain::Form_Unload() {
    // Closing can be asked for more than once, for instance while the other windows are closing;
    // the work below is done the first time.
    if (unloaded_) return;
    unloaded_ = true;
    // Every other window goes first, the most recent one first.
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (*it != this && (*it)->isVisible()) (*it)->close();
    // A minimised window saves nothing, so the last useful position stays in the settings.
    if (!isMinimized()) {
        std::unique_ptr<QSettings> st(newProgramSettings());
        const QRect g = frameGeometry();
        // Stored as text in twips: an x of 448 pixels is written as 448 * 15 = "6720". The
        // position comes from the frame with its title bar, while width and height are those of
        // the window's contents.
        st->setValue(QStringLiteral("Settings/MainLeft"), QString::number(g.x() * kTwipsPerPixel));
        st->setValue(QStringLiteral("Settings/MainTop"), QString::number(g.y() * kTwipsPerPixel));
        st->setValue(QStringLiteral("Settings/MainWidth"), QString::number(width() * kTwipsPerPixel));
        st->setValue(QStringLiteral("Settings/MainHeight"), QString::number(height() * kTwipsPerPixel));
        st->sync();
    }
    if (quitOnUnload_) QCoreApplication::quit();
}

// Refuses to close while a run is locked and remembers the wish in closeAfterRun_. The title note
// is added at the first attempt, so repeated clicks on the close button do not lengthen it.
void frmMain::closeEvent(QCloseEvent* e) {
    if (runLocked()) { // a run is going on: the window closes when it ends
        // The title says so; the status line belongs to the run's progress.
        if (!closeAfterRun_) setWindowTitle(windowTitle() + QString::fromLatin1(kClosesAfterRun));
        closeAfterRun_ = true;
        e->ignore();
        return;
    }
    Form_Unload();
    e->accept();
}

// ---------------------------------------------------------------- Google Earth

void frmMain::Command23_Click() {
    int filter = 0;
    const QString f = orv::Dialogs::instance().openFile(
        this, QStringLiteral("Select the path to Google Earth Executable"), QString(),
        {QStringLiteral("Google Earth Executable (google-earth* googleearth*)"), QStringLiteral("All files (*)")},
        &filter);
    // Cancelling the dialog leaves both the shown path and the stored one as they were.
    if (f.isEmpty()) return;
    // A file that fails the check empties the path instead of keeping the previous one, and that
    // empty value is stored below.
    pathtogoogle->setText(googleEarthPathOk(f) ? f : QString());
    std::unique_ptr<QSettings> st(newProgramSettings());
    st->setValue(QStringLiteral("Settings/pathtogoogle"), pathtogoogle->text());
    // The path holds for this session either way; a later one would not
    // find it without a word.
    if (const QString problem = settingsNotSaved(*st); !problem.isEmpty())
        orv::msgBox(this, problem + QStringLiteral(" The path to Google Earth is used until the program ends and "
                                                   "must be chosen again at the next start."));
}

void frmMain::Command24_Click() {
    const QString dir =
        orv::Dialogs::instance().chooseFolder(this, QStringLiteral("Path to the output kml file"), QString());
    // An empty answer means cancelled and keeps the present folder. The choice lives in the label
    // alone and is not written to the settings.
    if (!dir.isEmpty()) kmlpath->setText(dir);
}

// Does nothing, without a message, when the path is empty or names no file. The program is started
// detached, so it keeps running after this window closes.
void frmMain::Command26_Click() {
    const QString p = pathtogoogle->text();
    if (p.isEmpty() || !QFileInfo(p).isFile()) return;
    QProcess::startDetached(p, {});
}

// ---------------------------------------------------------------- dataset description

void frmMain::setDatasetInfo(const orv::DatasetInfo& d) {
    // The counterpart of datasetInfo: both must name the same control for the same field. A new
    // DatasetInfo field has to be added in both places, or it is lost on the way through the
    // window.
    Label1->setText(q(d.xsize));
    Label2->setText(q(d.ysize));
    Label4->setText(q(d.bands));
    Label3->setText(q(d.pixelx));
    Label27->setText(q(d.pixely));
    Label32->setText(q(d.xmin));
    Label33->setText(q(d.ymax));
    Label41->setText(q(d.xmax));
    Label53->setText(q(d.ymin));
    Label8->setText(q(d.projcs));
    Label9->setText(q(d.geogcs));
    Label6->setText(q(d.datum));
    Label7->setText(q(d.projection));
    // All four names get the same colour, which is why datasetInfo can ask Label8 alone.
    for (QLabel* l : {Label8, Label9, Label6, Label7}) setNameColour(l, d.namesFromPicker);
    Label45->setText(q(d.featurecount));
    Label46->setText(q(d.geometry));
    Combo3->clear();
    for (const std::string& f : d.fieldlist) Combo3->addItem(q(f));
    // Selects the first field when there is one; an empty list, as for a raster without fields, is
    // left without a selection.
    if (Combo3->count() > 0) Combo3->setCurrentIndex(0);
    Text1->setText(q(d.epsgcode));
    Projectimage->setText(q(d.Projectimage));
    Rasterfile->setText(q(d.Rasterfile));
    vectorfile->setText(q(d.vectorfile));
    gpsfile->setText(q(d.gpsfile));
    gpsid->setText(q(d.gpsid));
    projdir->setText(q(d.projdir));
    kmlpath->setText(q(d.kmlpath));
    imagename->setText(q(d.imagename));
    completerfilename->setText(q(d.completerfilename));
    reopenflag = d.reopenflag;
    rasterloaded = d.rasterloaded;
    sizeclass = d.sizeclass;
    pyr4096 = d.pyr4096;
    pyr2048 = d.pyr2048;
    pyr1024 = d.pyr1024;
    // Kept in a member because no control shows it; datasetInfo hands it out again and a reset
    // replaces it by a fresh state.
    readAtOpen_ = d.read;
}

// Rebuilds the description from the controls instead of returning a stored copy, so changes made
// since the open are included, such as an EPSG code from the picker or a cleared path.
orv::DatasetInfo frmMain::datasetInfo() const {
    orv::DatasetInfo d;
    d.xsize = s(Label1->text());
    d.ysize = s(Label2->text());
    d.bands = s(Label4->text());
    d.pixelx = s(Label3->text());
    d.pixely = s(Label27->text());
    d.xmin = s(Label32->text());
    d.ymax = s(Label33->text());
    d.xmax = s(Label41->text());
    d.ymin = s(Label53->text());
    d.projcs = s(Label8->text());
    d.geogcs = s(Label9->text());
    d.datum = s(Label6->text());
    d.projection = s(Label7->text());
    d.namesFromPicker = isRed(Label8);
    d.featurecount = s(Label45->text());
    d.geometry = s(Label46->text());
    for (int i = 0; i < Combo3->count(); ++i) d.fieldlist.push_back(s(Combo3->itemText(i)));
    d.epsgcode = s(Text1->text());
    d.Projectimage = s(Projectimage->text());
    d.Rasterfile = s(Rasterfile->text());
    d.vectorfile = s(vectorfile->text());
    d.gpsfile = s(gpsfile->text());
    d.gpsid = s(gpsid->text());
    d.projdir = s(projdir->text());
    d.kmlpath = s(kmlpath->text());
    d.imagename = s(imagename->text());
    d.completerfilename = s(completerfilename->text());
    d.reopenflag = reopenflag;
    d.rasterloaded = rasterloaded;
    d.sizeclass = sizeclass;
    d.pyr4096 = pyr4096;
    d.pyr2048 = pyr2048;
    d.pyr1024 = pyr1024;
    d.read = readAtOpen_;
    return d;
}

// ---------------------------------------------------------------- wiring

void frmMain::connectHandlers() {
    // Enables the button and connects it in one step, so a button made by buildControls cannot be
    // clicked before it has a handler.
    auto click = [this](QPushButton* b, void (frmMain::*fn)()) {
        b->setEnabled(true);
        connect(b, &QPushButton::clicked, this, fn);
    };
    // Reset.
    for (QAction* a : {mnuFileNew, mnuFileClose})
        connect(a, &QAction::triggered, this, &frmMain::mnuFileClose_Click);
    mnuFileNew->setEnabled(true); // "&Close" waits for the first Transform run
    click(Command6, &frmMain::mnuFileClose_Click);

    // Picker.
    connect(Combo6, qOverload<int>(&QComboBox::activated), this, &frmMain::Combo6_Click);
    // activated fires when the user picks an entry, not when code changes the text or index. Code
    // that sets these boxes therefore calls the handler itself, as showMatchedSystem and the reset
    // do.
    connect(Combo7, qOverload<int>(&QComboBox::activated), this, &frmMain::Combo7_Click);
    connect(Combo9, qOverload<int>(&QComboBox::activated), this, &frmMain::Combo9_Click);
    connect(filterproj, &QPushButton::clicked, this, &frmMain::filterproj_Click);
    connect(Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    // A pick is a click or any change of the selected row, by keyboard too
    // (arrow keys, type-ahead): the highlighted system is the applied one.
    connect(List5, &QListWidget::itemClicked, this, &frmMain::List5_Click);
    // Emptying or refilling the list also changes the selection, and then nothing is selected,
    // hence the test. One mouse click can arrive through both signals; List5_Click then repeats
    // the same assignments with the same result.
    connect(List5, &QListWidget::itemSelectionChanged, this, [this] {
        if (!List5->selectedItems().isEmpty()) List5_Click();
    });

    // Input lists.
    click(Command11, &frmMain::Command11_Click);
    click(Command12, &frmMain::Command12_Click);
    click(Command13, &frmMain::Command13_Click);
    click(Command15, &frmMain::Command15_Click);
    click(Command16, &frmMain::Command16_Click);
    click(Command17, &frmMain::Command17_Click);
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { List1_Click(List1->row(it)); });
    connect(List9, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { List9_Click(List9->row(it)); });
    // toggled also fires when code changes the tick. Check5 and Check7 untick each other that way,
    // and each handler returns at once when its own box is off, which ends the chain.
    connect(Check5, &QCheckBox::toggled, this, &frmMain::Check5_Click);
    connect(Check7, &QCheckBox::toggled, this, &frmMain::Check7_Click);

    // Output options.
    connect(Combo2, &QComboBox::currentTextChanged, this, &frmMain::Combo2_Click);
    connect(Check4, &QCheckBox::toggled, this, &frmMain::Check4_Click);
    connect(Check1, &QCheckBox::toggled, this, &frmMain::Check1_Click);
    for (QLabel* l : {Label1, Label2, Label32, Label33, Label41, Label53}) l->installEventFilter(this);

    // Crop editors.
    connect(Check8, &QCheckBox::toggled, this, &frmMain::Check8_Click);
    connect(Check9, &QCheckBox::toggled, this, &frmMain::Check9_Click);
    // Watching one button is enough: Option3_1 toggles whenever the choice moves, in either
    // direction.
    connect(Option3_1, &QRadioButton::toggled, this, &frmMain::Option3_Click);
    click(Command47, &frmMain::Command47_Click);
    click(Command48, &frmMain::Command48_Click);
    click(Command49, &frmMain::Command49_Click);
    click(Command50, &frmMain::Command50_Click);
    connect(Command51, &QPushButton::clicked, this, [this] { Command51_Click(); });
    for (QLineEdit* e : {Text13, Text15, Text14, Text12}) {
        // Every part of the pattern is optional, so half-typed values such as "-" or "12." can be
        // entered, while "1e5" cannot. The receiving code must therefore cope with an empty box or
        // a lone sign. The edit box is the validator's parent and deletes it.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), e));
        e->setMaxLength(32);
    }
    // Called once by hand: no toggle has happened yet, and the raster crop boxes would otherwise
    // have no validator or length limit.
    Option3_Click();
}

// An empty message shows nothing, so handlers can pass on a result's message without testing it.
void frmMain::showError(const std::string& message) {
    if (!message.empty()) orv::msgBox(this, QString::fromStdString(message));
}

// ---------------------------------------------------------------- picker

void frmMain::filterproj_Click() {
    // The picked code is dropped before the lists are filtered, since it belongs to a row of the
    // old list. Callers that want to show a code must set it after filtering.
    text2l->clear();
    orv::runCrsFilter(picker(), this);
}

void frmMain::Combo6_Click() { filterproj_Click(); }
void frmMain::Combo7_Click() { filterproj_Click(); }
void frmMain::Combo9_Click() {
    // An emptied box does not start a filter run of its own.
    if (!Combo9->currentText().isEmpty()) filterproj_Click();
}

// Shows a matched system in the picker as if the user had chosen it. Nothing changes unless the
// match is meant for the picker and has a catalogue row.
void frmMain::showMatchedSystem(const orv::EpsgMatch& m) {
    if (!m.setsPicker() || !m.row) return;
    // A system without projection method (geographic) belongs to no group:
    // it is listed under "Select All".
    const std::string group = orv::pickerGroup(m.row->projection);
    Combo6->setEditText(group.empty() ? QStringLiteral("Select All") : q(group));
    // setEditText does not fire the combo's activated signal, so each filter step is called
    // explicitly, first for the group and then for the coordinate system.
    Combo6_Click();
    Combo9->setEditText(q(m.row->geogcs));
    Combo9_Click();
    // Has to be last, because both filter calls above go through filterproj_Click, which clears
    // this label.
    text2l->setText(q(m.code));
}

void frmMain::List5_Click() {
    const int row = List5->currentRow();
    // Covers a list without a current row, where currentRow() is -1, and a row that the hidden
    // code list does not have.
    if (row < 0 || row >= List6->count()) return;
    text2l->setText(q(orv::pickedCodeText(s(List6->item(row)->text()))));
    // Applies the pick at once. Command1_Click reads the code from text2l, so the label must be
    // set first.
    Command1_Click();
}

// Applies the code in text2l to the loaded dataset and, in multiple-file mode, to the current row
// of the list in use. The code box takes the text even when the catalogue has no such code.
void frmMain::Command1_Click() {
    const std::string code = orv::pickedCodeText(s(text2l->text()));
    Text1->setText(text2l->text());
    // Cleared before the lookup, so a code that is not found leaves the names empty instead of
    // pairing the new code with the old system's names.
    for (QLabel* l : {Label8, Label9, Label6, Label7}) l->clear();
    const orv::Catalogue cat;
    if (auto row = cat.projSeek(static_cast<int>(orv::VbVal(code)))) {
        Label8->setText(q(row->projcs));
        Label9->setText(q(row->geogcs));
        Label6->setText(q(row->datum));
        Label7->setText(q(row->projection));
        // Red marks the names as picked, not read from the file; datasetInfo passes that on as
        // namesFromPicker.
        for (QLabel* l : {Label8, Label9, Label6, Label7}) setNameColour(l, true);
    }
    // The current rows take the code while their lists are in use; a row
    // index that names no row (after a Remove) is skipped.
    if (Check5->isChecked()) {
        if (std::string* e = rasterInputs.currentEpsg()) {
            *e = code;
            Label15->setText(QStringLiteral("Coordinate System Selected!"));
        }
    }
    if (Check7->isChecked()) {
        if (std::string* e = vectorInputs.currentEpsg()) {
            *e = code;
            Label50->setText(QStringLiteral("Coordinate System Selected!"));
        }
    }
}

// ---------------------------------------------------------------- input lists

void frmMain::showInputLists() {
    auto fill = [](QListWidget* w, const std::vector<std::string>& paths) {
        // The row is remembered because clear() resets it. It is restored if it still exists:
        // after removing one of three entries a current row 2 is out of range, and no row is
        // current.
        const int cur = w->currentRow();
        w->clear();
        for (const auto& p : paths) w->addItem(q(p));
        if (cur >= 0 && cur < w->count()) w->setCurrentRow(cur);
    };
    fill(List1, rasterInputs.paths);
    fill(List9, vectorInputs.paths);
}

// Collects the loaded raster and the present options into one request and lets addRaster decide.
// The message is shown whether or not the list changed, since the two are reported separately.
void frmMain::Command11_Click() {
    orv::RasterAdd in;
    in.multiple = Check5->isChecked();
    in.info = datasetInfo();
    in.format = s(Combo2->currentText());
    in.transparent = Check4->isChecked();
    in.cropOn = Check8->isChecked();
    // The order is ULx, ULy, then XSize and YSize, or LRx and LRy in coordinate mode. The last
    // value tells which of the two meanings applies.
    in.boxes = {s(Text10->text()), s(Text8->text()), s(Text9->text()), s(Text2->text()), Option3_0->isChecked()};
    const orv::ListResult r = orv::addRaster(rasterInputs, in);
    showError(r.message);
    if (!r.changed) return;
    // The raster now belongs to the list. With the path cleared, another click on Add no longer
    // sends it as the loaded file.
    Rasterfile->clear();
    showInputLists();
    Label15->setText(QString::fromLatin1(orv::kSelectCrs));
    Command25->setEnabled(true);
    menstartr->setEnabled(true);
}

// The vector counterpart of Command11_Click. Format and transparency play no part here, and the
// crop boxes are coordinates without a pixel mode.
void frmMain::Command15_Click() {
    orv::VectorAdd in;
    in.multiple = Check7->isChecked();
    in.info = datasetInfo();
    in.cropOn = Check9->isChecked();
    // Box order ULx, ULy, LRx, LRy, which is not the order of the numbers in the control names.
    in.boxes = {s(Text13->text()), s(Text15->text()), s(Text14->text()), s(Text12->text())};
    const orv::ListResult r = orv::addVector(vectorInputs, in);
    showError(r.message);
    if (!r.changed) return;
    vectorfile->clear();
    showInputLists();
    Label50->setText(QString::fromLatin1(orv::kSelectCrs));
    Command25->setEnabled(true);
    menstartr->setEnabled(true);
}

void frmMain::Command12_Click() {
    // When nothing was removed the window stays as it is, including the enabled state of
    // Transform.
    if (!orv::removeRaster(rasterInputs, List1->currentRow())) return;
    showInputLists();
    // Once the last raster is gone, the Transform button and its menu item are switched off
    // together; the two must always agree.
    if (rasterInputs.paths.empty()) {
        Command25->setEnabled(false);
        menstartr->setEnabled(false);
    }
}

void frmMain::Command16_Click() {
    if (!orv::removeVector(vectorInputs, List9->currentRow())) return;
    showInputLists();
    if (vectorInputs.paths.empty()) {
        Command25->setEnabled(false);
        menstartr->setEnabled(false);
    }
}

// Also called by Check7_Click and the reset, not just by the Clear button. The Transform controls
// are switched through enableAfterRun, so that during a run the new state waits for its end.
void frmMain::Command13_Click() {
    orv::clearRasters(rasterInputs);
    showInputLists();
    enableAfterRun(Command25, false);
    enableAfterRun(menstartr, false);
    Label15->clear();
}

void frmMain::Command17_Click() {
    orv::clearVectors(vectorInputs);
    showInputLists();
    enableAfterRun(Command25, false);
    enableAfterRun(menstartr, false);
    Label50->clear();
}

// Makes the clicked row the current one and brings its stored crop window back into the editor.
// For a row without a crop, unticking Check8 hides the editor and the loaded dataset stays.
void frmMain::List1_Click(int row) {
    if (row < 0 || static_cast<size_t>(row) >= rasterInputs.paths.size()) return;
    // Set before currentCrop() is asked, because that call works on the current row; the picker
    // and the crop update write to the same row.
    rasterInputs.idvalp = row;
    const orv::CropWindow* crop = rasterInputs.currentCrop();
    if (!crop || !crop->on()) {
        Check8->setChecked(false);
        return;
    }
    // Copied because the hook below opens the raster and may alter the lists, after which the
    // pointer could be stale.
    const orv::CropWindow w = *crop;
    Check8->setChecked(true);
    Projectimage->setText(q(rasterInputs.paths[static_cast<size_t>(row)]));
    // Path and flag are set before the hook is called, so they are in place when the raster is
    // opened. Without a hook the crop values are still shown.
    reopenflag = 1;
    if (rasterOpenHook) rasterOpenHook();
    (w.pixels() ? Option3_0 : Option3_1)->setChecked(true);
    // Filled after the mode was chosen, because the mode sets the length limit: under the six
    // characters of pixel mode "-12.345678" would be cut to "-12.34". In pixel mode xmax carries
    // the XSize box and ymin the YSize box.
    Text10->setText(q(w.xmin));
    Text9->setText(q(w.xmax));
    Text2->setText(q(w.ymin));
    Text8->setText(q(w.ymax));
}

// The vector counterpart of List1_Click; the dataset itself is not opened again here.
void frmMain::List9_Click(int row) {
    if (row < 0 || static_cast<size_t>(row) >= vectorInputs.paths.size()) return;
    vectorInputs.vdvalp = row;
    const orv::CropWindow* crop = vectorInputs.currentCrop();
    if (!crop || !crop->on()) {
        Check9->setChecked(false);
        return;
    }
    const orv::CropWindow w = *crop;
    // Must come before the boxes are filled: ticking Check9 runs Check9_Click, which empties all
    // four.
    Check9->setChecked(true);
    orv::pumpEvents();
    Text13->setText(q(w.xmin));
    Text14->setText(q(w.xmax));
    Text12->setText(q(w.ymin));
    Text15->setText(q(w.ymax));
    orv::pumpEvents();
}

// Raster and vector lists exclude each other. Ticking this one unticks the other and empties the
// vector list; unticking leaves everything as it is.
void frmMain::Check5_Click() {
    if (!Check5->isChecked()) return;
    Check7->setChecked(false);
    vectorfile->clear();
    // Switches Transform off as well, so it stays off until a raster is added to the list.
    Command17_Click();
}

// Mirrors Check5_Click for the other side: the raster path and the raster list are emptied.
void frmMain::Check7_Click() {
    if (!Check7->isChecked()) return;
    Check5->setChecked(false);
    Rasterfile->clear();
    Command13_Click();
}

// ---------------------------------------------------------------- output options

void frmMain::Combo2_Click() {
    // Correcting the format below fires currentTextChanged and would enter this function again;
    // the flag makes that inner call return at once.
    if (inCombo2_) return;
    inCombo2_ = true;
    const orv::FormatChoice c = orv::applyFormatRules(s(Combo2->currentText()), s(Label4->text()));
    if (q(c.format) != Combo2->currentText()) Combo2->setCurrentText(q(c.format));
    showError(c.message);
    // Read from the box again, after a possible correction, so the extension belongs to the format
    // really shown. A format without a known extension keeps the previous one.
    const std::string ext = orv::tileExtension(s(Combo2->currentText()));
    if (!ext.empty()) Combo2ext->setText(q(ext));
    inCombo2_ = false;
}

void frmMain::Check4_Click() {
    // The rules look at the band count and the loaded raster's path and answer with the tick that
    // may stand, the messages, and whether PNG is required.
    const orv::TransparencyChoice t =
        orv::applyTransparencyRules(Check4->isChecked(), s(Label4->text()), s(Rasterfile->text()));
    if (t.checked != Check4->isChecked()) {
        // Without the blocker, taking the tick back would run this handler a second time and could
        // repeat the messages.
        const QSignalBlocker block(Check4);
        Check4->setChecked(t.checked);
    }
    showError(t.message);
    showError(t.pngWarning);
    // Goes through the box and not straight to the extension: the change runs Combo2_Click, which
    // applies the format rules and updates Combo2ext.
    if (t.forcePng) Combo2->setCurrentText(QStringLiteral("PNG"));
    // During a run the format stays locked; the choice applies at its end.
    enableAfterRun(Combo2, !t.forcePng);
}

void frmMain::Check1_Click() { Text11->setEnabled(Check1->isChecked()); }

// Copies a label's text to the clipboard on a press of any mouse button. It serves the six size
// and extent labels on which connectHandlers installed it; the text is trimmed so that it can be
// pasted as a number.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto* l = qobject_cast<QLabel*>(watched)) {
            QGuiApplication::clipboard()->setText(l->text().trimmed());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- crop editors

void frmMain::Check8_Click() { Frame8->setVisible(Check8->isChecked()); }

// Empties the boxes on ticking and on unticking alike, so old values never reappear. Code that
// wants values in them has to tick first and fill afterwards.
void frmMain::Check9_Click() {
    Frame9->setVisible(Check9->isChecked());
    Command49_Click();
}

void frmMain::Option3_Click() {
    // One set of boxes serves both modes. Just the third and fourth change meaning, from sizes to
    // the lower right corner, so their captions change with the mode.
    const bool coords = Option3_1->isChecked();
    Label59->setText(coords ? QStringLiteral("LRx:") : QStringLiteral("XSize:"));
    Label60->setText(coords ? QStringLiteral("LRy:") : QStringLiteral("YSize:"));
    // Pixels: at most six digits; coordinates: a signed decimal number. The
    // validator also checks pasted text and never blocks Backspace.
    const QRegularExpression re(coords ? QStringLiteral("-?[0-9]*\\.?[0-9]*") : QStringLiteral("[0-9]*"));
    for (QLineEdit* e : {Text10, Text8, Text9, Text2}) {
        // setValidator does not delete the previous validator, so without this each change of mode
        // would leave another one behind. On the first call there is none, and deleting null does
        // nothing.
        delete e->validator();
        e->setValidator(new QRegularExpressionValidator(re, e));
        // Six characters allow pixel values up to 999999. Going back to pixels also cuts longer
        // text already in a box down to six characters.
        e->setMaxLength(coords ? 32 : 6);
    }
}

void frmMain::Command47_Click() {
    for (QLineEdit* e : {Text10, Text8, Text9, Text2}) e->clear();
    // Returns to pixel mode. If coordinates were chosen, the toggle runs Option3_Click and
    // restores captions, validator and limit.
    Option3_0->setChecked(true);
}

void frmMain::Command49_Click() {
    for (QLineEdit* e : {Text13, Text15, Text14, Text12}) e->clear();
}

// Stores the edited window through updateRasterCrop, whose result decides two separate things:
// what the status label says and whether the editor closes. When it stays open, the typed values
// are kept.
void frmMain::Command48_Click() {
    orv::RasterUpdate in;
    in.cropOn = Check8->isChecked();
    in.multiple = Check5->isChecked();
    in.info = datasetInfo();
    in.boxes = {s(Text10->text()), s(Text8->text()), s(Text9->text()), s(Text2->text()), Option3_0->isChecked()};
    const orv::UpdateResult r = orv::updateRasterCrop(rasterInputs, in);
    showError(r.message);
    if (r.label == orv::LabelChange::Clear) Label15->clear();
    if (r.label == orv::LabelChange::Saved) Label15->setText(QString::fromLatin1(orv::kCropSaved));
    if (!r.closeEditor) return;
    Command47_Click();
    Frame8->hide();
    Check8->setChecked(false);
}

// The vector counterpart of Command48_Click. Its status goes to Label63 in the crop frame, while
// the raster one uses Label15 under the list.
void frmMain::Command50_Click() {
    orv::VectorUpdate in;
    in.cropOn = Check9->isChecked();
    in.info = datasetInfo();
    in.boxes = {s(Text13->text()), s(Text15->text()), s(Text14->text()), s(Text12->text())};
    const orv::UpdateResult r = orv::updateVectorCrop(vectorInputs, in);
    showError(r.message);
    if (r.label == orv::LabelChange::Clear) Label63->clear();
    if (r.label == orv::LabelChange::Saved) Label63->setText(QString::fromLatin1(orv::kVectorCropSaved));
    if (!r.closeEditor) return;
    // The box can already be off while the frame is open. Unticking would then fire no signal, so
    // the second branch does the handler's work directly.
    if (Check9->isChecked()) {
        Check9->setChecked(false); // hides the frame and empties the boxes
    } else {
        Frame9->hide();
        Command49_Click();
    }
}

// ---------------------------------------------------------------- raster crop

bool frmMain::Command51_Click() {
    // Crops the current raster with its stored window and makes the result the loaded dataset.
    // Returns true after a finished crop; a missing window, a failure or a declined question gives
    // false.
    orv::CropWindow* crop = rasterInputs.currentCrop();
    if (!crop || !crop->on()) {
        orv::msgBox(this, QStringLiteral("There is no crop window for the current raster."));
        return false;
    }
    orv::pumpEvents();
    orv::RasterCropRequest req = cropRequest(*crop);
    // The question and the run guard belong to this call and are added here, while cropRequest
    // fills in what it reads from the window.
    req.replace = replaceQuestion();
    req.guard = runGuard_;
    const orv::RasterCropResult r = orv::runRasterCrop(req);
    if (!r.ok) {
        // When the user declined there is nothing to report, so just real failures bring up a
        // message.
        if (!r.declined) orv::msgBox(this, QStringLiteral("The raster could not be cropped:\n") + q(r.message));
        return false;
    }
    // The cropped raster becomes the loaded dataset.
    reopenflag = 1;
    Projectimage->setText(q(r.outputPath));
    if (rasterOpenHook) rasterOpenHook();
    // The current crop is asked for again because the open hook may have changed the lists, which
    // would leave the earlier pointer stale. The check is set to "0" on the source's entry, whose
    // window has now been used.
    if (orv::CropWindow* again = rasterInputs.currentCrop()) again->check = "0";
    // Written after the hook, so this value stands whatever the open put into the box.
    Text1->setText(QStringLiteral("4326"));
    return true;
}

// Collects the crop's inputs from the window's labels and the given crop window. It changes
// nothing and leaves the replace question and the guard for the caller to set.
orv::RasterCropRequest frmMain::cropRequest(const orv::CropWindow& window) {
    orv::RasterCropRequest req;
    req.projdir = s(projdir->text());
    req.filename = orv::fileNameOf(s(Projectimage->text())); // the whole name, never the one shown
    req.imagename = s(imagename->text());
    req.bands = s(Label4->text());
    req.window = window;
    return req;
}

// ---------------------------------------------------------------- reset

void frmMain::mnuFileClose_Click() {
    List1->clear();
    {
        // Unticking Preserve Transparency here releases the format without
        // the transparency messages.
        const QSignalBlocker block(Check4);
        Check4->setChecked(false);
        // With the signal blocked, Check4_Click does not run, so the format box it may have locked
        // is released here.
        enableAfterRun(Combo2, true);
    }
    // These boxes are unticked with their signals on: Check8 and Check9 hide their crop frames,
    // and Check9 empties its boxes too. Unticking Check5 or Check7 does not empty a list, so both
    // lists are cleared explicitly further down.
    for (QCheckBox* c : {Check8, Check5, Check9, Check7}) c->setChecked(false);
    tilesdirr->clear();
    Projectimage->clear();
    projname->setText(QStringLiteral("Default"));
    projdir->clear();
    kmlpath->clear();
    Text1->clear();
    Rasterfile->clear();
    vectorfile->clear();
    gpsfile->clear();
    Command17_Click();
    Command13_Click();
    for (QLabel* l : {Label1, Label2, Label32, Label33, Label41, Label53, Label3, Label27, Label4, Label46, Label45,
                      Label6, Label7, Label8, Label9})
        l->clear();
    Combo2->setCurrentText(QStringLiteral("JPEG"));
    // Set explicitly because the line above fires no signal when JPEG was already chosen, and
    // Combo2_Click would then not run.
    Combo2ext->setText(QStringLiteral("jpg"));
    Combo3->clear();
    Combo5->setCurrentText(QStringLiteral("100"));
    Combo4->setCurrentText(QStringLiteral("LOW"));
    rasterloaded = 0;
    singlemode = 0;
    pyr4096 = pyr2048 = pyr1024 = 0;
    // Goes with the labels cleared above: without it datasetInfo would still report what was read
    // when the closed dataset was opened.
    readAtOpen_ = orv::InputState{};
    // Repeats what the two clear calls did for Transform and adds the preview controls. During a
    // run the changes wait for its end.
    enableAfterRun(Command25, false);
    enableAfterRun(menstartr, false);
    enableAfterRun(Command38, false);
    enableAfterRun(mnuViewmenfittscreen, false);
    Combo1->setCurrentText(QStringLiteral("256x256"));
    sizeclass = 0;
    // Back to black, so that datasetInfo no longer reports the names as coming from the picker.
    for (QLabel* l : {Label8, Label9, Label6, Label7}) setNameColour(l, false);
    Combo6->setCurrentIndex(0);
    Combo6->setEditText(QStringLiteral("Select All"));
    // Called by hand because changing the box from code does not fire activated. It clears the
    // picked code and filters the lists for "Select All".
    filterproj_Click();
    statlab->setText(QStringLiteral("Status..."));
}

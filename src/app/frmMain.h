#pragma once
// The main window: its controls and values are the shared state of the
// raster, vector and GPS roads. Controls carry their historical names as
// member and object names, so other windows and tests find them by name.
#include "common/formhelpers.h"
#include "intake/datasetinfo.h"
#include "intake/inputlists.h"
#include "intake/outputmark.h"
#include "intake/rastercrop.h"
#include "vectorkml/gpsopen.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QWindow;
class QTimer;
class kmlOptions;

namespace orv {
struct EpsgMatch;
struct PickerControls;
class GPSOptions;
}

// True when the path names an existing executable file whose lower-cased
// file name contains "googleearth" or "google-earth".
bool googleEarthPathOk(const QString& path);

// True when a screen of this width (pixels) is too narrow for the window.
bool screenTooNarrow(int widthPx);

// The Google Earth path the window shows before any setting overrides it.
QString defaultGoogleEarthPath();

// Status line text when the style dialog of a conversion was cancelled.
inline constexpr const char* kConversionCancelled = "Conversion cancelled...";
// Added to the window's title when it was closed while a run goes on.
using orv::kClosesAfterRun;

// The program's settings: INI format, per user, under the application name.
class QSettings;
QSettings* newProgramSettings();

// After writing settings: empty when they reached their file, otherwise
// why not, naming the file and the system's reason (a write-protected
// file, a folder at its name, ...).
QString settingsNotSaved(QSettings& st);

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The one main window of the program (nullptr before it exists).
    static frmMain* instance();

    // Window events.
    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();

    // The start-up loader of the coordinate-system lists.
    void Command42_Click();

    // The dataset description mirrored in the window's labels and boxes.
    void setDatasetInfo(const orv::DatasetInfo& info);
    orv::DatasetInfo datasetInfo() const;

    // Tests: a screen width that replaces the real one (0: the real one),
    // and whether unloading ends the application's event loop.
    void setScreenWidthOverride(int px) { screenWidthOverride_ = px; }
    void setQuitOnUnload(bool on) { quitOnUnload_ = on; }

    // ---- Form-level values ----
    QString fwtoolsdir;
    QString appdir;
    QString group1dir;
    int rasterloaded = 0;
    int reopenflag = 0;
    int sizeclass = 0;
    int singlemode = 0;
    int pyr4096 = 0, pyr2048 = 0, pyr1024 = 0;
    // The GPS open dialog's list position and folder, kept between opens.
    orv::OpenDialogMemory gpsDialogMemory;

    // ---- Controls ----
    // Labels Label1..Label65 (index = number; [0] unused). The ones with a
    // role also have a named member below.
    std::array<QLabel*, 66> labels{};
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label6 = nullptr,
           *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label15 = nullptr, *Label27 = nullptr,
           *Label32 = nullptr, *Label33 = nullptr, *Label41 = nullptr, *Label45 = nullptr, *Label46 = nullptr,
           *Label49 = nullptr, *Label50 = nullptr, *Label51 = nullptr, *Label52 = nullptr, *Label53 = nullptr,
           *Label59 = nullptr, *Label60 = nullptr, *Label61 = nullptr, *Label62 = nullptr, *Label63 = nullptr,
           *Label64 = nullptr, *Label65 = nullptr;

    QLabel* statlab = nullptr;
    QLabel* pathtogoogle = nullptr;
    QLabel* kmlpath = nullptr;
    QLabel* Combo2ext = nullptr;   // hidden: tile file extension
    QLabel* Projectimage = nullptr;
    QLabel* Rasterfile = nullptr;
    QLabel* vectorfile = nullptr;
    QLabel* gpsfile = nullptr;
    QLabel* gpsid = nullptr;
    QLabel* projdir = nullptr;
    QLabel* tilesdirr = nullptr;
    QLabel* text2l = nullptr;      // picked EPSG code

    QLineEdit* Text1 = nullptr;    // EPSG code of the dataset
    QLineEdit* Text2 = nullptr;    // raster crop YSize / LRy
    QLineEdit* Text8 = nullptr;    // raster crop ULy
    QLineEdit* Text9 = nullptr;    // raster crop XSize / LRx
    QLineEdit* Text10 = nullptr;   // raster crop ULx
    QLineEdit* Text11 = nullptr;   // web server prefix
    QLineEdit* Text12 = nullptr;   // vector crop LRy
    QLineEdit* Text13 = nullptr;   // vector crop ULx
    QLineEdit* Text14 = nullptr;   // vector crop LRx
    QLineEdit* Text15 = nullptr;   // vector crop ULy
    QLineEdit* projname = nullptr;
    QLineEdit* imagename = nullptr;
    QLineEdit* completerfilename = nullptr;

    QComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr, *Combo4 = nullptr, *Combo5 = nullptr,
              *Combo6 = nullptr, *Combo7 = nullptr, *Combo9 = nullptr;

    QListWidget* List1 = nullptr;  // raster inputs
    QListWidget* List5 = nullptr;  // coordinate systems
    QListWidget* List6 = nullptr;  // hidden: their EPSG codes
    QListWidget* List9 = nullptr;  // vector inputs

    QCheckBox *Check1 = nullptr, *Check3 = nullptr, *Check4 = nullptr, *Check5 = nullptr, *Check7 = nullptr,
              *Check8 = nullptr, *Check9 = nullptr;
    QRadioButton* Option3_0 = nullptr; // "Pixels"
    QRadioButton* Option3_1 = nullptr; // "Coordinates"

    QGroupBox *Frame1 = nullptr, *Frame3 = nullptr, *Frame8 = nullptr, *Frame9 = nullptr;

    // Tool strip.
    QPushButton *Command6 = nullptr, *Command21 = nullptr, *Command18 = nullptr, *Command8 = nullptr,
                *Command38 = nullptr, *Command25 = nullptr, *Command26 = nullptr, *Command43 = nullptr,
                *Command7 = nullptr, *Command39 = nullptr, *Command36 = nullptr, *Command29 = nullptr,
                *Command37 = nullptr;
    // Panel buttons.
    QPushButton *Command5 = nullptr, *Command10 = nullptr, *Command11 = nullptr, *Command12 = nullptr,
                *Command13 = nullptr, *Command15 = nullptr, *Command16 = nullptr, *Command17 = nullptr,
                *Command23 = nullptr, *Command24 = nullptr, *Command40 = nullptr, *Command47 = nullptr,
                *Command48 = nullptr, *Command49 = nullptr, *Command50 = nullptr;
    // Hidden buttons behind procedures.
    QPushButton *Command1 = nullptr, *Command42 = nullptr, *Command51 = nullptr, *filterproj = nullptr;

    // Menus.
    QMenu *mnuFile = nullptr, *mnuEdit = nullptr, *mnuView = nullptr, *mnuTools = nullptr, *mnuHelp = nullptr;
    QAction *mnuFileNew = nullptr, *mnuFileOpen = nullptr, *mnuErdas = nullptr, *meopgps = nullptr,
            *mnuFileClose = nullptr, *mnuFileSave = nullptr, *mnuFileSaveAs = nullptr, *mnuFileSaveAll = nullptr,
            *mnuFileExit = nullptr, *mn1 = nullptr, *mnuEditCut = nullptr, *mnuViewmenfittscreen = nullptr,
            *menstartr = nullptr, *mekmlopt = nullptr, *menfregis = nullptr, *mecalc = nullptr,
            *mnuHelpContents = nullptr, *men_home = nullptr, *mnuHelpmesupport = nullptr, *mnuHelpAbout = nullptr;

    // The input lists (List1/List9 show their paths) with their current rows.
    orv::RasterInputs rasterInputs;
    orv::VectorInputs vectorInputs;

    // Opens the raster named in Projectimage as the loaded dataset (reopenflag
    // is 1 when called); set by the raster open once it is wired. False when
    // the raster could not be opened.
    std::function<bool()> rasterOpenHook;

    // ---- Handlers ----
    // Google Earth.
    void Command23_Click();
    void Command24_Click();
    void Command26_Click();
    // Coordinate-system picker.
    void filterproj_Click();
    void Combo6_Click();
    void Combo7_Click();
    void Combo9_Click();
    void List5_Click();
    void Command1_Click();
    // Input lists.
    void Command11_Click(); // add raster
    void Command12_Click(); // remove raster row
    void Command13_Click(); // clear rasters
    void Command15_Click(); // add vector
    void Command16_Click(); // remove vector row
    void Command17_Click(); // clear vectors
    void List1_Click(int row);
    void List9_Click(int row);
    void Check5_Click();
    void Check7_Click();
    // Output options.
    void Combo2_Click();
    void Check4_Click();
    void Check1_Click();
    // Crop editors.
    void Check8_Click();
    void Check9_Click();
    void Option3_Click();
    void Command47_Click(); // raster Clear
    void Command48_Click(); // raster Update
    void Command49_Click(); // vector Clear
    void Command50_Click(); // vector Update
    // Raster crop of the loaded raster to its row's window; false when the
    // crop failed (reported) or there is no window to apply.
    bool Command51_Click();
    // Reset to an empty project.
    void mnuFileClose_Click();

    // ---- Opens, Transform and its jobs (frmMain_open.cpp, frmMain_transform.cpp) ----
    // Opens: raster (also the reopen of Projectimage when reopenflag is 1),
    // vector, GPS file. The raster open returns false when nothing was loaded.
    bool mnuFileOpen_Click();
    bool mnuErdas_Click();
    void Command8_Click();
    // Reprojection of the loaded raster to WGS 84 (reopens the result).
    bool Command4_Click();
    // The Transform dispatcher and the end of its run lock.
    void Command25_Click();
    void enable25_Click();
    // Jobs: single overlay, multiple-raster and multiple-vector drivers,
    // cutters and slicer, vector and GPS conversions.
    bool Command32_Click();
    void Command19_Click();
    void Command46_Click();
    bool Command22_Click();
    bool Command2_Click();
    bool Command20_Click();
    bool Command3_Click();
    bool Command41_Click();
    bool Command44_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    // The point transformation of the hidden "Transform" frame: Text4 (source
    // definition), Text5 (target), InX, InY -> OutX, OutY. False (after its
    // message) when the point could not be transformed; OutX/OutY then stay
    // empty.
    bool Gtransf_Click();
    // Style dialogs, shown by Transform and by their buttons.
    class kmlOptions* kmlOptionsDialog();
    orv::GPSOptions* gpsOptionsDialog();
    void showKmlOptions();
    bool runLocked() const { return runDepth_ > 0; }
    // Asks about a file of the user's at a document's name; a Yes holds
    // until the outer run ends.
    orv::ReplaceQuestion replaceQuestion();
    // The guard of the run going on (a single dataset, or one row of a
    // list): what its steps write is removed, and the earlier outputs come
    // back, when the run fails. None outside a run.
    orv::OutputGuard* runGuard() const { return runGuard_; }
    // Refuses (with its message) a project name whose document in
    // projectFolder would be the document of one of the list's rows, given
    // as (document, row); true when the name is free.
    bool projectNameFreeOfRows(const std::vector<std::pair<std::string, std::string>>& rowDocuments,
                               const std::string& projectFolder);
    // The status line as a run reports to it: each text is shown at once.
    std::function<void(const std::string&)> statusLine();

    std::string wanttocancel = "0";
    QString root4096, root2048, sub1dir, sub2dir, resultkml;
    QPushButton *Command4 = nullptr, *Command19 = nullptr, *Command46 = nullptr, *Command32 = nullptr,
                *enable25 = nullptr;
    QTimer *Timer1 = nullptr, *Timer2 = nullptr;
    QLineEdit* tilescount = nullptr;
    QGroupBox* Frame5 = nullptr; // hidden "Transform" frame
    QLineEdit *Text4 = nullptr, *Text5 = nullptr, *InX = nullptr, *InY = nullptr, *OutX = nullptr, *OutY = nullptr;
    // What the last Transform run did (the route taken and the document it
    // wrote); read by tests and by the drivers.
    std::string lastRoute;
    std::string lastDocument;
    std::vector<std::string> lastClassDocuments; // a vector run by classes: the class documents

    // ---- Commands, help, About, calculator and preview (frmMain_commands.cpp) ----
    void mnuViewmenfittscreen_Click(); // raster preview
    void Command38_Click();
    void mnuHelpContents_Click();
    void Command29_Click();
    void men_home_Click();
    void mnuHelpmesupport_Click();
    void mnuHelpAbout_Click();
    void Command36_Click();
    void mecalc_Click();
    // The translator window.
    void Command43_Click();
    void menfregis_Click();
    // Shows a preview file in the image viewer; false, with the viewer's
    // error shown, when it cannot be loaded.
    bool showPreviewFile(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void connectCommands(); // frmMain_commands.cpp
    void buildMenus();
    void buildTransform();
    void lockRun();
    void unlockRun();
    // Enables or disables a command; during a run the change is kept for
    // the run's end, so a reopen in the middle of a run enables nothing.
    void enableAfterRun(QObject* o, bool on);
    // Sets the picker to the system an open matched exactly (its group,
    // its geographic system and its code).
    void showMatchedSystem(const orv::EpsgMatch& m);
    void runFailed(const std::string& message, bool reset);
    // Cuts, slices or overlays the loaded raster; prepared when it was just
    // cropped or reprojected.
    bool cutLoadedRaster(bool prepared);
    // The path of an open: Projectimage on a reopen (reopenflag set back to
    // 0), else the file chosen in the dialog; empty when cancelled.
    std::string openPath(const QString& caption, const QStringList& filters, bool& reopen);
    bool prepareAndCut();
    // Before the loaded raster is reprojected or cropped: whether the
    // document its road ends in, named after the prepared raster, and the
    // pyramid folder of a crop whose size is known may be written (asked
    // now, before anything is written).
    bool mayWritePreparedDocument(bool reproject);
    // The crop of the loaded raster by the window of its row.
    orv::RasterCropRequest cropRequest(const orv::CropWindow& window);
    // Whether a list run may end in its project document in projectFolder
    // (asked before the first row).
    bool mayWriteProjectDocument(const std::string& projectFolder);
    // Refuses (with its message) a list whose row's file changed since the
    // row was added; true when every readable row's file is as it was read.
    bool listRowsUnchanged(const std::vector<orv::InputState>& read);
    // The check of files a step will write, made before it starts: a
    // refusal is shown; false when a file stays.
    bool outputsMayBeWritten(const std::vector<orv::PlannedOutput>& planned, const std::string& input);
    void buildControls();
    void connectHandlers();
    void onFocusWindowChanged(QWindow* w);
    void showInputLists();
    orv::PickerControls picker() const;
    void showError(const std::string& message);
    int screenWidthPx() const;

    int screenWidthOverride_ = 0;
    bool quitOnUnload_ = true;
    bool unloaded_ = false;
    bool inActivate_ = false;
    bool lastFocusWasMessage_ = false;
    bool inCombo2_ = false;
    int runDepth_ = 0;
    bool closeAfterRun_ = false; // closed during a run: close when it ends
    std::vector<std::pair<QObject*, bool>> lockSaved_;
    orv::InputState readAtOpen_; // what the open read of the loaded file
    orv::FocusKeeper runFocus_; // the control that started the run gets the focus back
    orv::ReplaceQuestion runReplaceQuestion_; // the outer run's
    orv::OutputGuard* runGuard_ = nullptr;
    bool keptInRun_ = false; // the user kept a file at an output's name during the run
    class kmlOptions* kmlOptions_ = nullptr;
    orv::GPSOptions* gpsOptions_ = nullptr;
};

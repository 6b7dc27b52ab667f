#pragma once
// The translator window: the coordinate-system picker and the properties
// panel on the left, the five job tabs on the right, one status line on top.
// There is one window at a time. "Close" hides it and keeps everything; the
// title-bar close unloads it, and the next opening starts afresh.
#include "wbcontext.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace orv {

class CSubclass;
class DemTab;
class GpsTab;
class PointTab;
class PropertiesPanel;
class RasterTab;
class VectorTab;

class Gtransform : public QWidget {
    Q_OBJECT
public:
    ~Gtransform() override;

    // The loaded window, nullptr when none is loaded.
    static Gtransform* instance();
    // The loaded window, loading it first (its Form_Load runs then).
    // mainWindow is the window that Close and the unload show again.
    static Gtransform* load(QWidget* mainWindow);
    // The main window's "GIS Translator": shows the translator (loading it
    // when needed), then hides the main window.
    static void showFrom(QWidget* mainWindow);

    // Opens the program's help; set by the program.
    static std::function<void(QWidget*)>& helpOpener();

    void Form_Load();
    void Command37_Click(); // Close
    void Command29_Click(); // Help
    void Form_Unload();

    WorkbenchContext ctx;
    QString fwtoolsdir; // tools folder of the window's batch files
    QString appdir;     // the program's folder with a closing "/"

    QLabel* statlab = nullptr;
    QGroupBox* Frame1 = nullptr; // " Select Coordinate System"
    CrsTwinPicker* picker = nullptr;
    PropertiesPanel* Frame10 = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QPushButton *Command29 = nullptr, *Command37 = nullptr;
    CSubclass* CSubclass1 = nullptr; // paints the tab control's background

    RasterTab* rasterTab = nullptr;
    VectorTab* vectorTab = nullptr;
    GpsTab* gpsTab = nullptr;
    PointTab* pointTab = nullptr;
    DemTab* demTab = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    explicit Gtransform(QWidget* mainWindow);
    void showMainWindow();

    QPointer<QWidget> mainWindow_;
};

} // namespace orv

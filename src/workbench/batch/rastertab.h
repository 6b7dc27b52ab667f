#pragma once
// The raster tab of the translator window: the queue of raster jobs with
// each job's coordinate systems, crop window and tile size, the preview of
// the raster added last, and the tab's log. The queue's rules live in
// rasterjobs.h; this class shows them.
#include "rasterjobs.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace orv {

struct WorkbenchContext;

class RasterTab : public QWidget {
    Q_OBJECT
public:
    explicit RasterTab(WorkbenchContext& ctx, QWidget* parent = nullptr);

    // The queue (List14, List13 and the hidden cells of each row).
    RasterQueue queue;
    // The writable formats, position for position with Combo4.
    std::vector<RasterFormatRow> formats;
    // Fills Combo4 and its companions (the window's start-up).
    void setFormats(const std::vector<RasterFormatRow>& rows);

    QGroupBox* Frame6 = nullptr;
    QListWidget* List14 = nullptr; // input paths
    QListWidget* List13 = nullptr; // output paths
    QComboBox* Combo4 = nullptr;   // target format

    // Tile options.
    QGroupBox* Frame7 = nullptr;
    QCheckBox* Check1 = nullptr; // "Export Raster as number of Tiles"
    QLineEdit *Twidth = nullptr, *Theight = nullptr; // pixels
    QLineEdit *Text6 = nullptr, *Text7 = nullptr;    // map units
    QPushButton *Command21 = nullptr, *Command22 = nullptr; // Update, Clear
    QPushButton *Command23 = nullptr, *Command24 = nullptr; // hidden: Calc, Calc2
    QRadioButton *Option2_0 = nullptr, *Option2_1 = nullptr; // "In Pixels", "In METERS"
    QLabel* Label26 = nullptr; // the frame's prompt

    // Crop options.
    QGroupBox* Frame8 = nullptr;
    QCheckBox* Check2 = nullptr; // "Crop Source Raster"
    QRadioButton *Option3_0 = nullptr, *Option3_1 = nullptr; // Pixels, Coordinates
    QLineEdit *Text10 = nullptr, *Text8 = nullptr, *Text9 = nullptr, *Text11 = nullptr;
    QLabel *Label55 = nullptr, *Label54 = nullptr; // captions of Text9 and Text11
    QPushButton *Command25 = nullptr, *Command26 = nullptr; // Clear, Update
    QLabel* Label56 = nullptr; // the frame's prompt

    QPushButton *Command14 = nullptr, *Command13 = nullptr, *Command12 = nullptr, *Command38 = nullptr,
                *Command19 = nullptr, *Command11 = nullptr;
    QPushButton* Command20 = nullptr; // hidden: "tiles"
    QLabel* ivalo = nullptr;          // hidden: current row
    QLabel* errorexists = nullptr;    // hidden: "1" when a job of the run failed
    QPlainTextEdit* RasterErrLog = nullptr;

    // Handlers.
    void Command14_Click(); // add
    void Command13_Click(); // remove the selected row
    void Command12_Click(); // clear
    void Command19_Click(); // coordinate systems into the current row
    void Command38_Click(); // preview
    void Check1_Click();
    void Check2_Click();
    void Option3_Click();
    void Command21_Click(); // tile Update
    void Command22_Click(); // tile Clear
    void Command23_Click(); // Calc
    void Command24_Click(); // Calc2
    void Command25_Click(); // crop Clear
    void Command26_Click(); // crop Update
    void List14_Click(int row);
    void List13_Click(int row);
    void Command11_Click(); // the batch run of the whole queue
    void Command20_Click(); // the tile export of the current row

    // The current row (ivalo), -1 when it names none.
    int currentRow() const;

    // The raster run (Command11) and the tile export (Command20) are set by
    // the code that runs jobs; unset, the buttons do nothing.
    std::function<void()> runBatch;
    std::function<void()> runTiles;

    // Shows a preview file in the image viewer; false when it could not be
    // shown. Set by the program (the viewer belongs to the main program).
    static std::function<bool(QWidget* owner, const QString& path)>& previewViewer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTileFrame();
    void buildCropFrame();
    void connectHandlers();
    void showQueue();
    void selectRow(int row);
    void logError(const QString& text);
    // The add after its failure handler's guard, and that handler: the log
    // gets "Error :" with the number and description, the box message (or
    // the number and description).
    void addRaster();
    void addFailed(int number, const QString& description, const QString& message = QString());
    RasterAddOptions addOptions() const;
    TileBoxes tileBoxes() const;
    RasterCropBoxes cropBoxes() const;
    // Pixel width and height in map units for Calc: the current row's
    // raster, else the panel's.
    void pixelSizes(std::string& x, std::string& y) const;
    void showPanel(const DatasetInfo& d);
    void showUpdate(const RowUpdate& u, QCheckBox* frameCheck);
    // The tile boxes in the other unit, from the one chosen in Option2 and
    // the current row's pixel size.
    void recalcTiles();
    // Deselects both unit buttons (they are exclusive while one is set).
    void clearUnitChoice();

    WorkbenchContext& ctx_;
    int formatFilterIndex_ = 0; // the open dialog's last filter position
};

} // namespace orv

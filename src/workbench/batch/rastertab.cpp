#include "rastertab.h"

#include "tabparts.h"
#include "wbcontext.h"

#include <QRadioButton>

namespace orv {

std::function<bool(QWidget*, const QString&)>& RasterTab::previewViewer() {
    static std::function<bool(QWidget*, const QString&)> viewer;
    return viewer;
}

RasterTab::RasterTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("RasterTab"));
    Frame6 = makeTabFrame(this, "Frame6");
    makeCaption(Frame6, QStringLiteral("Input Raster Dataset:"), 150, 240, 3000, 240);
    List14 = makeList(Frame6, "List14", 150, 480, 4900, 2200);
    makeCaption(Frame6, QStringLiteral("Output Raster Dataset:"), 5200, 240, 3000, 240);
    List13 = makeList(Frame6, "List13", 5200, 480, 4800, 2200);
    makeCaption(Frame6, QStringLiteral("Target Format:"), 150, 2880, 1400, 240);
    Combo4 = makeCombo(Frame6, "Combo4", false, 1550, 2830, 5600, 330);

    buildTileFrame();
    buildCropFrame();

    const int y = 7200;
    Command14 = makeTabButton(Frame6, "Command14", QStringLiteral("Add Raster dataset to the List"),
                              QStyle::SP_FileDialogNewFolder, 150, y);
    Command13 = makeTabButton(Frame6, "Command13", QStringLiteral("Remove Selected Raster dataset from the List"),
                              QStyle::SP_DialogDiscardButton, 800, y);
    Command12 = makeTabButton(Frame6, "Command12", QStringLiteral("Clear the Transfomration List"),
                              QStyle::SP_TrashIcon, 1450, y);
    Command38 = makeTabButton(Frame6, "Command38", QStringLiteral("Preview Loaded Raster Dataset"),
                              QStyle::SP_FileDialogContentsView, 2100, y);
    Command38->setEnabled(false);
    Command19 = makeTabButton(Frame6, "Command19",
                              QStringLiteral("Update Input/Output Coordinate System for the Raster dataset"),
                              QStyle::SP_BrowserReload, 2750, y);
    Command11 = makeTabButton(Frame6, "Command11", QStringLiteral("Start the Batch Translation"),
                              QStyle::SP_MediaPlay, 3400, y);
    Command20 = new QPushButton(QStringLiteral("tiles"), Frame6);
    Command20->setObjectName(QStringLiteral("Command20"));
    Command20->hide();
    ivalo = makeHiddenLabel(Frame6, "ivalo");
    errorexists = makeHiddenLabel(Frame6, "errorexists");
    for (QWidget* w : std::initializer_list<QWidget*>{Command14, Command13, Command12, Command19, Command11,
                                                      Command21, Command22, Command25, Command26})
        ctx_.addRunControl(w);

    RasterErrLog = makeTabLog(Frame6, "RasterErrLog", QStringLiteral("Raster Dataset Translation\n"));
    connectHandlers();
}

void RasterTab::buildTileFrame() {
    Frame7 = makeFrame(Frame6, "Frame7", QStringLiteral(" Tiling Options "), 150, 3400, 4900, 3500);
    Check1 = makeCheck(Frame7, "Check1", QStringLiteral("Export Raster as number of Tiles"), 150, 300, 4500, 300);
    makeCaption(Frame7, QStringLiteral("Tile Width:"), 150, 840, 1200, 240);
    Twidth = makeBox(Frame7, "Twidth", 1350, 800, 1100, 315);
    makeCaption(Frame7, QStringLiteral("Pixels"), 2550, 840, 800, 240);
    makeCaption(Frame7, QStringLiteral("Longitude (X) :"), 150, 1300, 1500, 240);
    Text6 = makeBox(Frame7, "Text6", 1650, 1260, 2900, 315);
    makeCaption(Frame7, QStringLiteral("Tile Height:"), 150, 1840, 1200, 240);
    Theight = makeBox(Frame7, "Theight", 1350, 1800, 1100, 315);
    makeCaption(Frame7, QStringLiteral("Pixels"), 2550, 1840, 800, 240);
    makeCaption(Frame7, QStringLiteral("Latitude (Y) :"), 150, 2300, 1500, 240);
    Text7 = makeBox(Frame7, "Text7", 1650, 2260, 2900, 315);
    Twidth->setEnabled(false);
    Theight->setEnabled(false);
    Command21 = new QPushButton(QStringLiteral("Update"), Frame7);
    Command21->setObjectName(QStringLiteral("Command21"));
    Command21->setToolTip(QStringLiteral("Update the Tiling Options for the last added dataset"));
    Command21->setGeometry(tw(150), tw(2850), tw(1300), tw(420));
    Command22 = new QPushButton(QStringLiteral("Clear"), Frame7);
    Command22->setObjectName(QStringLiteral("Command22"));
    Command22->setGeometry(tw(1550), tw(2850), tw(1300), tw(420));
    Command23 = new QPushButton(QStringLiteral("Calc"), Frame7);
    Command23->setObjectName(QStringLiteral("Command23"));
    Command23->hide();
    Command24 = new QPushButton(QStringLiteral("Calc2"), Frame7);
    Command24->setObjectName(QStringLiteral("Command24"));
    Command24->hide();
}

void RasterTab::buildCropFrame() {
    Frame8 = makeFrame(Frame6, "Frame8", QStringLiteral(" Cropping Options "), 5200, 3400, 4800, 3500);
    Check2 = makeCheck(Frame8, "Check2", QStringLiteral("Crop Source Raster"), 150, 300, 3000, 300);
    Option3_0 = new QRadioButton(QStringLiteral("Pixels"), Frame8);
    Option3_0->setObjectName(QStringLiteral("Option3_0"));
    Option3_0->setGeometry(tw(150), tw(700), tw(1400), tw(280));
    Option3_1 = new QRadioButton(QStringLiteral("Coordinates"), Frame8);
    Option3_1->setObjectName(QStringLiteral("Option3_1"));
    Option3_1->setGeometry(tw(1700), tw(700), tw(1800), tw(280));
    Option3_0->setChecked(true);
    Option3_0->setEnabled(false);
    Option3_1->setEnabled(false);
    makeCaption(Frame8, QStringLiteral("UpperLeft X:"), 150, 1240, 1500, 240);
    Text10 = makeBox(Frame8, "Text10", 1700, 1200, 2900, 315);
    makeCaption(Frame8, QStringLiteral("Upper Left Y:"), 150, 1700, 1500, 240);
    Text8 = makeBox(Frame8, "Text8", 1700, 1660, 2900, 315);
    Label55 = makeCaption(Frame8, QStringLiteral("XSize:"), 150, 2160, 1500, 240);
    Label55->setObjectName(QStringLiteral("Label55"));
    Text9 = makeBox(Frame8, "Text9", 1700, 2120, 2900, 315);
    Label54 = makeCaption(Frame8, QStringLiteral("YSize:"), 150, 2620, 1500, 240);
    Label54->setObjectName(QStringLiteral("Label54"));
    Text11 = makeBox(Frame8, "Text11", 1700, 2580, 2900, 315);
    for (QLineEdit* e : {Text10, Text8, Text9, Text11}) e->setEnabled(false);
    Command25 = new QPushButton(QStringLiteral("Clear"), Frame8);
    Command25->setObjectName(QStringLiteral("Command25"));
    Command25->setGeometry(tw(1550), tw(3000), tw(1300), tw(420));
    Command26 = new QPushButton(QStringLiteral("Update"), Frame8);
    Command26->setObjectName(QStringLiteral("Command26"));
    Command26->setToolTip(QStringLiteral("Update the Croping values for the last added dataset"));
    Command26->setGeometry(tw(150), tw(3000), tw(1300), tw(420));
}

void RasterTab::setFormats(const std::vector<RasterFormatRow>& rows) {
    formats = rows;
    for (const RasterFormatRow& r : rows)
        Combo4->addItem(QString::fromStdString(r.description + "  (*." + r.ext + ")"));
    Combo4->setCurrentIndex(-1);
}

void RasterTab::connectHandlers() {}

int RasterTab::currentRow() const { return -1; }

bool RasterTab::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

} // namespace orv

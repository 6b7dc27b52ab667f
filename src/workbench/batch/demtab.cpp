#include "demtab.h"

#include "tabparts.h"
#include "wbcontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orv {

DemTab::DemTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("DemTab"));
    Frame12 = makeTabFrame(this, "Frame12");
    makeCaption(Frame12, QStringLiteral("Input DEM Raster:"), 150, 400, 2000, 240);
    Text16 = makeBox(Frame12, "Text16", 2200, 360, 6900, 315);
    makeCaption(Frame12, QStringLiteral("Output File:"), 150, 900, 2000, 240);
    Text21 = makeBox(Frame12, "Text21", 2200, 860, 6900, 315);
    makeCaption(Frame12, QStringLiteral("Target Format:"), 150, 1400, 2000, 240);
    Combo12 = makeCombo(Frame12, "Combo12", false, 2200, 1360, 4500, 330);

    Frame14 = makeFrame(Frame12, "Frame14", QStringLiteral(" Contour Translation Options "), 150, 2000, 8950, 2600);
    makeCaption(Frame14, QStringLiteral("Elevation Attribute Name:"), 150, 400, 3600, 240);
    Text25 = makeBox(Frame14, "Text25", 3800, 360, 2000, 315);
    makeCaption(Frame14, QStringLiteral("Elevation interval between contours:"), 150, 850, 3600, 240);
    Text23 = makeBox(Frame14, "Text23", 3800, 810, 2000, 315);
    makeCaption(Frame14, QStringLiteral("No Data Pixel Value:"), 150, 1300, 3600, 240);
    Text22 = makeBox(Frame14, "Text22", 3800, 1260, 2000, 315);
    makeCaption(Frame14, QStringLiteral("Offset:"), 150, 1750, 3600, 240);
    Text24 = makeBox(Frame14, "Text24", 3800, 1710, 2000, 315);
    Check4 = makeCheck(Frame14, "Check4", QStringLiteral("Export to 3D Vector"), 6100, 400, 2700, 300);
    Check5 = makeCheck(Frame14, "Check5", QStringLiteral("Ignore No data Value"), 6100, 850, 2700, 300);
    Text25->setText(QStringLiteral("Elevation"));
    Text23->setText(QStringLiteral("10"));
    Text24->setText(QStringLiteral("0"));
    Text22->setText(QStringLiteral("-99999"));

    // Right edge, one above the other.
    Command28 = makeTabButton(Frame12, "Command28", QStringLiteral("Select Raster dataset"),
                              QStyle::SP_DialogOpenButton, 9350, 360);
    Command27 = makeTabButton(Frame12, "Command27", QStringLiteral("Convert DEM to Contour"),
                              QStyle::SP_MediaPlay, 9350, 1050);
    ctx_.addRunControl(Command28);
    ctx_.addRunControl(Command27);

    Text20 = makeTabLog(Frame12, "Text20", QStringLiteral("DEM to Contour Vector Translation\n"));
}

} // namespace orv

#include "vectortab.h"

#include "tabparts.h"
#include "wbcontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orv {

VectorTab::VectorTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("VectorTab"));
    Frame5 = makeTabFrame(this, "Frame5");
    makeCaption(Frame5, QStringLiteral("Input Vector Files:"), 150, 300, 3000, 240);
    List1 = makeList(Frame5, "List1", 150, 540, 4900, 3000);
    makeCaption(Frame5, QStringLiteral("Output Files:"), 5200, 300, 3000, 240);
    List2 = makeList(Frame5, "List2", 5200, 540, 4800, 3000);
    makeCaption(Frame5, QStringLiteral("Target Format:"), 150, 3700, 1400, 240);
    Combo1 = makeCombo(Frame5, "Combo1", false, 1550, 3660, 4500, 330);
    makeCaption(Frame5, QStringLiteral("Geometry:"), 6300, 3700, 1000, 240);
    Label46 = makeCaption(Frame5, QString(), 7300, 3700, 2700, 240);
    Label46->setObjectName(QStringLiteral("Label46"));

    Frame9 = makeFrame(Frame5, "Frame9", QStringLiteral(" Crop Options "), 150, 4200, 9850, 1900);
    Check3 = makeCheck(Frame9, "Check3", QStringLiteral("Crop Source Vector File"), 150, 300, 3500, 300);
    makeCaption(Frame9, QStringLiteral("UpperLeft X:"), 150, 800, 1300, 240);
    Text13 = makeBox(Frame9, "Text13", 1500, 760, 2800, 315);
    makeCaption(Frame9, QStringLiteral("UpperLeft Y:"), 4600, 800, 1300, 240);
    Text15 = makeBox(Frame9, "Text15", 6000, 760, 2800, 315);
    makeCaption(Frame9, QStringLiteral("Lower Right X:"), 150, 1300, 1300, 240);
    Text14 = makeBox(Frame9, "Text14", 1500, 1260, 2800, 315);
    makeCaption(Frame9, QStringLiteral("Lower Right Y:"), 4600, 1300, 1300, 240);
    Text12 = makeBox(Frame9, "Text12", 6000, 1260, 2800, 315);
    vvalo = makeHiddenLabel(Frame5, "vvalo");

    const int y = 7200;
    Command7 = makeTabButton(Frame5, "Command7", QStringLiteral("Add Vector dataset to the List"),
                             QStyle::SP_FileDialogNewFolder, 150, y);
    Command8 = makeTabButton(Frame5, "Command8", QStringLiteral("Remove Selected Vector dataset from the List"),
                             QStyle::SP_DialogDiscardButton, 800, y);
    Command9 = makeTabButton(Frame5, "Command9", QStringLiteral("Clear the Transfomration List"),
                             QStyle::SP_TrashIcon, 1450, y);
    Command30 = makeTabButton(Frame5, "Command30",
                              QStringLiteral("Update Input/Output Coordinate System for the Vector File"),
                              QStyle::SP_BrowserReload, 2100, y);
    Command10 = makeTabButton(Frame5, "Command10", QStringLiteral("Start the Batch Translation"),
                              QStyle::SP_MediaPlay, 2750, y);
    for (QWidget* w : {static_cast<QWidget*>(Command7), static_cast<QWidget*>(Command8),
                       static_cast<QWidget*>(Command9), static_cast<QWidget*>(Command30),
                       static_cast<QWidget*>(Command10)})
        ctx_.addRunControl(w);

    Text17 = makeTabLog(Frame5, "Text17", QStringLiteral("Vector Files Translation\n"));
}

} // namespace orv

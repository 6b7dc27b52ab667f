#include "gpstab.h"

#include "tabparts.h"
#include "wbcontext.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orv {

GpsTab::GpsTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("GpsTab"));
    Frame11 = makeTabFrame(this, "Frame11");
    makeCaption(Frame11, QStringLiteral("Input GPS Files:"), 150, 300, 3000, 240);
    List16 = makeList(Frame11, "List16", 150, 540, 4900, 5000);
    makeCaption(Frame11, QStringLiteral("Output Files:"), 5200, 300, 3000, 240);
    List15 = makeList(Frame11, "List15", 5200, 540, 4800, 5000);
    makeCaption(Frame11, QStringLiteral("Target Format:"), 150, 5800, 1400, 240);
    Combo2 = makeCombo(Frame11, "Combo2", false, 1550, 5760, 6000, 330);
    List17 = makeHiddenList(Frame11, "List17");

    const int y = 7200;
    Command18 = makeTabButton(Frame11, "Command18", QStringLiteral("Add GPS Files the the List"),
                              QStyle::SP_FileDialogNewFolder, 150, y);
    Command16 = makeTabButton(Frame11, "Command16", QStringLiteral("Remove Selected File from the List"),
                              QStyle::SP_DialogDiscardButton, 800, y);
    Command15 = makeTabButton(Frame11, "Command15", QStringLiteral("Clear the Transfomration List"),
                              QStyle::SP_TrashIcon, 1450, y);
    Command17 = makeTabButton(Frame11, "Command17", QStringLiteral("Start the Batch Translation"),
                              QStyle::SP_MediaPlay, 2100, y);
    for (QWidget* w : {static_cast<QWidget*>(Command18), static_cast<QWidget*>(Command16),
                       static_cast<QWidget*>(Command15), static_cast<QWidget*>(Command17)})
        ctx_.addRunControl(w);

    Text18 = makeTabLog(Frame11, "Text18", QStringLiteral("GPS Files Translation\n"));
}

} // namespace orv

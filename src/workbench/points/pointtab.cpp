#include "pointtab.h"

#include "workbench/batch/tabparts.h"
#include "workbench/batch/wbcontext.h"

#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>

namespace orv {

namespace {
void setLabelColour(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, c);
    l->setPalette(p);
    l->setAutoFillBackground(true);
}
} // namespace

QColor PointTab::labelColour(const QLabel* l) { return l->palette().color(QPalette::Window); }

PointTab::PointTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("PointTab"));
    Frame2 = makeTabFrame(this, "Frame2");

    Frame3 = makeFrame(Frame2, "Frame3", QStringLiteral(" Source Point "), 150, 240, 4900, 1250);
    makeCaption(Frame3, QStringLiteral("X / Longitude:"), 150, 330, 1500, 240);
    InX = makeBox(Frame3, "InX", 1700, 290, 3000, 315);
    makeCaption(Frame3, QStringLiteral("Y / Latitude:"), 150, 780, 1500, 240);
    InY = makeBox(Frame3, "InY", 1700, 740, 3000, 315);

    Frame4 = makeFrame(Frame2, "Frame4", QStringLiteral(" Target Point "), 5200, 240, 4800, 1250);
    makeCaption(Frame4, QStringLiteral("X / Longitude:"), 150, 330, 1500, 240);
    OutX = makeBox(Frame4, "OutX", 1700, 290, 1900, 315);
    makeCaption(Frame4, QStringLiteral("Y / Latitude:"), 150, 780, 1500, 240);
    OutY = makeBox(Frame4, "OutY", 1700, 740, 1900, 315);
    auto option = [this](QRadioButton*& r, const char* name, const char* text, int y) {
        r = new QRadioButton(QString::fromLatin1(text), Frame4);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(tw(3700), tw(y), tw(1050), tw(280));
    };
    option(Option1_0, "Option1_0", "DMS.ss", 240);
    option(Option1_1, "Option1_1", "DM.mm", 560);
    option(Option1_2, "Option1_2", "DD.dd", 880);
    Option1_2->setChecked(true);

    MSFlexGrid1 = new QTableWidget(20, 20, Frame2);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setGeometry(tw(150), tw(1600), tw(9850), tw(2900));
    MSFlexGrid1->horizontalHeader()->hide();
    MSFlexGrid1->verticalHeader()->hide();

    Frame13 = makeFrame(Frame2, "Frame13", QStringLiteral(" Column Mapping "), 150, 4600, 4900, 1900);
    Check6 = makeCheck(Frame13, "Check6", QStringLiteral("First line holds the column names"), 150, 260, 4500, 280);
    const char* mapCaptions[4] = {"X In:", "Y In:", "X Out:", "Y Out:"};
    QComboBox** maps[4] = {&Combo14, &Combo15, &Combo16, &Combo17};
    const char* mapNames[4] = {"Combo14", "Combo15", "Combo16", "Combo17"};
    for (int i = 0; i < 4; ++i) {
        const int x = 150 + (i % 2) * 2400, y = 700 + (i / 2) * 550;
        makeCaption(Frame13, QString::fromLatin1(mapCaptions[i]), x, y + 40, 700, 240);
        *maps[i] = makeCombo(Frame13, mapNames[i], false, x + 700, y, 1550, 330);
    }

    makeCaption(Frame2, QStringLiteral("Input file separator:"), 5200, 4700, 2000, 240);
    Combo13 = makeCombo(Frame2, "Combo13", true, 7300, 4660, 2700, 330);
    makeCaption(Frame2, QStringLiteral("Output format:"), 5200, 5150, 2000, 240);
    Combo18 = makeCombo(Frame2, "Combo18", true, 7300, 5110, 2700, 330);

    // The HTML options show only for the "HTML Page" output format.
    Frame16 = makeFrame(Frame2, "Frame16", QStringLiteral("Output HTML Page Format "), 150, 4600, 9850, 2500);
    Frame16->hide();
    makeCaption(Frame16, QStringLiteral("Page Title:"), 150, 330, 1500, 240);
    Text26_0 = makeBox(Frame16, "Text26_0", 1700, 290, 3000, 315);
    makeCaption(Frame16, QStringLiteral("Title Font:"), 150, 780, 1500, 240);
    Combo20_0 = makeCombo(Frame16, "Combo20_0", true, 1700, 740, 1600, 330);
    makeCaption(Frame16, QStringLiteral("Header Font:"), 150, 1230, 1500, 240);
    Combo21 = makeCombo(Frame16, "Combo21", true, 1700, 1190, 1600, 330);
    makeCaption(Frame16, QStringLiteral("Title Font Size:"), 3400, 780, 1500, 240);
    Combo20_3 = makeCombo(Frame16, "Combo20_3", true, 4900, 740, 800, 330);
    makeCaption(Frame16, QStringLiteral("Header Font Size:"), 3400, 1230, 1500, 240);
    Combo20_2 = makeCombo(Frame16, "Combo20_2", true, 4900, 1190, 800, 330);
    makeCaption(Frame16, QStringLiteral("Table Border:"), 150, 1680, 1500, 240);
    Combo20_5 = makeCombo(Frame16, "Combo20_5", true, 1700, 1640, 1600, 330);
    struct Colour {
        const char* caption;
        unsigned bgr;
    };
    const Colour colours[6] = {{"Title Font Color:", 0x00FFFFFF},  {"Title Background Color:", 0x00000080},
                               {"Font Color:", 0x00404040},        {"Table Background:", 0x00C0FFFF},
                               {"Border Color:", 0x00000000},      {"Header Font Color:", 0x000000FF}};
    batchfile[0] = makeHiddenLabel(Frame2, "batchfile_0");
    for (int i = 1; i <= 6; ++i) {
        const int y = 330 + (i - 1) * 340;
        makeCaption(Frame16, QString::fromLatin1(colours[i - 1].caption), 6000, y, 2400, 240);
        batchfile[i] = makeCaption(Frame16, QString(), 8500, y - 20, 900, 280);
        batchfile[i]->setObjectName(QStringLiteral("batchfile_%1").arg(i));
        batchfile[i]->setFrameShape(QFrame::Box);
        setLabelColour(batchfile[i], bgrColor(colours[i - 1].bgr));
    }
    Label117o = makeHiddenLabel(Frame2, "Label117o");

    Frame17 = makeFrame(Frame2, "Frame17", QStringLiteral("XML Browser"), 150, 1600, 9850, 4900);
    Frame17->hide();

    const int y = 7200;
    Command33 = makeTabButton(Frame2, "Command33", QStringLiteral("Load Point database data"),
                              QStyle::SP_DialogOpenButton, 150, y);
    Command4 = makeTabButton(Frame2, "Command4", QStringLiteral("Clear All"), QStyle::SP_TrashIcon, 800, y);
    Command32 = makeTabButton(Frame2, "Command32", QStringLiteral("Start Translation"), QStyle::SP_MediaPlay, 1450, y);
    Command31 = makeTabButton(Frame2, "Command31", QStringLiteral("Export to File"), QStyle::SP_DialogSaveButton,
                              2100, y);
    for (QWidget* w : {static_cast<QWidget*>(Command33), static_cast<QWidget*>(Command4),
                       static_cast<QWidget*>(Command32), static_cast<QWidget*>(Command31)})
        ctx_.addRunControl(w);

    Text19 = makeTabLog(Frame2, "Text19", QStringLiteral("Point to Point Translation\n"));
}

} // namespace orv

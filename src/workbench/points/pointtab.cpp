/*
 * Builds the point tab's controls and answers Clear All, clicks on grid columns and typing in the
 * input boxes. Signals wired at the end of the constructor lead into the handlers, which work on
 * the widgets directly. The widgets themselves hold most of the tab's state: the path in
 * batchfile[0], for one, decides between single-point and table mode. The handlers and the
 * translation run share appendLog, status and reportError for telling the user something, and
 * notation and mappingBoxes for reading the current choices.
 */
#include "pointtab.h"
#include "pointgrid.h"

#include "common/seams.h"
#include "common/stylecontrols.h"
#include "workbench/batch/tabparts.h"
#include "workbench/batch/wbcontext.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace orv {

// Stores the colour in the palette's Window role, the one labelColour reads back, so the two must
// keep to the same role. Without autoFillBackground Qt would not paint a child widget's own
// background.
void PointTab::setFillColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QColor PointTab::labelColour(const QLabel* l) { return l->palette().color(QPalette::Window); }

// Parents are made before their children, and the signals are connected last, so that filling the
// controls here runs none of the handlers connected below.
PointTab::PointTab(WorkbenchContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("PointTab"));
    Frame2 = makeTabFrame(this, "Frame2");

    Frame3 = makeFrame(Frame2, "Frame3", QStringLiteral(" Source Point "), 150, 240, 4900, 1250);
    makeCaption(Frame3, QStringLiteral("Longitude X:"), 150, 330, 1500, 240);
    InX = makeBox(Frame3, "InX", 1700, 290, 3000, 315);
    makeCaption(Frame3, QStringLiteral("Latitude Y:"), 150, 780, 1500, 240);
    InY = makeBox(Frame3, "InY", 1700, 740, 3000, 315);

    Frame4 = makeFrame(Frame2, "Frame4", QStringLiteral("Target Point "), 5200, 240, 4800, 1250);
    makeCaption(Frame4, QStringLiteral("Longitude X:"), 150, 330, 1500, 240);
    OutX = makeBox(Frame4, "OutX", 1700, 290, 1900, 315);
    makeCaption(Frame4, QStringLiteral("Latitude Y:"), 150, 780, 1500, 240);
    OutY = makeBox(Frame4, "OutY", 1700, 740, 1900, 315);
    // Takes the member pointer by reference, so each call stores its button in the tab. All three
    // share Frame4 as parent, which makes Qt let only one be checked at a time.
    auto option = [this](QRadioButton*& r, const char* name, const char* text, int y) {
        r = new QRadioButton(QString::fromLatin1(text), Frame4);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(tw(3700), tw(y), tw(1050), tw(280));
    };
    option(Option1_0, "Option1_0", "DMS.ss", 240);
    option(Option1_1, "Option1_1", "DM.mm", 560);
    option(Option1_2, "Option1_2", "DD.dd", 880);
    // Decimal degrees at the start, the same choice notation() falls back to.
    Option1_2->setChecked(true);
    // Only the two source boxes have their keys filtered; eventFilter compares against these same
    // two.
    for (QLineEdit* e : {InX, InY}) e->installEventFilter(this);

    MSFlexGrid1 = new QTableWidget(Frame2);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setGeometry(tw(150), tw(1600), tw(9850), tw(2600));
    MSFlexGrid1->horizontalHeader()->hide();
    MSFlexGrid1->verticalHeader()->hide();
    // Cells cannot be edited by hand: a click is free to mean "rename this column", and cell text
    // changes through code alone.
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab move on to the next control, not to the next cell:
    // the arrow keys move within the grid.
    MSFlexGrid1->setTabKeyNavigation(false);
    resetGrid(MSFlexGrid1);

    Frame13 = makeFrame(Frame2, "Frame13", QStringLiteral(" Column Mapping "), 150, 4300, 4900, 1900);
    Check6 = makeCheck(Frame13, "Check6", QStringLiteral("User First Row as Column Header"), 150, 260, 4500, 280);
    const char* mapCaptions[4] = {"Input Longitude (X):", "Input Latitude (Y):", "Output Longitude (Y):",
                                  "Output Latitude (Y):"};
    // Addresses of the members, so that the loop can fill them. Captions, names and members run in
    // step, in the order input X, input Y, output X, output Y that translateTable uses too.
    QComboBox** maps[4] = {&Combo14, &Combo15, &Combo16, &Combo17};
    const char* mapNames[4] = {"Combo14", "Combo15", "Combo16", "Combo17"};
    for (int i = 0; i < 4; ++i) {
        // Rows start at 600, 910, 1220 and 1530; the last box is 300 high and ends at 1830, just
        // inside the frame's height of 1900.
        const int y = 600 + i * 310;
        makeCaption(Frame13, QString::fromLatin1(mapCaptions[i]), 150, y + 30, 2000, 240);
        *maps[i] = makeCombo(Frame13, mapNames[i], true, 2200, y, 2500, 300);
        (*maps[i])->setInsertPolicy(QComboBox::NoInsert);
    }

    makeCaption(Frame2, QStringLiteral("Input File Separator"), 150, 6330, 2000, 240);
    Combo13 = makeCombo(Frame2, "Combo13", true, 2200, 6290, 2850, 330);
    Combo13->addItems({QStringLiteral("TAB {  }"), QStringLiteral("Semicolon {;}"), QStringLiteral("Comma {,}"),
                       QStringLiteral("Space { }")});
    Combo13->setCurrentText(QStringLiteral("Comma {,}"));
    makeCaption(Frame2, QStringLiteral("Output File Format:"), 150, 6750, 2000, 240);
    Combo18 = makeCombo(Frame2, "Combo18", true, 2200, 6710, 2850, 330);

    // The HTML options and the XML browser share one place right of the
    // column mapping: both are shown at open, the options on top; an XML
    // load shows the browser alone, choosing "HTML Page" the options.
    Frame16 = makeFrame(Frame2, "Frame16", QStringLiteral("Output HTML Page Format "), 5200, 4300, 4800, 3600);
    struct Row {
        const char* caption;
        QWidget* w;
    };
    // Position and size are only placeholders here. The loop over rows sets the real ones once the
    // caption widths have been measured.
    Text26_0 = makeBox(Frame16, "Text26_0", 0, 0, 10, 10);
    Combo20_0 = makeCombo(Frame16, "Combo20_0", true, 0, 0, 10, 10);
    Combo21 = makeCombo(Frame16, "Combo21", true, 0, 0, 10, 10);
    Combo20_3 = makeCombo(Frame16, "Combo20_3", true, 0, 0, 10, 10);
    Combo20_2 = makeCombo(Frame16, "Combo20_2", true, 0, 0, 10, 10);
    Combo20_5 = makeCombo(Frame16, "Combo20_5", true, 0, 0, 10, 10);
    const Row rows[6] = {{"Page Title:", Text26_0},      {"Title Font:", Combo20_0},
                         {"Header Font:", Combo21},      {"Title Font Size:", Combo20_3},
                         {"Header Font Size:", Combo20_2}, {"Table Border:", Combo20_5}};
    struct Colour {
        const char* caption;
        unsigned bgr;
    };
    const Colour colours[6] = {{"Title Font Color:", 0x00FFFFFF},  {"Title Background Color:", 0x00000080},
                               {"Font Color:", 0x00404040},        {"Table Background:", 0x00C0FFFF},
                               {"Border Color:", 0x00000000},      {"Header Font Color:", 0x000000FF}};
    // Two columns of captions in a narrow frame: each caption column is as
    // wide as its widest word pair needs, longer captions wrap onto a second
    // line, and the boxes take what is left.
    const QFontMetrics fm = Frame16->fontMetrics();
    // Pixel width of the widest given line in the frame's font, with 4 pixels to spare.
    auto wrapWidth = [&fm](std::initializer_list<const char*> lines) {
        int w = 0;
        for (const char* l : lines) w = std::max(w, fm.horizontalAdvance(QString::fromLatin1(l)));
        return w + 4;
    };
    // Lists the lines as they stand after wrapping, not the full captions: "Title Font" is the
    // first line of "Title Font Size:", and "Title Background" that of "Title Background Color:".
    // A changed caption needs its longest line changed here as well.
    const int leftW = wrapWidth({"Page Title:", "Title Font:", "Header Font:", "Table Border:", "Title Font"});
    const int rightW = wrapWidth({"Title Font Color:", "Title Background", "Font Color:", "Table Background:",
                                  "Border Color:", "Header Font"});
    // A row is at least two text lines high, because a caption may wrap. With a line spacing of 15
    // the second value is 34, and a caption of pitch - 2 = 32 pixels still holds both lines.
    const int frameW = tw(4800), swatchW = 28, pitch = std::max(tw(400), 2 * fm.lineSpacing() + 4);
    // Worked out from both edges inwards: captions start at the left, swatches end 8 pixels from
    // the right, and the right captions sit before the swatches. With a frame 320 wide, leftW 80
    // and rightW 100, this gives boxX 90, swatchX 284 and rightX 180.
    const int leftX = 8, boxX = leftX + leftW + 2, swatchX = frameW - 8 - swatchW, rightX = swatchX - 4 - rightW;
    // The boxes get the gap between the columns, less 8 pixels: 180 - 8 - 90 = 82 in the example
    // above. The lower bound of 60 holds even when wide captions leave less.
    const int boxW = std::max(60, rightX - 8 - boxX);
    // The zeros given to makeCaption do not matter, as setGeometry places the label in pixels
    // right after.
    auto caption = [&](const char* text, int x, int y, int w) {
        QLabel* l = makeCaption(Frame16, QString::fromLatin1(text), 0, 0, 0, 0);
        l->setWordWrap(true);
        l->setGeometry(x, y, w, pitch - 2);
        return l;
    };
    for (int i = 0; i < 6; ++i) {
        const int y = 20 + i * pitch;
        caption(rows[i].caption, leftX, y, leftW);
        // Centres the box in its row; the captions start at the row's top.
        rows[i].w->setGeometry(boxX, y + (pitch - tw(330)) / 2, boxW, tw(330));
    }
    // Index 0 is the path label and no colour, so the swatches start at 1 and take their caption,
    // colour and row from i - 1.
    batchfile[0] = makeHiddenLabel(Frame2, "batchfile_0");
    for (int i = 1; i <= 6; ++i) {
        const int y = 20 + (i - 1) * pitch;
        caption(colours[i - 1].caption, rightX, y, rightW);
        auto* swatch = new ColourSwatch(Frame16);
        swatch->setGeometry(swatchX, y + (pitch - 19) / 2, swatchW, 19);
        swatch->setObjectName(QStringLiteral("batchfile_%1").arg(i));
        // A swatch shows a colour and no text, so the caption doubles as its name for screen
        // readers.
        swatch->setAccessibleName(QString::fromLatin1(colours[i - 1].caption));
        swatch->setColor(bgrColor(colours[i - 1].bgr));
        batchfile[i] = swatch;
    }
    Label117o = makeHiddenLabel(Frame2, "Label117o");

    Frame17 = makeFrame(Frame2, "Frame17", QStringLiteral("XML Browser"), 5200, 4300, 4800, 3600);
    xmlTree = new QTreeWidget(Frame17);
    xmlTree->setObjectName(QStringLiteral("xmlTree"));
    xmlTree->setHeaderHidden(true);
    xmlTree->setGeometry(tw(120), tw(260), tw(4560), tw(2900));
    Label81 = makeCaption(Frame17, QString(), 120, 3220, 4560, 280);
    Label81->setObjectName(QStringLiteral("Label81"));
    // The caption of the declaration ends in a line break: its first line
    // stays in view.
    Label81->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The frame on top hides the one under it, title and all, in the
    // page's own colour.
    for (QGroupBox* f : {Frame16, Frame17}) setFillColour(f, translatorBackground());
    // Frame17 was made later and would lie on top by default, so the options have to be raised.
    Frame16->raise();
    // Under the options the tree cannot be seen, so Tab passes it by until
    // an XML load shows it.
    xmlTree->setFocusPolicy(Qt::NoFocus);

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

    // Each connection names the tab as its context object, so Qt drops it when the tab is
    // destroyed and no lambda runs on a dead one.
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command32, &QPushButton::clicked, this, [this] { Command32_Click(); });
    connect(Command33, &QPushButton::clicked, this, [this] { Command33_Click(); });
    connect(MSFlexGrid1, &QTableWidget::cellClicked, this, [this](int r, int c) { MSFlexGrid1_Click(r, c); });
    connect(xmlTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) { xmlTree_NodeClick(it); });
    connectExport();
}

PointTab::~PointTab() = default;

// Bundles the four mapping boxes in the order input X, input Y, output X, output Y.
MappingBoxes PointTab::mappingBoxes() const { return MappingBoxes{Combo14, Combo15, Combo16, Combo17}; }

// Checks the first two buttons only; with neither of them checked the answer is DD.
AngleNotation PointTab::notation() const {
    if (Option1_0->isChecked()) return AngleNotation::DMS;
    if (Option1_1->isChecked()) return AngleNotation::DM;
    return AngleNotation::DD;
}

// Puts the line break in front of the text, so callers pass a bare line.
void PointTab::appendLog(const QString& line) { WorkbenchContext::appendLog(Text19, QStringLiteral("\n") + line); }

// The status label may be absent from the context; the text is then dropped silently.
void PointTab::status(const QString& text) {
    if (ctx_.statlab) ctx_.statlab->setText(text);
}

// Builds the standard box text and passes it on. The description is filled in last, so a "%1"
// inside it stays as it is. The three-argument form is for callers with a longer text of their
// own, such as the one for unreadable point input.
void PointTab::reportError(int number, const QString& description) {
    reportError(number, description, QStringLiteral("Error Number %1 %2").arg(number).arg(description));
}

void PointTab::reportError(int number, const QString& description, const QString& message) {
    appendLog(QStringLiteral("Error :%1 %2").arg(number).arg(description));
    status(QStringLiteral("..."));
    // Lets the new log line and the status be painted before the message box opens.
    QApplication::processEvents();
    msgBox(this, message);
}

// "Clear All": the grid's cells are emptied (its size stays) and get the
// default headers, the point boxes and the mapping texts are emptied, and
// the tab is back in single-point mode (no table loaded).
void PointTab::Command4_Click() {
    // Emptying the path is what returns the tab to single-point mode, because Command32_Click
    // tests this text.
    batchfile[0]->clear();
    clearGridCells(MSFlexGrid1);
    // Must follow the clearing, which would otherwise empty the new headers too.
    writeEmptyGridHeader(MSFlexGrid1);
    for (QLineEdit* e : {InX, InY, OutX, OutY}) e->clear();
    // Empties the text shown in each box; the entries in its list stay.
    for (QComboBox* c : {Combo14, Combo15, Combo16, Combo17}) c->setCurrentText(QString());
    Text26_0->clear();
    WorkbenchContext::setLog(Text19, QStringLiteral("Point to Point Translation"));
    Command33->setEnabled(true);
}

// A click anywhere in the grid offers to rename that column's header.
void PointTab::MSFlexGrid1_Click(int, int col) {
    // The method is public, so a column outside the grid is turned away here before anything is
    // asked.
    if (col < 0 || col >= MSFlexGrid1->columnCount()) return;
    if (!askStopQuestion(this, QStringLiteral("Rename this column header"),
                         QStringLiteral("Do you want to rename the header of this column?")))
        return;
    QString name;
    if (!Dialogs::instance().inputText(this, programTitle(),
                                       QStringLiteral("Please Enter the new Header Name. Do not use Spaces!"), name))
        return;
    // An empty name or one with a space leaves the header as it was, without a message.
    if (name.isEmpty() || name.contains(QLatin1Char(' '))) return;
    renameGridHeader(MSFlexGrid1, col, name, mappingBoxes());
}

// The point boxes take digits, the point and a leading minus sign when
// typed; pasted text and editing keys pass.
bool PointTab::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the key, returning false lets the box handle it. Paste from the
    // context menu brings no key press and so never gets here.
    if ((watched == InX || watched == InY) && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Keys without text, such as the arrows, and Ctrl combinations such as Ctrl+V pass
        // untouched.
        if (t.isEmpty() || (k->modifiers() & Qt::ControlModifier)) return false;
        const QChar c = t.at(0);
        if (c.unicode() < 32 || c.unicode() == 127) return false; // Backspace, Enter, Tab and the like
        // Text of more than one UTF-16 unit cannot be a digit, a point or a minus, so it is
        // swallowed.
        if (t.size() != 1) return true;
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')) return false;
        if (c != QLatin1Char('-')) return true;
        // A minus only at the start, and only one.
        const auto* e = static_cast<QLineEdit*>(watched);
        // from and to bound the text the minus would replace; without a selection both are the
        // cursor position. In "-12" with the cursor at 0 the remaining text still starts with a
        // minus, so the key is swallowed. With that minus selected, to is 1, the rest is "12" and
        // the key passes. With the cursor at 2 it is swallowed, as from is not 0.
        const int from = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        const int to = e->hasSelectedText() ? from + e->selectedText().size() : from;
        return !(from == 0 && !e->text().mid(to).startsWith(QLatin1Char('-')));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orv

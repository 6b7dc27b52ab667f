/*
 * Builds the dialog that collects the styles for a vector-to-KML conversion, and runs that
 * conversion with its message boxes. The controls themselves hold the settings: scroll bars write
 * their values into labels, and style() later reads the label texts, not the bars. For classes of
 * symbols, a query is put together in Text2, counted against the dataset by Command15_Click, and
 * then stored by Command13_Click as an entry in classes and a row of the grid. Changing the
 * geometry empties both, because the grid's columns depend on it. Each showing refills the field
 * lists from dataset_, so that has to be set before the dialog is shown.
 */
#include "kmloptions.h"
#include "gpskml.h"
#include "gpsoptions.h"

#include "common/formhelpers.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/seams.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using orv::GeomKind;

namespace {

const char* const kGeometryMessage =
    "ORV could not determine the Geometry type of the input Vector, please Select the Geometry type!";
const int kIconDefault = 66; // the 67th item, "icon55.png"
// This also limits the number of classes, since Command13_Click refuses a row beyond it.
const int kGridRows = 10;

// Returns the same pointer with its own type, so a control can be created, named and assigned in
// one expression.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The range is set before the value because setValue clamps to the current range. The callers
// connect the bar afterwards, so its starting value reaches no label: the label's first text has
// to be written to match, such as "1.1" for 29.
QScrollBar* scrollBar(const char* name, int min, int max, int step, int value) {
    auto* s = named(new orv::ValueBar(Qt::Vertical), name);
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setPageStep(step);
    s->setValue(value);
    s->setFixedHeight(60);
    return s;
}

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

} // namespace

// The list is built once and its order matters: a picker's index is used directly as a position
// here. Both iterators have to come from one container, so gpsIconNames() must hand out the same
// list on each call.
const std::vector<std::string>& kmlOptions::List2() {
    // The same icon palette as the GPS styles, without their two own entries.
    static const std::vector<std::string> icons(orv::gpsIconNames().begin(), orv::gpsIconNames().end() - 2);
    return icons;
}

// A vertical bar has its smallest value at the top, so the value is turned round to make upward
// mean larger. It counts tenths in whole numbers: 29 leaves 11 and gives "1.1", 20 leaves 20 and
// gives "2", and 40 gives "0".
QString kmlOptions::scaleText(int value) {
    const int tenths = 40 - value;
    if (tenths % 10 == 0) return QString::number(tenths / 10);
    return QString::number(tenths / 10) + "." + QString::number(std::abs(tenths % 10));
}

// Turned round like scaleText, but in whole pixels: 9872 gives "128". The bottom position, 10000,
// would be 0 and gives "-1" instead, which KML reads as no upper limit for maxLodPixels.
QString kmlOptions::lodText(int value) {
    const int v = 10000 - value;
    return v == 0 ? QStringLiteral("-1") : QString::number(v);
}

// Packs red into the low byte, then green, then blue, the layout that KmlColor unpacks. Red 255,
// green 128, blue 0 becomes 0x0080FF.
std::uint32_t kmlOptions::labelColour(const orv::ColourSwatch* l) {
    const QColor c = l->color();
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// The reverse of labelColour, so a colour written here reads back unchanged.
void kmlOptions::setLabelColour(orv::ColourSwatch* l, std::uint32_t c) {
    l->setColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
}

// wanttocancel is kept as a plain pointer and written when the dialog closes, so the string must
// outlive the dialog; null is allowed and means that no flag is written. The starting values of
// labels and bars are set here in pairs, and resetStyle repeats the same pairs, so a changed
// default has to be changed in both places.
kmlOptions::kmlOptions(QWidget* parent, std::string* wanttocancel) : QDialog(parent), wanttocancel_(wanttocancel) {
    setObjectName("kmlOptions");
    setWindowTitle("Vector 2 kml Settings");
    setWindowFlags(windowFlags() & ~Qt::WindowMinMaxButtonsHint);

    auto* top = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Symbol / Style / Color ");
    top->addWidget(frame);
    auto* fl = new QGridLayout(frame);

    // geometry, mode, name field, icon
    auto* head = new QGridLayout;
    Geometrytype = named(new QComboBox, "Geometrytype");
    Geometrytype->setEditable(true);
    Geometrytype->addItems({"Select Type", "Point", "Line String", "Polygon", "3D Point", "3D Line String", "3D Polygon"});
    Option1[0] = named(new QRadioButton("Single Symbol"), "Option1_0");
    Option1[1] = named(new QRadioButton("Classes of Symbols"), "Option1_1");
    Option1[0]->setChecked(true);
    modeGroup_ = new QButtonGroup(this);
    modeGroup_->addButton(Option1[0], 0);
    modeGroup_->addButton(Option1[1], 1);
    Combo1 = named(new QComboBox, "Combo1");
    ImageCombo3 = named(new QComboBox, "ImageCombo3");
    ImageCombo1 = named(new QComboBox, "ImageCombo1");
    // Item n shows the picture of the icon at List2 position n - 1.
    for (QComboBox* c : {ImageCombo3, ImageCombo1}) orv::addIconPictures(c, static_cast<int>(List2().size()));
    ImageCombo3->setCurrentIndex(kIconDefault);
    ImageCombo1->setCurrentIndex(kIconDefault);
    head->addWidget(new QLabel("Geometry Type:"), 0, 0);
    head->addWidget(Geometrytype, 0, 1);
    head->addWidget(Option1[0], 0, 2);
    head->addWidget(Option1[1], 0, 3);
    head->addWidget(new QLabel("Name field to use for the KML <name> element:"), 1, 0, 1, 2);
    head->addWidget(Combo1, 1, 2);
    head->addWidget(new QLabel("Icon:"), 1, 3);
    head->addWidget(ImageCombo3, 1, 4);
    fl->addLayout(head, 0, 0, 1, 2);

    // colours, scales, opacities
    auto* colours = new QGroupBox("Color Settings ");
    auto* cl = new QGridLayout(colours);
    // The swatch keeps the chosen colour itself; style() fetches it from there, so a click needs
    // no further handling.
    auto colourLabel = [&](const char* name) {
        auto* l = named(new orv::ColourSwatch, name);
        l->setMinimumSize(40, 20);
        connect(l, &orv::ColourSwatch::clicked, this, [this, l] { l->chooseColor(this); });
        return l;
    };
    Label14 = colourLabel("Label14");
    Label11 = colourLabel("Label11");
    Label30 = colourLabel("Label30");
    Label31 = colourLabel("Label31");
    Label21 = named(new QLabel("1.1"), "Label21");
    Label15 = named(new QLabel("1.1"), "Label15");
    Label26 = named(new QLabel("1.1"), "Label26");
    Label23 = named(new QLabel("100"), "Label23");
    Label17 = named(new QLabel("100"), "Label17");
    Label24 = named(new QLabel("100"), "Label24");
    Label37 = named(new QLabel("100"), "Label37");
    VScroll1 = scrollBar("VScroll1", 0, 40, 1, 29);
    VScroll2 = scrollBar("VScroll2", 0, 40, 1, 29);
    VScroll6 = scrollBar("VScroll6", 0, 40, 1, 29);
    VScroll3 = scrollBar("VScroll3", 0, 100, 1, 0);
    VScroll4 = scrollBar("VScroll4", 0, 100, 1, 0);
    VScroll5 = scrollBar("VScroll5", 0, 100, 1, 0);
    VScroll8 = scrollBar("VScroll8", 0, 100, 1, 0);
    Combo6 = named(new QComboBox, "Combo6");
    Combo6->setEditable(true);
    Combo6->addItems({"Filled", "Outlined", "Filled+Outlined"});
    // One entry for each row of the colour table. The scale member is a plain QWidget because the
    // Area row holds the Combo6 list there, with no bar to drive it.
    struct Row {
        const char* caption;
        orv::ColourSwatch* colour;
        const char* scaleCaption;
        QWidget* scale;
        QScrollBar* scaleBar;
        QLabel* opacity;
        QScrollBar* opacityBar;
    } rows[] = {
        {"Icon", Label14, "Scale:", Label21, VScroll1, Label23, VScroll3},
        {"Label", Label11, "Scale:", Label15, VScroll2, Label17, VScroll4},
        {"Line", Label30, "Width:", Label26, VScroll6, Label24, VScroll5},
        {"Area", Label31, "", Combo6, nullptr, Label37, VScroll8},
    };
    int r = 0;
    for (const Row& row : rows) {
        cl->addWidget(new QLabel(row.caption), r, 0);
        cl->addWidget(new QLabel("color:"), r, 1);
        cl->addWidget(row.colour, r, 2);
        cl->addWidget(new QLabel(row.scaleCaption), r, 3);
        cl->addWidget(row.scale, r, 4);
        // A row with a scale bar has a QLabel as its scale widget, and the cast below relies on
        // that; a new row that breaks this pairing would make the cast invalid.
        if (row.scaleBar) {
            cl->addWidget(row.scaleBar, r, 5);
            QLabel* target = static_cast<QLabel*>(row.scale);
            connect(row.scaleBar, &QScrollBar::valueChanged, this, [target](int v) { target->setText(scaleText(v)); });
        }
        cl->addWidget(new QLabel("Capacity:"), r, 6);
        cl->addWidget(row.opacity, r, 7);
        cl->addWidget(row.opacityBar, r, 8);
        // The label pointer is copied out because the lambda outlives both row and rows, which end
        // with the constructor. The bar is turned round here too: position 30 shows 70.
        QLabel* op = row.opacity;
        connect(row.opacityBar, &QScrollBar::valueChanged, this, [op](int v) { op->setText(QString::number(100 - v)); });
        ++r;
    }
    fl->addWidget(colours, 1, 0);

    // heights
    auto* alt = new QGroupBox("Altitude Settings ");
    auto* al = new QGridLayout(alt);
    Check3 = named(new QCheckBox("Enable 3D"), "Check3");
    Option2[0] = named(new QRadioButton("Attribute"), "Option2_0");
    Option2[1] = named(new QRadioButton("Value"), "Option2_1");
    Option2[0]->setChecked(true);
    auto* heightGroup = new QButtonGroup(this);
    heightGroup->addButton(Option2[0], 0);
    heightGroup->addButton(Option2[1], 1);
    Combo8 = named(new QComboBox, "Combo8");
    Combo8->setEditable(true);
    Text4 = named(new QLineEdit, "Text4");
    Text4->installEventFilter(this);
    Combo9 = named(new QComboBox, "Combo9");
    Combo9->setEditable(true);
    Combo9->addItems({"Clamped to ground", "Relative To Ground", "Absolute"});
    Combo9->setCurrentText("Relative To Ground");
    Check2 = named(new QCheckBox("Extrude"), "Check2");
    al->addWidget(Check3, 0, 0, 1, 2);
    al->addWidget(Option2[0], 1, 0);
    al->addWidget(Combo8, 1, 1);
    al->addWidget(Option2[1], 2, 0);
    al->addWidget(Text4, 2, 1);
    al->addWidget(new QLabel("Altitude:"), 3, 0);
    al->addWidget(Combo9, 3, 1);
    al->addWidget(Check2, 4, 0);
    // The height controls start disabled, to match the unticked Check3. Check3_Click enables them
    // except Text4, which follows the Attribute or Value choice in Option2_Click.
    for (QWidget* w : {static_cast<QWidget*>(Option2[0]), static_cast<QWidget*>(Option2[1]), static_cast<QWidget*>(Combo8),
                       static_cast<QWidget*>(Combo9), static_cast<QWidget*>(Check2), static_cast<QWidget*>(Text4)})
        w->setEnabled(false);
    fl->addWidget(alt, 1, 1);

    // Region and level of detail
    auto* lod = new QGroupBox(" Fade Extend / LOD / Regions ");
    auto* ll = new QGridLayout(lod);
    Check1 = named(new QCheckBox("Use Fade and Level of Details Options"), "Check1");
    Label40 = named(new QLabel("128"), "Label40");
    Label35 = named(new QLabel("-1"), "Label35");
    Label43 = named(new QLabel("128"), "Label43");
    Label41 = named(new QLabel("128"), "Label41");
    // Position 9872 stands for the label's "128" and 10000 for "-1". A step of 128 moves from 9872
    // to 9744, which shows 256.
    VScroll9 = scrollBar("VScroll9", -1, 10000, 128, 9872);
    VScroll7 = scrollBar("VScroll7", -1, 10000, 128, 10000);
    VScroll10 = scrollBar("VScroll10", -1, 10000, 128, 9872);
    VScroll11 = scrollBar("VScroll11", -1, 10000, 128, 9872);
    ll->addWidget(Check1, 0, 0, 1, 6);
    struct Lod {
        const char* caption;
        QLabel* label;
        QScrollBar* bar;
    } lods[] = {{"minLodPixels:", Label40, VScroll9},
                {"maxLodPixels:", Label35, VScroll7},
                {"minFadeExtend:", Label43, VScroll10},
                {"maxFadeExtend:", Label41, VScroll11}};
    // Counts layout columns, not entries: each entry takes three, for its caption, label and bar.
    int c = 0;
    for (const Lod& l : lods) {
        ll->addWidget(new QLabel(l.caption), 1, c);
        ll->addWidget(l.label, 1, c + 1);
        ll->addWidget(l.bar, 1, c + 2);
        QLabel* target = l.label;
        connect(l.bar, &QScrollBar::valueChanged, this, [target](int v) { target->setText(lodText(v)); });
        l.label->setEnabled(false);
        l.bar->setEnabled(false);
        c += 3;
    }
    fl->addWidget(lod, 2, 0, 1, 2);

    // classes of symbols
    Frame4 = named(new QGroupBox(" Classes of Symbols / Query Values for Each Class "), "Frame4");
    auto* kl = new QGridLayout(Frame4);
    auto* explain = new QLabel(
        "Draw each class using unique values of one Field. For Each Class you can assign  seperate Icon, Label, Line, "
        "Area color, scale and Capacity. Build SQL Statement for each class and then click on 'Add to Class' button "
        "to add the class to the Query Table below.");
    explain->setWordWrap(true);
    Combo4 = named(new QComboBox, "Combo4");
    Combo2 = named(new QComboBox, "Combo2");
    Combo2->setEditable(true);
    Combo2->addItems({"=", "<", "<=", ">", ">=", "<>"});
    Text1 = named(new QLineEdit, "Text1");
    Command9 = named(new QPushButton("+"), "Command9");
    Command9->setToolTip("Add the Selected Criteria to the SQL Statement");
    Command3 = named(new QPushButton("And"), "Command3");
    Command3->setToolTip("Insert 'AND' Operator to the SQL Statement");
    Command4 = named(new QPushButton("Or"), "Command4");
    Command4->setToolTip("Insert 'OR' Operator to the SQL Statement");
    Command6 = named(new QPushButton("Clear"), "Command6");
    Command6->setToolTip("Clear the SQL Statement");
    Command15 = named(new QPushButton("Verify"), "Command15");
    Command15->setToolTip("Verify the SQL Statement");
    Text2 = named(new QPlainTextEdit, "Text2");
    // With the box disabled, the user can't type into the statement. It changes through the
    // handlers, and those that change it also clear verified, so a checked statement can't be
    // altered unnoticed.
    Text2->setEnabled(false);
    Text2->setMaximumHeight(60);
    Combo3 = named(new QComboBox, "Combo3");
    Combo5 = named(new QComboBox, "Combo5");
    Combo5->setEditable(true);
    for (int i = 2; i <= 50; ++i) Combo5->addItem(QString::number(i));
    Combo5->setCurrentText("2");
    Command13 = named(new QPushButton("Add to Class"), "Command13");
    Command13->setToolTip("Asign  SQL Statement/ Color/ Fade/LOD/ Regions to the Class");
    MSFlexGrid1 = named(new QTableWidget(kGridRows, 9), "MSFlexGrid1");
    // The rows only display what is in classes; an edit made in a cell would not reach the
    // conversion.
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab move on to the next control, not to the next cell:
    // the arrow keys move within the grid.
    MSFlexGrid1->setTabKeyNavigation(false);
    // Four columns, so that the dialog fits a 1280-pixel screen.
    struct Cell {
        QWidget* w;
        int row, col, span;
    };
    auto caption = [](const char* text) { return new QLabel(text); };
    for (const Cell& c : {Cell{explain, 0, 0, 4}, {caption("Value Field:"), 1, 0, 1}, {Combo4, 1, 1, 1},
                          {caption("Operator:"), 1, 2, 1}, {Combo2, 1, 3, 1}, {caption("Value:"), 2, 0, 1},
                          {Text1, 2, 1, 2}, {Command9, 2, 3, 1}, {Command3, 3, 0, 1}, {Command4, 3, 1, 1},
                          {Command6, 3, 2, 1}, {Command15, 3, 3, 1}, {Text2, 4, 0, 4},
                          {caption("Class Label Name:"), 5, 0, 1}, {Combo3, 5, 1, 1}, {caption("# of Classes:"), 5, 2, 1},
                          {Combo5, 5, 3, 1}, {caption("Icon:"), 6, 0, 1}, {ImageCombo1, 6, 1, 1}, {Command13, 6, 2, 2},
                          {MSFlexGrid1, 7, 0, 4}})
        kl->addWidget(c.w, c.row, c.col, 1, c.span);
    // Matches the initial choice of a single symbol; Option1_Click opens the frame when classes
    // are chosen.
    Frame4->setEnabled(false);
    fl->addWidget(Frame4, 0, 2, 3, 1);

    // buttons
    auto* buttons = new QHBoxLayout;
    Command39 = named(new QPushButton("OK"), "Command39");
    Command37 = named(new QPushButton("Cancel"), "Command37");
    Command29 = named(new QPushButton("Help"), "Command29");
    Command36 = named(new QPushButton("Reset All"), "Command36");
    // Push buttons in a QDialog are auto-default unless told otherwise, so Return typed in a field
    // could press one of these and, for example, close the dialog.
    for (QPushButton* b : {Command39, Command37, Command29, Command36}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);

    // Tab goes as the eye reads: the head, each colour row from left to
    // right, the heights, the level of detail, the classes, the buttons.
    orv::chainTabOrder({Geometrytype, Option1[0], Option1[1], Combo1, ImageCombo3, Label14, VScroll1, VScroll3,
                        Label11, VScroll2, VScroll4, Label30, VScroll6, VScroll5, Label31, Combo6, VScroll8, Check3,
                        Option2[0], Combo8, Option2[1], Text4, Combo9, Check2, Check1, VScroll9, VScroll7,
                        VScroll10, VScroll11, Combo4, Combo2, Text1, Command9, Command3, Command4, Command6,
                        Command15, Text2, Combo3, Combo5, ImageCombo1, Command13, MSFlexGrid1, Command39, Command37,
                        Command29, Command36});

    // The editable list also reports an activation whenever its text box
    // loses the focus: only a geometry other than the one the grid was made
    // for starts the grid afresh.
    connect(Geometrytype, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (Geometrytype->currentText() != gridGeometry_) Geometrytype_Click();
    });
    // The clicked signal comes from the user and not from setChecked, so code that changes these
    // buttons has to update the dependent controls itself, as Command36_Click does.
    for (QRadioButton* o : Option1) connect(o, &QRadioButton::clicked, this, [this] { Option1_Click(); });
    for (QRadioButton* o : Option2) connect(o, &QRadioButton::clicked, this, [this] { Option2_Click(); });
    connect(Check3, &QCheckBox::clicked, this, [this] { Check3_Click(); });
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    // The activated signal follows a choice by the user, not setCurrentIndex, so setting the
    // picker from code leaves iconsel alone.
    connect(ImageCombo3, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (i >= 0 && i < static_cast<int>(List2().size())) iconsel = List2()[i];
    });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command15, &QPushButton::clicked, this, [this] { Command15_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    connect(Command39, &QPushButton::clicked, this, [this] { Command39_Click(); });
    connect(Command37, &QPushButton::clicked, this, [this] { Command37_Click(); });
    connect(Command29, &QPushButton::clicked, this, [this] { Command29_Click(); });
    connect(Command36, &QPushButton::clicked, this, [this] { Command36_Click(); });
    // Gives the grid its headers and sets gridGeometry_ before the first activation signal
    // compares against it.
    Geometrytype_Click();
}

// Returning true swallows the key press before Text4 receives it; other events and other objects
// go on to QDialog.
bool kmlOptions::eventFilter(QObject* o, QEvent* e) {
    // The height takes up to six digits; editing keys always work.
    if (o == Text4 && e->type() == QEvent::KeyPress)
        return orv::boxRefusesKey(Text4, static_cast<QKeyEvent*>(e), "0123456789", 6);
    return QDialog::eventFilter(o, e);
}

// Runs at each showing, so a dialog that is kept and shown again picks up the current dataset_.
void kmlOptions::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Form_Activate();
}

orv::VectorKmlResult runVectorConversion(QWidget* parent, const orv::VectorKmlJob& job) {
    // The work is done on a copy, so the caller's job doesn't gain the question callback. A
    // callback that the caller has already set is kept.
    orv::VectorKmlJob asked = job;
    if (!asked.replaceDocument) asked.replaceDocument = orv::askUserBeforeReplacing(parent);
    orv::VectorKmlResult r = orv::Command41_Click(asked);
    // The else belongs to the whole condition: warnings appear after a success, and also after a
    // failure that carries no message. A failure with a message shows that message alone.
    if (!r.ok && !r.message.empty()) orv::msgBox(parent, q(r.message));
    else
        for (const std::string& w : r.warnings) orv::msgBox(parent, q(w));
    return r;
}

// Prepares the dialog for a showing. The field lists and the query are always rebuilt, while the
// classes and the geometry are left alone when keepClasses_ is set and there are classes to keep.
// The style controls are not touched, so they hold their values from one showing to the next.
void kmlOptions::Form_Activate() {
    orv::placeAtTopCentre(this);
    Combo1->clear();
    Combo8->clear();
    Combo4->clear();
    Combo3->clear();
    verified = false;
    if (!dataset_.fieldlist.empty()) {
        Combo8->addItem("Z-Value");
        for (const std::string& item : dataset_.fieldlist) {
            // Items have the form "name:type". "POP:Integer" puts POP into Combo1 and Combo8,
            // while "NAME:String" puts NAME into Combo1 only, as a text field can't serve as a
            // height. Combo4 and Combo3 take the whole item, even one without a colon.
            const size_t colon = item.find(':');
            if (colon != std::string::npos) {
                const std::string name = item.substr(0, colon);
                Combo1->addItem(q(name));
                if (orv::toLower(orv::trim(item.substr(colon + 1))).find("string") == std::string::npos)
                    Combo8->addItem(q(name));
            }
            Combo4->addItem(q(item));
            Combo3->addItem(q(item));
        }
        Combo1->setCurrentIndex(0);
        Combo8->setCurrentText("Z-Value");
    }
    Text1->clear();
    Text2->clear();
    // This has to come before Geometrytype_Click below, which would empty the classes that are to
    // be kept.
    if (keepClasses_ && !classes.empty()) return;
    currow = 1;
    // The box is editable, so a geometry name that is not among its items is still shown as text.
    // An unknown or empty geometry becomes "Select Type", which OK refuses, so the user has to
    // choose. Setting the text sends no activated signal, hence the direct call to
    // Geometrytype_Click below.
    Geometrytype->setCurrentText(dataset_.geometry != "Unknown (any)" && !dataset_.geometry.empty()
                                     ? q(dataset_.geometry)
                                     : QStringLiteral("Select Type"));
    Combo5->setCurrentText("2");
    Geometrytype_Click();
}

// Starts the grid afresh for the geometry now shown: new headers, no rows filled, no classes, and
// currow back at 1. Classes made for one geometry can't be carried over, because writeGridRow
// gives the same column another meaning for another kind.
void kmlOptions::Geometrytype_Click() {
    static const QStringList point{"Icon", "Icon Color", "Icon Scale", "Icon Capacity", "Label Field",
                                   "Label Color", "Label Scale", "Label Capacity", "SQL"};
    // Padded to nine entries like the others: setHorizontalHeaderLabels changes only as many
    // headers as it is given, so a shorter list would leave labels of the previous geometry
    // standing.
    static const QStringList line{"Line Color", "Line Width", "Line Capacity", "SQL", "", "", "", "", ""};
    static const QStringList poly{"Line Color", "Line Width", "Line Capacity", "Area Color", "Area Type",
                                  "Area Capacity", "SQL", "", ""};
    // Remembered so that the activated handler can tell a real change from a mere loss of focus,
    // which must not wipe the classes.
    gridGeometry_ = Geometrytype->currentText();
    const GeomKind kind = orv::geometryKind(s(Geometrytype->currentText()));
    if (kind == GeomKind::Point || kind == GeomKind::Other) ImageCombo3->setEnabled(true);
    MSFlexGrid1->clearContents();
    MSFlexGrid1->setHorizontalHeaderLabels(kind == GeomKind::Line ? line : kind == GeomKind::Polygon ? poly : point);
    classes.clear();
    currow = 1;
}

// The class frame and the single icon picker exclude each other, since each class takes its icon
// from ImageCombo1 inside the frame.
void kmlOptions::setClassGroupEnabled(bool on) {
    Frame4->setEnabled(on);
    ImageCombo3->setEnabled(!on);
}

// Classes need a geometry first, as it decides the grid's columns and how Command13_Click builds
// and stores a class.
void kmlOptions::Option1_Click() {
    if (Option1[1]->isChecked()) {
        if (Geometrytype->currentText() == "Select Type") {
            orv::msgBox(this, kGeometryMessage);
            return;
        }
        setClassGroupEnabled(true);
    } else {
        setClassGroupEnabled(false);
    }
}

// Text4 is left out of the list because it depends on the Value button as well, and Option2_Click
// looks after it.
void kmlOptions::Check3_Click() {
    const bool on = Check3->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Option2[0]), static_cast<QWidget*>(Option2[1]), static_cast<QWidget*>(Combo8),
                       static_cast<QWidget*>(Combo9), static_cast<QWidget*>(Check2)})
        w->setEnabled(on);
    // style() reads the tick even when the box is disabled, so without this extrude would still be
    // 1 after 3D is switched off.
    if (!on) Check2->setChecked(false);
}

// Going back to Attribute also empties the value, so no old height is left for style() to pass on.
void kmlOptions::Option2_Click() {
    if (Option2[1]->isChecked()) {
        Text4->setEnabled(true);
    } else {
        Text4->setEnabled(false);
        Text4->clear();
    }
}

// Only the enabled state changes; the numbers stay, and style() passes them on together with
// useRegion, which says whether the option is ticked.
void kmlOptions::Check1_Click() {
    const bool on = Check1->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Label40), static_cast<QWidget*>(Label41), static_cast<QWidget*>(Label43),
                       static_cast<QWidget*>(Label35), static_cast<QWidget*>(VScroll7), static_cast<QWidget*>(VScroll9),
                       static_cast<QWidget*>(VScroll10), static_cast<QWidget*>(VScroll11)})
        w->setEnabled(on);
}

// Adds one criterion, made from field, operator and value, to the statement. An empty criterion
// with an error text is reported; one without a text ends the step quietly.
void kmlOptions::Command9_Click() {
    if (Combo2->currentText().isEmpty() || Text1->text().isEmpty() || Combo4->currentText().isEmpty()) return;
    std::string error;
    const std::string crit = orv::whereCriterion(s(Combo4->currentText()), s(Combo2->currentText()), s(Text1->text()), error);
    if (crit.empty()) {
        if (!error.empty()) orv::msgBox(this, q(error));
        return;
    }
    // The first criterion stands alone, and each later one must follow an operator. With "A" in
    // the box, adding "B" is refused; after And the box ends in " And " and "B" is accepted.
    const QString stmt = Text2->toPlainText();
    if (stmt.isEmpty()) {
        Text2->setPlainText(q(crit));
    } else if (stmt.endsWith(" And ") || stmt.endsWith(" Or ")) {
        Text2->setPlainText(stmt + " " + q(crit));
    } else {
        orv::msgBox(this, "Please add 'And' or 'Or' Operator to the query first");
        return;
    }
    // An earlier check counted records for the shorter statement and says nothing about this one.
    verified = false;
}

// "And" and "Or": the operator is appended once, never twice in a row.
void kmlOptions::appendOperator(const QString& op) {
    const QString t = Text2->toPlainText();
    // Five characters are the length of " And " and also cover the four of " Or ", so a second
    // press right after either operator does nothing. An empty statement takes no operator, as
    // there is nothing to join.
    if (t.isEmpty() || t.right(5).contains("And") || t.right(5).contains("Or")) return;
    Text2->setPlainText(t + op);
    verified = false;
}

void kmlOptions::Command3_Click() { appendOperator(" And "); }

void kmlOptions::Command4_Click() { appendOperator(" Or "); }

// Clears more than the statement: Geometrytype_Click also empties the grid and drops every class
// added so far.
void kmlOptions::Command6_Click() {
    Text1->clear();
    Text2->clear();
    verified = false;
    Geometrytype_Click();
}

void kmlOptions::Command15_Click() {
    const std::string where = s(Text2->toPlainText());
    if (where.empty()) return;
    // Cleared first, so each early return below leaves the statement unverified; only a count
    // above zero sets the flag.
    verified = false;
    const std::string path = orv::joinPath(dataset_.projdir, dataset_.completerfilename);
    orv::CountResult n = orv::countMatching(path, dataset_.imagename, where);
    if (!n.ok) {
        // the statement stays for the user to mend
        orv::msgBox(this, q(n.error));
        return;
    }
    // A statement that runs but finds nothing is thrown away, unlike one that fails, because a
    // class without records would draw nothing.
    if (n.count == 0) {
        orv::msgBox(this, q("The Specified Query parameters did not match any record in the file [" +
                            dataset_.completerfilename + "]. Please change the parameters and try again."));
        Text2->clear();
        Text1->clear();
        return;
    }
    orv::msgBox(this, QString::number(n.count) + " records match the specified Query parameters.");
    verified = true;
}

// The column numbers must agree with the header lists in Geometrytype_Click. Lines and polygons
// put the label field one column past SQL, under a blank header. A kind that is neither point nor
// line is written as a polygon, so the caller filters out Other beforehand.
void kmlOptions::writeGridRow(int row, const orv::StyleClass& c, GeomKind kind) {
    // The table takes ownership of the item and deletes the one it replaces, so nothing has to be
    // freed here.
    auto text = [&](int col, const std::string& t) { MSFlexGrid1->setItem(row, col, new QTableWidgetItem(q(t))); };
    auto colour = [&](int col, std::uint32_t v) {
        auto* item = new QTableWidgetItem;
        item->setBackground(QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
        MSFlexGrid1->setItem(row, col, item);
    };
    if (kind == GeomKind::Point) {
        text(0, c.iconFile);
        colour(1, c.iconColor);
        text(2, c.iconScale);
        text(3, c.iconOpacity);
        text(4, c.labelField);
        colour(5, c.labelColor);
        text(6, c.labelScale);
        text(7, c.labelOpacity);
        text(8, c.where);
    } else {
        colour(0, c.lineColor);
        text(1, c.lineWidth);
        text(2, c.lineOpacity);
        if (kind == GeomKind::Line) {
            text(3, c.where);
            text(4, c.labelField);
        } else {
            colour(3, c.areaColor);
            text(4, c.areaType);
            text(5, c.areaOpacity);
            text(6, c.where);
            text(7, c.labelField);
        }
    }
}

// Turns the current controls and the statement into the next class. The cheap checks come first,
// then the count against the dataset, and only after that are the grid, classes and currow
// changed, so a refusal leaves the stored classes as they were.
void kmlOptions::Command13_Click() {
    // Counts from 1 and names the next free row, so the grid is written at r - 1. It advances
    // together with classes: after two classes it is 3.
    const int r = currow;
    if (r <= 0 || r > kGridRows) return;
    if (Text2->toPlainText().isEmpty() || Combo3->currentText().isEmpty() || Combo5->currentText().isEmpty()) return;
    // Combo5 caps the number of classes: with "2" chosen, rows 1 and 2 pass and row 3 is refused.
    // Typed text without a leading number counts as 0 and refuses even the first.
    if (orv::VbVal(s(Combo5->currentText())) < r) return;
    // The count is run again even if the user has just pressed Verify, so the result applies to
    // the statement being stored. Its message box appears here too.
    Command15_Click();
    if (!verified) return;
    const GeomKind kind = orv::geometryKind(s(Geometrytype->currentText()));
    if (kind != GeomKind::Other) {
        if (kind == GeomKind::Polygon && Combo6->currentText().isEmpty()) {
            orv::msgBox(this, "Please Select the Area Type!");
            return;
        }
        // Combo3 holds "name:type" items, and the class needs only the name: "NAME:String" is
        // stored as NAME.
        const std::string item = s(Combo3->currentText());
        const size_t colon = item.find(':');
        if (colon == std::string::npos) return;
        const int icon = ImageCombo1->currentIndex();
        // With nothing selected the index is -1, which must not reach List2; the class then gets
        // an empty icon name.
        const std::string classIcon = icon >= 0 ? List2()[icon] : std::string();
        // style() takes a snapshot of the controls, so colours and scales changed later affect the
        // classes added afterwards and not this one.
        orv::StyleClass c = orv::classFromStyle(style(), kind, s(Text2->toPlainText()), item.substr(0, colon), classIcon);
        writeGridRow(r - 1, c, kind);
        classes.push_back(c);
        currow = r + 1;
    }
    Combo2->setCurrentText("");
    // With no field and no operator selected, Command9_Click returns at once until the user
    // chooses both for the next class.
    Combo4->setCurrentIndex(-1);
    Text1->clear();
    Text2->clear();
    verified = false;
}

// Each refusal returns with the dialog still open and the flag unwritten, so the user can complete
// the entry and press OK again.
void kmlOptions::Command39_Click() {
    if (Geometrytype->currentText() == "Select Type") {
        orv::msgBox(this, kGeometryMessage);
        return;
    }
    if (Check2->isChecked() && Combo9->currentText().isEmpty()) {
        orv::msgBox(this, "Please select the Altitude mode!");
        return;
    }
    if (Option2[1]->isChecked() && Text4->text().isEmpty()) {
        orv::msgBox(this, "Please select the Altitude value!");
        return;
    }
    // Written before accept(), so the flag already holds its value when the dialog finishes.
    if (wanttocancel_) *wanttocancel_ = "0";
    accept();
}

void kmlOptions::Command37_Click() { reject(); }

// Cancel, Escape and the close box all arrive here through QDialog, so setting the flag in this
// override covers each of them.
void kmlOptions::reject() {
    if (wanttocancel_) *wanttocancel_ = "1";
    unload_ = true;
    QDialog::reject();
}

// The label texts are set as well as the bars, because a bar already at its default sends no
// valueChanged and would not rewrite its label.
void kmlOptions::resetStyle() {
    for (orv::ColourSwatch* l : {Label14, Label11, Label30, Label31}) setLabelColour(l, 0xFFFFFF);
    for (QScrollBar* b : {VScroll1, VScroll2, VScroll6}) b->setValue(29);
    for (QLabel* l : {Label21, Label15, Label26}) l->setText("1.1");
    for (QScrollBar* b : {VScroll3, VScroll4, VScroll5, VScroll8}) b->setValue(0);
    for (QLabel* l : {Label23, Label17, Label24, Label37}) l->setText("100");
    Combo6->setCurrentText("Filled");
    // These positions go with the texts below: 10000 - 9872 is 128, and 10000 itself shows as -1.
    VScroll10->setValue(9872);
    VScroll11->setValue(9872);
    VScroll9->setValue(9872);
    VScroll7->setValue(10000);
    Label43->setText("128");
    Label41->setText("128");
    Label40->setText("128");
    Label35->setText("-1");
}

void kmlOptions::Command36_Click() {
    ImageCombo1->setCurrentIndex(kIconDefault);
    ImageCombo3->setCurrentIndex(kIconDefault);
    Command6_Click();
    currow = 1;
    // neither mode button stays selected; the conversion then runs a single symbol
    modeGroup_->setExclusive(false);
    // An exclusive group won't let its checked button be unchecked, so exclusivity is lifted
    // around these two lines and restored after them.
    Option1[0]->setChecked(false);
    Option1[1]->setChecked(false);
    modeGroup_->setExclusive(true);
    // Unchecking from code sends no clicked signal, so Option1_Click doesn't run and the class
    // frame has to be closed here.
    setClassGroupEnabled(false);
    resetStyle();
}

void kmlOptions::Command29_Click() {
    orv::Opener::instance().open(orv::helpPagePath());
}

// Copies the controls as they stand, without checking them; the checks are in Command39_Click.
// Scales, widths and opacities are passed on as the texts of their labels. With neither mode
// button checked, as after Reset All, classesMode is false.
orv::VectorKmlStyle kmlOptions::style() const {
    orv::VectorKmlStyle st;
    st.geometryType = s(Geometrytype->currentText());
    st.classesMode = Option1[1]->isChecked();
    st.nameField = s(Combo1->currentText());
    // The name comes from iconsel, which the picker's handler fills, and not from the picker's
    // index.
    st.iconFile = iconsel;
    st.iconColor = labelColour(Label14);
    st.labelColor = labelColour(Label11);
    st.lineColor = labelColour(Label30);
    st.areaColor = labelColour(Label31);
    st.iconScale = s(Label21->text());
    st.labelScale = s(Label15->text());
    st.lineWidth = s(Label26->text());
    st.iconOpacity = s(Label23->text());
    st.labelOpacity = s(Label17->text());
    st.lineOpacity = s(Label24->text());
    st.areaOpacity = s(Label37->text());
    st.areaType = s(Combo6->currentText());
    st.enable3D = Check3->isChecked();
    st.heightFromValue = !Option2[0]->isChecked();
    st.heightField = s(Combo8->currentText());
    st.heightValue = s(Text4->text());
    st.altitudeMode = s(Combo9->currentText());
    st.extrude = Check2->isChecked() ? 1 : 0;
    st.useRegion = Check1->isChecked();
    st.minLodPixels = s(Label40->text());
    st.maxLodPixels = s(Label35->text());
    st.minFadeExtent = s(Label43->text());
    st.maxFadeExtent = s(Label41->text());
    st.classCount = s(Combo5->currentText());
    // The classes go along even in single-symbol mode, so classesMode has to be consulted before
    // they are used.
    st.classes = classes;
    return st;
}

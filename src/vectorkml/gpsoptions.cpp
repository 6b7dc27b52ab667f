/*
 * Builds the dialog in which the user sets colours, scales, opacities and icons for waypoints,
 * routes and tracks, and turns its contents into a GpsKmlStyle. The constructor creates the
 * controls, lays them out in three frames, connects them and only then loads the start values,
 * because the connections are what fill the value texts. A moved scroll bar rewrites its text and
 * a chosen picture rewrites a hidden name field; gpsKmlStyle reads those texts and fields, never
 * the bars or picture lists. Accepting keeps the values for the next showing, while rejecting
 * loads the start values again.
 */
#include "gpsoptions.h"

#include "common/formhelpers.h"
#include "common/seams.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orv {

namespace {

// A bar position, not a scale: (40 - 29) / 10 gives 1.1. The opacity bars start at 0 because 100 -
// 0 gives 100.
constexpr int kScaleStart = 29;   // "1.1"
constexpr int kOpacityStart = 0;  // "100"
// Picture numbers count from 1, as in gpsIconPicture, so a list index is one less: 86 is index 85.
constexpr int kWaypointPicture = 86;
constexpr int kTrackPicture = 85;

// The object name lets findChild reach the control by the same name as its member. The parent
// given here owns it until a layout moves it into a group box.
template <class T> T* named(QWidget* parent, const char* name) {
    T* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The position grows downwards while the shown value falls, so moving the thumb up raises the
// value. Single and page steps are both 1, which makes a click in the trough as fine as one on an
// arrow.
QScrollBar* bar(QWidget* parent, const char* name, int maximum) {
    auto* b = new ValueBar(Qt::Vertical, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, maximum);
    b->setSingleStep(1);
    b->setPageStep(1);
    // The value text follows a dragged thumb only when it is released.
    b->setTracking(false);
    b->setFixedSize(17, 26);
    return b;
}

QLabel* valueText(QWidget* parent, const char* name) {
    auto* l = named<QLabel>(parent, name);
    l->setFixedWidth(34);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

// One section ("Label", "Icon", "Line") of a style frame.
struct Section {
    QGroupBox* box;
    QGridLayout* grid;
    int row = 0;
};

// The group box has no parent yet. The caller must add it to a layout, which hands it to the
// widget that layout belongs to.
Section section(const QString& title) {
    Section s{new QGroupBox(title), nullptr};
    s.grid = new QGridLayout(s.box);
    s.grid->setContentsMargins(6, 4, 6, 4);
    s.grid->setVerticalSpacing(2);
    return s;
}

// The colour box spans the two columns that valueRow uses for its text and its bar, so the rows
// line up. Each call takes the next free row, so the order of calls is the order on screen.
void colourRow(Section& s, GpsColorBox* box) {
    box->setFixedSize(40, 17);
    s.grid->addWidget(new QLabel(QStringLiteral("color:")), s.row, 0);
    s.grid->addWidget(box, s.row, 1, 1, 2);
    ++s.row;
}

void valueRow(Section& s, const QString& caption, QLabel* text, QScrollBar* b) {
    s.grid->addWidget(new QLabel(caption), s.row, 0);
    s.grid->addWidget(text, s.row, 1);
    s.grid->addWidget(b, s.row, 2);
    ++s.row;
}

QComboBox* pictureCombo(QWidget* parent, const char* name) {
    auto* c = named<QComboBox>(parent, name);
    addIconPictures(c, static_cast<int>(gpsIconNames().size()));
    return c;
}

GpsColor fromQColor(const QColor& c) { return GpsColor{c.red(), c.green(), c.blue()}; }

} // namespace

// ---- pictures -------------------------------------------------------------

QPixmap gpsIconPicture(int n) {
    static std::vector<QPixmap> cache;
    const auto& names = gpsIconNames();
    if (n < 1 || n > static_cast<int>(names.size())) return QPixmap();
    // The cache gets its full size once and does not grow later, so the reference taken below
    // stays valid while the picture is drawn.
    if (cache.empty()) cache.resize(names.size());
    QPixmap& pm = cache[static_cast<size_t>(n - 1)];
    if (!pm.isNull()) return pm;

    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted on
    // it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const std::string& name = names[static_cast<size_t>(n - 1)];
    if (name == "waypoint") {
        // A pin.
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(16, 14), QPointF(16, 30));
        p.setBrush(QColor(250, 200, 20));
        p.drawEllipse(QPointF(16, 9), 7, 7);
    } else if (name == "track") {
        // Points joined by a path.
        p.setPen(QPen(QColor(40, 90, 220), 2.5));
        QPainterPath path(QPointF(4, 26));
        path.cubicTo(QPointF(12, 4), QPointF(20, 30), QPointF(28, 6));
        p.drawPath(path);
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::black, 1));
        for (QPointF pt : {QPointF(4, 26), QPointF(16, 17), QPointF(28, 6)}) p.drawEllipse(pt, 3, 3);
    } else {
        // "iconNN.png": a round marker with the number; "iconNNl.png": the
        // same marker above a label bar.
        std::string digits;
        // Only the digits directly after the first four characters count. "icon12l.png" leaves
        // "12l.png", so digits is "12" and the character at 4 + 2 = 6 is the "l" that asks for the
        // label bar.
        for (char c : name.substr(4))
            if (c >= '0' && c <= '9') digits += c;
            else break;
        const bool withLabel = name.size() > 4 + digits.size() && name[4 + digits.size()] == 'l';
        const int num = std::stoi(digits.empty() ? std::string("0") : digits);
        // Steps of 37 degrees give neighbouring numbers clearly different hues, and the remainder
        // keeps the hue below 360: number 9 gives 333, number 10 gives 370 and so 10.
        const QColor fill = QColor::fromHsv((num * 37) % 360, 200, 220);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(fill);
        const QRectF marker = withLabel ? QRectF(6, 1, 20, 20) : QRectF(3, 3, 26, 26);
        p.drawEllipse(marker);
        QFont f = p.font();
        f.setPixelSize(withLabel ? 10 : 12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(marker, Qt::AlignCenter, QString::fromStdString(digits));
        if (withLabel) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2, 23, 28, 7));
        }
    }
    // Painting must be finished before the image is converted. Assigning to pm also fills the
    // cache slot, because pm is a reference to it.
    p.end();
    pm = QPixmap::fromImage(img);
    return pm;
}

// The items carry a picture and no text, so an item is known only by its index: item i shows
// picture i + 1.
void addIconPictures(QComboBox* combo, int count) {
    combo->setIconSize(QSize(32, 32));
    for (int n = 1; n <= count; ++n) combo->addItem(QIcon(gpsIconPicture(n)), QString());
    combo->setMaxVisibleItems(8);
}

// ---- dialog ---------------------------------------------------------------

GPSOptions::GPSOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GPSOptions"));
    setWindowTitle(QStringLiteral("GPS Export Settings"));
    setModal(true);

    iconsel = named<QLineEdit>(this, "iconsel");
    routeicon = named<QLineEdit>(this, "routeicon");
    trackicon = named<QLineEdit>(this, "trackicon");
    List2 = named<QListWidget>(this, "List2");
    // These fields stay hidden and serve as storage: the three edits hold the chosen icon names
    // and List2 holds all names in picture order. The element type is spelled out because the
    // pointers are of different classes.
    for (QWidget* hidden : std::initializer_list<QWidget*>{iconsel, routeicon, trackicon, List2}) hidden->hide();
    ImageCombo1 = pictureCombo(this, "ImageCombo1");
    ImageCombo2 = pictureCombo(this, "ImageCombo2");
    ImageCombo3 = pictureCombo(this, "ImageCombo3");

    Label14 = named<GpsColorBox>(this, "Label14");
    Label2 = named<GpsColorBox>(this, "Label2");
    Label50 = named<GpsColorBox>(this, "Label50");
    Label11 = named<GpsColorBox>(this, "Label11");
    Label3 = named<GpsColorBox>(this, "Label3");
    Label51 = named<GpsColorBox>(this, "Label51");
    Label48 = named<GpsColorBox>(this, "Label48");
    Label70 = named<GpsColorBox>(this, "Label70");

    Label21 = valueText(this, "Label21"), Label38 = valueText(this, "Label38"), Label61 = valueText(this, "Label61");
    VScroll1 = bar(this, "VScroll1", 40), VScroll7 = bar(this, "VScroll7", 40), VScroll13 = bar(this, "VScroll13", 40);
    Label23 = valueText(this, "Label23"), Label40 = valueText(this, "Label40"), Label63 = valueText(this, "Label63");
    VScroll3 = bar(this, "VScroll3", 100), VScroll9 = bar(this, "VScroll9", 100), VScroll15 = bar(this, "VScroll15", 100);
    Label15 = valueText(this, "Label15"), Label9 = valueText(this, "Label9"), Label55 = valueText(this, "Label55");
    VScroll2 = bar(this, "VScroll2", 40), VScroll8 = bar(this, "VScroll8", 40), VScroll14 = bar(this, "VScroll14", 40);
    Label17 = valueText(this, "Label17"), Label33 = valueText(this, "Label33"), Label57 = valueText(this, "Label57");
    VScroll4 = bar(this, "VScroll4", 100), VScroll10 = bar(this, "VScroll10", 100), VScroll16 = bar(this, "VScroll16", 100);
    Label43 = valueText(this, "Label43"), Label66 = valueText(this, "Label66");
    VScroll12 = bar(this, "VScroll12", 40), VScroll18 = bar(this, "VScroll18", 40);
    Label41 = valueText(this, "Label41"), Label64 = valueText(this, "Label64");
    VScroll11 = bar(this, "VScroll11", 100), VScroll17 = bar(this, "VScroll17", 100);

    Command39 = named<QPushButton>(this, "Command39");
    Command39->setText(QStringLiteral("OK"));
    Command36 = named<QPushButton>(this, "Command36");
    Command36->setText(QStringLiteral("Reset All"));
    Command29 = named<QPushButton>(this, "Command29");
    Command29->setText(QStringLiteral("Help"));
    Command37 = named<QPushButton>(this, "Command37");
    Command37->setText(QStringLiteral("Cancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them. Here Enter does not close the dialog by accident.
    for (QPushButton* b : {Command39, Command36, Command29, Command37}) b->setAutoDefault(false);

    // Layout: three frames side by side; the waypoints frame is shorter and
    // the buttons stand beneath it.
    struct KindControls {
        GpsColorBox *labelColor, *iconColor, *lineColor;
        QLabel *labelScale, *labelOpacity, *iconScale, *iconOpacity, *lineWidth, *lineOpacity;
        QScrollBar *labelScaleBar, *labelOpacityBar, *iconScaleBar, *iconOpacityBar, *lineWidthBar, *lineOpacityBar;
        QComboBox* pictures;
    };
    // Tab goes through the frames from left to right, each from top to
    // bottom, then along the buttons.
    std::vector<QWidget*> tabOrder;
    // Builds one frame and also appends its controls to tabOrder, so the order of the calls below
    // sets the tab order: tracks, routes, waypoints.
    auto frame = [&tabOrder](const QString& title, const KindControls& k) {
        tabOrder.insert(tabOrder.end(), {k.labelColor, k.labelScaleBar, k.labelOpacityBar, k.iconColor,
                                         k.iconScaleBar, k.iconOpacityBar});
        if (k.lineColor) tabOrder.insert(tabOrder.end(), {k.lineColor, k.lineWidthBar, k.lineOpacityBar});
        tabOrder.push_back(k.pictures);
        auto* box = new QGroupBox(title);
        auto* v = new QVBoxLayout(box);
        Section label = section(QStringLiteral("Label"));
        colourRow(label, k.labelColor);
        valueRow(label, QStringLiteral("Scale:"), k.labelScale, k.labelScaleBar);
        valueRow(label, QStringLiteral("Capacity:"), k.labelOpacity, k.labelOpacityBar);
        v->addWidget(label.box);
        Section icon = section(QStringLiteral("Icon"));
        colourRow(icon, k.iconColor);
        valueRow(icon, QStringLiteral("Scale:"), k.iconScale, k.iconScaleBar);
        valueRow(icon, QStringLiteral("Capacity:"), k.iconOpacity, k.iconOpacityBar);
        v->addWidget(icon.box);
        // A null lineColor means the kind has no line style. The waypoints frame passes null for
        // all its line controls, and this test, like the one for the tab order, keeps them from
        // being used.
        if (k.lineColor) {
            Section line = section(QStringLiteral("Line"));
            colourRow(line, k.lineColor);
            valueRow(line, QStringLiteral("Width:"), k.lineWidth, k.lineWidthBar);
            valueRow(line, QStringLiteral("Capacity:"), k.lineOpacity, k.lineOpacityBar);
            v->addWidget(line.box);
        }
        v->addWidget(new QLabel(QStringLiteral("Icon Style")));
        v->addWidget(k.pictures);
        return box;
    };
    auto* outer = new QGroupBox(QStringLiteral("Symbol / Style / Color "));
    auto* row = new QHBoxLayout(outer);
    row->addWidget(frame(QStringLiteral("Tracks Style"),
                         {Label51, Label50, Label70, Label55, Label57, Label61, Label63, Label66, Label64, VScroll14,
                          VScroll16, VScroll13, VScroll15, VScroll18, VScroll17, ImageCombo3}),
                   0, Qt::AlignTop);
    row->addWidget(frame(QStringLiteral("Routes Style"),
                         {Label3, Label2, Label48, Label9, Label33, Label38, Label40, Label43, Label41, VScroll8, VScroll10,
                          VScroll7, VScroll9, VScroll12, VScroll11, ImageCombo2}),
                   0, Qt::AlignTop);
    auto* wptColumn = new QVBoxLayout;
    wptColumn->addWidget(frame(QStringLiteral("WayPoints Style"),
                               {Label11, Label14, nullptr, Label15, Label17, Label21, Label23, nullptr, nullptr, VScroll2,
                                VScroll4, VScroll1, VScroll3, nullptr, nullptr, ImageCombo1}));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Command39, Command36, Command29, Command37}) buttons->addWidget(b);
    wptColumn->addLayout(buttons);
    wptColumn->addStretch(1);
    row->addLayout(wptColumn);
    auto* top = new QVBoxLayout(this);
    top->addWidget(outer);
    // The buttons go in after the three frames have added their controls, which puts them last in
    // the tab order.
    tabOrder.insert(tabOrder.end(), {Command39, Command36, Command29, Command37});
    chainTabOrder(tabOrder);

    // Scroll bars rewrite their texts; the line bars of either frame set
    // the texts of both.
    auto scale = [this](QScrollBar* b, std::initializer_list<QLabel*> texts) {
        // The handler runs long after this call, when the array behind the initializer list is
        // gone, so it captures its own copy of the pointers.
        std::vector<QLabel*> t(texts);
        connect(b, &QScrollBar::valueChanged, this, [t](int v) {
            for (QLabel* l : t) l->setText(QString::fromStdString(gpsScaleText(v)));
        });
    };
    auto opacity = [this](QScrollBar* b, std::initializer_list<QLabel*> texts) {
        std::vector<QLabel*> t(texts);
        connect(b, &QScrollBar::valueChanged, this, [t](int v) {
            for (QLabel* l : t) l->setText(QString::fromStdString(gpsOpacityText(v)));
        });
    };
    scale(VScroll1, {Label21}), scale(VScroll7, {Label38}), scale(VScroll13, {Label61});
    scale(VScroll2, {Label15}), scale(VScroll8, {Label9}), scale(VScroll14, {Label55});
    // Both width bars write to both texts, so the bar moved last decides the shared width and the
    // two frames show the same value. The line opacity bars below work the same way.
    scale(VScroll12, {Label43, Label66}), scale(VScroll18, {Label43, Label66});
    opacity(VScroll3, {Label23}), opacity(VScroll9, {Label40}), opacity(VScroll15, {Label63});
    opacity(VScroll4, {Label17}), opacity(VScroll10, {Label33}), opacity(VScroll16, {Label57});
    opacity(VScroll11, {Label41, Label64}), opacity(VScroll17, {Label41, Label64});

    // A picture chooses the icon name of the same position.
    auto pictures = [this](QComboBox* c, QLineEdit* name) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, name](int i) {
            // A combo box reports -1 when nothing is selected, and List2 is still empty while the
            // constructor runs this far; in both cases the name stays as it is.
            if (i >= 0 && i < List2->count()) name->setText(List2->item(i)->text());
        });
    };
    pictures(ImageCombo1, iconsel);
    pictures(ImageCombo2, routeicon);
    pictures(ImageCombo3, trackicon);

    // Label and icon colours belong to one kind alone, so they have no twin to update.
    for (GpsColorBox* b : {Label14, Label2, Label50, Label11, Label3, Label51})
        connect(b, &GpsColorBox::clicked, this, [this, b] { chooseColor(b, nullptr); });
    // Routes and tracks share one line colour, so each of the two boxes names the other as its
    // twin.
    connect(Label48, &GpsColorBox::clicked, this, [this] { chooseColor(Label48, Label70); });
    connect(Label70, &GpsColorBox::clicked, this, [this] { chooseColor(Label70, Label48); });

    connect(Command39, &QPushButton::clicked, this, &GPSOptions::Command39_Click);
    connect(Command37, &QPushButton::clicked, this, &GPSOptions::Command37_Click);
    connect(Command29, &QPushButton::clicked, this, &GPSOptions::Command29_Click);
    connect(Command36, &QPushButton::clicked, this, &GPSOptions::Command36_Click);

    // The names must be in the list before loadValues selects pictures, because the picture
    // handler looks them up by index.
    for (const auto& n : gpsIconNames()) List2->addItem(QString::fromStdString(n));
    loadValues();
    // The dialog keeps the size its layout asks for, and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Puts every control back to its start value. The constructor calls it once all connections exist,
// and reject calls it to drop changes.
void GPSOptions::loadValues() {
    for (GpsColorBox* b : {Label14, Label2, Label50, Label11, Label3, Label51, Label48, Label70}) b->setColor(Qt::white);
    for (QScrollBar* b : {VScroll1, VScroll7, VScroll13, VScroll2, VScroll8, VScroll14, VScroll12, VScroll18}) {
        b->setValue(kScaleStart);
        // setValue sends no signal when the value does not change. A new opacity bar already
        // stands at 0, so without this extra signal its text would stay empty and gpsKmlStyle
        // would return an empty opacity. When the value does change, the text is just written
        // twice.
        emit b->valueChanged(kScaleStart);
    }
    for (QScrollBar* b : {VScroll3, VScroll9, VScroll15, VScroll4, VScroll10, VScroll16, VScroll11, VScroll17}) {
        b->setValue(kOpacityStart);
        emit b->valueChanged(kOpacityStart);
    }
    ImageCombo1->setCurrentIndex(kWaypointPicture - 1);
    ImageCombo2->setCurrentIndex(kTrackPicture - 1);
    ImageCombo3->setCurrentIndex(kTrackPicture - 1);
    // The names are also set directly, because selecting a picture that is already current sends
    // no signal.
    iconsel->setText(QStringLiteral("waypoint"));
    routeicon->setText(QStringLiteral("track"));
    trackicon->setText(QStringLiteral("track"));
}

// Collects the style from what the dialog shows. Scales and opacities are taken as the label
// texts, already formatted by the bar handlers, so the result matches the display exactly, for
// example "1.1" and "100".
GpsKmlStyle GPSOptions::gpsKmlStyle() const {
    // The icon controls come before the label controls in this parameter list, the reverse of the
    // order in the frames. Several parameters share a type, so the compiler does not catch a
    // mix-up.
    auto kind = [](QLineEdit* name, GpsColorBox* icon, QLabel* iconScale, QLabel* iconOpacity, GpsColorBox* label,
                   QLabel* labelScale, QLabel* labelOpacity) {
        GpsKindStyle k;
        k.iconName = name->text().toStdString();
        k.iconColor = fromQColor(icon->color());
        k.iconScale = iconScale->text().toStdString();
        k.iconOpacity = iconOpacity->text().toStdString();
        k.labelColor = fromQColor(label->color());
        k.labelScale = labelScale->text().toStdString();
        k.labelOpacity = labelOpacity->text().toStdString();
        return k;
    };
    GpsKmlStyle s;
    s.waypoint = kind(iconsel, Label14, Label21, Label23, Label11, Label15, Label17);
    s.route = kind(routeicon, Label2, Label38, Label40, Label3, Label9, Label33);
    s.track = kind(trackicon, Label50, Label61, Label63, Label51, Label55, Label57);
    // Routes and tracks share the line style of the routes frame.
    s.line.color = fromQColor(Label48->color());
    s.line.width = Label43->text().toStdString();
    s.line.opacity = Label41->text().toStdString();
    return s;
}

// The twin follows only when the box reports a choice, so a dialog closed without one leaves both
// colours alone. A null twin is allowed.
void GPSOptions::chooseColor(GpsColorBox* box, GpsColorBox* twin) {
    if (box->chooseColor(this) && twin) twin->setColor(box->color());
}

void GPSOptions::Command39_Click() { accept(); }

void GPSOptions::Command37_Click() { reject(); }

// The signal goes out before the dialog closes, with "0" for accepted and "1" in reject. The
// values are left as they are, so gpsKmlStyle can be read afterwards and the next showing starts
// from them.
void GPSOptions::accept() {
    emit wanttocancel(QStringLiteral("0"));
    QDialog::accept();
}

// Cancel, Escape and the close box: the changes are dropped and the next
// showing starts from the load values.
void GPSOptions::reject() {
    emit wanttocancel(QStringLiteral("1"));
    QDialog::reject();
    // Loading comes after the signal and the closing, so a directly connected receiver of "1"
    // still sees the edited values, while code that runs after reject gets the start values.
    loadValues();
}

void GPSOptions::Command29_Click() {
    Opener::instance().open(helpPagePath());
}

void GPSOptions::Command36_Click() {
    for (GpsColorBox* b : {Label14, Label2, Label50, Label11, Label3, Label51, Label48, Label70}) b->setColor(Qt::white);
}

// Placement belongs here and not in the constructor, because the dialog object can be shown again
// and is then placed anew.
void GPSOptions::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    placeAtTopCentre(this);
}

} // namespace orv

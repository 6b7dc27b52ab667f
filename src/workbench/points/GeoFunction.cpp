/*
 * Lays out the calculator dialog and runs three independent groups of calculations: bearing and
 * distance between two points, the destination reached from a point, and twelve unit conversions.
 * Each click handler reads text from its input boxes, passes it to orv::Geofunc or
 * orv::UNIT_CONVERTER and writes the answer into read-only boxes. When input is unusable, the
 * group's results are emptied before a message appears, so an old answer never stands beside new
 * input. The boxes hold all the working data; the dialog is hidden rather than destroyed on Close
 * and emptied at its next showing.
 */
#include "GeoFunction.h"
#include "geofunc.h"
#include "resultboxes.h"
#include "unitconv.h"
#include "common/formhelpers.h"
#include "common/numtext.h"
#include "common/seams.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Read-only boxes are the results: the user can select and copy from them, and the handlers can
// still set or clear them.
QLineEdit* box(QWidget* parent, const char* name, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& tip = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

// A frame with labelled rows: label, box, unit.
QGroupBox* frame(const QString& title, std::initializer_list<std::tuple<QString, QLineEdit*, QString>> rows) {
    // The group starts without a parent. Adding an edit to its grid moves that edit from the
    // dialog into the group, and the group itself joins the dialog when its row is added to the
    // root layout.
    auto* g = new QGroupBox(title);
    auto* grid = new QGridLayout(g);
    int r = 0;
    for (const auto& [label, edit, unit] : rows) {
        grid->addWidget(new QLabel(label), r, 0);
        grid->addWidget(edit, r, 1);
        if (!unit.isEmpty()) grid->addWidget(new QLabel(unit), r, 2);
        ++r;
    }
    return g;
}

const QString kTypeMismatch = QStringLiteral("Error Number 13 Type mismatch");

// The numbers of a panel's input boxes, each given with its name. When one
// holds no number, the panel's results are emptied, the message names that
// box, and the result is empty.
std::optional<std::vector<double>> panelInput(QWidget* parent,
                                              std::initializer_list<std::pair<const QLineEdit*, const char*>> in,
                                              std::initializer_list<QLineEdit*> results) {
    std::vector<double> v;
    // Stops at the first bad box, so only one message appears per click. The numbers keep the
    // order of the list, and callers pick them out by position.
    for (const auto& [box, name] : in) {
        const auto n = orv::UNIT_CONVERTER::parseNumber(box->text().toStdString());
        if (!n) {
            // The results are emptied before the message box opens, so no stale answer stands
            // behind it.
            orv::clearResults(results);
            orv::msgBox(parent, kTypeMismatch + QStringLiteral(" - ") +
                                    orv::badInputText(QString::fromLatin1(name), box->text(),
                                                      QStringLiteral("\"%1\" is no number").arg(box->text())));
            return std::nullopt;
        }
        v.push_back(*n);
    }
    return v;
}

} // namespace

// Gives the most precise text that fits: it starts at 15 significant digits and drops one at a
// time. With width 8, 123.456789 is too long at 15 digits (10 characters) and still too long at 8
// digits ("123.45679"), and is returned at 7 digits as "123.4568".
std::string GeoFunction::fitText(double v, size_t width) {
    for (int prec = 15; prec >= 1; --prec) {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, prec);
        std::string s(buf, res.ptr);
        // to_chars writes a small "e" for the exponent; the boxes show a capital one. The length
        // does not change, so the width test below still holds.
        for (char& c : s)
            if (c == 'e') c = 'E';
        if (s.size() <= width) return s;
    }
    // Reached when even one digit is too long for the width, as with -1E-10 in three characters.
    // The text is then longer than asked for, but the value is not cut to a wrong number.
    return orv::fmtG15(v);
}

GeoFunction::GeoFunction(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GeoFunction"));
    setWindowTitle(QStringLiteral("ORV Pro - Geographic Calculator"));

    InY = box(this, "InY");
    InX = box(this, "InX");
    OutY = box(this, "OutY");
    OutX = box(this, "OutX");
    BearingA = box(this, "BearingA", true);
    Text7 = box(this, "Text7", true);
    Text3 = box(this, "Text3");
    Text4 = box(this, "Text4");
    Text8 = box(this, "Text8");
    Text9 = box(this, "Text9");
    Text6 = box(this, "Text6", true);
    Text5 = box(this, "Text5", true);

    Command32 = button(this, "Command32", QStringLiteral("Go"), QStringLiteral("Start Translation"));
    Command5 = button(this, "Command5", QStringLiteral("Clear"), QStringLiteral("Clear All"));
    Command2 = button(this, "Command2", QStringLiteral("Go"), QStringLiteral("Start Translation"));
    Command3 = button(this, "Command3", QStringLiteral("Clear"), QStringLiteral("Clear All"));
    Command4 = button(this, "Command4", QStringLiteral("Clear All"));
    Command29 = button(this, "Command29", QStringLiteral("Help"));
    Command37 = button(this, "Command37", QStringLiteral("Close"));

    auto* root = new QVBoxLayout(this);

    auto* course = new QHBoxLayout;
    course->addWidget(frame(QStringLiteral("Point One "), {{QStringLiteral("Latitude Y:"), InY, {}}, {QStringLiteral("Longitude X:"), InX, {}}}));
    course->addWidget(frame(QStringLiteral("Point Two "), {{QStringLiteral("Latitude Y:"), OutY, {}}, {QStringLiteral("Longitude X:"), OutX, {}}}));
    course->addWidget(frame(QStringLiteral("Bearing / Distance"),
                            {{QStringLiteral("Bearing:"), BearingA, QStringLiteral("Degrees")},
                             {QStringLiteral("Distance:"), Text7, QStringLiteral("Miles")}}));
    course->addWidget(Command32);
    course->addWidget(Command5);
    root->addLayout(course);

    auto* dest = new QHBoxLayout;
    dest->addWidget(frame(QStringLiteral("Point One "), {{QStringLiteral("Latitude Y:"), Text3, {}}, {QStringLiteral("Longitude X:"), Text4, {}}}));
    dest->addWidget(frame(QStringLiteral("Bearing / Distance"),
                          {{QStringLiteral("Bearing:"), Text8, QStringLiteral("Degrees")},
                           {QStringLiteral("Distance:"), Text9, QStringLiteral("Miles")}}));
    // Here Text6 is the latitude and Text5 the longitude, so the numbers run against the order on
    // screen. Command2_Click fills them in this same assignment.
    dest->addWidget(frame(QStringLiteral("Point Two "), {{QStringLiteral("Latitude Y:"), Text6, {}}, {QStringLiteral("Longitude X:"), Text5, {}}}));
    dest->addWidget(Command2);
    dest->addWidget(Command3);
    root->addLayout(dest);

    // A caption's position is the index that its button passes to UNIT_CONVERTER::convert, so
    // button 8 must stay "FEET >> METERS" for as long as conversion 8 does that. Reordering the
    // captions alone would mislabel the results.
    static const char* captions[12] = {"DEGREES >> DECIMAL", "DECIMAL >> DEGREES", "DEGREES >> RADIANS",
                                       "RADIANS >> DEGREES", "DEGREES >> GRADS",   "GRADS >> DEGREES",
                                       "DECIMAL >> GRADS",   "GRADS >> DECIMAL",   "FEET >> METERS",
                                       "METERS >> FEET",     "METERS >> MILES",    "MILES >> METERS"};
    auto* units = new QGroupBox(QStringLiteral(" UNITS CONVERSION "));
    units->setObjectName(QStringLiteral("Frame_units"));
    auto* grid = new QGridLayout(units);
    for (int i = 0; i < 12; ++i) {
        Text1[i] = box(units, "Text1");
        // Replaces the name that box gave to all twelve, so each can be found by its own: Text1_0
        // to Text1_11. The buttons and result boxes are renamed in the same way.
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        COMMAND1[i] = button(units, "COMMAND1", QString::fromLatin1(captions[i]));
        COMMAND1[i]->setObjectName(QStringLiteral("COMMAND1_%1").arg(i));
        Text2[i] = box(units, "Text2", true);
        Text2[i]->setObjectName(QStringLiteral("Text2_%1").arg(i));
        // One row per conversion, top to bottom in index order.
        grid->addWidget(Text1[i], i, 0);
        grid->addWidget(COMMAND1[i], i, 1);
        grid->addWidget(Text2[i], i, 2);
        // The index is captured by value because the loop variable no longer exists when a button
        // is clicked.
        connect(COMMAND1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    root->addWidget(units);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Command4);
    bottom->addWidget(Command29);
    bottom->addWidget(Command37);
    root->addLayout(bottom);

    // Tab goes through each panel as it is read: its boxes, then its buttons.
    std::vector<QWidget*> tabOrder{InY, InX, OutY, OutX, BearingA, Text7, Command32, Command5,
                                   Text3, Text4, Text8, Text9, Text6, Text5, Command2, Command3};
    // Within a conversion row the order is input, button, result, then on to the next row.
    for (int i = 0; i < 12; ++i) tabOrder.insert(tabOrder.end(), {Text1[i], COMMAND1[i], Text2[i]});
    tabOrder.insert(tabOrder.end(), {Command4, Command29, Command37});
    // Done after the layouts are complete: the frames belong to the dialog's window only once
    // their rows are in the root layout, and Qt can order only widgets that share a window.
    orv::chainTabOrder(tabOrder);
    InY->setFocus(); // where the calculator opens

    connect(Command32, &QPushButton::clicked, this, &GeoFunction::Command32_Click);
    connect(Command5, &QPushButton::clicked, this, &GeoFunction::Command5_Click);
    connect(Command2, &QPushButton::clicked, this, &GeoFunction::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &GeoFunction::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &GeoFunction::Command4_Click);
    connect(Command29, &QPushButton::clicked, this, &GeoFunction::Command29_Click);
    connect(Command37, &QPushButton::clicked, this, &GeoFunction::Command37_Click);
}

// Close only hides this object, so the values of the last use would still be in the boxes. Each
// panel has its own clear handler, and all three are needed to empty the whole dialog.
void GeoFunction::showEvent(QShowEvent* e) {
    // The calculator always opens empty.
    Command5_Click();
    Command3_Click();
    Command4_Click();
    QDialog::showEvent(e);
    // Its first showing puts it at the top of the screen, centred across it.
    if (!placed_) {
        // Set once and not reset, so later showings do not move the dialog back from where the
        // user put it.
        placed_ = true;
        orv::placeAtTopCentre(this);
    }
}

// Needs all four coordinates. panelInput has already emptied the results and told the user when it
// returns nothing, so the handler simply leaves.
void GeoFunction::Command32_Click() {
    const auto v = panelInput(this,
                              {{InY, "Point One, Latitude Y"},
                               {InX, "Point One, Longitude X"},
                               {OutY, "Point Two, Latitude Y"},
                               {OutX, "Point Two, Longitude X"}},
                              {BearingA, Text7});
    if (!v) return;
    const double lat1 = (*v)[0], lon1 = (*v)[1], lat2 = (*v)[2], lon2 = (*v)[3];
    try {
        // Both values are computed before either box is written, so an exception from the second
        // call cannot leave a new bearing beside an old distance.
        const double c = orv::Geofunc::GreatCircleCourse(lat1, lon1, lat2, lon2);
        const double d = orv::Geofunc::GreatCircleDistance(lat1, lon1, lat2, lon2);
        BearingA->setText(QString::fromStdString(fitText(c)));
        Text7->setText(QString::fromStdString(fitText(d)));
    } catch (const std::exception& ex) {
        // The boxes may still hold the answer to an earlier click, which would not match the
        // points now entered.
        orv::clearResults({BearingA, Text7});
        orv::msgBox(this, QStringLiteral("Error Number 11 ") + QString::fromStdString(ex.what()));
    }
}

// Works out latitude and longitude in two separate calls, which must receive the same four numbers
// to describe one point. The bearing is in degrees and the distance in miles, as the panel's
// labels say.
void GeoFunction::Command2_Click() {
    const auto v = panelInput(this,
                              {{Text3, "Point One, Latitude Y"},
                               {Text4, "Point One, Longitude X"},
                               {Text8, "Bearing"},
                               {Text9, "Distance"}},
                              {Text6, Text5});
    if (!v) return;
    const double lat = (*v)[0], lon = (*v)[1], course = (*v)[2], dist = (*v)[3];
    // Shown with fmtG15 rather than shortened by fitText as in the first panel, so the text can be
    // wider than the box.
    Text6->setText(QString::fromStdString(orv::fmtG15(orv::Geofunc::DestinationLatitude(lat, lon, course, dist))));
    Text5->setText(QString::fromStdString(orv::fmtG15(orv::Geofunc::DestinationLongitude(lat, lon, course, dist))));
    // Long results show from their start.
    Text6->setCursorPosition(0);
    Text5->setCursorPosition(0);
}

// The bounds test protects the arrays of twelve boxes, since the index is used on them directly.
void GeoFunction::Command1_Click(int index) {
    if (index < 0 || index > 11) return;
    // The text goes over unparsed, unlike in the two upper panels: convert judges the input itself
    // and reports trouble through ok and error.
    auto r = orv::UNIT_CONVERTER::convert(index, Text1[static_cast<size_t>(index)]->text().toStdString());
    if (!r.ok) {
        // Only this row's result is emptied. The input stays for the user to correct, and the
        // other eleven rows are untouched.
        orv::clearResults({Text2[static_cast<size_t>(index)]});
        orv::msgBox(this, QString::fromStdString(r.error));
        return;
    }
    Text2[static_cast<size_t>(index)]->setText(QString::fromStdString(orv::trim(r.text)));
    Text2[static_cast<size_t>(index)]->setCursorPosition(0);
}

void GeoFunction::Command5_Click() {
    // Clears inputs and results together; clear also works on the read-only boxes, because
    // read-only stops only the user's editing.
    for (auto* e : {InX, InY, OutX, OutY, BearingA, Text7}) e->clear();
}

void GeoFunction::Command3_Click() {
    for (auto* e : {Text3, Text4, Text5, Text6, Text8, Text9}) e->clear();
}

// Despite the button's caption "Clear All", this empties the twelve conversion rows only; the two
// upper panels have their own Clear buttons.
void GeoFunction::Command4_Click() {
    for (int i = 0; i < 12; ++i) {
        Text1[static_cast<size_t>(i)]->clear();
        Text2[static_cast<size_t>(i)]->clear();
    }
}

void GeoFunction::Command29_Click() {
    orv::Opener::instance().open(orv::helpPagePath());
}

// Hiding keeps the object and its placed_ flag, which is why showEvent has to do the clearing.
void GeoFunction::Command37_Click() { hide(); }

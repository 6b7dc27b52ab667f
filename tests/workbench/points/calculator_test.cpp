/*
 * Checks the calculator at three levels: the Geofunc formulas, the text conversions of
 * UNIT_CONVERTER, and the GeoFunction window that shows both kinds of result. The formulas are
 * compared with GeodSolve, run as an outside program on a sphere of radius 1, so the GeodSolve
 * command must be on the path. The window tests fill the boxes, click the buttons and read the
 * result boxes and recorded messages, so their steps build on each other and must stay in order.
 * The last test checks only the placing and the Tab order of the units panel.
 */
#include "workbench/points/GeoFunction.h"
#include "workbench/points/geofunc.h"
#include "workbench/points/unitconv.h"
#include "common/numtext.h"
#include "fakes.h"
#include "tabchain.h"
#include "testutil.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace orv;

namespace {
// A nautical mile is taken as one minute of arc, and half a circle has 180 * 60 = 10800 minutes.
// So 60 miles give pi / 180 radians, which is one degree.
constexpr double kRadPerNm = Geofunc::kPi / 10800.0;

// GeodSolve on a unit sphere; returns its output numbers.
std::vector<double> geodSolve(const std::vector<std::string>& flags, const std::string& input) {
    std::string out;
    // With radius 1 and flattening 0, GeodSolve's distances are arc lengths in radians. The input
    // goes through the shell inside single quotes, so it must not contain one itself.
    std::vector<std::string> argv = {"sh", "-c", "echo '" + input + "' | GeodSolve -e 1 0 -p 15"};
    for (const auto& f : flags) argv[2] += " " + f;
    // An ASSERT cannot be used in a function that returns a value, so a failed run is only noted
    // here and the callers stop on the number count.
    EXPECT_EQ(orvtest::runProgram(argv, &out), 0);
    std::istringstream in(out);
    // Reading ends at the first word that is no number, so unexpected output leaves a short list,
    // which the callers' check for three numbers catches.
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

// Takes the shorter way round the circle: 179 and -179 are 358 apart by subtraction, but min(358,
// 2) gives 2. Without it, -180 and 180, the same meridian, would count as a full turn apart.
double lonDiff(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}
} // namespace

TEST(Geofunc, CourseAndDistanceMatchGeodesicsOnASphere) {
    struct Case { double lat1, lon1, lat2, lon2; };
    const Case cases[] = {{0, 0, 0, 1},   {0, 1, 0, 0},    {10, 20, -30, 40},  {-45, 170, -40, -170},
                          {51.5, -0.1, 40.7, -74}, {-33.9, 18.4, 35.7, 139.7}, {89, 0, 89, 90}, {9, 5, 10, 6}};
    for (const auto& c : cases) {
        // The -i flag asks for the inverse problem: two points in, then the azimuth at the first,
        // the azimuth at the second and the distance out. The middle number is not needed.
        auto g = geodSolve({"-i"}, orvtest::numText(c.lat1) + " " + orvtest::numText(c.lon1) + " " +
                                       orvtest::numText(c.lat2) + " " + orvtest::numText(c.lon2));
        ASSERT_EQ(g.size(), 3u);
        // GeodSolve gives azimuths from -180 to 180, the calculator courses from 0 to 360, so -90
        // has to become 270 before comparing.
        double azi = g[0] < 0 ? g[0] + 360 : g[0];
        EXPECT_NEAR(Geofunc::GreatCircleCourse(c.lat1, c.lon1, c.lat2, c.lon2), azi, 1e-6) << c.lat1 << " " << c.lon1;
        EXPECT_NEAR(Geofunc::GreatCircleDistance(c.lat1, c.lon1, c.lat2, c.lon2) * kRadPerNm, g[2], 1e-9);
    }
    // The calculator's own examples.
    EXPECT_NEAR(Geofunc::GreatCircleCourse(0, 0, 0, 1), 90, 1e-9);
    EXPECT_NEAR(Geofunc::GreatCircleCourse(0, 1, 0, 0), 270, 1e-9);
    EXPECT_NEAR(Geofunc::GreatCircleDistance(0, 0, 0, 1), 60, 1e-7);
    // Along one meridian the course must be exactly 0 or 180, hence no tolerance. Two equal points
    // count as due south and raise no error.
    EXPECT_EQ(Geofunc::GreatCircleCourse(10, 5, 20, 5), 0);
    EXPECT_EQ(Geofunc::GreatCircleCourse(20, 5, 10, 5), 180);
    EXPECT_EQ(Geofunc::GreatCircleCourse(3, 3, 3, 3), 180);
    EXPECT_EQ(Geofunc::GreatCircleDistance(3, 3, 3, 3), 0);
    // Opposite points are joined by endless great circles, and at a pole every direction is the
    // same, so neither has a course to return.
    EXPECT_THROW(Geofunc::GreatCircleCourse(0, 0, 0, 180), Geofunc::NavError);
    EXPECT_THROW(Geofunc::GreatCircleCourse(90, 0, 10, 10), Geofunc::NavError);
}

TEST(Geofunc, DestinationMatchesGeodesicsIncludingSouthAndPole) {
    struct Case { double lat, lon, course, dist; };
    const Case cases[] = {
        {10, 20, 170, 1200},  // ends in the southern hemisphere
        {10, 20, 0, 600},   {10, 20, 180, 600}, {80, 20, 0, 1200}, // over the pole
        {0, 179, 90, 120},  {-40, -60, 45, 3000}, {60, 10, 300, 5000}, {-10, 0, 10, 2000},
    };
    for (const auto& c : cases) {
        // Without -i the input is latitude, longitude, azimuth and distance, and the output starts
        // with the latitude and longitude reached.
        auto g = geodSolve({}, orvtest::numText(c.lat) + " " + orvtest::numText(c.lon) + " " + orvtest::numText(c.course) +
                                   " " + orvtest::numText(c.dist * kRadPerNm));
        ASSERT_EQ(g.size(), 3u);
        EXPECT_NEAR(Geofunc::DestinationLatitude(c.lat, c.lon, c.course, c.dist), g[0], 1e-7) << c.lat << "/" << c.course;
        EXPECT_NEAR(lonDiff(Geofunc::DestinationLongitude(c.lat, c.lon, c.course, c.dist), g[1]), 0, 1e-7);
    }
    // 1200 miles are 20 degrees of arc. At course 170 about 19.7 of them go south, which takes
    // latitude 10 to about -9.7.
    EXPECT_NEAR(Geofunc::DestinationLatitude(10, 20, 170, 1200), -9.7, 0.01);
    EXPECT_NEAR(Geofunc::DestinationLongitude(0, 179, 90, 120), -179, 1e-9);
    // Of the 20 degrees, 10 reach the pole and 10 run down the far side, on meridian 20 - 180 =
    // -160.
    EXPECT_NEAR(Geofunc::DestinationLongitude(80, 20, 0, 1200), -160, 1e-9);
    // Any start longitude the box accepts comes back into -180..180 at once.
    EXPECT_NEAR(Geofunc::DestinationLongitude(0, 540, 90, 60), -179, 1e-9);
    // Near 1e20 neighbouring doubles are 16384 apart, so no exact longitude can be expected, only
    // the range. Taking off 360 again and again would leave such a number unchanged and never end.
    const double far = Geofunc::DestinationLongitude(10, 1e20, 90, 60);
    EXPECT_TRUE(far >= -180 && far <= 180) << far;
}

TEST(UnitConverter, ConversionsTable) {
    struct Case { int index; std::string in, out; };
    // The index picks the conversion. 45 30 15.5 is 45 + 30/60 + 15.5/3600 = 45.5043055555556.
    // Going back, the sign must survive zero degrees ("-0 30 0"), and seconds that round to 60
    // must carry, so 10.9999999999 becomes "11 0 0".
    const Case cases[] = {
        {0, "45 30 15.5", "45.5043055555556"}, {0, "45:30:15.5", "45.5043055555556"},
        {0, "120 30 00", "120.5"},  {0, "-12 30 00", "-12.5"},
        {0, "", "0"},                          {1, "45.5", "45 30 0"},
        {1, "-0.5", "-0 30 0"},                {1, "0", "0 0 0"},
        {1, "10.9999999999", "11 0 0"},        {2, "90 00 00", "1.5707963267949"},
        {3, "3.14159265358979", "180 0 0"},    {4, "90", "100"},
        {5, "100", "90 0 0"},                  {5, "", "0 0 0"},
        {6, "90", "100"},                      {7, "100", "90"},
        {8, "1", "0.3048"},                    {9, "0.3048", "1"},
        {10, "1000", "0.621371192"},           {11, "1", "1609.34400061469"},
    };
    for (const auto& c : cases) {
        auto r = UNIT_CONVERTER::convert(c.index, c.in);
        ASSERT_TRUE(r.ok) << c.index << " '" << c.in << "': " << r.error;
        EXPECT_EQ(trim(r.text), c.out) << c.index << " '" << c.in << "'";
    }
    // Empty text counts as zero for indexes 0 and 5 but is refused by 11, and a fourth part after
    // the seconds is refused as well.
    for (auto [index, in] : std::vector<std::pair<int, std::string>>{{10, "abc"}, {11, ""}, {9, "abc"}, {0, "1 2 3 4"}}) {
        auto r = UNIT_CONVERTER::convert(index, in);
        EXPECT_FALSE(r.ok) << index << " '" << in << "'";
        EXPECT_EQ(r.error, "Error Number 13 Type mismatch");
    }
}

TEST(GeoFunctionWindow, PanelsComputeClearAndReportErrors) {
    orvtest::ScriptedDialogs dialogs;
    GeoFunction w;
    w.show();
    w.InY->setText("0");
    w.InX->setText("0");
    w.OutY->setText("0");
    w.OutX->setText("1");
    QTest::mouseClick(w.Command32, Qt::LeftButton);
    EXPECT_EQ(w.BearingA->text(), "90");
    // The box holds a number shortened to at most 10 characters, so it is compared by value and
    // not as text.
    EXPECT_NEAR(w.Text7->text().toDouble(), 60, 1e-7);
    EXPECT_LE(w.Text7->text().size(), 10);

    // A tiny number keeps its exponent within the box's width.
    EXPECT_EQ(GeoFunction::fitText(1.23456789012345e-05), "1.2346E-05");

    // A failed calculation leaves no earlier result beside the new input,
    // in any panel; the message names the box.
    w.InY->setText("abc");
    QTest::mouseClick(w.Command32, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages,
              QStringList({"Error Number 13 Type mismatch - Point One, Latitude Y: \"abc\" is no number"}));
    EXPECT_EQ(w.BearingA->text(), "");
    EXPECT_EQ(w.Text7->text(), "");

    w.Text3->setText("10");
    w.Text4->setText("20");
    w.Text8->setText("170");
    w.Text9->setText("1200");
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_TRUE(w.Text6->text().startsWith("-9.70")) << w.Text6->text().toStdString();

    w.Text9->clear();
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.last(), "Error Number 13 Type mismatch - Distance: the box is empty");
    EXPECT_EQ(w.Text6->text(), "");
    EXPECT_EQ(w.Text5->text(), "");

    w.Text1[0]->setText("45:30:15.5");
    QTest::mouseClick(w.COMMAND1[0], Qt::LeftButton);
    EXPECT_EQ(w.Text2[0]->text(), "45.5043055555556");
    w.Text1[8]->setText("1");
    QTest::mouseClick(w.COMMAND1[8], Qt::LeftButton);
    EXPECT_EQ(w.Text2[8]->text(), "0.3048");
    // A number in the user's own form is taken too: "1,5" where the
    // locale writes a decimal comma, a type mismatch elsewhere.
    w.Text1[8]->setText("1,5");
    // Taken before the click, so that the decimal comma branch can show that no message was added;
    // there 1.5 * 0.3048 gives 0.4572.
    const int before = dialogs.messages.size();
    QTest::mouseClick(w.COMMAND1[8], Qt::LeftButton);
    if (QLocale::system().decimalPoint() == QStringLiteral(",")) {
        EXPECT_EQ(dialogs.messages.size(), before);
        EXPECT_EQ(w.Text2[8]->text(), "0.4572");
    } else {
        EXPECT_EQ(dialogs.messages.last(), "Error Number 13 Type mismatch");
        EXPECT_EQ(w.Text2[8]->text(), "");
    }
    // A semicolon is no decimal mark in either branch above, so this input must fail whatever the
    // locale.
    w.Text1[8]->setText("1;5");
    QTest::mouseClick(w.COMMAND1[8], Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.last(), "Error Number 13 Type mismatch");
    EXPECT_EQ(w.Text2[8]->text(), "");
    EXPECT_EQ(w.Text2[0]->text(), "45.5043055555556");   // other rows keep theirs

    // The window is hidden and not destroyed, so the same object can be shown again, and it must
    // then come back with empty boxes.
    QTest::mouseClick(w.Command37, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    w.show();
    for (auto* e : {w.InX, w.InY, w.BearingA, w.Text6, w.Text1[0], w.Text2[0]}) EXPECT_TRUE(e->text().isEmpty());

    orvtest::RecordingOpener opener;
    QTest::mouseClick(w.Command29, Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].endsWith("ORVHelp.html"));
}

// The units panel is one column of twelve rows, top to bottom in index
// order; Tab goes through each row's box, button and result in that order,
// after the two panels above it, their boxes before their buttons.
TEST(GeoFunctionWindow, UnitRowsStandInOneColumnInIndexOrder) {
    GeoFunction w;
    w.show();
    // Lets the pending layout work run, as the positions read below are not settled before it.
    QApplication::processEvents();
    // Positions are taken relative to the window, since those relative to a parent could not be
    // compared between widgets in different frames.
    auto at = [&w](QWidget* c) { return c->mapTo(&w, QPoint(0, 0)); };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(at(w.Text1[i]).x(), at(w.Text1[0]).x());
        EXPECT_EQ(at(w.COMMAND1[i]).y(), at(w.Text1[i]).y());
        EXPECT_EQ(at(w.Text2[i]).y(), at(w.Text1[i]).y());
        EXPECT_LT(at(w.Text1[i]).x(), at(w.COMMAND1[i]).x());
        EXPECT_LT(at(w.COMMAND1[i]).x(), at(w.Text2[i]).x());
        if (i > 0) EXPECT_GT(at(w.Text1[i]).y(), at(w.Text1[i - 1]).y());
    }
    EXPECT_LE(w.sizeHint().height(), 1024 - 80) << "fits a 1280 x 1024 screen";

    const QStringList order = orvtest::walkTabChain(&w).forward;
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.first(), "InY");
    EXPECT_LT(order.indexOf("Text7"), order.indexOf("Command32"));
    EXPECT_LT(order.indexOf("Command3"), order.indexOf("Text1_0"));
    for (int i = 0; i < 12; ++i) {
        // A missing name gives -1, and the button would then have to be at 0, where InY stands, so
        // a row without its box still fails.
        const int box = static_cast<int>(order.indexOf(QStringLiteral("Text1_%1").arg(i)));
        EXPECT_EQ(order.indexOf(QStringLiteral("COMMAND1_%1").arg(i)), box + 1) << i;
        EXPECT_EQ(order.indexOf(QStringLiteral("Text2_%1").arg(i)), box + 2) << i;
        // Together with the two checks above, this makes the twelve rows one unbroken run of 36
        // stops.
        if (i > 0) EXPECT_EQ(order.indexOf(QStringLiteral("Text2_%1").arg(i - 1)), box - 1) << i;
    }
}

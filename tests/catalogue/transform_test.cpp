/*
 * Checks point transformation against the cs2cs program and pins how definitions and bad input are
 * reported. For the comparison, a point goes once as numbers through cs2cs and once as text
 * through transformPointText, and the two results must agree within a tolerance in the target's
 * unit. The other tests cover the geographic check, longitude-first order and failures, including
 * one on a transformer that has already succeeded. The comparison needs cs2cs to be runnable.
 */
#include "catalogue/transform.h"
#include "common/numtext.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const char* kWgs84 = "+proj=longlat +ellps=WGS84 +datum=WGS84 +no_defs";
const char* kUtm33 = "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs";
const char* kGgrs87 =
    "+proj=tmerc +lat_0=0 +lon_0=24 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80 "
    "+towgs84=-199.87,74.79,246.62,0,0,0,0 +units=m +no_defs";
// Seven datum parameters: three shifts in metres, three rotations in arc-seconds and a scale in
// parts per million.
const char* kBng =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
    "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs";
// A sphere (a equals b), with the null grid keeping PROJ from shifting the datum, so WGS84
// latitudes are used on the sphere as they are.
const char* kMercator =
    "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
    "+nadgrids=@null +wktext +no_defs";

// Each "+key=value" has to reach cs2cs as an argument of its own, so definitions are split at
// white space.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    return w;
}

// What cs2cs makes of the point (z = 1, as the point transformation uses).
bool cs2cs(const std::string& src, const std::string& dst, double x, double y, double& ox, double& oy) {
    orvtest::TempDir tmp("cs2cs");
    orvtest::writeFile(tmp.file("in.txt"), orv::fmtG15(x) + " " + orv::fmtG15(y) + " 1\n");
    // Fifteen significant digits leave eight decimals on a northing such as 5000000, finer than
    // the tolerance; the default output of cs2cs is coarser.
    std::vector<std::string> argv{"cs2cs", "-f", "%.15g"};
    for (auto& w : words(src)) argv.push_back(w);
    argv.push_back("+to");
    for (auto& w : words(dst)) argv.push_back(w);
    argv.push_back(tmp.file("in.txt"));
    std::string out;
    if (orvtest::runProgram(argv, &out) != 0) return false;
    std::istringstream in(out);
    // A point cs2cs cannot transform is printed as "*", which does not read as a number, so this
    // returns false. The z value after x and y is left unread.
    return static_cast<bool>(in >> ox >> oy);
}

// inX and inY must say the same as x and y, or the two sides transform different points: "45 30
// 00N" is 45 + 30/60 = 45.5.
struct Case {
    const char* name;
    const char* src;
    const char* dst;
    const char* inX;
    const char* inY;
    double x, y;  // the same point as numbers, for cs2cs
};

TEST(PointTransformation, AgreesWithCs2cs) {
    const Case cases[] = {
        {"wgs84 to utm33", kWgs84, kUtm33, "15.5", "45.25", 15.5, 45.25},
        {"angle text", kWgs84, kUtm33, "15 00 00E", "45 30 00N", 15.0, 45.5},
        {"utm33 to wgs84", kUtm33, kWgs84, "500000", "5000000", 500000, 5000000},
        {"ggrs87 to wgs84", kGgrs87, kWgs84, "476000", "4200000", 476000, 4200000},
        {"wgs84 to ggrs87", kWgs84, kGgrs87, "23.7", "37.98", 23.7, 37.98},
        {"bng to wgs84", kBng, kWgs84, "530000", "180000", 530000, 180000},
        {"wgs84 to mercator", kWgs84, kMercator, "-0.1275", "51.507", -0.1275, 51.507},
        {"mercator to wgs84", kMercator, kWgs84, "2600000", "4500000", 2600000, 4500000},
        {"bng to utm33", kBng, kUtm33, "530000", "180000", 530000, 180000},
        {"identity", kWgs84, kWgs84, "35.50", "33.40", 35.5, 33.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double ex = 0, ey = 0;
        ASSERT_TRUE(cs2cs(c.src, c.dst, c.x, c.y, ex, ey));
        orv::PointTextResult r = orv::transformPointText({c.src, c.dst, c.inX, c.inY});
        ASSERT_TRUE(r.ok) << r.detail;
        // The target decides the unit of the result: 1e-9 degrees is about a tenth of a millimetre
        // on the ground, 1e-6 metres a micrometre.
        const double tol = orv::isGeographic(c.dst) ? 1e-9 : 1e-6;
        EXPECT_NEAR(r.x, ex, tol);
        EXPECT_NEAR(r.y, ey, tol);
        EXPECT_EQ(r.outX, orv::fmtG15(r.x));
        EXPECT_EQ(r.outY, orv::fmtG15(r.y));
    }
    // The design values come back as they went in.
    orv::PointTextResult same = orv::transformPointText({kWgs84, kWgs84, "35.50", "33.40"});
    // The value is kept, not the spelling: "35.50" is read as 35.5 and written without the
    // trailing zero.
    EXPECT_EQ(same.outX, "35.5");
    EXPECT_EQ(same.outY, "33.4");
}

TEST(PointTransformation, GeographicTestLooksThroughBoundSystems) {
    const struct {
        const char* def;
        bool ok, geographic;
    } cases[] = {
        {kWgs84, true, true},
        {"+proj=longlat +ellps=intl +towgs84=-87,-98,-121,0,0,0,0 +no_defs", true, true},
        {kUtm33, true, false},
        {kGgrs87, true, false},
        {"EPSG:4326", true, true},
        {"EPSG:32633", true, false},
        {"+proj=nosuch +type=crs", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.def);
        orv::CrsCheck k = orv::checkCrs(c.def);
        EXPECT_EQ(k.ok, c.ok);
        // A definition that cannot be read also counts as not geographic, so only checkCrs tells a
        // bad definition from a projected one.
        EXPECT_EQ(orv::isGeographic(c.def), c.geographic);
        if (!k.ok) EXPECT_FALSE(k.error.empty());
    }
    // An authority code in latitude-first order still takes longitude first.
    orv::PointResult p = orv::transformPoint("EPSG:4326", "EPSG:32633", 15.0, 45.0);
    ASSERT_TRUE(p.ok);
    // Longitude 15 is the central meridian of zone 33, so the easting is exactly the false easting
    // of 500000; with the axes swapped it would not be.
    EXPECT_NEAR(p.x, 500000.0, 1e-6);
}

TEST(PointTransformation, FailuresAreErrorsNeverOldResults) {
    const struct {
        const char* name;
        orv::PointTextInput in;
    } cases[] = {
        {"bad source", {"+proj=nosuch", kWgs84, "1", "2"}},
        {"bad target", {kWgs84, "garbage", "1", "2"}},
        {"empty source", {"", kWgs84, "1", "2"}},
        {"projected non-number", {kUtm33, kWgs84, "500000m", "5000000"}},
        {"projected empty", {kUtm33, kWgs84, "", "5000000"}},
        {"bad angle", {kWgs84, kUtm33, "35 30 15 20", "45"}},
        {"outside the projection", {kWgs84, kUtm33, "10", "95"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orv::PointTextResult r = orv::transformPointText(c.in);
        EXPECT_FALSE(r.ok);
        // The error text is the same for every cause; what went wrong is told in detail.
        EXPECT_EQ(r.error, "Error in Transformation!");
        EXPECT_FALSE(r.detail.empty());
        EXPECT_TRUE(r.outX.empty() && r.outY.empty());
    }
    // A transformer that succeeded once reports the next bad point as a failure.
    orv::PointTransformer t(kWgs84, kMercator);
    ASSERT_TRUE(t.ok());
    EXPECT_TRUE(t.transform(10, 45).ok);
    // ok() speaks for the pair of definitions, the result's ok for one point: latitude 91 fails
    // although the transformer itself is good.
    orv::PointResult bad = t.transform(10, 91);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.empty());
}

} // namespace

// Colours and the rewrite of ogr2ogr's KML, for both layouts ogr2ogr has written.
#include "vectorkml/kmlcolor.h"
#include "vectorkml/ogrkml.h"

#include "testutil.h"
#include "vkml_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vkmltest;

TEST(KmlColor, OpacityAndChannelOrder) {
    struct Case {
        std::uint32_t colour;
        const char* opacity;
        const char* want;
    } cases[] = {
        {0xFFFFFF, "50", "80FFFFFF"},  // 127.5 rounds to the even 128
        {0xFFFFFF, "30", "4CFFFFFF"},  // 76.5 rounds to the even 76
        {0xFFFFFF, "10", "1AFFFFFF"},  // 25.5 rounds to 26
        {0x0000FF, "100", "FF0000FF"}, // pure red: aabbggrr
        {0xFFFFFF, "0", "00FFFFFF"},
        {0x123456, "100", "FF123456"},
        {0xFFFFFF, "abc", "00FFFFFF"}, // no number counts as 0
        {0x000000, "", "00000000"},
        {0xFFFFFF, "12.5 %", "20FFFFFF"}, // leading number, C locale
    };
    for (const auto& c : cases) EXPECT_EQ(orv::KmlColor(c.colour, c.opacity), c.want) << c.opacity;
}

namespace {

// A complete set of options with height and Region not switched on; each test changes only what it
// is about. The "&" in the folder name is there to check the escaping, and the capital in
// "Absolute" to check that KML's lower-case word is written.
orv::KmlRewriteOptions baseOptions() {
    orv::KmlRewriteOptions o;
    o.iconColor = "FFFFFFFF";
    o.iconScale = "1.1";
    o.iconFile = "icon55.png";
    o.labelColor = "FFFFFFFF";
    o.labelScale = "1.1";
    o.lineColor = "FF0000FF";
    o.lineWidth = "2";
    o.areaColor = "80FFFFFF";
    o.areaType = "Filled";
    o.folderName = "roads & rivers";
    o.altitudeMode = "Absolute";
    return o;
}

// The first file is the older layout. The height test picks it by index because its point carries
// a Z of its own.
const char* const kFixtures[] = {"tests/vectorkml/data/ogrkml_old.kml", "tests/vectorkml/data/ogrkml_gdal36.kml"};

} // namespace

// Both layouts: one placemark per part, heights from the attribute H of the
// placemark's own feature (0 for the feature without H), Region, styles.
TEST(RewriteOgrKml, BothLayoutsHeightsFromAttribute) {
    for (const char* rel : kFixtures) {
        SCOPED_TRACE(rel);
        orvtest::TempDir tmp;
        auto o = baseOptions();
        // heightFromAttribute is left at its default, and the heights below come from field H.
        o.heightOn = true;
        o.heightField = "H";
        o.regionWanted = true;
        o.north = 46;
        o.south = 45;
        o.east = 16;
        o.west = 14;
        o.minLodPixels = "128";
        o.maxLodPixels = "-1";
        o.minFadeExtent = "128";
        o.maxFadeExtent = "128";
        const std::string out = tmp.file("out.kml");
        auto r = orv::RewriteOgrKml(sourcePath(rel), out, o);
        ASSERT_TRUE(r.ok) << r.message;
        // One point, three parts of the multi line and two polygons.
        EXPECT_EQ(r.placemarks, 6);
        EXPECT_TRUE(wellFormed(out));
        const std::string text = orvtest::readFile(out);
        // rfind() with position 0 can match only at the very start, so this checks how the file
        // begins.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"", 0), 0u);
        EXPECT_EQ(countOf(text, "<Folder>"), 1);
        EXPECT_EQ(countOf(text, "<Style id=\"FEATURES\">"), 1);
        EXPECT_EQ(countOf(text, "<Style id=\"PFEATURES\">"), 1);
        EXPECT_NE(text.find("<Folder><name>roads &amp; rivers</name>\r\n    <Region>"), std::string::npos);
        EXPECT_NE(text.find("        <outline>0</outline>\r\n"), std::string::npos);
        EXPECT_EQ(countOf(text, "<altitudeMode>absolute</altitudeMode>"), 6);
        // Equal counts mean that each line feed follows a carriage return, so no line ends in a
        // bare one.
        EXPECT_EQ(countOf(text, "\n"), countOf(text, "\r\n"));
        EXPECT_NE(text.find("<b>H:</b> <i>22</i>"), std::string::npos); // attributes stay visible

        auto feats = readKml(out);
        ASSERT_EQ(feats.size(), 6u);
        const char* names[] = {"pt", "ml", "ml", "ml", "Name", "Name"};
        // One height per placemark: the three line parts repeat the 22 of their feature, and the
        // two polygons get 0.
        const double heights[] = {11, 22, 22, 22, 0, 0};
        for (size_t i = 0; i < feats.size(); ++i) {
            EXPECT_EQ(feats[i].name, names[i]) << i;
            // Without this check a placemark with no coordinates would pass, because the loop over
            // its points would not run.
            ASSERT_FALSE(feats[i].z.empty());
            for (size_t v = 0; v < feats[i].z.size(); ++v) {
                EXPECT_DOUBLE_EQ(feats[i].z[v], heights[i]) << i;
                // Longitudes near 15 and latitudes near 45 do not overlap, so swapped coordinates
                // would fail here.
                EXPECT_TRUE(feats[i].x[v] > 14 && feats[i].x[v] < 16 && feats[i].y[v] > 45 && feats[i].y[v] < 46);
            }
        }
        EXPECT_EQ(feats[0].geometryType, "POINT");
        EXPECT_EQ(feats[1].geometryType, "LINESTRING");
        EXPECT_EQ(feats[4].geometryType, "POLYGON");
        EXPECT_EQ(countOf(text, "<innerBoundaryIs>"), 1);
    }
}

// The height switches: off, the geometry's own Z, a constant; and which
// geometries get the altitude block.
TEST(RewriteOgrKml, HeightModesAndAltitudeBlock) {
    // The last column counts altitude blocks among the six placemarks. With height off only the
    // three line parts have one, and with it on all six do. An unknown mode writes none, yet the
    // constant 25 still reaches the coordinates.
    struct Case {
        bool on;
        bool fromAttribute;
        const char* field;
        const char* value;
        const char* mode;
        double pointZ;   // the old fixture's point is x,y,7
        int altitudeLines;
    } cases[] = {
        {false, true, "H", "", "Relative To Ground", 7, 3},      // only the three line parts
        {true, true, "Z-Value", "", "Relative To Ground", 7, 6}, // own Z kept, every part
        {true, false, "", "25", "Clamped to ground", 25, 6},
        {true, false, "", "25", "none of these", 25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        orvtest::TempDir tmp;
        auto o = baseOptions();
        o.heightOn = c.on;
        o.heightFromAttribute = c.fromAttribute;
        o.heightField = c.field;
        o.heightValue = c.value;
        o.altitudeMode = c.mode;
        // Set to 1 so that each altitude block holds one line that can be counted.
        o.extrude = 1;
        const std::string out = tmp.file("out.kml");
        ASSERT_TRUE(orv::RewriteOgrKml(sourcePath(kFixtures[0]), out, o).ok);
        const std::string text = orvtest::readFile(out);
        EXPECT_EQ(countOf(text, "<extrude>1</extrude>"), c.altitudeLines);
        auto feats = readKml(out);
        ASSERT_EQ(feats.size(), 6u);
        EXPECT_DOUBLE_EQ(feats[0].z.at(0), c.pointZ);
        // A constant height applies to the polygons as well as to the point.
        if (!c.fromAttribute) EXPECT_DOUBLE_EQ(feats[4].z.at(0), 25);
    }
}

TEST(RewriteOgrKml, AreaTypeAndClassLayout) {
    // The searched texts include line ends and indentation, because the class layout indents
    // deeper and has no Folder. "Filled" only switches the outline off and "Outlined" only the
    // fill. "Filled+Outlined" writes neither element, so PolyStyle closes right after its colour.
    struct Case {
        const char* type;
        bool classLayout;
        const char* present;
        const char* absent;
    } cases[] = {
        {"Filled", false, "\r\n        <outline>0</outline>\r\n", "<fill>"},
        {"Outlined", false, "\r\n        <fill>0</fill>\r\n", "<outline>"},
        {"Filled+Outlined", false, "<color>80FFFFFF</color>\r\n        </PolyStyle>", "<outline>"},
        {"Filled", true, "\r\n               <outline>0</outline>\r\n", "<fill>"},
        {"Outlined", true, "\r\n                 <fill>0</fill>\r\n", "\r\n<Folder>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        orvtest::TempDir tmp;
        auto o = baseOptions();
        o.areaType = c.type;
        o.classLayout = c.classLayout;
        ASSERT_TRUE(orv::RewriteOgrKml(sourcePath(kFixtures[1]), tmp.file("o.kml"), o).ok);
        const std::string text = orvtest::readFile(tmp.file("o.kml"));
        EXPECT_NE(text.find(c.present), std::string::npos);
        EXPECT_EQ(text.find(c.absent), std::string::npos);
        // baseOptions() asks for no Region, so none may be written.
        EXPECT_EQ(text.find("<Region>"), std::string::npos);
        EXPECT_NE(text.find("pal3/icon55.png</href>"), std::string::npos);
    }
}

TEST(RewriteOgrKml, BadSourcesLeaveTheTargetAlone) {
    orvtest::TempDir tmp;
    const std::string target = tmp.file("keep.kml");
    // The target already holds text, so a rewrite that opened it before reading its source would
    // be noticed.
    orvtest::writeFile(target, "earlier result");
    auto missing = orv::RewriteOgrKml(tmp.file("missing.kml"), target, baseOptions());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("missing.kml"), std::string::npos);
    // Breaks off inside the coordinates with every element still open, so the parser gets some way
    // before it fails.
    orvtest::writeFile(tmp.file("bad.kml"), "<kml><Document><Placemark><name>a</name><Point><coordinates>1,2");
    auto bad = orv::RewriteOgrKml(tmp.file("bad.kml"), target, baseOptions());
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.message.find("malformed"), std::string::npos);
    EXPECT_EQ(orvtest::readFile(target), "earlier result");
    // Makes sure the file is not there beforehand; the last check then shows that the failed
    // rewrite left no partial file.
    EXPECT_FALSE(orvtest::fileExists(tmp.file("new.kml")));
    EXPECT_FALSE(orv::RewriteOgrKml(tmp.file("bad.kml"), tmp.file("new.kml"), baseOptions()).ok);
    EXPECT_FALSE(orvtest::fileExists(tmp.file("new.kml")));
}

#include "superoverlay/projectkml.h"
#include "superoverlay/singleoverlay.h"

#include "kmlcheck.h"
#include "pyramid_fixture.h"
#include "testutil.h"

#include <gtest/gtest.h>

using namespace orv;
using orvtest::TempDir;

namespace {
const GeoBox kBox{-10.5, 40, 2.25, 51}; // west, south, east, north
}

// Byte for byte against the document written out by hand from its line
// tables; a file name with two dots is linked by its last one.
TEST(ProjectKml, GoldenDocument) {
    TempDir tmp("orv-project");
    orvtest::writeFile(tmp.file("a.b.kml"), "x");
    orvtest::writeFile(tmp.file("sheet1.kml"), "x");
    orvtest::writeFile(tmp.file("Default.kml"), "an older project document");
    // A file the program did not write is replaced only when the user agrees.
    std::vector<std::string> asked;
    const ProjectKmlResult r =
        WriteProjectKml(tmp.path(), "", "HIGH", kBox, {{tmp.file("a.b.tif"), ""}, {tmp.file("sheet1.tif"), ""}},
                        [&](const std::string& p, const std::string&) {
                            asked.push_back(p);
                            return true;
                        });
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(asked, std::vector<std::string>{tmp.file("Default.kml")});
    EXPECT_EQ(r.path, tmp.file("Default.kml"));
    std::string expected = orvtest::readFile(std::string(ORV_SOURCE_DIR) + "/tests/superoverlay/goldenproject/Default.kml");
    ASSERT_FALSE(expected.empty());
    for (size_t p; (p = expected.find("@D@")) != std::string::npos;) expected.replace(p, 3, tmp.path());
    EXPECT_EQ(orvtest::readFile(r.path), withKmlMark(expected, "the project Default"));
}

// Each row links the document its run actually wrote; rows without one are
// reported, not linked; names are escaped; low quality has minLodPixels 0.
TEST(ProjectKml, LinksWhatTheRowsProduced) {
    TempDir tmp("orv-project");
    orvtest::writeFile(tmp.file("small_.kml"), "x"); // written after a reprojection
    const ProjectKmlResult r = WriteProjectKml(tmp.path(), "Maps & Plans", "High", kBox,
                                               {{tmp.file("small.tif"), tmp.file("small_.kml")}, {tmp.file("failed.tif"), ""}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.path, tmp.file("Maps & Plans.kml"));
    EXPECT_EQ(r.rowsWithoutDocument, std::vector<std::string>{tmp.file("failed.tif")});
    EXPECT_NE(r.message.find(tmp.file("failed.tif")), std::string::npos);
    const std::string doc = orvtest::readFile(r.path);
    EXPECT_NE(doc.find("\r\n    <name>Maps &amp; Plans</name>\r\n"), std::string::npos);
    EXPECT_NE(doc.find("\r\n       <minLodPixels>0</minLodPixels>\r\n"), std::string::npos);
    EXPECT_NE(doc.find("<href>" + tmp.file("small_.kml") + "</href>"), std::string::npos);
    EXPECT_EQ(doc.find("failed"), std::string::npos);
    EXPECT_TRUE(orvtest::xmllintAccepts(r.path));
}

TEST(ProjectKml, RefusalsWriteNothing) {
    TempDir tmp("orv-project");
    const struct {
        const char* name;
        std::vector<ProjectRow> rows;
        const char* message;
    } cases[] = {
        {"Default", {}, "holds no dataset"},
        {"Default", {{tmp.file("gone.tif"), ""}}, "No dataset of the list produced"},
        {"../escape", {{tmp.file("gone.tif"), ""}}, "cannot be a file name"},
    };
    for (const auto& c : cases) {
        const ProjectKmlResult r = WriteProjectKml(tmp.path(), c.name, "HIGH", kBox, c.rows);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        EXPECT_TRUE(r.path.empty());
    }
    EXPECT_FALSE(orvtest::fileExists(tmp.file("Default.kml")));
}

// A project document at the name of a row's document would link itself in
// its place: refused, naming the row, even when a replace would be agreed.
TEST(ProjectKml, NeverTakesTheNameOfARowsDocument) {
    TempDir tmp("orv-project");
    const std::string row = withKmlMark("<kml/>\n", tmp.file("a.tif"));
    orvtest::writeFile(tmp.file("a.kml"), row);
    orvtest::writeFile(tmp.file("b.kml"), "x");
    const ProjectKmlResult r = WriteProjectKml(tmp.path(), "a", "LOW", kBox, {{tmp.file("a.tif"), ""}, {tmp.file("b.tif"), ""}},
                                               [](const std::string&, const std::string&) { return true; });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("would be the document of the row " + tmp.file("a.tif")), std::string::npos) << r.message;
    EXPECT_EQ(orvtest::readFile(tmp.file("a.kml")), row);
}

// A project over a 2048 super-overlay and a single overlay, written by the
// writers themselves: the checker follows every link into both.
TEST(ProjectKml, CheckerFollowsIntoEveryDataset) {
    TempDir tmp("orv-project");
    sotest::TestPyramid pyr;
    pyr.root = tmp.file("big");
    pyr.base = "big";
    pyr.top = sotest::Extent{50, 40, 20, 10};
    sotest::makeTiles(pyr);
    SuperOverlayInput big;
    big.projdir = tmp.path();
    big.imagename = "big";
    big.north = 50, big.south = 40, big.east = 20, big.west = 10;
    big.quality = "LOW";
    const SuperOverlayResult a = writeSuperOverlay2048(big);
    ASSERT_TRUE(a.ok) << a.message;

    orvtest::makeGeoTiff(tmp.file("small.tif"), 40, 40, 3, 20, 42, 0.05, 0.05, 4326);
    SingleOverlayInput small;
    small.epsgcode = "4326";
    small.projdir = tmp.path();
    small.projectimage = tmp.file("small.tif");
    small.imagename = "small";
    small.bands = " 3";
    small.west = 20, small.north = 42, small.east = 22, small.south = 40;
    const SingleOverlayResult b = writeSingleOverlay(small);
    ASSERT_TRUE(b.ok) << b.message;

    GeoBox box{10, 40, 22, 50};
    const ProjectKmlResult r =
        WriteProjectKml(tmp.path(), "proj", "LOW", box, {{tmp.file("big.tif"), ""}, {tmp.file("small.tif"), b.document}});
    ASSERT_TRUE(r.ok) << r.message;
    const auto rep = orvtest::checkProjectDocument(r.path, "LOW", [](const std::string&) { return 2048; });
    EXPECT_TRUE(rep.ok()) << rep.summary();
    EXPECT_EQ(rep.nodeDocuments, 85);
    EXPECT_EQ(rep.georeferencedTiles, 86);

    // A box that is not the union is caught.
    ASSERT_TRUE(WriteProjectKml(tmp.path(), "proj", "LOW", GeoBox{10, 40, 21, 50}, {{tmp.file("big.tif"), ""}}).ok);
    EXPECT_FALSE(orvtest::checkProjectDocument(r.path, "LOW", [](const std::string&) { return 2048; }).ok());
}

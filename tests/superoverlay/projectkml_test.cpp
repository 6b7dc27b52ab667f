#include "superoverlay/projectkml.h"

#include "kmlcheck.h"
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
    const ProjectKmlResult r =
        WriteProjectKml(tmp.path(), "", "HIGH", kBox, {{tmp.file("a.b.tif"), ""}, {tmp.file("sheet1.tif"), ""}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.path, tmp.file("Default.kml"));
    std::string expected = orvtest::readFile(std::string(ORV_SOURCE_DIR) + "/tests/superoverlay/goldenproject/Default.kml");
    ASSERT_FALSE(expected.empty());
    for (size_t p; (p = expected.find("@D@")) != std::string::npos;) expected.replace(p, 3, tmp.path());
    EXPECT_EQ(orvtest::readFile(r.path), expected);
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

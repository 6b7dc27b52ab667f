#include "superoverlay/singleoverlay.h"

#include "intake/rasteropen.h"

#include "fakes.h"
#include "kmlcheck.h"
#include "pyramid_fixture.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace orv;
using orvtest::TempDir;

namespace {

// A loaded raster as the main window describes it.
SingleOverlayInput loaded(const std::string& dir, const std::string& file, const std::string& epsg, int bands,
                          double w, double n, double e, double s) {
    SingleOverlayInput in;
    in.epsgcode = epsg;
    in.projdir = dir;
    in.projectimage = dir + "/" + file;
    in.imagename = fs::path(file).stem().string();
    in.bands = " " + std::to_string(bands);
    in.west = w;
    in.north = n;
    in.east = e;
    in.south = s;
    return in;
}

std::string between(const std::string& s, const std::string& a, const std::string& b) {
    const size_t i = s.find(a);
    if (i == std::string::npos) return {};
    const size_t j = s.find(b, i + a.size());
    return s.substr(i + a.size(), j - i - a.size());
}

} // namespace

TEST(SingleOverlay, InputFromTheDatasetCaptions) {
    DatasetInfo d;
    d.xmin = " 10.5";
    d.ymax = " 50";
    d.xmax = " 20.25";
    d.ymin = " -4E-05";
    d.bands = " 4";
    d.epsgcode = "4326";
    d.projdir = "/p";
    d.imagename = "pic";
    d.Projectimage = "/p/pic.tif";
    d.completerfilename = "pic.tif";
    const SingleOverlayInput in = singleOverlayInputFrom(d);
    EXPECT_EQ(in.west, 10.5);
    EXPECT_EQ(in.north, 50);
    EXPECT_EQ(in.east, 20.25);
    EXPECT_EQ(in.south, -4E-05);
    EXPECT_EQ(in.projectimage, "/p/pic.tif");
    EXPECT_EQ(in.imagename, "pic");
    EXPECT_EQ(in.bands, " 4");
}

// A raster in EPSG 4326 in a TIFF, JPEG, GIF or PNG file needs no tool: the
// document shows the file itself, byte for byte as the document table says.
TEST(SingleOverlay, GoldenDocumentWithoutTool) {
    orvtest::RecordingOpener opener;
    TempDir tmp("orv-single");
    orvtest::makeGeoTiff(tmp.file("pic.tif"), 80, 60, 3, 10, 50, 0.125, 1.0 / 6, 4326);
    SingleOverlayInput in = loaded(tmp.path(), "pic.tif", "4326", 3, 10, 50, 20, 40);
    in.openWhenDone = true;
    const SingleOverlayResult r = writeSingleOverlay(in);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.conversion, SingleOverlayConversion::None);
    EXPECT_EQ(r.status, "KML files was written successfully...");
    EXPECT_EQ(r.document, tmp.file("pic.kml"));
    const std::string golden = orvtest::readFile(std::string(ORV_SOURCE_DIR) + "/tests/superoverlay/goldensingle/pic.kml");
    ASSERT_FALSE(golden.empty());
    std::string expected = golden;
    expected.replace(expected.find("@P@"), 3, tmp.path());
    EXPECT_EQ(orvtest::readFile(r.document), withKmlMark(expected, tmp.file("pic.tif")));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].toStdString(), r.document);
    EXPECT_FALSE(orvtest::fileExists(tmp.file("pic_.tif")));
}

// A raster in another system is reprojected by the real gdalwarp; the
// document is named after the new raster and its box is that raster's
// extent as GDAL reads it. A stale output of an earlier run is replaced,
// and names with shell characters reach the tool intact.
TEST(SingleOverlay, ReprojectedWithGdalwarp) {
    for (const std::string file : {"utm.tif", "a&b;$(x)'q.tif"}) {
        SCOPED_TRACE(file);
        TempDir tmp("orv-single");
        orvtest::makeGeoTiff(tmp.file(file), 80, 60, 3, 500000, 4500000, 100, 100, 32633);
        const std::string base = fs::path(file).stem().string();
        const SingleOverlayResult r = writeSingleOverlay(loaded(tmp.path(), file, "32633", 3, 500000, 4500000, 508000, 4494000));
        ASSERT_TRUE(r.ok) << r.message << r.run.log;
        EXPECT_EQ(r.conversion, SingleOverlayConversion::Reprojected);
        EXPECT_EQ(r.imagename, base + "_");
        EXPECT_EQ(r.shownRaster, tmp.file(base + "_.tif"));
        EXPECT_EQ(r.document, tmp.file(base + "_.kml"));
        EXPECT_FALSE(orvtest::fileExists(tmp.file("run.bat")));
        const sotest::Extent g = sotest::gdalExtent(r.shownRaster);
        EXPECT_NEAR(g.west, 15, 0.1); // UTM 33 lies around 15 degrees east
        const std::string doc = orvtest::readFile(r.document);
        EXPECT_TRUE(orvtest::xmllintAccepts(r.document));
        EXPECT_NEAR(orvtest::toNumber(between(doc, "<LatLonBox>\r\n<north>", "<")), g.north, 1e-9);
        EXPECT_NEAR(orvtest::toNumber(between(doc, "<west>", "<")), g.west, 1e-9);
        EXPECT_NEAR(orvtest::toNumber(between(doc, "<east>", "<")), g.east, 1e-9);
        EXPECT_NEAR(orvtest::toNumber(between(doc, "<south>", "<")), g.south, 1e-9);
    }
}

// A raster in 4326 that is not north-up is warped like one in another
// system: the document's box and the overlay's pixels are those of the
// real gdalwarp's north-up raster, never the rows of the file placed as
// they lie.
TEST(SingleOverlay, RasterNotNorthUpIsShownAsGdalwarpTurnsIt) {
    struct Case {
        const char* name;
        const char* file;
        double gt[6];
    } cases[] = {
        {"south-up", "su.tif", {10, 0.01, 0, 49, 0, 0.01}},
        {"rotated", "rot.tif", {10, 0.008, 0.003, 51, 0.002, -0.009}},
        {"south-up, not a TIFF", "su.img", {10, 0.01, 0, 49, 0, 0.01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp("orv-single");
        orvtest::makeGeoTiff(tmp.file("src.tif"), 300, 200, 3, c.gt, 4326);
        ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-of", fs::path(c.file).extension() == ".img" ? "HFA" : "GTiff",
                                       tmp.file("src.tif"), tmp.file(c.file)}),
                  0);
        fs::remove(tmp.file("src.tif"));
        DatasetInfo info;
        ASSERT_EQ(openRaster(tmp.file(c.file), info).status, RasterOpenStatus::Loaded);
        info.epsgcode = "4326";
        const SingleOverlayResult r = writeSingleOverlay(singleOverlayInputFrom(info));
        ASSERT_TRUE(r.ok) << r.message << r.run.log;
        EXPECT_EQ(r.conversion, SingleOverlayConversion::Reprojected);
        const std::string base = fs::path(c.file).stem().string();
        EXPECT_EQ(r.shownRaster, tmp.file(base + "_.tif"));
        EXPECT_EQ(r.document, tmp.file(base + "_.kml"));

        TempDir ref("orv-ref");
        ASSERT_EQ(orvtest::runProgram({"gdalwarp", "-q", "-t_srs", "WGS84", tmp.file(c.file), ref.file("ref.tif")}), 0);
        const orvtest::GdalinfoFacts want = orvtest::gdalinfoFacts(ref.file("ref.tif"));
        const orvtest::GdalinfoFacts got = orvtest::gdalinfoFacts(r.shownRaster);
        ASSERT_TRUE(want.ok && got.ok);
        EXPECT_TRUE(got.northUp);
        EXPECT_EQ(got.checksums, want.checksums);
        // gdalinfo prints corners to 7 decimals; a pixel is 0.01 degrees.
        const std::string doc = orvtest::readFile(r.document);
        EXPECT_NEAR(orvtest::toNumber(between(doc, "<LatLonBox>\r\n<north>", "<")), want.north, 1e-6);
        EXPECT_NEAR(orvtest::toNumber(between(doc, "<west>", "<")), want.west, 1e-6);
        EXPECT_NEAR(orvtest::toNumber(between(doc, "<east>", "<")), want.east, 1e-6);
        EXPECT_NEAR(orvtest::toNumber(between(doc, "<south>", "<")), want.south, 1e-6);
    }
}

// A raster in 4326 in another format is translated to GeoTIFF by the real
// gdal_translate; the document keeps the loaded name and points to the copy.
TEST(SingleOverlay, TranslatedWithGdalTranslate) {
    TempDir tmp("orv-single");
    orvtest::makeGeoTiff(tmp.file("src.tif"), 80, 60, 1, 10, 50, 0.125, 1.0 / 6, 4326);
    ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-of", "HFA", tmp.file("src.tif"), tmp.file("pic.img")}), 0);
    const SingleOverlayResult r = writeSingleOverlay(loaded(tmp.path(), "pic.img", "4326", 1, 10, 50, 20, 40));
    ASSERT_TRUE(r.ok) << r.message << r.run.log;
    EXPECT_EQ(r.conversion, SingleOverlayConversion::Translated);
    EXPECT_EQ(r.document, tmp.file("pic.kml"));
    EXPECT_EQ(r.imagename, "pic");
    const std::string doc = orvtest::readFile(r.document);
    EXPECT_NE(doc.find("<href>" + tmp.file("pic_.tif") + "</href>"), std::string::npos);
    EXPECT_NE(doc.find("<name>pic</name>"), std::string::npos);
    const sotest::Extent g = sotest::gdalExtent(tmp.file("pic_.tif"));
    EXPECT_NEAR(g.west, 10, 1e-9);
    EXPECT_NEAR(g.south, 40, 1e-9);
}

// "<name>_.tif" is replaced only when an earlier run made it; a file of the
// user's under that name stays as it was, on both roads.
TEST(SingleOverlay, ReplacesOnlyItsOwnOutput) {
    struct Case {
        const char* road;
        const char* file;
        const char* code;
        SingleOverlayConversion conversion;
    } cases[] = {
        {"reprojection", "map.tif", "32633", SingleOverlayConversion::Reprojected},
        {"translation", "map.img", "4326", SingleOverlayConversion::Translated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        TempDir tmp("orv-single");
        if (c.conversion == SingleOverlayConversion::Reprojected) {
            orvtest::makeGeoTiff(tmp.file(c.file), 80, 60, 3, 500000, 4500000, 100, 100, 32633);
        } else {
            orvtest::makeGeoTiff(tmp.file("src.tif"), 80, 60, 3, 10, 50, 0.125, 1.0 / 6, 4326);
            ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-of", "HFA", tmp.file("src.tif"), tmp.file(c.file)}), 0);
        }
        SingleOverlayInput in = c.conversion == SingleOverlayConversion::Reprojected
                                    ? loaded(tmp.path(), c.file, c.code, 3, 500000, 4500000, 508000, 4494000)
                                    : loaded(tmp.path(), c.file, c.code, 3, 10, 50, 20, 40);
        std::vector<std::string> asked;
        in.replaceDocument = [&](const std::string& p, const std::string&) {
            asked.push_back(p);
            return false;
        };
        // The user's own raster under the output's name: a readable one.
        orvtest::makeGeoTiff(tmp.file("map_.tif"), 8, 6, 1, 0, 0, 1, 1, 0);
        const std::string mine = orvtest::readFile(tmp.file("map_.tif"));
        const auto before = orvtest::listDir(tmp.path());
        SingleOverlayResult r = writeSingleOverlay(in);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(asked, std::vector<std::string>{tmp.file("map_.tif")});
        EXPECT_EQ(orvtest::readFile(tmp.file("map_.tif")), mine);
        EXPECT_EQ(orvtest::listDir(tmp.path()), before);  // no document either

        // A world file of the user's under the output's world-file name,
        // with no raster beside it, stays as well.
        std::remove(tmp.file("map_.tif").c_str());
        orvtest::writeFile(tmp.file("map_.wld"), "1\n0\n0\n-1\n0\n0\n");
        r = writeSingleOverlay(in);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(asked.back(), tmp.file("map_.wld"));
        EXPECT_EQ(orvtest::readFile(tmp.file("map_.wld")), "1\n0\n0\n-1\n0\n0\n");
        EXPECT_FALSE(orvtest::fileExists(tmp.file("map_.tif")));

        // Without them, the run writes its own, and the next run replaces that.
        std::remove(tmp.file("map_.wld").c_str());
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            r = writeSingleOverlay(in);
            ASSERT_TRUE(r.ok) << r.message << r.run.log;
            EXPECT_EQ(r.conversion, c.conversion);
            EXPECT_EQ(r.shownRaster, tmp.file("map_.tif"));
            EXPECT_NE(sotest::gdalExtent(r.shownRaster).west, 0);
        }
    }
}

// A failing tool or a raster that is gone: a message, no document, nothing
// opened.
TEST(SingleOverlay, FailuresWriteNothing) {
    orvtest::RecordingOpener opener;
    TempDir tmp("orv-single");
    orvtest::makeGeoTiff(tmp.file("pic.tif"), 80, 60, 3, 500000, 4500000, 100, 100, 32633);
    SingleOverlayInput bad = loaded(tmp.path(), "pic.tif", "999999", 3, 500000, 4500000, 508000, 4494000);
    bad.openWhenDone = true;
    SingleOverlayResult r = writeSingleOverlay(bad);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("gdalwarp"), std::string::npos) << r.message;
    EXPECT_EQ(r.status, "...");
    EXPECT_TRUE(r.document.empty());

    SingleOverlayInput gone = loaded(tmp.path(), "gone.tif", "4326", 3, 10, 50, 20, 40);
    gone.openWhenDone = true;
    r = writeSingleOverlay(gone);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("does not exist"), std::string::npos);

    // A raster without georeferencing given the code 4326: its pixel
    // extent (0 to -600 "degrees" of latitude) is no box for a document.
    orvtest::makeGeoTiff(tmp.file("plain.tif"), 800, 600, 3, 0, 0, 1, 1, 0);
    r = writeSingleOverlay(loaded(tmp.path(), "plain.tif", "4326", 3, 0, 0, 800, -600));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("not in degrees"), std::string::npos) << r.message;
    // An extent that was no number reads back as 0 on both sides.
    r = writeSingleOverlay(loaded(tmp.path(), "plain.tif", "4326", 3, 0, 50, 0, 40));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("is empty"), std::string::npos) << r.message;

    for (auto& e : fs::directory_iterator(tmp.path())) EXPECT_NE(e.path().extension(), ".kml") << e.path();
    EXPECT_TRUE(opener.opened.isEmpty());
}

/*
 * Runs gdalwarp through reprojectToWgs84 and checks that the result covers the right ground in
 * degrees. A ReprojectInput carries folder, names, code and captions as text; cropWindowCorners
 * derives the window from it, warpCommand the argument list. Expected extents come from outside
 * the step under test, from transformed corner points or from gdal_translate and gdalinfo, and
 * written rasters are read back and compared within one of their own pixels. The last tests cover
 * when an existing output may be replaced and what a failure leaves in the folder.
 */
#include "intake/reproject.h"
#include "intake/rasteropen.h"
#include "catalogue/transform.h"
#include "common/numtext.h"
#include "testutil.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char* kWgs84 = "+proj=longlat +ellps=WGS84 +datum=WGS84 +no_defs";
const char* kUtm33 = "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs";

struct Extent {
    double west, south, east, north, px, py;
};

// Reads the edges straight from origin and step and ignores the two rotation terms, so it fits
// only north-up rasters such as the warp writes. py is the negated row step and therefore
// positive. EXPECT is used since ASSERT needs a function returning void; if the open fails, the
// caller goes on with zeros.
Extent extentOf(const std::string& path) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << path;
    if (!ds) return {};
    double gt[6];
    GDALGetGeoTransform(ds, gt);
    Extent e{gt[0], gt[3] + gt[5] * GDALGetRasterYSize(ds), gt[0] + gt[1] * GDALGetRasterXSize(ds), gt[3], gt[1],
             -gt[5]};
    GDALClose(ds);
    return e;
}

// A 2048 raster in UTM zone 33 north, 10 m pixels, loaded as the open
// describes it.
struct Scene {
    orvtest::TempDir dir{"warp"};
    orv::ReprojectInput in;
    // The captions repeat by hand what the raster was made with, leading blank included, as
    // openRaster delivers them. The raster reaches from 500000 to 520480 in x and from 5000000
    // down to 4979520 in y; cropCheck 0 asks for the whole of it.
    Scene(const std::string& file = "scan.tif") {
        orvtest::makeGeoTiff(dir.file(file), 2048, 2048, 1, 500000, 5000000, 10, 10, 32633);
        in.projdir = dir.path();
        in.filename = file;
        in.imagename = file.substr(0, file.rfind('.'));
        in.epsgcode = "32633";
        in.xmin = " 500000";
        in.ymax = " 5000000";
        in.pixelx = " 10";
        in.pixely = " 10";
        in.cropCheck = "0";
    }
};

TEST(Reprojection, WholeRasterCoversItsTransformedCorners) {
    Scene s;
    orv::ReprojectResult r = orv::reprojectToWgs84(s.in);
    ASSERT_TRUE(r.ok) << r.error << r.run.log;
    EXPECT_EQ(r.outputName, "scan.img");
    EXPECT_EQ(r.outputPath, s.dir.file("scan.img"));
    EXPECT_FALSE(r.cropped);
    double w = 1e9, e = -1e9, so = 1e9, n = -1e9;
    for (double x : {500000.0, 520480.0})
        for (double y : {5000000.0, 4979520.0}) {
            orv::PointResult p = orv::transformPoint(kUtm33, kWgs84, x, y);
            ASSERT_TRUE(p.ok);
            w = std::min(w, p.x), e = std::max(e, p.x), so = std::min(so, p.y), n = std::max(n, p.y);
        }
    Extent got = extentOf(r.outputPath);
    // One output pixel of slack, because gdalwarp chooses the output grid itself when it is given
    // no box.
    EXPECT_NEAR(got.west, w, got.px);
    EXPECT_NEAR(got.east, e, got.px);
    EXPECT_NEAR(got.south, so, got.py);
    EXPECT_NEAR(got.north, n, got.py);
    EXPECT_FALSE(orvtest::fileExists(s.dir.file("run.bat")));
}

TEST(Reprojection, CropBoxHoldsTheWholeWindowInDegrees) {
    // A 100 km window east of the zone's meridian: its east edge leans
    // eastwards to the north, so the upper-left and lower-right corners
    // alone cut a strip off.
    const std::vector<orvtest::XY> corners{{600000, 5100000}, {700000, 5100000}, {700000, 5000000}, {600000, 5000000}};
    const std::vector<orvtest::XY> geo = orvtest::gdalTransformPoints("EPSG:32633", "EPSG:4326", corners);
    ASSERT_EQ(geo.size(), 4u);
    double w = 1e9, e = -1e9, so = 1e9, n = -1e9;
    for (const auto& p : geo)
        w = std::min(w, p.first), e = std::max(e, p.first), so = std::min(so, p.second), n = std::max(n, p.second);
    // The corners run upper left, upper right, lower right, lower left, so 0 and 2 are the pair
    // named above. The same easting lies at a greater longitude further north, which puts the east
    // edge at the upper-right corner. Without this gap the test could not tell a box made from
    // four corners from one made from two.
    ASSERT_GT(e, std::max(geo[0].first, geo[2].first) + 0.03);  // the fault the box must not have

    struct Case {
        const char* name;
        const char* option;
        // With the option True the last two numbers are a width and a height, not an end column
        // and row: from 590000 with 1000 m pixels, offset 10 gives 600000 and 100 more columns
        // give 700000. Downwards it goes 5110000, 5100000, 5000000, so both cases describe one
        // window.
        const char *a, *b, *c, *d;   // CropXmin, CropYmax, CropXmax, CropYmin
        bool catalogue;              // the system from the catalogue, else given
    } cases[] = {
        {"map window, catalogue definition", "no", "600000", "5100000", "700000", "5000000", true},
        {"pixel window", "True", "10", "10", "100", "100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir dir("warp");
        orvtest::makeGeoTiff(dir.file("wide.tif"), 120, 120, 1, 590000, 5110000, 1000, 1000, 32633);
        orv::ReprojectInput in;
        in.projdir = dir.path();
        in.filename = "wide.tif";
        in.imagename = "wide";
        in.epsgcode = "32633";
        in.xmin = " 590000", in.ymax = " 5110000", in.pixelx = " 1000", in.pixely = " 1000";
        in.cropCheck = "1";
        in.cropOption = c.option;
        in.cropXmin = c.a, in.cropYmax = c.b, in.cropXmax = c.c, in.cropYmin = c.d;
        if (!c.catalogue) in.sourceDefinition = kUtm33;
        orv::WindowCorners k = orv::cropWindowCorners(in);
        EXPECT_EQ((std::vector<double>{k.ulx, k.uly, k.lrx, k.lry}),
                  (std::vector<double>{600000, 5100000, 700000, 5000000}));
        orv::ReprojectResult r = orv::reprojectToWgs84(in);
        ASSERT_TRUE(r.ok) << r.error << r.run.log;
        ASSERT_TRUE(r.cropped);
        const double eps = 1e-9;  // far below a millimetre
        for (const auto& p : geo) {
            EXPECT_LE(r.west, p.first + eps);
            EXPECT_GE(r.east, p.first - eps);
            EXPECT_LE(r.south, p.second + eps);
            EXPECT_GE(r.north, p.second - eps);
        }
        // ... and no more than the window (its edges bow only slightly).
        EXPECT_NEAR(r.west, w, 1e-3);
        EXPECT_NEAR(r.east, e, 1e-3);
        EXPECT_NEAR(r.south, so, 1e-3);
        EXPECT_NEAR(r.north, n, 1e-3);
        Extent got = extentOf(r.outputPath);
        EXPECT_NEAR(got.west, r.west, got.px);
        EXPECT_NEAR(got.north, r.north, got.py);
        EXPECT_NEAR(got.east, r.east, got.px);
        EXPECT_NEAR(got.south, r.south, got.py);
    }
}

TEST(Reprojection, PixelWindowOfTheWholeRasterIsItsExtent) {
    Scene s;
    s.in.cropOption = "True";
    s.in.cropXmin = "0", s.in.cropYmax = "0", s.in.cropXmax = "2048", s.in.cropYmin = "2048";
    orv::WindowCorners k = orv::cropWindowCorners(s.in);
    EXPECT_EQ(k.ulx, 500000);
    EXPECT_EQ(k.uly, 5000000);
    EXPECT_EQ(k.lrx, 500000 + 2048 * 10);
    EXPECT_EQ(k.lry, 5000000 - 2048 * 10);
}

// A raster that is not north-up comes out north-up, and a pixel window
// counts in its own rows and columns: the box is the window's footprint as
// gdal_translate -srcwin cuts it and gdalinfo places it.
TEST(Reprojection, RasterNotNorthUpComesOutNorthUpAndItsPixelWindowIsItsOwn) {
    struct Case {
        const char* name;
        // In the south-up raster rows count northwards from 49, so rows 20 to 70 lie between 49.2
        // and 49.7, and columns 10 to 110 between 10.1 and 11.1. Counting down from the caption
        // ymax of 51 would give 50.3 to 50.8 instead. The rotated window spans 10.14 to 11.09 in x
        // and 50.39 to 51.04 in y.
        double gt[6];
    } cases[] = {
        {"south-up", {10, 0.01, 0, 49, 0, 0.01}},
        {"rotated", {10, 0.008, 0.003, 51, 0.002, -0.009}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir dir("warp");
        orvtest::makeGeoTiff(dir.file("turned.tif"), 300, 200, 1, c.gt, 4326);
        ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-srcwin", "10", "20", "100", "50",
                                       dir.file("turned.tif"), dir.file("window.tif")}),
                  0);
        const orvtest::GdalinfoFacts want = orvtest::gdalinfoFacts(dir.file("window.tif"));
        ASSERT_TRUE(want.ok);
        orv::DatasetInfo info;
        ASSERT_EQ(orv::openRaster(dir.file("turned.tif"), info).status, orv::RasterOpenStatus::Loaded);
        orv::ReprojectInput in;
        in.projdir = dir.path();
        in.filename = "turned.tif";
        in.imagename = "turned";
        in.epsgcode = "4326";
        // The captions hold extent and pixel size, which say nothing about the direction of the
        // rows or a rotation. The step can meet the values below only by taking the geotransform
        // from the raster itself.
        in.xmin = info.xmin, in.ymax = info.ymax, in.pixelx = info.pixelx, in.pixely = info.pixely;
        in.cropCheck = "1";
        in.cropOption = "True";
        in.cropXmin = "10", in.cropYmax = "20", in.cropXmax = "100", in.cropYmin = "50";
        const orv::ReprojectResult r = orv::reprojectToWgs84(in);
        ASSERT_TRUE(r.ok) << r.error << r.run.log;
        EXPECT_NEAR(r.west, want.west, 1e-6);
        EXPECT_NEAR(r.south, want.south, 1e-6);
        EXPECT_NEAR(r.east, want.east, 1e-6);
        EXPECT_NEAR(r.north, want.north, 1e-6);
        const orvtest::GdalinfoFacts got = orvtest::gdalinfoFacts(r.outputPath);
        ASSERT_TRUE(got.ok);
        EXPECT_TRUE(got.northUp);
        const Extent e = extentOf(r.outputPath);
        EXPECT_NEAR(e.west, want.west, e.px);
        EXPECT_NEAR(e.north, want.north, e.py);
        EXPECT_NEAR(e.east, want.east, e.px);
        EXPECT_NEAR(e.south, want.south, e.py);
    }
}

TEST(Reprojection, CommandPassesEveryNameAsOneArgument) {
    orv::ReprojectInput in;
    // Blank, percent sign and quote stay as they are, since each name is an argument of its own.
    // The ./ in front keeps a name that begins with a dash from being read as an option. The
    // blanks around the code are trimmed.
    in.filename = "my %scan'.tif";
    in.epsgcode = " 2100 ";
    double box[4] = {23.5, 37.25, 24.0, 38.0};
    orv::ToolCommand c = orv::warpCommand(in, "my %scan'.img", box);
    EXPECT_EQ(c.program, "gdalwarp");
    std::vector<std::string> want{"-of", "HFA", "-co", "WORLDFILE=ON", "-te", "23.5", "37.25", "24", "38",
                                  "-s_srs", "EPSG:2100", "-t_srs", "WGS84", "./my %scan'.tif", "./my %scan'.img"};
    EXPECT_EQ(c.args, want);
    EXPECT_EQ(orv::warpCommand(in, "x.img", nullptr).args.size(), want.size() - 5);
    // A source ending in .IMG would differ from the output name only in case, so _prj is added.
    EXPECT_EQ(orv::reprojectOutputName("scan.IMG", "scan"), "scan_prj.img");
    EXPECT_EQ(orv::reprojectOutputName("scan.tif", "scan"), "scan.img");
}

TEST(Reprojection, ReplacesOnlyItsOwnOutput) {
    Scene s;
    std::vector<std::string> asked;
    // Answers No to every question and records its text, so the size of asked tells how often the
    // step has asked. The copy of the input made further down carries the same callback and adds
    // to the same list.
    s.in.replace = [&](const std::string&, const std::string& q) {
        asked.push_back(q);
        return false;
    };
    // A file of the user's with the output's name is asked about; No
    // leaves the folder as it was.
    orvtest::writeFile(s.dir.file("scan.img"), "the user's own file");
    const auto before = orvtest::folderContents(s.dir.path());
    orv::ReprojectResult r = orv::reprojectToWgs84(s.in);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.declined);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(s.dir.file("scan.img") + " already exists and was not written by this program"),
              std::string::npos)
        << asked[0];
    EXPECT_EQ(orvtest::folderContents(s.dir.path()), before);
    // A previous output of this step from the same raster is replaced
    // without a question; one of another raster of the same base name is
    // asked about, naming both.
    std::remove(s.dir.file("scan.img").c_str());
    ASSERT_TRUE(orv::reprojectToWgs84(s.in).ok);
    // The run before this one wrote scan.img into a folder without one; this one finds its own
    // output there. The count stays at 1, from the question above.
    ASSERT_TRUE(orv::reprojectToWgs84(s.in).ok);
    EXPECT_EQ(asked.size(), 1u);
    // The base name is again scan, so both rasters lead to scan.img.
    orvtest::makeGeoTiff(s.dir.file("scan.tiff"), 64, 64, 1, 500000, 5000000, 10, 10, 32633);
    orv::ReprojectInput other = s.in;
    other.filename = "scan.tiff";
    const auto ours = orvtest::folderContents(s.dir.path());
    EXPECT_FALSE(orv::reprojectToWgs84(other).ok);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].find("from " + s.dir.file("scan.tif") + ", not from " + s.dir.file("scan.tiff")),
              std::string::npos)
        << asked[1];
    EXPECT_EQ(orvtest::folderContents(s.dir.path()), ours);
    s.in.cropCheck = "1";
    s.in.cropOption = "True";
    s.in.cropXmin = "0", s.in.cropYmax = "0", s.in.cropXmax = "512", s.in.cropYmin = "512";
    orv::ReprojectResult again = orv::reprojectToWgs84(s.in);
    ASSERT_TRUE(again.ok) << again.error;
    // Shows that the file is the new one: the window ends at 500000 + 512 * 10 = 505120, far short
    // of the full raster's 520480.
    EXPECT_NEAR(extentOf(again.outputPath).east, again.east, extentOf(again.outputPath).px);
}

TEST(Reprojection, FailuresAreReportedAndLeaveNoOutput) {
    {
        SCOPED_TRACE("unreadable raster");
        Scene s;
        orvtest::writeFile(s.dir.file("bad.tif"), "not a raster");
        s.in.filename = "bad.tif";
        s.in.imagename = "bad";
        orv::ReprojectResult r = orv::reprojectToWgs84(s.in);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("gdalwarp"), std::string::npos) << r.error;
        EXPECT_FALSE(orvtest::fileExists(s.dir.file("bad.img")));
    }
    {
        SCOPED_TRACE("unknown code");
        Scene s;
        s.in.epsgcode = "999999";
        orv::ReprojectResult r = orv::reprojectToWgs84(s.in);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(orvtest::fileExists(s.dir.file("scan.img")));
    }
    {
        SCOPED_TRACE("no code");
        Scene s;
        s.in.epsgcode = "";
        EXPECT_FALSE(orv::reprojectToWgs84(s.in).ok);
    }
    {
        SCOPED_TRACE("window with its corners swapped");
        Scene s;
        s.in.cropCheck = "1";
        // Each number lies inside the raster, so only the order is at fault: the left edge is
        // right of the right one, and the top lies below the bottom.
        s.in.cropXmin = "515000", s.in.cropYmax = "4985000", s.in.cropXmax = "505000", s.in.cropYmin = "4995000";
        orv::ReprojectResult r = orv::reprojectToWgs84(s.in);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("empty"), std::string::npos) << r.error;
        EXPECT_FALSE(orvtest::fileExists(s.dir.file("scan.img")));
    }
    {
        SCOPED_TRACE("window that cannot be transformed");
        Scene s;
        s.in.cropCheck = "1";
        // The code is still a valid 32633, so the error shows that a given definition goes before
        // the code. The window itself is in order, which leaves the transformation as the thing
        // that fails.
        s.in.sourceDefinition = "+proj=nosuch";
        s.in.cropXmin = "505000", s.in.cropYmax = "4995000", s.in.cropXmax = "515000", s.in.cropYmin = "4985000";
        orv::ReprojectResult r = orv::reprojectToWgs84(s.in);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("Error in Transformation!"), std::string::npos);
        EXPECT_FALSE(orvtest::fileExists(s.dir.file("scan.img")));
    }
}

} // namespace

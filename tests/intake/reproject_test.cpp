#include "intake/reproject.h"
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
    Scene(const std::string& file = "scan.tif") {
        orvtest::makeGeoTiff(dir.file(file), 2048, 2048, 1, 500000, 5000000, 10, 10, 32633);
        in.projdir = dir.path();
        in.completerfilename = file;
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
    EXPECT_NEAR(got.west, w, got.px);
    EXPECT_NEAR(got.east, e, got.px);
    EXPECT_NEAR(got.south, so, got.py);
    EXPECT_NEAR(got.north, n, got.py);
    EXPECT_FALSE(orvtest::fileExists(s.dir.file("run.bat")));
}

TEST(Reprojection, CropWindowBecomesTheTransformedBox) {
    struct Case {
        const char* name;
        const char* option;
        const char *a, *b, *c, *d;   // CropXmin, CropYmax, CropXmax, CropYmin
        double ulx, uly, lrx, lry;   // the window in UTM
    } cases[] = {
        {"map window, catalogue definition", "no", "505000", "4995000", "515000", "4985000", 505000, 4995000, 515000, 4985000},
        {"pixel window", "True", "100", "200", "1000", "500", 501000, 4998000, 511000, 4993000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.in.cropCheck = "1";
        s.in.cropOption = c.option;
        s.in.cropXmin = c.a, s.in.cropYmax = c.b, s.in.cropXmax = c.c, s.in.cropYmin = c.d;
        if (std::string(c.option) == "True") s.in.sourceDefinition = kUtm33;
        orv::WindowCorners k = orv::cropWindowCorners(s.in);
        EXPECT_DOUBLE_EQ(k.ulx, c.ulx);
        EXPECT_DOUBLE_EQ(k.uly, c.uly);
        EXPECT_DOUBLE_EQ(k.lrx, c.lrx);
        EXPECT_DOUBLE_EQ(k.lry, c.lry);
        orv::ReprojectResult r = orv::reprojectToWgs84(s.in);
        ASSERT_TRUE(r.ok) << r.error << r.run.log;
        ASSERT_TRUE(r.cropped);
        orv::PointResult ul = orv::transformPoint(kUtm33, kWgs84, c.ulx, c.uly);
        orv::PointResult lr = orv::transformPoint(kUtm33, kWgs84, c.lrx, c.lry);
        EXPECT_NEAR(r.west, ul.x, 1e-12);
        EXPECT_NEAR(r.north, ul.y, 1e-12);
        EXPECT_NEAR(r.east, lr.x, 1e-12);
        EXPECT_NEAR(r.south, lr.y, 1e-12);
        Extent got = extentOf(r.outputPath);
        EXPECT_NEAR(got.west, ul.x, got.px);
        EXPECT_NEAR(got.north, ul.y, got.py);
        EXPECT_NEAR(got.east, lr.x, got.px);
        EXPECT_NEAR(got.south, lr.y, got.py);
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

TEST(Reprojection, CommandPassesEveryNameAsOneArgument) {
    orv::ReprojectInput in;
    in.completerfilename = "my %scan'.tif";
    in.epsgcode = " 2100 ";
    double box[4] = {23.5, 37.25, 24.0, 38.0};
    orv::ToolCommand c = orv::warpCommand(in, "my %scan'.img", box);
    EXPECT_EQ(c.program, "gdalwarp");
    std::vector<std::string> want{"-of", "HFA", "-co", "WORLDFILE=ON", "-te", "23.5", "37.25", "24", "38",
                                  "-s_srs", "EPSG:2100", "-t_srs", "WGS84", "./my %scan'.tif", "./my %scan'.img"};
    EXPECT_EQ(c.args, want);
    EXPECT_EQ(orv::warpCommand(in, "x.img", nullptr).args.size(), want.size() - 5);
    EXPECT_EQ(orv::reprojectOutputName("scan.IMG", "scan"), "scan_prj.img");
    EXPECT_EQ(orv::reprojectOutputName("scan.tif", "scan"), "scan.img");
}

TEST(Reprojection, ReplacesOnlyItsOwnOutput) {
    Scene s;
    // A file of the user's with the output's name stays untouched.
    orvtest::writeFile(s.dir.file("scan.img"), "the user's own file");
    orv::ReprojectResult r = orv::reprojectToWgs84(s.in);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("not made by this program"), std::string::npos);
    EXPECT_EQ(orvtest::readFile(s.dir.file("scan.img")), "the user's own file");
    // A previous output of this step is replaced.
    std::remove(s.dir.file("scan.img").c_str());
    ASSERT_TRUE(orv::reprojectToWgs84(s.in).ok);
    s.in.cropCheck = "1";
    s.in.cropOption = "True";
    s.in.cropXmin = "0", s.in.cropYmax = "0", s.in.cropXmax = "512", s.in.cropYmin = "512";
    orv::ReprojectResult again = orv::reprojectToWgs84(s.in);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_NEAR(extentOf(again.outputPath).east, again.east, extentOf(again.outputPath).px);
}

TEST(Reprojection, FailuresAreReportedAndLeaveNoOutput) {
    {
        SCOPED_TRACE("unreadable raster");
        Scene s;
        orvtest::writeFile(s.dir.file("bad.tif"), "not a raster");
        s.in.completerfilename = "bad.tif";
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
        SCOPED_TRACE("window that cannot be transformed");
        Scene s;
        s.in.cropCheck = "1";
        s.in.sourceDefinition = "+proj=nosuch";
        s.in.cropXmin = "505000", s.in.cropYmax = "4995000", s.in.cropXmax = "515000", s.in.cropYmin = "4985000";
        orv::ReprojectResult r = orv::reprojectToWgs84(s.in);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("Error in Transformation!"), std::string::npos);
        EXPECT_FALSE(orvtest::fileExists(s.dir.file("scan.img")));
    }
}

} // namespace

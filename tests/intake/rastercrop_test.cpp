/*
 * Tests cutting a window out of a raster with gdal_translate: first the planned output name and
 * arguments, then real cuts compared with one made by calling the tool directly, then a refused
 * replacement and failing inputs. The window comes either in pixels or in map coordinates, and
 * both must yield the same pixels at the same place. The crop is written into the raster's own
 * folder, so the tests also check what that folder holds afterwards.
 */
#include "intake/rastercrop.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "testutil.h"

#include <gdal.h>
#include <gdal_alg.h>
#include <gtest/gtest.h>

using namespace orv;

namespace {

// Holds what tells two cuts apart whatever their file format: size, position and one checksum for
// each band. The -1 sizes mark a file that could not be opened.
struct RasterFacts {
    int width = -1, height = -1, bands = 0;
    double gt[6] = {};
    std::vector<int> checksums;
    std::string driver;
};

// The checksums cover the whole of each band, so an HFA crop can be compared with a GeoTIFF
// reference. In the geotransform, gt[0] and gt[3] are the x and y of the upper-left corner.
RasterFacts facts(const std::string& path) {
    GDALAllRegister();
    RasterFacts f;
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) return f;
    f.width = GDALGetRasterXSize(ds);
    f.height = GDALGetRasterYSize(ds);
    f.bands = GDALGetRasterCount(ds);
    GDALGetGeoTransform(ds, f.gt);
    for (int b = 1; b <= f.bands; ++b)
        f.checksums.push_back(GDALChecksumImage(GDALGetRasterBand(ds, b), 0, 0, f.width, f.height));
    f.driver = GDALGetDriverShortName(GDALGetDatasetDriver(ds));
    GDALClose(ds);
    return f;
}

// Leaves the replace question unset; a test that expects to be asked sets it itself.
RasterCropRequest request(const orvtest::TempDir& d, const std::string& file, const CropWindow& w,
                          const std::string& bands = " 3") {
    RasterCropRequest r;
    r.projdir = d.path();
    r.filename = file;
    r.imagename = Getfilewithoutext("/" + file);
    r.bands = bands;
    r.window = w;
    return r;
}

} // namespace

TEST(RasterCrop, OutputNameAndFormatByInput) {
    orvtest::TempDir d;
    const CropWindow w{"1", "True", "100", "1024", "768", "200"};
    // An .img input gets _crp in its crop's name, since the crop is an .img as well. A PNG with
    // three or four bands stays a PNG and gets an underscore; with one band it becomes an .img
    // like the TIFF. The case of the extension does not matter.
    struct {
        const char* file;
        const char* bands;
        const char* out;
        const char* driver;
    } cases[] = {
        {"scan.IMG", " 3", "scan_crp.img", "HFA"},
        {"scan.tif", " 3", "scan.img", "HFA"},
        {"map.png", " 1", "map.img", "HFA"},
        {"map.png", " 3", "map_.png", "PNG"},
        {"map.PNG", "4", "map_.png", "PNG"},
    };
    for (const auto& c : cases) {
        const RasterCropPlan p = planRasterCrop(request(d, c.file, w, c.bands));
        EXPECT_EQ(p.outputName, c.out) << c.file;
        const auto& a = p.command.args;
        // Five window arguments, two for the format and two paths make nine, so the fixed
        // positions read below exist.
        ASSERT_GE(a.size(), 9u);
        EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 5),
                  (std::vector<std::string>{"-srcwin", "100", "200", "1024", "768"}));
        EXPECT_EQ(a[6], c.driver) << c.file;
        EXPECT_EQ(a[a.size() - 2], d.file(c.file));
        EXPECT_EQ(a.back(), d.file(c.out));
    }
    // Map windows are held as left, right, bottom, top and must reach -projwin as left, top,
    // right, bottom.
    const RasterCropPlan m = planRasterCrop(request(d, "a.tif", {"1", "no", "10.5", "12.25", "41", "49.75"}));
    EXPECT_EQ(std::vector<std::string>(m.command.args.begin(), m.command.args.begin() + 5),
              (std::vector<std::string>{"-projwin", "10.5", "49.75", "12.25", "41"}));
}

TEST(RasterCrop, PixelAndMapWindowsMatchTheToolsOwnCut) {
    orvtest::TempDir d("orv crop dir");
    const std::string src = d.file("scan.tif");
    // 2048 x 2048 over 10..20 E, 40..50 N in EPSG 4326.
    const double px = 10.0 / 2048;
    orvtest::makeGeoTiff(src, 2048, 2048, 3, 10, 50, px, px, 4326);
    const std::string ref = d.file("ref.tif");
    ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-srcwin", "100", "200", "1024", "768", src, ref}), 0);
    const RasterFacts want = facts(ref);

    RasterCropResult r = runRasterCrop(request(d, "scan.tif", {"1", "True", "100", "1024", "768", "200"}));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.outputPath, d.file("scan.img"));
    RasterFacts got = facts(r.outputPath);
    EXPECT_EQ(got.driver, "HFA");
    EXPECT_EQ(got.width, 1024);
    EXPECT_EQ(got.height, 768);
    // The cut starts 100 pixels in and 200 down: 10 + 100 * 10 / 2048 = 10.48828125 east and 50 -
    // 200 * 10 / 2048 = 49.0234375 north.
    EXPECT_DOUBLE_EQ(got.gt[0], 10 + 100 * px);
    EXPECT_DOUBLE_EQ(got.gt[3], 50 - 200 * px);
    EXPECT_EQ(got.checksums, want.checksums);
    EXPECT_FALSE(FileExists(d.file("run.bat")));

    // The same window in map coordinates: the earlier output of the same
    // raster is replaced.
    const CropWindow map{"1", "no", fmtG15(10 + 100 * px), fmtG15(10 + 1124 * px), fmtG15(50 - 968 * px),
                         fmtG15(50 - 200 * px)};
    // The right edge is pixel 100 + 1024 = 1124 and the bottom edge is row 200 + 768 = 968, so
    // this is the pixel window again. No replace question is set, yet the run succeeds over the
    // earlier crop.
    r = runRasterCrop(request(d, "scan.tif", map));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.outputPath, d.file("scan.img"));
    // The exact listing shows that the second run took the same name and left no work folder or
    // script behind.
    EXPECT_EQ(orvtest::listDir(d.path()), (std::vector<std::string>{"ref.tif", "scan.img", "scan.img.aux.xml", "scan.tif"}));
    got = facts(r.outputPath);
    EXPECT_EQ(got.width, 1024);
    EXPECT_EQ(got.height, 768);
    EXPECT_NEAR(got.gt[0], 10 + 100 * px, 1e-9);
    EXPECT_NEAR(got.gt[3], 50 - 200 * px, 1e-9);
    EXPECT_EQ(got.checksums, want.checksums);
}

TEST(RasterCrop, AUsersFileIsAskedAboutAndFailuresLeaveNothing) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("scan.tif"), 256, 256, 1, 10, 50, 0.01, 0.01, 4326);
    orvtest::writeFile(d.file("scan.img"), "the user's own file");
    RasterCropRequest req = request(d, "scan.tif", {"1", "True", "0", "64", "64", "0"}, " 1");
    std::vector<std::string> asked;
    bool yes = false;
    // Captures the answer by reference, so the same request can be run again with a Yes once the
    // variable is changed.
    req.replace = [&](const std::string& p, const std::string&) {
        asked.push_back(p);
        return yes;
    };
    const auto before = orvtest::folderContents(d.path());
    RasterCropResult r = runRasterCrop(req);
    // A No is reported as declined, apart from other failures, and must leave each file as it was,
    // the user's included.
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.declined);
    EXPECT_EQ(asked, std::vector<std::string>{d.file("scan.img")});
    EXPECT_EQ(orvtest::folderContents(d.path()), before);
    // Yes: the crop takes the name and carries the mark, naming its raster.
    yes = true;
    r = runRasterCrop(req);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(facts(r.outputPath).width, 64);
    // The mark names the input raster, which is how a later run can tell its own earlier crop from
    // a file of the user's.
    EXPECT_EQ(rasterOwner(r.outputPath).input, d.file("scan.tif"));

    // A failing tool: its failure comes back with its message and no output stays.
    orvtest::writeFile(d.file("broken.tif"), "not a raster");
    r = runRasterCrop(request(d, "broken.tif", {"1", "True", "0", "10", "10", "0"}));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("gdal_translate"), std::string::npos) << r.message;
    EXPECT_FALSE(FileExists(d.file("broken.img")));

    // Here the input itself is absent, and the message must name it.
    r = runRasterCrop(request(d, "missing.tif", {"1", "True", "0", "10", "10", "0"}));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("missing.tif"), std::string::npos);
}

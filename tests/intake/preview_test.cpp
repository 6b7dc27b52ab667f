/*
 * Tests how a raster's preview is sized, planned as a gdal_translate command and then made. The
 * planning tests read the command's arguments and run nothing. The others write GeoTIFFs into a
 * temporary folder, ask for a preview and open the image again with GDAL, so its size, bands and
 * format are read from the file itself. A finished preview lives in a folder of its own inside the
 * work folder and goes with the PreviewResult that names it, which is why the tests look at what
 * remains there after a result is replaced, dropped or failed.
 */
#include "intake/preview.h"
#include "common/paths.h"
#include "testutil.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace orv;

namespace {

// The sizes start at -1, which no real raster has, so an image that is missing or cannot be opened
// fails a size check and cannot match by chance.
struct Facts {
    int width = -1, height = -1, bands = 0;
    std::string driver;
    GDALDataType type = GDT_Unknown;
};

// Closes the dataset before returning, so no handle is held on a preview that a later step expects
// to be removed. The type is that of band 1 alone, as GDAL counts bands from 1.
Facts facts(const std::string& path) {
    GDALAllRegister();
    Facts f;
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) return f;
    f.width = GDALGetRasterXSize(ds);
    f.height = GDALGetRasterYSize(ds);
    f.bands = GDALGetRasterCount(ds);
    f.driver = GDALGetDriverShortName(GDALGetDatasetDriver(ds));
    f.type = GDALGetRasterDataType(GDALGetRasterBand(ds, 1));
    GDALClose(ds);
    return f;
}

// The size and the band count travel as text. The count gets a leading space, so the real runs
// also cover a padded number. No crop is set here; a test that wants one fills it in afterwards.
PreviewRequest request(const std::string& raster, int w, int h, int bands, const std::string& work) {
    PreviewRequest r;
    r.Projectimage = raster;
    r.width = std::to_string(w);
    r.height = std::to_string(h);
    r.bands = " " + std::to_string(bands);
    r.workDir = work;
    return r;
}

// A raster wider than tall gets width 800 and height 800 * h / w; any other gets height 600 and
// width 600 * w / h. 1000 x 999 shows that 600 is no upper limit for the height: 800 * 999 / 1000
// = 799.2. Fractions are kept, not rounded to whole pixels.
TEST(Preview, SizeRule) {
    struct Case {
        double w, h, W, H;
    } cases[] = {
        {2048, 1024, 800, 400}, {2048, 2048, 600, 600}, {1000, 999, 800, 799.2},
        {1234, 987, 800, 639.870340356564}, {300, 200, 800, 533.333333333333}, {100, 400, 150, 600},
    };
    for (const Case& c : cases) {
        double W = 0, H = 0;
        ASSERT_TRUE(previewSize(c.w, c.h, W, H));
        EXPECT_NEAR(W, c.W, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(H, c.H, 1e-9) << c.w << "x" << c.h;
    }
    double W = 0, H = 0;
    EXPECT_FALSE(previewSize(0, 100, W, H)) << "an unknown size is refused, never divided by";
    EXPECT_FALSE(previewSize(100, 0, W, H));
}

TEST(Preview, CommandLineByBandsAndCrop) {
    PreviewPlan p;
    std::string msg;
    PreviewRequest r = request("/data/a.tif", 1234, 987, 3, "/cache");
    ASSERT_TRUE(planPreview(r, p, msg));
    EXPECT_EQ(p.command.program, "gdal_translate");
    EXPECT_EQ(p.command.args,
              (std::vector<std::string>{"-outsize", "800", "639.870340356564", "-of", "JPEG", "-ot", "Byte", "-b", "1",
                                        "-b", "2", "-b", "3", "/data/a.tif", "/cache/preview.jpg"}));

    // One band switches the output to GeoTIFF, a fourth band is dropped, and a count of five or an
    // empty one names neither bands nor a data type. Spaces around the number do not matter.
    struct Case {
        const char* bands;
        const char* file;
        std::vector<std::string> fmt;
    } cases[] = {
        {"4", "preview.jpg", {"-of", "JPEG", "-ot", "Byte", "-b", "1", "-b", "2", "-b", "3"}},
        {" 2", "preview.jpg", {"-of", "JPEG", "-ot", "Byte", "-b", "1", "-b", "2"}},
        {" 1 ", "preview.tif", {"-of", "GTiff", "-ot", "Byte", "-b", "1"}},
        {"5", "preview.jpg", {"-of", "JPEG"}},
        {"", "preview.jpg", {"-of", "JPEG"}},
    };
    for (const Case& c : cases) {
        r.bands = c.bands;
        ASSERT_TRUE(planPreview(r, p, msg));
        EXPECT_EQ(p.outputName, c.file) << c.bands;
        // Cuts off -outsize with its two numbers in front and the two paths at the end, which
        // leaves just the part that depends on the band count.
        std::vector<std::string> fmt(p.command.args.begin() + 3, p.command.args.end() - 2);
        EXPECT_EQ(fmt, c.fmt) << c.bands;
    }

    r.bands = "3";
    r.crop = {"1", "True", "10", "400", "200", "20"}; // x offset, width, height, y offset
    ASSERT_TRUE(planPreview(r, p, msg));
    // The request holds the y offset last, but -srcwin wants x, y, width, height, so the 20 moves
    // up to second place.
    EXPECT_EQ(std::vector<std::string>(p.command.args.begin(), p.command.args.begin() + 6),
              (std::vector<std::string>{"-srcwin", "10", "20", "400", "200", "-outsize"}));
    EXPECT_EQ(p.W, 800);
    EXPECT_EQ(p.H, 400) << "sized from the 400 x 200 window";
    // A map window is held as left, right, bottom, top, while -projwin takes left, top, right,
    // bottom. This one is 5.25 + 10.5 = 15.75 wide and 30 + 20 = 50 high, so it is taller than
    // wide: height 600, width 189.
    r.crop = {"1", "no", "-10.5", "5.25", "-20", "30"};
    ASSERT_TRUE(planPreview(r, p, msg));
    EXPECT_EQ(p.W, 600 * 15.75 / 50);
    EXPECT_EQ(p.H, 600);
    EXPECT_EQ(std::vector<std::string>(p.command.args.begin(), p.command.args.begin() + 5),
              (std::vector<std::string>{"-projwin", "-10.5", "30", "5.25", "-20"}));
    r.crop.check = "0";
    ASSERT_TRUE(planPreview(r, p, msg));
    EXPECT_EQ(p.command.args.front(), "-outsize") << "a window that is off is not applied";

    // With the window off, the size has to come from the raster's own width and height, so an
    // empty width must be refused with a message.
    r.width = "";
    EXPECT_FALSE(planPreview(r, p, msg));
    EXPECT_FALSE(msg.empty());
}

TEST(Preview, RealTranslationSizesFormatsAndCrop) {
    orvtest::TempDir d;
    const std::string work = d.file("cache");
    ::mkdir(work.c_str(), 0755);
    const std::string wide = d.file("wide.tif"), square = d.file("square.tif");
    orvtest::makeGeoTiff(wide, 2048, 1024, 3, 10, 50, 0.001, 0.001, 4326);
    orvtest::makeGeoTiff(square, 2048, 2048, 1, 10, 50, 0.001, 0.001, 4326);

    PreviewResult r = runPreview(request(wide, 2048, 1024, 3, work));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(GetDir(GetDir(r.previewPath)), work) << "in a private folder of its own";
    EXPECT_EQ(fileNameOf(r.previewPath), "preview.jpg");
    Facts f = facts(r.previewPath);
    EXPECT_EQ(f.driver, "JPEG");
    EXPECT_EQ(f.width, 800);
    EXPECT_EQ(f.height, 400);
    EXPECT_EQ(f.bands, 3);
    EXPECT_FALSE(orvtest::fileExists(GetDir(r.previewPath) + "/run.bat")) << "the run's script is not kept here";

    // The path is copied first because the next assignment drops the older result, and its file
    // goes with it.
    const std::string older = r.previewPath;
    r = runPreview(request(square, 2048, 2048, 1, work));
    ASSERT_TRUE(r.ok) << r.message;
    f = facts(r.previewPath);
    EXPECT_EQ(fileNameOf(r.previewPath), "preview.tif");
    EXPECT_EQ(f.driver, "GTiff");
    EXPECT_EQ(f.width, 600);
    EXPECT_EQ(f.height, 600);
    EXPECT_EQ(f.bands, 1);
    EXPECT_EQ(f.type, GDT_Byte);
    EXPECT_FALSE(orvtest::fileExists(older)) << "the older preview went with its result";
    EXPECT_EQ(orvtest::listDir(work).size(), 1u) << "only the preview shown now is kept";

    // A map window of the upper-left quarter: still the whole raster's
    // preview size. It is made while the square's preview is still shown
    // (two at once, as two instances with one cache folder): each keeps its
    // own image, and each goes with its result.
    PreviewRequest q = request(wide, 2048, 1024, 3, work);
    // At 0.001 degrees a pixel the window is 1024 x 512 pixels, half the raster each way. The
    // shape is still 2:1, so the preview is 800 x 400 again.
    q.crop = {"1", "no", "10", "11.024", "49.488", "50"};
    PreviewResult cropped = runPreview(q);
    ASSERT_TRUE(cropped.ok) << cropped.message;
    f = facts(cropped.previewPath);
    EXPECT_EQ(f.width, 800);
    EXPECT_EQ(f.height, 400);
    EXPECT_NE(cropped.previewPath, r.previewPath);
    EXPECT_EQ(facts(r.previewPath).height, 600) << "the square's preview is still its own";
    const std::string square600 = r.previewPath;
    // Assigning an empty result is how a preview is given up. The other result still holds its
    // own, so the work folder is empty only after both are gone.
    r = PreviewResult();
    EXPECT_FALSE(orvtest::fileExists(square600)) << "a preview goes when it is no longer needed";
    EXPECT_TRUE(orvtest::fileExists(cropped.previewPath));
    cropped = PreviewResult();
    EXPECT_TRUE(orvtest::listDir(work).empty());
}

// A failed preview shows no image and leaves nothing behind; files of
// the same names in the folder are not the program's and stay.
TEST(Preview, FailureLeavesNothingBehind) {
    orvtest::TempDir d;
    const std::string work = d.file("cache");
    ::mkdir(work.c_str(), 0755);
    const std::string two = d.file("two.tif");
    orvtest::makeGeoTiff(two, 64, 32, 2, 10, 50, 0.01, 0.01, 4326);
    // Has the very name a JPEG preview gets, so a run that wrote or cleaned up directly in the
    // work folder would show here.
    orvtest::writeFile(work + "/preview.jpg", "somebody's file");

    // JPEG cannot hold two bands: gdal_translate fails.
    PreviewResult r = runPreview(request(two, 64, 32, 2, work));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.previewPath.empty());
    EXPECT_NE(r.message.find("gdal_translate"), std::string::npos) << r.message;
    // The message names the tool that failed; the text for the user is built from the result and
    // must begin with this sentence.
    EXPECT_EQ(previewFailureText(r).rfind("This type of image cannot be previewed", 0), 0u);
    EXPECT_EQ(orvtest::listDir(work), std::vector<std::string>{"preview.jpg"});
    EXPECT_EQ(orvtest::readFile(work + "/preview.jpg"), "somebody's file");

    r = runPreview(request(d.file("missing.tif"), 64, 32, 3, work));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("missing.tif"), std::string::npos) << r.message;
    EXPECT_EQ(orvtest::listDir(work), std::vector<std::string>{"preview.jpg"});
}

// A preview that cannot be written says so, naming the folder and the
// system's reason; it is not taken for an image that cannot be previewed.
TEST(Preview, UnwritableFolderIsNamedWithTheReason) {
    orvtest::TempDir d;
    const std::string three = d.file("three.tif");
    orvtest::makeGeoTiff(three, 64, 32, 3, 10, 50, 0.01, 0.01, 4326);
    orvtest::writeFile(d.file("a-file"), "x");
    // Each folder is paired with the system error it must lead to. The second path runs through a
    // plain file, which gives ENOTDIR and not ENOENT.
    struct Case {
        const char* name;
        std::string folder;
        int err;
    } cases[] = {
        {"no such folder", d.file("no-such-folder"), ENOENT},
        {"a file in place of the folder", d.file("a-file/cache"), ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewResult r = runPreview(request(three, 64, 32, 3, c.folder));
        EXPECT_FALSE(r.ok);
        const std::string text = previewFailureText(r);
        EXPECT_NE(text.find("could not be written"), std::string::npos) << text;
        EXPECT_NE(text.find(c.folder), std::string::npos) << text;
        EXPECT_NE(text.find(std::strerror(c.err)), std::string::npos) << text;
        EXPECT_EQ(text.find("This type of image cannot be previewed"), std::string::npos) << text;
    }
}

TEST(Preview, AwkwardPathsReachTheToolIntact) {
    orvtest::TempDir d;
    // These characters have a meaning to a shell. The folder holds the raster and is the work
    // folder too, so both the input and the output path carry them.
    const std::string dir = d.file("it's a $HOME; 100% & `x`");
    ::mkdir(dir.c_str(), 0755);
    const std::string raster = dir + "/-map.tif";
    orvtest::makeGeoTiff(raster, 200, 100, 3, 10, 50, 0.01, 0.01, 4326);
    PreviewResult r = runPreview(request(raster, 200, 100, 3, dir));
    ASSERT_TRUE(r.ok) << r.message;
    const Facts f = facts(r.previewPath);
    EXPECT_EQ(f.width, 800);
    EXPECT_EQ(f.height, 400);
}

} // namespace

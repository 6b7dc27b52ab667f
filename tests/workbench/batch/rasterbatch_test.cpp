// Raster jobs of the translator's queue, run through the real gdal_translate
// and gdalwarp on small generated rasters.
#include "raster_fixture.h"
#include "testutil.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "workbench/batch/rasterbatch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

using namespace orv;
using namespace orv::wb;

namespace {

using rbtest::rasterJob;

// Tells whether a run left its work folder behind. rfind with position 0 matches the prefix only
// at the start of a name, so whatever follows the prefix does not matter.
bool hasWorkFolder(const std::string& dir) {
    for (const auto& n : rbtest::listDir(dir))
        if (n.rfind(".orv-work", 0) == 0) return true;
    return false;
}

} // namespace

// Checks the planned command lines without running a tool. The probe is filled in by hand, so the
// plan rests on the stated size, type and bands and not on a raster on disk.
TEST(RasterBatch, CommandLinesFollowTheOptionTable) {
    RasterProbe p;
    p.ok = true;
    p.width = 100;
    p.height = 80;
    p.dataType = "Byte";
    p.georeferenced = true;
    // One row gives a job's choices and the commands expected from them, in the order they run. A
    // row with two lines goes through an intermediate raster.
    struct Case {
        const char* what;
        int bands;
        const char* driver;
        const char* ext;
        const char* dst;
        bool warp;
        int int16;
        std::vector<std::vector<std::string>> lines; // tool + args before the file names
    };
    // The warp flag alone does not decide the tool. The first row sets it, but with equal systems
    // a single gdal_translate is expected; the row with PNG and 4326 leaves it unset and needs
    // gdalwarp into HFA followed by gdal_translate. Four bands force the same two steps even with
    // the flag set, because the bands have to be picked by gdal_translate.
    const std::vector<Case> cases = {
        {"GTiff, three bands, same system", 3, "GTiff", "tif", "32633", true, 1,
         {{"gdal_translate", "-co", "COMPRESS=LZW", "-co", "WORLDFILE=ON", "-of", "GTiff"}}},
        {"one band, Int16 flag 0", 1, "PNG", "png", "32633", false, 0,
         {{"gdal_translate", "-ot", "Byte", "-b", "1", "-co", "WORLDFILE=ON", "-of", "PNG"}}},
        {"four-band PNG keeps its bands", 4, "PNG", "png", "32633", false, 0,
         {{"gdal_translate", "-co", "WORLDFILE=ON", "-of", "PNG"}}},
        {"GIF of three bands", 3, "GIF", "gif", "32633", false, 0,
         {{"gdal_translate", "-ot", "Byte", "-b", "1", "-co", "WORLDFILE=ON", "-of", "GIF"}}},
        {"four-band PNG after the intermediate", 4, "PNG", "png", "4326", false, 0,
         {{"gdalwarp", "-of", "HFA", "-s_srs", "EPSG:32633", "-t_srs", "EPSG:4326"},
          {"gdal_translate", "-ot", "Byte", "-b", "1", "-b", "2", "-b", "3", "-co", "WORLDFILE=ON", "-of", "PNG"}}},
        {"direct warp", 3, "GTiff", "tif", "4326", true, 1,
         {{"gdalwarp", "-co", "COMPRESS=LZW", "-co", "WORLDFILE=ON", "-of", "GTiff", "-s_srs", "EPSG:32633", "-t_srs",
           "EPSG:4326"}}},
        {"four bands cannot be picked by gdalwarp", 4, "GTiff", "tif", "4326", true, 1,
         {{"gdalwarp", "-of", "HFA", "-s_srs", "EPSG:32633", "-t_srs", "EPSG:4326"},
          {"gdal_translate", "-ot", "Byte", "-b", "1", "-b", "2", "-b", "3", "-co", "COMPRESS=LZW", "-co",
           "WORLDFILE=ON", "-of", "GTiff"}}},
        {"upper-case BT warps with the world file only", 1, "BT", "BT", "4326", true, 1,
         {{"gdalwarp", "-co", "WORLDFILE=ON", "-of", "BT", "-s_srs", "EPSG:32633", "-t_srs", "EPSG:4326"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.bands = c.bands;
        RasterJobInput j = rasterJob("/data/maps/scan.tif", c.driver, c.ext, "32633", c.dst, c.warp, c.int16);
        RasterPlan plan = planRasterJob(j, p, "/work", "/work/result");
        ASSERT_TRUE(plan.ok) << plan.error;
        // Stops the test on a different count, since the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(plan.commands.size(), c.lines.size());
        // The extension is taken over as written, so the BT row expects /work/result/scan.BT in
        // upper case.
        EXPECT_EQ(plan.expected, "/work/result/scan." + std::string(c.ext));
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const ToolCommand& cmd = plan.commands[i];
            std::vector<std::string> head{cmd.program};
            // The last two arguments are the input and output file, checked separately below. The
            // direct warp has 12 arguments, so head holds the program and the first 10.
            head.insert(head.end(), cmd.args.begin(), cmd.args.end() - 2);
            EXPECT_EQ(head, c.lines[i]);
        }
        const auto& last = plan.commands.back().args;
        EXPECT_EQ(last.back(), plan.expected);
        // Two commands must form a chain: what the first writes is what the second reads. A single
        // command has to read the job's input itself.
        if (c.lines.size() == 2) {
            EXPECT_EQ(plan.commands[0].args.back(), "/work/scan_.img"); // the intermediate stays in the work folder
            EXPECT_EQ(last[last.size() - 2], "/work/scan_.img");
        } else {
            EXPECT_EQ(last[last.size() - 2], "/data/maps/scan.tif");
        }
    }

    // Crops in the same system: -srcwin takes offset and size, -projwin the corners.
    p.bands = 3;
    RasterJobInput j = rasterJob("/data/maps/scan.tif", "GTiff", "tif", "32633", "32633", true, 1);
    j.crop = true;
    j.cropPixels = true;
    // For a pixel crop the four fields change meaning: cropXmin and cropYmax are the offset (10,
    // 20), cropXmax and cropYmin the width and height (30, 40). Only their order on the command
    // line is the same as for a map window.
    j.cropXmin = 10, j.cropYmax = 20, j.cropXmax = 30, j.cropYmin = 40;
    RasterPlan plan = planRasterJob(j, p, "/work", "/work/result");
    std::vector<std::string> first(plan.commands[0].args.begin(), plan.commands[0].args.begin() + 5);
    EXPECT_EQ(first, (std::vector<std::string>{"-srcwin", "10", "20", "30", "40"}));
    j.cropPixels = false;
    // Large and fractional coordinates check the number text as well: 4990000 must appear in plain
    // digits, and .5 and .25 must survive.
    j.cropXmin = 500000.5, j.cropYmax = 4990000, j.cropXmax = 501000, j.cropYmin = 4989000.25;
    plan = planRasterJob(j, p, "/work", "/work/result");
    first.assign(plan.commands[0].args.begin(), plan.commands[0].args.begin() + 5);
    EXPECT_EQ(first, (std::vector<std::string>{"-projwin", "500000.5", "4990000", "501000", "4989000.25"}));
}

// Runs the real tools and checks the delivered files: a plain format change, a direct target that
// still needs the intermediate, and the same job twice over its own result.
TEST(RasterBatch, TranslatesAndReprojectsIntoTheOutputFolder) {
    orvtest::TempDir dir;
    const std::string rgb = dir.file("scan.tif"), rgba = dir.file("photo.tif");
    orvtest::makeGeoTiff(rgb, 60, 40, 3, 500000, 5000000, 100, 100, 32633);
    orvtest::makeGeoTiff(rgba, 60, 40, 4, 500000, 5000000, 100, 100, 32633);

    // Same system, GTiff to PNG, with its world file.
    JobResult r = runRasterJob(rasterJob(rgb, "PNG", "png", "32633", "32633", false, 0), orvtest::agreeToAll);
    ASSERT_TRUE(r.ok) << r.error;
    rbtest::Info png = rbtest::info(dir.file("Output/scan.png"));
    EXPECT_TRUE(png.ok);
    EXPECT_EQ(png.bands, 3);
    EXPECT_TRUE(FileExists(dir.file("Output/scan.wld")));
    // PNG is lossless, so all 2400 pixels of the band must equal the source exactly.
    EXPECT_EQ(rbtest::window(dir.file("Output/scan.png"), 2, 0, 0, 60, 40), rbtest::window(rgb, 2, 0, 0, 60, 40));

    // Four bands reprojected to GTiff (gdalwarp picks no bands): three bands in 4326.
    r = runRasterJob(rasterJob(rgba, "GTiff", "tif", "32633", "4326", true, 1), orvtest::agreeToAll);
    ASSERT_TRUE(r.ok) << r.error;
    rbtest::Info tif = rbtest::info(dir.file("Output/photo.tif"));
    EXPECT_EQ(tif.bands, 3);
    EXPECT_EQ(tif.epsg, "4326");
    // Easting 500000 is the central meridian of EPSG:32633, which lies at 15 degrees east, so the
    // raster's west edge must land there.
    EXPECT_NEAR(tif.west, 15.0, 0.01);

    // A second run of the same job replaces its result; no intermediate is
    // left anywhere, and the work folders are gone.
    r = runRasterJob(rasterJob(rgba, "PNG", "png", "32633", "4326", false, 0), orvtest::agreeToAll);
    ASSERT_TRUE(r.ok) << r.error;
    r = runRasterJob(rasterJob(rgba, "PNG", "png", "32633", "4326", false, 0), orvtest::agreeToAll);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(rbtest::info(dir.file("Output/photo.png")).bands, 3);
    // The whole listing is compared, so a stray file beside the inputs fails the test as surely as
    // a missing one.
    EXPECT_EQ(rbtest::listDir(dir.path()), (std::vector<std::string>{"Output", "photo.tif", "scan.tif"}));
    // Searching for .img anywhere in the name also catches side files such as photo_.img.aux.xml.
    for (const auto& n : rbtest::listDir(dir.file("Output"))) EXPECT_EQ(n.find(".img"), std::string::npos) << n;
    EXPECT_FALSE(hasWorkFolder(dir.file("Output")));
}

// A rectangle in the source system is no longer a rectangle in degrees. The crop box of the result
// must therefore enclose the whole converted window, and the cases compare it with points
// converted independently of the job.
TEST(RasterBatch, CroppedReprojectionCoversTheWholeConvertedWindow) {
    orvtest::TempDir dir;
    // Far west of the zone's meridian, where a window's corners turn the most.
    const std::string in = dir.file("west.tif");
    // The raster spans eastings 250000 to 290000 and northings 5570000 to 5600000, so both windows
    // below lie inside it.
    orvtest::makeGeoTiff(in, 200, 150, 1, 250000, 5600000, 200, 200, 32633);

    struct Case {
        const char* what;
        bool pixels;
        double xmin, ymax, xmax, ymin;
        // Listed clockwise from the north-west, so entries 0 and 2 are opposite corners; the check
        // on the case data below relies on that order.
        std::vector<std::pair<double, double>> corners; // in the source system
    };
    // In the pixel row 100 and 80 are a size, not an end position: the east edge is 250000 + 200 *
    // (20 + 100) = 274000 and the south edge 5600000 - 200 * (10 + 80) = 5582000.
    const std::vector<Case> cases = {
        {"map window", false, 260000, 5590000, 280000, 5575000,
         {{260000, 5590000}, {280000, 5590000}, {280000, 5575000}, {260000, 5575000}}},
        // Pixels from the job's own raster: 250000 + 200 x, 5600000 - 200 y.
        {"pixel window", true, 20, 10, 100, 80,
         {{254000, 5598000}, {274000, 5598000}, {274000, 5582000}, {254000, 5582000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RasterJobInput j = rasterJob(in, "GTiff", "tif", "32633", "4326", true, 1);
        j.crop = true;
        j.cropPixels = c.pixels;
        j.cropXmin = c.xmin, j.cropYmax = c.ymax, j.cropXmax = c.xmax, j.cropYmin = c.ymin;
        // Both cases deliver to Output/west.tif, so the second one replaces the first one's result
        // and needs the consent that agreeToAll gives.
        JobResult r = runRasterJob(j, orvtest::agreeToAll);
        ASSERT_TRUE(r.ok) << r.error;
        auto geo = orvtest::gdalTransformPoints("EPSG:32633", "EPSG:4326", c.corners);
        ASSERT_EQ(geo.size(), 4u);
        double w = 1e9, e = -1e9, s = 1e9, n = -1e9;
        // Gathers the box around all four converted corners. The assertion after it tests the case
        // itself: if two opposite corners gave the same box, a job that converted just those two
        // would pass unnoticed.
        for (auto& p : geo) w = std::min(w, p.first), e = std::max(e, p.first), s = std::min(s, p.second), n = std::max(n, p.second);
        // The two opposite corners alone miss part of the window.
        EXPECT_TRUE(std::min(geo[0].first, geo[2].first) > w + 1e-4 || std::max(geo[0].first, geo[2].first) < e - 1e-4 ||
                    std::min(geo[0].second, geo[2].second) > s + 1e-4 ||
                    std::max(geo[0].second, geo[2].second) < n - 1e-4);
        rbtest::Info out = rbtest::info(dir.file("Output/west.tif"));
        ASSERT_TRUE(out.ok);
        // One output pixel, in degrees, is the slack allowed on each side. It keeps the box from
        // being much too large, while the loop below forbids it to be too small by more than
        // rounding.
        const double px = (out.east - out.west) / out.width;
        EXPECT_NEAR(out.west, w, px);
        EXPECT_NEAR(out.east, e, px);
        EXPECT_NEAR(out.south, s, px);
        EXPECT_NEAR(out.north, n, px);
        for (auto& p : geo) {
            EXPECT_LE(out.west, p.first + 1e-9);
            EXPECT_GE(out.east, p.first - 1e-9);
            EXPECT_LE(out.south, p.second + 1e-9);
            EXPECT_GE(out.north, p.second - 1e-9);
        }
    }

    // Across the zone's meridian the north edge bows up between its corners:
    // the box reaches the edge's middle too.
    {
        SCOPED_TRACE("window across the meridian");
        const std::string mid = dir.file("mid.tif");
        // Covers eastings 390000 to 610000, so the window from 400000 to 600000 is centred on the
        // meridian at 500000 and has raster on every side.
        orvtest::makeGeoTiff(mid, 220, 60, 1, 390000, 5610000, 1000, 1000, 32633);
        RasterJobInput j = rasterJob(mid, "GTiff", "tif", "32633", "4326", true, 1);
        j.crop = true;
        j.cropXmin = 400000, j.cropYmax = 5600000, j.cropXmax = 600000, j.cropYmin = 5570000;
        JobResult r = runRasterJob(j, orvtest::agreeToAll);
        ASSERT_TRUE(r.ok) << r.error;
        auto top = orvtest::gdalTransformPoints("EPSG:32633", "EPSG:4326", {{400000, 5600000}, {500000, 5600000}});
        ASSERT_EQ(top.size(), 2u);
        // Along one northing the latitude is highest at the meridian and falls off to both sides.
        // This makes sure the difference is large enough to matter: a box built from corners alone
        // would end at top[0] and cut the middle off.
        ASSERT_GT(top[1].second, top[0].second + 0.005);
        rbtest::Info out = rbtest::info(dir.file("Output/mid.tif"));
        ASSERT_TRUE(out.ok);
        EXPECT_GE(out.north, top[1].second - 1e-9);
    }

    // A corner that cannot be converted fails the job; nothing else is used in its place.
    std::remove(dir.file("Output/west.tif").c_str());
    RasterJobInput bad = rasterJob(in, "GTiff", "tif", "32633", "4326", true, 1);
    bad.crop = true;
    // An easting of 1e12 metres is far outside what the projection can convert, while the other
    // three values are those of the good map window. Only the western corners can be the cause of
    // the failure.
    bad.cropXmin = 1e12, bad.cropYmax = 5590000, bad.cropXmax = 280000, bad.cropYmin = 5575000;
    JobResult r = runRasterJob(bad, orvtest::agreeToAll);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Error in Transformation"), std::string::npos) << r.error;
    // The earlier cases delivered a file of this name, which is why it is removed before the run;
    // otherwise its presence here would say nothing about the failed job.
    EXPECT_FALSE(FileExists(dir.file("Output/west.tif")));
}

// Runs one Int16 raster into a format that can hold its values and into one that cannot. Either
// way the job must leave a single log line saying what happened to the values.
TEST(RasterBatch, ElevationKeepsItsValuesOrIsScaledAndSaysSo) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("dem.tif");
    rbtest::makeInt16Tiff(dem, 40, 30, 500000, 5000000, 30, 32633);

    RasterJobInput keep = rasterJob(dem, "GTiff", "tif", "32633", "32633", true, 1);
    keep.outputPath = dir.file("Output/dem.tif");
    keep.sourceTerrian = true; // an elevation input to a format without the flag
    JobResult r = runRasterJob(keep, orvtest::agreeToAll);
    ASSERT_TRUE(r.ok) << r.error;
    rbtest::Info out = rbtest::info(dir.file("Output/dem.tif"));
    EXPECT_EQ(out.type, "Int16");
    // Compares all 1200 pixels, negative ones included, because a matching type name alone would
    // not show that the values were left as they were.
    EXPECT_EQ(rbtest::window(dir.file("Output/dem.tif"), 1, 0, 0, 40, 30), rbtest::window(dem, 1, 0, 0, 40, 30));
    ASSERT_EQ(r.logLines.size(), 1u);
    EXPECT_NE(r.logLines[0].find("kept"), std::string::npos);

    // PNG cannot hold Int16: the values are spread over 0..255, not clipped.
    r = runRasterJob(rasterJob(dem, "PNG", "png", "32633", "32633", false, 0), orvtest::agreeToAll);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(rbtest::info(dir.file("Output/dem.png")).type, "Byte");
    auto v = rbtest::window(dir.file("Output/dem.png"), 1, 0, 0, 40, 30);
    ASSERT_FALSE(v.empty());
    // Reaching 0 and 255 is necessary but does not rule out clipping, which would also turn -100
    // into 0 and 900 into 255. The count below decides: fewer than 120 of the 1200 pixels may be
    // 255.
    EXPECT_EQ(*std::min_element(v.begin(), v.end()), 0);
    EXPECT_EQ(*std::max_element(v.begin(), v.end()), 255);
    // Clipping would turn the three quarters of the values above 255 into 255.
    EXPECT_LT(std::count(v.begin(), v.end(), 255.0), static_cast<long>(v.size() / 10));
    ASSERT_EQ(r.logLines.size(), 1u);
    EXPECT_NE(r.logLines[0].find("scaled"), std::string::npos);
}

// Makes jobs fail at different stages and checks after each that files which were there before are
// unchanged and that no remains of the run are delivered.
TEST(RasterBatch, AFailedJobLeavesEarlierResultsAndUserFilesAlone) {
    orvtest::TempDir dir;
    const std::string in = dir.file("two.tif");
    orvtest::makeGeoTiff(in, 30, 20, 2, 500000, 5000000, 100, 100, 32633);
    // This is the name the intermediate gets for two.tif, as scan.tif gives scan_.img. An
    // intermediate written beside the input would overwrite the user's file.
    orvtest::writeFile(dir.file("two_.img"), "the user's own file");
    // The folder has to exist before the earlier result can be written into it; a non-empty return
    // value is the sign that it does.
    ASSERT_FALSE(ensureOutputDir(in).empty());
    orvtest::writeFile(dir.file("Output/two.jpg"), "an earlier good result");

    // JPEG refuses two bands: the tool fails after the warp into the intermediate.
    JobResult r = runRasterJob(rasterJob(in, "JPEG", "jpg", "32633", "4326", false, 0));
    EXPECT_FALSE(r.ok);
    // The message must name the second tool, which shows that the warp went through and the
    // failure came from the step after it.
    EXPECT_NE(r.error.find("gdal_translate"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("JPEG"), std::string::npos) << r.error; // the tool's own line
    EXPECT_EQ(orvtest::readFile(dir.file("two_.img")), "the user's own file");
    EXPECT_EQ(orvtest::readFile(dir.file("Output/two.jpg")), "an earlier good result");
    // An exact listing rules out a partial result, a side file and a left-over work folder in one
    // check.
    EXPECT_EQ(rbtest::listDir(dir.file("Output")), std::vector<std::string>{"two.jpg"});

    // The same without reprojection: an earlier file of the name does not count as this run's result.
    r = runRasterJob(rasterJob(in, "JPEG", "jpg", "32633", "32633", false, 0));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(orvtest::readFile(dir.file("Output/two.jpg")), "an earlier good result");

    // A missing input.
    r = runRasterJob(rasterJob(dir.file("gone.tif"), "GTiff", "tif", "32633", "32633", true, 1));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("gone.tif"), std::string::npos) << r.error;
    EXPECT_FALSE(hasWorkFolder(dir.file("Output")));

    // An input that became a FIFO after it was queued: refused, not waited on.
    ASSERT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // A job that went straight to opening the input would hang the test instead of failing it.
    r = runRasterJob(rasterJob(dir.file("pipe.tif"), "GTiff", "tif", "32633", "32633", false, 0));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Not a regular file"), std::string::npos) << r.error;
    EXPECT_FALSE(hasWorkFolder(dir.file("Output")));
}

// Runs three jobs of which the middle one has no input file, and follows what the queue tells its
// view through three channels: status line, log and message box.
TEST(RasterBatch, QueueRunGoesOnAfterAFailureAndClosesWithErrors) {
    orvtest::TempDir dir;
    const std::string a = dir.file("a.tif"), b = dir.file("b.tif");
    orvtest::makeGeoTiff(a, 30, 20, 3, 500000, 5000000, 100, 100, 32633);
    orvtest::makeGeoTiff(b, 30, 20, 3, 500000, 5000000, 100, 100, 32633);
    std::vector<RasterJobInput> jobs = {rasterJob(a, "PNG", "png", "32633", "32633", false, 0),
                                   rasterJob(dir.file("missing.tif"), "PNG", "png", "32633", "32633", false, 0),
                                   rasterJob(b, "GTiff", "tif", "32633", "4326", true, 1)};
    // The last job is cut into tiles of 16 by 16 pixels, so its result is a set of numbered files
    // rather than one b.tif.
    jobs[2].tiled = true;
    jobs[2].tileWidth = jobs[2].tileHeight = 16;
    std::vector<std::string> status, log, boxes;
    RasterRunView view;
    view.status = [&](const std::string& t) { status.push_back(t); };
    view.log = [&](const std::string& t) { log.push_back(t); };
    view.message = [&](const std::string& t) { boxes.push_back(t); };
    // A fixed time makes the log lines predictable, so they can be compared as whole strings.
    view.now = [] { return std::string("17/12/2026 10:00"); };
    BatchSummary s = runRasterQueue(jobs, view);
    // Failed jobs are reported by their position counted from 0, while the status texts count from
    // 1: position 1 here is "Translating file 2 from 3".
    EXPECT_EQ(s.failed, std::vector<size_t>{1});
    const std::string failed = "Error in Translating file " + dir.file("missing.tif") + " No Output file is Translated!";
    // The order matters too: the failure line follows the start line of its own file and comes
    // before the next file begins. A job that succeeds adds no line of its own.
    EXPECT_EQ(status, (std::vector<std::string>{"Batch Translation Started!", "Translating file 1 from 3",
                                                "Translating file 2 from 3", failed, "Translating file 3 from 3",
                                                "Translation is Complete with Errors!"}));
    // The box names the reason under the failure line.
    ASSERT_EQ(boxes.size(), 2u);
    // rfind with position 0 tests the start of the text only, leaving the rest of the reason free
    // to vary.
    EXPECT_EQ(boxes[0].rfind(failed + "\nCannot open the raster " + dir.file("missing.tif"), 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1], "Translation is Complete with Errors!");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Batch Translation Started: 17/12/2026 10:00");
    EXPECT_EQ(log[1].rfind(failed + "\n", 0), 0u) << log[1];
    // The first and last occurrence differ only if the name appears at least twice, once in the
    // failure line and once in the reason.
    EXPECT_NE(log[1].find("missing.tif"), log[1].rfind("missing.tif")); // the reason names the file again
    EXPECT_EQ(log[2], "Translation is Complete with Errors! 17/12/2026 10:00");
    EXPECT_TRUE(FileExists(dir.file("Output/a.png")));
    EXPECT_TRUE(FileExists(dir.file("Output/b_1_1.tif")));

    // Without failures: the clean closing texts.
    status.clear(), log.clear(), boxes.clear();
    // The first run already delivered a.png, so repeating that job now needs consent to replace
    // it. The view's callbacks hold references to the three lists, so after the clearing they
    // collect the second run's texts alone.
    view.mayReplace = [](const RasterJobInput&, const Replacement&) { return true; };
    runRasterQueue({jobs[0]}, view);
    // The three closing texts differ slightly: the status ends in a space, the log puts the time
    // after that space, and the box has neither.
    EXPECT_EQ(status.back(), "The Translation is finished successfuly! ");
    EXPECT_EQ(log.back(), "The Translation is finished successfuly! 17/12/2026 10:00");
    EXPECT_EQ(boxes, std::vector<std::string>{"The Translation is finished successfuly!"});
}

// A folder of a result's name in Output: the user's stays whole and fails
// the job, naming it; one this program delivered (an MFF2 result is a
// folder) is replaced by the next run.
TEST(RasterBatch, OnlyAFolderThisProgramMadeIsReplaced) {
    orvtest::TempDir dir;
    const std::string in = dir.file("scan.tif");
    orvtest::makeGeoTiff(in, 30, 20, 1, 500000, 5000000, 100, 100, 32633);
    // Creates a folder exactly where the PNG result would go, by a call outside any job, so it
    // does not count as one of the program's own results.
    ASSERT_FALSE(ensureDir(dir.file("Output/scan.png")).empty());
    orvtest::writeFile(dir.file("Output/scan.png/notes.txt"), "the user's notes");
    // agreeToAll consents to replacing, yet the job must still fail: consent does not extend to a
    // folder the program did not make.
    JobResult r = runRasterJob(rasterJob(in, "PNG", "png", "32633", "32633", false, 0), orvtest::agreeToAll);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("The folder " + dir.file("Output/scan.png") + " already exists and was not made by this program"),
              std::string::npos)
        << r.error;
    EXPECT_EQ(orvtest::readFile(dir.file("Output/scan.png/notes.txt")), "the user's notes");
    // The world file must be absent as well, because a refused result may not be delivered in
    // part.
    EXPECT_FALSE(FileExists(dir.file("Output/scan.wld")));

    // The first pass creates the result folder and the second finds it in place, so success on
    // both shows that the program accepts its own folder for replacement.
    for (int run = 0; run < 2; ++run) {
        r = runRasterJob(rasterJob(in, "MFF2", "hkv", "32633", "32633", false, 0), orvtest::agreeToAll);
        ASSERT_TRUE(r.ok) << run << ": " << r.error;
        // The mark has to be there after the second pass too, or the replaced folder would no
        // longer differ from one the user made. image_data is the file in which MFF2 keeps the
        // pixels.
        EXPECT_TRUE(FileExists(dir.file(std::string("Output/scan.hkv/") + kResultFolderMark)));
        EXPECT_TRUE(FileExists(dir.file("Output/scan.hkv/image_data")));
    }
}

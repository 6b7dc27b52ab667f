// The raster queue without its window: adds against generated rasters, the
// per-row updates checked against each row's own raster, Calc and the key
// filters, and the translator's lists.
#include "workbench/batch/batchjob.h"
#include "workbench/batch/rasterbatch.h"
#include "workbench/batch/rasterjobs.h"
#include "workbench/batch/translatorlists.h"

#include "common/numtext.h"
#include "common/paths.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gdal.h>
#include <gdal_alg.h>

using namespace orv;

namespace {

// Drives the raster queue without a window: the fixture writes two GeoTIFFs, adds them through
// addRasterJob with an answering callback in place of the overwrite dialog, and the tests read the
// resulting rows. An add opens the raster and copies its size, bands and extent into the row as
// text, and the per-row updates then check against those stored values. The tests share the queue,
// the recorded questions and the canned answer, and gtest builds a new fixture for each test, so
// rows do not carry over. The last test also runs the queued rows through GDAL and opens what was
// delivered.
class RasterJobs : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::makeGeoTiff(wide, 1000, 600, 3, 500000, 4000000, 10, 10, 32633);
        orvtest::makeGeoTiff(small, 200, 100, 1, 500000, 4000000, 30, 30, 32633);
        formats = writableRasterFormats(cat.rasterRows());
        // formatIndex counts positions in this filtered list, not in the catalogue, so the GeoTIFF
        // index is looked up by driver name. If it stayed at -1, options() would fail the
        // precondition in place of the rule under test; the assertion below stops the test first.
        for (size_t i = 0; i < formats.size(); ++i)
            if (formats[i].driver == "GTiff") gtiff = static_cast<int>(i);
        ASSERT_GE(gtiff, 0);
    }
    // Options that pass as they stand: no tiles, no crop, and the same coordinate system on both
    // sides. The matching names matter, because a crop is refused when they differ. Each test
    // changes just the field it is about.
    RasterAddOptions options() const {
        RasterAddOptions o;
        o.sourceName = o.targetName = "WGS 84 / UTM zone 33N";
        o.sourceEpsg = o.targetEpsg = "32633";
        o.formatIndex = gtiff;
        return o;
    }
    // Adds through the real entry point. The callback stands in for the overwrite dialog: it
    // records the question and returns the current answer, so a test can tell whether it was asked
    // as well as what followed. The default filter key 13 is the GeoTIFF row's key.
    RasterAddResult add(const std::string& path, const RasterAddOptions& o, int filterKey = 13) {
        return addRasterJob(queue, path, filterKey, o, formats, cat, [this](const std::string& question) {
            questions.push_back(question);
            return answer;
        });
    }

    // Must stay ahead of wide and small: members are initialised in declaration order, and both
    // paths are built from this folder.
    orvtest::TempDir dir{"orv-rasterjobs"};
    std::string wide = dir.file("wide.tif");
    std::string small = dir.file("small.tif");
    Catalogue cat{ORV_TEST_CATALOGUE};
    std::vector<RasterFormatRow> formats;
    int gtiff = -1;
    RasterQueue queue;
    std::vector<std::string> questions;
    bool answer = true;
};

TEST_F(RasterJobs, AnAddStoresTheRowWithItsOwnRaster) {
    RasterAddOptions o = options();
    // The code alone changes here and the name stays, which is enough for a row to be stored with
    // two different codes.
    o.targetEpsg = "3857";
    const RasterAddResult r = add(wide, o);
    ASSERT_TRUE(r.added) << r.refusal;
    ASSERT_EQ(queue.jobs.size(), 1u);
    const RasterJob& j = queue.jobs[0];
    EXPECT_EQ(j.input, wide);
    EXPECT_EQ(j.output, dir.path() + "/Output/wide.tif");
    EXPECT_EQ(j.sourceEpsg, "32633");
    EXPECT_EQ(j.targetEpsg, "3857");
    EXPECT_EQ(j.width, "1000");
    EXPECT_EQ(j.height, "600");
    EXPECT_EQ(j.bands, "3");
    EXPECT_EQ(j.tileWidth, "0");
    EXPECT_EQ(j.driver, "GTiff");
    EXPECT_EQ(j.ext, "tif");
    EXPECT_EQ(j.sourceId, "13");
    EXPECT_FALSE(j.crop.on());
    // The extent follows from the size and the 10 m pixels: 500000 + 1000 x 10 = 510000 east, and
    // 4000000 - 600 x 10 = 3994000 south.
    EXPECT_EQ(VbVal(j.source.xmax), 510000);
    EXPECT_EQ(VbVal(j.source.ymin), 3994000);
    // An add makes its row the current one, which is what lets the updates in other tests act on
    // the row just added.
    EXPECT_EQ(queue.ivalo, 0);
    EXPECT_EQ(queue.Projectimage, wide);
    // The panel text forms: names and numbers after one blank.
    EXPECT_EQ(r.panel.bands, " 3");
    EXPECT_EQ(r.panel.projcs, " WGS 84 / UTM zone 33N");
    EXPECT_TRUE(r.opened);
}

TEST_F(RasterJobs, TileSizesAtTheAdd) {
    struct Case {
        const char* width;
        const char* height;
        const char* refusal; // nullptr: added
    };
    // The cases bracket a limit of nine tenths of the raster, itself excluded: for 1000 x 600 that
    // is 900 and 540, so 899 x 539 is added while 900 or 540 on either side is refused. An empty
    // box gets its own message, apart from zero, negative or malformed numbers such as "12ab".
    const Case cases[] = {
        {"899", "539", nullptr},      {"900", "100", kTileValuesInvalid}, {"100", "540", kTileValuesInvalid},
        {"", "100", kEnterTiles},     {"100", "", kEnterTiles},           {"0", "100", kTileValuesInvalid},
        {"100", "0", kTileValuesInvalid}, {"-5", "100", kTileValuesInvalid}, {"12ab", "100", kTileValuesInvalid},
    };
    for (const Case& c : cases) {
        RasterAddOptions o = options();
        o.tiles = {true, c.width, c.height};
        // Taken per case, since the queue keeps the rows of earlier cases and a refusal must leave
        // the count as it was.
        const size_t before = queue.jobs.size();
        const RasterAddResult r = add(wide, o);
        if (!c.refusal) {
            EXPECT_TRUE(r.added) << c.width << "x" << c.height << ": " << r.refusal;
            EXPECT_EQ(queue.jobs.back().tileWidth, c.width);
            // A tiled row stores the folder, with its closing slash, because the result is a set
            // of files and not one.
            EXPECT_EQ(queue.jobs.back().output, dir.path() + "/Output/");
        } else {
            EXPECT_EQ(r.refusal, c.refusal) << c.width << "x" << c.height;
            EXPECT_EQ(queue.jobs.size(), before);
        }
    }
}

TEST_F(RasterJobs, CropWindowsAtTheAdd) {
    struct Case {
        bool pixels;
        // x2 and y2 change meaning with the mode: width and height for a pixel window, the lower
        // right corner for map units.
        const char *ulx, *uly, *x2, *y2;
        std::string refusal; // its start; empty: added
        const char* detail;  // what the pixel refusal names
    };
    const std::string bad = kPixelWindowInvalid;
    // A pixel window is valid when the offset lies on the raster and offset plus size does not
    // pass the edge, so 100 + 900 = 1000 is accepted and 0 + 1001 is not. An offset of 1000 is
    // already outside, since the columns run from 0 to 999. In map units, 499999 is one metre west
    // of the edge at 500000.
    const Case cases[] = {
        {true, "0", "0", "999", "599", "", ""},
        {true, "0", "0", "1000", "600", "", ""},     // the whole raster
        {true, "100", "200", "900", "400", "", ""},  // ends exactly at both edges
        {true, "0", "0", "1001", "10", bad, "X offset 0 + X size 1001 = 1001 goes beyond the raster's width of 1000"},
        {true, "100", "200", "900", "401", bad, "Y offset 200 + Y size 401 = 601 goes beyond the raster's height of 600"},
        {true, "1000", "0", "1", "1", bad, "X offset 1000 lies outside"},
        {true, "10", "10", "0", "10", bad, "X size 0 is not above 0"},  // would copy the whole raster
        {true, "-1", "10", "10", "10", bad, "X offset -1 lies outside"}, // starts off the image
        {true, "", "10", "10", "10", kEnterCropParameters, ""},
        {false, "500000", "4000000", "510000", "3994000", "", ""}, // the extent itself
        {false, "499999", "4000000", "510000", "3994000", kCoordWindowInvalid, ""},
        {false, "500000", "3994000", "510000", "4000000", kCoordWindowInvalid, ""}, // south above north
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ulx) + " " + c.uly + " " + c.x2 + " " + c.y2);
        RasterAddOptions o = options();
        o.cropOn = true;
        o.crop.pixels = c.pixels;
        o.crop.ulx = c.ulx;
        o.crop.uly = c.uly;
        o.crop.x2 = c.x2;
        o.crop.y2 = c.y2;
        const RasterAddResult r = add(wide, o);
        // A pixel refusal continues with details after its fixed start, so just the start is
        // compared. When no refusal is expected the whole text is compared, and so must be empty.
        EXPECT_EQ(c.refusal.empty() ? r.refusal : r.refusal.substr(0, c.refusal.size()), c.refusal) << r.refusal;
        // Cases without a detail pass trivially here, because searching for an empty string
        // succeeds at position 0.
        EXPECT_NE(r.refusal.find(c.detail), std::string::npos) << r.refusal;
        if (c.refusal == bad) EXPECT_NE(r.refusal.find("The raster is 1000 x 600 pixels."), std::string::npos);
        EXPECT_EQ(r.added, c.refusal.empty());
        if (r.added) EXPECT_EQ(queue.jobs.back().crop, o.crop.stored());
    }
    RasterAddOptions other = options();
    // Changing the name is enough for the refusal although both codes are still 32633. The 10 x 10
    // window fits the raster, so the coordinate systems are the one thing left to object to.
    other.targetName = "WGS 84";
    other.cropOn = true;
    other.crop = {"0", "0", "10", "10", true};
    EXPECT_EQ(add(wide, other).refusal, kCropNeedsSameCrs);
}

// The tiles of a cropped row are cut from its window, so the tile size is
// checked against the window's size in pixels, at the add and at both
// Updates; the refusal names both sizes.
TEST_F(RasterJobs, TilesAreCheckedAgainstTheCropWindow) {
    // Large enough that 800 x 800 tiles pass against the whole raster, where the limit is 900. A
    // refusal of them can then come from the crop window alone.
    const std::string square = dir.file("square.tif");
    orvtest::makeGeoTiff(square, 1000, 1000, 1, 500000, 4000000, 10, 10, 32633);
    struct Case {
        bool pixels;
        const char *ulx, *uly, *x2, *y2; // pixel: offsets and sizes; map: corners
        const char *tw, *th;
        const char* window; // the window's size named in the refusal; nullptr: added
    };
    // The limit of nine tenths applies to the window: 400 x 300 pixels gives 360 and 270, so 359 x
    // 269 is added and 360 or 270 is refused. The map corners span 4000 m by 3000 m, which at 10 m
    // per pixel is the same 400 x 300 and must give the same verdicts.
    const Case cases[] = {
        {true, "0", "0", "100", "100", "800", "800", "100 x 100"},
        {true, "500", "600", "400", "300", "359", "269", nullptr},
        {true, "500", "600", "400", "300", "360", "100", "400 x 300"},
        {true, "500", "600", "400", "300", "100", "270", "400 x 300"},
        {false, "505000", "3994000", "509000", "3991000", "359", "269", nullptr},
        {false, "505000", "3994000", "509000", "3991000", "360", "269", "400 x 300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x2) + " " + c.y2 + " / " + c.tw + " x " + c.th);
        RasterAddOptions o = options();
        o.tiles = {true, c.tw, c.th};
        o.cropOn = true;
        o.crop = {c.ulx, c.uly, c.x2, c.y2, c.pixels};
        const size_t before = queue.jobs.size();
        const RasterAddResult r = add(square, o);
        EXPECT_EQ(r.added, c.window == nullptr) << r.refusal;
        if (!c.window) continue;
        EXPECT_EQ(queue.jobs.size(), before);
        // Searching backwards from position 0 can match just at the start, so this tests that the
        // refusal begins with the general message and the sizes follow it.
        EXPECT_EQ(r.refusal.rfind(kTileValuesInvalid, 0), 0u) << r.refusal;
        EXPECT_NE(r.refusal.find(std::string("Tiles of ") + c.tw + " x " + c.th + " pixels do not fit the crop window of " +
                                 c.window + " pixels"),
                  std::string::npos)
            << r.refusal;
    }

    // Update of the tiles on a row cropped to 100 x 100 pixels.
    RasterAddOptions cropped = options();
    cropped.cropOn = true;
    cropped.crop = {"0", "0", "100", "100", true};
    ASSERT_TRUE(add(square, cropped).added);
    // Works on the row added just above, which that add made current. The same conflict is
    // reported under the pixel window message here, while the add uses the tile message.
    RowUpdate u = updateRowTiles(queue, {true, "800", "800"});
    EXPECT_FALSE(u.stored);
    EXPECT_EQ(u.message.rfind(kPixelWindowInvalid, 0), 0u) << u.message;
    EXPECT_NE(u.message.find("800 x 800 pixels do not fit the crop window of 100 x 100 pixels"), std::string::npos)
        << u.message;
    EXPECT_EQ(queue.jobs.back().tileWidth, "0");
    // 80 is below 90, nine tenths of the 100 pixel window, so these tiles are stored.
    EXPECT_TRUE(updateRowTiles(queue, {true, "80", "80"}).stored);

    // Update of the crop on a row tiled 800 x 800, in pixels and in map units.
    RasterAddOptions tiled = options();
    tiled.tiles = {true, "800", "800"};
    ASSERT_TRUE(add(square, tiled).added);
    // Both windows measure 100 x 100 pixels: the map one spans 1000 m at 10 m per pixel. The two
    // refusals differ in their opening message, which follows the kind of window entered, and
    // agree on the sizes.
    const RasterCropBoxes small[] = {{"0", "0", "100", "100", true},
                                     {"500000", "4000000", "501000", "3999000", false}};
    for (const RasterCropBoxes& b : small) {
        u = updateRowCrop(queue, true, b);
        EXPECT_FALSE(u.stored);
        EXPECT_EQ(u.message.rfind(b.pixels ? kPixelWindowInvalid : kCoordWindowInvalid, 0), 0u) << u.message;
        EXPECT_NE(u.message.find("800 x 800 pixels do not fit the crop window of 100 x 100 pixels"), std::string::npos)
            << u.message;
    }
    // Neither refused window may leave a trace on the row, which still has no crop. A window of
    // 900 pixels then goes through, since 800 is below its limit of 810.
    EXPECT_FALSE(queue.jobs.back().crop.on());
    EXPECT_TRUE(updateRowCrop(queue, true, {"0", "0", "900", "900", true}).stored);
}

TEST_F(RasterJobs, RefusalsBeforeAndAfterTheOpen) {
    RasterAddOptions o = options();
    o.formatIndex = -1;
    // The precondition needs just the options and the format list, so it can be asked before a
    // file is chosen or opened. An empty text means that the add may go on.
    EXPECT_EQ(rasterAddPrecondition(o, formats), wb::kSelectCrsAndFormat);
    o = options();
    o.sourceName.clear();
    EXPECT_EQ(rasterAddPrecondition(o, formats), wb::kSelectCrsAndFormat);
    EXPECT_EQ(rasterAddPrecondition(options(), formats), "");

    const std::string blank = dir.file("with blank.tif");
    // A valid raster, so that the refusal below can be put down to the blank in its name.
    orvtest::makeGeoTiff(blank, 20, 20, 1, 0, 20, 1, 1, 32633);
    EXPECT_EQ(add(blank, options()).refusal, "Please Do not use spaces in the file name!");

    const std::string junk = dir.file("junk.tif");
    orvtest::writeFile(junk, "not a raster");
    const RasterAddResult bad = add(junk, options());
    EXPECT_FALSE(bad.added);
    // The opened flag separates a file that could not be read from one that was read and then
    // refused or added.
    EXPECT_FALSE(bad.opened);
    EXPECT_EQ(bad.refusal.rfind(kErrorLoadingImage, 0), 0u) << bad.refusal;
    // So is a raster whose extent is no number.
    orvtest::writeVrtWithGeoTransform(dir.file("huge.vrt"), "small.tif", 1024, "-1e300, 1e297, 0, 1e300, 0, -1e297");
    const RasterAddResult huge = add(dir.file("huge.vrt"), options());
    EXPECT_FALSE(huge.added);
    EXPECT_NE(huge.refusal.find("cannot be placed"), std::string::npos) << huge.refusal;

    // An elevation target takes one band; GIF warns and adds.
    RasterAddOptions dem = options();
    // If no format has this driver, the index stays on GeoTIFF and the refusal expected below
    // fails to appear, so a missing driver shows up as a test failure.
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].driver == "AAIGrid") dem.formatIndex = static_cast<int>(i);
    EXPECT_EQ(add(wide, dem).refusal, kElevationNeedsOneBand);
    // The raster with one band is added to the same target, which ties the refusal above to the
    // three bands of the other.
    EXPECT_TRUE(add(small, dem).added);
    RasterAddOptions gif = options();
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].driver == "GIF") gif.formatIndex = static_cast<int>(i);
    const RasterAddResult g = add(wide, gif);
    EXPECT_TRUE(g.added);
    // A warning travels in the result beside a successful add. It does not go through the question
    // callback, so the user is not asked to confirm it.
    EXPECT_EQ(g.warnings, std::vector<std::string>{"GIF image files only support one band images."});
    EXPECT_TRUE(questions.empty());
}

TEST_F(RasterJobs, AnExistingOutputIsAskedAboutAndNeverDeletedByTheAdd) {
    const std::string out = dir.path() + "/Output/wide.tif";
    orvtest::runProgram({"mkdir", "-p", dir.path() + "/Output"});
    // Known content at the exact path the add will derive, so that a later read shows whether the
    // add touched the file.
    orvtest::writeFile(out, "earlier result");
    RasterAddOptions o = options();
    o.targetName = "WGS 84 / Pseudo-Mercator";
    answer = false;
    // Answering No refuses the add after exactly one question.
    EXPECT_FALSE(add(wide, o).added);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "The output raster file [ " + out + " ] already exists. Do you want to overwrite it?");
    answer = true;
    EXPECT_TRUE(add(wide, o).added);
    EXPECT_EQ(orvtest::readFile(out), "earlier result") << "the run replaces it, the add does not";

    // A refused add asks nothing and leaves the file.
    questions.clear();
    RasterAddOptions dem = o;
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].driver == "AAIGrid") dem.formatIndex = static_cast<int>(i);
    // The path this row would have as its output. With the file in place a question would be due,
    // so the empty list below shows that the band check comes before the overwrite check.
    orvtest::writeFile(dir.path() + "/Output/wide.asc", "grid");
    EXPECT_FALSE(add(wide, dem).added);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(orvtest::fileExists(dir.path() + "/Output/wide.asc"));
}

TEST_F(RasterJobs, TheInputFormatComesFromTheDriverThatOpenedIt) {
    const std::vector<RasterFormatRow> all = cat.rasterRows();
    // The driver that opened the file decides, even against the filter it was picked under: 29
    // goes in and 13, the GeoTIFF key, comes out. The filter key is used when no row has that
    // driver, as for the unknown name below. The paths starting with /d/ are not created by the
    // test, so the answer rests on the driver name.
    EXPECT_EQ(inputFormatKey("GTiff", wide, 29, all), 13) << "picked under the PNG filter";
    EXPECT_EQ(inputFormatKey("HFA", "/d/x.img", 9, all), 9);
    EXPECT_EQ(inputFormatKey("NoSuchDriver", "/d/x.img", 7, all), 7) << "the filter as a fallback";
    // The same rule through the whole add: the row stores 13 as its source format despite the
    // filter key 29.
    EXPECT_EQ(add(wide, options(), 29).added, true);
    EXPECT_EQ(queue.jobs.back().sourceId, "13");
}

TEST_F(RasterJobs, UpdatesCheckTheCurrentRowsOwnRaster) {
    ASSERT_TRUE(add(wide, options()).added);  // row 0: 1000 x 600
    ASSERT_TRUE(add(small, options()).added); // row 1: 200 x 100, added later
    // The second add made row 1 current and was the last to open a raster. Going back to row 0
    // separates the current row from the last raster: 899 fits a width of 1000 but not one of 200,
    // so a check against the wrong raster would fail the cases below.
    queue.ivalo = 0;

    struct Case {
        bool on;
        const char *w, *h;
        std::string message;
    };
    const Case tiles[] = {
        {true, "899", "500", ""},           {true, "900", "500", kPixelWindowInvalid},
        {true, "", "500", kEnterTiles},     {true, "0", "500", kPixelWindowInvalid},
        {true, "500", "-1", kPixelWindowInvalid},
    };
    for (const Case& c : tiles) {
        const RowUpdate u = updateRowTiles(queue, {c.on, c.w, c.h});
        EXPECT_EQ(u.message, c.message) << c.w << "x" << c.h;
        EXPECT_EQ(u.stored, c.message.empty());
    }
    // Just the first case was valid. The four refusals after it must leave its value in the row.
    EXPECT_EQ(queue.jobs[0].tileWidth, "899");
    EXPECT_EQ(queue.jobs[0].output, dir.path() + "/Output/");
    EXPECT_EQ(queue.jobs[1].tileWidth, "0") << "the other row is untouched";

    // In METERS the sizes are the map-unit boxes over the row's own 10 m.
    const Case metres[] = {
        {true, "8990", "5390", ""}, {true, "9000", "100", kPixelWindowInvalid}, {true, "", "100", kEnterTiles}};
    for (const Case& c : metres) {
        // The pixel boxes hold "1" and must be ignored in this mode, or the row would store 1. The
        // sizes come from the other two boxes: 8990 / 10 = 899 and 5390 / 10 = 539 pass, while
        // 9000 / 10 = 900 meets the limit.
        const RowUpdate u = updateRowTiles(queue, {c.on, "1", "1", true, c.w, c.h});
        EXPECT_EQ(u.message, c.message) << c.w << "x" << c.h << " m";
    }
    EXPECT_EQ(queue.jobs[0].tileWidth, "899");
    EXPECT_EQ(queue.jobs[0].tileHeight, "539");

    // Tiling off names the output with the row's own extension.
    EXPECT_TRUE(updateRowTiles(queue, {false, "", ""}).stored);
    // Tiling has to be off before the crop updates below. With tiles 899 wide, a window of 700
    // pixels would be refused, its limit being 630.
    EXPECT_EQ(queue.jobs[0].output, dir.path() + "/Output/wide.tif");
    EXPECT_EQ(queue.jobs[0].tileWidth, "0");

    // Crop windows against row 0's 1000 x 600, not the raster added last.
    RasterCropBoxes b{"0", "0", "700", "500", true};
    RowUpdate u = updateRowCrop(queue, true, b);
    EXPECT_TRUE(u.stored) << u.message;
    EXPECT_TRUE(u.untick);
    EXPECT_EQ(queue.jobs[0].crop, b.stored());
    EXPECT_EQ(updateRowCrop(queue, true, {"0", "0", "0", "500", true}).message.rfind(kPixelWindowInvalid, 0), 0u);
    // 300 + 700 = 1000 and 100 + 500 = 600, so the window ends exactly on both edges and is still
    // inside.
    EXPECT_TRUE(updateRowCrop(queue, true, {"300", "100", "700", "500", true}).stored) << "up to the row's edge";
    EXPECT_EQ(updateRowCrop(queue, true, {"0", "", "1", "1", true}).message, kEnterCropParameters);
    // With the crop switched off the boxes are not checked, so empty ones are accepted and the
    // stored window is cleared.
    EXPECT_TRUE(updateRowCrop(queue, false, {}).stored);
    EXPECT_FALSE(queue.jobs[0].crop.on());

    // A row index that names no row stores nothing.
    queue.ivalo = 5;
    EXPECT_FALSE(updateRowTiles(queue, {true, "10", "10"}).stored);
    EXPECT_FALSE(updateRowCrop(queue, false, {}).stored);
    // An empty text is how this update reports that nothing was stored, both for an index without
    // a row and, below, for a missing target code.
    EXPECT_EQ(updateRowCrs(queue, "4326", "3857"), "");
    queue.ivalo = 1;
    EXPECT_EQ(updateRowCrs(queue, "4326", ""), "");
    EXPECT_EQ(updateRowCrs(queue, "4326", "3857"),
              "Input / Output Coordinate System were updated for the raset Dataset: " + small);
    EXPECT_EQ(queue.jobs[1].targetEpsg, "3857");

    // After a remove no row is current: Update cannot reach the row that
    // moved into the removed one's place.
    queue.ivalo = 0;
    // Row 1 moves to index 0, the value ivalo held before the call. If the index survived the
    // remove, the next Update would silently change a row the user had not chosen, which is why
    // current() must give null afterwards.
    EXPECT_TRUE(queue.remove(0));
    EXPECT_FALSE(queue.remove(3));
    EXPECT_EQ(queue.current(), nullptr);
    EXPECT_FALSE(updateRowTiles(queue, {true, "10", "10"}).stored);
    EXPECT_EQ(queue.jobs[0].tileWidth, "0");
    queue.clear();
    EXPECT_TRUE(queue.jobs.empty());
    // Clearing empties the rows but leaves the path of the last raster added.
    EXPECT_EQ(queue.Projectimage, small);
}

TEST(RasterTileCalc, MapUnitsAndPixels) {
    EXPECT_EQ(mapUnitsFromPixels("256", "0.5"), "128");
    EXPECT_EQ(pixelsFromMapUnits("1000", "30"), "33");
    // The quotient is cut, not rounded. In binary floating point 0.3 / 0.1 comes out just under 3,
    // so the result is 2; likewise 1000 / 30 = 33.3 gives 33.
    EXPECT_EQ(pixelsFromMapUnits("0.3", "0.1"), "2");
    EXPECT_EQ(pixelsFromMapUnits("5", "0"), std::nullopt);
    EXPECT_EQ(pixelsFromMapUnits("", "30"), std::nullopt);
    EXPECT_EQ(mapUnitsFromPixels("256", ""), std::nullopt);
    // Calc reads the leading number of a box and skips blanks before it, so "12ab" counts as 12
    // and 12 x 2 = 24. The add is stricter and refuses the same text as a tile size.
    EXPECT_EQ(mapUnitsFromPixels("12ab", " 2"), "24");
}

TEST(TranslatorLists, CatalogueListsAndFixedRows) {
    const Catalogue cat(ORV_TEST_CATALOGUE);
    const std::vector<RasterFormatRow> raster = writableRasterFormats(cat.rasterRows());
    // Fixed to the test catalogue: adding or removing a writable row there changes this count.
    EXPECT_EQ(raster.size(), 24u);
    EXPECT_EQ(rasterFormatItem(raster.front()), "Arc/Info ASCII Grid  (*.asc)");
    RasterFormatRow odd;
    odd.rw = "read/write";
    EXPECT_TRUE(writableRasterFormats({odd}).empty()) << "exactly \"Read/Write\"";
}

} // namespace

// A raster of a format the catalogue has no row for is refused with a word,
// not dropped in silence.
TEST_F(RasterJobs, AFormatOutsideTheCatalogueIsRefusedWithAMessage) {
    std::string driver;
    // Picks the first of these drivers that the catalogue does not list, ignoring case, so the
    // test keeps working when a row for one of them is added. If all six were listed, the
    // assertion after the loop stops the test.
    for (const char* d : {"GS7BG", "KRO", "SGI", "NTv2", "RST", "ISIS2"}) {
        bool listed = false;
        for (const RasterFormatRow& r : cat.rasterRows()) listed = listed || iequals(r.driver, d);
        if (!listed) {
            driver = d;
            break;
        }
    }
    ASSERT_FALSE(driver.empty());
    const std::string odd = dir.file("odd.img");
    ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-of", driver, small, odd}), 0) << driver;
    // For an unlisted driver the filter key is the fallback, so the call passes 9999 in place of
    // the default 13, which is the key of a real format.
    const RasterAddResult r = add(odd, options(), 9999);
    EXPECT_FALSE(r.added);
    EXPECT_EQ(r.refusal, rasterFormatUnknownText(odd, driver));
    EXPECT_TRUE(queue.jobs.empty());
}

// ILWIS keeps a raster of several bands as a map list (".mpl") with a map
// per band beside it, whatever name it is asked for: the row names the
// map list, the run expects and reads back the map list, and every file of
// it reaches Output. One band stays a map (".mpr").
TEST_F(RasterJobs, IlwisKeepsSeveralBandsAsAMapListDeliveredWhole) {
    RasterAddOptions o = options();
    // Cleared first so that a build without the ILWIS driver stops at the assertion below and does
    // not run the cases as GeoTIFF.
    o.formatIndex = -1;
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].driver == "ILWIS") o.formatIndex = static_cast<int>(i);
    ASSERT_GE(o.formatIndex, 0);
    struct Case {
        const char* what;
        std::string input, targetEpsg;
        bool tiled;
        // Empty for the tiled case, where the row stores the Output folder itself.
        std::string rowOutput;                 // the row's output, in Output
        std::vector<std::string> results;      // main files delivered
        int bands;
    } cases[] = {
        {"three bands", wide, "32633", false, "wide.mpl", {"wide.mpl"}, 3},
        {"three bands reprojected", wide, "4326", false, "wide.mpl", {"wide.mpl"}, 3},
        {"one band", small, "32633", false, "small.mpr", {"small.mpr"}, 1},
        {"three bands in tiles", wide, "32633", true, "",
         {"wide_1_1.mpl", "wide_1_2.mpl", "wide_2_1.mpl", "wide_2_2.mpl"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left by the case before could hide a missing one, since several cases deliver the
        // same names. The queue is emptied for the same reason.
        std::filesystem::remove_all(dir.file("Output"));
        queue.clear();
        RasterAddOptions co = o;
        co.targetEpsg = c.targetEpsg;
        if (c.targetEpsg != co.sourceEpsg) co.targetName = "WGS 84";
        // The sizes are set in every case but count just where tiling is on. There 1000 / 500 and
        // 600 / 300 give two columns and two rows, hence the four map lists expected.
        co.tiles = {c.tiled, "500", "300"};
        const RasterAddResult r = add(c.input, co);
        ASSERT_TRUE(r.added) << r.refusal;
        EXPECT_EQ(queue.jobs.back().output, dir.file("Output/" + c.rowOutput));
        // The row is turned into the job's input by the same conversion for tiled and untiled
        // rows, so this checks that what the add stored is enough to run from.
        const wb::JobResult run = wb::runRasterJob(wb::rasterJobInput(queue.jobs.back(), cat), orvtest::agreeToAll);
        ASSERT_TRUE(run.ok) << run.error;
        const std::vector<std::string> delivered = orvtest::listDir(dir.file("Output"));
        for (const std::string& result : c.results) {
            const std::string stem = baseNameOf(result);
            GDALDatasetH ds = GDALOpen(dir.file("Output/" + result).c_str(), GA_ReadOnly);
            ASSERT_NE(ds, nullptr) << result;
            // Opening the map list and counting its bands shows that it refers to maps that were
            // delivered with it.
            EXPECT_EQ(GDALGetRasterCount(ds), c.bands) << result;
            GDALClose(ds);
            // GDAL numbers bands from 1. The band count in the condition skips the loop for a
            // single map, which has no band files beside it. For wide.mpl the names run from
            // wide_band_1.mpr and wide_band_1.mp# up to band 3.
            for (int b = 1; c.bands > 1 && b <= c.bands; ++b)
                for (const char* ext : {".mpr", ".mp#"}) {
                    const std::string band = stem + "_band_" + std::to_string(b) + ext;
                    EXPECT_NE(std::find(delivered.begin(), delivered.end(), band), delivered.end()) << band;
                }
            // The side file GDAL writes beside the result is named after it.
            EXPECT_EQ(std::find(delivered.begin(), delivered.end(), stem + (c.bands > 1 ? ".mpr" : ".mpl") + ".aux.xml"),
                      delivered.end());
        }
        // Left out for tiles, where one result holds a part of the input and its checksum could
        // not match the whole.
        if (!c.tiled) {
            // The pixels of the second band came through unchanged.
            const std::string result = dir.file("Output/" + c.results.front());
            GDALDatasetH in = GDALOpen(c.input.c_str(), GA_ReadOnly);
            GDALDatasetH out = GDALOpen(result.c_str(), GA_ReadOnly);
            ASSERT_TRUE(in && out);
            // The second band is compared where there is one, so a map list that repeated its
            // first map would be noticed.
            const int band = c.bands > 1 ? 2 : 1;
            // Reprojection resamples the pixels, so equal checksums can be expected just where the
            // coordinate system stays the same.
            if (c.targetEpsg == "32633")
                EXPECT_EQ(GDALChecksumImage(GDALGetRasterBand(out, band), 0, 0, GDALGetRasterXSize(out),
                                            GDALGetRasterYSize(out)),
                          GDALChecksumImage(GDALGetRasterBand(in, band), 0, 0, GDALGetRasterXSize(in),
                                            GDALGetRasterYSize(in)));
            GDALClose(in);
            GDALClose(out);
        }
    }
}

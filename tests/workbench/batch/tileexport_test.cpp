// The tile export of a raster job, against the real tools.
#include "raster_fixture.h"
#include "testutil.h"

#include <algorithm>
#include <filesystem>

#include "common/paths.h"
#include "workbench/batch/tileexport.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::wb;

namespace {

// Cuts generated rasters into tiles with the real GDAL tools and checks the files that reach the
// Output folder beside the input. Each test builds its input in a temporary folder, and this
// helper turns the fixture's plain job into a tiled one whose output path is the folder, as
// exportTiles expects. The results are compared with the source by size, position and pixels, and
// the folder listing is counted so that leftovers show up too. Later tests run an export over
// earlier results and follow what is asked, replaced or kept.
RasterJobInput tileJob(const std::string& input, const std::string& driver, const std::string& ext, const std::string& src,
                  const std::string& dst, int tw, int th) {
    RasterJobInput j = rbtest::rasterJob(input, driver, ext, src, dst, true, 1);
    j.outputPath = outputDirOf(input) + "/";
    j.tiled = true;
    j.tileWidth = tw;
    j.tileHeight = th;
    return j;
}

} // namespace

// A tile that would pass the edge is shifted back to end on it, so tiles keep their full size and
// the last two may overlap. For 1000 in tiles of 300 the fourth would start at 900 and end at
// 1200; it starts at 700. A tile larger than the side gives one origin at 0, and a size of zero
// gives none.
TEST(TileExport, EdgeTilesMoveInward) {
    struct Case {
        int size, tile;
        std::vector<int> origins;
    };
    const std::vector<Case> cases = {
        {1000, 300, {0, 300, 600, 700}}, {600, 256, {0, 256, 344}}, {1024, 256, {0, 256, 512, 768}},
        {200, 256, {0}},                 {256, 256, {0}},           {0, 256, {}},
        {100, 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tileOrigins(c.size, c.tile), c.origins) << c.size << " / " << c.tile;
    // The column comes before the row in a tile's name, and both count from 1.
    EXPECT_EQ(tileName("scan", 4, 3, "tif"), "scan_4_3.tif");
}

TEST(TileExport, CutsPixelIdenticalTilesWithWorldFiles) {
    orvtest::TempDir dir;
    const std::string in = dir.file("scan.tif");
    orvtest::makeGeoTiff(in, 1000, 600, 3, 500000, 5000000, 10, 10, 32633);
    JobResult r = exportTiles(tileJob(in, "GTiff", "tif", "32633", "32633", 300, 256));
    ASSERT_TRUE(r.ok) << r.error;
    // The origins for 1000 in 300s and 600 in 256s, written out so that the test does not lean on
    // tileOrigins for its own expectation.
    const std::vector<int> xs{0, 300, 600, 700}, ys{0, 256, 344};
    for (int row = 1; row <= 3; ++row) {
        for (int col = 1; col <= 4; ++col) {
            const std::string tile = dir.file("Output/" + tileName("scan", col, row, "tif"));
            SCOPED_TRACE(tile);
            rbtest::Info t = rbtest::info(tile);
            ASSERT_TRUE(t.ok);
            EXPECT_EQ(t.width, 300);
            EXPECT_EQ(t.height, 256);
            EXPECT_TRUE(FileExists(dir.file("Output/scan_" + std::to_string(col) + "_" + std::to_string(row) + ".wld")));
            // The position moves with the shifted origin. The fourth column starts at pixel 700,
            // so its west edge is 500000 + 7000 = 507000.
            EXPECT_DOUBLE_EQ(t.west, 500000 + 10.0 * xs[col - 1]);
            EXPECT_DOUBLE_EQ(t.north, 5000000 - 10.0 * ys[row - 1]);
            for (int b = 1; b <= 3; ++b)
                EXPECT_EQ(rbtest::window(tile, b, 0, 0, 300, 256), rbtest::window(in, b, xs[col - 1], ys[row - 1], 300, 256));
        }
    }
    EXPECT_EQ(rbtest::listDir(dir.file("Output")).size(), 25u); // twelve tiles, their world files, the set's record
}

TEST(TileExport, ReprojectedGridFollowsTheWarpedSize) {
    orvtest::TempDir dir;
    const std::string in = dir.file("utm.tif");
    orvtest::makeGeoTiff(in, 300, 200, 1, 500000, 5000000, 100, 100, 32633);
    // Sits beside the input with a name close to it. It is read back at the end, to show that
    // reprojecting does not overwrite a neighbouring file on the way.
    orvtest::writeFile(dir.file("utm_.img"), "the user's own file");
    // The size gdalwarp gives this raster, found independently.
    orvtest::TempDir ref;
    // Written to a folder of its own, so that the exact listing of the input folder at the end is
    // not disturbed.
    ASSERT_EQ(orvtest::runProgram({"gdalwarp", "-q", "-of", "HFA", "-s_srs", "EPSG:32633", "-t_srs", "EPSG:4326", in,
                                   ref.file("w.img")}),
              0);
    rbtest::Info warped = rbtest::info(ref.file("w.img"));
    ASSERT_TRUE(warped.ok);

    JobResult r = exportTiles(tileJob(in, "GTiff", "tif", "32633", "4326", 128, 100));
    ASSERT_TRUE(r.ok) << r.error;
    // Division rounded up, because a started tile counts as a whole one: a width of 300 would give
    // (300 + 127) / 128 = 3 columns.
    const int cols = (warped.width + 127) / 128, rows = (warped.height + 99) / 100;
    const std::string last = dir.file("Output/" + tileName("utm", cols, rows, "tif"));
    rbtest::Info t = rbtest::info(last);
    ASSERT_TRUE(t.ok) << last;
    EXPECT_EQ(t.epsg, "4326");
    // One column or one row further must not exist. With the last tile present, this fixes the
    // grid to the warped size and not to that of the input.
    EXPECT_FALSE(FileExists(dir.file("Output/" + tileName("utm", cols + 1, rows, "tif"))));
    EXPECT_FALSE(FileExists(dir.file("Output/" + tileName("utm", cols, rows + 1, "tif"))));
    EXPECT_EQ(rbtest::listDir(dir.file("Output")).size(), static_cast<size_t>(2 * cols * rows + 1)); // and the record
    EXPECT_EQ(orvtest::readFile(dir.file("utm_.img")), "the user's own file");
    // Whatever the export needs on the way to the tiles must be gone from the input folder by now.
    EXPECT_EQ(rbtest::listDir(dir.path()), (std::vector<std::string>{"Output", "utm.tif", "utm_.img"}));
}

// A row with tiles and a crop window gets tiles of the window only, in
// pixels and in map units alike.
TEST(TileExport, TilesCoverTheCropWindowOnly) {
    orvtest::TempDir dir;
    const std::string in = dir.file("part.tif");
    orvtest::makeGeoTiff(in, 120, 90, 1, 500000, 5000000, 10, 10, 32633);
    struct Case {
        bool pixels;
        double ulx, uly, x2, y2; // pixel: x, y, width, height; map: corners
    };
    // The same window twice. Pixel 20, 10 lies at 500000 + 200 and 5000000 - 100, and 60 x 40
    // pixels of 10 m reach 500800 and 4999500. Both cases can therefore share the expectations
    // below.
    const Case cases[] = {{true, 20, 10, 60, 40}, {false, 500200, 4999900, 500800, 4999500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels ? "pixels" : "map");
        RasterJobInput j = tileJob(in, "GTiff", "tif", "32633", "32633", 30, 20);
        j.crop = true;
        j.cropPixels = c.pixels;
        // The four crop fields carry either meaning. In pixel mode cropXmin and cropYmax hold the
        // offsets, and cropXmax and cropYmin the width and height.
        j.cropXmin = c.ulx;
        j.cropYmax = c.uly;
        j.cropXmax = c.x2;
        j.cropYmin = c.y2;
        JobResult r = exportTiles(j);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(rbtest::listDir(dir.file("Output")).size(), 9u); // four tiles, their world files, the set's record
        for (int row = 1; row <= 2; ++row) {
            for (int col = 1; col <= 2; ++col) {
                const std::string tile = dir.file("Output/" + tileName("part", col, row, "tif"));
                rbtest::Info t = rbtest::info(tile);
                ASSERT_TRUE(t.ok) << tile;
                EXPECT_DOUBLE_EQ(t.west, 500200 + 300.0 * (col - 1));
                EXPECT_DOUBLE_EQ(t.north, 4999900 - 200.0 * (row - 1));
                // Tile pixels are compared with the source at the window's offset plus the tile's
                // own: column 2, row 2 starts at 20 + 30 = 50 and 10 + 20 = 30.
                EXPECT_EQ(rbtest::window(tile, 1, 0, 0, 30, 20),
                          rbtest::window(in, 1, 20 + 30 * (col - 1), 10 + 20 * (row - 1), 30, 20));
            }
        }
        // The second case writes the same names, so it starts from an empty folder and its count
        // of nine shows its own files.
        std::filesystem::remove_all(dir.file("Output"));
    }
}

// Tiles larger than the crop window would be padded beyond it: the job
// fails, naming both sizes, and writes no tile.
TEST(TileExport, TilesLargerThanTheCropWindowAreRefused) {
    orvtest::TempDir dir;
    const std::string in = dir.file("part.tif");
    orvtest::makeGeoTiff(in, 120, 90, 1, 500000, 5000000, 10, 10, 32633);
    // 80 x 50 fits the raster of 120 x 90 but not the window of 60 x 40, so the refusal must come
    // from the window.
    RasterJobInput j = tileJob(in, "GTiff", "tif", "32633", "32633", 80, 50);
    j.crop = true;
    j.cropPixels = true;
    j.cropXmin = 20;
    j.cropYmax = 10;
    j.cropXmax = 60;
    j.cropYmin = 40;
    JobResult r = exportTiles(j);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("80 x 50 pixels are larger than the crop window of 60 x 40 pixels"), std::string::npos)
        << r.error;
    // Either outcome is accepted: the folder was not created, or it was created and holds nothing.
    EXPECT_TRUE(!DirExists(dir.file("Output")) || rbtest::listDir(dir.file("Output")).empty());
}

TEST(TileExport, BadSizesAndFailingToolsFailTheJobAndKeepOldTiles) {
    orvtest::TempDir dir;
    const std::string in = dir.file("two.tif");
    orvtest::makeGeoTiff(in, 100, 80, 2, 500000, 5000000, 10, 10, 32633);

    // A zero on either side is refused by itself, and before the Output folder is created, as the
    // check after the loop shows.
    for (auto [tw, th] : {std::pair{0, 40}, std::pair{40, 0}}) {
        JobResult r = exportTiles(tileJob(in, "GTiff", "tif", "32633", "32633", tw, th));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("not valid"), std::string::npos) << r.error;
    }
    EXPECT_FALSE(DirExists(dir.file("Output")));

    // JPEG refuses two bands; a tile of an earlier run stays as it was.
    ASSERT_FALSE(ensureOutputDir(in).empty());
    // Named like a tile of the coming grid: 100 in 40s gives three columns and 80 in 40s two rows,
    // so 3_2 is its last tile.
    orvtest::writeFile(dir.file("Output/two_3_2.jpg"), "earlier tile");
    JobResult r = exportTiles(tileJob(in, "JPEG", "jpg", "32633", "32633", 40, 40));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("JPEG"), std::string::npos) << r.error;
    // The exact listing shows that a failed run leaves no part of a new set behind, and the old
    // tile was not moved away either.
    EXPECT_EQ(rbtest::listDir(dir.file("Output")), std::vector<std::string>{"two_3_2.jpg"});
    EXPECT_EQ(orvtest::readFile(dir.file("Output/two_3_2.jpg")), "earlier tile");
}

// tiles.tif cut into 50 x 40 tiles, then again into 100 x 80: the new set
// replaces the whole earlier one. Every earlier tile is asked about (a No
// keeps them all); a file that only looks like a tile is asked about too,
// and a file of another name stays.
TEST(TileExport, ANewTileSizeReplacesTheWholeEarlierSet) {
    orvtest::TempDir dir;
    const std::string in = dir.file("tiles.tif");
    orvtest::makeGeoTiff(in, 200, 160, 3, 500000, 5000000, 10, 10, 32633);
    ASSERT_TRUE(exportTiles(tileJob(in, "GTiff", "tif", "32633", "32633", 50, 40), orvtest::agreeToAll).ok);
    const std::string out = dir.file("Output");
    std::vector<std::string> first;
    // Names starting with a dot are left out, which drops the set's record and keeps the tiles and
    // their world files.
    for (const auto& n : rbtest::listDir(out))
        if (n[0] != '.') first.push_back(out + "/" + n);
    ASSERT_EQ(first.size(), 32u); // 16 tiles, each with its world file
    // Lies outside the 4 x 4 grid of the first run, so it can be picked up just by the pattern of
    // its name.
    orvtest::writeFile(out + "/tiles_9_9.tif", "the user's, named like a tile");
    orvtest::writeFile(out + "/tiles_notes.txt", "the user's notes");
    const auto before = orvtest::folderContents(out);

    std::vector<std::string> asked;
    bool answer = false;
    // Captures by reference, so the test can switch the answer between the two runs and read the
    // list of files it was last shown.
    auto check = [&](const std::vector<std::string>& files) {
        asked = files;
        return answer;
    };
    JobResult no = exportTiles(tileJob(in, "GTiff", "tif", "32633", "32633", 100, 80), check);
    // A No is reported as skipped, and the comparison of contents below shows that no file was
    // changed, removed or added.
    EXPECT_TRUE(no.skipped) << no.error;
    EXPECT_EQ(orvtest::folderContents(out), before);
    std::vector<std::string> expected = first;
    // The notes file is missing from the expected list on purpose: it shares the stem but has no
    // column and row in its name.
    expected.push_back(out + "/tiles_9_9.tif");
    std::sort(expected.begin(), expected.end());
    // Both lists are sorted because the order in which the files are asked about is not part of
    // the check.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, expected);

    answer = true;
    JobResult yes = exportTiles(tileJob(in, "GTiff", "tif", "32633", "32633", 100, 80), check);
    ASSERT_TRUE(yes.ok) << yes.error;
    std::vector<std::string> shown;
    for (const auto& n : rbtest::listDir(out))
        if (n[0] != '.') shown.push_back(n);
    // The second grid is 2 x 2, so 12 of the 16 earlier tiles have no successor and must be gone,
    // along with their world files and the agreed tiles_9_9.tif.
    EXPECT_EQ(shown, (std::vector<std::string>{"tiles_1_1.tif", "tiles_1_1.wld", "tiles_1_2.tif", "tiles_1_2.wld",
                                               "tiles_2_1.tif", "tiles_2_1.wld", "tiles_2_2.tif", "tiles_2_2.wld",
                                               "tiles_notes.txt"}));
    // tiles_2_2.tif existed in both sets. Its width of 100, not 50, shows that it was rewritten
    // and not left over.
    EXPECT_EQ(rbtest::info(out + "/tiles_2_2.tif").width, 100);
    EXPECT_EQ(orvtest::readFile(out + "/tiles_notes.txt"), "the user's notes");
}

// A file of the user's at the name of the tile set's record is no record:
// it stays as it is, the tiles are delivered, and the log says that the
// record could not be written.
TEST(TileExport, AUsersFileAtTheRecordsNameStays) {
    orvtest::TempDir dir;
    const std::string in = dir.file("tiles.tif");
    orvtest::makeGeoTiff(in, 200, 160, 3, 500000, 5000000, 10, 10, 32633);
    std::filesystem::create_directories(dir.file("Output"));
    // The record's name is built from the input's stem, here "tiles", and its leading dot keeps it
    // out of the listings that skip such names.
    const std::string record = dir.file("Output/.orv-tiles-tiles");
    orvtest::writeFile(record, "the user's notes");
    const JobResult r = exportTiles(tileJob(in, "GTiff", "tif", "32633", "32633", 100, 80), orvtest::agreeToAll);
    // A record that cannot be written does not fail the job. The cost falls on a later run, which
    // asks about these tiles, and the last log line says so.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(orvtest::readFile(record), "the user's notes");
    EXPECT_TRUE(orvtest::fileExists(dir.file("Output/tiles_2_2.tif")));
    // Guards the next line, since back() on an empty list is undefined behaviour.
    ASSERT_FALSE(r.logLines.empty());
    EXPECT_EQ(r.logLines.back(), "The record of the tiles of " + in + " could not be written to " + record +
                                     "; a later run will ask about them.");
}

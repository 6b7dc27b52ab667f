/*
 * Checks the lists behind the raster and vector inputs and the rules for their crop windows. An
 * input is one index across several parallel lists, so adding, refusing and removing must all
 * leave those lists equally long. Adding validates the dataset and its crop boxes before it
 * appends a row, and updating rewrites the crop of the current row, which idvalp or vdvalp names.
 * That index can outlive its row, so the tests also cover what happens when it points past the
 * end. A single raster has a crop row but no path, and the first add in the multiple mode replaces
 * it.
 */
#include "intake/inputlists.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

// A loaded 2048 x 2048 raster over 10..20 E, 40..50 N.
DatasetInfo raster2048(const std::string& path) {
    // Sizes are plain numbers while bands and extents have a leading space, so the code under test
    // must read both forms. No EPSG code is set here, which the tests below rely on when they need
    // a row whose code is missing.
    DatasetInfo d;
    d.xsize = "2048";
    d.ysize = "2048";
    d.bands = " 3";
    d.xmin = " 10";
    d.ymax = " 50";
    d.xmax = " 20";
    d.ymin = " 40";
    // The path goes into both fields so that the same dataset serves the raster and the vector
    // tests.
    d.Rasterfile = path;
    d.vectorfile = path;
    return d;
}

// The paths list sets the length the others are held to. This does not apply to the crop row of a
// single raster, which has no path.
void expectAligned(const RasterInputs& l) {
    EXPECT_EQ(l.epsg.size(), l.paths.size());
    EXPECT_EQ(l.format.size(), l.paths.size());
    EXPECT_EQ(l.transparent.size(), l.paths.size());
    EXPECT_EQ(l.crops.size(), l.paths.size());
}

void expectAligned(const VectorInputs& l) {
    EXPECT_EQ(l.epsg.size(), l.paths.size());
    EXPECT_EQ(l.crops.size(), l.paths.size());
}

} // namespace

TEST(CropRules, PixelAndCoordinateWindows) {
    const DatasetInfo d = raster2048("/d/a.tif");
    struct {
        // The last member chooses the meaning of the four strings. With true they are X offset, Y
        // offset, width and height in pixels; with false they are the upper-left and the
        // lower-right corner in coordinates.
        RasterCropBoxes b;
        std::string refusal;
    } cases[] = {
        {{"0", "0", "2047", "2047", true}, ""},
        {{"0", "0", "2048", "2048", true}, ""},                    // the whole raster: ends on its edge
        {{"0", "0", "2049", "2048", true}, kPixelWindowInvalid},   // one pixel beyond the right edge
        {{"2048", "0", "1", "1", true}, kPixelWindowInvalid},      // offset outside
        {{"100", "200", "1024", "768", true}, ""},
        {{"-10", "0", "1500", "1500", true}, kPixelWindowInvalid}, // starts left of the image
        {{"0", "-1", "100", "100", true}, kPixelWindowInvalid},    // starts above the image
        {{"100", "100", "0", "10", true}, kPixelWindowInvalid},    // no width: would copy the whole raster
        {{"100", "100", "10", "-5", true}, kPixelWindowInvalid},   // negative height
        {{"x", "y", "z", "w", true}, kPixelWindowInvalid},         // letters read as 0
        {{"10", "50", "20", "40", false}, ""},                     // the full extent
        {{"12", "48", "12", "48", false}, ""},                     // equal minimum and maximum
        {{"15", "48", "12", "41", false}, kCoordWindowInvalid},    // lower-right x left of upper-left x
        {{"9.5", "48", "12", "41", false}, kCoordWindowInvalid},   // west of the extent
        {{"11", "41", "12", "48", false}, kCoordWindowInvalid},    // bottom above top
        {{"11", "50.1", "12", "41", false}, kCoordWindowInvalid},  // north of the extent
    };
    // A pixel window's refusal goes on to name what is out of range.
    for (const auto& c : cases) {
        const std::string got = rasterCropRefusal(d, c.b);
        // An accepted window must give an entirely empty string. It is compared in full, because
        // an empty prefix would match any refusal.
        EXPECT_EQ(c.refusal.empty() ? got : got.substr(0, c.refusal.size()), c.refusal)
            << c.b.ulx << " " << c.b.uly << " " << c.b.x2 << " " << c.b.y2;
    }
    // The row range 200 + 1 fits, so the message names only the X side, which ends one pixel too
    // far.
    EXPECT_EQ(rasterCropRefusal(d, {"100", "200", "1949", "1", true}),
              std::string(kPixelWindowInvalid) + "\n\nX offset 100 + X size 1949 = 2049 goes beyond the raster's "
                                                 "width of 2048 pixels. The raster is 2048 x 2048 pixels.");

    // Vector boxes have no pixel switch and are always coordinates. In the second call 39 lies
    // below the southern edge at 40.
    EXPECT_EQ(vectorCropRefusal(d, {"10", "50", "20", "40"}), "");
    EXPECT_EQ(vectorCropRefusal(d, {"10", "50", "20", "39"}), kCoordWindowInvalid);
}

TEST(InputLists, RasterAddsAndRefusalsKeepTheListsAligned) {
    RasterInputs l;
    auto add = [&](const DatasetInfo& d, bool crop = false, RasterCropBoxes b = {}) {
        RasterAdd in;
        in.multiple = true;
        in.info = d;
        in.format = "PNG";
        in.transparent = true;
        in.cropOn = crop;
        in.boxes = b;
        return addRaster(l, in);
    };
    ListResult r = add(raster2048("/d/a.tif"), true, {"100", "200", "1024", "768", true});
    ASSERT_TRUE(r.changed) << r.message;
    EXPECT_EQ(l.idvalp, 0);
    // The window is stored in another order than it is entered: boxes 100, 200, 1024, 768 become
    // 100, 1024, 768, 200, with Y offset last. "True" marks a pixel window, so the later four
    // strings are offsets and sizes here, not an extent.
    EXPECT_EQ(l.crops[0], (CropWindow{"1", "True", "100", "1024", "768", "200"}));
    EXPECT_EQ(l.format[0], "PNG");
    EXPECT_EQ(l.transparent[0], "1");

    struct Refusal {
        const char* what;
        DatasetInfo info;
        bool crop;
        RasterCropBoxes boxes;
        std::string message;
    };
    const Refusal refusals[] = {
        {"code of the last row missing", raster2048("/d/b.tif"), false, {},
         "Before You can add another Raster file please select the Coordinate system of the last added file!"},
    };
    for (const auto& c : refusals) {
        r = add(c.info, c.crop, c.boxes);
        EXPECT_FALSE(r.changed) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
    // A new raster is refused as long as the last row has no code. Filling it in lets the next
    // cases reach their own refusals.
    l.epsg[0] = "4326";

    DatasetInfo small = raster2048("/d/small.tif");
    // Both sides are now under 1024.
    small.xsize = "1023";
    small.ysize = "1000";
    DatasetInfo none = raster2048("");
    const Refusal more[] = {
        {"under 1024 pixels", small, false, {}, "The Image is smaller than (1024x1024) Pixels and does not need to be tiled!"},
        {"nothing opened", none, false, {}, ""},
        {"duplicate", raster2048("/d/a.tif"), false, {}, "This file is already in the list"},
        {"invalid crop", raster2048("/d/b.tif"), true, {"0", "0", "2049", "10", true}, kPixelWindowInvalid},
        {"invalid crop even unticked", raster2048("/d/b.tif"), false, {"1", "1", "5000", "10", true},
         kPixelWindowInvalid},
    };
    // Boxes that were filled in are checked even with the crop switched off, so an invalid window
    // blocks the add either way. Each refusal must leave the single row as it was.
    for (const auto& c : more) {
        r = add(c.info, c.crop, c.boxes);
        EXPECT_FALSE(r.changed) << c.what;
        // Where no message is expected the whole text is compared, so opening nothing has to stay
        // silent. Otherwise the start is enough, since a pixel refusal goes on with details.
        EXPECT_EQ(r.message.substr(0, c.message.empty() ? std::string::npos : c.message.size()), c.message) << c.what;
        EXPECT_EQ(l.paths.size(), 1u) << c.what;
        expectAligned(l);
    }
    r = add(raster2048("/d/b.tif"));
    ASSERT_TRUE(r.changed);
    // A successful add makes the new row the current one.
    EXPECT_EQ(l.idvalp, 1);
    // A default CropWindow is the row that stands for no crop.
    EXPECT_EQ(l.crops[1], CropWindow{});
    expectAligned(l);

    // Without the multiple mode nothing is added and nothing is said.
    RasterAdd single;
    single.info = raster2048("/d/c.tif");
    r = addRaster(l, single);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.message, "");

    // Remove keeps alignment; the current row may then name no row and is
    // never used to index past the lists.
    ASSERT_TRUE(removeRaster(l, 0));
    expectAligned(l);
    EXPECT_EQ(l.paths, std::vector<std::string>{"/d/b.tif"});
    // Removing row 0 moves b.tif from index 1 to 0, but idvalp stays 1. With one row left that
    // index is past the end, so callers must test currentCrop() and currentEpsg() for null before
    // using them.
    EXPECT_EQ(l.idvalp, 1);
    EXPECT_EQ(l.currentCrop(), nullptr);
    EXPECT_EQ(l.currentEpsg(), nullptr);
    // An index outside the lists is turned down by the return value.
    EXPECT_FALSE(removeRaster(l, 5));
    clearRasters(l);
    expectAligned(l);
    EXPECT_TRUE(l.paths.empty());
}

TEST(InputLists, SingleRasterCropRowGivesWayToTheMultipleMode) {
    RasterInputs l;
    RasterUpdate u;
    u.cropOn = true;
    u.info = raster2048("/d/a.tif");
    // Outside the multiple mode the code is taken from info, and a raster crop needs lat/lon, so
    // 4326 is what lets this update through.
    u.info.epsgcode = "4326";
    u.boxes = {"0", "0", "100", "100", true};
    UpdateResult r = updateRasterCrop(l, u);
    ASSERT_TRUE(r.stored);
    EXPECT_EQ(r.label, LabelChange::Saved);
    ASSERT_EQ(l.crops.size(), 1u);
    // The crop row now stands without a path, so the lists are not aligned at this point.
    EXPECT_TRUE(l.paths.empty());
    // The first add in the multiple mode starts aligned lists.
    RasterAdd in;
    in.multiple = true;
    in.info = raster2048("/d/a.tif");
    ASSERT_TRUE(addRaster(l, in).changed);
    expectAligned(l);
    // The window saved for the single raster is dropped and not passed on to the first row of the
    // multiple mode.
    EXPECT_EQ(l.crops[0], CropWindow{});
}

TEST(InputLists, VectorAddsAndRefusals) {
    VectorInputs l;
    auto add = [&](const std::string& path, bool crop, VectorCropBoxes b = {}) {
        VectorAdd in;
        in.multiple = true;
        in.info = raster2048(path);
        in.cropOn = crop;
        in.boxes = b;
        return addVector(l, in);
    };
    struct {
        const char* what;
        std::string path;
        bool crop;
        VectorCropBoxes boxes;
        bool added;
        std::string message;
    } cases[] = {
        {"empty crop box", "/d/v.shp", true, {"10", "", "20", "40"}, false, kEnterCropParameters},
        {"invalid crop", "/d/v.shp", true, {"10", "50", "21", "40"}, false, kCoordWindowInvalid},
        {"with crop", "/d/v.shp", true, {"11", "49", "19", "41"}, true, ""},
        {"code missing", "/d/w.shp", false, {}, false,
         "Before You can add another Vector file please select the Coordinate system of the last added vector file!"},
    };
    // The cases share one list, so their order matters: only the third adds a row, and the fourth
    // is refused because that row has no code yet.
    for (const auto& c : cases) {
        ListResult r = add(c.path, c.crop, c.boxes);
        EXPECT_EQ(r.changed, c.added) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        expectAligned(l);
    }
    // "no" marks a coordinate window. Corners entered as 11, 49 and 19, 41 are stored as west,
    // east, south, north.
    EXPECT_EQ(l.crops[0], (CropWindow{"1", "no", "11", "19", "41", "49"}));
    // With the code in place, adding the same path again gets as far as the duplicate check.
    l.epsg[0] = "32633";
    EXPECT_EQ(add("/d/v.shp", false).message, "This file is already in the list");
    EXPECT_TRUE(add("/d/w.shp", false).changed);
    EXPECT_EQ(l.vdvalp, 1);
    expectAligned(l);
    ASSERT_TRUE(removeVector(l, 1));
    expectAligned(l);
    EXPECT_EQ(l.currentCrop(), nullptr) << "vdvalp 1 names no row any more";
}

TEST(CropUpdate, RasterRowsNeedLatLonAndStaleRowsStoreNothing) {
    RasterInputs l;
    RasterAdd in;
    in.multiple = true;
    in.info = raster2048("/d/a.tif");
    ASSERT_TRUE(addRaster(l, in).changed);

    RasterUpdate u;
    u.cropOn = true;
    u.multiple = true;
    u.info = raster2048("/d/a.tif");
    u.boxes = {"0", "0", "1024", "1024", true};

    // A row in another coordinate system gets the no-crop row and the message.
    l.epsg[0] = "32633";
    UpdateResult r = updateRasterCrop(l, u);
    EXPECT_EQ(r.message, kCropNeedsLatLon);
    // Here the editor closes, whereas a bad or incomplete window keeps it open so that the boxes
    // can be corrected.
    EXPECT_TRUE(r.closeEditor);
    EXPECT_EQ(l.crops[0], CropWindow{});

    l.epsg[0] = "4326";
    r = updateRasterCrop(l, u);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(l.crops[0], (CropWindow{"1", "True", "0", "1024", "1024", "0"}));

    // Refusals leave the row and the editor as they were.
    u.boxes = {"0", "0", "2049", "1024", true};
    r = updateRasterCrop(l, u);
    // Finding the constant at position 0 means the message starts with it; the details after it
    // are left open.
    EXPECT_EQ(r.message.rfind(kPixelWindowInvalid, 0), 0u) << r.message;
    EXPECT_FALSE(r.closeEditor);
    u.boxes = {"0", "", "10", "10", true};
    EXPECT_EQ(updateRasterCrop(l, u).message, kEnterCropParameters);
    // This is still the width from the accepted update, so neither refused window reached the row.
    EXPECT_EQ(l.crops[0].xmax, "1024");

    // A current row that was removed.
    l.idvalp = 3;
    // The boxes are valid again, so the stale index 3 alone accounts for the refusal.
    u.boxes = {"0", "0", "10", "10", true};
    r = updateRasterCrop(l, u);
    EXPECT_EQ(r.message, kNoSuchRow);
    EXPECT_FALSE(r.stored);
    EXPECT_FALSE(r.closeEditor);

    // Single raster outside lat/lon: message and exactly one no-crop row.
    RasterInputs one;
    // The copy keeps the valid boxes and the stale list is left behind, so only the code in info
    // can stop this update.
    RasterUpdate s = u;
    s.multiple = false;
    s.info.epsgcode = "32633";
    r = updateRasterCrop(one, s);
    EXPECT_EQ(r.message, kCropNeedsLatLon);
    // The refusal creates the no-crop row itself, as the list was empty before.
    ASSERT_EQ(one.crops.size(), 1u);
    EXPECT_EQ(one.crops[0], CropWindow{});
    EXPECT_EQ(one.idvalp, 0);
}

TEST(CropUpdate, VectorRowsOnAnEmptyListOrAStaleRow) {
    VectorInputs l;
    VectorUpdate u;
    u.cropOn = true;
    u.info = raster2048("/d/v.shp");
    u.boxes = {"11", "49", "19", "41"};
    // With the crop on, an empty list gives neither a row nor a message; with it off, the same
    // call reports the missing row.
    UpdateResult r = updateVectorCrop(l, u);
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(r.message, "");
    u.cropOn = false;
    r = updateVectorCrop(l, u);
    EXPECT_EQ(r.message, kNoSuchRow) << "an Update without a crop on an empty list names no row";

    VectorAdd in;
    in.multiple = true;
    in.info = raster2048("/d/v.shp");
    ASSERT_TRUE(addVector(l, in).changed);
    u.cropOn = true;
    r = updateVectorCrop(l, u);
    // The added row has no code and the crop is stored all the same: the lat/lon condition for
    // rasters does not apply to vectors.
    EXPECT_TRUE(r.stored);
    EXPECT_EQ(r.label, LabelChange::Saved);
    EXPECT_EQ(l.crops[0], (CropWindow{"1", "no", "11", "19", "41", "49"}));
}

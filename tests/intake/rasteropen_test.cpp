/*
 * Opens rasters made on the spot through openRaster and checks the DatasetInfo it fills, the
 * status it returns and what a refusal leaves behind. Apart from the size classes, the tests write
 * files into a temporary folder, open them and compare the text captions with figures worked out
 * from raster size and geotransform. GetImageInfo is also called directly, with sizes set by hand,
 * and rasterIsNorthUp with turned rasters. The tests share no state, and an EPSG code is expected
 * only where a catalogue is passed to the open.
 */
#include "intake/rasteropen.h"
#include "common/numtext.h"
#include "testutil.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orv;

TEST(RasterOpen, Geographic2048FillsTheDescription) {
    orvtest::TempDir d("orv open");  // a blank in the folder passes
    const std::string path = d.file("pic.tif");
    orvtest::makeGeoTiff(path, 2048, 2048, 3, 10, 50, 10.0 / 2048, 10.0 / 2048, 4326);
    DatasetInfo info;
    // These values stand for a dataset that was open before. A successful open has to clear them,
    // as the end of the test confirms, or the new raster would keep the old vector's path and
    // fields.
    info.reopenflag = 1;
    info.vectorfile = "/old/roads.shp";
    info.fieldlist = {"NAME"};
    const Catalogue cat(ORV_TEST_CATALOGUE);
    RasterOpenResult r = openRaster(path, info, &cat);
    ASSERT_EQ(r.status, RasterOpenStatus::Loaded) << r.message;
    EXPECT_EQ(r.statlab, "Image loaded...");
    EXPECT_FALSE(r.oneBand);
    EXPECT_EQ(info.Projectimage, path);
    EXPECT_EQ(info.Rasterfile, path);
    EXPECT_EQ(info.projdir, d.path());
    EXPECT_EQ(info.kmlpath, d.path());
    EXPECT_EQ(info.imagename, "pic");
    EXPECT_EQ(info.completerfilename, "pic.tif");
    EXPECT_EQ(info.xsize, "2048");
    EXPECT_EQ(info.ysize, "2048");
    EXPECT_EQ(info.bands, " 3");
    // The pixel size 10 / 2048 = 0.0048828125 is exact in a double, so the text has no rounding
    // tail. The far edges follow: 10 + 2048 * 0.0048828125 = 20 for xmax and 50 - 10 = 40 for
    // ymin. These captions start with a blank, while xsize and ysize do not.
    EXPECT_EQ(info.pixelx, " 0.0048828125");
    EXPECT_EQ(info.pixely, " 0.0048828125");
    EXPECT_EQ(info.xmin, " 10");
    EXPECT_EQ(info.ymax, " 50");
    EXPECT_EQ(info.xmax, " 20");
    EXPECT_EQ(info.ymin, " 40");
    EXPECT_EQ(info.geogcs, " WGS 84");
    EXPECT_EQ(info.datum, " WGS_1984");
    EXPECT_EQ(info.projcs, "");
    EXPECT_EQ(info.projection, "");
    EXPECT_EQ(info.epsgcode, "4326");
    EXPECT_TRUE(r.match.setsPicker());
    EXPECT_EQ(info.pyr2048, 1);
    EXPECT_EQ(info.pyr1024 + info.pyr4096, 0);
    EXPECT_EQ(info.sizeclass, 0);
    EXPECT_EQ(info.rasterloaded, 1);
    EXPECT_EQ(info.reopenflag, 0);
    EXPECT_EQ(info.vectorfile, "");
    EXPECT_TRUE(info.fieldlist.empty());
}

TEST(RasterOpen, ProjectedNamesAndOneBand) {
    orvtest::TempDir d;
    const std::string path = d.file("utm.tif");
    orvtest::makeGeoTiff(path, 300, 200, 1, 500000, 5000000, 30, 30, 32633);
    DatasetInfo info;
    RasterOpenResult r = openRaster(path, info);
    ASSERT_EQ(r.status, RasterOpenStatus::Loaded) << r.message;
    EXPECT_TRUE(r.oneBand);
    EXPECT_EQ(info.projcs, " WGS 84 / UTM zone 33N");
    EXPECT_EQ(info.projection, " Transverse_Mercator");
    EXPECT_EQ(info.geogcs, " WGS 84");
    EXPECT_EQ(info.epsgcode, "") << "no code without the catalogue";
    const Catalogue cat(ORV_TEST_CATALOGUE);
    ASSERT_EQ(openRaster(path, info, &cat).status, RasterOpenStatus::Loaded);
    EXPECT_EQ(info.epsgcode, "32633");
    // 300 columns of 30 m give 500000 + 9000 = 509000, and 200 rows give 5000000 - 6000 = 4994000.
    // Both sides are below 1024, hence size class 2.
    EXPECT_EQ(info.xmax, " 509000");
    EXPECT_EQ(info.ymin, " 4994000");
    EXPECT_EQ(info.sizeclass, 2);
}

TEST(RasterOpen, WithoutGeotransformOrCoordinateSystem) {
    orvtest::TempDir d;
    const std::string path = d.file("plain.tif");
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 40, 30, 1, GDT_Byte, nullptr);
    GDALClose(ds);
    DatasetInfo info;
    const Catalogue cat(ORV_TEST_CATALOGUE);
    RasterOpenResult r = openRaster(path, info, &cat);
    ASSERT_EQ(r.status, RasterOpenStatus::Loaded) << r.message;
    EXPECT_EQ(r.match.kind, EpsgMatchKind::None);
    // With no georeference a pixel counts as one unit from the origin 0, 0: 40 columns reach xmax
    // 40 and 30 rows go down to ymin -30. Unlike in the georeferenced cases, pixely keeps a minus
    // sign.
    EXPECT_EQ(info.pixelx, " 1");
    EXPECT_EQ(info.pixely, " -1");
    EXPECT_EQ(info.xmin, " 0");
    EXPECT_EQ(info.ymax, " 0");
    EXPECT_EQ(info.xmax, " 40");
    EXPECT_EQ(info.ymin, " -30");
    EXPECT_EQ(info.geogcs + info.projcs + info.epsgcode, "");
}

TEST(RasterOpen, RefusalsLeaveTheDescriptionAlone) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("my pic.tif"), 64, 64, 3, 10, 50, 0.1, 0.1, 4326);
    orvtest::writeFile(d.file("notes.tif"), "not a raster");
    orvtest::makeGeoTiff(d.file("src.tif"), 8, 8, 1, 10, 50, 0.1, 0.1, 4326);
    auto vrt = [&](const std::string& name, int size, const std::string& geotransform) {
        orvtest::writeVrtWithGeoTransform(d.file(name), "src.tif", size, geotransform);
    };
    vrt("flat.vrt", 8, "10, 0, 0, 50, 0, -0.1");
    vrt("nan.vrt", 1024, "nan, 0.1, 0, 50, 0, -0.1");
    vrt("infpixel.vrt", 8, "10, inf, 0, 50, 0, -0.1");
    // The corners are still finite doubles here, -1e300 + 1024 * 1e297 = 2.4e298, yet the open
    // refuses them. In overflow.vrt 1e308 + 8 * 1e308 goes past the largest double, about 1.8e308,
    // and becomes infinite.
    vrt("absurd.vrt", 1024, "-1e300, 1e297, 0, 1e300, 0, -1e297");
    vrt("overflow.vrt", 8, "1e308, 1e308, 0, 50, 0, -0.1");
    // Opening a FIFO would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(d.file("pic.tif").c_str(), 0600), 0);
    struct Case {
        std::string file;
        RasterOpenStatus status;
        std::string messagePart;
    };
    const Case cases[] = {
        {"my pic.tif", RasterOpenStatus::BlankInName, "Please Do not use spaces in the file name!"},
        {"notes.tif", RasterOpenStatus::CannotOpen, d.file("notes.tif")},
        {"missing.tif", RasterOpenStatus::CannotOpen, "could not be opened"},
        {"flat.vrt", RasterOpenStatus::ZeroPixelSize, "Error Loading raster file..."},
        {"nan.vrt", RasterOpenStatus::CannotOpen, "georeference holds a value that is no number"},
        {"infpixel.vrt", RasterOpenStatus::CannotOpen, "georeference holds a value that is no number"},
        {"absurd.vrt", RasterOpenStatus::CannotOpen, "its extent is too large to be a number"},
        {"overflow.vrt", RasterOpenStatus::CannotOpen, "its extent is too large to be a number"},
        {"pic.tif", RasterOpenStatus::CannotOpen, "Cannot open file \"" + d.file("pic.tif") + "\". Not a regular file"},
    };
    for (const auto& c : cases) {
        DatasetInfo info;
        info.Projectimage = "/earlier/a.tif";
        info.xsize = "2048";
        info.epsgcode = "4326";
        info.reopenflag = 1;
        RasterOpenResult r = openRaster(d.file(c.file), info);
        EXPECT_EQ(r.status, c.status) << c.file;
        EXPECT_NE(r.message.find(c.messagePart), std::string::npos) << c.file << ": " << r.message;
        EXPECT_EQ(info.Projectimage, "/earlier/a.tif") << c.file;
        EXPECT_EQ(info.xsize, "2048") << c.file;
        EXPECT_EQ(info.epsgcode, "4326") << c.file;
        // The reopen flag is the exception among the checked fields: a refusal resets it to 0,
        // just as a successful open does.
        EXPECT_EQ(info.reopenflag, 0) << c.file;
    }
}

TEST(RasterOpen, SizeClasses) {
    struct Case {
        const char* w;
        const char* h;
        int loaded;
        int sizeclass, p4096, p2048, p1024;
    };
    // Squares of 4096, 2048 and 1024 are class 0 and leave just their own flag set. 1024 x 1000 is
    // class 1 and 1023 x 1023 class 2, which pins the limit at 1024. The two class 1 rows differ
    // in the loaded column: with 1 the flags are cleared, with 0 they keep the value they had.
    const Case cases[] = {
        {"4096", "4096", 0, 0, 1, 0, 0}, {"2048", "2048", 0, 0, 0, 1, 0}, {"1024", "1024", 0, 0, 0, 0, 1},
        {"1024", "1000", 1, 1, 0, 0, 0}, {"1023", "1023", 0, 2, 0, 0, 0}, {"2048", "1024", 0, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        DatasetInfo info;
        info.xsize = c.w;
        info.ysize = c.h;
        info.rasterloaded = c.loaded;
        // The flags start at 1, so that a zero afterwards proves GetImageInfo cleared it.
        info.pyr4096 = info.pyr2048 = info.pyr1024 = 1;
        GetImageInfo(info);
        EXPECT_EQ(info.sizeclass, c.sizeclass) << c.w << "x" << c.h;
        EXPECT_EQ(info.pyr4096, c.p4096) << c.w << "x" << c.h;
        EXPECT_EQ(info.pyr2048, c.p2048) << c.w << "x" << c.h;
        EXPECT_EQ(info.pyr1024, c.p1024) << c.w << "x" << c.h;
    }
}

// The extent captions hold the whole raster as gdalinfo places it, whatever
// way its rows run; the roads that place overlays learn from
// rasterIsNorthUp that only gdalwarp may place one that is not north-up.
TEST(RasterOpen, ExtentIsWhereGdalinfoPutsTheCornersWhateverTheOrientation) {
    struct Case {
        const char* name;
        // In GDAL's order: x origin, x step per column, x step per row, y origin, y step per
        // column, y step per row. The rotated pixel measures sqrt(0.008^2 + 0.006^2) = 0.01 on
        // both sides, and the corners of that 300 x 100 raster span 10 to 13 in x and 50.2 to 52.8
        // in y.
        double gt[6];
        bool northUp;
        const char* pixelx;  // the pixel's size on the ground
        const char* pixely;
    } cases[] = {
        {"north-up", {10, 0.01, 0, 51, 0, -0.02}, true, " 0.01", " 0.02"},
        {"south-up", {10, 0.01, 0, 49, 0, 0.02}, false, " 0.01", " 0.02"},
        {"mirrored", {13, -0.01, 0, 51, 0, -0.02}, false, " 0.01", " 0.02"},
        {"rotated", {10, 0.008, 0.006, 51, 0.006, -0.008}, false, " 0.01", " 0.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir d;
        const std::string path = d.file("scan.tif");
        orvtest::makeGeoTiff(path, 300, 100, 3, c.gt, 4326);
        DatasetInfo info;
        ASSERT_EQ(openRaster(path, info).status, RasterOpenStatus::Loaded);
        EXPECT_EQ(rasterIsNorthUp(path), c.northUp);
        const orvtest::GdalinfoFacts g = orvtest::gdalinfoFacts(path);
        ASSERT_TRUE(g.ok);
        EXPECT_NEAR(VbVal(info.xmin), g.west, 1e-9);
        EXPECT_NEAR(VbVal(info.xmax), g.east, 1e-9);
        EXPECT_NEAR(VbVal(info.ymin), g.south, 1e-9);
        EXPECT_NEAR(VbVal(info.ymax), g.north, 1e-9);
        EXPECT_EQ(info.pixelx, c.pixelx);
        EXPECT_EQ(info.pixely, c.pixely);
    }
    // Without a geotransform there is nothing to turn.
    EXPECT_TRUE(rasterIsNorthUp("/nonexistent/scan.tif"));
}

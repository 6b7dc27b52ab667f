/*
 * Opens small generated GeoTIFFs and sends each through cutLoadedRaster with a cutter that records
 * its size and job instead of cutting. A table pairs sizes, coordinate codes and orientations with
 * the expected outcome: a direct cut, a slice, or a refusal that leaves the folder as it was.
 */
#include "tiles/rasterroute.h"
#include "intake/rasteropen.h"
#include "testutil.h"

#include <gtest/gtest.h>

using namespace orv;

TEST(RasterRoute, EachSizeGoesToItsCutter) {
    orvtest::TempDir d;
    struct Case {
        int w, h;
        const char* epsg;
        int size;          // cutter called with this size (0: none)
        bool sliced;
        const char* message;
        bool southUp = false;  // rows stored from the south edge up
    };
    const Case cases[] = {
        {2048, 2048, "4326", 2048, false, ""},
        {1024, 1024, "4326", 1024, false, ""},
        {4096, 4096, "4326", 4096, false, ""},
        {1500, 1100, "4326", 1024, true, ""},
        {2048, 2048, "", 0, false, "Select input Coordinate system"},
        {2048, 2048, "32633", 0, false, "EPSG 4326"},
        // Cut as they lie, its tiles would be flipped and placed south of it.
        {2048, 2048, "4326", 0, false, "su2048x2048.tif is not north-up", true},
        {1500, 1100, "4326", 0, false, "su1500x1100.tif is not north-up", true},
    };
    for (const auto& c : cases) {
        const std::string path =
            d.file((c.southUp ? "su" : "r") + std::to_string(c.w) + "x" + std::to_string(c.h) + ".tif");
        // Cases of the same size share one file, so it is made once; the "su" prefix keeps a
        // south-up raster from being mistaken for the north-up one.
        if (!orvtest::fileExists(path))
            orvtest::makeGeoTiff(path, c.w, c.h, 1, 10, 50, 0.0001, c.southUp ? -0.0001 : 0.0001, 4326);
        const auto before = orvtest::listDir(d.path());
        DatasetInfo info;
        ASSERT_EQ(openRaster(path, info).status, RasterOpenStatus::Loaded);
        // The file itself is in 4326 in every case; the code is replaced after opening so that the
        // route alone decides on it.
        info.epsgcode = c.epsg;
        int calledSize = 0;
        CutJob seen;
        SliceHooks hooks;
        hooks.cutter = [&](int size, const CutJob& job, const CutHooks&) {
            calledSize = size;
            seen = job;
            CutResult r;
            r.ok = true;
            return r;
        };
        RouteResult r = cutLoadedRaster(info, TileOutput{"PNG", "png", false, ""}, "P" + std::to_string(c.w), hooks);
        EXPECT_EQ(calledSize, c.size) << c.w << "x" << c.h << " " << c.epsg;
        EXPECT_EQ(r.sliced, c.sliced) << c.w;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        if (c.size == 0) EXPECT_EQ(orvtest::listDir(d.path()), before) << r.message;
        if (c.size && !c.sliced) {
            EXPECT_TRUE(seen.singlemode);
            EXPECT_EQ(seen.out.bands, " 1");
            const std::string root = d.file(info.imagename);
            // The folder named after the raster is the top of its pyramid, but the field that
            // holds it depends on the size: at 1024 it is group1dir.
            EXPECT_EQ(c.size == 4096 ? seen.paths.root4096 : c.size == 2048 ? seen.paths.root2048 : seen.paths.group1dir,
                      root);
        }
    }
}

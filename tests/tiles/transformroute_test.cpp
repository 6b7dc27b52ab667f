#include "tiles/transformroute.h"

#include <gtest/gtest.h>

using namespace orv;

// What Transform does with the loaded data: the lists are looked at before
// the loaded raster, so a ticked list with rows goes to its driver whatever
// raster is loaded.
TEST(TransformRoute, ListsBeforeTheLoadedRaster) {
    struct Case {
        const char* name;
        RouteInput in;
        TransformRoute route;
    };
    auto raster = [](const char* code) {
        RouteInput r;
        r.epsgcode = code;
        r.Projectimage = "/d/a.tif";
        r.bands = " 3";
        return r;
    };
    RouteInput noCode = raster("");
    RouteInput gps = raster("4326");
    gps.gpsfile = "/d/w.gpx";
    RouteInput vec = raster("4326");
    vec.vectorfile = "/d/v.shp";
    RouteInput vecList = raster("4326");
    vecList.vectorMultiple = true;
    vecList.vectorRows = 2;
    vecList.lastVectorEpsg = "32633";
    RouteInput vecListNoCode = vecList;
    vecListNoCode.lastVectorEpsg = "";
    RouteInput emptyVecList = raster("4326");
    emptyVecList.vectorMultiple = true;
    emptyVecList.Projectimage = "";
    emptyVecList.bands = "";
    RouteInput rasList = raster("4326"); // a small raster loaded beside a list
    rasList.rasterMultiple = true;
    rasList.rasterRows = 2;
    rasList.lastRasterEpsg = "4326";
    RouteInput rasListNoCode = rasList;
    rasListNoCode.lastRasterEpsg = "";
    RouteInput noBands = raster("4326");
    noBands.bands = " 0";
    const Case cases[] = {
        {"no code", noCode, TransformRoute::NoCrs},
        {"GPS beside a raster", gps, TransformRoute::Gps},
        {"vector", vec, TransformRoute::Vector},
        {"vector list", vecList, TransformRoute::VectorList},
        {"vector list, last row without code", vecListNoCode, TransformRoute::MissingRowCrs},
        {"empty vector list, nothing loaded", emptyVecList, TransformRoute::NotProcessable},
        {"raster list beside a small raster", rasList, TransformRoute::RasterList},
        {"raster list, last row without code", rasListNoCode, TransformRoute::MissingRowCrs},
        {"no bands", noBands, TransformRoute::NotProcessable},
        {"raster", raster("32633"), TransformRoute::Raster},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseRoute(c.in), c.route) << c.name;
}

// The prepared raster decides: squares go to their cutter, a raster under
// 1999 pixels a side to the single overlay (also one cropped that small),
// anything else to the slicer.
TEST(TransformRoute, PreparedSizeChoosesTheCutter) {
    struct Case {
        const char *code, *w, *h;
        bool crop;
        bool reproject, cropFirst;
        CutRoute cut; // judged on the same size after preparation
        bool northUp = true;
    };
    const Case cases[] = {
        {"4326", "800", "600", false, false, false, CutRoute::SingleOverlay},
        {"4326", "1998", "1998", false, false, false, CutRoute::SingleOverlay},
        {"4326", "1998", "3000", false, false, false, CutRoute::Slicer},
        {"4326", "1024", "1024", false, false, false, CutRoute::SingleOverlay},
        {"4326", "1024", "1024", true, false, true, CutRoute::Cut1024},
        {"4326", "2048", "2048", false, false, false, CutRoute::Cut2048},
        {"4326", "4096", "4096", false, false, false, CutRoute::Cut4096},
        {"4326", "1500", "1500", true, false, true, CutRoute::SingleOverlay},
        {"4326", "5000", "3000", false, false, false, CutRoute::Slicer},
        {"32633", "800", "600", false, false, false, CutRoute::SingleOverlay},
        {"32633", "800", "600", true, true, false, CutRoute::SingleOverlay},
        {"32633", "2048", "2048", false, true, false, CutRoute::SingleOverlay},
        // South-up, mirrored or rotated: placed only through gdalwarp, like
        // a raster outside WGS 84 (the small one by the single overlay's own).
        {"4326", "800", "600", false, false, false, CutRoute::SingleOverlay, false},
        {"4326", "1500", "1500", true, true, false, CutRoute::SingleOverlay, false},
        {"4326", "2048", "2048", false, true, false, CutRoute::Cut2048, false},
        {"4326", "5000", "3000", false, true, false, CutRoute::Slicer, false},
    };
    for (const Case& c : cases) {
        const Preparation p = preparationFor(c.code, c.crop, c.w, c.h, c.northUp);
        EXPECT_EQ(p.reproject, c.reproject) << c.code << " " << c.w << "x" << c.h;
        EXPECT_EQ(p.crop, c.cropFirst) << c.code << " " << c.w << "x" << c.h;
        EXPECT_EQ(cutRouteFor(c.code, c.w, c.h, p.reproject || p.crop), c.cut) << c.code << " " << c.w << "x" << c.h;
    }
}

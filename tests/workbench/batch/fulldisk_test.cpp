// Every batch road with the disk full: a file-size limit makes writes past
// it fail, in the program and in the tools it starts (gdal_translate then
// says "ERROR 1: ..." and may still end with 0; gdal_contour and gpsbabel
// say nothing and leave a cut file). The job fails, says why, and the
// user's earlier file at the result's name stays as it was.
#include "demfixture.h"
#include "raster_fixture.h"
#include "testutil.h"

#include "catalogue/catalogue.h"
#include "common/runner.h"
#include "workbench/batch/demcontour.h"
#include "workbench/batch/gpsbatch.h"
#include "workbench/batch/tileexport.h"
#include "workbench/batch/vectorbatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace orv;
using namespace orv::wb;

namespace {

constexpr unsigned long long kLimit = 64 * 1024;

// 600 waypoints with names and descriptions: every result is far larger
// than the limit.
std::string longGpx() {
    std::string g = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                    "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (int i = 0; i < 600; ++i)
        g += "<wpt lat=\"" + std::to_string(50 + i * 0.001) + "\" lon=\"" + std::to_string(15 + i * 0.001) +
             "\"><ele>" + std::to_string(100 + i) + "</ele><name>WP" + std::to_string(i) +
             "</name><desc>waypoint number " + std::to_string(i) + " with a description</desc></wpt>\n";
    return g + "</gpx>\n";
}

// 3000 points in UTM 33 N as a shapefile.
void makePoints(const std::string& dir) {
    std::string csv = "WKT,name\n";
    for (int i = 0; i < 3000; ++i)
        csv += "\"POINT (" + std::to_string(500000 + i * 10) + " " + std::to_string(5500000 + i * 7) + ")\",p" +
               std::to_string(i) + "\n";
    orvtest::writeFile(dir + "/pts.csv", csv);
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:32633", dir + "/pts.shp",
                                   dir + "/pts.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT"}),
              0);
}

int gpsKey(const std::string& command) {
    for (const auto& r : Catalogue().gpxRows())
        if (r.command == command) return r.id;
    return 0;
}

struct Road {
    std::string name;
    std::string result; // the name in Output where the user's file stands
    std::function<void(const std::string& dir)> prepare;
    std::function<JobResult(const std::string& dir)> run;
    bool bothToolRoads; // its tools have a library form
    // What the failure says: the tool's error lines, what reading the cut
    // result back reported, or how many features it lost.
    std::string says = "ERROR ";
};

void makeScan(const std::string& dir) {
    orvtest::makeGeoTiff(dir + "/scan.tif", 600, 600, 3, 500000, 5000000, 10, 10, 32633);
}

// The raster tab's road from scan.tif to another format, in one system.
Road rasterTo(const char* driver, const char* ext, int int16, const char* says) {
    return {std::string("raster to ") + driver, std::string("scan.") + ext, makeScan,
            [=](const std::string& d) {
                return runRasterJob(rbtest::rasterJob(d + "/scan.tif", driver, ext, "32633", "32633", false, int16),
                                    orvtest::agreeToAll);
            },
            true, says};
}

JobResult vectorJob(const std::string& dir, const char* target) {
    VectorAddChoices c;
    c.path = dir + "/pts.shp";
    c.sourceEpsg = "32633";
    c.targetEpsg = "4326";
    c.combo1Text = target;
    c.geometry = "Point";
    return runVectorJob(makeVectorJob(c), VectorBatchSettings{}, orvtest::agreeToAll);
}

} // namespace

TEST(FullDisk, EveryRoadFailsTheJobAndKeepsTheUsersFile) {
    const std::vector<Road> roads = {
        {"raster", "scan.tif",
         [](const std::string& d) { orvtest::makeGeoTiff(d + "/scan.tif", 600, 600, 3, 500000, 5000000, 10, 10, 32633); },
         [](const std::string& d) {
             return runRasterJob(rbtest::rasterJob(d + "/scan.tif", "GTiff", "tif", "32633", "32633", false, 1),
                                 orvtest::agreeToAll);
         },
         true},
        {"raster reprojected", "scan.tif",
         [](const std::string& d) { orvtest::makeGeoTiff(d + "/scan.tif", 600, 600, 3, 500000, 5000000, 10, 10, 32633); },
         [](const std::string& d) {
             return runRasterJob(rbtest::rasterJob(d + "/scan.tif", "GTiff", "tif", "32633", "4326", false, 1),
                                 orvtest::agreeToAll);
         },
         true},
        // The cut file opens as an HDF4 file without a band, and says nothing.
        rasterTo("HDF4Image", "hdf", 0, "it holds no raster band and no layer"),
        // The cut SGI file and the cut raw ENVI file read back as zeros
        // without an error: only their layout tells that rows are missing.
        // (gdal_translate says "ERROR 3" for ENVI, yet may end with 0.)
        rasterTo("SGI", "sgi", 0, "Reading it back: "),
        rasterTo("ENVI", "bsq", 1, "ERROR "),
        {"tiles", "scan_1_1.tif",
         [](const std::string& d) { orvtest::makeGeoTiff(d + "/scan.tif", 600, 600, 3, 500000, 5000000, 10, 10, 32633); },
         [](const std::string& d) {
             RasterJobInput j = rbtest::rasterJob(d + "/scan.tif", "GTiff", "tif", "32633", "32633", false, 1);
             j.outputPath = d + "/Output/";
             j.tiled = true;
             j.tileWidth = j.tileHeight = 300;
             return exportTiles(j, orvtest::agreeToAll);
         },
         true},
        {"DEM", "dem.kml", [](const std::string& d) { demtest::makeDem(d + "/dem.tif", {300, 300}); },
         [](const std::string& d) {
             return demtest::demJob(d + "/dem.tif", d + "/Output/dem.kml", "Keyhole Markup Language (*.KML)", "10",
                                    orvtest::agreeToAll);
         },
         false},
        {"GPS to shapefiles", "trip_wpt.shp", [](const std::string& d) { orvtest::writeFile(d + "/trip.gpx", longGpx()); },
         [](const std::string& d) {
             return runGpsJob({d + "/trip.gpx", 41, "SHP", d + "/Output/trip_wpt.shp"}, orvtest::agreeToAll);
         },
         false},
        {"GPS to KML", "trip.kml", [](const std::string& d) { orvtest::writeFile(d + "/trip.gpx", longGpx()); },
         [](const std::string& d) {
             return runGpsJob({d + "/trip.gpx", 41, std::to_string(gpsKey("kml")), d + "/Output/trip.kml"},
                              orvtest::agreeToAll);
         },
         false},
        {"vector", "pts.gml", [](const std::string& d) { makePoints(d); },
         [](const std::string& d) { return vectorJob(d, "Geography Markup Language (*.GML)"); }, true},
        // ogr2ogr ends with 0 and says nothing, and the cut MIF reads back
        // without an error: only shorter.
        {"vector to MIF", "pts.mif", [](const std::string& d) { makePoints(d); },
         [](const std::string& d) { return vectorJob(d, "MapInfo (*.MIF)"); }, true,
         "of the 3000 features"},
    };
    const ToolRoad before = toolRoad();
    for (const Road& road : roads) {
        for (ToolRoad tools : {ToolRoad::InProcess, ToolRoad::Process}) {
            if (tools == ToolRoad::Process && !road.bothToolRoads) continue;
            SCOPED_TRACE(road.name + (tools == ToolRoad::Process ? ", tools as processes" : ""));
            setToolRoad(tools);
            orvtest::TempDir dir;
            road.prepare(dir.path());
            std::filesystem::create_directories(dir.file("Output"));
            orvtest::writeFile(dir.file("Output/" + road.result), "the user's earlier result");
            const auto outputBefore = orvtest::folderContents(dir.file("Output"));
            JobResult r;
            {
                orvtest::FileSizeLimit full(kLimit);
                r = road.run(dir.path());
            }
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.skipped);
            EXPECT_NE(r.error.find(road.says), std::string::npos) << r.error;
            EXPECT_EQ(orvtest::folderContents(dir.file("Output")), outputBefore) << r.error;
            EXPECT_EQ(orvtest::listDir(dir.file("Output")), std::vector<std::string>{road.result});
        }
    }
    setToolRoad(before);
}

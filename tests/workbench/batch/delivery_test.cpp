// How every batch road puts its results into "Output": a set goes in whole
// or not at all, a run killed halfway is undone by the next job there, a
// path longer than GDAL can handle is refused before anything is written,
// and a write-protected earlier result is asked about as such and keeps
// its protection.
#include "demfixture.h"
#include "raster_fixture.h"
#include "forkedchild.h"
#include "testutil.h"

#include "catalogue/catalogue.h"
#include "intake/outputmark.h"
#include "workbench/batch/demcontour.h"
#include "workbench/batch/gpsbatch.h"
#include "workbench/batch/tileexport.h"
#include "workbench/batch/vectorbatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace orv;
using namespace orv::wb;
namespace fs = std::filesystem;

namespace {

void makeRoads(const std::string& dir) {
    orvtest::writeFile(dir + "/roads.csv", "WKT,name\n\"POINT (500000 5500000)\",a\n\"POINT (500100 5500070)\",b\n");
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:32633", dir + "/roads.shp",
                                   dir + "/roads.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT"}),
              0);
    fs::remove(dir + "/roads.csv");
}

void makeTrip(const std::string& dir) {
    orvtest::writeFile(dir + "/trip.gpx", "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                                          "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                                          "<wpt lat=\"50.1\" lon=\"15.1\"><name>A</name></wpt>\n"
                                          "<wpt lat=\"50.2\" lon=\"15.2\"><name>B</name></wpt>\n</gpx>\n");
}

// A road of a batch tab: its input made in a folder, and its job run with
// the answer to its question.
struct Road {
    const char* name;
    std::function<void(const std::string& dir)> make;
    std::function<JobResult(const std::string& dir, const ReplaceCheck& check)> run;
};

const std::vector<Road>& roads() {
    static const std::vector<Road> all = {
        {"raster", [](const std::string& d) { orvtest::makeGeoTiff(d + "/scan.tif", 64, 64, 3, 500000, 5000000, 10, 10, 32633); },
         [](const std::string& d, const ReplaceCheck& c) {
             return runRasterJob(rbtest::rasterJob(d + "/scan.tif", "GTiff", "tif", "32633", "32633", false, 1), c);
         }},
        {"tiles", [](const std::string& d) { orvtest::makeGeoTiff(d + "/scan.tif", 64, 64, 3, 500000, 5000000, 10, 10, 32633); },
         [](const std::string& d, const ReplaceCheck& c) {
             RasterJobInput j = rbtest::rasterJob(d + "/scan.tif", "GTiff", "tif", "32633", "32633", false, 1);
             j.outputPath = d + "/Output/";
             j.tiled = true;
             j.tileWidth = j.tileHeight = 32;
             return exportTiles(j, c);
         }},
        {"vector", makeRoads,
         [](const std::string& d, const ReplaceCheck& c) {
             VectorAddChoices v;
             v.path = d + "/roads.shp";
             v.sourceEpsg = "32633";
             v.targetEpsg = "4326";
             v.combo1Text = "ESRI Shape (*.SHP)";
             v.geometry = "Point";
             return runVectorJob(makeVectorJob(v), VectorBatchSettings{}, c);
         }},
        {"GPS", makeTrip,
         [](const std::string& d, const ReplaceCheck& c) {
             return runGpsJob({d + "/trip.gpx", 41, "SHP", d + "/Output/trip_wpt.shp"}, c);
         }},
        {"DEM", [](const std::string& d) { demtest::makeDem(d + "/dem.tif"); },
         [](const std::string& d, const ReplaceCheck& c) {
             return demtest::demJob(d + "/dem.tif", d + "/Output/dem.shp", "ESRI Shape (*.SHP)", "100", c);
         }},
    };
    return all;
}

bool yes(const std::vector<std::string>&) { return true; }

// The road's input made in dir and its job run once: its Output folder.
std::string ranOnce(const Road& road, const std::string& dir) {
    road.make(dir);
    EXPECT_TRUE(road.run(dir, yes).ok);
    return dir + "/Output";
}

bool workFolderIn(const std::string& dir) {
    for (const std::string& n : orvtest::listDir(dir))
        if (n.rfind(".orv-work", 0) == 0) return true;
    return false;
}

// Makes a file immutable (even for root, as a file of another user in a
// shared folder with the sticky bit is for its neighbours); false when
// this system cannot.
bool makeImmutable(const std::string& path) {
    std::string out;
    if (orvtest::runProgram({"chattr", "+i", path}, &out) != 0) return false;
    const std::string probe = path + ".moved";
    if (::rename(path.c_str(), probe.c_str()) == 0) {
        ::rename(probe.c_str(), path.c_str());
        orvtest::runProgram({"chattr", "-i", path}, &out);
        return false;
    }
    return true;
}

} // namespace

// A delivery that fails at one file of the set (one that cannot be
// replaced, as roads.shp of another user in a shared folder with the
// sticky bit) leaves every file of the earlier set as it was and adds
// none: the job fails naming the file, on every batch tab.
TEST(Delivery, ASetGoesInWholeOrNotAtAll) {
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        orvtest::TempDir dir;
        const std::string out = ranOnce(road, dir.path());
        // The earlier set is the user's own now, and its last file cannot be
        // replaced; the new set has a file more than the earlier one.
        std::vector<std::string> names;
        for (const std::string& n : orvtest::listDir(out))
            if (fs::is_regular_file(out + "/" + n) && n[0] != '.') names.push_back(n);
        ASSERT_GE(names.size(), 2u);
        for (const std::string& n : names) orvtest::writeFile(out + "/" + n, "the user's earlier " + n);
        fs::remove(out + "/" + names.front());
        const std::string locked = out + "/" + names.back();
        if (!makeImmutable(locked)) GTEST_SKIP() << "chattr +i cannot protect " << locked << " here (it needs root and a "
                                                    "file system that keeps the flag): skipped";
        const auto before = orvtest::folderContents(out);
        const JobResult r = road.run(dir.path(), yes);
        std::string ignored;
        orvtest::runProgram({"chattr", "-i", locked}, &ignored);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(locked), std::string::npos) << r.error;
        EXPECT_EQ(orvtest::folderContents(out), before) << r.error;
        EXPECT_FALSE(workFolderIn(out));
    }
}

// A job killed while it delivered (a child process that set the earlier
// result aside through the guard and was killed) leaves a work folder in
// Output; the next job there, of any road, puts the earlier result back,
// removes the work folder and says so in its log lines.
TEST(Delivery, AJobKilledHalfwayIsUndoneByTheNextJob) {
    orvtest::TempDir dir;
    const Road& raster = roads()[0];
    const Road& vector = roads()[2];
    raster.make(dir.path());
    vector.make(dir.path());
    ASSERT_TRUE(raster.run(dir.path(), yes).ok);
    const std::string out = dir.file("Output");
    const auto before = orvtest::folderContents(out);
    std::unique_ptr<OutputGuard> guard;
    {
        orvtest::ForkedChild killed([&] {
            guard = std::make_unique<OutputGuard>();
            for (const auto& [name, bytes] : before) guard->setAside(out + "/" + name);
        },
                                    orvtest::ForkedChild::Then::Killed);
        ASSERT_TRUE(killed.ok());
    }
    ASSERT_FALSE(orvtest::fileExists(out + "/scan.tif"));
    std::vector<std::string> log;
    runJobs(1, [&](size_t) { return vector.run(dir.path(), yes); }, {},
            [&](size_t, const JobResult& r) { log = r.recovered; });
    for (const auto& [name, bytes] : before) EXPECT_EQ(orvtest::readFile(out + "/" + name), bytes) << name;
    EXPECT_FALSE(workFolderIn(out));
    bool told = false;
    for (const std::string& line : log) told |= line.find(out + "/scan.tif was put back") != std::string::npos;
    EXPECT_TRUE(told) << ::testing::PrintToString(log);
}

// A path longer than GDAL can handle (its tools then leave out the world
// file and the .aux.xml without an error) is refused before the first
// file is written: not even the Output folder is made.
TEST(Delivery, APathLongerThanGdalCanHandleIsRefusedFirst) {
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        orvtest::TempDir top;
        const std::string dir = orvtest::deepFolder(top.path(), 2018);
        fs::create_directories(dir);
        road.make(dir);
        const JobResult r = road.run(dir, yes);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("longer than GDAL can handle"), std::string::npos) << r.error;
        EXPECT_FALSE(fs::exists(dir + "/Output"));
    }
}

// A write-protected earlier result is asked about as write-protected, and
// the result that replaces it keeps its permission bits.
TEST(Delivery, AWriteProtectedResultIsAskedAboutAndStaysProtected) {
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        orvtest::TempDir dir;
        const std::string out = ranOnce(road, dir.path());
        std::string file;
        for (const std::string& n : orvtest::listDir(out))
            if (file.empty() && n[0] != '.' && fs::is_regular_file(out + "/" + n)) file = out + "/" + n;
        orvtest::writeFile(file, "the user's earlier result");
        ::chmod(file.c_str(), 0444);
        std::string question;
        const JobResult r = road.run(dir.path(), [&](const Replacement& files) {
            question = overwriteQuestion(files);
            return true;
        });
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_NE(question.find("The file " + file + " is write-protected"), std::string::npos) << question;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_NE(orvtest::readFile(file), "the user's earlier result");
        EXPECT_EQ(st.st_mode & 07777, 0444u);
    }
}

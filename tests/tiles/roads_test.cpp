// The raster road on its two roads: the GDAL tools run inside the program
// (the default) and run as processes write the same files byte for byte,
// and a fault in the middle of a cut ends the road with the tool's message
// on either road. A tool that exits 0 without writing its tile is caught
// before any document links to it.
#include "catalogue/catalogue.h"
#include "common/paths.h"
#include "common/runner.h"
#include "intake/rasteropen.h"
#include "testutil.h"
#include "tiles/rasterroute.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace orv;
namespace fs = std::filesystem;

namespace {

const char* const kSuccess[] = {"KML files were written successfully...", "KML files was written successfully..."};

struct RoadChoice {
    explicit RoadChoice(ToolRoad road) : before_(toolRoad()) { setToolRoad(road); }
    ~RoadChoice() { setToolRoad(before_); }
    ToolRoad before_;
};

const char* roadName(ToolRoad r) { return r == ToolRoad::InProcess ? "in-process" : "process"; }

DatasetInfo opened(const std::string& path) {
    const Catalogue cat(ORV_TEST_CATALOGUE);
    DatasetInfo info;
    const RasterOpenResult r = openRaster(path, info, &cat);
    EXPECT_EQ(r.status, RasterOpenStatus::Loaded) << r.message;
    return info;
}

RouteResult cut(const DatasetInfo& info, const TileOutput& out, const StatusFn& status = nullptr) {
    SuperOverlayInput settings = superOverlayInputFrom(info);
    settings.quality = "HIGH";
    SliceHooks hooks;
    hooks.cut.writer = superOverlayWriter(settings);
    hooks.cut.status = status;
    return cutLoadedRaster(info, out, "Road", hooks);
}

// Every file below dir by its path relative to dir.
std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = orvtest::readFile(e.path().string());
    return files;
}

void expectNoSuccess(const RouteResult& r, const std::string& rootDocument) {
    EXPECT_FALSE(r.ok);
    for (const char* s : kSuccess) EXPECT_NE(r.statlab, s);
    EXPECT_FALSE(orvtest::fileExists(rootDocument)) << "no root document after a failed cut";
}

} // namespace

// The same 2048 raster cut on both roads, in the same folder one after the
// other: every tile, world file, side file and document is the same.
TEST(RasterRoads, BothRoadsWriteTheSameFiles) {
    struct Case {
        const char* name;
        int bands;
        TileOutput out;
    };
    const Case cases[] = {{"jpeg", 3, TileOutput{"JPEG", "jpg", false, ""}},
                          {"png with transparency", 4, TileOutput{"PNG", "png", true, ""}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir d("orv roads");
        const std::string work = d.file("data"), kept = d.file("kept");
        fs::create_directories(work);
        orvtest::makeGeoTiff(joinPath(work, "area.tif"), 2048, 2048, c.bands, 23.1, 38.2, 0.0003, 0.0002, 4326);
        const DatasetInfo info = opened(joinPath(work, "area.tif"));
        {
            RoadChoice road(ToolRoad::Process);
            const RouteResult r = cut(info, c.out);
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_EQ(r.cut.toolRuns, 105);
        }
        fs::rename(work, kept);
        fs::create_directories(work);
        fs::copy_file(joinPath(kept, "area.tif"), joinPath(work, "area.tif"));
        {
            RoadChoice road(ToolRoad::InProcess);
            const RouteResult r = cut(info, c.out);
            ASSERT_TRUE(r.ok) << r.message;
        }
        const auto a = tree(kept), b = tree(work);
        EXPECT_EQ(a.size(), b.size());
        EXPECT_GT(a.size(), 85u * 2);
        int differ = 0;
        for (const auto& [name, bytes] : a) {
            auto it = b.find(name);
            if (it == b.end() || it->second != bytes) {
                if (++differ <= 5) ADD_FAILURE() << name << " differs between the roads";
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

// A source removed, or an output folder that turned into a file, once the
// cut has begun: the road ends with the tool's message, no success text and
// no root document, on either road.
TEST(RasterRoads, FaultMidRoadEndsWithTheToolsMessage) {
    enum Fault { SourceRemoved, FolderUnwritable };
    for (ToolRoad choice : {ToolRoad::InProcess, ToolRoad::Process})
        for (Fault fault : {SourceRemoved, FolderUnwritable}) {
            SCOPED_TRACE(std::string(roadName(choice)) + (fault == SourceRemoved ? ", source removed" : ", folder"));
            RoadChoice road(choice);
            orvtest::TempDir d("orv fault");
            const std::string src = d.file("area.tif");
            orvtest::makeGeoTiff(src, 1024, 1024, 3, 10, 50, 0.001, 0.001, 4326);
            const DatasetInfo info = opened(src);
            const std::string sub1 = d.file("area/Tgroup1/Sgroup1");
            bool sabotaged = false;
            const RouteResult r = cut(info, TileOutput{"JPEG", "jpg", false, ""}, [&](const std::string& s) {
                if (sabotaged || s.rfind("Transforming image", 0) != 0) return;
                sabotaged = true;
                if (fault == SourceRemoved) {
                    std::remove(src.c_str());
                } else {
                    fs::remove_all(sub1);
                    orvtest::writeFile(sub1, "not a folder");
                }
            });
            EXPECT_TRUE(sabotaged);
            expectNoSuccess(r, d.file("area.kml"));
            EXPECT_EQ(r.message.rfind("The tiles could not be cut: gdal_translate failed (exit status 1):", 0), 0u)
                << r.message;
            EXPECT_NE(r.message.find("ERROR"), std::string::npos) << r.message;
            EXPECT_NE(r.message.find(fault == SourceRemoved ? "area.tif" : "Sgroup1"), std::string::npos) << r.message;
        }
}

// gdal_translate that exits 0 but leaves one tile empty, or writes no file
// at all: the road names the file and writes no document.
TEST(RasterRoads, ToolThatExitsZeroWithoutItsTileIsCaught) {
    const std::string real = joinPath(ToolEnv::fwtoolsdir(), "gdal_translate");
    orvtest::TempDir tools("orv faulty tool");
    orvtest::writeFile(tools.file("gdal_translate"),
                       "#!/bin/sh\n'" + real + "' \"$@\" || exit $?\n"
                       "for last; do :; done\n"
                       "case \"$last\" in *\"$ORV_FAULT_TILE\") if [ \"$ORV_FAULT\" = empty ]; then : > \"$last\"; "
                       "else rm -f \"$last\"; fi;; esac\n");
    fs::permissions(tools.file("gdal_translate"), fs::perms::owner_all);
    const std::string path = ::getenv("PATH");
    ::setenv("PATH", (tools.path() + ":" + path).c_str(), 1);
    RoadChoice road(ToolRoad::Process);
    struct Case {
        const char* fault;
        const char* tile;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "Sgroup1/area_1_2.jpg", "gdal_translate wrote %, which is not an image of 256 x 256 pixels that GDAL can read."},
        {"none", "Sgroup1/area_2.jpg", "gdal_translate produced no output: the file % was not written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ::setenv("ORV_FAULT", c.fault, 1);
        ::setenv("ORV_FAULT_TILE", c.tile, 1);
        orvtest::TempDir d("orv faulty");
        const std::string src = d.file("area.tif");
        orvtest::makeGeoTiff(src, 1024, 1024, 3, 10, 50, 0.001, 0.001, 4326);
        const RouteResult r = cut(opened(src), TileOutput{"JPEG", "jpg", false, ""});
        expectNoSuccess(r, d.file("area.kml"));
        std::string want = c.message;
        want.replace(want.find('%'), 1, d.file(std::string("area/Tgroup1/") + c.tile));
        EXPECT_EQ(r.message, want);
    }
    ::setenv("PATH", path.c_str(), 1);
    ::unsetenv("ORV_FAULT");
    ::unsetenv("ORV_FAULT_TILE");
}

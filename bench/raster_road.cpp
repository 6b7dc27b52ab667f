// The raster road for the benchmark, as Transform takes it for a loaded
// raster: open it, choose the cut route by its size (the single overlay, a
// cutter, or the slicer) and write the super-overlay.
//   raster_road <raster> [format] [HIGH|LOW]
// Prints the route and, on standard error, "peak_rss_kb N" (this process's
// peak resident memory, tools run in-process included). ORV_TOOL_ROAD=process
// runs the GDAL tools as processes instead; ORV_BENCH_TRACE=1 prints each
// status text with the seconds since the start, on standard error.
#include "catalogue/catalogue.h"
#include "common/runner.h"
#include "intake/rasteropen.h"
#include "superoverlay/singleoverlay.h"
#include "tiles/rasterroute.h"
#include "tiles/transformroute.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
long peakRssKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        std::string rest;
        std::getline(in, rest);
    }
    return -1;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: raster_road <raster> [format] [HIGH|LOW]\n");
        return 2;
    }
    const std::string format = argc > 2 ? argv[2] : "JPEG";
    orv::ToolEnv::setenv();
    orv::DatasetInfo info;
    const orv::Catalogue cat;
    orv::RasterOpenResult open = orv::openRaster(argv[1], info, cat.ok() ? &cat : nullptr);
    if (open.status != orv::RasterOpenStatus::Loaded) {
        std::fprintf(stderr, "%s\n", open.message.c_str());
        return 1;
    }
    if (info.epsgcode.empty()) info.epsgcode = "4326";
    const orv::Preparation prep = orv::preparationFor(info.epsgcode, false, info.xsize, info.ysize);
    if (prep.reproject || prep.crop) {
        std::fprintf(stderr, "the benchmark takes rasters in EPSG 4326 only\n");
        return 2;
    }
    const orv::CutRoute route = orv::cutRouteFor(info.epsgcode, info.xsize, info.ysize, false);
    bool ok = false;
    std::string message, status;
    if (route == orv::CutRoute::SingleOverlay) {
        const orv::SingleOverlayResult r = orv::writeSingleOverlay(orv::singleOverlayInputFrom(info));
        ok = r.ok;
        message = r.message;
        status = r.status;
    } else {
        orv::TileOutput out;
        out.format = format;
        out.ext = format == "PNG" ? "png" : format == "GTiff" ? "tif" : format == "GIF" ? "gif" : "jpg";
        orv::SuperOverlayInput settings = orv::superOverlayInputFrom(info);
        settings.quality = argc > 3 ? argv[3] : "HIGH";
        orv::SliceHooks hooks;
        if (std::getenv("ORV_BENCH_TRACE")) {
            const auto t0 = std::chrono::steady_clock::now();
            hooks.cut.status = [t0](const std::string& s) {
                const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
                std::fprintf(stderr, "%8.3f %s\n", d.count(), s.c_str());
            };
        }
        hooks.cut.writer = orv::superOverlayWriter(settings);
        const orv::RouteResult r = orv::cutLoadedRaster(info, out, "Bench", hooks);
        ok = r.ok;
        message = r.message;
        status = r.statlab;
    }
    std::fprintf(stderr, "peak_rss_kb %ld\n", peakRssKb());
    if (!ok) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    std::printf("%s: %s\n", orv::cutRouteName(route), status.c_str());
    return 0;
}

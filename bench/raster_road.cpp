// The raster road for the benchmark: open a raster, cut its pyramid (or
// slice it) and write its super-overlay, as Transform does for a raster in
// EPSG 4326.   raster_road <raster> [format] [HIGH|LOW]
#include "catalogue/catalogue.h"
#include "common/runner.h"
#include "intake/rasteropen.h"
#include "tiles/rasterroute.h"

#include <cstdio>
#include <string>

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
    orv::TileOutput out;
    out.format = format;
    out.ext = format == "PNG" ? "png" : format == "GTiff" ? "tif" : format == "GIF" ? "gif" : "jpg";
    orv::SuperOverlayInput settings = orv::superOverlayInputFrom(info);
    settings.quality = argc > 3 ? argv[3] : "HIGH";
    orv::SliceHooks hooks;
    hooks.cut.writer = orv::superOverlayWriter(settings);
    orv::RouteResult r = orv::cutLoadedRaster(info, out, "Bench", hooks);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", r.message.c_str());
        return 1;
    }
    std::printf("%s\n", r.statlab.c_str());
    return 0;
}

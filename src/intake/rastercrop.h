#pragma once
// Cutting the loaded raster to the crop window of its row with gdal_translate
// before it is tiled. The result goes beside the input under a name that
// never replaces a file this step did not just write.
#include "common/runner.h"
#include "intake/inputlists.h"

#include <string>

namespace orv {

struct RasterCropRequest {
    std::string projdir;           // folder of the raster, work folder of the run
    std::string filename;          // whole file name with extension, never the one cut for display
    std::string imagename;         // base name
    std::string bands;             // band count caption (" 3")
    CropWindow window;             // the row's window
};

struct RasterCropPlan {
    std::string outputName; // file name in projdir
    ToolCommand command;
};

// The output name by the input's extension and band count ("scan_crp.img"
// for an .img input, "map_.png" for a PNG of several bands, else
// "scan.img"); when that name is taken in projdir, the first free
// "<stem>_<n>.<ext>" instead. The command reads the input by its full path.
RasterCropPlan planRasterCrop(const RasterCropRequest& req);

struct RasterCropResult {
    bool ok = false;
    std::string message;    // why it failed
    std::string outputPath; // full path of the written raster
};

// Runs the crop through the tool runner; a failed run leaves no output.
RasterCropResult runRasterCrop(const RasterCropRequest& req);

} // namespace orv

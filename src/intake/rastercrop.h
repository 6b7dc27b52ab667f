#pragma once
// Cutting the loaded raster to the crop window of its row with gdal_translate
// before it is tiled. The result goes beside the input, marked as the
// reprojection marks its own; the next crop of the same raster replaces it,
// and a file of that name (or of a side file's) that this program did not
// make from the raster is asked about first.
#include "common/runner.h"
#include "intake/inputlists.h"
#include "intake/outputmark.h"

#include <string>

namespace orv {

struct RasterCropRequest {
    std::string projdir;           // folder of the raster, work folder of the run
    std::string filename;          // whole file name with extension, never the one cut for display
    std::string imagename;         // base name
    std::string bands;             // band count caption (" 3")
    CropWindow window;             // the row's window
    ReplaceQuestion replace;       // asked about a file in the way; none: it stays
    OutputGuard* guard = nullptr;  // the run's guard; none: the step keeps its own
};

struct RasterCropPlan {
    std::string outputName; // file name in projdir
    ToolCommand command;
};

// The output name by the input's extension and band count ("scan_crp.img"
// for an .img input, "map_.png" for a PNG of several bands, else
// "scan.img"). The command reads the input and names the output by their
// full paths.
RasterCropPlan planRasterCrop(const RasterCropRequest& req);

struct RasterCropResult {
    bool ok = false;
    std::string message;    // why it failed
    bool declined = false;  // the user kept a file in the way (no message then)
    std::string outputPath; // full path of the written raster
};

// Runs the crop through the tool runner into a private folder and moves
// the result in; a failed run leaves the folder as it was.
RasterCropResult runRasterCrop(const RasterCropRequest& req);

} // namespace orv

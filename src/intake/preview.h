#pragma once
// The raster preview: gdal_translate writes a reduced 8-bit copy of the
// loaded raster, cut to its row's crop window when one is set, into a work
// folder of the user's (never the program's folder), for the image viewer.
#include "common/runner.h"
#include "intake/inputlists.h"

#include <string>

namespace orv {

struct PreviewRequest {
    std::string Projectimage; // full path of the loaded raster
    std::string width;        // width caption (pixels)
    std::string height;       // height caption (pixels)
    std::string bands;        // band count caption
    std::string pixelx, pixely; // pixel size captions (a map window's size in pixels)
    CropWindow crop;          // the current row's window (off when none)
    std::string workDir;      // where run.bat and the preview file go
};

// Size of the preview: the longer side of a raster wider than high becomes
// 800, otherwise the height becomes 600; smaller rasters are enlarged alike.
// False when the size captions hold no positive size.
bool previewSize(double w, double h, double& outW, double& outH);

struct PreviewPlan {
    double W = 0, H = 0;
    std::string outputName; // "preview.jpg", or "preview.tif" for one band
    ToolCommand command;
};

// The size in pixels of what the preview shows: the crop window when one is
// on, else the raster. A map window is measured in the raster's pixels
// (in map units when the pixel size is unknown).
void shownSize(const PreviewRequest& req, double& w, double& h);

// The gdal_translate command for the request, sized from what it shows;
// false (with a message) when that size is unknown.
bool planPreview(const PreviewRequest& req, PreviewPlan& plan, std::string& message);

struct PreviewResult {
    bool ok = false;
    std::string message;     // why it failed, for the user
    std::string previewPath; // full path of the written preview
    double W = 0, H = 0;
};

// Removes the old preview first (so a failed run never leaves an older
// image to show), runs gdal_translate through the tool runner and checks
// that the preview was written.
PreviewResult runPreview(const PreviewRequest& req);

} // namespace orv

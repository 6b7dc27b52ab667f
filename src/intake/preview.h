#pragma once
// The raster preview: gdal_translate writes a reduced 8-bit copy of the
// loaded raster, cut to its row's crop window when one is set, into a
// private folder of its own (never beside the data, never under a fixed
// name in a shared folder), for the image viewer.
#include "common/paths.h"
#include "common/runner.h"
#include "intake/inputlists.h"

#include <memory>
#include <string>

namespace orv {

struct PreviewRequest {
    std::string Projectimage; // full path of the loaded raster
    std::string width;        // width caption (pixels)
    std::string height;       // height caption (pixels)
    std::string bands;        // band count caption
    std::string pixelx, pixely; // pixel size captions (a map window's size in pixels)
    CropWindow crop;          // the current row's window (off when none)
    std::string workDir;      // where the preview's private folder is made (the program's run folder when empty)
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
    bool notWritten = false; // no folder for the preview: the message names it and the system's reason
    std::string message;     // why it failed, for the user
    std::string previewPath; // full path of the written preview
    double W = 0, H = 0;
    // The preview's own folder: removed, with the preview, when the last
    // copy of the result goes (once the viewer has read it).
    std::shared_ptr<WorkFolder> folder;
};

// Makes a private folder for the preview (each preview its own, so two at
// once never show each other's image), runs gdal_translate through the tool
// runner and checks that the preview was written. On failure nothing is left.
PreviewResult runPreview(const PreviewRequest& req);

// What the window says of a failed preview: that it could not be written,
// or that this type of image cannot be previewed, with the reason.
std::string previewFailureText(const PreviewResult& r);

} // namespace orv

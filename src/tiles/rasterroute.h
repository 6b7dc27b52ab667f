#pragma once
// Where Transform sends a loaded raster in geographic WGS 84: a square of
// 4096, 2048 or 1024 pixels to its cutter, any other raster of at least
// 1024 pixels a side to the slicer.
#include "intake/datasetinfo.h"
#include "superoverlay/superoverlay.h"
#include "tiles/slicer.h"

#include <string>

namespace orv {

// The super-overlay writer of the pyramid size, with the window's options
// (quality, web hosting, opener, the loaded raster's folder, name and
// extent) taken from settings; the cutter fills in mode, root and images.
PyramidWriter superOverlayWriter(const SuperOverlayInput& settings);

struct RouteResult {
    bool ok = false;
    std::string message;  // for a message box; empty when none
    std::string statlab;  // status line at the end
    int size = 0;         // pyramid size cut (0: sliced or refused)
    bool sliced = false;
    CutResult cut;        // the cutter's result (also the slicer's cutter)
    SliceResult slice;    // when sliced
};

// Cuts the loaded raster described by info with the output options out.
// Refuses a raster without EPSG code, without bands, or in another system
// than EPSG 4326 (those go through reprojection first), and one whose
// extent is no box in degrees. A file at the root document's name or a
// folder at the pyramid's that this program did not make from this raster
// ends the run before anything is cut unless hooks.replaceDocument agrees
// (no message then); a folder of the user's is refused. The earlier
// pyramid and document stay aside (hooks.guard, else the route's own
// guard) until the new ones are whole. described receives the folder
// check's description of the slicer's chunks.
RouteResult cutLoadedRaster(const DatasetInfo& info, const TileOutput& out, const std::string& projname,
                            const SliceHooks& hooks, DatasetInfo* described = nullptr);

} // namespace orv

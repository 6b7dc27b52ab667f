#pragma once
// Reprojection of the loaded raster to WGS 84 (geographic, degrees), written
// in the Erdas Imagine format beside the input and cut to the crop window of
// the raster's row on the way. The caller reopens the returned file as the
// loaded dataset; after a success the row's crop flag is cleared and the
// dataset's code becomes "4326". After a failure the caller stops.
#include "common/runner.h"
#include "intake/outputmark.h"

#include <string>

namespace orv {

struct ReprojectInput {
    // The loaded raster (DatasetInfo).
    std::string projdir;            // work folder, the raster's folder
    std::string imagename;          // base name
    std::string filename;           // whole file name with extension, never the one cut for display
    std::string epsgcode;           // Text1
    // Definition of the raster's system for transforming the crop window.
    // Empty: the catalogue's PROJ.4 text for the code, else "EPSG:<code>".
    std::string sourceDefinition;
    std::string cataloguePath;      // empty: the catalogue beside the program
    // Captions of the description, read as numbers.
    std::string xmin, ymax, pixelx, pixely;
    // Crop window of the raster's row.
    std::string cropCheck;   // "1": cut to the window
    std::string cropOption;  // "True": pixel window, anything else: map coordinates
    std::string cropXmin, cropYmax, cropXmax, cropYmin;
    // Asked about a file at the output's name (or a side file's) that this
    // program did not make from this raster; without it such a file stays.
    ReplaceQuestion replace;
    // The run's guard: the output and its side files are moved in through
    // it. None: the step keeps its own, so a failure leaves the folder as
    // it was.
    OutputGuard* guard = nullptr;
};

struct ReprojectResult {
    bool ok = false;
    std::string error;        // for the user, when !ok
    bool declined = false;    // the user kept a file at an output's name (no error then)
    std::string outputName;   // "scan.img", or "scan_prj.img" for an .img input
    std::string outputPath;   // projdir/outputName: the path to reopen
    bool cropped = false;     // the window was applied
    double west = 0, south = 0, east = 0, north = 0;  // the -te box (cropped only)
    RunResult run;            // the tool run
};

// "scan.img" for scan.tif, "scan_prj.img" for scan.IMG: never the input's name.
std::string reprojectOutputName(const std::string& filename, const std::string& imagename);

// Corners of the crop window in the raster's own coordinates: upper-left
// (ulx, uly) and lower-right (lrx, lry). A pixel window counts from the
// raster's west and north edges.
struct WindowCorners {
    double ulx = 0, uly = 0, lrx = 0, lry = 0;
};
WindowCorners cropWindowCorners(const ReprojectInput& in);

// The gdalwarp command, with the -te box when a window is given. A bare
// output name is written in the work folder; a path goes as it is.
ToolCommand warpCommand(const ReprojectInput& in, const std::string& outputName, const double* box /* w s e n */);

ReprojectResult reprojectToWgs84(const ReprojectInput& in);

} // namespace orv

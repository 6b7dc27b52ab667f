#pragma once
// The routing of the Transform command: what job the loaded data needs
// (GPS file, vector, vector list, raster list, small raster, or a raster to
// prepare and cut), and, for a prepared raster, which cutter its size asks for.
#include <string>

namespace orv {

struct RouteInput {
    std::string epsgcode;        // Text1
    std::string gpsfile, vectorfile, Projectimage;
    bool rasterMultiple = false; // Check5
    bool vectorMultiple = false; // Check7
    int rasterRows = 0;          // List1 count
    std::string lastRasterEpsg;  // code of the last raster row
    int vectorRows = 0;          // List9 count
    std::string lastVectorEpsg;
    std::string bands;           // Label4
};

enum class TransformRoute {
    NoCrs,          // "Select input Coordinate system"
    MissingRowCrs,  // the last list row has no code
    Gps,
    Vector,
    VectorList,
    RasterList,
    NotProcessable, // "This type of Raster Can not be processed!"
    Raster,         // prepare (reproject, crop), then by its size
};

extern const char* const kSelectInputCrs;
extern const char* const kSelectLastRowCrs;
extern const char* const kCannotProcessRaster;

// The lists are looked at before the loaded raster: a ticked list with rows
// goes to its driver whatever raster is loaded.
TransformRoute chooseRoute(const RouteInput& in);

// Whether the loaded raster is to be reprojected or cropped before it is
// cut. A small raster outside WGS 84 without a crop window is reprojected
// by the single-overlay writer itself. A raster that is not north-up
// (south-up, mirrored, rotated) goes as one outside WGS 84: only gdalwarp
// places it, and its crop window is applied by the reprojection.
struct Preparation {
    bool reproject = false;
    bool crop = false;
};
Preparation preparationFor(const std::string& epsgcode, bool cropWindowOn, const std::string& xsize,
                           const std::string& ysize, bool northUp = true);

enum class CutRoute { SingleOverlay, Cut4096, Cut2048, Cut1024, Slicer };

// For the prepared raster: a square of 4096, 2048 or 1024 pixels in WGS 84
// goes to its cutter; below 1999 pixels on both sides (or still outside WGS
// 84, which only a small raster is) to the single overlay; anything else to
// the slicer.
// A raster that was not prepared (neither cropped nor reprojected) and is
// under 1999 pixels on both sides always gets the single overlay.
CutRoute cutRouteFor(const std::string& epsgcode, const std::string& xsize, const std::string& ysize,
                     bool prepared);
bool isSmallRaster(const std::string& xsize, const std::string& ysize);

const char* routeName(TransformRoute r);
const char* cutRouteName(CutRoute r);

} // namespace orv

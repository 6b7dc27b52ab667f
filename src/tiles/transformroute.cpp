/*
 * Pure decisions over the texts and flags the caller passes in; no file is opened and no state is
 * kept. chooseRoute picks the job, preparationFor says what a raster needs first, and cutRouteFor
 * picks the cutter from the code and size the raster has after that. Sizes arrive as text and go
 * through VbVal, so the comparisons are made on numbers.
 */
#include "tiles/transformroute.h"

#include "common/numtext.h"

namespace orv {

const char* const kSelectInputCrs = "Select input Coordinate system";
const char* const kSelectLastRowCrs =
    "Before You can procceed please select the Coordinate system of the last added file!";
const char* const kCannotProcessRaster = "This type of Raster Can not be processed!";

// The first match wins, so the order is the rule. With code "4326", a ticked raster list of 3 rows
// and no code on the last one, the answer is MissingRowCrs even when a GPS file is set.
TransformRoute chooseRoute(const RouteInput& in) {
    if (in.epsgcode.empty()) return TransformRoute::NoCrs;
    if (in.rasterMultiple && in.rasterRows > 0 && in.lastRasterEpsg.empty()) return TransformRoute::MissingRowCrs;
    if (in.vectorMultiple && in.vectorRows > 0 && in.lastVectorEpsg.empty()) return TransformRoute::MissingRowCrs;
    if (!in.gpsfile.empty()) return TransformRoute::Gps;
    // A ticked vector list without rows takes neither vector route, even with a vectorfile set;
    // the decision then falls through to the raster tests.
    if (!in.vectorfile.empty() && !in.vectorMultiple) return TransformRoute::Vector;
    if (in.vectorMultiple && in.vectorRows > 0) return TransformRoute::VectorList;
    if (in.rasterMultiple && in.rasterRows > 0) return TransformRoute::RasterList;
    if (VbVal(in.bands) == 0 || in.Projectimage.empty()) return TransformRoute::NotProcessable;
    return TransformRoute::Raster;
}

bool isSmallRaster(const std::string& xsize, const std::string& ysize) {
    return VbVal(xsize) < 1999 && VbVal(ysize) < 1999;
}

Preparation preparationFor(const std::string& epsgcode, bool cropWindowOn, const std::string& xsize,
                           const std::string& ysize, bool northUp) {
    Preparation p;
    const bool wgs84 = epsgcode == "4326" && northUp;
    // The two steps exclude each other: outside WGS 84 a crop window sets reproject, not crop. A
    // 3000 x 1500 raster in another system is reprojected even without a window.
    if (!wgs84 && (cropWindowOn || !isSmallRaster(xsize, ysize))) p.reproject = true;
    if (wgs84 && cropWindowOn) p.crop = true;
    return p;
}

CutRoute cutRouteFor(const std::string& epsgcode, const std::string& xsize, const std::string& ysize,
                     bool prepared) {
    if (epsgcode != "4326") return CutRoute::SingleOverlay;
    // A raster loaded as it is and under 1999 pixels a side keeps its single
    // overlay, whatever its shape; one that was cropped or reprojected goes
    // by the size it has now.
    if (!prepared && isSmallRaster(xsize, ysize)) return CutRoute::SingleOverlay;
    const double w = VbVal(xsize), h = VbVal(ysize);
    if (w == 4096 && h == 4096) return CutRoute::Cut4096;
    if (w == 2048 && h == 2048) return CutRoute::Cut2048;
    if (w == 1024 && h == 1024) return CutRoute::Cut1024;
    // Only a prepared raster can still be small here. The exact squares must be tested first: a
    // cropped 1024 x 1024 raster gets its cutter, a cropped 1500 x 1200 one the single overlay.
    if (isSmallRaster(xsize, ysize)) return CutRoute::SingleOverlay;
    return CutRoute::Slicer;
}

const char* routeName(TransformRoute r) {
    switch (r) {
    case TransformRoute::NoCrs: return "no coordinate system";
    case TransformRoute::MissingRowCrs: return "row without coordinate system";
    case TransformRoute::Gps: return "GPS";
    case TransformRoute::Vector: return "vector";
    case TransformRoute::VectorList: return "vector list";
    case TransformRoute::RasterList: return "raster list";
    case TransformRoute::NotProcessable: return "not processable";
    case TransformRoute::Raster: return "raster";
    }
    return "";
}

const char* cutRouteName(CutRoute r) {
    switch (r) {
    case CutRoute::SingleOverlay: return "single overlay";
    case CutRoute::Cut4096: return "4096 cutter";
    case CutRoute::Cut2048: return "2048 cutter";
    case CutRoute::Cut1024: return "1024 cutter";
    case CutRoute::Slicer: return "slicer";
    }
    return "";
}

} // namespace orv

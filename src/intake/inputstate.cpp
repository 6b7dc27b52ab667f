/*
 * Reads the facts of an input through GDAL into an InputState, and later reads the same path again
 * to tell what differs. The readers leave the kind at None when they fail, and the check relies on
 * it: None before means there is nothing to compare, None now means the file became unreadable.
 * Differences are gathered as text fragments, by one comparer for rasters and one for vectors,
 * with the coordinate system added last for both, and are joined into one message.
 */
#include "inputstate.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "intake/rasteropen.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Gives an empty string for a null handle as well as for a failed export. OGR allocates the text,
// so it is copied and then released with CPLFree, which accepts null.
std::string wktOf(OGRSpatialReferenceH srs) {
    if (!srs) return {};
    char* text = nullptr;
    std::string wkt;
    if (OSRExportToWkt(srs, &text) == OGRERR_NONE && text) wkt = text;
    CPLFree(text);
    return wkt;
}

// Equal texts settle it without parsing, so two files without a system count as the same, and one
// without against one with differs. Otherwise both are parsed and compared by meaning, so that the
// same system written as different WKT is not reported. A text that cannot be parsed counts as
// different.
bool sameSystem(const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (a.empty() || b.empty()) return false;
    OGRSpatialReferenceH x = OSRNewSpatialReference(nullptr), y = OSRNewSpatialReference(nullptr);
    const bool same = OSRSetFromUserInput(x, a.c_str()) == OGRERR_NONE &&
                      OSRSetFromUserInput(y, b.c_str()) == OGRERR_NONE && OSRIsSame(x, y);
    OSRDestroySpatialReference(x);
    OSRDestroySpatialReference(y);
    return same;
}

// "WGS 84 / UTM zone 33N (EPSG 32633)", or "none".
std::string systemText(const std::string& wkt) {
    if (wkt.empty()) return "none";
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    std::string text = "an unreadable one";
    if (OSRSetFromUserInput(srs, wkt.c_str()) == OGRERR_NONE) {
        // The name and authority strings belong to srs, so the text is put together before srs is
        // destroyed.
        const char* name = OSRGetName(srs);
        text = name && *name ? std::string("\"") + name + "\"" : std::string("an unnamed one");
        const char* auth = OSRGetAuthorityName(srs, nullptr);
        const char* code = OSRGetAuthorityCode(srs, nullptr);
        if (auth && code) text += std::string(" (") + auth + " " + code + ")";
    }
    OSRDestroySpatialReference(srs);
    return text;
}

// The bound is inclusive, so equal numbers pass even with a tolerance of 0; a NaN on either side
// is never near.
bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

std::string boxText(double west, double south, double east, double north) {
    return "west " + fmtG15(west) + ", south " + fmtG15(south) + ", east " + fmtG15(east) + ", north " + fmtG15(north);
}

std::string plural(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void rasterChanges(const InputState& a, const InputState& b, std::vector<std::string>& out) {
    if (a.width != b.width || a.height != b.height)
        out.push_back("it is now " + std::to_string(b.width) + " x " + std::to_string(b.height) + " pixels (it was " +
                      std::to_string(a.width) + " x " + std::to_string(a.height) + ")");
    if (a.bands != b.bands)
        out.push_back("it now has " + plural(b.bands, "band", "bands") + " (it had " + std::to_string(a.bands) + ")");
    // With a georeference on one side alone there are no two transforms to compare, so the
    // comparison ends here.
    if (a.hasGeoTransform != b.hasGeoTransform) {
        out.push_back(b.hasGeoTransform ? "it now has a georeference (it had none)"
                                        : "it has no georeference now (it had one)");
        return;
    }
    if (!a.hasGeoTransform) return;
    // A millionth of a pixel on the ground, a billionth of the pixel's size:
    // the same file read twice gives the same numbers, a file saved again
    // with the same georeference gives them within rounding.
    const double pixel = std::max({std::fabs(a.gt[1]), std::fabs(a.gt[2]), std::fabs(a.gt[4]), std::fabs(a.gt[5])});
    bool same = true;
    for (int i = 0; i < 6; ++i) same = same && near(a.gt[i], b.gt[i], (i == 0 || i == 3 ? 1e-6 : 1e-9) * pixel);
    const CornerBox was = cornerBox(a.gt, a.width, a.height), now = cornerBox(b.gt, b.width, b.height);
    const double tol = 1e-6 * pixel;
    // The box is tested apart from the six terms because a tiny drift adds up over the raster.
    // With 30 m pixels, a pixel size off by 0.00000002 passes the term test (0.00000003), yet over
    // 10000 pixels it moves the east edge by 0.0002 m, beyond the 0.00003 m allowed here. A new
    // raster size moves the box too.
    const bool boxMoved = !near(was.west, now.west, tol) || !near(was.south, now.south, tol) ||
                          !near(was.east, now.east, tol) || !near(was.north, now.north, tol);
    if (boxMoved)
        out.push_back("its extent is now " + boxText(now.west, now.south, now.east, now.north) + " (it was " +
                      boxText(was.west, was.south, was.east, was.north) + ")");
    if (same) return;
    const bool sizeChanged = !near(a.gt[1], b.gt[1], 1e-9 * pixel) || !near(a.gt[5], b.gt[5], 1e-9 * pixel);
    if (sizeChanged)
        out.push_back("its pixel size is now " + fmtG15(b.gt[1]) + " x " + fmtG15(std::fabs(b.gt[5])) + " (it was " +
                      fmtG15(a.gt[1]) + " x " + fmtG15(std::fabs(a.gt[5])) + ")");
    // A term differs but neither fragment above told of it, for example a rotation term; without
    // this line the change would go unreported.
    if (!boxMoved && !sizeChanged) out.push_back("its georeference is now another one");
}

void vectorChanges(const InputState& a, const InputState& b, std::vector<std::string>& out) {
    if (a.geometry != b.geometry)
        out.push_back("its geometry type is now " + b.geometry + " (it was " + a.geometry + ")");
    if (a.features != b.features)
        out.push_back("it now holds " + plural(b.features, "feature", "features") + " (it held " +
                      std::to_string(a.features) + ")");
    if (a.hasExtent != b.hasExtent) {
        out.push_back(b.hasExtent ? "it now has an extent of " + boxText(b.xmin, b.ymin, b.xmax, b.ymax) + " (it had none)"
                                  : "it has no extent now (it had one)");
        return;
    }
    if (!a.hasExtent) return;
    const double size = std::max(a.xmax - a.xmin, a.ymax - a.ymin);
    const double scale = std::max({std::fabs(a.xmin), std::fabs(a.xmax), std::fabs(a.ymin), std::fabs(a.ymax)});
    // The second part keeps the tolerance above zero for a layer holding a single point, whose
    // size is 0: at x 500000, y 5000000 it is 0.000005.
    const double tol = 1e-9 * size + 1e-12 * scale;
    if (!near(a.xmin, b.xmin, tol) || !near(a.ymin, b.ymin, tol) || !near(a.xmax, b.xmax, tol) ||
        !near(a.ymax, b.ymax, tol))
        out.push_back("its extent is now " + boxText(b.xmin, b.ymin, b.xmax, b.ymax) + " (it was " +
                      boxText(a.xmin, a.ymin, a.xmax, a.ymax) + ")");
}

} // namespace

InputState readRasterState(const std::string& path) {
    InputState s;
    if (path.empty() || !openRefusal(path).empty()) return s;
    GDALAllRegister();
    QuietGdalErrors quiet;
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) return s;
    s.kind = InputState::Kind::Raster;
    s.path = path;
    s.width = GDALGetRasterXSize(ds);
    s.height = GDALGetRasterYSize(ds);
    s.bands = GDALGetRasterCount(ds);
    s.hasGeoTransform = GDALGetGeoTransform(ds, s.gt) == CE_None;
    // GDAL can leave its default transform in the array when the call fails; zeros replace it, so
    // rasters without a georeference hold the same numbers.
    if (!s.hasGeoTransform) std::fill(s.gt, s.gt + 6, 0.0);
    if (const char* wkt = GDALGetProjectionRef(ds)) s.wkt = wkt;
    GDALClose(ds);
    return s;
}

// With an empty layer name, a file of several layers gives Kind::None, since nothing says which
// one is meant. The name of the layer found is stored, so a later check asks for that layer by
// name even if the file has gained others since.
InputState readVectorState(const std::string& path, const std::string& layer) {
    InputState s;
    if (path.empty() || !openRefusal(path).empty()) return s;
    GDALAllRegister();
    QuietGdalErrors quiet;
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) return s;
    OGRLayerH l = nullptr;
    if (!layer.empty()) l = GDALDatasetGetLayerByName(ds, layer.c_str());
    else if (GDALDatasetGetLayerCount(ds) == 1) l = GDALDatasetGetLayer(ds, 0);
    if (l) {
        s.kind = InputState::Kind::Vector;
        s.path = path;
        s.layer = OGR_L_GetName(l);
        s.wkt = wktOf(OGR_L_GetSpatialRef(l));
        s.geometry = OGRGeometryTypeToName(OGR_L_GetGeomType(l));
        s.features = OGR_L_GetFeatureCount(l, TRUE);
        OGREnvelope e;
        // A layer counted as empty has no extent to ask for, while a count of -1 still goes on to
        // the extent call.
        s.hasExtent = s.features != 0 && OGR_L_GetExtent(l, &e, TRUE) == OGRERR_NONE;
        if (s.hasExtent) {
            s.xmin = e.MinX;
            s.ymin = e.MinY;
            s.xmax = e.MaxX;
            s.ymax = e.MaxY;
        }
    }
    GDALClose(ds);
    return s;
}

InputCheck checkInputUnchanged(const InputState& before, InputUse use) {
    InputCheck c;
    if (!before.known()) return c;
    const bool raster = before.kind == InputState::Kind::Raster;
    // A layer that was renamed or removed is not found under its stored name, so it is reported as
    // unreadable, not as changed.
    const InputState now = raster ? readRasterState(before.path) : readVectorState(before.path, before.layer);
    const std::string since = use == InputUse::Added ? "added" : "opened";
    const std::string again = use == InputUse::Added ? "add it again" : "open it again";
    if (!now.known()) {
        c.unreadable = true;
        c.message = "The file " + before.path + " can no longer be read" +
                    (raster ? std::string() : " as the layer " + before.layer) + " (it was " + since +
                    " earlier). Nothing was written.";
        return c;
    }
    std::vector<std::string> changes;
    if (raster) rasterChanges(before, now, changes);
    else vectorChanges(before, now, changes);
    if (!sameSystem(before.wkt, now.wkt))
        changes.push_back("its coordinate system is now " + systemText(now.wkt) + " (it was " +
                          systemText(before.wkt) + ")");
    if (changes.empty()) return c;
    std::string list;
    for (const std::string& one : changes) list += (list.empty() ? "" : "; ") + one;
    c.message = "The file " + before.path + " has changed since it was " + since + ": " + list +
                ". Nothing was written; " + again + " to use it as it is now.";
    return c;
}

} // namespace orv

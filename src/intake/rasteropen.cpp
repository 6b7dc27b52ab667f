/*
 * Opens a raster through GDAL and turns what it reports into the text captions of a dataset
 * description. openRaster refuses a blank in the base name, or a file that openRefusal rejects,
 * before GDAL is called; it then fills a copy of the description and assigns it to the caller's at
 * the end. The geometry helpers share GDAL's six coefficients: t[0] and t[3] are the origin, t[1]
 * and t[5] the pixel size, t[2] and t[4] the rotation terms. Dataset handles are closed by hand,
 * so a return added after a successful open needs its own GDALClose.
 */
#include "rasteropen.h"

#include "common/numtext.h"
#include "common/paths.h"

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>

namespace orv {

const char* const kNoSpacesMessage = "Please Do not use spaces in the file name!";

QuietGdalErrors::QuietGdalErrors() {
    // GDAL keeps its handlers on a stack, so this push must be matched by the pop in the
    // destructor. The reset clears earlier errors, so that a message read later does not report an
    // old failure.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
}
QuietGdalErrors::~QuietGdalErrors() { CPLPopErrorHandler(); }

void GetImageInfo(DatasetInfo& info) {
    const double w = VbVal(info.xsize), h = VbVal(info.ysize);
    // Both sides must be below 1024: 1000 by 1000 gets class 2, but 1000 by 3000 falls through to
    // class 1.
    if (w < 1024 && h < 1024) {
        info.sizeclass = 2;
        info.pyr4096 = info.pyr2048 = info.pyr1024 = 0;
    } else if (w == 4096 && h == 4096) {
        info.sizeclass = 0;
        info.pyr4096 = 1;
        info.pyr2048 = info.pyr1024 = 0;
    } else if (w == 2048 && h == 2048) {
        info.sizeclass = 0;
        info.pyr2048 = 1;
        info.pyr4096 = info.pyr1024 = 0;
    } else if (w == 1024 && h == 1024) {
        info.sizeclass = 0;
        info.pyr1024 = 1;
        info.pyr4096 = info.pyr2048 = 0;
    } else {
        info.sizeclass = 1;
        // With rasterloaded at any other value the flags keep what the caller put there.
        // openRaster calls this while rasterloaded is 0 and therefore zeroes them itself
        // beforehand.
        if (info.rasterloaded == 1) info.pyr4096 = info.pyr2048 = info.pyr1024 = 0;
    }
}

CornerBox cornerBox(const double t[6], double w, double h) {
    // The box starts inside out, so the first corner replaces all four limits.
    CornerBox b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const double px : {0.0, w})
        for (const double py : {0.0, h}) {
            // With t = {100, 2, 0, 500, 0, -2} and 10 by 5 pixels, x runs from 100 to 120 and y
            // from 490 to 500. All four corners are needed because rotation can put an extreme at
            // any of them.
            const double x = t[0] + px * t[1] + py * t[2], y = t[3] + px * t[4] + py * t[5];
            b.west = std::min(b.west, x), b.east = std::max(b.east, x);
            b.south = std::min(b.south, y), b.north = std::max(b.north, y);
        }
    return b;
}

// The rotation terms are compared exactly with zero, so even a tiny one makes the answer false.
bool isNorthUp(const double t[6]) { return t[1] > 0 && t[5] < 0 && t[2] == 0 && t[4] == 0; }

bool readGeoTransform(const std::string& path, double t[6]) {
    if (path.empty() || !openRefusal(path).empty()) return false;
    GDALAllRegister();
    QuietGdalErrors quiet;
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) return false;
    const bool ok = GDALGetGeoTransform(ds, t) == CE_None;
    GDALClose(ds);
    return ok;
}

bool rasterIsNorthUp(const std::string& path) {
    double t[6];
    // The order matters: when the read fails, the array may be unset and isNorthUp must not look
    // at it.
    return !readGeoTransform(path, t) || isNorthUp(t);
}

std::string geoTransformProblem(const double t[6], int w, int h) {
    // This comes first because NaN is not equal to 0 and would pass the pixel size test below.
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(t[i])) return "its georeference holds a value that is no number";
    if (t[1] == 0 || t[5] == 0) return "its pixel size is 0";
    const CornerBox b = cornerBox(t, w, h);
    const double width = b.east - b.west, height = b.north - b.south;
    // Finite corners are not enough, as sides of 1e200 each multiply to an area beyond the range
    // of a double.
    if (!std::isfinite(b.west) || !std::isfinite(b.east) || !std::isfinite(b.south) || !std::isfinite(b.north) ||
        !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(width * height))
        return "its extent is too large to be a number";
    return std::string();
}

RasterOpenResult openRaster(const std::string& path, DatasetInfo& info, const Catalogue* catalogue) {
    RasterOpenResult r;
    info.reopenflag = 0;

    const ProjDirParts parts = GetProjDir(path);
    // Only the base name is tested; a blank in a folder name passes.
    if (parts.imagename.find(' ') != std::string::npos) {
        r.status = RasterOpenStatus::BlankInName;
        r.message = kNoSpacesMessage;
        r.statlab = "...";
        return r;
    }

    if (std::string refusal = openRefusal(path); !refusal.empty()) {
        r.status = RasterOpenStatus::CannotOpen;
        r.message = refusal;
        r.statlab = "Error Loading image...";
        return r;
    }

    GDALAllRegister();
    // Has to be in place before GDALOpen, so that the error text read after a failure belongs to
    // this open.
    QuietGdalErrors quiet;
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) {
        std::string why = CPLGetLastErrorMsg();
        r.status = RasterOpenStatus::CannotOpen;
        r.message = "The raster " + path + " could not be opened" + (why.empty() ? "." : ": " + why);
        r.statlab = "Error Loading image...";
        return r;
    }

    if (GDALDriverH drv = GDALGetDatasetDriver(ds)) r.driver = GDALGetDriverShortName(drv);
    DatasetInfo d = info;  // filled aside, committed only on success
    d.Projectimage = path;
    d.Rasterfile = path;
    d.projdir = parts.dir;
    d.kmlpath = parts.dir;
    d.imagename = parts.imagename;
    d.completerfilename = displayFileName(parts.completerfilename);
    d.epsgcode.clear();
    d.vectorfile.clear();
    d.gpsfile.clear();
    d.rasterloaded = 0;
    d.pyr4096 = d.pyr2048 = d.pyr1024 = 0;
    d.pixelx = d.pixely = d.xmin = d.ymax = d.xmax = d.ymin = "";
    d.projcs = d.geogcs = d.datum = d.projection = "";
    d.featurecount = d.geometry = "";
    d.fieldlist.clear();
    d.namesFromPicker = false;

    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds), bands = GDALGetRasterCount(ds);
    d.xsize = wholeText(w);
    d.ysize = wholeText(h);
    d.bands = blankWholeText(bands);
    r.oneBand = bands == 1;
    GetImageInfo(d);

    double t[6] = {0, 1, 0, 0, 0, 1};  // what a raster without geotransform reads as
    const bool hasGeoTransform = GDALGetGeoTransform(ds, t) == CE_None;
    if (!hasGeoTransform) {
        // Restores the default whatever the failed call left in t. The captions then count in
        // pixels: a raster of 200 rows gets ymax 0 and ymin -200.
        t[0] = 0; t[1] = 1; t[2] = 0; t[3] = 0; t[4] = 0; t[5] = 1;
    }
    // A pixel size of 0 keeps its own refusal below (the window resets).
    if (t[1] != 0 && t[5] != 0) {
        if (const std::string problem = geoTransformProblem(t, w, h); !problem.empty()) {
            GDALClose(ds);
            r.status = RasterOpenStatus::CannotOpen;
            r.message = "The raster " + path + " cannot be placed: " + problem + ".";
            r.statlab = "Error Loading image...";
            return r;
        }
    }
    // The text belongs to the dataset, so the names must be taken from it before GDALClose.
    const char* wkt = GDALGetProjectionRef(ds);
    if (wkt && *wkt) {
        const CrsNames names = crsNamesFromWkt(wkt);
        auto caption = [](const std::string& n) { return n.empty() ? n : blankNameText(n); };
        d.projection = caption(names.projection);
        d.projcs = caption(names.projcs);
        d.geogcs = caption(names.geogcs);
        d.datum = caption(names.datum);
        if (catalogue) {
            r.match = MatchEpsgCode({d.projection, d.projcs, d.geogcs, names.epsgCode}, *catalogue);
            // Provisional, since the WGS 84 rule further down runs later and replaces it with 4326
            // where it applies.
            d.epsgcode = r.match.code;
        }
    }

    // Without the hasGeoTransform test the default transform would enter this branch, because its
    // positive t[5] looks south-up.
    if (hasGeoTransform && !isNorthUp(t) && t[1] != 0 && t[5] != 0) {
        // South-up, mirrored or rotated: the captions give the box that holds
        // the whole raster and the pixel's size on the ground, as the
        // north-up raster that gdalwarp makes of it will have them.
        const CornerBox b = cornerBox(t, w, h);
        d.xmin = blankRealText(b.west);
        d.ymax = blankRealText(b.north);
        // The length of one column step on the ground: t[1] = 3 and t[4] = 4 give 5, where t[1]
        // alone would be too short.
        d.pixelx = blankRealText(std::hypot(t[1], t[4]));
        d.pixely = blankRealText(std::hypot(t[2], t[5]));
        d.xmax = blankRealText(b.east);
        d.ymin = blankRealText(b.south);
    } else {
        d.xmin = blankRealText(t[0]);
        d.ymax = blankRealText(t[3]);
        d.pixelx = blankRealText(t[1]);
        // The sign is turned so that a north-up raster shows a positive size. With t[3] at 500,
        // t[5] at -2 and 5 rows, pixely is 2 and ymin is 490.
        d.pixely = blankRealText(-1 * t[5]);
        d.xmax = blankRealText(w * t[1] + t[0]);
        d.ymin = blankRealText(t[3] - std::fabs(t[5]) * h);
    }
    GDALClose(ds);

    // A geographic system on WGS 84 named the ESRI way is EPSG 4326.
    if (Wgs84Rule(d.projcs, d.geogcs)) d.epsgcode = "4326";

    // Returning here drops d, so the caller's description keeps its earlier raster; the status
    // tells the caller of the zero size.
    if (t[1] == 0 || t[5] == 0) {
        r.status = RasterOpenStatus::ZeroPixelSize;
        r.message = "Error Loading raster file...";
        r.statlab = "Error Loading raster file...";
        return r;
    }
    d.rasterloaded = 1;
    d.read = readRasterState(path);
    // Apart from reopenflag, the caller's description changes only here, so a new check that can
    // refuse the raster belongs above this line.
    info = d;
    r.status = RasterOpenStatus::Loaded;
    r.statlab = "Image loaded...";
    return r;
}

} // namespace orv

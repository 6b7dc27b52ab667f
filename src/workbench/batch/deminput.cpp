/*
 * Turns a chosen raster path into the values the DEM tab shows, and keeps the result path in step
 * with the target format. openDem goes through openRaster first; only a raster that loads with at
 * least one band goes on to the no-data read, the coordinate system line, the several-bands notice
 * and the result path. Refusals come back as a status and a message, so the caller decides what to
 * show and which boxes to empty. Extensions come from targetFormatExtension throughout.
 */
#include "deminput.h"
#include "translatorlists.h"
#include "batchjob.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "intake/rasteropen.h"

#include <cpl_error.h>
#include <gdal.h>

#include <charconv>
#include <cmath>

namespace orv {

const char* const kDemNeedCrsAndFormat =
    "Please select the Source Coordinate System in addition to the Target File format!";
const char* const kDemSeveralBands =
    "The Source Raster contains more than one Band. Band 1 will be used to generate the Contours Lines!";

namespace {

// The shortest text that reads back as the same double: a no-data value
// must match the pixels bit for bit.
std::string roundTripText(double v) {
    // The shortest form of a double needs at most 24 characters, so the conversion cannot run out
    // of room and its error code is not checked.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    // Large or tiny values come out with an exponent: 1e+20 becomes 1E+20.
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// Band 1's declared no-data value.
void readNoData(const std::string& path, DemInputResult& r) {
    // Keeps GDAL's messages quiet during this second open; the handler is a stack, so the pop
    // below has to be reached on each path.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    if (GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly)) {
        if (GDALGetRasterCount(ds) > 0) {
            int has = 0;
            const double v = GDALGetRasterNoDataValue(GDALGetRasterBand(ds, 1), &has);
            r.hasNoData = has != 0;
            // For NaN, hasNoData stays true while the text stays empty, which lets the caller tell
            // it from a band that declares nothing.
            if (r.hasNoData && !std::isnan(v)) r.noData = roundTripText(v);
        }
        GDALClose(ds);
    }
    CPLPopErrorHandler();
}

} // namespace

const std::vector<std::string>& demTargetFormats() {
    // The vector tab's targets but the drawing: contours go to the GIS formats.
    static const std::vector<std::string> formats = [] {
        std::vector<std::string> v;
        for (const std::string& f : vectorTargetFormats())
            if (targetFormatExtension(f) != "dxf") v.push_back(f);
        return v;
    }();
    return formats;
}


std::string demOutputForFormat(const std::string& output, const std::string& formatText) {
    const std::string ext = targetFormatExtension(trim(formatText));
    const std::string name = fileNameOf(output);
    if (ext.empty() || trim(output).empty() || name.empty()) return output;
    // The name is the tail of the path, so cutting its length keeps the folder with its separator:
    // "D:/x/Output/a.shp" with "kml" gives "D:/x/Output/a.kml".
    const std::string dir = output.substr(0, output.size() - name.size());
    return dir + baseNameOf(name) + "." + ext;
}

std::string demInputPrecheck(const std::string& sourceCrsName, const std::string& targetFormat) {
    return sourceCrsName.empty() || targetFormat.empty() ? kDemNeedCrsAndFormat : "";
}

DemInputResult openDem(const std::string& path, int filterIndex, const std::string& targetFormat,
                       const Catalogue* catalogue) {
    DemInputResult r;
    DatasetInfo info;
    const RasterOpenResult opened = openRaster(path, info, catalogue);
    if (opened.status == RasterOpenStatus::BlankInName) {
        r.status = DemInputStatus::BlankInName;
        r.message = kNoSpacesMessage;
        return r;
    }
    // A raster that opened without a band ends here too; it has no open error to pass on, so a
    // text is built for it.
    if (opened.status != RasterOpenStatus::Loaded || VbVal(info.bands) < 1) {
        r.status = DemInputStatus::CannotOpen;
        r.message = opened.status == RasterOpenStatus::CannotOpen ? opened.message
                                                                   : "The raster " + path + " cannot be used as a DEM.";
        r.logLines.push_back(r.message);
        return r;
    }
    r.status = DemInputStatus::Loaded;
    r.panel = info;
    r.inputPath = path;
    readNoData(path, r);

    // Joining both names lets a raster with only a geographic system count as having one.
    if (!trim(info.projcs + info.geogcs).empty()) {
        r.epsgCode = opened.match.code;
        const std::string name = trim(opened.match.row ? opened.match.row->projcs : info.projcs);
        r.logLines.push_back(r.epsgCode.empty()
                                 ? "No catalogue coordinate system matches " + trim(info.projcs.empty() ? info.geogcs : info.projcs) + "."
                                 : "Coordinate system of the DEM: EPSG " + r.epsgCode + " (" + name + ").");
    } else {
        r.logLines.push_back("The DEM has no coordinate system.");
    }

    // The notice does not change the status: the DEM stays Loaded and its message is only
    // information.
    if (catalogue) {
        if (auto row = catalogue->rasterSeek(filterIndex)) {
            if (VbVal(row->terrian) == 0 && VbVal(info.bands) != 1) {
                r.message = kDemSeveralBands;
                r.logLines.push_back(kDemSeveralBands);
            }
        }
    }
    r.outputPath = wb::outputFileOf(path, targetFormatExtension(targetFormat));
    return r;
}

} // namespace orv

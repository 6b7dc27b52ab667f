#include "rasteropen.h"

#include "common/numtext.h"
#include "common/paths.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstring>

namespace orv {

const char* const kNoSpacesMessage = "Please Do not use spaces in the file name!";


namespace {

std::string removeChars(std::string s, const char* chars) {
    std::string out;
    for (char c : s)
        if (!std::strchr(chars, c)) out += c;
    return out;
}

// Text [from, end) of s, or "" when the range is empty or out of bounds.
std::string cut(const std::string& s, size_t from, size_t end) {
    if (end == std::string::npos || from >= s.size() || end <= from) return "";
    return s.substr(from, end - from);
}

std::string replaceAllNoCase(const std::string& s, const std::string& what, const std::string& with) {
    const std::string lower = toLower(s);
    const std::string key = toLower(what);
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t hit = lower.find(key, pos);
        if (hit == std::string::npos) break;
        out += s.substr(pos, hit - pos) + with;
        pos = hit + key.size();
    }
    return out + s.substr(pos);
}

// Quiet GDAL errors for the duration of an open; the last message is kept.
struct QuietErrors {
    QuietErrors() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietErrors() { CPLPopErrorHandler(); }
};

} // namespace

std::string normaliseProjcs(const std::string& projcsCaption) {
    std::string s = projcsCaption;
    for (char& c : s)
        if (c == '_') c = ' ';
    s = trim(s);
    return trim(replaceAllNoCase(s, "WGS 1984", "WGS 84"));
}

CrsNames readCrsNames(const std::string& text) {
    CrsNames n;
    const std::string lower = toLower(text);
    // Each name: the keyword's first place, the end mark after it, the text
    // between, quotes removed and one blank put in front.
    size_t p = lower.find("projection");
    if (p != std::string::npos) {
        std::string t = cut(text, p + 10, text.find(',', p + 1));
        if (!t.empty()) n.projection = removeChars(" " + removeChars(t, "\""), "[]");
    }
    p = lower.find("projcs");
    if (p != std::string::npos) {
        std::string t = cut(text, p + 7, text.find('"', p + 9));
        if (!t.empty()) n.projcs = " " + removeChars(t, "\"");
    }
    n.normalisedProjcs = n.projcs.empty() ? "" : normaliseProjcs(n.projcs);
    p = lower.find("geogcs");
    if (p != std::string::npos) {
        std::string t = cut(text, p + 7, text.find(',', p + 1));
        if (!t.empty()) n.geogcs = " " + removeChars(t, "\"");
    }
    p = lower.find("datum");
    if (p != std::string::npos) {
        std::string t = cut(text, p + 6, text.find(',', p + 1));
        if (!t.empty()) n.datum = " " + removeChars(t, "\"");
    }
    return n;
}

void GetImageInfo(DatasetInfo& info) {
    const double w = VbVal(info.xsize), h = VbVal(info.ysize);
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
        if (info.rasterloaded == 1) info.pyr4096 = info.pyr2048 = info.pyr1024 = 0;
    }
}

RasterOpenResult openRaster(const std::string& path, DatasetInfo& info, const EpsgMatcher& matcher) {
    RasterOpenResult r;
    info.reopenflag = 0;

    const ProjDirParts parts = GetProjDir(path);
    if (parts.imagename.find(' ') != std::string::npos) {
        r.status = RasterOpenStatus::BlankInName;
        r.message = kNoSpacesMessage;
        r.statlab = "...";
        return r;
    }

    GDALAllRegister();
    QuietErrors quiet;
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) {
        std::string why = CPLGetLastErrorMsg();
        r.status = RasterOpenStatus::CannotOpen;
        r.message = "The raster " + path + " could not be opened" + (why.empty() ? "." : ": " + why);
        r.statlab = "Error Loading image...";
        return r;
    }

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
    if (GDALGetGeoTransform(ds, t) != CE_None) {
        t[0] = 0; t[1] = 1; t[2] = 0; t[3] = 0; t[4] = 0; t[5] = 1;
    }
    const char* wkt = GDALGetProjectionRef(ds);
    if (wkt && *wkt) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        if (OSRSetFromUserInput(srs, wkt) == OGRERR_NONE) {
            char* pretty = nullptr;
            OSRExportToPrettyWkt(srs, &pretty, FALSE);
            CrsNames names = readCrsNames(pretty ? pretty : "");
            CPLFree(pretty);
            const char* an = OSRGetAuthorityName(srs, nullptr);
            const char* ac = OSRGetAuthorityCode(srs, nullptr);
            if (!an || !ac) {
                OSRAutoIdentifyEPSG(srs);
                an = OSRGetAuthorityName(srs, nullptr);
                ac = OSRGetAuthorityCode(srs, nullptr);
            }
            if (an && ac) {
                names.authorityName = an;
                names.authorityCode = ac;
            }
            d.projection = names.projection;
            d.projcs = names.projcs;
            d.geogcs = names.geogcs;
            d.datum = names.datum;
            if (matcher) d.epsgcode = matcher(names);
        }
        OSRDestroySpatialReference(srs);
    }

    d.xmin = blankRealText(t[0]);
    d.ymax = blankRealText(t[3]);
    d.pixelx = blankRealText(t[1]);
    d.pixely = blankRealText(-1 * t[5]);
    d.xmax = blankRealText(w * t[1] + t[0]);
    d.ymin = blankRealText(t[3] - std::fabs(t[5]) * h);
    GDALClose(ds);

    // A geographic system on WGS 84 named the ESRI way is EPSG 4326.
    if (trim(d.geogcs) == "GCS_WGS_1984" && d.projcs.empty()) d.epsgcode = "4326";

    if (t[1] == 0 || t[5] == 0) {
        r.status = RasterOpenStatus::ZeroPixelSize;
        r.message = "Error Loading raster file...";
        r.statlab = "Error Loading raster file...";
        return r;
    }
    d.rasterloaded = 1;
    info = d;
    r.status = RasterOpenStatus::Loaded;
    r.statlab = "Image loaded...";
    return r;
}

} // namespace orv

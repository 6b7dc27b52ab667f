#pragma once
// Opening a georeferenced raster into the dataset description: size, bands,
// geotransform, the coordinate-system names of its WKT1 text and the
// pyramid size class. Plain C++ over the GDAL C API; the main window calls
// it and shows what it returns.
#include "catalogue/formats.h" // RasterFormatFilter, the open dialog's list
#include "intake/datasetinfo.h"

#include <functional>
#include <string>
#include <vector>

namespace orv {


// The coordinate-system names read from a pretty WKT1 text, each as the
// caption shows it (one leading blank, quotes removed), plus what the
// catalogue match needs.
struct CrsNames {
    std::string projection;        // " Transverse_Mercator"
    std::string projcs;            // " WGS 84 / UTM zone 33N"
    std::string geogcs;            // " WGS 84"
    std::string datum;             // " WGS_1984"
    std::string normalisedProjcs;  // PROJCS with "_" -> " ", "WGS 1984" -> "WGS 84"
    std::string authorityName;     // as GDAL reports it for the whole system ("EPSG")
    std::string authorityCode;     // "4326"; empty when GDAL knows none
};

// Reads the four names from a pretty WKT1 text by their keywords.
CrsNames readCrsNames(const std::string& prettyWkt);

// PROJCS name as the catalogue's name test compares it.
std::string normaliseProjcs(const std::string& projcsCaption);

// Finds the EPSG code for the names just read; returns "" when none. The
// catalogue match plugs in here.
using EpsgMatcher = std::function<std::string(const CrsNames&)>;

// Size classes and pyramid flags from xsize and ysize (uses rasterloaded).
void GetImageInfo(DatasetInfo& info);

enum class RasterOpenStatus {
    Loaded,
    BlankInName,     // refused: blank in the base name
    CannotOpen,      // GDAL cannot read the file
    ZeroPixelSize,   // opened, but a pixel size is 0: the window resets
};

struct RasterOpenResult {
    RasterOpenStatus status = RasterOpenStatus::CannotOpen;
    std::string message;  // text for a message box; empty when there is none
    std::string statlab;  // status line text after the open
    bool oneBand = false; // the output format becomes "GTiff"
};

// Opens the raster at path. On success the description is cleared and
// filled from the file (paths, size, bands, pixel sizes, extent, names,
// EPSG code through matcher and the WGS 84 rule, size class and flags,
// rasterloaded = 1). On any refusal or failure the description is left as
// it was. reopenflag is set back to 0 in every case.
RasterOpenResult openRaster(const std::string& path, DatasetInfo& info, const EpsgMatcher& matcher = {});

// The message for a base name holding a blank.
extern const char* const kNoSpacesMessage;

} // namespace orv

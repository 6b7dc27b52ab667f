#pragma once
// Opening a georeferenced raster into the dataset description: size, bands,
// geotransform, the coordinate-system names of its WKT1 text and the
// pyramid size class. Plain C++ over the GDAL C API; the main window calls
// it and shows what it returns.
#include "intake/datasetinfo.h"
#include "intake/epsgmatch.h"

#include <string>
#include <vector>

namespace orv {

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
    EpsgMatch match;      // how the catalogue matched the names (picker settings)
    std::string driver;   // short name of the GDAL driver that opened the file
};

// Opens the raster at path. On success the description is cleared and
// filled from the file (paths, size, bands, pixel sizes, extent, names,
// EPSG code through the catalogue match and the WGS 84 rule, size class and flags,
// rasterloaded = 1). On any refusal or failure the description is left as
// it was. reopenflag is set back to 0 in every case.
// Without a catalogue only the WGS 84 rule can set the code.
RasterOpenResult openRaster(const std::string& path, DatasetInfo& info, const Catalogue* catalogue = nullptr);

// Why the geotransform t of a raster of w by h pixels cannot place it, or ""
// when it can: a value that is no finite number, a pixel size of 0, or an
// extent whose corners, sides or area are no finite number (everything
// downstream takes differences and products of them).
std::string geoTransformProblem(const double t[6], int w, int h);

// Whether the geotransform t lays the raster out north-up: columns west to
// east, rows north to south, no rotation terms. The extent captions, the
// crop and the cutters take a raster so; any other (south-up, mirrored,
// rotated) is placed only through gdalwarp, which writes it north-up.
bool isNorthUp(const double t[6]);

// The geotransform of the raster at path; false when it cannot be opened
// or carries none.
bool readGeoTransform(const std::string& path, double t[6]);

// False only for a raster whose geotransform is readable and not north-up:
// one that cannot be read, or has no geotransform, has nothing to turn.
bool rasterIsNorthUp(const std::string& path);

// The box that holds the four corners of a raster of w by h pixels under t:
// west, south, east, north.
struct CornerBox {
    double west = 0, south = 0, east = 0, north = 0;
};
CornerBox cornerBox(const double t[6], double w, double h);

// Keeps GDAL's error messages quiet while it lives; the last one stays for
// CPLGetLastErrorMsg.
struct QuietGdalErrors {
    QuietGdalErrors();
    ~QuietGdalErrors();
    QuietGdalErrors(const QuietGdalErrors&) = delete;
    QuietGdalErrors& operator=(const QuietGdalErrors&) = delete;
};

// The message for a base name holding a blank.
extern const char* const kNoSpacesMessage;

} // namespace orv

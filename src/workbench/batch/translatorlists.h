#pragma once
// The choice lists of the translator window: the fixed ones, and the
// catalogue's writable raster and GPS formats as the window offers them.
#include "catalogue/catalogue.h"

#include <string>
#include <vector>

namespace orv {

const std::vector<std::string>& vectorTargetFormats();  // vector tab
const std::vector<std::string>& contourTargetFormats(); // DEM tab
const std::vector<std::string>& tableFontNames();       // HTML export fonts
const std::vector<std::string>& pointOutputFormats();   // point table export
const std::vector<std::string>& pointSeparators();      // point table input
const std::vector<std::string>& tableBorderChoices();   // "Yes", "No"
const std::vector<std::string>& fontSizes();            // "1" .. "10"
const std::vector<std::string>& pointGridHeader();      // the empty grid's four header cells

// The raster formats GDAL writes ("Read/Write" exactly), in catalogue order.
std::vector<RasterFormatRow> writableRasterFormats(const std::vector<RasterFormatRow>& all);
// "Description  (*.ext)".
std::string rasterFormatItem(const RasterFormatRow& row);

// The GPS targets: every format gpsbabel writes waypoints, tracks or routes
// in, with its key, then the three shapefile and MapInfo targets that have
// no key.
struct GpsTargets {
    std::vector<std::string> items; // "File Format  (*.ext)", then the fixed three
    std::vector<int> ids;           // keys of the catalogue items only
};
GpsTargets gpsTargets(const std::vector<GpsFormatRow>& rows);

} // namespace orv

#pragma once
// The choice lists of the translator window: the fixed ones, and the
// catalogue's writable raster formats as the window offers them (the GPS
// targets are the GPS tab's, gpsjobs.h).
#include "catalogue/catalogue.h"

#include <string>
#include <vector>

namespace orv {

const std::vector<std::string>& vectorTargetFormats();  // vector tab

// The file extension of a vector target text of the vector and DEM tabs
// ("ESRI Shape (*.SHP)" gives "shp"), compared exactly; empty for a text
// that is none of them.
std::string targetFormatExtension(const std::string& text);
const std::vector<std::string>& tableFontNames();       // HTML export fonts
const std::vector<std::string>& pointOutputFormats();   // point table export
const std::vector<std::string>& tableBorderChoices();   // "Yes", "No"
const std::vector<std::string>& fontSizes();            // "1" .. "10"

// The raster formats GDAL writes ("Read/Write" exactly), in catalogue order.
std::vector<RasterFormatRow> writableRasterFormats(const std::vector<RasterFormatRow>& all);
// "Description  (*.ext)".
std::string rasterFormatItem(const RasterFormatRow& row);


} // namespace orv

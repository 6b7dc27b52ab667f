#pragma once
// The catalogue match of a dataset's coordinate-system names, as the raster
// and vector opens of the main window ask for it.
#include <string>

// The EPSG code for the names (captions with their leading blank allowed)
// and the authority code GDAL reported ("" when none); "" when nothing in
// the catalogue matches.
std::string matchDatasetCode(const std::string& projection, const std::string& projcs, const std::string& geogcs,
                             const std::string& authorityCode);

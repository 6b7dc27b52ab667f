#pragma once
// Small rasters for the raster batch tests and what the tests read back.
#include "testutil.h"
#include "workbench/batch/rasterbatch.h"

#include <string>
#include <vector>

namespace rbtest {

// A one-band Int16 GeoTIFF (values from -100 to 900), made from a Byte one by gdal_translate.
void makeInt16Tiff(const std::string& path, int width, int height, double west, double north, double pixel, int epsg);

// A job of the queue for an input, its result named like the input in "Output".
orv::wb::RasterJobInput rasterJob(const std::string& input, const std::string& driver, const std::string& ext,
                             const std::string& src, const std::string& dst, bool warp, int int16);

struct Info {
    bool ok = false;
    int width = 0, height = 0, bands = 0;
    std::string type;   // band 1
    std::string epsg;   // authority code of the raster's system, "" when none
    double west = 0, north = 0, east = 0, south = 0;
};
Info info(const std::string& path);

// Pixels of one band in a window, as doubles.
std::vector<double> window(const std::string& path, int band, int x, int y, int w, int h);

using orvtest::listDir;

} // namespace rbtest

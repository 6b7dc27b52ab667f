#pragma once
// Small vector layers for the vector queue and run tests, made by the real
// ogr2ogr, and what GDAL reads back from a result.
#include <string>
#include <vector>

namespace orvtest {

// A line shapefile in UTM 33 N (EPSG 32633) with a text field NAME: three
// features, the second of two parts, the first named "Москва". Written as
// UTF-8 with its .cpg. `path` ends in ".shp".
void makeRoads(const std::string& path);

// The roads' corners in UTM: (500000, 5500000) .. (505000, 5505000); the
// first feature lies in the window (499000, 5499000, 501500, 5501500) alone.
constexpr double kRoadsCropOne[4] = {499000, 5499000, 501500, 5501500};

// What GDAL reads from the first layer of a vector file.
struct LayerFacts {
    bool opened = false;
    long long features = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    int geometryParts = 0;            // parts summed over all features
    std::vector<std::string> texts;   // every string (and string list) value, in order;
                                      // a drawing's extended data records among them
    std::string driver;
};
LayerFacts layerFacts(const std::string& path);

} // namespace orvtest

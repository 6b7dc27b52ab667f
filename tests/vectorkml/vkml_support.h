#pragma once
// Reading back what the vector conversions wrote, with GDAL's own KML
// reader and xmllint, so the checks do not lean on the program's reader.
#include <string>
#include <vector>

namespace vkmltest {

struct KmlFeature {
    std::string name;
    std::string description;
    std::string geometryType;          // OGR name of the geometry, e.g. "POINT"
    std::vector<double> x, y, z;       // every vertex
};

// The placemarks of a KML file as GDAL reads them (all layers, in order).
std::vector<KmlFeature> readKml(const std::string& path);

// True when xmllint finds the file well-formed.
bool wellFormed(const std::string& path);

// Number of times a text occurs in another.
int countOf(const std::string& hay, const std::string& needle);

// Writes a shapefile in EPSG 32633 from WKT rows (name, H, WKT); H empty
// leaves the field null.
struct Row {
    std::string name, h, wkt;
};
void makeShapefile(const std::string& path, const std::string& geomType, const std::vector<Row>& rows);

std::string sourcePath(const std::string& rel);

} // namespace vkmltest

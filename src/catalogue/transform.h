#pragma once
// Moves one point between two coordinate systems given as PROJ.4
// definitions. Geographic coordinates are in degrees, longitude first.
#include <string>

namespace orv {

struct PointResult {
    bool ok = false;
    double x = 0, y = 0, z = 0;
    std::string error;
};

PointResult transformPoint(const std::string& srcDef, const std::string& dstDef, double x, double y, double z = 0.0);

// True when the definition describes a geographic (latitude/longitude)
// system, looking through a bound CRS.
bool isGeographic(const std::string& def);

} // namespace orv

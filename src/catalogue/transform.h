#pragma once
// Moves points between two coordinate systems given as PROJ.4 definitions
// ("+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs") or authority codes
// ("EPSG:32633"). Geographic coordinates are in degrees, longitude first
// (x = longitude, y = latitude) whatever axis order the system declares.
// This is the one place of the program that transforms coordinates.
#include <memory>
#include <string>

namespace orv {

// Geographic WGS 84, the system of every KML output.
inline constexpr const char* kWgs84Definition = "+proj=longlat +ellps=WGS84 +datum=WGS84 +no_defs";

struct PointResult {
    bool ok = false;
    double x = 0, y = 0, z = 0;
    std::string error;   // why it failed, when !ok
};

// A transformation set up once and applied to many points.
class PointTransformer {
public:
    PointTransformer(const std::string& srcDef, const std::string& dstDef);
    ~PointTransformer();
    PointTransformer(const PointTransformer&) = delete;
    PointTransformer& operator=(const PointTransformer&) = delete;

    bool ok() const;
    const std::string& error() const;   // why the set-up failed
    // Never returns an earlier point's result: a failed point has ok false.
    PointResult transform(double x, double y, double z = 0.0) const;
    // The bounding box of a whole extent (its four corners and points along
    // its edges) in the target system; false when PROJ cannot transform it
    // or any of its corners.
    bool transformBounds(double xmin, double ymin, double xmax, double ymax, double& west, double& south,
                         double& east, double& north) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// One point, set up and torn down in the call.
PointResult transformPoint(const std::string& srcDef, const std::string& dstDef, double x, double y, double z = 0.0);

struct CrsCheck {
    bool ok = false;          // PROJ understood the definition as a system
    bool geographic = false;  // latitude/longitude, looking through a bound CRS
    std::string error;
};
CrsCheck checkCrs(const std::string& def);

// True when the definition describes a geographic (latitude/longitude)
// system, looking through a bound CRS; false also for a definition PROJ
// cannot read.
bool isGeographic(const std::string& def);

// The point transformation of the main window's hidden "Transform" frame:
// source and target definitions and the point as the text boxes hold them.
// A geographic source takes decimal degrees or angle texts ("15 00 00E");
// a projected one takes plain numbers.
struct PointTextInput {
    std::string srcDef;   // Text4
    std::string dstDef;   // Text5
    std::string inX;      // InX
    std::string inY;      // InY
};
struct PointTextResult {
    bool ok = false;
    std::string outX, outY;   // OutX, OutY: up to 15 significant digits
    double x = 0, y = 0;      // the same as numbers
    std::string error;        // "Error in Transformation!" when !ok
    std::string detail;       // what PROJ or the reading of the texts said
};
PointTextResult transformPointText(const PointTextInput& in);

} // namespace orv

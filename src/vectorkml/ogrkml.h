#pragma once
// The rewrite of the plain KML that ogr2ogr writes into the program's own
// KML 2.1 document: two shared styles, one folder, an optional Region,
// heights and altitude mode, one placemark per part of a multi-part
// geometry. The source is read as XML (namespaces ignored), so both the old
// line layout and the one of today's GDAL are understood.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/xmltext.h"

namespace orv {

// The folder of the public icon palette that icon file names are appended
// to (the KML 2.1 namespace is kKml21Namespace of common/xmltext.h).
extern const char* const kIconPaletteUrl;

struct KmlRewriteOptions {
    std::string iconColor;   // KmlColor texts
    std::string iconScale;
    std::string iconFile;    // appended to the icon palette
    std::string labelColor;
    std::string labelScale;
    std::string lineColor;
    std::string lineWidth;
    std::string areaColor;
    std::string areaType;    // "Filled", "Outlined", anything else: both
    std::string folderName;

    bool regionWanted = false;
    double north = 0, south = 0, east = 0, west = 0;
    std::string minLodPixels, maxLodPixels, minFadeExtent, maxFadeExtent;

    bool heightOn = false;
    bool heightFromAttribute = true;   // false: the constant heightValue
    std::string heightField;           // "Z-Value": keep the geometry's own Z
    std::string heightValue;
    std::string altitudeMode;          // "Clamped to ground", "Relative To Ground", "Absolute"
    int extrude = 0;

    bool classLayout = false;          // indentation of the class documents

    // The altitude block on points even with heights off (the batch's
    // documents), and on lines (off: lines carry none).
    bool pointAltitudeAlways = false;
    bool lineAltitude = true;
    // The input the document is made from, named in its closing mark.
    std::string markInput;
};

struct RewriteResult {
    bool ok = false;
    std::string message;   // why it failed
    int placemarks = 0;    // placemarks written (one per part)
};

// One part of a placemark's geometry. Point and line: rings[0] holds the
// tuples; polygon: rings[0] is the outer ring, the rest are holes.
struct OgrKmlPart {
    enum Kind { Point, Line, Polygon } kind = Point;
    std::vector<std::vector<std::string>> rings;
};

struct OgrKmlPlacemark {
    std::string name;
    std::string description;                                      // as read
    std::vector<std::pair<std::string, std::string>> attributes; // field, value
    std::vector<OgrKmlPart> parts;
};

// Reads the placemarks of a KML file written by ogr2ogr (either layout),
// handing each one over as soon as it is complete.
bool readOgrKml(const std::string& path, const std::function<void(OgrKmlPlacemark&&)>& onPlacemark,
                std::string& error);
bool readOgrKml(const std::string& path, std::vector<OgrKmlPlacemark>& placemarks, std::string& error);

// Reads the source and writes the target, which ends in the program's mark
// (intake/outputmark.h). The target is written whole or not at all; the
// source is left in place.
RewriteResult RewriteOgrKml(const std::string& source, const std::string& target, const KmlRewriteOptions& options);

// The two declaration lines the program's KML documents start with.
std::string kmlDeclaration();
// The Region block with its level of detail.
std::string kmlRegionBlock(double north, double south, double east, double west, const std::string& minLod,
                           const std::string& maxLod, const std::string& minFade, const std::string& maxFade);

} // namespace orv

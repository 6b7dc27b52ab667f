#pragma once
// Splits a GPX file into one shapefile per kind of data it holds: waypoints
// into "<base>_wpt" (points), tracks into "<base>_trk" (one multi-line
// record per track, a part per segment) and routes into "<base>_rte"
// (lines). A set is written only for a kind that has features. Text is
// UTF-8 (with a .cpg), the coordinate system WGS 84 (with a .prj), and
// date-times are kept as text so the time of day survives the dBASE table.
#include <string>
#include <vector>

namespace orv::wb {

struct GpxLayerWritten {
    std::string suffix;    // "_wpt", "_trk" or "_rte"
    std::string shpPath;   // outDir/<base><suffix>.shp
    long long features = 0;
};

struct GpxSplitResult {
    bool ok = false;
    std::string error;                   // why nothing usable was written
    std::vector<GpxLayerWritten> layers; // in the order _wpt, _trk, _rte
};

// The suffixes of the sets splitGpx would write for gpxPath ("_wpt",
// "_trk", "_rte" in that order, each only when the file holds such
// features); empty when the file cannot be read as GPX.
std::vector<std::string> gpxSetSuffixes(const std::string& gpxPath);

// Reads gpxPath and writes the sets into outDir named after base. A file
// GDAL cannot read as GPX, or one without waypoints, tracks and routes, is a
// failure with a message; an existing set of the same name is replaced.
GpxSplitResult splitGpx(const std::string& gpxPath, const std::string& outDir, const std::string& base);

} // namespace orv::wb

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

// What a GPX file holds, read through to its end: the suffixes of the sets
// splitGpx would write ("_wpt", "_trk", "_rte" in that order, each only when
// the file holds such features). A file that cannot be read whole is not
// ok, and error names it (as shownAs, when given) with GDAL's error lines.
struct GpxContents {
    bool ok = false;
    std::string error;
    std::vector<std::string> suffixes;
};
GpxContents gpxContents(const std::string& gpxPath, const std::string& shownAs = "");

// The text of a GPS file without waypoints, tracks or routes, naming it.
std::string gpxEmptyText(const std::string& path);

// gpxContents' suffixes; empty when the file cannot be read whole as GPX.
std::vector<std::string> gpxSetSuffixes(const std::string& gpxPath);

// Reads gpxPath and writes the sets into outDir named after base. A file
// GDAL cannot read whole as GPX, an error while a set is written, or a file
// without waypoints, tracks and routes is a failure with a message naming
// the file (as shownAs, when given) and GDAL's error lines; an existing set
// of the same name is replaced.
GpxSplitResult splitGpx(const std::string& gpxPath, const std::string& outDir, const std::string& base,
                        const std::string& shownAs = "");

} // namespace orv::wb

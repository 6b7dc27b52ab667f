#pragma once
// The GPS tab's queue: one row per GPS file to translate, either into
// another GPS format with gpsbabel or, through the shapefile chain, into
// shapefiles or MapInfo tables.
#include "catalogue/catalogue.h"
#include "workbench/batch/batchjob.h"

#include <string>
#include <vector>

namespace orv::wb {

struct GpsJob {
    std::string input;  // full path of the GPS file
    int inputKey = 0;   // its format's position in GpsFormatFilter (1..92); 41 is GPX
    std::string target; // GPx id of the target format, or "SHP", "TAB", "MIF"
    std::string output; // expected result: <folder>/Output/<base>.<ext>, or the chain's first set
    // The chain's main files, one per set (<folder>/Output/<base>_wpt.shp,
    // _trk, _rte): for a GPX file the sets it holds, otherwise the waypoint
    // set until a run tells.
    std::vector<std::string> outputs;
    OutputConsent agreed; // existing outputs the user agreed at the add to have written over
    bool isChain() const { return target == "SHP" || target == "TAB" || target == "MIF"; }
    // The existing files in "Output" the job may write over: the direct
    // road's file; for the chain every file of the waypoint, track and route
    // sets it can write (.shp, .shx, .dbf, .prj, .cpg; .tab, .dat, .map, .id;
    // .mif, .mid), whichever sets the file turns out to hold.
    std::vector<std::string> existingOutputs() const;
};

// Position of "GPX XML (*.gpx)" in the list of file types.
constexpr int kGpxFilterKey = 41;

// What the output list shows for a job or for the files a run delivered:
// the first path whole, the names of the others after it.
std::string gpsOutputText(const std::vector<std::string>& paths);

// One entry of the target list: the text shown and, for catalogue formats,
// the GPx id (empty for the three shapefile-chain entries).
struct GpsTarget {
    std::string text;
    std::string key;
};

// The target list: every GPx format that gpsbabel can write waypoints,
// tracks or routes in, as "<File Format>  (*.<extension>)", then the
// shapefile, MapInfo TAB and MapInfo MIF entries.
std::vector<GpsTarget> gpsTargets(const Catalogue& cat);

// gpsbabel's flags for the kinds of data (gpxContents' suffixes "_wpt",
// "_trk", "_rte") a file of `file` goes into the target format `format`
// (shown as formatName) with: "-w", "-r", "-t" together; for a format that
// gpsbabel writes one kind at a time (gpsbabelWritesOneKind), the flag of
// the one kind the file holds. Empty, with *refusal saying why, when such a
// format would have to hold more than one kind.
std::vector<std::string> gpsKindFlags(const std::string& format, const std::string& formatName,
                                      const std::string& file, const std::vector<std::string>& kinds,
                                      std::string* refusal);

// Messages of the add.
extern const char* const kGpsSelectTarget; // "Please select the Target File format!"

struct GpsAddResult {
    bool ok = false;
    std::string message; // why the file was not queued (empty when ok)
    GpsJob job;
};

// The add, after the file was chosen: path and the 1-based position of the
// chosen file type; the target box's text and current index into targets.
// Checks everything before anything changes: a text that is not one of the
// entries, a blank in the base name, a format the installed gpsbabel cannot
// read, a name without a base, and a GPX file that holds more kinds of data
// than its target takes (gpsKindFlags) are refused with a message.
GpsAddResult makeGpsJob(const std::string& path, int filterPosition, const std::string& targetText, int targetIndex,
                        const std::vector<GpsTarget>& targets);

} // namespace orv::wb

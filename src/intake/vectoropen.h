#pragma once
// Vector open: one layer of a vector file (shapefile, personal geodatabase,
// MapInfo TAB/MIF, GML) is summarised by "ogrinfo -so" into the layer
// summary "<base>_i.txt" in a private work folder (removed after the open,
// never beside the data), and the summary is parsed
// into the dataset description: feature count, geometry type, extent,
// coordinate-system names and fields.
#include "common/paths.h"
#include "common/runner.h"
#include "intake/datasetinfo.h"
#include "intake/epsgmatch.h"

#include <string>
#include <vector>

namespace orv {

// What a layer summary holds. Names are kept as the description shows them:
// one blank followed by the name as the WKT spells it; empty when absent.
struct LayerSummary {
    bool failed = false;          // a "FAILURE" line: the layer did not open
    std::string failureLine;
    int layerCount = 0;           // "Layer name:" lines
    std::string layerName;        // the last of them
    std::string featurecount, geometry;
    std::string xmin, ymin, xmax, ymax;  // the extent as printed
    std::string projcs, geogcs, datum, projection;
    std::string wkt;              // the layer's system as WKT1 text
    std::vector<std::string> fields;  // "NAME: String (80.0)"
    std::string error;            // a line that could not be read
    bool empty() const;           // nothing of a layer in it
};

// Parses the lines of a summary (line ends already removed). Stops at a
// "FAILURE" line or at a malformed line (error set).
LayerSummary parseLayerInfo(const std::vector<std::string>& lines);
LayerSummary parseLayerInfoText(const std::string& text);

struct VectorOpenInput {
    std::string vectorfile;     // full path of the file
    std::string layerName;      // personal geodatabase only: the typed layer
    std::string cataloguePath;  // empty: the catalogue beside the program
};

// True when the file needs a typed layer name (a personal geodatabase).
bool needsLayerName(const std::string& vectorfile);

struct VectorOpenResult {
    bool ok = false;
    bool cancelled = false;   // geodatabase without a layer name: nothing ran
    std::string status;       // statlab text
    std::string message;      // text for a message box, when there is one
    std::string error;        // why it failed, for the user
    ProjDirParts paths;       // projdir, imagename, completerfilename
    std::string summaryPath;  // LayerInfoFile, in a work folder gone after the open
    LayerSummary summary;
    std::string epsgcode;     // Text1
    EpsgMatch match;          // how the code was found; the picker follows
                              // it when match.setsPicker()
    RunResult run;            // the last tool run
    InputState read;          // the layer as it was read, checked again before a run
};

// The ogrinfo run that writes the summary to summaryFile (a path, or a name
// in the work folder); layer "" asks for every layer.
ToolCommand ogrinfoCommand(const ProjDirParts& p, const std::string& layer, const std::string& summaryFile);

VectorOpenResult openVector(const VectorOpenInput& in);

// Writes a successful open into the description: vector fields and paths
// filled, raster fields, Rasterfile and gpsfile emptied.
void applyVectorOpen(const VectorOpenResult& r, const std::string& vectorfile, DatasetInfo& d);

} // namespace orv

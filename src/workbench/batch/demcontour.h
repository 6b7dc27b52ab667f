#pragma once
// The DEM tab's contour run: one elevation raster to contour lines with
// gdal_contour, as a shapefile, MapInfo TAB or MIF, GML, KML, CSV (geometry
// as WKT), another format gdal_contour guesses from the extension, or KMZ
// packed by ZipClass. The run writes into a private folder inside the
// input's "Output" and moves only the job's own result there when the tool
// exited 0 and wrote it. Plain C++; the DEM tab reads its boxes into a
// DemContourRequest and shows what comes back.
#include "common/runner.h"
#include "intake/inputstate.h"
#include "workbench/batch/batchjob.h"

#include <string>
#include <vector>

namespace orv {

// What the tab's boxes hold when the run starts.
struct DemContourRequest {
    std::string input;      // Text16
    std::string output;     // Text21: its file name names the result; its extension must be the format's
    std::string format;     // Combo12: the target format's text
    std::string targetEpsg; // the target system chosen in the window's picker ("" when none)
    std::string attribute;  // Text25
    std::string interval;   // Text23
    std::string noData;     // Text22
    std::string offset;     // Text24
    bool threeD = false;    // Check4
    bool ignoreNoData = false; // Check5
    // The DEM as its selection read it (its no-data value filled Text22);
    // checked again when input still names that file.
    InputState opened;
};

extern const char* const kDemBadAttribute;
extern const char* const kDemReservedAttribute;
extern const char* const kDemLongAttribute;
extern const char* const kDemBadInterval;
extern const char* const kDemStarted;
extern const char* const kDemFinished;
extern const char* const kDemFinishedWithErrors;

// The most contour levels a run may make.
constexpr double kDemMaxLevels = 10000;

// A run checked and laid out, before any tool runs.
struct DemContourPlan {
    enum class Status {
        Nothing, // no input, or no file at its path: the run does nothing, says nothing
        Refused, // a check failed: message says which
        Ready,
    } status = Status::Nothing;
    std::string message;        // the refusal
    std::string attribute;      // the attribute name used ("Elevation" when the box was empty)
    std::string extension;      // lower case, from the output path
    std::string outputDir;      // <folder of input>/Output
    std::string resultName;     // name of the file gdal_contour writes (<output base>.kml for KMZ)
    std::string deliveredName;  // name of the result in Output: the output box's file name
    std::vector<std::string> args; // gdal_contour's arguments, the two file names last
    std::vector<std::string> notes; // for the log after "Started!" (the target system not applied)
    double levels = 0;          // contour levels the band's range gives
    // What the DEM holds, for the report of a run that gave no contours.
    int width = 0, height = 0;  // pixels
    bool anyData = false;       // a pixel that is neither no-data nor NaN
    double minValue = 0, maxValue = 0;
};

// Why a Ready plan's DEM gave no contours: it holds no data, it is too small
// to trace a line, or its values cross no contour level.
std::string demNoContoursText(const DemContourPlan& plan, const std::string& input);

// The checks of a run, in order: input, the DEM unchanged since it was
// selected (when input still names the selected file), attribute name (a letter, then
// letters, digits or "_", at most 10 characters, not "ID"), interval (a
// number greater than 0), no-data value and offset (numbers when given),
// output path (not the DEM itself, no folder other than the DEM's
// "Output"), a target format from the list whose
// extension the output path carries, the DEM opening with GDAL, a
// coordinate system for KML and KMZ, and at most kDemMaxLevels levels over
// band 1's range. gdal_contour writes in the DEM's coordinate system (KML
// and KMZ in WGS 84): when the chosen target system differs, a note says so.
DemContourPlan planDemContour(const DemContourRequest& req);

// The existing files in Output the plan's result would write over: the
// result and the side files of its format.
std::vector<std::string> demOutputsExisting(const DemContourPlan& plan);

struct DemContourResult {
    bool ok = false;
    bool skipped = false;              // the existing files were kept: nothing was written
    std::vector<std::string> logLines; // what the log shows after "Started!"
    std::string resultPath;            // the delivered result, when ok
    std::string warning;               // delivered, but the tool reported errors: the warning with them
    std::string closing;               // the batch closing text of the run's one job (wb::batchClosingText)
};

// Runs a Ready plan: gdal_contour in a private folder inside Output, judged
// by exit status 0 and its result file read back whole, KMZ packing of the
// new KML, then the old result of the same name and its companion files in
// Output replaced by the new ones, with mayReplace's yes (without it the
// run is skipped and Output keeps its files). A result without a contour
// is not delivered: the job fails, saying why (demNoContoursText).
DemContourResult runDemContour(const DemContourPlan& plan, const DemContourRequest& req,
                               const wb::ReplaceCheck& mayReplace = {});

} // namespace orv

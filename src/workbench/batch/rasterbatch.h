#pragma once
// One job of the raster tab's queue: a translation to another format, a
// reprojection (gdalwarp straight into the target format, or into an
// Imagine intermediate that gdal_translate then writes out), a crop by pixel
// window or by map window. The tools write into a private work folder inside
// the input's "Output" folder; the job counts as done only when every
// command exited 0 and every expected file is there, and only then are the
// results moved into "Output". A tiled job goes to the tile export
// (tileexport.h).
#include "catalogue/catalogue.h"
#include "workbench/batch/batchjob.h"
#include "workbench/batch/rasterjobs.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv::wb {

// A value snapshot of one queued raster job.
struct RasterJobInput {
    std::string inputPath;
    std::string outputPath;        // result file in "Output"; for a tiled job the "Output" folder
    std::string srcEpsg, dstEpsg;  // EPSG codes as text ("32633"); equal texts: no reprojection
    std::string driver;            // GDAL short name of the target format
    std::string ext;               // target extension without the dot
    bool sourceTerrian = false;    // the input's format is an elevation format
    bool targetTerrian = false;    // the target format is an elevation format
    bool warp = false;             // gdalwarp writes the target format itself
    int int16 = 0;                 // the target format's Int16 flag
    bool tiled = false;            // cut into tiles (tileexport.h)
    int tileWidth = 0, tileHeight = 0;
    bool crop = false;
    bool cropPixels = false;       // pixel window; otherwise map coordinates of the source system
    // Pixel window: x offset, y offset, x size, y size.
    // Map window: upper-left x, upper-left y, lower-right x, lower-right y.
    double cropXmin = 0, cropYmax = 0, cropXmax = 0, cropYmin = 0;
    // Why the job cannot run at all (its row is incomplete); the run fails it.
    std::string refusal;
    // The existing files the user agreed at the add to have written over.
    OutputConsent agreed;
    // The input as it was read at the add: the run refuses a file that has
    // changed since (its sizes, crop window and systems were chosen for it).
    InputState opened;

    bool reprojects() const;
};

// The run's snapshot of a queued row. The input format's elevation flag
// comes from the catalogue's table Raster by the row's key; a key the table
// lacks refuses the job (a tiled job that reprojects does not need it).
RasterJobInput rasterJobInput(const RasterJob& row, const Catalogue& catalogue);

// What the run reads of a raster before composing its command lines.
struct RasterProbe {
    bool ok = false;
    std::string error;
    int width = 0, height = 0, bands = 0;
    std::string dataType;          // GDAL name of band 1's type ("Byte", "Int16", ...)
    bool georeferenced = false;
    double gt[6] = {0, 1, 0, 0, 0, 1};
};
RasterProbe probeRaster(const std::string& path);

// Band and type choice of one command: whether the command turns the pixels
// into bytes, and which bands it keeps (empty: all).
struct BandChoice {
    bool toByte = false;
    std::vector<int> bands;
};

// The pixel-type arguments for a choice that asks for bytes. Byte data stays
// as it is; other data keeps its own type where the driver can write it and
// is otherwise scaled into 0..255 ("-ot Byte -scale"), with a line for the
// log saying so.
std::vector<std::string> byteTypeArgs(const BandChoice& choice, const std::string& sourceType,
                                      const std::string& driver, const std::string& file,
                                      std::vector<std::string>* notes);
bool byteTypeScales(const BandChoice& choice, const std::string& sourceType, const std::string& driver);

// "-b 1 -b 2 ..." of a choice.
std::vector<std::string> bandArgs(const BandChoice& choice);

// The bands a command with the choice writes of a raster of `bands` bands.
int keptBands(const BandChoice& choice, int bands);

// The bands the untiled result of a job holds for a raster of sourceBands
// bands.
int rasterResultBands(const RasterJobInput& job, int sourceBands);

// The name of the file a driver writes for a raster of `bands` bands that
// was asked for as `name`: ILWIS keeps one band as a map ("<stem>.mpr", its
// pixels in "<stem>.mp#") and several as a map list ("<stem>.mpl") with a
// map per band ("<stem>_band_<n>.mpr"), whatever the name asked for; every
// other driver writes `name`.
std::string rasterResultName(const std::string& name, const std::string& driver, int bands);

// The crop window carried into the target system: the box of the window (a
// pixel window is first placed with the raster's geotransform) converted
// from "EPSG:<src>" to "EPSG:<dst>" by its four corners and points along
// its edges, and their bounding box. Fails when the window cannot be
// converted or the box is empty.
struct TargetBox {
    bool ok = false;
    std::string error;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};
TargetBox cropBoxInTarget(const RasterJobInput& job, const RasterProbe& source);

// The gdal_translate window of a job in its own system ("-srcwin" or
// "-projwin" and four numbers); empty when the job has no crop.
std::vector<std::string> cropWindowArgs(const RasterJobInput& job);

// The gdalwarp extent of a job with a crop ("-te" and the box carried into
// the target system); empty when the job has none. *error is set when the
// box cannot be carried over.
std::vector<std::string> cropExtentArgs(const RasterJobInput& job, const RasterProbe& source, std::string* error);

// The commands of an untiled job. Results are written into resultDir,
// intermediates into workDir.
struct RasterPlan {
    bool ok = false;
    std::string error;
    std::vector<ToolCommand> commands;
    std::string expected;            // the result file in resultDir
    std::vector<std::string> intermediates; // files of workDir the result is made from
    std::vector<std::string> notes;  // lines for the log
};
RasterPlan planRasterJob(const RasterJobInput& job, const RasterProbe& source, const std::string& workDir,
                         const std::string& resultDir);

// The folders of one job: "Output" beside the input, a private work folder
// inside it (gone with the object) and in that a "result" folder for the
// files to deliver.
struct JobFolders {
    explicit JobFolders(const std::string& inputPath);
    bool ok() const { return error.empty(); }
    std::string error;
    std::string outDir, resultDir;
    std::unique_ptr<JobWorkDir> work;
};

// Runs one job of the queue (a tiled one through exportTiles). An input
// that has changed since the add fails the job before anything is written.
// Existing files in "Output" are written over only with mayReplace's yes.
JobResult runRasterJob(const RasterJobInput& job, const ReplaceCheck& mayReplace = {});

// Moves everything in resultDir into destDir by deliverFiles (a folder
// result replaces only a folder this program made); a stale
// "<name>.aux.xml" of a delivered file that this run did not write is
// removed with it, and so are the files of `earlier` (an earlier result's
// files in destDir) that the new result does not write over.
JobResult deliverResults(const std::string& resultDir, const std::string& destDir, const ReplaceCheck& mayReplace,
                         const Replacement& earlier = {});

// What the queue's run shows, given by the window.
struct RasterRunView {
    std::function<void(const std::string&)> status;  // the status line
    std::function<void(const std::string&)> log;     // one entry appended to the tab's log
    std::function<void(const std::string&)> message; // a message box, waited for
    std::function<void(const std::string&)> warning; // a message box with the warning icon, waited for
    std::function<std::string()> now;                // date and time for the log
    // Whether a job may write over the existing files named (no check: never).
    std::function<bool(const RasterJobInput&, const Replacement&)> mayReplace;
    std::function<JobResult(const RasterJobInput&, const ReplaceCheck&)> runJob = runRasterJob;
};

// The run of the whole queue: the start texts, "Translating file i from n"
// for each job, for each failed job its text (and for an untiled one a
// message box) with the reason, for a finished job whose tool reported
// errors the warning with them (and for an untiled one a warning box),
// every job's notes in the log, a line for a skipped job, and the closing
// texts (batchClosing). A failed job does not stop the others.
BatchSummary runRasterQueue(const std::vector<RasterJobInput>& jobs, const RasterRunView& view);

// Texts of the raster run.
extern const char* const kRasterRunStarted;      // status line at the start
extern const char* const kRasterRunStartedLog;   // log line at the start, before the date
extern const char* const kRasterRunWithErrors;   // closing text after a failed job
extern const char* const kRasterRunFinished;     // closing status and log text of a clean run (trailing blank)
extern const char* const kRasterRunFinishedBox;  // its message box

} // namespace orv::wb

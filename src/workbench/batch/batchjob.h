#pragma once
// What every batch tab of the translator shares: the job's "Output" folder
// beside its input, a private work folder inside it for intermediates, the
// judgement of a tool run (exit status 0 and every expected file written by
// this run), the move of finished results into "Output" by rename, and the
// loop over a queue in which one failing job does not stop the others.
#include "common/paths.h"
#include "common/runner.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orv::wb {

// The texts every batch tab shows when its run starts and ends.
inline constexpr const char* kBatchStarted = "Batch Translation Started!";
inline constexpr const char* kBatchFinished = "The Translation is finished successfuly!";
inline constexpr const char* kBatchWithErrors = "Translation is Complete with Errors!";
// The closing text of a run in which every job was skipped: "Nothing was
// translated: 2 jobs were skipped." (one job: "1 job was skipped.").
std::string nothingTranslatedText(size_t skipped);
// The refusal of an add before both coordinate systems and the format are chosen.
inline constexpr const char* kSelectCrsAndFormat =
    "Please select the Source and Target Coordinate System in addition to the Target File format!";

// A job that cannot write into its "Output" folder (the folder cannot be
// made, a result cannot be moved in) shows this text with the system's reason.
inline constexpr const char* kFileAccessError =
    "File Access Error, Unable to write to media! Please make sure that you have Write access to the Target "
    "Directory!";

// The advice shown when a job button's handler runs out of memory.
inline constexpr const char* kMemoryAdvice =
    "Not enough memory to proceed! To resolve this issue please: 1- Restart the ORV Application. 2-Close Google "
    "Earth if it is loaded to free up some memeory resourses. 3- Reduce the Screen resolution to 16-bit i is it set "
    "to 32-bit";

// The log line of a failed job: "Error in Translating file <input> No Output
// file is Translated!", with `blanks` blanks after "file" (the GPS tab's line
// has two).
std::string jobFailureText(const std::string& input, int blanks = 1);

// The result of one job of a queue.
struct JobResult {
    bool ok = false;
    std::string error;                 // why it failed, for the log (the tool's error line where there is one)
    std::vector<std::string> logLines; // further lines for the tab's log (notices, files written)
    std::vector<std::string> results;  // the main result files delivered (one per layer or set), when ok
    // Error lines a tool printed although it ended with 0: the result was
    // delivered, but may lack what the tool could not read.
    std::vector<std::string> toolErrors;
    bool skipped = false;              // the user kept the existing files: nothing was written, error says which
    // What the job found left in its Output folder by a run that was killed
    // and put back (or removed), for the log: runJobs fills it.
    std::vector<std::string> recovered;
    static JobResult success() { return JobResult{true, {}, {}, {}, {}}; }
    static JobResult failure(std::string why) { return JobResult{false, std::move(why), {}, {}, {}}; }
    static JobResult skip(std::string why) {
        JobResult r = failure(std::move(why));
        r.skipped = true;
        return r;
    }
};

// The failure of a job that cannot write into its "Output" folder:
// kFileAccessError, then on its own line the system's reason.
std::string fileAccessText(const std::string& reason);
JobResult fileAccessFailure(const std::string& reason);

// The reason of a skipped job: "the existing file was kept:" and the
// files, one a line.
std::string overwriteKept(const std::vector<std::string>& files);

// The log line of a skipped job: "Skipped <input>: " and the reason (the
// files that were kept, as a skipped JobResult's error holds them).
std::string jobSkippedText(const std::string& input, const std::string& reason);

// The existing files a job would change in its "Output" folder.
struct Replacement {
    std::vector<std::string> writtenOver; // files at the names of the new results
    std::vector<std::string> removed;     // earlier files of the result that the new one does not have
    // Those of the two lists that only look like files of this result: the
    // program has no record of making them (they may be the user's).
    std::vector<std::string> unrecorded;
    // Every file written over or removed, in the order above.
    std::vector<std::string> files() const;
    bool empty() const { return writtenOver.empty() && removed.empty(); }
    // Read as a plain list of paths: every file it names.
    operator std::vector<std::string>() const { return files(); }
};

// Files the user agreed to have written over, each as it was then: a file
// made or changed since is not covered and is asked about again.
class OutputConsent {
public:
    void agree(const std::vector<std::string>& files);
    // Those of files that the consent does not cover as they are now.
    std::vector<std::string> uncovered(const std::vector<std::string>& files) const;
    Replacement uncovered(const Replacement& r) const;

private:
    std::map<std::string, std::string> stamps_; // path -> identity, size and time of change
};

// Asked before a job writes over or removes existing files in its "Output"
// folder, with their paths; false keeps them all and skips the job. An
// empty check agrees to nothing.
using ReplaceCheck = std::function<bool(const Replacement& files)>;

// The question before existing files are written over: "The output <noun>
// [ <path> ] already exists. Do you want to overwrite it?"; for several
// files their list (at most 12 named, then how many more).
std::string overwriteQuestion(const std::vector<std::string>& files, const std::string& noun = "file");
// The same for files of which some are removed: those that only look like
// the result's files are named first, every one of them; then the files
// written over and the ones removed, each list on its own.
std::string overwriteQuestion(const Replacement& r, const std::string& noun = "file");

// The extensions of the files a vector format writes for one result
// (lower case, the result's own among them); just ext for a one-file format.
std::set<std::string> outputExtensions(const std::string& ext);

// The files in dir named stem + "." + one of exts (extension compared in
// any case): what a result of that stem would write over.
std::vector<std::string> existingOutputs(const std::string& dir, const std::string& stem,
                                         const std::set<std::string>& exts);

// The file inside a result folder that marks it as made by this program: a
// later delivery replaces a folder of that name only when it holds the mark.
extern const char* const kResultFolderMark;

// The message box of a failed job: jobFailureText, then on its own line the
// reason (the tool's error line) when there is one.
std::string jobFailureMessage(const std::string& input, const JobResult& r, int blanks = 1);

// The log line and message box of a job whose tool reported errors although
// it wrote its result: the warning, then the tool's error lines.
std::string jobToolErrorsText(const std::string& input);
std::string jobToolErrorsMessage(const std::string& input, const JobResult& r);

// "<folder of input>/Output": where a job's results go.
std::string outputDirOf(const std::string& inputPath);

// "<folder of input>/Output/<input name without its extension>.<ext>".
std::string outputFileOf(const std::string& inputPath, const std::string& ext);

// A folder, made with its parents when missing; empty (and *error set) when
// it cannot be made.
std::string ensureDir(const std::string& dir, std::string* error = nullptr);

// ensureDir(outputDirOf(inputPath)).
std::string ensureOutputDir(const std::string& inputPath, std::string* error = nullptr);

// A private folder for one job's intermediates, made inside a given folder
// (normally the job's "Output", so the final move is a rename) under a unique
// name; removed with everything in it when the object goes.
using JobWorkDir = WorkFolder;

// Collects GDAL's failures on this thread while it lives, instead of
// printing them: each distinct one once, as the tools print it
// ("ERROR 1: ..."), up to 20, and the text of the first one.
class GdalErrorLines {
public:
    GdalErrorLines();
    ~GdalErrorLines();
    GdalErrorLines(const GdalErrorLines&) = delete;
    GdalErrorLines& operator=(const GdalErrorLines&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    const std::string& first() const { return first_; }
    // A line of the caller's own among GDAL's.
    void add(const std::string& line);
    // "<what>:" and the lines, one a line.
    std::string report(const std::string& what) const;

private:
    friend struct GdalErrorHandler;
    std::vector<std::string> lines_;
    std::string first_;
};

// How a written file reads back through GDAL: whole (it opens and every
// pixel or feature reads without an error), damaged (it does not open for
// the driver that knows it, it holds neither a band nor a layer, or a read
// fails: a tool that ran out of disk may end with 0 and leave a cut file),
// or unknown (no driver reads the format).
struct ReadBack {
    enum class State { Whole, Damaged, Unknown } state = State::Unknown;
    std::vector<std::string> errors; // GDAL's error lines while reading ("ERROR 1: ...")
};
// What a written file is read back as: whatever GDAL takes it for, or only
// as vector data (a GPS format's CSV of track points is no XYZ grid).
enum class ReadAs { Any, Vector };
ReadBack readBack(const std::string& path, ReadAs as = ReadAs::Any);

// Runs the commands in workDir through the tool runner and judges the run:
// ok only when every command exits 0 and each expected file exists, is not
// empty and does not read back damaged. Expected files should lie in a
// folder that held none of them before (a JobWorkDir), so that a file
// counts only when this run wrote it. Error lines the tools printed on the
// way go into toolErrors; a failed run's error names them too.
JobResult runTools(const std::string& workDir, const std::vector<ToolCommand>& commands,
                   const std::vector<std::string>& expectedFiles, Preamble preamble = Preamble::Full,
                   ReadAs readAs = ReadAs::Any);

// The failure of a job whose result did not read back whole: the file, the
// tool's error lines and what reading it back reported.
JobResult damagedResult(const std::string& file, const std::vector<std::string>& toolErrors,
                        const std::vector<std::string>& readErrors);

// The features of every layer of a vector file, read through GDAL; within
// the window {xmin, ymin, xmax, ymax} of the file's own coordinates when one
// is given (as ogr2ogr's -spat selects them). -1 when it does not open as one.
long long featureCount(const std::string& path, const double* window = nullptr);

// A written vector result must hold as many features as its input gave it:
// a text format cut by a full disk (MapInfo's MIF) reads back without an
// error, only shorter. The failure of damagedResult, naming the result as
// shownAs with the tool's error lines, when file holds another number of
// features; success when it holds `expected` (or does not open, which
// runTools judges).
JobResult expectFeatures(const std::string& file, long long expected, const std::string& shownAs,
                         const std::vector<std::string>& toolErrors);

// The log lines of a finished job whose tool reported errors: the warning
// (jobToolErrorsText), then the error lines; none when there were none.
std::vector<std::string> jobToolErrorsLog(const std::string& input, const JobResult& r);

// A file name handed to a tool: one starting with "-" gets "./" so that it
// is never read as an option.
std::string toolFileArg(const std::string& path);

// Files of a folder whose name is base + "." + any extension (the
// companions of a shapefile, a MapInfo table, a raster with its world file).
// The base is compared exactly, the extension part in any case.
std::vector<std::string> companionFiles(const std::string& dir, const std::string& base);

// Moves each entry (a file, or a result folder) into destDir under its own
// name (rename, so a result appears whole), then removes `stale` (files of
// an earlier result that the new one does not have). Before anything in
// destDir changes: a folder at a delivered name is replaced only when it
// carries kResultFolderMark, any other folder fails the job naming it; the
// existing files that would be written over or removed go to mayReplace
// (those named in `unrecorded` marked as only looking like the result's),
// and without its yes the job is skipped with nothing changed. A delivered
// folder gets the mark. A move that fails is a file-access failure naming
// the file.
JobResult deliverFiles(const std::vector<std::string>& files, const std::string& destDir,
                       const ReplaceCheck& mayReplace, const std::vector<std::string>& stale = {},
                       const std::vector<std::string>& unrecorded = {});

// Removes files; missing ones are fine. False when one could not be removed.
bool removeFiles(const std::vector<std::string>& files);

// The loop of a queue: for each job i in order, onStart(i, n) (the tab shows
// "Translating file i+1 from n"), then job(i), then onDone(i, result). A job
// that fails (or throws) is recorded, a skipped one is neither failed nor
// warned, and the loop goes on with the next.
struct BatchSummary {
    size_t total = 0;
    std::vector<size_t> failed;  // indices of failed jobs
    std::vector<size_t> warned;  // indices of finished jobs whose tool reported errors
    std::vector<size_t> skipped; // indices of jobs the user chose to skip
    bool anyFailed() const { return !failed.empty(); }
    // Records one job's result under index i.
    void add(size_t i, const JobResult& r);
};

// How a run ends: with errors when a job failed or its tool reported
// errors, with nothing translated when every job was skipped, else finished.
enum class BatchClosing { Finished, WithErrors, NothingTranslated };
BatchClosing batchClosing(const BatchSummary& s);
// The closing text of a run: kBatchFinished, kBatchWithErrors or
// nothingTranslatedText.
std::string batchClosingText(const BatchSummary& s);
BatchSummary runJobs(size_t n, const std::function<JobResult(size_t)>& job,
                     const std::function<void(size_t, size_t)>& onStart = {},
                     const std::function<void(size_t, const JobResult&)>& onDone = {});

// "Translating file 2 from 5" for job index 1 of 5.
std::string progressText(size_t index, size_t n);

} // namespace orv::wb

#pragma once
// What every batch tab of the translator shares: the job's "Output" folder
// beside its input, a private work folder inside it for intermediates, the
// judgement of a tool run (exit status 0 and every expected file written by
// this run), the move of finished results into "Output" by rename, and the
// loop over a queue in which one failing job does not stop the others.
#include "common/paths.h"
#include "common/runner.h"

#include <functional>
#include <string>
#include <vector>

namespace orv::wb {

// The texts every batch tab shows when its run starts and ends.
inline constexpr const char* kBatchStarted = "Batch Translation Started!";
inline constexpr const char* kBatchFinished = "The Translation is finished successfuly!";
inline constexpr const char* kBatchWithErrors = "Translation is Complete with Errors!";
// The refusal of an add before both coordinate systems and the format are chosen.
inline constexpr const char* kSelectCrsAndFormat =
    "Please select the Source and Target Coordinate System in addition to the Target File format!";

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
    static JobResult success() { return JobResult{true, {}, {}, {}, {}}; }
    static JobResult failure(std::string why) { return JobResult{false, std::move(why), {}, {}, {}}; }
};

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

// Runs the commands in workDir through the tool runner and judges the run:
// ok only when every command exits 0 and each expected file exists and is
// not empty. Expected files should lie in a folder that held none of them
// before (a JobWorkDir), so that a file counts only when this run wrote it.
// Error lines the tools printed on the way go into toolErrors.
JobResult runTools(const std::string& workDir, const std::vector<ToolCommand>& commands,
                   const std::vector<std::string>& expectedFiles, Preamble preamble = Preamble::Full);

// A file name handed to a tool: one starting with "-" gets "./" so that it
// is never read as an option.
std::string toolFileArg(const std::string& path);

// Files of a folder whose name is base + "." + any extension (the
// companions of a shapefile, a MapInfo table, a raster with its world file).
// The base is compared exactly, the extension part in any case.
std::vector<std::string> companionFiles(const std::string& dir, const std::string& base);

// Moves each file into destDir under its own name, replacing a file of that
// name there (rename, so a result appears whole). Stops at the first failure
// and says which file could not be moved.
JobResult deliverFiles(const std::vector<std::string>& files, const std::string& destDir);

// Removes files; missing ones are fine. False when one could not be removed.
bool removeFiles(const std::vector<std::string>& files);

// The loop of a queue: for each job i in order, onStart(i, n) (the tab shows
// "Translating file i+1 from n"), then job(i), then onDone(i, result). A job
// that fails (or throws) is recorded and the loop goes on with the next.
struct BatchSummary {
    size_t total = 0;
    std::vector<size_t> failed; // indices of failed jobs
    std::vector<size_t> warned; // indices of finished jobs whose tool reported errors
    bool anyFailed() const { return !failed.empty(); }
};
BatchSummary runJobs(size_t n, const std::function<JobResult(size_t)>& job,
                     const std::function<void(size_t, size_t)>& onStart = {},
                     const std::function<void(size_t, const JobResult&)>& onDone = {});

// "Translating file 2 from 5" for job index 1 of 5.
std::string progressText(size_t index, size_t n);

} // namespace orv::wb

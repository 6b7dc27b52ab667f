#pragma once
// GDAL utilities that have a library form (gdal_translate, gdalwarp,
// ogr2ogr) run inside the program: the command's argument list is split into
// options and file names with the library's own option parser, the options
// go to GDALTranslateOptionsNew / GDALWarpAppOptionsNew /
// GDALVectorTranslateOptionsNew unchanged, and the file names are resolved
// against the command's work folder. Errors GDAL reports while a command runs
// are caught for that command on the calling thread only, so commands may run
// on several threads at once (each with its own dataset handles).
#include "runner.h"

#include <memory>
#include <string>
#include <vector>

namespace orv {

// One command prepared for a library run.
struct InProcessCall {
    enum class Tool { Translate, Warp, VectorTranslate } tool = Tool::Translate;
    std::vector<std::string> options; // the argument list without the file names
    std::vector<std::string> files;   // the file names in command order, resolved
};

// Whether the command can run in-process, and how. Commands of other
// programs, with a standard-output file, with options only the tool's own
// main() knows (open options, update modes, --config), with option values that
// name files of the work folder, or that the library's parser refuses go as
// a process instead (where the tool reports its own message).
bool planInProcess(const ToolCommand& c, const std::string& workDir, InProcessCall& call);

// Runs a planned command. The text the tool would print for its errors and
// warnings ("ERROR 1: ...") is appended to log. Returns the exit status the
// tool would give: 0, or 1 on failure. `fallback` is set (and nothing is run)
// when the command must go as a process after all (gdalwarp into an existing
// file, whose update rules are the tool's own).
int runInProcess(const InProcessCall& call, std::string& log, bool& fallback);

// Readies GDAL for in-process runs side by side: registers the drivers, has
// each build the option lists it makes on first request (unguarded in GDAL,
// so two calls must not meet there), and sets the block cache (bytes) once;
// later calls change nothing. The cache is GDAL's one cache of the whole
// program, previews included. Called on the calling thread before the first
// in-process run.
void prepareInProcessRuns(long long cacheBytes);

} // namespace orv

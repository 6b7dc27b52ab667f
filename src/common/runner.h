#pragma once
// The one road for every external tool run. A run is a list of commands
// executed in order in a work folder; each argument reaches the tool intact
// (single-quoted in the script), never through unquoted shell text. The
// script "run.bat" (a POSIX sh script) is written into the work folder as
// the record of the run, executed, and removed again. The program's own
// current folder is never changed.
#include <functional>
#include <string>
#include <vector>

namespace orv {

struct ToolCommand {
    std::string program;            // tool name (searched on PATH) or full path
    std::vector<std::string> args;  // passed one by one, unchanged
    std::string outputFile;         // when set, the tool's standard output goes there
};

enum class Preamble {
    Full,        // tools folder, search path, data folders
    Short,       // tools folder and search path only
    FullPython,  // full, with the tools' python folder on the search path
};

struct RunResult {
    bool ok = false;
    int exitCode = -1;      // exit status of the failing command (0 when ok)
    int failedIndex = -1;   // 0-based index of the command that failed
    std::string message;    // what went wrong, for the user
    std::string log;        // what the tools printed
};

// Writes run.bat into workDir, runs it there, waits for it and removes it.
// Stops at the first command that fails.
RunResult WriteRunBat(const std::string& workDir, const std::vector<ToolCommand>& commands,
                      Preamble preamble = Preamble::Full);

// One script of a run of several.
struct RunBatch {
    std::string workDir;
    std::vector<ToolCommand> commands; // run in order, stopping at the first failure
};

// Runs independent scripts side by side (at most maxParallel at once; 0:
// one per processor), each written into its work folder as run.bat (run-<n>.bat
// when there are several), waits for all of them while pumping events in
// the calling thread, and removes the scripts. After a failure no further
// script starts; the result is that of the first failing script.
RunResult WriteRunBats(const std::vector<RunBatch>& batches, Preamble preamble = Preamble::Full,
                       int maxParallel = 0);

// Runs one program with its arguments in workDir and waits for it.
RunResult ExecCmd(const std::vector<std::string>& argv, const std::string& workDir);

// The script text WriteRunBat writes for these commands (exposed for tests).
std::string runBatText(const std::vector<ToolCommand>& commands, Preamble preamble);

// Quotes one word for sh: 'it'\''s'.
std::string shellQuote(const std::string& word);

// The tool environment of the program.
class ToolEnv {
public:
    // The tools folder: the override when set, else the folder where
    // gdal_translate is found on PATH, else "/usr/bin".
    static std::string fwtoolsdir();
    static void setOverride(const std::string& dir);
    // Sets FWTOOLS_DIR, extends PATH with the tools folder, and points
    // PROJ_LIB/PROJ_DATA, GEOTIFF_CSV and GDAL_DATA at the tools' data
    // folders only when those exist.
    static void setenv();
};

// Called between tool runs and while waiting, so a window can repaint.
void setEventPump(std::function<void()> pump);
void pumpEvents();

} // namespace orv

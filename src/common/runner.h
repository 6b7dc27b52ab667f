#pragma once
// The one road for every external tool run. A run is a list of commands
// executed in order in a work folder; each argument reaches the tool intact
// (single-quoted in the script), never through unquoted shell text. The
// script "run.bat" (a POSIX sh script) is written into the program's private
// run folder (runRecordFolder(), never beside the user's data) as the record
// of the run, and removed again afterwards. The program's own current folder
// is never changed.
//
// GDAL utilities with a library form (gdal_translate, gdalwarp, ogr2ogr) run
// inside the program on worker threads with the same argument list (see
// toolinprocess.h); every other program runs as a process from the script.
// Either way a run reads the same: exit status, failing command, the tool's
// error lines.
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
    std::string log;        // what the tools printed (also when every command ended with 0)
};

// The error lines of what tools printed, in GDAL's form "ERROR <n>: ...",
// each without a progress text run on before it. A GDAL tool may print them
// for data it could not read and still end with 0.
std::vector<std::string> toolErrorLines(const std::string& log);

// Writes run.bat into workDir, runs it there, waits for it and removes it.
// Stops at the first command that fails.
RunResult WriteRunBat(const std::string& workDir, const std::vector<ToolCommand>& commands,
                      Preamble preamble = Preamble::Full);

// One script of a run of several.
// The output size a command asks for in pixels ("-outsize W H", the last
// one); false when it names none or gives a percentage.
bool outputSize(const ToolCommand& c, long long& width, long long& height);

struct RunBatch {
    std::string workDir;
    std::vector<ToolCommand> commands; // run in order, stopping at the first failure
    int after = -1; // index of an earlier batch that must have succeeded before this one starts
    // Called on the calling thread, between event pumps, once the batch has
    // started (in the order of the batches), e.g. to show progress.
    std::function<void()> onStart;
};

// Runs independent scripts side by side (at most maxParallel at once; 0:
// one per processor), each recorded as run.bat (run-<n>.bat when there are
// several) and run in its work folder, waits for all of them while pumping
// events in the calling thread, and removes the records. A batch with `after`
// set starts once that batch has succeeded. After a failure no further batch
// starts; the result is that of the first failing batch.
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

// How tool commands with a library form are run: inside the program (the
// default) or as processes like every other tool. The environment variable
// ORV_TOOL_ROAD=process chooses the process road at start.
enum class ToolRoad { InProcess, Process };
void setToolRoad(ToolRoad road);
ToolRoad toolRoad();

// The program's private folder for the script records of its runs: made on
// first use under an unguessable name, mode 0700, in <cache>/orvanta/runs,
// or in the temporary folder when that is not the program's own (another
// user's, a link, open to others, not writable). Checked at every use: a
// folder that is no longer the user's own, or is reached through a link, is
// not used and another is made. Records of instances that no longer run are
// cleared out when the next one starts. "" when no folder can be made; why
// then names each folder tried and what is wrong with it.
std::string runRecordFolder(std::string& why);
std::string runRecordFolder();

// Writes a script record as the new file `name` in folder, which must be a
// folder of the program's own (a real folder of the user's that no one else
// may write in): never through a link, never into a file already there (a
// FIFO, a link, an older file). False, with why naming the folder or file
// and the reason, when refused.
bool writeScriptRecord(const std::string& folder, const std::string& name, const std::string& text,
                       std::string& why);

// Where a run's private work folders (WorkFolder) go: the run record folder,
// or the temporary folder when that cannot be made. Intermediates never go
// beside the user's data.
std::string privateWorkRoot();

// Removes from root (the parent of such folders, a folder of the program's
// own) the record folders of program instances that no longer run, as far
// as they are the user's: links inside them are removed, never followed, and
// another user's entries stay. runRecordFolder does this on first use.
void clearStaleRecords(const std::string& root);

// Called between tool runs and while waiting, so a window can repaint.
void setEventPump(std::function<void()> pump);
// The pump set now (empty when none).
std::function<void()> eventPump();
void pumpEvents();

} // namespace orv

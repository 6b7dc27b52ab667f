#include "runner.h"
#include "paths.h"
#include "toolinprocess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orv {

namespace {
// The temporary folder: TMPDIR when it names a folder, else /tmp.
std::string tempRoot() {
    const char* t = ::getenv("TMPDIR");
    return t && *t && DirExists(t) ? std::string(t) : std::string("/tmp");
}

std::function<void()>& pumpFn() {
    static std::function<void()> fn;
    return fn;
}
std::string& toolsOverride() {
    static std::string dir;
    return dir;
}

std::string findOnPath(const std::string& prog) {
    const char* path = ::getenv("PATH");
    if (!path) return "";
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty()) continue;
        std::string cand = joinPath(dir, prog);
        if (::access(cand.c_str(), X_OK) == 0) return cand;
    }
    return "";
}

// The block cache of in-process runs: enough for the windows being read,
// fixed whatever the raster's size.
constexpr long long kInProcessCacheBytes = 64LL * 1024 * 1024;

// Output pixels in the making at once. A writer may hold a whole output
// image (a 4096 x 4096 JPEG chunk adds about 40 MiB to the peak), so side by
// side batches are admitted while their largest outputs fit this sum; a
// batch larger than it runs alone. Five chunks of 4096 x 4096 pixels, so the
// nine chunks of a 10,000-pixel square are cut in two rounds.
constexpr long long kPixelsInFlight = 5LL * 4096 * 4096;

// The largest output of a batch's commands; 0 when none says.
long long batchPixels(const RunBatch& b) {
    long long most = 0, w = 0, h = 0;
    for (const ToolCommand& c : b.commands)
        if (outputSize(c, w, h)) most = std::max(most, w * h);
    return most;
}

std::string readTail(const std::string& path, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    if (s.size() > maxBytes) s = s.substr(s.size() - maxBytes);
    return s;
}

// A tool's progress ("0...10...") runs on into its error line: the line
// from "ERROR" on.
std::string withoutProgress(std::string line) {
    const size_t err = line.find("ERROR");
    if (err != std::string::npos && line.find_first_not_of("0123456789.") == err) line.erase(0, err);
    return line;
}

// The lines a user should see from a tool's output: its error lines, else
// the last few lines.
std::string errorSummary(const std::string& log) {
    std::istringstream in(log);
    std::string line, errors, last;
    std::vector<std::string> tail;
    bool afterFailure = false; // the GDAL tools' "FAILURE:" says what on its next line
    while (std::getline(in, line)) {
        if (line.rfind("ORVFAILED ", 0) == 0) continue;
        line = withoutProgress(line);
        if (line.find("ERROR") != std::string::npos || line.find("rror") != std::string::npos || afterFailure ||
            line.rfind("FAILURE", 0) == 0)
            errors += line + "\n";
        afterFailure = line.rfind("FAILURE", 0) == 0 && line.find(':') == line.size() - 1;
        tail.push_back(line);
        if (tail.size() > 3) tail.erase(tail.begin());
    }
    if (!errors.empty()) return errors;
    for (auto& l : tail) last += l + "\n";
    return last;
}

// Starts argv in workDir with stdout and stderr into logPath; returns the
// process id, or -1 (with startError) when it could not be started.
pid_t spawnChild(const std::vector<std::string>& argv, const std::string& workDir, const std::string& logPath,
                 std::string& startError) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        startError = std::strerror(rc);
        return -1;
    }
    return pid;
}

// Exit status of a wait status (128 + signal when killed).
int exitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Spawns argv in workDir with stdout and stderr into logPath; waits while
// pumping events. Returns the exit status (128 + signal when killed), or
// -1 when the program could not be started.
int spawnAndWait(const std::vector<std::string>& argv, const std::string& workDir, const std::string& logPath,
                 std::string& startError) {
    pid_t pid = spawnChild(argv, workDir, logPath, startError);
    if (pid < 0) return -1;
    int status = 0;
    unsigned sleepUs = 1000;
    for (;;) {
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) return -1;
        pumpEvents();
        ::usleep(sleepUs);
        if (sleepUs < 20000) sleepUs *= 2;
    }
    return exitStatus(status);
}

// A new file for what a tool prints, in the program's private folder.
std::string makeLogPath() {
    std::string t = joinPath(privateWorkRoot(), "orv-run-XXXXXX");
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) return "/dev/null";
    ::close(fd);
    return std::string(buf.data());
}

// Fills r with what went wrong in a script run of these commands.
void scriptFailure(RunResult& r, int status, const std::vector<ToolCommand>& commands, const std::string& startError) {
    r.ok = false;
    r.exitCode = status;
    // The script names the failing command on its last "ORVFAILED" line.
    size_t pos = r.log.rfind("ORVFAILED ");
    if (r.failedIndex < 0 && pos != std::string::npos) r.failedIndex = std::atoi(r.log.c_str() + pos + 10);
    if (status < 0) {
        r.message = "The tool run could not be started: " + startError;
    } else if (r.failedIndex >= 0 && r.failedIndex < static_cast<int>(commands.size())) {
        r.message = commands[static_cast<size_t>(r.failedIndex)].program + " failed (exit status " +
                    std::to_string(status) + ")";
        std::string summary = errorSummary(r.log);
        if (!summary.empty()) r.message += ":\n" + summary;
    } else {
        r.message = "The tool run failed (exit status " + std::to_string(status) + ")";
    }
}

std::string commandText(const ToolCommand& c) {
    std::string s = shellQuote(c.program);
    for (auto& a : c.args) s += " " + shellQuote(a);
    return s;
}
} // namespace

std::vector<std::string> toolErrorLines(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        line = withoutProgress(line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // GDAL's form: "ERROR <number>: <text>".
        if (line.rfind("ERROR ", 0) != 0) continue;
        const size_t digits = line.find_first_not_of("0123456789", 6);
        if (digits > 6 && digits != std::string::npos && line[digits] == ':') out.push_back(line);
    }
    return out;
}

void setEventPump(std::function<void()> pump) { pumpFn() = std::move(pump); }
std::function<void()> eventPump() { return pumpFn(); }

void pumpEvents() {
    if (pumpFn()) pumpFn()();
}

std::string shellQuote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += "'";
    return out;
}

std::string ToolEnv::fwtoolsdir() {
    if (!toolsOverride().empty()) return toolsOverride();
    std::string found = findOnPath("gdal_translate");
    if (!found.empty()) return GetDir(found);
    return "/usr/bin";
}

void ToolEnv::setOverride(const std::string& dir) { toolsOverride() = dir; }

void ToolEnv::setenv() {
    const std::string dir = fwtoolsdir();
    ::setenv("FWTOOLS_DIR", dir.c_str(), 1);
    const char* path = ::getenv("PATH");
    std::string p = path ? path : "";
    bool present = false;
    {
        std::stringstream ss(p);
        std::string part;
        while (std::getline(ss, part, ':'))
            if (part == dir) present = true;
    }
    if (!present) {
        p = p.empty() ? dir : p + ":" + dir;
        ::setenv("PATH", p.c_str(), 1);
    }
    const std::string projLib = joinPath(dir, "proj_lib");
    if (DirExists(projLib)) {
        ::setenv("PROJ_LIB", projLib.c_str(), 1);
        ::setenv("PROJ_DATA", projLib.c_str(), 1);
    }
    const std::string data = joinPath(dir, "data");
    if (DirExists(data)) {
        ::setenv("GEOTIFF_CSV", data.c_str(), 1);
        ::setenv("GDAL_DATA", data.c_str(), 1);
    }
}

std::string runBatText(const std::vector<ToolCommand>& commands, Preamble preamble) {
    std::string s;
    s += "#!/bin/sh\n";
    s += "FWTOOLS_DIR=" + shellQuote(ToolEnv::fwtoolsdir()) + "; export FWTOOLS_DIR\n";
    if (preamble == Preamble::FullPython)
        s += "PATH=\"$PATH:$FWTOOLS_DIR:$FWTOOLS_DIR/python\"; export PATH\n";
    else
        s += "PATH=\"$PATH:$FWTOOLS_DIR\"; export PATH\n";
    if (preamble != Preamble::Short) {
        s += "if [ -d \"$FWTOOLS_DIR/proj_lib\" ]; then PROJ_LIB=\"$FWTOOLS_DIR/proj_lib\"; export PROJ_LIB; fi\n";
        s += "if [ -d \"$FWTOOLS_DIR/data\" ]; then GEOTIFF_CSV=\"$FWTOOLS_DIR/data\"; export GEOTIFF_CSV; fi\n";
        s += "if [ -d \"$FWTOOLS_DIR/data\" ]; then GDAL_DATA=\"$FWTOOLS_DIR/data\"; export GDAL_DATA; fi\n";
        s += "# CPL_DEBUG=ON; export CPL_DEBUG\n";
    }
    s += "orv_fail() { orv_status=$?; echo \"ORVFAILED $1 $orv_status\" >&2; exit \"$orv_status\"; }\n";
    for (size_t i = 0; i < commands.size(); ++i) {
        s += commandText(commands[i]);
        if (!commands[i].outputFile.empty()) s += " > " + shellQuote(commands[i].outputFile);
        s += " || orv_fail " + std::to_string(i) + "\n";
    }
    return s;
}

namespace {

// Why a folder of the program's own may not be used, from its lstat: ""
// when it is a real folder (no link) of this user's that no one else may
// write in.
std::string ownFolderFault(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users may write in it";
    return "";
}

std::string ownFolderFault(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    return ownFolderFault(st);
}

// "<path>: <why>" when path is no folder of the program's own.
std::string folderProblem(const std::string& path, const std::string& fault) {
    return fault.empty() ? std::string() : path + ": " + fault;
}

// Makes a folder of the program's own (0700) when it is missing; "" when it
// may be used, else what is wrong with it.
std::string ownFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return folderProblem(path, std::strerror(errno));
    return folderProblem(path, ownFolderFault(path));
}

// The names of instance folders in the temporary folder start with this.
std::string tempRecordPrefix() { return "orvanta-runs-" + std::to_string(::geteuid()) + "-"; }

// The user's cache folder; "" when neither XDG_CACHE_HOME nor HOME names one.
std::string cacheHome() {
    if (const char* x = ::getenv("XDG_CACHE_HOME"); x && *x == '/') return x;
    if (const char* h = ::getenv("HOME"); h && *h == '/') return joinPath(h, ".cache");
    return "";
}

// The instance's record folder as it was chosen.
struct RecordFolder {
    std::mutex m;
    std::string dir;  // "" before the first choice and when none could be made
    std::string root; // the program's folder that holds dir; "" when dir lies in the temporary folder
    bool atExitSet = false;
};
RecordFolder& recordFolder() {
    static RecordFolder f;
    return f;
}

// A new folder of this instance's in parent, under an unguessable name
// (prefix, process id, random part), mode 0700; "" with why when none can be
// made there.
std::string makeInstanceFolder(const std::string& parent, const std::string& prefix, std::string& why) {
    const std::string t = joinPath(parent, prefix + std::to_string(::getpid()) + "-XXXXXX");
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
        why = folderProblem(parent, std::strerror(errno));
        return "";
    }
    const std::string dir = buf.data();
    why = folderProblem(dir, ownFolderFault(dir));
    return why.empty() ? dir : "";
}

void clearStale(const std::string& dir, const std::string& prefix, bool ownDir);

// Chooses the instance's record folder: in <cache>/orvanta/runs when that is
// the program's own, else in the temporary folder; records of ended
// instances are cleared from both first. "" with why (each folder tried and
// what is wrong with it) when neither will do.
std::string chooseRecordFolder(std::string& root, std::string& why) {
    std::vector<std::string> problems;
    const std::string tmp = tempRoot();
    clearStale(tmp, tempRecordPrefix(), false);
    if (const std::string cache = cacheHome(); !cache.empty()) {
        const std::string program = joinPath(cache, "orvanta"), runs = joinPath(program, "runs");
        ::mkdir(cache.c_str(), 0700); // the user's own cache folder, when there is none yet
        std::string fault = ownFolder(program);
        if (fault.empty()) fault = ownFolder(runs);
        if (fault.empty()) {
            clearStaleRecords(runs);
            const std::string dir = makeInstanceFolder(runs, "", fault);
            if (!dir.empty()) {
                root = runs;
                return dir;
            }
        }
        problems.push_back(fault);
    }
    std::string fault;
    const std::string dir = makeInstanceFolder(tmp, tempRecordPrefix(), fault);
    if (!dir.empty()) {
        root.clear();
        return dir;
    }
    problems.push_back(fault);
    why = "No private run folder can be made:";
    for (const std::string& p : problems) why += "\n" + p;
    return "";
}

} // namespace

bool writeScriptRecord(const std::string& folder, const std::string& name, const std::string& text,
                       std::string& why) {
    const std::string path = joinPath(folder, name);
    if (const std::string fault = ownFolderFault(folder); !fault.empty()) {
        why = "The run folder " + folder + " is not used: " + fault;
        return false;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (dir < 0 || ::fstat(dir, &st) != 0 || !ownFolderFault(st).empty()) {
        why = "The run folder " + folder + " is not used: " +
              (dir < 0 ? std::string(std::strerror(errno)) : ownFolderFault(st));
        if (dir >= 0) ::close(dir);
        return false;
    }
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(dir);
    if (fd < 0) {
        why = "Cannot write the script " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const int writeErr = done < text.size() ? errno : 0;
    if (::close(fd) != 0 || writeErr) {
        why = "Cannot write the script " + path + ": " + std::strerror(writeErr ? writeErr : errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

namespace {
// What is wrong with running the script now: "" when it is still a plain
// file of the user's in a folder of the program's own.
std::string scriptFault(const std::string& script) {
    const std::string folder = GetDir(script);
    if (const std::string fault = ownFolderFault(folder); !fault.empty())
        return "The run folder " + folder + " is not used: " + fault;
    struct stat st;
    if (::lstat(script.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return "The script " + script + " is no longer the one written; it is not run";
    return "";
}

std::atomic<int> recordSerial{0};

std::atomic<int>& roadFlag() {
    static std::atomic<int> road{[] {
        const char* e = ::getenv("ORV_TOOL_ROAD");
        return e && std::string(e) == "process" ? static_cast<int>(ToolRoad::Process)
                                                : static_cast<int>(ToolRoad::InProcess);
    }()};
    return road;
}

// What one batch left behind.
struct BatchOutcome {
    int status = 0;          // 0, the failing command's exit status, or -1 (not started)
    int failedIndex = -1;
    std::string log;
    std::string startError;
};

int waitChild(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t w = ::waitpid(pid, &status, 0);
        if (w == pid) return exitStatus(status);
        if (w < 0 && errno != EINTR) return -1;
    }
}

// Runs argv in workDir to the end on the calling thread.
int runProcess(const std::vector<std::string>& argv, const std::string& workDir, std::string& log,
               std::string& startError) {
    const std::string logPath = makeLogPath();
    pid_t pid = spawnChild(argv, workDir, logPath, startError);
    int status = pid < 0 ? -1 : waitChild(pid);
    if (pid < 0 && startError.empty()) startError = "lost the tool process";
    log += readTail(logPath, 64 * 1024);
    if (logPath != "/dev/null") std::remove(logPath.c_str());
    return status;
}

// Runs one batch on the calling (worker) thread: in-process when every
// command has a library form and that road is chosen, else as its script.
// folder is the run's record folder ("" with why when there is none).
BatchOutcome runBatch(const RunBatch& b, const std::string& folder, const std::string& name, std::string why,
                      Preamble preamble, bool inProcess) {
    BatchOutcome o;
    std::vector<InProcessCall> calls(b.commands.size());
    for (size_t i = 0; inProcess && i < b.commands.size(); ++i)
        inProcess = planInProcess(b.commands[i], b.workDir, calls[i]);
    const std::string script = folder.empty() ? std::string() : joinPath(folder, name);
    const bool recorded = !folder.empty() && writeScriptRecord(folder, name, runBatText(b.commands, preamble), why);
    if (!inProcess) {
        // The script is checked again just before it runs.
        if (recorded) why = scriptFault(script);
        if (!recorded || !why.empty()) {
            if (recorded) std::remove(script.c_str());
            o.status = -1;
            o.startError = why;
            return o;
        }
        o.status = runProcess({"/bin/sh", script}, b.workDir, o.log, o.startError);
        // scriptFailure reads the failing command from the script's log.
    } else {
        for (size_t i = 0; i < calls.size(); ++i) {
            bool fallback = false;
            int status = runInProcess(calls[i], o.log, fallback);
            if (fallback) {
                std::vector<std::string> argv{b.commands[i].program};
                argv.insert(argv.end(), b.commands[i].args.begin(), b.commands[i].args.end());
                status = runProcess(argv, b.workDir, o.log, o.startError);
                if (status < 0) status = 127;
            }
            if (status != 0) {
                o.status = status;
                o.failedIndex = static_cast<int>(i);
                break;
            }
        }
    }
    if (recorded) std::remove(script.c_str());
    return o;
}

// The pool behind WriteRunBat and WriteRunBats: up to maxParallel worker
// threads take the batches in order (a batch with `after` once that one has
// succeeded); the calling thread pumps events until all are done.
RunResult runBatches(const std::vector<RunBatch>& batches, Preamble preamble, int maxParallel) {
    RunResult r;
    r.ok = true;
    r.exitCode = 0;
    if (batches.empty()) return r;
    // A batch can only wait for one before it; any other wait would never end
    // and leave the batch unrun.
    for (size_t i = 0; i < batches.size(); ++i)
        if (batches[i].after >= static_cast<int>(i)) {
            r.ok = false;
            r.exitCode = -1;
            r.message = "Batch " + std::to_string(i) + " waits for batch " + std::to_string(batches[i].after) +
                        ", which does not come before it; nothing was run.";
            return r;
        }
    if (maxParallel <= 0) maxParallel = static_cast<int>(std::thread::hardware_concurrency());
    if (maxParallel <= 0) maxParallel = 4;
    const bool inProcess = toolRoad() == ToolRoad::InProcess;
    if (inProcess) prepareInProcessRuns(kInProcessCacheBytes);

    std::string why;
    std::string folder = runRecordFolder(why);
    if (!folder.empty()) {
        folder = joinPath(folder, std::to_string(++recordSerial));
        if (::mkdir(folder.c_str(), 0700) != 0) {
            why = "Cannot make the run folder " + folder + ": " + std::strerror(errno);
            folder.clear();
        }
    }

    enum State { Waiting, Running, Done, Failed };
    const size_t n = batches.size();
    std::vector<State> state(n, Waiting);
    std::vector<BatchOutcome> outcome(n);
    std::vector<long long> pixels(n);
    for (size_t i = 0; i < n; ++i) pixels[i] = batchPixels(batches[i]);
    long long inFlight = 0;
    std::mutex m;
    std::condition_variable changed;
    bool failed = false;
    size_t finishedWorkers = 0;

    auto startable = [&](size_t i, bool running) {
        const int a = batches[i].after;
        if (state[i] != Waiting) return false;
        if (a >= 0 && state[static_cast<size_t>(a)] != Done) return false;
        return !running || inFlight + pixels[i] <= kPixelsInFlight;
    };
    auto worker = [&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            size_t pick = n;
            bool running = false;
            for (size_t i = 0; i < n && !failed; ++i)
                if (state[i] == Running) running = true;
            for (size_t i = 0; i < n && !failed && pick == n; ++i)
                if (startable(i, running)) pick = i;
            if (pick == n) {
                if (failed || !running) break;
                changed.wait(lock);
                continue;
            }
            state[pick] = Running;
            inFlight += pixels[pick];
            lock.unlock();
            const std::string name = n == 1 ? "run.bat" : "run-" + std::to_string(pick) + ".bat";
            BatchOutcome o = runBatch(batches[pick], folder, name, why, preamble, inProcess);
            lock.lock();
            outcome[pick] = std::move(o);
            inFlight -= pixels[pick];
            state[pick] = outcome[pick].status == 0 ? Done : Failed;
            if (state[pick] == Failed) failed = true;
            changed.notify_all();
        }
        ++finishedWorkers;
        changed.notify_all();
    };

    // Start hooks run here, in batch order, for every batch that has left
    // the waiting state.
    size_t announced = 0;
    auto announce = [&](std::unique_lock<std::mutex>& lock) {
        while (announced < n && state[announced] != Waiting) {
            const size_t i = announced++;
            if (!batches[i].onStart) continue;
            lock.unlock();
            batches[i].onStart();
            lock.lock();
        }
    };
    const size_t workers = std::min(n, static_cast<size_t>(maxParallel));
    std::vector<std::thread> pool;
    for (size_t i = 0; i < workers; ++i) pool.emplace_back(worker);
    {
        std::unique_lock<std::mutex> lock(m);
        while (finishedWorkers < workers) {
            announce(lock);
            lock.unlock();
            pumpEvents();
            lock.lock();
            if (finishedWorkers < workers) changed.wait_for(lock, std::chrono::milliseconds(10));
        }
        announce(lock); // batches that started and ended since the last pass
    }
    for (auto& t : pool) t.join();
    if (!folder.empty()) ::rmdir(folder.c_str());
    pumpEvents();

    // What the tools printed, batch by batch: a tool may report errors and
    // still end with 0.
    for (size_t i = 0; i < n; ++i) r.log += outcome[i].log;
    for (size_t i = 0; i < n; ++i) {
        if (state[i] != Failed) continue;
        const BatchOutcome& o = outcome[i];
        r.log = o.log;
        r.failedIndex = o.failedIndex;
        scriptFailure(r, o.status, batches[i].commands, o.startError);
        break;
    }
    return r;
}

} // namespace

bool outputSize(const ToolCommand& c, long long& width, long long& height) {
    bool found = false;
    for (size_t i = 0; i + 2 < c.args.size(); ++i)
        if (c.args[i] == "-outsize") {
            const std::string& w = c.args[i + 1];
            const std::string& h = c.args[i + 2];
            found = w.find('%') == std::string::npos && h.find('%') == std::string::npos;
            width = std::atoll(w.c_str());
            height = std::atoll(h.c_str());
        }
    return found && width > 0 && height > 0;
}

void setToolRoad(ToolRoad road) { roadFlag() = static_cast<int>(road); }

ToolRoad toolRoad() { return static_cast<ToolRoad>(roadFlag().load()); }

namespace {
// The names in the folder open as fd.
std::vector<std::string> entryNames(int fd) {
    std::vector<std::string> names;
    const int copy = ::dup(fd);
    DIR* d = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!d) {
        if (copy >= 0) ::close(copy);
        return names;
    }
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    ::closedir(d);
    return names;
}

// Removes name from the folder open as parent, with everything in it, as
// far as it belongs to this user: links are removed, never followed; another
// user's entries stay (and so does every folder above them).
void removeOwnTree(int parent, const std::string& name) {
    struct stat st;
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid()) return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino && opened.st_uid == st.st_uid)
        for (const std::string& n : entryNames(fd)) removeOwnTree(fd, n);
    ::close(fd);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// The process id in an instance folder's name: prefix, then the id, then
// nothing or "-" and a random part; 0 for any other name.
pid_t recordOwner(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    const size_t end = rest.find_first_not_of("0123456789");
    const std::string digits = rest.substr(0, end);
    if (digits.empty() || digits.size() > 9) return 0;
    if (end != std::string::npos && (rest[end] != '-' || end + 1 == rest.size())) return 0;
    return static_cast<pid_t>(std::atol(digits.c_str()));
}

// Removes from dir the instance folders (named with prefix) of this user's
// instances that no longer run. ownDir: dir must be a folder of the
// program's own, else nothing is touched.
void clearStale(const std::string& dir, const std::string& prefix, bool ownDir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && (!ownDir || ownFolderFault(st).empty())) {
        for (const std::string& name : entryNames(fd)) {
            const pid_t pid = recordOwner(name, prefix);
            if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
            removeOwnTree(fd, name);
        }
    }
    ::close(fd);
}
} // namespace

void clearStaleRecords(const std::string& root) { clearStale(root, "", true); }

std::string runRecordFolder(std::string& why) {
    RecordFolder& f = recordFolder();
    std::lock_guard<std::mutex> lock(f.m);
    why.clear();
    if (!f.atExitSet) {
        f.atExitSet = true;
        // The folder goes with the program (it is empty between runs).
        std::atexit([] { ::rmdir(recordFolder().dir.c_str()); });
    }
    if (!f.dir.empty()) {
        // A cache cleaner may take the folder away while the program runs:
        // it is made again under its name rather than fail every later run.
        struct stat st;
        if (::lstat(f.dir.c_str(), &st) != 0 && errno == ENOENT && (f.root.empty() || ownFolderFault(f.root).empty()))
            ::mkdir(f.dir.c_str(), 0700);
        // Checked at every use; a folder that fails is left for a new one.
        if (ownFolderFault(f.dir).empty() && (f.root.empty() || ownFolderFault(f.root).empty())) return f.dir;
    }
    f.dir = chooseRecordFolder(f.root, why);
    return f.dir;
}

std::string runRecordFolder() {
    std::string why;
    return runRecordFolder(why);
}

std::string privateWorkRoot() {
    const std::string records = runRecordFolder();
    return records.empty() ? tempRoot() : records;
}

RunResult WriteRunBat(const std::string& workDir, const std::vector<ToolCommand>& commands, Preamble preamble) {
    return runBatches({RunBatch{workDir, commands}}, preamble, 1);
}

RunResult WriteRunBats(const std::vector<RunBatch>& batches, Preamble preamble, int maxParallel) {
    return runBatches(batches, preamble, maxParallel);
}

RunResult ExecCmd(const std::vector<std::string>& argv, const std::string& workDir) {
    RunResult r;
    if (argv.empty()) {
        r.message = "Nothing to run";
        return r;
    }
    const std::string logPath = makeLogPath();
    std::string startError;
    int status = spawnAndWait(argv, workDir, logPath, startError);
    r.log = readTail(logPath, 64 * 1024);
    if (logPath != "/dev/null") std::remove(logPath.c_str());
    r.exitCode = status;
    r.ok = status == 0;
    if (status < 0) r.message = argv[0] + " could not be started: " + startError;
    else if (status != 0) {
        r.failedIndex = 0;
        r.message = argv[0] + " failed (exit status " + std::to_string(status) + ")";
        std::string summary = errorSummary(r.log);
        if (!summary.empty()) r.message += ":\n" + summary;
    }
    return r;
}

} // namespace orv

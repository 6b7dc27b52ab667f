#include "runner.h"
#include "paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orv {

namespace {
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

std::string readTail(const std::string& path, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    if (s.size() > maxBytes) s = s.substr(s.size() - maxBytes);
    return s;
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
        // A tool's progress ("0...10...") runs on into its error line.
        const size_t err = line.find("ERROR");
        if (err != std::string::npos && line.find_first_not_of("0123456789.") == err) line.erase(0, err);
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
    posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

std::string makeLogPath() {
    const char* tmp = ::getenv("TMPDIR");
    std::string t = joinPath(tmp && *tmp ? tmp : "/tmp", "orv-run-XXXXXX");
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
    if (pos != std::string::npos) r.failedIndex = std::atoi(r.log.c_str() + pos + 10);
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

void setEventPump(std::function<void()> pump) { pumpFn() = std::move(pump); }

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

RunResult WriteRunBat(const std::string& workDir, const std::vector<ToolCommand>& commands, Preamble preamble) {
    RunResult r;
    const std::string bat = joinPath(workDir, "run.bat");
    {
        std::ofstream out(bat, std::ios::binary | std::ios::trunc);
        if (!out) {
            r.message = "Cannot write run.bat in the folder " + workDir;
            return r;
        }
        out << runBatText(commands, preamble);
        if (!out) {
            r.message = "Cannot write run.bat in the folder " + workDir;
            return r;
        }
    }
    pumpEvents();
    const std::string logPath = makeLogPath();
    std::string startError;
    int status = spawnAndWait({"/bin/sh", "run.bat"}, workDir, logPath, startError);
    pumpEvents();
    r.log = readTail(logPath, 64 * 1024);
    if (logPath != "/dev/null") std::remove(logPath.c_str());
    std::remove(bat.c_str());
    pumpEvents();
    if (status == 0) {
        r.ok = true;
        r.exitCode = 0;
        return r;
    }
    scriptFailure(r, status, commands, startError);
    return r;
}

RunResult WriteRunBats(const std::vector<RunBatch>& batches, Preamble preamble, int maxParallel) {
    RunResult r;
    r.ok = true;
    r.exitCode = 0;
    if (maxParallel <= 0) maxParallel = static_cast<int>(std::thread::hardware_concurrency());
    if (maxParallel <= 0) maxParallel = 4;
    struct Running {
        size_t index;
        pid_t pid;
        std::string script, log;
    };
    std::vector<Running> running;
    size_t next = 0;
    bool failed = false;
    size_t failedBatch = batches.size();
    auto finish = [&](const Running& run, int status, const std::string& startError) {
        RunResult one;
        one.log = run.log.empty() ? "" : readTail(run.log, 64 * 1024);
        if (!run.log.empty() && run.log != "/dev/null") std::remove(run.log.c_str());
        std::remove(run.script.c_str());
        if (status == 0) return;
        failed = true;
        if (run.index >= failedBatch) return;
        failedBatch = run.index;
        scriptFailure(one, status, batches[run.index].commands, startError);
        r = one;
    };
    while ((next < batches.size() && !failed) || !running.empty()) {
        while (next < batches.size() && !failed && static_cast<int>(running.size()) < maxParallel) {
            const RunBatch& b = batches[next];
            const std::string name = batches.size() == 1 ? "run.bat" : "run-" + std::to_string(next) + ".bat";
            Running run{next++, -1, joinPath(b.workDir, name), ""};
            std::ofstream out(run.script, std::ios::binary | std::ios::trunc);
            out << runBatText(b.commands, preamble);
            out.close();
            if (!out) {
                finish(run, -1, "cannot write " + run.script);
                continue;
            }
            run.log = makeLogPath();
            std::string startError;
            run.pid = spawnChild({"/bin/sh", name}, b.workDir, run.log, startError);
            if (run.pid < 0) {
                finish(run, -1, startError);
                continue;
            }
            running.push_back(run);
        }
        bool reaped = false;
        for (size_t i = 0; i < running.size();) {
            int status = 0;
            pid_t w = ::waitpid(running[i].pid, &status, WNOHANG);
            if (w == running[i].pid || (w < 0 && errno != EINTR)) {
                Running done = running[i];
                running.erase(running.begin() + static_cast<long>(i));
                finish(done, w < 0 ? -1 : exitStatus(status), w < 0 ? "lost the tool process" : "");
                reaped = true;
            } else {
                ++i;
            }
        }
        pumpEvents();
        if (!reaped) ::usleep(2000);
    }
    return r;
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

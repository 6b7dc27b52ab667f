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
    while (std::getline(in, line)) {
        if (line.rfind("ORVFAILED ", 0) == 0) continue;
        if (line.find("ERROR") != std::string::npos || line.find("rror") != std::string::npos) errors += line + "\n";
        tail.push_back(line);
        if (tail.size() > 3) tail.erase(tail.begin());
    }
    if (!errors.empty()) return errors;
    for (auto& l : tail) last += l + "\n";
    return last;
}

// Spawns argv in workDir with stdout and stderr into logPath; waits while
// pumping events. Returns the exit status (128 + signal when killed), or
// -1 when the program could not be started.
int spawnAndWait(const std::vector<std::string>& argv, const std::string& workDir, const std::string& logPath,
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
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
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

/*
 * Runs programs for the converter's tests and builds their input files byte by byte. A program is
 * started through spawn with its output going to temporary files or a pipe; finish then waits for
 * it, turns its end into one exit code, reads the files back and deletes them. The piped variant
 * hands its process to the same finish and adds what came through the pipe. The shapefile builders
 * return byte strings that nest: contents go into records, and writeShapefile joins the records
 * and derives the matching index and header lengths.
 */
#include "drovik_fixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace dvtest {

TempDir::TempDir() {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/drovik_test_XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // With the error code argument a failed removal is ignored instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so callers can poll for text before
    // the file exists, but cannot tell a missing file from an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) {
    struct stat st;
    // stat follows links: a link whose target is gone counts as absent, and a folder counts as
    // existing.
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    // Directory order is unspecified; sorting lets two listings be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> temporaryLeftovers(const std::string& dir, const std::string& dxfName) {
    std::vector<std::string> found;
    // The size test demands at least one character after the separator and keeps the index below
    // in range. For "a.dxf", "a.dxf.x" matches, but "a.dxf" and "a.dxf." do not.
    for (const std::string& n : listDir(dir))
        if (n.size() > dxfName.size() + 1 && n.compare(0, dxfName.size(), dxfName) == 0 &&
            (n[dxfName.size()] == '.' || n[dxfName.size()] == '~'))
            found.push_back(n);
    return found;
}

namespace {

// Starts argv in cwd with its standard output and error on the given
// descriptors (closed here); the process id, or -1.
int spawn(const std::vector<std::string>& argv, const std::string& cwd, int outFd, int errFd) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    // The folder changes in the child only; the test's own current folder stays.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // A name without a slash is looked up in PATH, which is how "prlimit" or "true" can be
    // started. The call returns an error number directly, not through errno.
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The descriptors are closed even when the start failed. For a pipe this matters further:
    // while the parent held the write end, reading would never reach end of file.
    close(outFd);
    close(errFd);
    return pid;
}

}  // namespace

Started start(const std::vector<std::string>& argv, const std::string& cwd) {
    Started s;
    char outName[] = "/tmp/drovik_out_XXXXXX";
    char errName[] = "/tmp/drovik_err_XXXXXX";
    int outFd = mkstemp(outName), errFd = mkstemp(errName);
    s.outFile = outName;
    s.errFile = errName;
    s.pid = spawn(argv, cwd, outFd, errFd);
    return s;
}

RunResult finish(const Started& s, int timeoutSec) {
    RunResult r;
    // A program that could not be started has pid -1 and keeps the default exit code -1, the same
    // as one killed at the time limit.
    if (s.pid > 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec);
        int status = 0;
        for (;;) {
            pid_t w = waitpid(s.pid, &status, WNOHANG);
            if (w == s.pid) {
                // A death by signal is reported as a shell does: SIGINT, number 2, gives 130.
                r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(s.pid, SIGKILL);
                // The blocking wait collects the killed process, so no zombie stays behind.
                waitpid(s.pid, &status, 0);
                r.exitCode = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    r.out = readFile(s.outFile);
    r.err = readFile(s.errFile);
    // The files are gone after this, so finish can be called only once for a start.
    unlink(s.outFile.c_str());
    unlink(s.errFile.c_str());
    return r;
}

PipedRun startPiped(const std::vector<std::string>& argv, const std::string& cwd, bool reader) {
    PipedRun r;
    char errName[] = "/tmp/drovik_err_XXXXXX";
    int errFd = mkstemp(errName);
    r.errFile = errName;
    int fds[2];
    // Close-on-exec keeps the child from inheriting the read end. Otherwise the child itself would
    // count as a reader, and a write after the parent closed its end would not raise SIGPIPE.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (!reader) ::close(fds[0]);
    r.pid = spawn(argv, cwd, fds[1], errFd);
    r.outFd = reader ? fds[0] : -1;
    // Non-blocking reads let readPipe keep its time limit. The write end has its own flags, so the
    // child's writes still block as usual.
    if (r.outFd >= 0) fcntl(r.outFd, F_SETFL, O_NONBLOCK);
    return r;
}

void readPipe(PipedRun& r, int timeoutMs) {
    if (r.outFd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        char buf[4096];
        const ssize_t n = ::read(r.outFd, buf, sizeof buf);
        if (n > 0) {
            r.out.append(buf, size_t(n));
            continue;
        }
        // Zero means that every write end is closed. EAGAIN means that the pipe is empty but still
        // open, so it is tried again until the deadline, which is not checked while data keeps
        // arriving.
        if (n == 0 || (errno != EAGAIN && errno != EINTR) || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

RunResult finishPiped(PipedRun& r, int timeoutSec) {
    Started s;
    s.pid = r.pid;
    s.errFile = r.errFile;
    char outName[] = "/tmp/drovik_out_XXXXXX";
    ::close(mkstemp(outName));
    // finish reads and deletes an output file, so it gets an empty one; the real output replaces
    // the result below.
    s.outFile = outName;
    RunResult res = finish(s, timeoutSec);
    // Bytes left in a pipe outlive their writer, so the rest of the output can still be read here.
    readPipe(r, 100);
    if (r.outFd >= 0) ::close(r.outFd);
    r.outFd = -1;
    res.out = r.out;
    return res;
}

RunResult run(const std::vector<std::string>& argv, const std::string& cwd, int timeoutSec) {
    return finish(start(argv, cwd), timeoutSec);
}

RunResult runDrovik(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{DROVIK_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, cwd);
}

std::string be32(int32_t v) {
    // Shifting the unsigned value avoids sign extension. For example, 9994 is 0x270A and gives the
    // bytes 00 00 27 0A.
    uint32_t u = static_cast<uint32_t>(v);
    return {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}

std::string le32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

std::string f64(double v) {
    std::string s(8, '\0');
    // This copies the host's byte order, so the little-endian doubles of a shapefile need a
    // little-endian host.
    std::memcpy(&s[0], &v, 8);
    return s;
}

std::string shpHeader(int32_t shapeType, double xmin, double ymin, double xmax, double ymax,
                      int64_t fileBytes) {
    // The format mixes byte orders and counts the length in 16-bit words, header included. A file
    // with one point has 100 + 28 = 128 bytes, stored as 64.
    std::string h = be32(9994) + std::string(20, '\0') + be32(static_cast<int32_t>(fileBytes / 2)) +
                    le32(1000) + le32(shapeType) + f64(xmin) + f64(ymin) + f64(xmax) + f64(ymax);
    h += std::string(32, '\0');
    return h;
}

std::string shpRecord(int32_t number, const std::string& content) {
    // The length leaves out the 8-byte record header: a point's 20 bytes are stored as 10.
    return be32(number) + be32(static_cast<int32_t>(content.size() / 2)) + content;
}

std::string pointContent(double x, double y) { return le32(1) + f64(x) + f64(y); }

std::string polyContent(int32_t shapeType, const std::vector<int32_t>& parts,
                        const std::vector<std::pair<double, double>>& pts) {
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    for (auto& p : pts) {
        xmin = std::min(xmin, p.first);
        xmax = std::max(xmax, p.first);
        ymin = std::min(ymin, p.second);
        ymax = std::max(ymax, p.second);
    }
    // Without points the inverted starting limits would remain, so the box becomes all zero.
    if (pts.empty()) xmin = ymin = xmax = ymax = 0;
    std::string c = le32(shapeType) + f64(xmin) + f64(ymin) + f64(xmax) + f64(ymax) +
                    le32(static_cast<int32_t>(parts.size())) + le32(static_cast<int32_t>(pts.size()));
    for (int32_t p : parts) c += le32(p);
    for (auto& p : pts) c += f64(p.first) + f64(p.second);
    return c;
}

std::string dbfFile(const std::vector<DbfField>& fields, const std::vector<std::vector<std::string>>& rows) {
    // The extra byte is the deletion flag before each row. One field of width 4 gives records of 5
    // bytes and a header of 32 + 32 + 1 = 65.
    int recLen = 1;
    for (auto& f : fields) recLen += f.width;
    const int hdrLen = 32 + 32 * static_cast<int>(fields.size()) + 1;
    std::string h(32, '\0');
    h[0] = 3;
    h[1] = 124;
    h[2] = 12;
    h[3] = 17;
    std::string cnt = le32(static_cast<int32_t>(rows.size()));
    h.replace(4, 4, cnt);
    h[8] = char(hdrLen & 0xFF);
    h[9] = char(hdrLen >> 8);
    h[10] = char(recLen & 0xFF);
    h[11] = char(recLen >> 8);
    for (auto& f : fields) {
        std::string d(32, '\0');
        // Replacing as many bytes as are inserted keeps the descriptor at 32 bytes and the type at
        // offset 11.
        d.replace(0, std::min<size_t>(11, f.name.size()), f.name.substr(0, 11));
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        h += d;
    }
    h += '\x0D';
    for (auto& row : rows) {
        h += ' ';
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string v = i < row.size() ? row[i] : "";
            // Short or missing cells are padded with blanks and long ones cut, so each row keeps
            // the record length given in the header.
            v.resize(fields[i].width, ' ');
            h += v;
        }
    }
    h += '\x1A';
    return h;
}

void writeShapefile(const std::string& base, int32_t shapeType, double xmin, double ymin, double xmax,
                    double ymax, const std::vector<std::string>& records, const std::string& dbf) {
    std::string body, index;
    int64_t offset = 100;
    for (const auto& r : records) {
        // An index entry holds the record's offset and content length in words. Two points give
        // offsets 50 and 64, each with length 10. A record must include its 8-byte header, which
        // is subtracted here.
        index += be32(static_cast<int32_t>(offset / 2)) + be32(static_cast<int32_t>((r.size() - 8) / 2));
        offset += static_cast<int64_t>(r.size());
        body += r;
    }
    writeFile(base + ".shp", shpHeader(shapeType, xmin, ymin, xmax, ymax, 100 + body.size()) + body);
    writeFile(base + ".shx", shpHeader(shapeType, xmin, ymin, xmax, ymax, 100 + index.size()) + index);
    writeFile(base + ".dbf", dbf);
}

}  // namespace dvtest

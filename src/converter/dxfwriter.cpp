#include "dxfwriter.h"

#include "common/textcodec.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace drovik {

namespace {

char g_tempPath[4096];
std::atomic<bool> g_tempActive{false};

// The first bytes of every drawing this program writes.
const char kDrawingStart[] = "  0\r\nSECTION\r\n";
const char kTempMark[] = ".drovik-";

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The start time of a process, field 22 of /proc/<pid>/stat (clock ticks
// since boot). 1 when read, 0 when no such process runs, -1 when it cannot
// be told (no /proc, no permission).
int processStartTime(const std::string& pid, unsigned long long& start) {
    const std::string path = "/proc/" + pid + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ESRCH ? 0 : -1;
    char buf[1024];
    ssize_t n;
    do n = ::read(fd, buf, sizeof buf - 1);
    while (n < 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    if (n < 0) return err == ESRCH ? 0 : -1;
    buf[n] = '\0';
    // The name in parentheses may hold blanks and parentheses: the fields
    // are counted from the last ")", which ends field 2.
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1;
    int field = 2;
    while (*p && field < 22) {
        if (*p == ' ') {
            ++field;
            while (*p == ' ') ++p;
        } else {
            ++p;
        }
    }
    if (field != 22 || *p < '0' || *p > '9') return -1;
    start = std::strtoull(p, nullptr, 10);
    return 1;
}

// The process id and start time in a temporary name of this program; false
// for any other name.
bool parseTemporaryName(const std::string& name, std::string& pid, unsigned long long& start) {
    const size_t mark = name.rfind(kTempMark);
    if (mark == std::string::npos || mark == 0) return false;
    const std::string rest = name.substr(mark + sizeof kTempMark - 1);
    const size_t dash1 = rest.find('-');
    const size_t dash2 = dash1 == std::string::npos ? dash1 : rest.find('-', dash1 + 1);
    if (dash2 == std::string::npos || rest.size() != dash2 + 7) return false;
    auto digits = [](const std::string& t) {
        return !t.empty() && t.size() <= 19 && t.find_first_not_of("0123456789") == std::string::npos;
    };
    pid = rest.substr(0, dash1);
    const std::string time = rest.substr(dash1 + 1, dash2 - dash1 - 1);
    if (!digits(pid) || !digits(time)) return false;
    for (size_t i = dash2 + 1; i < rest.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i]))) return false;
    start = std::strtoull(time.c_str(), nullptr, 10);
    return true;
}

// The output file under a new unique name beside the target
// (TemporaryNameFor), written in large blocks. It holds a lock on the file
// while it lives, so that no other run takes it for the leftover of a
// killed one. Its errors name the target: the temporary name means nothing
// to the user and is gone after the failure.
class DxfOut {
public:
    DxfOut(const std::string& target, mode_t mode) : target_(target), path_(TemporaryNameFor(target)) {
        if (path_.empty()) path_ = target + ".XXXXXX";
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0) fail(errno);
        ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
        ::flock(fd_, LOCK_EX | LOCK_NB);
        // The drawing gets the given permissions, not mkstemp's.
        ::fchmod(fd_, mode);
        buf_.reserve(kBlock + 4096);
    }
    const std::string& path() const { return path_; }
    ~DxfOut() {
        if (fd_ >= 0) ::close(fd_);
    }
    void line(const char* s, size_t n) {
        buf_.append(s, n);
        buf_.append("\r\n", 2);
        if (buf_.size() >= kBlock) flush();
    }
    void line(const std::string& s) { line(s.data(), s.size()); }
    template <size_t N>
    void line(const char (&s)[N]) { line(s, N - 1); }
    void append(const std::string& s) {
        buf_ += s;
        if (buf_.size() >= kBlock) flush();
    }
    void number(double v) { line(FormatDxfNumber(v)); }
    void flush() {
        size_t done = 0;
        while (done < buf_.size()) {
            ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(n < 0 ? errno : ENOSPC);
            done += static_cast<size_t>(n);
        }
        buf_.clear();
    }
    void close() {
        flush();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
    }

private:
    static constexpr size_t kBlock = 1 << 20;
    [[noreturn]] void fail(int err) { throw WritingError(target_, err); }
    std::string target_;
    std::string path_;
    int fd_ = -1;
    std::string buf_;
};

std::string crlf(const std::string& s) { return s + "\r\n"; }

}  // namespace

std::vector<std::string> DrawingCharacters(const std::string& text, bool utf8) {
    std::vector<std::string> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t n = utf8 ? orv::textcodec::utf8At(text, i, cp) : 0;
        if (n == 0) {
            // A byte of the drawing's own code page (or a stray byte).
            out.emplace_back(1, text[i]);
            ++i;
            continue;
        }
        if (const unsigned char b = orv::textcodec::toCp1252(cp)) {
            out.emplace_back(1, static_cast<char>(b));
        } else {
            char esc[16];
            std::snprintf(esc, sizeof esc, "\\U+%04X", static_cast<unsigned>(cp));
            out.emplace_back(esc);
        }
        i += n;
    }
    return out;
}

std::string DrawingText(const std::string& text, bool utf8) {
    if (!utf8) return text;
    std::string s;
    for (const std::string& c : DrawingCharacters(text, utf8)) s += c;
    return s;
}

std::string ExtendedDataValue(const std::string& key, const std::string& value, bool utf8) {
    std::string s = key;
    for (const std::string& c : DrawingCharacters(value, utf8)) {
        if (s.size() + c.size() > kMaxExtendedDataBytes) break;
        s += c;
    }
    if (s.size() > kMaxExtendedDataBytes) s.resize(kMaxExtendedDataBytes);
    return s;
}

const char* ActiveTemporaryFile() { return g_tempActive.load() ? g_tempPath : nullptr; }

std::string TemporaryNameFor(const std::string& target) {
    unsigned long long start = 0;
    if (processStartTime("self", start) != 1) return {};
    const std::string suffix =
        std::string(kTempMark) + std::to_string(::getpid()) + "-" + std::to_string(start) + "-XXXXXX";
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = target.substr(dir.size());
    // The name is cut, at a character's start, where the whole would not
    // fit the folder's limit of 255 bytes.
    if (name.size() + suffix.size() > 255) {
        size_t keep = 255 - suffix.size();
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    return dir + name + suffix;
}

std::vector<std::string> RemoveLeftoverTemporaryFiles(const std::string& target) {
    std::vector<std::string> removed;
    unsigned long long own = 0;
    if (processStartTime("self", own) != 1) return removed;  // without /proc nothing can be told
    const std::string dir = folderOf(target);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return removed;
    std::vector<std::string> names;
    if (DIR* d = ::fdopendir(::dup(dfd))) {
        while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    for (const std::string& name : names) {
        std::string pid;
        unsigned long long start = 0, running = 0;
        if (!parseTemporaryName(name, pid, start)) continue;
        const int state = processStartTime(pid, running);
        if (state < 0 || (state == 1 && running == start)) continue;  // its process may still run
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st, now;
        char head[sizeof kDrawingStart - 1];
        ssize_t n = -1;
        bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (ours) n = ::read(fd, head, sizeof head);
        ours = ours && n >= 0 && std::memcmp(head, kDrawingStart, static_cast<size_t>(n)) == 0;
        // Still the file that was looked at, not one put at its name since.
        if (ours && ::fstatat(dfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino && ::unlinkat(dfd, name.c_str(), 0) == 0)
            removed.push_back(dir == "." ? name : (dir == "/" ? "/" : dir + "/") + name);
        ::close(fd);
    }
    ::close(dfd);
    return removed;
}

std::string BlankControls(std::string s) {
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return s;
}

std::string FormatValue(const DbfValue& v) {
    switch (v.kind) {
    case DbfValue::Text: return v.text;
    case DbfValue::Int:
    case DbfValue::SmallInt: return std::to_string(v.i);
    case DbfValue::Double: return FormatGeneral(v.d, 1);
    case DbfValue::Bool: return v.b ? "True" : "False";
    case DbfValue::Date: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.year, v.month, v.day);
        return buf;
    }
    default: return {};
    }
}

namespace {

// Every coordinate of the shape is a number.
bool finiteShape(const Shape& s) {
    for (int p = 0; p < s.PartCount(); ++p)
        for (int i = 0; i < s.PartPointCount(p); ++i) {
            const MapPoint m = s.PointAt(p, i);
            if (!std::isfinite(m.x) || !std::isfinite(m.y)) return false;
        }
    return true;
}

}  // namespace

bool WriteDxfFromLayer(LayerSHP& layer, const std::string& target, const Extent& extent, int64_t* skipped,
                       int64_t* withoutRow) {
    if (target.size() + 64 >= sizeof g_tempPath) throw WritingError(target, ENAMETOOLONG);
    if (skipped) *skipped = 0;
    if (withoutRow) *withoutRow = 0;
    bool written = false;
    std::string tmp;
    // A drawing that replaces a file keeps its permissions; a new one gets
    // those of any new file.
    mode_t mode = 0;
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 0777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    try {
        DxfOut out(target, mode);
        tmp = out.path();
        std::memcpy(g_tempPath, tmp.c_str(), tmp.size() + 1);
        g_tempActive = true;
        const Extent w = IntersectExtents(layer.extent(), extent);
        out.append(
            "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$EXTMIN\r\n 10\r\n" + crlf(FormatDxfNumber(w.xmin)) +
            " 20\r\n" + crlf(FormatDxfNumber(w.ymin)) + "  9\r\n$EXTMAX\r\n 10\r\n" +
            crlf(FormatDxfNumber(w.xmax)) + " 20\r\n" + crlf(FormatDxfNumber(w.ymax)) +
            "  0\r\nENDSEC\r\n"
            "  0\r\nSECTION\r\n   2\r\nTABLES\r\n  0\r\nTABLE\r\n   2\r\nAPPID\r\n 70\r\n     1\r\n"
            "  0\r\nAPPID\r\n  2\r\nADE\r\n 70\r\n    64\r\n  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n"
            "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");

        // The layer group and the field names are the same for every shape.
        // Every text goes into the drawing's code page (Windows-1252): the
        // table's texts by its .cpg, the layer name, which is the file's
        // name, from UTF-8 unless its bytes are no valid UTF-8.
        const bool utf8 = layer.textIsUtf8();
        const std::string layerName = NameWithoutExtension(layer.name());
        const std::string layerGroup =
            "  8\r\n" + crlf(BlankControls(DrawingText(layerName, orv::textcodec::isUtf8(layerName))));
        const std::vector<FieldInfo>& fields = layer.fields();
        std::vector<std::string> keys;
        for (const FieldInfo& f : fields) keys.push_back(BlankControls(DrawingText(f.name, utf8)) + "=");
        std::string xdata;
        auto makeXData = [&](const Shape& s) {
            xdata.clear();
            if (fields.empty()) return;
            xdata = "1001\r\nADE\r\n1002\r\n{\r\n1011\r\n0\r\n1021\r\n0\r\n1031\r\n0\r\n";
            for (size_t i = 0; i < fields.size(); ++i) {
                xdata += "1000\r\n";
                xdata += BlankControls(ExtendedDataValue(
                    keys[i], FormatValue(layer.FieldValueOrDefault(s, static_cast<int>(i))), utf8));
                xdata += "\r\n";
            }
            xdata += "1002\r\n}\r\n";
        };
        auto point = [&](const MapPoint& p) {
            out.line(" 10");
            out.number(p.x);
            out.line(" 20");
            out.number(p.y);
            out.line(" 30");
            out.line("0");
        };

        for (const Shape* s = layer.FirstShape(); s; s = layer.NextShape()) {
            // A coordinate that is no number has no place in a drawing.
            if (!finiteShape(*s)) {
                if (skipped) ++*skipped;
                continue;
            }
            if (withoutRow && !layer.HasTableRow(*s)) ++*withoutRow;
            makeXData(*s);
            switch (s->kind) {
            case kKindPoint:
                out.line("  0");
                out.line("POINT");
                out.append(layerGroup);
                out.append(xdata);
                point(s->PointAt(0, 0));
                break;
            case kKindMultipoint:
                for (int i = 0; i < s->PartPointCount(0); ++i) {
                    out.line("  0");
                    out.line("POINT");
                    out.append(layerGroup);
                    point(s->PointAt(0, i));
                    out.append(xdata);
                }
                break;
            case kKindArc:
            case kKindPolygon:
                for (int p = 0; p < s->PartCount(); ++p) {
                    out.line("  0");
                    out.line("POLYLINE");
                    out.append(layerGroup);
                    out.append(" 66\r\n     1\r\n 10\r\n0\r\n 20\r\n0\r\n 30\r\n0\r\n 70\r\n");
                    out.line(s->kind == kKindPolygon ? "     1" : "     0");
                    out.append(xdata);
                    for (int i = 0; i < s->PartPointCount(p); ++i) {
                        out.line("  0");
                        out.line("VERTEX");
                        out.append(layerGroup);
                        out.append(" 70\r\n     0\r\n");
                        point(s->PointAt(p, i));
                    }
                    out.line("  0");
                    out.line("SEQEND");
                }
                break;
            default: break;
            }
            written = true;
        }
        out.append("  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
        out.close();
        // An interrupt after the last shape still keeps the old drawing.
        if (InterruptRequested()) throw Interrupted();
        if (written && std::rename(tmp.c_str(), target.c_str()) != 0) throw WritingError(target, errno);
    } catch (...) {
        if (!tmp.empty()) ::unlink(tmp.c_str());
        g_tempActive = false;
        throw;
    }
    if (!written) ::unlink(tmp.c_str());
    g_tempActive = false;
    return written;
}

}  // namespace drovik

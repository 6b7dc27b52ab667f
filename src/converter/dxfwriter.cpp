#include "dxfwriter.h"

#include "common/textcodec.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace drovik {

namespace {

char g_tempPath[4096];
std::atomic<bool> g_tempActive{false};

// The output file under a new unique name beside the target (target +
// ".XXXXXX"), written in large blocks. Its errors name the target: the
// temporary name means nothing to the user and is gone after the failure.
class DxfOut {
public:
    explicit DxfOut(const std::string& target) : target_(target), path_(target + ".XXXXXX") {
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0) fail(errno);
        // The drawing gets the usual permissions of a new file, not mkstemp's.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
        ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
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
    [[noreturn]] void fail(int err) { throw EGIS_Exception(kMsgWriting, target_, err); }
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
    if (target.size() + 8 >= sizeof g_tempPath) throw EGIS_Exception(kMsgWriting, target, ENAMETOOLONG);
    if (skipped) *skipped = 0;
    if (withoutRow) *withoutRow = 0;
    bool written = false;
    std::string tmp;
    try {
        DxfOut out(target);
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
        if (written && std::rename(tmp.c_str(), target.c_str()) != 0)
            throw EGIS_Exception(kMsgWriting, target, errno);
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

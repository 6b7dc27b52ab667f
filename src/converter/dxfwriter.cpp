#include "dxfwriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace drovik {

namespace {

char g_tempPath[4096];
std::atomic<bool> g_tempActive{false};

// The output file, written in large blocks.
class DxfOut {
public:
    explicit DxfOut(const std::string& path) : path_(path) {
        ::unlink(path.c_str());  // a stale temporary file or a link placed there
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) fail(errno);
        buf_.reserve(kBlock + 4096);
    }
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
    [[noreturn]] void fail(int err) { throw EGIS_Exception(kMsgWriting, path_, err); }
    std::string path_;
    int fd_ = -1;
    std::string buf_;
};

std::string crlf(const std::string& s) { return s + "\r\n"; }

}  // namespace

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

bool WriteDxfFromLayer(LayerSHP& layer, const std::string& target, const Extent& extent) {
    const std::string tmp = TemporaryName(target);
    if (tmp.size() >= sizeof g_tempPath) throw EGIS_Exception(kMsgWriting, target, ENAMETOOLONG);
    std::memcpy(g_tempPath, tmp.c_str(), tmp.size() + 1);
    bool written = false;
    try {
        DxfOut out(tmp);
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
        const std::string layerGroup = "  8\r\n" + crlf(BlankControls(NameWithoutExtension(layer.name())));
        const std::vector<FieldInfo>& fields = layer.fields();
        std::vector<std::string> keys;
        for (const FieldInfo& f : fields) keys.push_back("1000\r\n" + BlankControls(f.name) + "=");
        std::string xdata;
        auto makeXData = [&](const Shape& s) {
            xdata.clear();
            if (fields.empty()) return;
            xdata = "1001\r\nADE\r\n1002\r\n{\r\n1011\r\n0\r\n1021\r\n0\r\n1031\r\n0\r\n";
            for (size_t i = 0; i < fields.size(); ++i) {
                xdata += keys[i];
                xdata += BlankControls(FormatValue(layer.FieldValueOrDefault(s, static_cast<int>(i))));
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
        ::unlink(tmp.c_str());
        g_tempActive = false;
        throw;
    }
    if (!written) ::unlink(tmp.c_str());
    g_tempActive = false;
    return written;
}

}  // namespace drovik

/*
 * Holds the converter's shared helpers. Errors start from a message template, whose four leading
 * digits become the error number while FormatTemplate fills in the name and code. Among the path
 * helpers, ExtractFileExt decides where an extension starts for ChangeFileExt and
 * PathWithoutExtension. Only the two interrupt variables change and outlast a call: a signal
 * handler sets them through RequestInterrupt and running code polls them.
 */
#include "giscore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace drovik {

const char* const kMsgMapping = "0030 Error during mapping file \"%s\" (code %d)";
const char* const kMsgWriting = "0032 Error during writing file \"%s\" (code %d)";
const char* const kMsgCorrupt = "0034 File \"%s\" has wrong format or was corrupted";
const char* const kMsgFieldType = "0011 Wrong or incompatible field type";
const char* const kMsgFieldExists = "0050 Field \"%s\" already exist";
const char* const kMsgFieldMissing = "0051 Field \"%s\" not exist";
const char* const kMsgBadExtent = "0082 Layer \"%s\" has bad extent. Probably corrupted world file";

namespace {
volatile std::sig_atomic_t g_interrupt = 0;
volatile std::sig_atomic_t g_interruptSignal = 0;
}

// The signal number is stored before the flag is raised, so code that sees the flag finds the
// number too. Later requests keep the first one: SIGINT followed by SIGPIPE still reports SIGINT.
void RequestInterrupt(int signal) {
    if (!g_interrupt) g_interruptSignal = signal;
    g_interrupt = 1;
}
bool InterruptRequested() { return g_interrupt != 0; }
int InterruptSignal() { return g_interruptSignal; }

Extent IntersectExtents(const Extent& a, const Extent& b) {
    // The comparisons include equality, so extents that only touch still meet: x ranges 0..5 and
    // 5..9 give 5..5.
    if (a.xmin <= b.xmax && a.xmax >= b.xmin && a.ymin <= b.ymax && a.ymax >= b.ymin)
        return {std::max(a.xmin, b.xmin), std::max(a.ymin, b.ymin), std::min(a.xmax, b.xmax),
                std::min(a.ymax, b.ymax)};
    return {0, 0, 0, 0};
}

Extent UnionExtents(const Extent& a, const Extent& b) {
    // The empty extent's bounds of 1 and -1 must stay out of the minimum and maximum: joined with
    // 10..20 they would give 1..20.
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return {std::min(a.xmin, b.xmin), std::min(a.ymin, b.ymin), std::max(a.xmax, b.xmax),
            std::max(a.ymax, b.ymax)};
}

std::string FormatTemplate(const std::string& tmpl, const std::string& name, int code) {
    std::string out;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        // Inserted text is not scanned again, so a file name containing "%d" comes through
        // unchanged. Any other percent sign is copied as it stands.
        if (tmpl[i] == '%' && i + 1 < tmpl.size() && tmpl[i + 1] == 's') {
            out += name;
            ++i;
        } else if (tmpl[i] == '%' && i + 1 < tmpl.size() && tmpl[i + 1] == 'd') {
            out += std::to_string(code);
            ++i;
        } else {
            out += tmpl[i];
        }
    }
    return out;
}

// Reads 30 from "0030 Error"; a text with fewer than four characters, or with a non-digit among
// the first four, gives 0.
static int leadingNumber(const std::string& msg) {
    if (msg.size() < 4) return 0;
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (msg[i] < '0' || msg[i] > '9') return 0;
        n = n * 10 + (msg[i] - '0');
    }
    return n;
}

EGIS_Exception::EGIS_Exception(const std::string& tmpl, const std::string& name, int code,
                               const char* className)
    : std::runtime_error(FormatTemplate(tmpl, name, code)), number_(leadingNumber(tmpl)),
      className_(className) {}

EGIS_Exception::EGIS_Exception(const std::string& message, int number, const char* className)
    : std::runtime_error(message), number_(number), className_(className) {}

EGIS_Exception WritingError(const std::string& path, int code) {
    // The code is the system's; its text says what it means.
    std::string message = FormatTemplate(kMsgWriting, path, code);
    // The template ends with a closing bracket, and inserting before it puts the reason inside.
    // Code 0 carries no system reason, so nothing is added.
    if (code != 0 && !message.empty() && message.back() == ')')
        message.insert(message.size() - 1, std::string(": ") + std::strerror(code));
    return EGIS_Exception(message, 32, "EGIS_Exception");
}

std::string ExtractFileExt(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name: "v1.2/roads" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    return path.substr(0, path.size() - ExtractFileExt(path).size()) + ext;
}

std::string PathWithoutExtension(const std::string& path) {
    return ChangeFileExt(TrimControls(path), "");
}

// Both separators count, because slashes become backslashes before the search. Only the last
// extension goes: "maps/roads.v2.shp" gives "roads.v2".
std::string NameWithoutExtension(const std::string& path) {
    std::string s = path;
    for (char& c : s)
        if (c == '/') c = '\\';
    s = TrimControls(s);
    size_t sep = s.rfind('\\');
    if (sep != std::string::npos) s = s.substr(sep + 1);
    size_t dot = s.rfind('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    return s;
}

std::string AbsolutePath(const std::string& path) {
    // Normalising would fold the double slash of a URL into one, so such text is returned
    // unchanged.
    if (path.find("://") != std::string::npos) return path;
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

std::string FindSideFile(const std::string& base, const std::string& ext) {
    const std::string lower = base + "." + ext;
    if (FileExists(lower)) return lower;
    const std::string upper = base + "." + UpperAscii(ext);
    if (FileExists(upper)) return upper;
    namespace fs = std::filesystem;
    const fs::path b(base);
    const std::string want = UpperAscii(b.filename().string() + "." + ext);
    std::error_code ec;
    const fs::path dir = b.has_parent_path() ? b.parent_path() : fs::path(".");
    // The error code overloads make an unreadable folder end the search instead of throwing; the
    // lower-case name is then returned.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The base name as it stands, the extension in any case.
        if (name.size() == want.size() && name.compare(0, b.filename().string().size(), b.filename().string()) == 0 &&
            UpperAscii(name) == want && FileExists(it->path().string()))
            return it->path().string();
    }
    return lower;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWriteProtected(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    // The mode is looked at for every user, the superuser too, who may
    // write anything.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and be trimmed as
// controls.
static bool isControlOrBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimControls(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isControlOrBlank(s[b])) ++b;
    while (e > b && isControlOrBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string TrimRightControls(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && isControlOrBlank(s[e - 1])) --e;
    return s.substr(0, e);
}

// Collects the significant digits and the decimal exponent first, then places the point itself:
// 1234.5 gives digits 12345 and exponent 3, so four digits stand before the point.
std::string FormatGeneral(double v, int minExpDigits) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0) return "0";
    // 15 significant digits, rounded to the nearest.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, 14);
    *res.ptr = '\0';
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    // The pointer stands on the 'e', so the number after it is read with its sign: "e-05" gives
    // -5.
    int exp10 = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int e = exp10 + 1;  // digits before the decimal point
    std::string out = v < 0 ? "-" : "";
    // Plain notation covers 0.0001 up to just below 1E15: 0.0001234 has e = -3 and gets three
    // zeros after the point. Values outside, such as 0.00001 with e = -4, take an exponent.
    if (e >= -3 && e <= 15) {
        if (e > 0) {
            if (static_cast<int>(digits.size()) <= e) {
                out += digits + std::string(e - digits.size(), '0');
            } else {
                out += digits.substr(0, e) + "." + digits.substr(e);
            }
        } else {
            out += "0." + std::string(-e, '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += 'E';
        if (exp10 < 0) out += '-';
        std::string ex = std::to_string(std::abs(exp10));
        if (static_cast<int>(ex.size()) < minExpDigits) ex.insert(0, minExpDigits - ex.size(), '0');
        out += ex;
    }
    return out;
}

}  // namespace drovik

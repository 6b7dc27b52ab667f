// Shared types and helpers of the shapefile-to-DXF converter: extents, the
// numbered error, path names and number text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace drovik {

struct MapPoint {
    double x = 0, y = 0;
};

struct Extent {
    double xmin = 1, ymin = 1, xmax = -1, ymax = -1;  // the empty extent
    bool isEmpty() const { return !(xmax >= xmin && ymax >= ymin); }
};

Extent IntersectExtents(const Extent& a, const Extent& b);
Extent UnionExtents(const Extent& a, const Extent& b);

// Message templates of the numbered errors.
extern const char* const kMsgMapping;       // 0030
extern const char* const kMsgWriting;       // 0032
extern const char* const kMsgCorrupt;       // 0034
extern const char* const kMsgFieldType;     // 0011
extern const char* const kMsgFieldExists;   // 0050
extern const char* const kMsgFieldMissing;  // 0051
extern const char* const kMsgBadExtent;     // 0082

// An error of the converter. `className` names its kind in the last-chance
// report: "EGIS_Exception" for the numbered errors, "EFOpenError" for files
// that cannot be opened or mapped.
class EGIS_Exception : public std::runtime_error {
public:
    // The template's "%s" takes `name`, its "%d" takes `code`.
    EGIS_Exception(const std::string& tmpl, const std::string& name, int code = 0,
                   const char* className = "EGIS_Exception");
    EGIS_Exception(const std::string& message, int number, const char* className);
    int number() const { return number_; }
    const char* className() const { return className_; }

private:
    int number_;
    const char* className_;
};

// The error of a file that could not be written, with the system's error
// code and its reason: 0032 Error during writing file "x" (code 13: Permission denied).
EGIS_Exception WritingError(const std::string& path, int code);

// An interrupt (Ctrl+C, a termination request, a closed output pipe) asks
// the running scan to stop at the next shape; the scan then raises
// `Interrupted` and the normal clean-up runs.
void RequestInterrupt(int signal = 0);  // async-signal-safe
bool InterruptRequested();
int InterruptSignal();  // the signal of the first request, 0 when there was none
struct Interrupted : std::exception {
    const char* what() const noexcept override { return "Interrupted"; }
};

// Fills "%s" with `name` and "%d" with `code` in a message template.
std::string FormatTemplate(const std::string& tmpl, const std::string& name, int code);

// Paths.
std::string ExtractFileExt(const std::string& path);          // from the last "." of the file name part, or ""
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string PathWithoutExtension(const std::string& path);
std::string NameWithoutExtension(const std::string& path);
std::string AbsolutePath(const std::string& path);
bool FileExists(const std::string& path);  // exists and is no folder
bool IsFolder(const std::string& path);
// A file whose mode grants nobody the right to write it, or that this user
// may not write: its owner protected it against changes.
bool IsWriteProtected(const std::string& path);
// The side file of a shapefile: `base` (the main file's path without its
// extension) with the extension `ext` ("dbf") in any letter case, the
// lower-case name first; base + "." + ext when there is none.
std::string FindSideFile(const std::string& base, const std::string& ext);

std::string UpperAscii(std::string s);
std::string TrimControls(const std::string& s);  // drops bytes <= blank at both ends
std::string TrimRightControls(const std::string& s);

// Number text in the general format with 15 significant digits, C locale.
// `minExpDigits` is the least number of exponent digits: 3 for the drawing's
// coordinates (1E-005), 1 for attribute values (1E-5).
std::string FormatGeneral(double v, int minExpDigits);
inline std::string FormatDxfNumber(double v) { return FormatGeneral(v, 3); }

}  // namespace drovik

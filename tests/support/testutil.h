#pragma once
// Shared helpers for tests: scratch folders and small generated datasets.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvtest {

// A fresh empty folder below the system temp folder, removed when the object dies.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "orv");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

// Writes a GeoTIFF of the given size and band count through the GDAL API.
// The geotransform is (west, pixelX, 0, north, 0, -pixelY); epsg 0 writes no
// coordinate system. Pixel values are a deterministic pattern so tiles can be
// compared with their source windows.
void makeGeoTiff(const std::string& path, int width, int height, int bands,
                 double west, double north, double pixelX, double pixelY, int epsg);
// The same with any geotransform: south-up, mirrored or rotated.
void makeGeoTiff(const std::string& path, int width, int height, int bands, const double geotransform[6], int epsg);

// Writes a VRT of size by size pixels over band 1 of `source` (a file name
// beside it) with the geotransform given as its six numbers in text, where
// "nan" and "inf" read as such: georeferences that no tool would write.
void writeVrtWithGeoTransform(const std::string& path, const std::string& source, int size,
                              const std::string& geotransform);

// A folder path below top of about `length` bytes, in components of at
// most 200 bytes (not made).
std::string deepFolder(const std::string& top, size_t length);

// Numbers to and from a referee tool (cs2cs, GeodSolve, gdalinfo) or the
// program's own files, with "." whatever locale the suite runs in: the
// shortest text that reads back as v, and the number at the start of a text
// after blanks (NaN when there is none).
std::string numText(double v);
double toNumber(const std::string& text);

// Whether a message gives the system's reason for a missing file: in the
// user's language from the program's own process, in the C library's own
// from a tool run as a process.
bool tellsNoSuchFile(const std::string& text);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// A job's check before it writes over existing files, answering yes: for
// tests that run a job again over its own earlier result.
inline bool agreeToAll(const std::vector<std::string>&) { return true; }
// Names in a folder, sorted, hidden ones included.
std::vector<std::string> listDir(const std::string& dir);
// Every file below a folder, by its path relative to the folder, with its
// bytes: two snapshots are equal when the tree holds the same files.
std::map<std::string, std::string> folderContents(const std::string& dir);

// A full disk as a program meets it: while the object lives, writes past
// `bytes` in one file fail (EFBIG), in this process and in the processes it
// starts.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long old_ = 0;
    void (*handler_)(int) = nullptr;
};

// Runs a program with arguments (no shell) and returns its exit code; its
// standard output goes to *out when given.
int runProgram(const std::vector<std::string>& argv, std::string* out = nullptr);

// What `gdalinfo -json -checksum` says of a raster, the tools' own view to
// judge placements against: the box around its four corner coordinates,
// whether its geotransform is north-up, and each band's checksum. ok is
// false when gdalinfo cannot read it.
struct GdalinfoFacts {
    bool ok = false;
    double west = 0, south = 0, east = 0, north = 0;
    bool northUp = false;
    std::vector<int> checksums;
};
GdalinfoFacts gdalinfoFacts(const std::string& path);

// Where a file of the shared fixtures lies: below ORV_SHARED_FIXTURES when
// that is set, else in ../shared/fixtures beside the source tree. The
// fixtures are not part of the repository, so a test that needs one skips
// when it is absent (ORV_NEED_FIXTURE).
std::string sharedFixturePath(const std::string& relative);

// Points converted by GDAL's command-line transformer (gdaltransform) from
// one system to another ("EPSG:32633"), x or longitude first: a check that
// does not go through the program's own transformation. Empty on failure.
using XY = std::pair<double, double>;
std::vector<XY> gdalTransformPoints(const std::string& srcSrs, const std::string& dstSrs, const std::vector<XY>& pts);

} // namespace orvtest

// Declares `var` as the fixture's path, or skips the test naming the file
// that is missing.
#define ORV_NEED_FIXTURE(var, relative)                                              \
    const std::string var = orvtest::sharedFixturePath(relative);                    \
    if (!orvtest::fileExists(var)) GTEST_SKIP() << "Fixture missing: " << var

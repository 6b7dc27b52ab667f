/*
 * Builds small tile pyramids on disk through GDAL and reads image extents back. makeTiles creates
 * the folders first, then walks the quadrant tree from the empty path, and for each path takes its
 * extent from windowExtent and its file from tilePath. The level, which is the number of digits in
 * the path, decides the folder. No state is kept between calls, and failed writes or opens throw
 * std::runtime_error.
 */
#include "pyramid_fixture.h"

#include <gdal.h>
#include <cpl_string.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace sotest {

int levelsOf(int size) { return size == 1024 ? 3 : size == 4096 ? 5 : 4; }

// Level 0 is the single top tile. At 4096, levels 0 and 1 lie in Tgroup2, 2 and 3 in Sgroup1, and
// 4 in Sgroup2.
std::string tileFolder(int size, const std::string& R, int level) {
    const std::string t1 = R + "/Tgroup1", s1 = t1 + "/Sgroup1", s2 = t1 + "/Sgroup2";
    if (size == 1024) return s1;
    if (size == 4096) return level <= 1 ? R + "/Tgroup2" : level <= 3 ? s1 : s2;
    return level <= 1 ? t1 : level == 2 ? s1 : s2;
}

void makeFolders(int size, const std::string& R) {
    const std::string t1 = R + "/Tgroup1", s1 = t1 + "/Sgroup1", s2 = t1 + "/Sgroup2";
    std::vector<std::string> dirs;
    if (size == 1024) dirs = {R + "/kml", s1 + "/kml"};
    else if (size == 4096) dirs = {R + "/Tgroup2/kml", t1 + "/kml", s1 + "/kml", s2 + "/kml"};
    else dirs = {R + "/kml", s1 + "/kml", s2 + "/kml"};
    // Creating each kml folder also creates its parents, which are the folders tileFolder names.
    for (const auto& d : dirs) fs::create_directories(d);
}

// The low bit of a digit picks the column and the high bit the row, counted from the north-west.
// With top 50/40/20/10 (north, south, east, west), path {1, 2} gives column 2, row 1 of a 4 x 4
// grid: north 47.5, south 45, east 17.5, west 15. An empty path gives the whole extent.
Extent windowExtent(const Extent& top, const std::vector<int>& q) {
    double col = 0, row = 0;
    for (int d : q) {
        col = col * 2 + (d % 2);
        row = row * 2 + (d / 2);
    }
    const double n = std::pow(2.0, static_cast<double>(q.size()));
    const double dx = (top.east - top.west) / n, dy = (top.north - top.south) / n;
    return Extent{top.north - row * dy, top.north - (row + 1) * dy, top.west + (col + 1) * dx, top.west + col * dx};
}

std::string tilePath(const TestPyramid& s, const std::vector<int>& q) {
    std::string name = s.base;
    for (int d : q) name += "_" + std::to_string(d);
    return tileFolder(s.size, s.root, static_cast<int>(q.size())) + "/" + name + "." +
           (s.fileExt.empty() ? s.ext : s.fileExt);
}

namespace {
void writeImage(const std::string& path, int w, int h, const double* gt, bool worldFile) {
    GDALAllRegister();
    const std::string ext = fs::path(path).extension().string();
    const char* drvName = (ext == ".png" || ext == ".PNG") ? "PNG" : (ext == ".tif" || ext == ".TIF") ? "GTiff" : "JPEG";
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", w, h, 1, GDT_Byte, nullptr);
    if (gt) GDALSetGeoTransform(mem, const_cast<double*>(gt));
    char** opts = nullptr;
    if (worldFile) opts = CSLSetNameValue(opts, "WORLDFILE", "YES");
    GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(drvName), path.c_str(), mem, FALSE, opts, nullptr, nullptr);
    CSLDestroy(opts);
    GDALClose(mem);
    if (!out) throw std::runtime_error("cannot write " + path);
    GDALClose(out);
    std::error_code ec;
    // GDAL may leave a sidecar with metadata; the error code keeps a missing one from throwing.
    fs::remove(path + ".aux.xml", ec);
}
} // namespace

void makeTiles(const TestPyramid& s) {
    makeFolders(s.size, s.root);
    {
        FILE* f = std::fopen((s.root + "/Tgroup1.txt").c_str(), "wb");
        if (!f) throw std::runtime_error("cannot write Tgroup1.txt");
        std::fputs((s.ext + "\r\n").c_str(), f);
        std::fclose(f);
    }
    const int levels = levelsOf(s.size);
    std::function<void(std::vector<int>)> walk = [&](std::vector<int> q) {
        const Extent e = windowExtent(s.top, q);
        const int px = 8;
        const double gt[6] = {e.west, (e.east - e.west) / px, 0, e.north, 0, (e.south - e.north) / px};
        writeImage(tilePath(s, q), px, px, s.georef ? gt : nullptr, s.georef);
        // The longest path has levels - 1 digits, so size 2048 gives 1 + 4 + 16 + 64 = 85 tiles.
        if (static_cast<int>(q.size()) + 1 < levels)
            for (int d = 0; d < 4; ++d) {
                auto c = q;
                c.push_back(d);
                walk(c);
            }
    };
    walk({});
}

void makeChunk(const std::string& path, int edge, double west, double north, double pixel) {
    const double gt[6] = {west, pixel, 0, north, 0, -pixel};
    writeImage(path, edge, edge, gt, true);
}

Extent gdalExtent(const std::string& path) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) throw std::runtime_error("cannot open " + path);
    double gt[6];
    GDALGetGeoTransform(ds, gt);
    // Holds for north-up images only, since the rotation terms gt[2] and gt[4] are left out.
    Extent e{gt[3], gt[3] + gt[5] * GDALGetRasterYSize(ds), gt[0] + gt[1] * GDALGetRasterXSize(ds), gt[0]};
    GDALClose(ds);
    return e;
}

} // namespace sotest

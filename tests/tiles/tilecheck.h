#pragma once
// Pixel checks of cut tiles against their source windows.
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tilecheck {

// GDAL checksum of every band; empty when the file does not open.
inline std::vector<int> bandChecksums(GDALDatasetH ds) {
    std::vector<int> sums;
    if (!ds) return sums;
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    for (int b = 1; b <= GDALGetRasterCount(ds); ++b)
        sums.push_back(GDALChecksumImage(GDALGetRasterBand(ds, b), 0, 0, w, h));
    return sums;
}

inline std::vector<int> fileChecksums(const std::string& path, int* width = nullptr) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (width) *width = ds ? GDALGetRasterXSize(ds) : -1;
    std::vector<int> s = bandChecksums(ds);
    if (ds) GDALClose(ds);
    return s;
}

// What "gdal_translate -srcwin x y size size -outsize out out -b 1 .. -b bands" makes of src.
inline std::vector<int> windowChecksums(GDALDatasetH src, int x, int y, int size, int out, int bands) {
    std::vector<std::string> args = {"-of", "MEM", "-srcwin", std::to_string(x), std::to_string(y),
                                     std::to_string(size), std::to_string(size), "-outsize", std::to_string(out),
                                     std::to_string(out)};
    for (int b = 1; b <= bands; ++b) {
        args.push_back("-b");
        args.push_back(std::to_string(b));
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    GDALTranslateOptions* opt = GDALTranslateOptionsNew(argv.data(), nullptr);
    GDALDatasetH mem = GDALTranslate("", src, opt, nullptr);
    GDALTranslateOptionsFree(opt);
    std::vector<int> s = bandChecksums(mem);
    if (mem) GDALClose(mem);
    return s;
}

// Every tile of a pyramid of edge `size` over src equals its source window
// resampled to 256 pixels. folderOf(level) names the folder of a level's
// tiles; base is the tile base name; (x0, y0) is the pyramid's top-left
// pixel in src (a slicer chunk's position). Returns the number of tiles checked.
inline int expectPyramidMatches(const std::string& src, int size, const std::string& base, const std::string& ext,
                                const std::function<std::string(int)>& folderOf, int bands, int x0 = 0, int y0 = 0) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(src.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << src;
    if (!ds) return 0;
    int levels = 0;
    for (int s = size; s >= 256; s /= 2) ++levels;
    int checked = 0;
    // Walk the quadrant paths level by level.
    struct Node { std::string name; int x, y, edge, level; };
    std::vector<Node> todo = {{base, x0, y0, size, 0}};
    while (!todo.empty()) {
        Node n = todo.back();
        todo.pop_back();
        const std::string path = folderOf(n.level) + "/" + n.name + "." + ext;
        int w = 0;
        std::vector<int> got = fileChecksums(path, &w);
        EXPECT_EQ(w, 256) << path;
        EXPECT_EQ(got, windowChecksums(ds, n.x, n.y, n.edge, 256, bands)) << path;
        ++checked;
        if (n.level + 1 < levels)
            for (int q = 0; q < 4; ++q) {
                const int h = n.edge / 2;
                todo.push_back({n.name + "_" + std::to_string(q), n.x + (q % 2) * h, n.y + (q / 2) * h, h, n.level + 1});
            }
    }
    GDALClose(ds);
    return checked;
}

} // namespace tilecheck

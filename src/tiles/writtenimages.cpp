/*
 * Derives from a tool command the image it should leave behind, and later compares that
 * expectation with the disk. The images are opened on several threads, but each finding is stored
 * at its image's own index, so the message returned does not depend on which thread finishes
 * first.
 */
#include "writtenimages.h"

#include "common/paths.h"

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace orv {

ExpectedImage expectedOutput(const ToolCommand& c) {
    ExpectedImage e;
    e.tool = c.program;
    if (!c.args.empty()) e.path = c.args.back();
    long long w = 0, h = 0;
    if (outputSize(c, w, h)) {
        e.width = static_cast<int>(w);
        e.height = static_cast<int>(h);
    }
    return e;
}

namespace {
std::string problemOf(const ExpectedImage& e) {
    if (!FileExists(e.path)) return e.tool + " produced no output: the file " + e.path + " was not written.";
    GDALDatasetH h = GDALOpenEx(e.path.c_str(), GDAL_OF_RASTER, nullptr, nullptr, nullptr);
    bool good = h != nullptr;
    if (h) {
        if (e.width > 0 && GDALGetRasterXSize(h) != e.width) good = false;
        if (e.height > 0 && GDALGetRasterYSize(h) != e.height) good = false;
        GDALClose(h);
    }
    if (good) return "";
    std::string what = "an image GDAL can read";
    if (e.width > 0) what = "an image of " + std::to_string(e.width) + " x " + std::to_string(e.height) +
                            " pixels that GDAL can read";
    return e.tool + " wrote " + e.path + ", which is not " + what + ".";
}
} // namespace

std::string checkWrittenImages(const std::vector<ExpectedImage>& images) {
    GDALAllRegister();
    std::vector<std::string> problems(images.size());
    // One thread for every 16 images begun, at most one per core: 40 images give 55 / 16 = 3. The
    // outer max covers an empty list and a core count reported as 0.
    const size_t threads =
        std::max<size_t>(1, std::min<size_t>(std::thread::hardware_concurrency(), (images.size() + 15) / 16));
    auto check = [&](size_t first) {
        // GDAL keeps its stack of error handlers per thread, so each worker has to push and pop
        // its own.
        CPLPushErrorHandler(CPLQuietErrorHandler);
        // With 3 threads, thread 1 takes images 1, 4, 7 and so on. No slot of problems is shared,
        // so no lock is needed.
        for (size_t i = first; i < images.size(); i += threads) problems[i] = problemOf(images[i]);
        CPLPopErrorHandler();
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(check, t);
    check(0);
    for (auto& t : pool) t.join();
    for (const auto& p : problems)
        if (!p.empty()) return p;
    return "";
}

} // namespace orv

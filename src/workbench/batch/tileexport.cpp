/*
 * Runs one raster job as a chain of tool calls that ends in a grid of tiles. exportTiles first
 * settles on one source raster: the input itself, or a warped or cropped intermediate in the work
 * folder. An intermediate is probed again, so the grid from tileOrigins and the options from
 * tileOptions follow the raster that is cut, not the one the job started from. One gdal_translate
 * command per tile writes into a result folder, and only a run that succeeded is delivered to the
 * output folder and then recorded.
 */
#include "tileexport.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "intake/outputmark.h"

#include <algorithm>
#include <filesystem>

namespace orv::wb {

namespace {

// The names in a folder, sorted.
std::vector<std::string> listNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code forms throw nothing when the folder cannot be read: the list is then empty,
    // or ends with the names read so far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // A directory is read in no set order; sorting gives the same list for the same files.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A size of 1000 in tiles of 300 leaves a rest of 100 and so gives 4 pieces, starting at 0, 300,
// 600 and 700. The last is pulled back from 900 to keep its full size, and overlaps its neighbour
// by 200 pixels.
std::vector<int> tileOrigins(int size, int tile) {
    std::vector<int> out;
    // Must come before the division, which a tile size of 0 would break.
    if (size <= 0 || tile <= 0) return out;
    const int rest = size % tile;
    const int n = size / tile + (rest != 0 ? 1 : 0);
    for (int j = 0; j < n; ++j) {
        int x = j * tile;
        if (j == n - 1 && rest != 0) x = size - tile; // the last piece ends at the edge
        // A tile larger than the raster gives a negative start: 200 - 300 = -100 becomes 0, and
        // the one piece reaches past the edge.
        out.push_back(x < 0 ? 0 : x);
    }
    return out;
}

std::string tileName(const std::string& base, int column, int row, const std::string& ext) {
    return base + "_" + std::to_string(column) + "_" + std::to_string(row) + "." + ext;
}

// The rules run in order and a later match replaces an earlier choice. With four bands and int16
// at 1, an elevation source first gets band 1, then bands 1 to 3; with int16 at 2 it keeps band 1.
TileOptions tileOptions(const RasterJobInput& job, int bands) {
    TileOptions o;
    const std::string ext = toLower(job.ext);
    const bool sourceElevation = !job.reprojects() && job.sourceTerrian;
    if (job.int16 != 0 && sourceElevation && !job.targetTerrian && job.driver != "HFA") o.choice = {true, {1}};
    if (bands != 1 && (ext == "gif" || ext == "map" || ext == "xpm"))
        o.choice = {true, {1}};
    else if (bands == 4 && (job.int16 == 0 || job.int16 == 1))
        o.choice = {true, {1, 2, 3}};
    o.compress = job.driver == "GTiff";
    // Runs after the general rules because it undoes any band choice they made.
    if (bands == 4 && job.driver == "HFA") o = TileOptions{};
    if (bands == 4 && job.driver == "PNG") {
        o = TileOptions{};
        if (job.reprojects()) o.choice = {true, {1, 2, 3}};
    }
    return o;
}

JobResult exportTiles(const RasterJobInput& job, const ReplaceCheck& mayReplace) {
    if (trim(job.inputPath).empty()) return JobResult::failure("The job has no input path.");
    if (job.tileWidth <= 0 || job.tileHeight <= 0)
        return JobResult::failure("The tile size " + std::to_string(job.tileWidth) + " x " +
                                  std::to_string(job.tileHeight) + " of " + job.inputPath +
                                  " is not valid: a tile needs a width and a height of at least one pixel.");
    // The name of a tile far down and right, with its side file, stands for
    // the longest.
    const std::string tooLong = nameTooLong(
        joinPath(outputDirOf(job.inputPath), tileName(baseNameOf(job.inputPath), 99999, 99999, job.ext)) + ".aux.xml");
    if (!tooLong.empty()) return JobResult::failure(tooLong);
    // cut describes the raster that source names. A warp or a crop must replace both, or the grid
    // would be measured on a different raster from the one being cut.
    RasterProbe cut = probeRaster(job.inputPath);
    if (!cut.ok) return JobResult::failure(cut.error);
    JobFolders folders(job.inputPath);
    if (!folders.ok()) return fileAccessFailure(folders.error);
    const std::string& work = folders.work->path();
    const std::string inName = fileNameOf(job.inputPath);
    const std::string base = baseNameOf(job.inputPath);
    std::string source = toolFileArg(job.inputPath);

    if (job.reprojects()) {
        if (trim(job.srcEpsg).empty() || trim(job.dstEpsg).empty())
            return JobResult::failure("The job of " + job.inputPath + " has no source or target coordinate system.");
        const std::string warped = joinPath(work, base + "_.img");
        std::string error;
        // The crop extent is worked out from the unwarped input's probe, and its error is tested
        // before any tool runs.
        ToolCommand w{"gdalwarp", cropExtentArgs(job, cut, &error), ""};
        if (!error.empty()) return JobResult::failure(error);
        if (toLower(job.ext) == "bt") w.args.insert(w.args.end(), {"-co", "WORLDFILE=ON"});
        w.args.insert(w.args.end(), {"-of", "HFA", "-s_srs", "EPSG:" + trim(job.srcEpsg), "-t_srs",
                                     "EPSG:" + trim(job.dstEpsg), source, warped});
        JobResult r = runTools(work, {w}, {warped});
        if (!r.ok) return r;
        // Warping changes the pixel grid, so the width, height and bands used below have to come
        // from the warped file.
        cut = probeRaster(warped);
        if (!cut.ok) return JobResult::failure(cut.error);
        source = warped;
    } else if (job.crop) {
        // The tiles cover the crop window only: it is cut out first.
        const std::string cropped = joinPath(work, base + "_crop.tif");
        ToolCommand c{"gdal_translate", cropWindowArgs(job), ""};
        c.args.insert(c.args.end(), {"-of", "GTiff", source, cropped});
        JobResult r = runTools(work, {c}, {cropped});
        if (!r.ok) return r;
        cut = probeRaster(cropped);
        if (!cut.ok) return JobResult::failure(cut.error);
        source = cropped;
    }

    // Tiles larger than the crop window would reach beyond it as padding.
    if (job.crop && (job.tileWidth > cut.width || job.tileHeight > cut.height))
        return JobResult::failure("The tiles of " + std::to_string(job.tileWidth) + " x " +
                                  std::to_string(job.tileHeight) + " pixels are larger than the crop window of " +
                                  std::to_string(cut.width) + " x " + std::to_string(cut.height) + " pixels cut from " +
                                  job.inputPath + "; no tile was written.");

    std::vector<std::string> notes;
    const TileOptions opts = tileOptions(job, cut.bands);
    std::vector<std::string> optArgs = byteTypeArgs(opts.choice, cut.dataType, job.driver, inName, &notes);
    for (const auto& a : bandArgs(opts.choice)) optArgs.push_back(a);
    if (opts.compress) optArgs.insert(optArgs.end(), {"-co", "COMPRESS=LZW"});
    optArgs.insert(optArgs.end(), {"-co", "WORLDFILE=ON"});

    const std::vector<int> xs = tileOrigins(cut.width, job.tileWidth), ys = tileOrigins(cut.height, job.tileHeight);
    const std::string tw = std::to_string(job.tileWidth), th = std::to_string(job.tileHeight);
    std::vector<ToolCommand> commands;
    std::vector<std::string> expected;
    // The outer loop walks the rows, yet the column comes first in the name: i = 0 and j = 1 give
    // "_2_1".
    for (size_t i = 0; i < ys.size(); ++i) {
        for (size_t j = 0; j < xs.size(); ++j) {
            const std::string tile = joinPath(
                folders.resultDir,
                rasterResultName(tileName(base, static_cast<int>(j) + 1, static_cast<int>(i) + 1, job.ext),
                                 job.driver, keptBands(opts.choice, cut.bands)));
            // The source window and the output size are equal, so pixels are copied one to one
            // without resampling.
            ToolCommand c{"gdal_translate",
                          {"-srcwin", std::to_string(xs[j]), std::to_string(ys[i]), tw, th, "-outsize", tw, th},
                          ""};
            c.args.insert(c.args.end(), optArgs.begin(), optArgs.end());
            c.args.insert(c.args.end(), {"-of", job.driver, source, tile});
            commands.push_back(std::move(c));
            expected.push_back(tile);
        }
    }
    JobResult r = runTools(work, commands, expected);
    if (r.ok) {
        // The new tiles replace the raster's whole earlier tile set: a set
        // cut at another size leaves no tile of its own behind.
        const std::vector<std::string> names = listNames(folders.resultDir);
        // deliverResults replaces r, so the tools' messages are kept aside and put back
        // afterwards.
        const std::vector<std::string> toolErrors = r.toolErrors;
        r = deliverResults(folders.resultDir, folders.outDir, mayReplace, earlierTileSet(job.inputPath, job.ext));
        r.toolErrors = toolErrors;
        // The record is written only after delivery succeeded. Failing to write it adds a log line
        // but leaves the job successful, since the tiles are already in place.
        if (r.ok && !writeTileRecord(job.inputPath, names))
            r.logLines.push_back("The record of the tiles of " + job.inputPath + " could not be written to " +
                                 tileRecordPath(job.inputPath) + "; a later run will ask about them.");
    }
    // Inserted last because r is reassigned on the way; the notes lead the log whether the run
    // succeeded or failed.
    r.logLines.insert(r.logLines.begin(), notes.begin(), notes.end());
    return r;
}

} // namespace orv::wb

#include "slicer.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "tiles/writtenimages.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

const char* const kChunkFolderMark = ".orv-chunk-folder";

const char* const kTooSmallToSlice =
    "This image is too small to be sliced, the image has to be at least (1024x1024 pixels)";

int chunkSize(int w, int h) {
    const int m = w < h ? w : h;
    if (m >= 4096) return 4096;
    if (m >= 2048) return 2048;
    if (m >= 1024) return 1024;
    return 0;
}

std::vector<ChunkWindow> chunkGrid(int w, int h, int s, const std::string& imagename, const std::string& ext) {
    std::vector<ChunkWindow> grid;
    if (s <= 0) return grid;
    const int cols = w / s + (w % s ? 1 : 0), rows = h / s + (h % s ? 1 : 0);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col) {
            ChunkWindow c;
            c.col = col;
            c.row = row;
            c.x = (col == cols && w % s) ? w - s : (col - 1) * s;
            c.y = (row == rows && h % s) ? h - s : (row - 1) * s;
            c.name = imagename + std::to_string(col) + "-" + std::to_string(row) + "." + ext;
            grid.push_back(c);
        }
    return grid;
}

namespace {

using Args = std::vector<std::string>;

// The chunk line's extension and options by band count and format.
struct ChunkLine {
    std::string ext;
    Args before; // before -srcwin
    Args after;  // after -outsize S S, up to the source
    int bands = 0; // bands of the chunk
};
ChunkLine chunkLine(const std::string& t, int bands, const std::string& fmt, bool transparent) {
    const Args WF{"-co", "WORLDFILE=ON"}, TR{"-co", "TRANSPARENT=ON"}, CZ{"-co", "COMPRESS=LZW"};
    const Args B3{"-ot", "Byte", "-b", "1", "-b", "2", "-b", "3"};
    auto cat = [](Args a, const Args& b) { a.insert(a.end(), b.begin(), b.end()); return a; };
    ChunkLine l;
    if (t == "1") {
        l.bands = 1;
        if (fmt == "PNG") { l.ext = "png"; l.after = cat(WF, {"-ot", "Byte", "-b", "1", "-of", "PNG"}); }
        else { l.ext = "tif"; l.after = cat(cat(CZ, WF), {"-ot", "Byte", "-b", "1", "-of", "GTiff"}); }
    } else if (fmt == "PNG") {
        l.bands = bands;
        l.ext = "png";
        l.after = cat(cat(transparent ? TR : Args{}, WF), {"-of", "PNG"});
    } else if (t == "4") {
        l.bands = 3;
        l.ext = "jpg";
        l.after = cat(cat(WF, {"-of", "JPEG"}), B3);
    } else if (fmt == "GTiff") {
        l.bands = 3;
        l.ext = "tif";
        l.before = B3;
        l.after = cat(cat(CZ, WF), {"-of", "GTiff"});
    } else {
        l.bands = 3;
        l.ext = "jpg";
        l.before = B3;
        l.after = cat(WF, {"-of", "JPEG"});
    }
    return l;
}

void removeChunk(const std::string& path) {
    std::remove(path.c_str());
    std::remove((path + ".aux.xml").c_str());
    const std::string base = path.substr(0, path.rfind('.'));
    std::remove((base + ".wld").c_str());
    std::string wf = getworldfile(GetExtension(path));
    if (!wf.empty()) std::remove((base + "." + wf).c_str());
}

} // namespace

SliceResult Command3_Click(const SliceJob& job, const SliceHooks& hooks, DatasetInfo* described) {
    SliceResult r;
    r.out = job.out;
    if (r.out.transparent) {
        r.out.format = "PNG";
        r.out.ext = "png";
    }
    auto status = [&](const std::string& s) {
        r.statlab = s;
        if (hooks.cut.status) hooks.cut.status(s);
        pumpEvents();
    };
    auto fail = [&](const std::string& msg) {
        r.ok = false;
        r.message = msg;
        status("...");
        return r;
    };

    r.projname = job.projname.empty() ? "MyProject" : job.projname;
    const ProjDirParts parts = GetProjDir(job.Projectimage);
    const std::string projdir = parts.dir, imagename = parts.imagename;
    const int w = static_cast<int>(VbVal(job.xsize)), h = static_cast<int>(VbVal(job.ysize));
    const int s = chunkSize(w, h);
    if (s == 0) return fail(kTooSmallToSlice);

    // Bands and format: the chunk line and the tiles cut from the chunks
    // must both be writable, or nothing is sliced.
    const std::string t = trim(job.out.bands);
    const int bands = static_cast<int>(VbVal(t));
    if (bands <= 0) return fail("This type of Raster Can not be processed!");
    const ChunkLine line = chunkLine(t, bands, r.out.format, r.out.transparent);
    if (line.bands > bands)
        return fail("The raster has " + std::to_string(bands) +
                    " bands, which can be sliced into PNG chunks only. Please choose PNG as the output format.");
    if (t == "1" && r.out.format != "PNG") {
        r.out.format = "GTiff";
        r.out.ext = "tif";
    }
    const std::string problem = tileFormatProblem(r.out.format, std::to_string(line.bands));
    if (!problem.empty()) return fail(problem);

    const char letter = s == 4096 ? 'A' : s == 2048 ? 'B' : 'C';
    const std::string folder = joinPath(projdir, r.projname + letter);
    const std::string mark = joinPath(folder, kChunkFolderMark);
    // A chunk folder of an earlier run is replaced; any other folder of
    // that name is the user's and stays untouched.
    if (DirExists(folder) && FileExists(mark)) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (ec || DirExists(folder))
            return fail("The chunk folder " + folder + " of an earlier run could not be replaced: " + ec.message());
    }
    if (DirExists(folder) || FileExists(folder))
        return fail("The folder " + folder +
                    " already exists and was not made by this program. Please remove it or choose another project "
                    "name, so that the chunks of this run are cut into a folder of their own.");
    if (::mkdir(folder.c_str(), 0777) != 0 || !writeFileAtomic(mark, "chunk folder of " + job.Projectimage + "\n"))
        return fail("File Access Error, Unable to write to media! Please make sure that you have Write access to "
                    "the Target Directory!");
    r.tilesdirr = folder;
    r.chunksize = s;
    r.chunks = chunkGrid(w, h, s, imagename, line.ext);

    // Removes what this run wrote, before any pyramid exists in the folder.
    auto discard = [&](size_t upto) {
        for (size_t i = 0; i < upto && i < r.chunks.size(); ++i) removeChunk(joinPath(folder, r.chunks[i].name));
        std::remove(mark.c_str());
        ::rmdir(folder.c_str());
    };

    // The chunks are cut side by side; each must come out as an image of S x S.
    const std::string S = std::to_string(s);
    std::vector<RunBatch> batches;
    std::vector<ExpectedImage> written;
    for (const ChunkWindow& c : r.chunks) {
        Args args = line.before;
        for (const std::string& a : {std::string("-srcwin"), std::to_string(c.x), std::to_string(c.y), S, S,
                                     std::string("-outsize"), S, S})
            args.push_back(a);
        args.insert(args.end(), line.after.begin(), line.after.end());
        args.push_back(job.Projectimage);
        args.push_back(joinPath(folder, c.name));
        const std::string progress =
            "Transforming image " + std::to_string(batches.size() + 1) + " of " + std::to_string(r.chunks.size()) + "... ";
        batches.push_back({projdir, {{"gdal_translate", args, ""}}, -1, [&status, progress] { status(progress); }});
        written.push_back(expectedOutput(batches.back().commands.front()));
    }
    const RunResult rr = WriteRunBats(batches);
    const std::string sliceProblem = rr.ok ? checkWrittenImages(written) : "The image could not be sliced: " + rr.message;
    if (!sliceProblem.empty()) {
        discard(r.chunks.size());
        r.tilesdirr.clear();
        return fail(sliceProblem);
    }

    // The folder check over exactly the chunks of this run.
    DatasetInfo local;
    DatasetInfo& info = described ? *described : local;
    std::vector<std::string> names;
    for (const auto& c : r.chunks) names.push_back(c.name);
    DirCheckResult check = checkFolderImages(folder, names, info, hooks.confirm);
    if (check.result != 1) {
        discard(r.chunks.size());
        r.tilesdirr.clear();
        if (check.message.empty()) {  // the user declined
            status("...");
            return r;
        }
        return fail(check.message);
    }

    CutJob cj;
    cj.singlemode = false;
    cj.images = names;
    cj.deleteImages = true;
    cj.out = r.out;
    cj.out.bands = info.bands;
    int size = info.pyr4096 ? 4096 : info.pyr2048 ? 2048 : info.pyr1024 ? 1024 : s;
    if (size == 4096) cj.paths.root4096 = folder;
    else if (size == 2048) cj.paths.root2048 = folder;
    else cj.paths.group1dir = folder;
    r.cut = hooks.cutter ? hooks.cutter(size, cj, hooks.cut) : cutPyramid(size, cj, hooks.cut);
    r.out = r.cut.out.format.empty() ? r.out : r.cut.out;
    r.statlab = r.cut.statlab;
    r.ok = r.cut.ok;
    r.message = r.cut.message;
    return r;
}

} // namespace orv

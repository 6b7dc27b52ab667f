#include "slicer.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "tiles/writtenimages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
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

// ---------------------------------------------------------------- the folder's mark

// One raster sliced into the folder: its base name (the name of its root
// document and of its chunks), its path, and its chunks' base names.
struct ChunkOwner {
    std::string imagename, raster;
    std::vector<std::string> chunks;
};

const char* const kMarkHeader = "chunk folder";
const char* const kOwnerTag = "raster";
// What the mark held before it listed its rasters: one line naming the one
// raster whose chunks the folder held.
const std::string kOldMarkHeader = "chunk folder of ";

// A field of a mark line: "%", tab and line ends escaped.
std::string escapeField(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '%') o += "%25";
        else if (c == '\t') o += "%09";
        else if (c == '\n') o += "%0A";
        else if (c == '\r') o += "%0D";
        else o += c;
    }
    return o;
}
std::string unescapeField(const std::string& s) {
    std::string o;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const std::string hex = s.substr(i + 1, 2);
            if (hex == "25" || hex == "09" || hex == "0A" || hex == "0D") {
                o += static_cast<char>(std::stoi(hex, nullptr, 16));
                i += 2;
                continue;
            }
        }
        o += s[i];
    }
    return o;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        f.push_back(unescapeField(line.substr(start, tab - start)));
    f.push_back(unescapeField(line.substr(start)));
    return f;
}

// The folders of the pyramids in a chunk folder, the folder itself first.
const char* const kPyramidFolders[] = {"",        "kml",         "Tgroup1",         "Tgroup1/kml",
                                       "Tgroup1/Sgroup1", "Tgroup1/Sgroup1/kml", "Tgroup1/Sgroup2",
                                       "Tgroup1/Sgroup2/kml", "Tgroup2", "Tgroup2/kml"};

// Calls f(folder, file name) for every file in the pyramid folders.
template <class F>
void forEachPyramidFile(const std::string& folder, F f) {
    for (const char* sub : kPyramidFolders) {
        const std::string dir = *sub ? joinPath(folder, sub) : folder;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (it->is_directory(kind) && !it->is_symlink(kind)) continue;
            f(dir, it->path().filename().string());
        }
    }
}

// Whether a file is one of a chunk's: the chunk's base name, a quadrant
// digit "_0" to "_4" for each level below the top, then the extension of
// an image, world file, document or GDAL side file this program writes.
// Chunk base names end in "<col>-<row>", so the files of two chunks of
// different names never share a name.
bool fileOfChunk(const std::string& name, const std::string& chunk) {
    if (name.size() <= chunk.size() || name.compare(0, chunk.size(), chunk) != 0) return false;
    size_t i = chunk.size();
    while (i + 1 < name.size() && name[i] == '_' && name[i + 1] >= '0' && name[i + 1] <= '4') i += 2;
    if (name[i] != '.') return false;
    static const std::set<std::string> kinds = {
        "jpg", "png", "gif", "tif", "jpg.aux.xml", "png.aux.xml", "gif.aux.xml", "tif.aux.xml",
        "kml", "wld", "jgw", "pgw", "gfw", "tfw"};
    return kinds.count(name.substr(i + 1)) > 0;
}

void removeChunkFiles(const std::string& folder, const std::vector<std::string>& chunks) {
    forEachPyramidFile(folder, [&](const std::string& dir, const std::string& name) {
        for (const std::string& c : chunks)
            if (fileOfChunk(name, c)) {
                std::remove(joinPath(dir, name).c_str());
                return;
            }
    });
}

// A chunk's base name: its file name without the extension.
std::string chunkBase(const ChunkWindow& c) { return c.name.substr(0, c.name.rfind('.')); }

// The rasters the folder's mark lists. The one-line mark of earlier
// versions names one raster; its chunks are the top documents and
// leftover chunk images named after it with "<col>-<row>".
std::vector<ChunkOwner> readOwners(const std::string& folder, const std::string& mark, bool& valid) {
    std::vector<ChunkOwner> owners;
    std::vector<std::string> lines;
    valid = false;
    if (!readTextLines(mark, lines) || lines.empty()) return owners;
    if (lines[0].rfind(kOldMarkHeader, 0) == 0) {
        valid = true;
        ChunkOwner o;
        o.raster = lines[0].substr(kOldMarkHeader.size());
        o.imagename = GetProjDir(o.raster).imagename;
        std::set<std::string> found;
        forEachPyramidFile(folder, [&](const std::string&, const std::string& name) {
            if (name.compare(0, o.imagename.size(), o.imagename) != 0) return;
            const size_t dot = name.find('.', o.imagename.size());
            const std::string grid = name.substr(o.imagename.size(), dot == std::string::npos ? dot : dot - o.imagename.size());
            const size_t dash = grid.find('-');
            auto digits = [](const std::string& t) {
                return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
            };
            if (dot != std::string::npos && dash != std::string::npos && digits(grid.substr(0, dash)) &&
                digits(grid.substr(dash + 1)))
                found.insert(name.substr(0, dot));
        });
        o.chunks.assign(found.begin(), found.end());
        owners.push_back(o);
        return owners;
    }
    // Any other first line: a file of the user's that bears the mark's name.
    if (lines[0] != kMarkHeader) return owners;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> f = splitTabs(lines[i]);
        if (f.size() < 3 || f[0] != kOwnerTag) return {};
        owners.push_back({f[1], f[2], std::vector<std::string>(f.begin() + 3, f.end())});
    }
    valid = true;
    return owners;
}

bool writeOwners(const std::string& mark, const std::vector<ChunkOwner>& owners) {
    std::string text = std::string(kMarkHeader) + "\n";
    for (const ChunkOwner& o : owners) {
        text += std::string(kOwnerTag) + "\t" + escapeField(o.imagename) + "\t" + escapeField(o.raster);
        for (const std::string& c : o.chunks) text += "\t" + escapeField(c);
        text += "\n";
    }
    return writeFileAtomic(mark, text);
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
    r.chunks = chunkGrid(w, h, s, imagename, line.ext);
    std::vector<std::string> bases;
    for (const ChunkWindow& c : r.chunks) bases.push_back(chunkBase(c));
    // Names too long for the folder fail in the middle of the cut: they
    // are refused before the first chunk.
    const int levels = s == 4096 ? 5 : s == 2048 ? 4 : 3;
    for (const std::string& b : bases) {
        const std::string tooLong = tileNameProblem(folder, b, levels, r.out.ext);
        if (!tooLong.empty()) return fail(tooLong);
    }
    // Only a chunk folder of this program's is written into; any other
    // folder (or file) of that name is the user's and stays untouched.
    const char* const userFolder = " already exists and was not made by this program. Please remove it or choose "
                                   "another project name, so that the chunks of this run are cut into a folder of "
                                   "their own.";
    if (DirExists(folder) ? !FileExists(mark) : FileExists(folder)) return fail("The folder " + folder + userFolder);
    const bool made = !DirExists(folder);
    bool valid = made;
    std::vector<ChunkOwner> owners = made ? std::vector<ChunkOwner>{} : readOwners(folder, mark, valid);
    if (!valid) return fail("The folder " + folder + userFolder);

    // The rasters of one folder share it only while their chunks have names
    // of their own ("a" cut into 11 columns and "a1" both have a chunk
    // "a11-1").
    for (const ChunkOwner& o : owners) {
        if (o.imagename == imagename) continue;
        for (const std::string& b : bases)
            if (std::find(o.chunks.begin(), o.chunks.end(), b) != o.chunks.end())
                return fail("The chunk folder " + folder + " holds the tiles of " + o.raster + ", whose chunk " + b +
                            " has the name of a chunk of this raster. Please choose another project name.");
    }
    auto ownIn = [&](std::vector<ChunkOwner>& list) {
        return std::find_if(list.begin(), list.end(), [&](const ChunkOwner& o) { return o.imagename == imagename; });
    };
    // Another raster of the same base name ("x.tif" beside "x.img") has its
    // chunks under these names: asked about, naming both.
    if (auto own = ownIn(owners); own != owners.end() && !sameInput(inputOrigin(own->raster), inputOrigin(job.Projectimage))) {
        const std::string q = "The folder " + folder + " holds tiles that this program cut from " + own->raster +
                              ", not from " + job.Projectimage + ". Do you want to replace them?";
        if (!hooks.replaceDocument || !hooks.replaceDocument(folder, q)) {
            status("...");
            return r;
        }
    }

    // The folder stays as it was until the run succeeds; a run that fails
    // anywhere (a tool, the check, the cut, the writer) puts it back.
    const char* const accessError =
        "File Access Error, Unable to write to media! Please make sure that you have Write access to the Target "
        "Directory!";
    OutputGuard ownGuard;
    OutputGuard& guard = hooks.guard ? *hooks.guard : ownGuard;
    std::string why;
    if (!(made ? guard.setAside(folder, &why) : guard.keepFolder(folder, &why))) return fail(why);
    if (made && ::mkdir(folder.c_str(), 0777) != 0) return fail(accessError);
    if (made) guard.noteMade(folder);

    // The files of this raster's earlier run go (its root document has the
    // same name, so it links nothing else); the mark names the new chunks
    // before they are cut.
    if (auto own = ownIn(owners); own != owners.end()) {
        removeChunkFiles(folder, own->chunks);
        *own = {imagename, job.Projectimage, bases};
    } else {
        owners.push_back({imagename, job.Projectimage, bases});
    }
    if (!writeOwners(mark, owners)) return fail(accessError);
    r.tilesdirr = folder;
    r.chunksize = s;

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
    if (r.ok && !hooks.guard) ownGuard.commit();
    return r;
}

} // namespace orv

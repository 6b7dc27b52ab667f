#include "pyramid.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "intake/outputmark.h"
#include "tiles/writtenimages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace orv {

namespace {

using Args = std::vector<std::string>;
using Chain = std::vector<ToolCommand>;

// The chains of a cut: each runs its commands in order; a chain with an
// `after` index starts once that chain has succeeded, the others side by side.
// A chain's `onStart` runs on the window's thread once the chain has started.
struct Plan {
    std::vector<Chain> chains;
    std::vector<int> after;
    std::vector<std::function<void()>> onStart;
    int add(Chain c, int afterChain = -1) {
        chains.push_back(std::move(c));
        after.push_back(afterChain);
        onStart.emplace_back();
        return static_cast<int>(chains.size()) - 1;
    }
    void append(const Plan& o) {
        const int shift = static_cast<int>(chains.size());
        for (size_t i = 0; i < o.chains.size(); ++i) {
            add(o.chains[i], o.after[i] < 0 ? -1 : o.after[i] + shift);
            onStart.back() = o.onStart[i];
        }
    }
};

// Option pieces of the gdal_translate lines.
const Args W{"-co", "WORLDFILE=ON"};
const Args T{"-co", "TRANSPARENT=ON"};
const Args Z{"-co", "COMPRESS=LZW"};
const Args F{"-co", "TFW=YES"};
const Args L1{"-ot", "Byte", "-b", "1"};
const Args L2{"-ot", "Byte", "-b", "1", "-b", "2"};
const Args L3{"-ot", "Byte", "-b", "1", "-b", "2", "-b", "3"};
const Args OUT256{"-outsize", "256", "256"};

Args operator+(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Format, trimmed band count and transparency of a run.
struct Opt {
    std::string fmt;
    std::string t;
    bool keepTransparency = false; // "PNG" with Check4
    bool gtiff() const { return fmt == "GTiff"; }
    bool png() const { return fmt == "PNG"; }
};

// C: the options of the full-resolution piece lines.
Args cutC(const Opt& o, bool withBands = true) {
    Args a = W;
    if (withBands) {
        if (o.t == "1") a = a + L1;
        else if (o.t == "4" && !o.png()) a = a + L3;
    }
    if (o.png() && o.t != "1" && o.keepTransparency) a = a + T;
    if (o.gtiff()) a = a + Z + F;
    return a;
}

// O and the middle of the whole-image (level-0) line.
struct Level0 {
    Args options;
    Args middle; // before "-outsize 256 256"
};
Level0 level0(const Opt& o, bool for4096) {
    Level0 l;
    const bool gt = o.gtiff(), pt = o.keepTransparency && o.png();
    if (o.t == "4" && !o.png()) {
        l.middle = L3;
        l.options = gt ? Z : W;
    } else if (o.t == "1") {
        l.middle = L1;
        l.options = gt ? Z : W;
    } else if (o.t == "3") {
        l.middle = L3;
        l.options = gt ? Z : pt ? T : W;
    } else if (o.t == "2") {
        l.middle = L2;
        l.options = gt ? Z : pt ? W + T : W;
    } else if (gt) {
        l.options = for4096 ? cutC(o) + Z : Z;
    } else if (pt) {
        l.options = for4096 ? cutC(o) : T;
    } else {
        l.options = W;
    }
    return l;
}

// B: the lines cut from intermediate pieces; no world file.
Args optB(const Opt& o) {
    if (o.png() && o.keepTransparency) return T;
    if (o.gtiff()) return Z;
    return {};
}

// Q: the level-1 lines of a 4096 pyramid.
Args optQ(const Opt& o) {
    if (o.png() && o.keepTransparency) return T;
    if (o.gtiff()) return Z;
    return cutC(o);
}

std::string num(int v) { return std::to_string(v); }

Args srcwin(int x, int y, int s) { return {"-srcwin", num(x), num(y), num(s), num(s), "-outsize", num(s), num(s)}; }

ToolCommand translate(const Args& start, const Args& options, const Args& middle, const std::string& fmt,
                      const std::string& src, const std::string& dst) {
    return {"gdal_translate", start + options + middle + Args{"-of", fmt, src, dst}, ""};
}

// Top-left pixel of quarter q of a square of edge 2s.
int qx(int q, int s) { return (q % 2) * s; }
int qy(int q, int s) { return (q / 2) * s; }

struct Source {
    std::string path;    // the image as it is named on disk
    std::string folder;  // its folder (the work folder of its first batch)
    std::string base;    // b
    std::string fileext; // lower-case extension
};

// Whether the folder named after a single image may take its pyramid: it
// is missing or empty, or it is a pyramid of this program's, which holds
// the marker Tgroup1.txt (written before any tile). Any other folder of
// that name is the user's: a cut would replace and delete files in it that
// bear the names of tiles, pieces and documents.
bool pyramidRootFree(const std::string& root) {
    const OutputOwner o = pyramidOwner(root);
    return !o.folder || o.kind != OutputOwner::Kind::User; // a file there: making R fails
}

// One run of a cutter: the result being built and the shared steps.
class Cutter {
public:
    Cutter(const CutJob& job, const CutHooks& hooks) : job_(job), hooks_(hooks) {
        r.paths = job.paths;
        r.out = job.out;
        if (job.out.transparent) {
            r.out.format = "PNG";
            r.out.ext = "png";
        }
        opt.fmt = r.out.format;
        opt.t = trim(job.out.bands);
        opt.keepTransparency = job.out.transparent;
    }

    CutResult r;
    Opt opt;

    const std::string& x() const { return r.out.ext; }
    std::string tile(const std::string& dir, const std::string& name) const { return joinPath(dir, name + "." + x()); }

    bool fail(const std::string& msg) {
        r.ok = false;
        r.message = msg;
        status("...");
        return false;
    }
    void status(const std::string& s) {
        r.statlab = s;
        if (hooks_.status) hooks_.status(s);
        pumpEvents();
    }
    bool mkdir(const std::string& dir) {
        if (DirExists(dir)) return true;
        if (::mkdir(dir.c_str(), 0777) == 0 || DirExists(dir)) return true;
        return fail("The folder " + dir + " could not be made. Please make sure that you have write access to "
                    "the target folder.");
    }
    // The root of a single raster's pyramid, named by the raster cut into it.
    bool makeRoot(const std::string& root) {
        if (!mkdir(root)) return false;
        if (writePyramidMark(root, job_.Projectimage)) return true;
        return fail("The file " + joinPath(root, kPyramidMark) + " could not be written.");
    }
    bool marker(const std::string& path, const std::string& text) {
        int err = 0;
        if (writeFileAtomic(path, text + "\r\n", &err)) return true;
        return fail(cannotWriteText(path, err));
    }
    // Runs the chains of a plan side by side; each chain stops at its first
    // failure, and a failure ends the cut. Then every image the run wrote
    // must be there and readable at the size asked for.
    bool runPlan(const std::string& workDir, const Plan& plan, Preamble pre = Preamble::Full) {
        std::vector<RunBatch> batches;
        int runs = 0;
        for (size_t i = 0; i < plan.chains.size(); ++i) {
            batches.push_back({workDir, plan.chains[i], plan.after[i], plan.onStart[i]});
            runs += static_cast<int>(plan.chains[i].size());
        }
        RunResult rr = WriteRunBats(batches, pre);
        if (!rr.ok) return fail("The tiles could not be cut: " + rr.message);
        r.toolRuns += runs;
        std::vector<ExpectedImage> written;
        for (const Chain& ch : plan.chains)
            for (const ToolCommand& c : ch) written.push_back(expectedOutput(c));
        const std::string problem = checkWrittenImages(written);
        return problem.empty() || fail(problem);
    }
    // Deletes an intermediate piece (and the side file GDAL may keep
    // beside it); its world file stays. runPlan has checked it was written.
    bool removePiece(const std::string& path) {
        if (std::remove(path.c_str()) != 0) return fail("The intermediate image " + path + " could not be deleted.");
        std::remove((path + ".aux.xml").c_str());
        return true;
    }

    // Refusals that must come before anything is cut.
    bool precheck(int levels, const std::string& root) {
        std::string p = tileFormatProblem(opt.fmt, job_.out.bands);
        if (!p.empty()) return fail(p);
        if (root.empty()) return fail("No folder was given for the tile pyramid.");
        if (!job_.singlemode) {
            p = tileNameCollision(job_.images, levels);
            if (!p.empty()) return fail(p);
        } else if (!pyramidRootFree(root)) {
            return fail("The folder " + root + " already exists and was not made by this program. Please move or rename "
                        "it, so that the tiles of " + job_.Projectimage + " are cut into a folder of their own.");
        }
        for (const Source& s : sources(root)) {
            p = tileNameProblem(root, s.base, levels, x());
            if (!p.empty()) return fail(p);
        }
        return true;
    }

    std::vector<Source> sources(const std::string& folder) const {
        std::vector<Source> s;
        if (job_.singlemode) {
            s.push_back({job_.Projectimage, job_.projdir, job_.imagename, toLower(GetExtension(job_.Projectimage))});
        } else {
            for (const auto& name : job_.images)
                s.push_back({joinPath(folder, name), folder, tileBaseName(name), toLower(GetExtension(name))});
        }
        return s;
    }

    void progress(size_t i, size_t n, bool single, bool noBlank = false) {
        if (single) status("Transforming image 1 of 1 ... ");
        else status("Transforming image " + std::to_string(i + 1) + " of " + std::to_string(n) + (noBlank ? "... " : " ... "));
    }
    void enter(const Source& s) {
        r.tilebase = s.base;
        r.fileext = s.fileext;
    }

    CutResult write(int size, const std::string& root) {
        r.ok = true;
        if (!hooks_.writer) return r;
        PyramidWriteRequest w;
        w.size = size;
        w.singlemode = job_.singlemode;
        w.root = root;
        w.paths = r.paths;
        w.tileExt = x();
        if (!job_.singlemode) {
            w.images = job_.images;
            w.deleteImages = job_.deleteImages;
        }
        WriteOutcome o = hooks_.writer(w);
        if (!o.statlab.empty()) status(o.statlab);
        if (!o.ok) {
            r.ok = false;
            r.message = o.message.empty() ? "The KML files could not be written." : o.message;
        }
        return r;
    }

    const CutJob& job() const { return job_; }

private:
    const CutJob& job_;
    const CutHooks& hooks_;
};

// The start of an image's cut: chains 0 to 3 cut the full-resolution
// quarters of edge `piece` into pieceDir, chain 4 the whole-image tile into
// topDir. The callers add what is cut from quarter q as chains after q.
Plan quartersAndTop(const Cutter& c, const Source& s, int piece, const std::string& pieceDir, const Args& C,
                    const Level0& l0, const std::string& topDir) {
    Plan plan;
    for (int q = 0; q < 4; ++q)
        plan.add({translate(srcwin(qx(q, piece), qy(q, piece), piece), C, {}, c.opt.fmt, s.path,
                            c.tile(pieceDir, QuadPath(s.base, {q})))});
    plan.add({translate({}, l0.options, l0.middle + OUT256, c.opt.fmt, s.path, c.tile(topDir, s.base))});
    return plan;
}

// The 1024 levels: alone a whole pyramid below group1dir; chained, levels 2
// to 4 of the 4096 pyramid at root4096, cut from its 1024-pixel pieces,
// `group` pieces at a time.
bool cut1024Levels(Cutter& c, const std::vector<Source>& srcs, bool chained, size_t group = 1) {
    PyramidPaths& p = c.r.paths;
    if (!chained) {
        p.sub1dir = p.sub2dir = joinPath(p.group1dir, "Tgroup1/Sgroup1");
        if (c.job().singlemode && !c.makeRoot(p.group1dir)) return false;
        if (!c.mkdir(joinPath(p.group1dir, "kml")) || !c.mkdir(joinPath(p.group1dir, "Tgroup1")) ||
            !c.marker(joinPath(p.group1dir, "Tgroup1.txt"), c.x()))
            return false;
    } else {
        p.sub1dir = joinPath(p.root4096, "Tgroup1/Sgroup1");
        p.sub2dir = joinPath(p.root4096, "Tgroup1/Sgroup2");
        if (!c.mkdir(p.sub2dir) || !c.mkdir(joinPath(p.sub2dir, "kml")) ||
            !c.marker(joinPath(p.sub2dir, "Sgroup2.txt"), " "))
            return false;
    }
    const std::string kml1 = joinPath(p.sub1dir, "kml");
    if (!c.mkdir(p.sub1dir) || !c.mkdir(kml1) || !c.marker(joinPath(p.sub1dir, "Sgroup1.txt"), " ")) return false;

    const Args C = cutC(c.opt), B = optB(c.opt);
    const Level0 l0 = level0(c.opt, false);
    const std::string& fmt = c.opt.fmt;
    for (size_t first = 0; first < srcs.size(); first += group) {
        const size_t end = std::min(srcs.size(), first + group);
        c.progress(first, srcs.size(), c.job().singlemode && !chained);
        Plan all;
        for (size_t i = first; i < end; ++i) {
            const Source& s = srcs[i];
            c.enter(s);
            const std::string& b = s.base;
            // Each 512-pixel piece: its level-1 tile and its four level-2 tiles.
            Plan plan = quartersAndTop(c, s, 512, kml1, C, l0, p.sub1dir);
            for (int j = 0; j < 4; ++j) {
                const std::string piece = c.tile(kml1, QuadPath(b, {j}));
                Chain tiles{translate({}, B, OUT256, fmt, piece, c.tile(p.sub1dir, QuadPath(b, {j})))};
                for (int q = 0; q < 4; ++q)
                    tiles.push_back(translate(srcwin(qx(q, 256), qy(q, 256), 256), B, {}, fmt, piece,
                                              c.tile(p.sub2dir, QuadPath(b, {j, q}))));
                plan.add(tiles, j);
            }
            all.append(plan);
        }
        if (!c.runPlan(srcs[first].folder, all, Preamble::FullPython)) return false;
        for (size_t i = first; i < end; ++i)
            for (int q = 0; q < 4; ++q)
                if (!c.removePiece(c.tile(kml1, QuadPath(srcs[i].base, {q})))) return false;
    }
    return true;
}

} // namespace

std::string QuadPath(const std::string& base, const std::vector<int>& digits) {
    std::string s = base;
    for (int d : digits) s += "_" + std::to_string(d);
    return s;
}

std::string tileNameProblem(const std::string& root, const std::string& base, int levels, const std::string& ext) {
    std::string deepest = base;
    for (int i = 1; i < levels; ++i) deepest += "_0";
    return nameTooLong(joinPath(root, "Tgroup1/Sgroup2/" + deepest + "." + ext + ".aux.xml"));
}

std::string tileBaseName(const std::string& fileName) {
    const std::string ext = toLower(GetExtension(fileName));
    const size_t at = toLower(fileName).find("." + ext);
    return at == std::string::npos ? fileName : fileName.substr(0, at);
}

std::string tileFormatProblem(const std::string& format, const std::string& bandsText) {
    const std::string t = trim(bandsText);
    const int bands = static_cast<int>(VbVal(t));
    if (bands <= 0) return "This type of Raster Can not be processed!";
    // Bands the tiles receive: one for a one-band raster, the first three
    // of a four-band raster unless it goes to PNG, else all of them.
    const int n = t == "1" ? 1 : (t == "4" && format != "PNG") ? 3 : bands;
    const std::string what = "The raster has " + std::to_string(bands) + (bands == 1 ? " band" : " bands");
    if (format == "JPEG" && n != 1 && n != 3)
        return what + ", which cannot be written as JPEG tiles (1 or 3 bands). Please choose PNG or GTiff as "
                      "the output format.";
    if (format == "GIF" && n != 1)
        return what + ", which cannot be written as GIF tiles (1 band only). Please choose another output format.";
    if (format == "PNG" && n > 4)
        return what + ", which cannot be written as PNG tiles (at most 4 bands). Please choose GTiff as the output "
                      "format.";
    return "";
}

std::string tileNameCollision(const std::vector<std::string>& images, int levels) {
    // Does rest hold k quadrant groups "_d" with 1 <= k <= levels - 1?
    auto quadSuffix = [levels](const std::string& rest) {
        if (rest.empty() || rest.size() % 2 != 0) return false;
        const int k = static_cast<int>(rest.size() / 2);
        if (k > levels - 1) return false;
        for (size_t i = 0; i < rest.size(); i += 2)
            if (rest[i] != '_' || rest[i + 1] < '0' || rest[i + 1] > '3') return false;
        return true;
    };
    std::vector<std::string> bases;
    for (const auto& n : images) bases.push_back(tileBaseName(n));
    for (size_t i = 0; i < bases.size(); ++i)
        for (size_t j = 0; j < bases.size(); ++j) {
            if (i == j) continue;
            const std::string& a = bases[i];
            const std::string& b = bases[j];
            bool clash = (a == b && i < j) ||
                         (b.size() > a.size() && b.compare(0, a.size(), a) == 0 && quadSuffix(b.substr(a.size())));
            if (clash)
                return "The images " + images[i] + " and " + images[j] +
                       " would write tiles of the same name into one pyramid. Please rename one of them.";
        }
    return "";
}

CutResult Command22_Click(const CutJob& job, const CutHooks& hooks) {
    Cutter c(job, hooks);
    PyramidPaths& p = c.r.paths;
    const std::string R = p.root2048;
    if (!c.precheck(4, R)) return c.r;
    p.group1dir = joinPath(R, "Tgroup1");
    p.sub1dir = joinPath(R, "Tgroup1/Sgroup1");
    p.sub2dir = joinPath(R, "Tgroup1/Sgroup2");
    const std::string kml = joinPath(R, "kml"), kml1 = joinPath(p.sub1dir, "kml");
    if ((job.singlemode && !c.makeRoot(R)) || !c.mkdir(kml) || !c.mkdir(p.group1dir) ||
        !c.marker(joinPath(R, "Tgroup1.txt"), c.x()) || !c.mkdir(p.sub2dir) || !c.mkdir(joinPath(p.sub2dir, "kml")) ||
        !c.marker(joinPath(p.sub2dir, "Sgroup2.txt"), " ") || !c.mkdir(p.sub1dir) || !c.mkdir(kml1) ||
        !c.marker(joinPath(p.sub1dir, "Sgroup1.txt"), " "))
        return c.r;

    const Args C = cutC(c.opt), B = optB(c.opt);
    const Level0 l0 = level0(c.opt, false);
    const std::string& fmt = c.opt.fmt;
    const std::vector<Source> srcs = c.sources(R);
    for (size_t i = 0; i < srcs.size(); ++i) {
        const Source& s = srcs[i];
        c.progress(i, srcs.size(), job.singlemode);
        c.enter(s);
        const std::string& b = s.base;
        // The four 1024-pixel pieces and the level-0 tile; each piece: its
        // level-1 tile and four 512-pixel pieces; each of those: its level-2
        // tile and four level-3 tiles.
        Plan plan = quartersAndTop(c, s, 1024, kml, C, l0, p.group1dir);
        for (int j = 0; j < 4; ++j) {
            const std::string piece = c.tile(kml, QuadPath(b, {j}));
            plan.add({translate({}, B, OUT256, fmt, piece, c.tile(p.group1dir, QuadPath(b, {j})))}, j);
            for (int k = 0; k < 4; ++k) {
                const std::string half = c.tile(kml1, QuadPath(b, {j, k}));
                Chain ch{translate(srcwin(qx(k, 512), qy(k, 512), 512), B, {}, fmt, piece, half),
                         translate({}, B, OUT256, fmt, half, c.tile(p.sub1dir, QuadPath(b, {j, k})))};
                for (int q = 0; q < 4; ++q)
                    ch.push_back(translate(srcwin(qx(q, 256), qy(q, 256), 256), B, {}, fmt, half,
                                           c.tile(p.sub2dir, QuadPath(b, {j, k, q}))));
                plan.add(ch, j);
            }
        }
        if (!c.runPlan(s.folder, plan)) return c.r;

        for (int q = 0; q < 4; ++q)
            if (!c.removePiece(c.tile(kml, QuadPath(b, {q})))) return c.r;
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                if (!c.removePiece(c.tile(kml1, QuadPath(b, {j, k})))) return c.r;
    }
    return c.write(2048, R);
}

CutResult Command2_Click(const CutJob& job, const CutHooks& hooks) {
    Cutter c(job, hooks);
    const std::string R = c.r.paths.group1dir;
    if (!c.precheck(3, R)) return c.r;
    if (!cut1024Levels(c, c.sources(R), false)) return c.r;
    return c.write(1024, R);
}

CutResult Command20_Click(const CutJob& job, const CutHooks& hooks) {
    Cutter c(job, hooks);
    PyramidPaths& p = c.r.paths;
    if (job.singlemode) p.root4096 = joinPath(job.projdir, job.imagename);
    const std::string R = p.root4096;
    if (!c.precheck(5, R)) return c.r;
    if (job.singlemode) {
        const std::string mark = joinPath(R, job.imagename + ".txt");
        if (!c.makeRoot(R) || (!FileExists(mark) && !c.marker(mark, " "))) return c.r;
    }
    p.group1dir = joinPath(R, "Tgroup1");
    p.root2048 = joinPath(R, "Tgroup2");
    const std::string kml2 = joinPath(p.root2048, "kml");
    if (!c.mkdir(p.root2048) || !c.mkdir(kml2) || !c.marker(joinPath(p.root2048, "Tgroup2.txt"), " ") ||
        !c.mkdir(p.group1dir) || !c.mkdir(joinPath(p.group1dir, "kml")) || !c.marker(joinPath(R, "Tgroup1.txt"), c.x()))
        return c.r;

    const Args C = cutC(c.opt), Q = optQ(c.opt);
    const Level0 l0 = level0(c.opt, true);
    const std::string& fmt = c.opt.fmt;
    const std::vector<Source> srcs = c.sources(R);
    std::vector<Source> pieces;
    // The images go side by side, each image's status shown as its cut
    // starts; all share the first image's folder.
    Plan all;
    for (size_t i = 0; i < srcs.size(); ++i) {
        const Source& s = srcs[i];
        const std::string& b = s.base;
        // The four 2048-pixel quarters and the level-0 tile; each quarter:
        // its four full-resolution pieces and its level-1 tile.
        Plan plan = quartersAndTop(c, s, 2048, kml2, C, l0, p.root2048);
        plan.onStart[0] = [&c, s, i, n = srcs.size(), single = job.singlemode] {
            c.progress(i, n, single, true);
            c.enter(s);
        };
        for (int q = 0; q < 4; ++q) {
            const std::string n = QuadPath(b, {q});
            const std::string quarter = c.tile(kml2, n);
            for (int k = 0; k < 4; ++k) {
                plan.add({translate(srcwin(qx(k, 1024), qy(k, 1024), 1024), C, {}, fmt, quarter,
                                    c.tile(p.group1dir, QuadPath(n, {k})))},
                         q);
                pieces.push_back({c.tile(p.group1dir, QuadPath(n, {k})), p.group1dir, QuadPath(n, {k}), c.x()});
            }
            plan.add({translate({}, Q, OUT256, fmt, quarter, c.tile(p.root2048, n))}, q);
        }
        all.append(plan);
    }
    if (!srcs.empty() && !c.runPlan(srcs.front().folder, all)) return c.r;
    // Levels 2 to 4 from the pieces this run cut.
    if (!cut1024Levels(c, pieces, true, 16)) return c.r;
    return c.write(4096, R);
}

CutResult cutPyramid(int size, const CutJob& job, const CutHooks& hooks) {
    if (size == 4096) return Command20_Click(job, hooks);
    if (size == 2048) return Command22_Click(job, hooks);
    if (size == 1024) return Command2_Click(job, hooks);
    CutResult r;
    r.message = "No tile pyramid is cut for this image size.";
    return r;
}

} // namespace orv

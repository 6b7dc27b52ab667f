/*
 * Writes the KML documents of a tile pyramid: one document per node, each linking to its four
 * children and showing its own tile, and a root document linking to the top node of each source
 * image. runWriter does the work for all three pyramid sizes; what differs between them lies in
 * the Layout table that layoutFor builds from makePaths. A node is a Path of digits, and its
 * length selects the Level that gives folders, link prefixes and Lod. All tiles and names are
 * checked before the first document is written, the root document comes after the nodes, and in
 * folder mode the source images are removed last.
 */
#include "superoverlay.h"
#include "intake/imagefolder.h"
#include "intake/outputmark.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"
#include "common/xmltext.h"
#include "kmllines.h"
#include "nodebox.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace orv {

namespace {

using kml::Lines;

// One level of a pyramid: where its documents and tiles lie and its Lod.
struct Level {
    // docDir must be the folder that linkPrefix points to plus "/kml", because childLink and
    // rootLink put "kml/" after the prefix while documentPath writes into docDir. Changing one
    // without the other breaks the links.
    std::string docDir;     // folder of the level's documents
    std::string linkPrefix; // href prefix of links that point to this level
    std::string tileDir;    // folder of the level's tiles
    std::string tilePrefix; // href prefix of the level's tiles
    int minLod = 0;         // documents of levels 1+ and the links into them
    bool docFades = false;  // the level's documents fade when quality is HIGH
    bool linkFades = false; // links into this level fade when quality is HIGH
};

// levels is indexed by the number of digits in a node's Path, entry 0 being the top node. Three,
// four or five entries give 21, 85 or 341 documents for each source image, as every level has four
// times the nodes of the one above.
struct Layout {
    int edge = 2048;
    std::vector<Level> levels;
    bool headerLodFollowsQuality = false; // root document's own Region
    const char* successText = "KML files were written successfully...";
    // Message for an image without world file (c1: image-specific name, c2: ".wld").
    std::string (*missingWorldFile)(const std::string& c1, const std::string& c2) = nullptr;
};

const char* const kStopTail =
    " do not exits. ORV cannot continue unless all the tiles have their associated worldfiles! ORv will now stop the conversion!";

std::string missingWorldFile2048(const std::string& c1, const std::string& c2) {
    return "The Reference Worldfiles [" + c1 + " or " + c2 + "]" + kStopTail;
}
std::string missingWorldFile1024(const std::string& c1, const std::string& c2) {
    return "The Reference Worldfiles " + c1 + " or " + c2 + kStopTail;
}
std::string missingWorldFile4096(const std::string& c1, const std::string&) {
    return "The Reference Worldfile " + c1 +
           " does not exits. ORV cannot continue unless all the tiles have their associated worldfiles! ORv will now stop the conversion!";
}

// Folders and href prefixes of one pyramid (the main window's PyramidPaths).
struct Paths {
    // The first row holds folders on disk. The second holds the matching prefixes for links,
    // already URL-escaped when they come from a path, so they must not go through hrefFromPath
    // again.
    std::string root, tgroup2, tgroup1, sgroup1, sgroup2;
    std::string rootP, tgroup2P, tgroup1P, sgroup1P, sgroup2P;
};

Paths makePaths(const std::string& R, const SuperOverlayInput& in) {
    Paths p;
    p.root = R;
    p.tgroup2 = R + "/Tgroup2";
    p.tgroup1 = R + "/Tgroup1";
    p.sgroup1 = p.tgroup1 + "/Sgroup1";
    p.sgroup2 = p.tgroup1 + "/Sgroup2";
    p.rootP = hrefFromPath(p.root);
    p.tgroup2P = hrefFromPath(p.tgroup2);
    p.tgroup1P = hrefFromPath(p.tgroup1);
    p.sgroup1P = hrefFromPath(p.sgroup1);
    p.sgroup2P = hrefFromPath(p.sgroup2);
    const std::string web = trim(in.webAddress);
    if (in.webHosting && !web.empty()) {
        // Every prefix is followed by "/" in the documents: strip the
        // address's own final "/" so no link holds "//".
        std::string base = web;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        // With web hosting, only the link prefixes change; files are still written below R. The
        // address is used as entered, without escaping, and the subfolders repeat the names used
        // on disk.
        p.rootP = base;
        p.tgroup2P = base + "/Tgroup2";
        p.tgroup1P = base + "/Tgroup1";
        p.sgroup1P = base + "/Tgroup1/Sgroup1";
        p.sgroup2P = base + "/Tgroup1/Sgroup2";
    }
    return p;
}

// A size other than 1024 and 4096 gets the 2048 table. In each table levels 0 and 1 share a
// document folder and a tile folder, so only the digits in the file names keep their files apart.
Layout layoutFor(int size, const Paths& p) {
    Layout l;
    l.edge = size;
    if (size == 1024) {
        l.successText = "KML files was written successfully...";
        l.missingWorldFile = missingWorldFile1024;
        l.levels = {
            {p.root + "/kml", p.rootP, p.sgroup1, p.sgroup1P, 0, false, false},
            {p.root + "/kml", p.rootP, p.sgroup1, p.sgroup1P, 102, false, false},
            {p.sgroup1 + "/kml", p.sgroup1P, p.sgroup1, p.sgroup1P, 134, false, false},
        };
    } else if (size == 4096) {
        l.headerLodFollowsQuality = true;
        l.missingWorldFile = missingWorldFile4096;
        l.levels = {
            {p.tgroup2 + "/kml", p.tgroup2P, p.tgroup2, p.tgroup2P, 0, true, false},
            {p.tgroup2 + "/kml", p.tgroup2P, p.tgroup2, p.tgroup2P, 102, true, true},
            {p.tgroup1 + "/kml", p.tgroup1P, p.sgroup1, p.sgroup1P, 134, true, true},
            {p.sgroup1 + "/kml", p.sgroup1P, p.sgroup1, p.sgroup1P, 198, true, true},
            {p.sgroup2 + "/kml", p.sgroup2P, p.sgroup2, p.sgroup2P, 316, true, true},
        };
    } else {
        l.missingWorldFile = missingWorldFile2048;
        l.levels = {
            {p.root + "/kml", p.rootP, p.tgroup1, p.tgroup1P, 0, false, false},
            {p.root + "/kml", p.rootP, p.tgroup1, p.tgroup1P, 102, false, false},
            {p.sgroup1 + "/kml", p.sgroup1P, p.sgroup1, p.sgroup1P, 134, true, false},
            {p.sgroup2 + "/kml", p.sgroup2P, p.sgroup2, p.sgroup2P, 198, true, true},
        };
    }
    return l;
}

// ---------------------------------------------------------------- text

void boxLines(Lines& o, const NodeBox& b, int blanks) { kml::boxLines(o, b.north, b.south, b.east, b.west, blanks); }

void fadeLines(Lines& o, bool fades) {
    o.add(fades ? "<minFadeExtent>384</minFadeExtent>" : "<minFadeExtent>0</minFadeExtent>");
    o.add(fades ? "<maxFadeExtent>1536</maxFadeExtent>" : "<maxFadeExtent>0</maxFadeExtent>");
}

using kml::topMinLod;

// The blanks are part of the text because regionBlock adds this line as it receives it; callers
// can then pass either this line or the one from topMinLod.
std::string minLodLine(int blanks, int pixels) {
    return std::string(static_cast<size_t>(blanks), ' ') + "<minLodPixels>" + std::to_string(pixels) + "</minLodPixels>";
}

// Leading blanks of the lines of a Region block; each kind of document and
// link has its own.
struct RegionStyle {
    // The styles below are filled by position, so the order of these fields must not change. The
    // numbers affect only leading blanks, not what the KML means.
    int region, altBox, box, altitude, altBoxEnd, lod, maxLod, lodEnd, regionEnd;
};

// None leaves the fade lines out, Zero writes them with 0, and Quality writes 384 and 1536 in a
// HIGH run but 0 in any other.
enum class Fade { None, Zero, Quality };

void regionBlock(Lines& o, const RegionStyle& s, const NodeBox& b, const std::string& minLod, Fade fade, bool high) {
    o.add(s.region, "<Region>");
    o.add(s.altBox, "<LatLonAltBox>");
    boxLines(o, b, s.box);
    o.add(s.altitude, "<minAltitude>0.000000</minAltitude>");
    o.add(s.altitude, "<maxAltitude>0.000000</maxAltitude>");
    o.add(s.altBoxEnd, "</LatLonAltBox>");
    o.add(s.lod, "<Lod>");
    o.add(minLod);
    o.add(s.maxLod, "<maxLodPixels>-1</maxLodPixels>");
    if (fade != Fade::None) fadeLines(o, fade == Fade::Quality && high);
    o.add(s.lodEnd, "</Lod>");
    o.add(s.regionEnd, "</Region>");
}

// A node of one image: its digits (1 to 4) below the top, in order.
using Path = std::vector<int>;

// Documents count children from 1 and tiles from 0. For base "map" and the path {1, 3} the
// document is "map_1_3" and the tile, from tileName, "map_0_2". An empty path gives the bare base
// in both.
std::string docName(const std::string& base, const Path& q) {
    std::string s = base;
    for (int d : q) s += "_" + std::to_string(d);
    return s;
}

std::string tileName(const std::string& base, const Path& q) {
    std::string s = base;
    for (int d : q) s += "_" + std::to_string(d - 1);
    return s;
}

NodeBox boxOf(const NodeBox& top, const Path& q) {
    // Unused places stay 0, which no real digit is, since digits run from 1 to 4. Four places are
    // enough because the deepest layout has four levels below the top.
    std::array<int, 4> a{0, 0, 0, 0};
    for (size_t i = 0; i < q.size() && i < 4; ++i) a[i] = q[i];
    return nodeBox(top, a);
}

// One source image of the run.
struct Image {
    std::string name;  // file name in R (folder mode)
    std::string base;  // base name of its tiles and documents
    NodeBox top;
    std::string worldFile; // the world file read (folder mode)
};

// Holds the layout by reference, so the Layout must outlive the Run; runWriter keeps both as
// locals, the layout declared first.
struct Run {
    const Layout& layout;
    bool high;
    std::string tileExt;
};

// The prefix and the rest must already be URL-escaped; only the XML escaping is done here, once,
// over the joined text.
std::string href(const std::string& prefix, const std::string& rest) { return xmlEscape(prefix + "/" + rest); }

// The child link into the node q (level = q.size() >= 1).
void childLink(Lines& o, const Run& run, const Image& img, const Path& q) {
    const size_t level = q.size();
    // The entry is that of the level linked to, not of the document holding the link. The link's
    // Region thus has the same box and minimum Lod as the document it loads.
    const Level& L = run.layout.levels[level];
    const NodeBox b = boxOf(img.top, q);
    const std::string name = xmlEscape(docName(img.base, q));
    const std::string target = href(L.linkPrefix, "kml/" + hrefFromPath(docName(img.base, q)) + ".kml");
    const Fade fade = L.linkFades ? Fade::Quality : Fade::Zero;
    // The two branches write the same elements and differ only in leading blanks.
    if (level == 1) {
        o.add("<NetworkLink>");
        o.add("<name>" + name + "</name>");
        regionBlock(o, RegionStyle{4, 3, 0, 7, 3, 3, 7, 3, 3}, b, minLodLine(7, L.minLod), fade, run.high);
        o.add("<Link>");
        o.add("<href>" + target + "</href>");
        o.add("<viewRefreshMode>onRegion</viewRefreshMode>");
        o.add("</Link>");
        o.add("</NetworkLink>");
        return;
    }
    const bool deep = level >= 3; // links into levels 3 and 4 write the box indented
    o.add("<NetworkLink>");
    o.add(3, "<name>" + name + "</name>");
    regionBlock(o, RegionStyle{7, 11, deep ? 11 : 0, deep ? 11 : 15, 11, 11, 15, 11, 8}, b, minLodLine(15, L.minLod), fade,
                run.high);
    o.add(7, "<Link>");
    o.add(11, "<href>" + target + "</href>");
    o.add(12, "<viewRefreshMode>onRegion</viewRefreshMode>");
    o.add(7, "</Link>");
    o.add(4, "</NetworkLink>");
}

// The tile file of a node: the ".png" file when present, else the one with
// the pyramid's tile extension; empty when neither exists.
std::string tileFile(const Run& run, const Level& L, const std::string& tile) {
    const std::string png = L.tileDir + "/" + tile + ".png";
    if (FileExists(png)) return tile + ".png";
    if (FileExists(L.tileDir + "/" + tile + "." + run.tileExt)) return tile + "." + run.tileExt;
    return {};
}

void overlay(Lines& o, const Run& run, const Image& img, const Path& q, const NodeBox& b) {
    const size_t level = q.size();
    const Level& L = run.layout.levels[level];
    const std::string file = tileFile(run, L, tileName(img.base, q));
    if (file.empty()) return; // checked before the run; a tile removed meanwhile gets no overlay
    o.add("<GroundOverlay>");
    // Deeper levels get a higher order, so a detailed tile is drawn over the coarser one it
    // refines. At level 2 this gives 3 + 23 + 2 = 28 for HIGH and -2 + 23 + 2 = 23 otherwise.
    o.add("<drawOrder>" + std::to_string((run.high ? 3 : -2) + 23 + static_cast<int>(level)) + "</drawOrder>");
    o.add("<Icon>");
    o.add("<href>" + href(L.tilePrefix, hrefFromPath(file)) + "</href>");
    o.add("</Icon>");
    o.add("<LatLonBox>");
    boxLines(o, b, level >= 2 ? 11 : 0);
    o.add("</LatLonBox>");
    o.add("</GroundOverlay>");
}

// The top document takes its minimum Lod from the quality and carries no name; those below take it
// from their level and are named after their tile.
std::string nodeDocument(const Run& run, const Image& img, const Path& q) {
    const size_t level = q.size();
    const size_t deepest = run.layout.levels.size() - 1;
    const Level& L = run.layout.levels[level];
    const NodeBox b = boxOf(img.top, q);
    const Fade fade = L.docFades ? Fade::Quality : Fade::Zero;
    Lines o;
    o.add("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    o.add(std::string("<kml xmlns=\"") + kKml21Namespace + "\">");
    o.add("<Document>");
    if (level == 0)
        regionBlock(o, RegionStyle{3, 0, 0, 4, 1, 1, 0, 0, 0}, b, topMinLod(run.high), fade, run.high);
    else
        regionBlock(o, RegionStyle{5, 1, level >= 2 ? 11 : 0, 5, 1, 1, 5, 1, 2}, b, minLodLine(5, L.minLod), fade, run.high);
    // A node of the last level has no children. The test also keeps childLink from indexing past
    // the end of levels.
    if (level < deepest) {
        for (int d = 1; d <= 4; ++d) {
            Path c = q;
            c.push_back(d);
            childLink(o, run, img, c);
        }
    }
    if (level > 0) o.add("<name>" + xmlEscape(tileName(img.base, q)) + "</name>");
    overlay(o, run, img, q, b);
    o.add("</Document>");
    o.add("</kml>");
    return o.text();
}

std::string documentPath(const Run& run, const Image& img, const Path& q) {
    return run.layout.levels[q.size()].docDir + "/" + docName(img.base, q) + ".kml";
}

// Calls f(path) for every node of one image, level by level, in the order
// of the documents: digits of each level from 1 to 4 within its parent.
template <class F>
void forEachNode(size_t levels, F f) {
    // The walk goes breadth first and keeps one whole level of paths at a time, starting from the
    // empty path. With two levels f sees {}, {1}, {2}, {3}, {4}. It cannot be stopped early, so a
    // callback that has failed must ignore the remaining calls itself.
    std::vector<Path> current{Path{}};
    for (size_t level = 0; level < levels; ++level) {
        std::vector<Path> next;
        for (const Path& q : current) {
            f(q);
            for (int d = 1; d <= 4; ++d) {
                Path c = q;
                c.push_back(d);
                next.push_back(c);
            }
        }
        current.swap(next);
    }
}

void rootLink(Lines& o, const Run& run, const Image& img, const std::string& imagename, size_t index) {
    const Level& L0 = run.layout.levels[0];
    o.add("<NetworkLink>");
    // The index counts from 0, so the links of a project image "map" are named "map0", "map1" and
    // so on. The target below uses the image's own base, which is the name of its top document.
    o.add(4, "<name>" + xmlEscape(imagename) + std::to_string(index) + "</name>");
    regionBlock(o, RegionStyle{4, 8, 0, 4, 8, 8, 12, 8, 8}, img.top, topMinLod(run.high), Fade::None, run.high);
    o.add(4, "<Link>");
    o.add(8, "<href>" + href(L0.linkPrefix, "kml/" + hrefFromPath(img.base) + ".kml") + "</href>");
    o.add(8, "<viewRefreshMode>onRegion</viewRefreshMode>");
    o.add(4, "</Link>");
    o.add("</NetworkLink>");
}

void rootHeader(Lines& o, const Run& run, const std::string& imagename, const GeoBox& box) {
    // Only the 4096 layout lets the quality change the root document's minimum Lod; the others
    // pass false whatever the run's quality.
    kml::documentHead(o, imagename, box.north, box.south, box.east, box.west, 12, 8,
                      topMinLod(run.layout.headerLodFollowsQuality && run.high));
}

// Each side moves outwards only, so calling this for every image leaves r covering all of them.
void widen(GeoBox& r, const NodeBox& b) {
    if (b.west < r.west) r.west = b.west;
    if (b.south < r.south) r.south = b.south;
    if (b.east > r.east) r.east = b.east;
    if (b.north > r.north) r.north = b.north;
}

// ---------------------------------------------------------------- checks

// A file in dir by its name; when absent under that exact name, the one
// file whose name differs only in letter case.
std::string findFile(const std::string& dir, const std::string& name) {
    const std::string exact = dir + "/" + name;
    if (FileExists(exact)) return exact;
    std::error_code ec;
    // The error_code forms keep an unreadable folder from throwing; the search then ends with an
    // empty result. When several names differ only in case, the first one the directory yields is
    // taken, and that order is not defined.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (iequals(n, name) && it->is_regular_file(ec)) return it->path().string();
    }
    return {};
}

bool strictNumber(const std::string& text, double& v) {
    const std::string t = trim(text);
    if (t.empty()) return false;
    const char* b = t.data();
    // from_chars accepts no leading plus sign, so it is skipped by hand. It always reads a decimal
    // point, whatever the locale.
    if (*b == '+') ++b;
    auto res = std::from_chars(b, t.data() + t.size(), v);
    // The whole text must be used up, so "1.5x" is refused, and so are "inf" and "nan", which
    // from_chars itself accepts.
    return res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(v);
}

struct Failure {
    std::string message;
};

// Reads the box of one folder image from its world file. Lines 5 and 6 of
// a world file name the centre of the upper-left pixel; the box starts at
// that pixel's outer corner, half a pixel further out.
bool readImage(const std::string& R, const std::string& name, const Layout& layout, Image& img, Failure& f) {
    img.name = name;
    const std::string ext = GetExtension(name);
    img.base = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
    // These two names serve the error message only; the search below also accepts other letter
    // case.
    const std::string c1 = R + "/" + img.base + "." + getworldfile(ext);
    const std::string c2 = R + "/" + img.base + ".wld";
    std::string wf;
    // The world file specific to the image type wins over a ".wld" file when both exist.
    if (!getworldfile(ext).empty()) wf = findFile(R, img.base + "." + getworldfile(ext));
    if (wf.empty()) wf = findFile(R, img.base + ".wld");
    if (wf.empty()) {
        f.message = layout.missingWorldFile(c1, c2);
        return false;
    }
    img.worldFile = wf;
    std::vector<std::string> lines;
    double v[6] = {0, 0, 0, 0, 0, 0};
    bool good = readTextLines(wf, lines) && lines.size() >= 6;
    for (int i = 0; good && i < 6; ++i) good = strictNumber(lines[static_cast<size_t>(i)], v[i]);
    if (!good) {
        f.message = "The world file " + wf + " does not hold six numbers. ORV cannot continue.";
        return false;
    }
    // A world file lists its values in the order A, D, B, E, C, F: the x step, two rotation terms,
    // the y step, and then the centre of the upper-left pixel.
    const double A = v[0], D = v[1], B = v[2], E = v[3], C = v[4], F = v[5];
    if (A == 0 || E == 0) {
        f.message = "The world file " + wf + " gives a pixel size of 0. ORV cannot continue.";
        return false;
    }
    // With an edge of 1024, A = 0.01, E = -0.01, no rotation, C = 10.005 and F = 49.995, the box
    // starts at west 10 and north 50 and ends at east 20.24 and south 39.76. The size is not read
    // from the image: it is taken to be layout.edge pixels on each side.
    img.top.west = C - A / 2 - B / 2;
    img.top.north = F - D / 2 - E / 2;
    img.top.east = img.top.west + layout.edge * A;
    img.top.south = img.top.north + layout.edge * E;
    return true;
}

SuperOverlayResult fail(const SuperOverlayResult& r, const std::string& message) { return kml::failure(r, message); }

// Folders are joined with "/" below: a final "/" of their own would double it.
std::string withoutFinalSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// The name is joined to a folder to make paths that are written and, for folder images, later
// removed. Refusing "/", "." and ".." keeps those paths inside that folder.
bool oneComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

SuperOverlayResult runWriter(int size, const SuperOverlayInput& in) {
    SuperOverlayResult r;
    pumpEvents();

    if (!oneComponent(in.imagename)) return fail(r, "No raster is loaded: the name of the output document is missing.");
    const std::string projdir = withoutFinalSlash(in.projdir);
    if (!DirExists(projdir)) return fail(r, "The folder " + in.projdir + " does not exist.");
    // In single mode the pyramid lies in a folder named after the image; in folder mode it lies in
    // the folder that holds the source images. The root document goes to projdir in both.
    const std::string R = in.singlemode ? projdir + "/" + in.imagename : withoutFinalSlash(in.root);
    if (!DirExists(R)) return fail(r, "The tile folder " + R + " does not exist.");

    const Paths paths = makePaths(R, in);
    const Layout layout = layoutFor(size, paths);

    // The tile extension the cutter used.
    std::vector<std::string> extLines;
    // The first line of this file names the tile extension. Without it the tile check could look
    // for ".png" files only, so the run stops.
    const std::string extFile = R + "/Tgroup1.txt";
    if (!readTextLines(extFile, extLines) || extLines.empty() || trim(extLines[0]).empty())
        return fail(r, "The file " + extFile + " cannot be read: the tiles of this pyramid are unknown.");
    // The comparison is exact: any text but "HIGH", also "high", gives the normal quality.
    Run run{layout, in.quality == "HIGH", trim(extLines[0])};

    for (const Level& L : layout.levels)
        if (!DirExists(L.docDir)) return fail(r, "The folder " + L.docDir + " does not exist: the documents cannot be written.");

    // The source images and their boxes.
    std::vector<Image> images;
    if (in.singlemode) {
        Image img;
        img.base = in.imagename;
        // NodeBox is filled as north, south, east, west, while GeoBox on the next line takes west,
        // south, east, north. Mixing up the two orders would still compile.
        img.top = NodeBox{in.north, in.south, in.east, in.west};
        const std::string refusal = degreeBoxRefusal(GeoBox{in.west, in.south, in.east, in.north}, "the loaded raster");
        if (!refusal.empty()) return fail(r, refusal);
        images.push_back(img);
    } else {
        // A list given by the caller is used even when it is empty, which then ends in the message
        // below; the folder is listed only when there is no list.
        const std::vector<std::string> names = in.images ? *in.images : listFolderImages(R);
        for (const std::string& name : names) {
            if (!oneComponent(name)) return fail(r, "Not an image of the folder " + R + ": " + name);
            Image img;
            Failure f;
            if (!readImage(R, name, layout, img, f)) return fail(r, f.message);
            images.push_back(img);
            pumpEvents();
        }
        if (images.empty()) return fail(r, "The folder " + R + " holds no image to describe.");
    }

    // Every tile must be there, and no two nodes may share a document.
    std::vector<std::string> missing;
    std::set<std::string> documents;
    std::string clash;
    for (const Image& img : images) {
        forEachNode(layout.levels.size(), [&](const Path& q) {
            const Level& L = layout.levels[q.size()];
            const std::string t = tileName(img.base, q);
            if (tileFile(run, L, t).empty()) missing.push_back(L.tileDir + "/" + t + "." + run.tileExt);
            // A clash arises from "a.tif" beside "a.png", which share a base, but also from
            // "a.tif" beside "a_1.tif": the first child of "a" and the top node of "a_1" are both
            // "a_1.kml" in the same folder. Only the first clash is kept for the message.
            if (!documents.insert(documentPath(run, img, q)).second && clash.empty()) clash = documentPath(run, img, q);
        });
    }
    if (!missing.empty()) {
        // The message names the first missing tile and counts the others, so three missing tiles
        // end in "and 2 more".
        std::string m = "Tiles are missing, no KML file was written: " + missing.front();
        if (missing.size() > 1) m += " and " + std::to_string(missing.size() - 1) + " more";
        return fail(r, m);
    }
    if (!clash.empty())
        return fail(r, "Two images of the folder would write the same document " + clash + "; rename one of them.");

    r.status = "Generating kml files...";
    if (in.status) in.status(r.status);
    pumpEvents();

    // Node documents first; the root document last, so that it only exists
    // when everything it points to does.
    Lines root;
    GeoBox box;
    for (const Image& img : images) widen(box, img.top);
    r.runningBox = box;
    rootHeader(root, run, in.imagename, box);
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& img = images[i];
        // This only adds to the text in memory; nothing of the root document reaches the disk
        // until the nodes of all images are written.
        rootLink(root, run, img, in.imagename, i);
        std::string failed;
        int err = 0;
        forEachNode(layout.levels.size(), [&](const Path& q) {
            // After one failed write the remaining calls fall through here, so err still belongs
            // to the path in failed. Node documents written before the failure stay in place.
            if (!failed.empty()) return;
            const std::string path = documentPath(run, img, q);
            if (!writeFileAtomic(path, nodeDocument(run, img, q), &err)) {
                failed = path;
                return;
            }
            ++r.nodeDocuments;
            pumpEvents();
        });
        if (!failed.empty()) return fail(r, cannotWriteText("the KML file " + failed, err));
    }
    root.add("</Document>");
    root.add("</kml>");
    const std::string rootPath = projdir + "/" + in.imagename + ".kml";
    // The mark goes on the root document alone; node documents are written without one.
    if (int err = 0; !writeFileAtomic(rootPath, withKmlMark(root.text(), in.source), &err))
        return fail(r, cannotWriteText("the KML file " + rootPath, err));
    r.rootDocument = rootPath;

    // Folder mode: the source images are the slicer's chunks; remove them,
    // their ".wld" world files and the ".aux.xml" side files GDAL keeps
    // beside them.
    std::vector<std::string> notDeleted;
    // Removal waits until the root document is written, so a run that failed earlier still has its
    // images and world files and can be repeated.
    if (!in.singlemode) {
        for (const Image& img : images) {
            std::vector<std::string> victims{R + "/" + img.name, R + "/" + img.name + ".aux.xml",
                                             R + "/" + img.base + ".wld"};
            // This catches a world file found under other letter case, such as "a.WLD". If it is
            // the same path as the one already listed, the second pass finds it gone and skips it.
            // A world file of another extension is kept.
            if (iequals(GetExtension(img.worldFile), "wld")) victims.push_back(img.worldFile);
            for (const std::string& v : victims) {
                if (!FileExists(v)) continue;
                if (std::remove(v.c_str()) == 0)
                    r.deleted.push_back(v);
                else
                    notDeleted.push_back(v);
            }
        }
    }

    r.ok = true;
    r.status = layout.successText;
    r.message = layout.successText;
    // A file that could not be removed does not make the run fail: ok stays true, and only
    // message, not status, names the first such file.
    if (!notDeleted.empty()) r.message += " (could not remove " + notDeleted.front() + ")";
    if (in.status) in.status(r.status);
    pumpEvents();

    if (in.openWhenDone) {
        r.opened = rootPath;
        openForUser(nullptr, QString::fromStdString(rootPath));
    }
    return r;
}

} // namespace

std::string degreeBoxRefusal(const GeoBox& b, const std::string& what) {
    // This test must come first: comparisons with NaN are false, so a NaN would pass all the tests
    // below. An empty return text means that the box may be used.
    for (double v : {b.north, b.south, b.east, b.west})
        if (!std::isfinite(v)) return "The extent of " + what + " is not known.";
    // What an extent that was no number reads back as.
    if (b.north == b.south || b.east == b.west) return "The extent of " + what + " is empty.";
    for (double lat : {b.north, b.south})
        if (std::fabs(lat) > 90)
            return "The extent of " + what + " is not in degrees of latitude and longitude (latitude " + fmtG15(lat) +
                   "). Please check its coordinate system and georeferencing.";
    // Longitudes up to 360 pass, so that boxes counted from 0 to 360 or running past the 180
    // degree meridian are accepted, such as west 170 and east 190. A projected easting such as
    // 500000 is refused.
    for (double lon : {b.east, b.west})
        if (std::fabs(lon) > 360)
            return "The extent of " + what + " is not in degrees of latitude and longitude (longitude " + fmtG15(lon) +
                   "). Please check its coordinate system and georeferencing.";
    return "";
}

// The extent arrives as text: ymax becomes north and ymin south. What is not set here, such as the
// quality, the tile folder and the web address, is for the caller to add.
SuperOverlayInput superOverlayInputFrom(const DatasetInfo& d) {
    SuperOverlayInput in;
    in.projdir = d.projdir;
    in.imagename = d.imagename;
    in.source = d.Projectimage;
    in.west = VbVal(d.xmin);
    in.north = VbVal(d.ymax);
    in.east = VbVal(d.xmax);
    in.south = VbVal(d.ymin);
    return in;
}

SuperOverlayResult writeSuperOverlay1024(const SuperOverlayInput& in) {
    return kml::guarded<SuperOverlayResult>([&] { return runWriter(1024, in); });
}
SuperOverlayResult writeSuperOverlay2048(const SuperOverlayInput& in) {
    return kml::guarded<SuperOverlayResult>([&] { return runWriter(2048, in); });
}
SuperOverlayResult writeSuperOverlay4096(const SuperOverlayInput& in) {
    return kml::guarded<SuperOverlayResult>([&] { return runWriter(4096, in); });
}

// The three writers share one signature, so the caller can pick one by size and call it through
// the pointer. Any other size gives a null pointer, which must be tested before the call.
SuperOverlayWriter superOverlayWriterFor(int pyramidSize) {
    switch (pyramidSize) {
    case 1024: return writeSuperOverlay1024;
    case 2048: return writeSuperOverlay2048;
    case 4096: return writeSuperOverlay4096;
    default: return nullptr;
    }
}

bool singleModeFor4096(const std::string& tilesdirr, const std::string& projdir, const std::string& projectimage,
                       const std::string& imagename) {
    // Single mode needs a fully described dataset and no separate tile folder; once tilesdirr is
    // set, it wins over a loaded raster.
    return tilesdirr.empty() && !projdir.empty() && !projectimage.empty() && !imagename.empty();
}

std::string hrefFromPath(const std::string& path) {
    std::string s;
    s.reserve(path.size());
    for (char c : path) {
        // These three characters would change how a link is read: "%" starts an escape, "#" a
        // fragment and "?" a query. Each input character is handled once, so the added "%" is not
        // escaped again: "a%b#1" becomes "a%25b%231". A second call on the result would escape it
        // anew, so each path may pass through only once.
        switch (c) {
        case '%': s += "%25"; break;
        case '#': s += "%23"; break;
        case '?': s += "%3F"; break;
        default: s += c;
        }
    }
    return s;
}

} // namespace orv

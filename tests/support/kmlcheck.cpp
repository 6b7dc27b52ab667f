/*
 * Reads KML documents from disk and collects structural mismatches as lines of text, so that one
 * test run can show many of them. parse turns a file into a Doc, Resolver turns its hrefs into
 * local paths, and checkSuperOverlay works through a queue of documents, comparing each with the
 * link that reached it, with the Schedule for its level and with its tile. checkProjectDocument
 * uses the same helpers one step higher up and hands linked super-overlays to checkSuperOverlay,
 * adding the results to its own. Numbers not yet read are NaN, which fails comparisons and so
 * turns a missing element into an error.
 */
#include "kmlcheck.h"
#include "testutil.h"

#include <gdal.h>
#include <cpl_error.h>

#include <QFile>
#include <QXmlStreamReader>

#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace orvtest {

namespace {

struct Box {
    // The edges are declared north, south, east, west, and the brace initialisers in quadrants and
    // of the union boxes depend on that order.
    double n = NAN, s = NAN, e = NAN, w = NAN;
    bool complete() const { return !std::isnan(n) && !std::isnan(s) && !std::isnan(e) && !std::isnan(w); }
};

struct Lod {
    // present stands for the Lod element itself, hasFade for at least one of its two fade
    // elements. A lone fade element leaves the other value NaN, which checkLod then reports.
    bool present = false;
    double minLod = NAN, maxLod = NAN;
    bool hasFade = false;
    double minFade = NAN, maxFade = NAN;
};

struct Region {
    bool present = false;
    Box box;
    Lod lod;
};

struct Link {
    std::string name, href;
    Region region;
};

struct Overlay {
    double drawOrder = NAN;
    std::string href;
    Box box;
};

struct Doc {
    // Takes the Regions that stand outside a top-level NetworkLink. When error is not empty the
    // callers report it and use nothing else of the Doc.
    Region region;
    std::vector<Link> links;
    std::vector<Overlay> overlays;
    std::string name;
    std::string error;
};

// Surrounding white space is allowed; empty text counts as no number.
bool toNumber(const QString& t, double& v) {
    bool ok = false;
    v = t.trimmed().toDouble(&ok); // QString::toDouble always reads the C locale
    return ok;
}

// Other tags leave the box alone, so a rotation element beside the edges changes nothing.
void setEdge(Box& b, const QStringView tag, double v) {
    if (tag == u"north") b.n = v;
    else if (tag == u"south") b.s = v;
    else if (tag == u"east") b.e = v;
    else if (tag == u"west") b.w = v;
}

// Reads the file as a stream in one pass. Start tags create the entries and mark what is present,
// end tags store the values, because the text of an element is complete only then.
Doc parse(const std::string& path) {
    Doc d;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        d.error = "cannot read";
        return d;
    }
    QXmlStreamReader x(&f);
    // Names of the open elements, outermost first; its size is the depth at which the next element
    // starts.
    std::vector<QString> stack;
    // link and ov point into the vectors of d while their element is open. That holds because a
    // new entry is added only at depth 2, when the previous one has been closed, so the vector
    // cannot move an entry still in use.
    Link* link = nullptr;
    Overlay* ov = nullptr;
    QString text;
    bool sawKml = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString n = x.name().toString();
            if (stack.empty()) {
                // A wrong root ends the reading at once, since none of the element names below
                // would mean anything in another namespace.
                if (n != "kml" || x.namespaceUri() != QLatin1String("http://earth.google.com/kml/2.1")) {
                    d.error = "root element is not kml in the KML 2.1 namespace";
                    return d;
                }
                sawKml = true;
            }
            // Two open elements mean a child of the container directly below kml, as in kml,
            // Document, NetworkLink. Elements nested deeper, in a Folder for instance, are not
            // collected.
            if (n == "NetworkLink" && stack.size() == 2) {
                d.links.emplace_back();
                link = &d.links.back();
            } else if (n == "GroundOverlay" && stack.size() == 2) {
                d.overlays.emplace_back();
                ov = &d.overlays.back();
            } else if (n == "Region") {
                // Inside a link the Region belongs to the link, anywhere else to the document. A
                // second one for the same owner would overwrite the first edge by edge, so it is
                // made an error.
                Region& r = link ? link->region : d.region;
                if (r.present) d.error = "two Regions in one element";
                r.present = true;
            } else if (n == "Lod") {
                (link ? link->region : d.region).lod.present = true;
            }
            stack.push_back(n);
            // Dropping the text at each tag leaves only what stands directly before an end tag, so
            // the indentation around child elements never reaches a value.
            text.clear();
        } else if (x.isCharacters()) {
            // Appended rather than assigned, as the reader may deliver the text of one element in
            // several pieces.
            text += x.text();
        } else if (x.isEndElement()) {
            // The reader has already checked that tags match, so the top of the stack is the
            // element being closed. After the pop its parent is on top and the size is again what
            // it was at the start tag, which lets the depth tests for NetworkLink and
            // GroundOverlay mirror each other.
            const QString n = stack.back();
            stack.pop_back();
            const QString parent = stack.empty() ? QString() : stack.back();
            double v = 0;
            // Tried for each element, numeric or not; the result matters only in the branches that
            // call need.
            const bool isNum = toNumber(text, v);
            // Keeps the first message, so a later bad number does not hide the earlier one.
            auto need = [&](bool ok) {
                if (!ok && d.error.empty()) d.error = "element " + n.toStdString() + " holds no number";
            };
            Region& r = link ? link->region : d.region;
            if (parent == "LatLonAltBox" && (n == "north" || n == "south" || n == "east" || n == "west")) {
                need(isNum);
                setEdge(r.box, n, v);
            } else if (parent == "LatLonBox" && ov) {
                need(isNum);
                setEdge(ov->box, n, v);
            } else if (parent == "Lod") {
                need(isNum);
                if (n == "minLodPixels") r.lod.minLod = v;
                else if (n == "maxLodPixels") r.lod.maxLod = v;
                else if (n == "minFadeExtent") r.lod.hasFade = true, r.lod.minFade = v;
                else if (n == "maxFadeExtent") r.lod.hasFade = true, r.lod.maxFade = v;
            } else if (n == "drawOrder" && ov) {
                need(isNum);
                ov->drawOrder = v;
            } else if (n == "href" && parent == "Link" && link) {
                link->href = text.toStdString();
            } else if (n == "href" && parent == "Icon" && ov) {
                ov->href = text.toStdString();
            } else if (n == "name" && parent == "NetworkLink" && link) {
                link->name = text.trimmed().toStdString();
            } else if (n == "name" && parent == "Document") {
                d.name = text.trimmed().toStdString();
            } else if (n == "NetworkLink" && stack.size() == 2) {
                link = nullptr;
            } else if (n == "GroundOverlay" && stack.size() == 2) {
                ov = nullptr;
            }
            text.clear();
        }
    }
    // A syntax error replaces whatever was noted before, since values read from a broken document
    // say little. It also covers input that stops early: atEnd turns true on an error too.
    if (x.hasError()) d.error = "not well-formed XML: " + x.errorString().toStdString();
    else if (!sawKml) d.error = "no kml element";
    return d;
}

// Decodes %XX pairs, so a%20b becomes "a b". A percent sign without two hex digits after it is
// copied unchanged, as in "100%".
std::string percentDecode(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Keeps a reference to the options, which must therefore outlive the resolver.
struct Resolver {
    const KmlCheckOptions& o;
    // The local file an href names, from the document that holds it.
    std::string operator()(const std::string& href, const std::string& fromDoc) const {
        // Trailing slashes are cut so that one can be added back for the prefix test. Without it,
        // an address ending in /map would also match hrefs below /map2.
        std::string web = o.webAddress;
        while (!web.empty() && web.back() == '/') web.pop_back();
        std::string local;
        if (!web.empty() && href.rfind(web + "/", 0) == 0) {
            // Cutting only the address leaves the slash in front of the rest: with webRoot /out,
            // the address followed by /a/0.kml becomes /out/a/0.kml.
            local = o.webRoot + href.substr(web.size());
        } else if (href.rfind("file://", 0) == 0) {
            local = href.substr(7);
        } else {
            local = href;
        }
        local = percentDecode(local);
        // A relative href counts from the folder of the document that holds it, not from the
        // working directory.
        if (local.empty() || local[0] != '/') local = (fs::path(fromDoc).parent_path() / local).string();
        // Normalising gives a/../b.kml and b.kml the same spelling. The maps of reached documents
        // compare paths as text and would otherwise miss that both are one document.
        return fs::path(local).lexically_normal().string();
    }
};

bool doubledSlash(const std::string& href) {
    size_t start = 0;
    const size_t scheme = href.find("://");
    if (scheme != std::string::npos) start = scheme + 3;
    return href.find("//", start) != std::string::npos;
}

// Numbers are read back from 15-digit text: halving a read-back box can
// differ from the written halves in the last digit, never by more.
const double kTextTolerance = 1e-10;

// An edge that is NaN on either side makes the result false, so an incomplete box equals nothing,
// not even itself. A tolerance of 0 asks for identical numbers.
bool sameBox(const Box& a, const Box& b, double tol) {
    return std::fabs(a.n - b.n) <= tol && std::fabs(a.s - b.s) <= tol && std::fabs(a.e - b.e) <= tol &&
           std::fabs(a.w - b.w) <= tol;
}

std::string boxText(const Box& b) {
    std::ostringstream s;
    // 17 significant digits tell any two doubles apart, so boxes that differ only in the last
    // digit also look different in the message.
    s.precision(17);
    s << "N " << b.n << " S " << b.s << " E " << b.e << " W " << b.w;
    return s.str();
}

// The schedule of the Part's tables, per pyramid size and quality.
struct Schedule {
    // The number of node levels, counted from 0 at the top tile; the root document stands above
    // them as level -1.
    int levels = 4;
    bool high = true;
    int size = 2048;
    double minLod(int level) const {
        // Entry 0 is never read, because level 0 depends on the quality. From level 1 on, both
        // qualities share the table.
        static const double table[] = {0, 102, 134, 198, 316};
        return level == 0 ? (high ? 384 : 0) : table[level];
    }
    // Sizes other than 1024 and 4096 follow the 2048 rule. There a document fades from level 2 on,
    // but a link only when its target is at level 3 or deeper, so a link and its target may
    // rightly differ in their fades.
    bool docFades(int level) const {
        if (!high) return false;
        if (size == 4096) return true;
        if (size == 1024) return false;
        return level >= 2;
    }
    bool linkFades(int targetLevel) const {
        if (!high) return false;
        if (size == 4096) return true;
        if (size == 1024) return false;
        return targetLevel >= 3;
    }
    // Level 0 gives 26 at high quality and 21 otherwise; each level adds 1, so finer tiles are
    // drawn above coarser ones.
    double drawOrder(int level) const { return (high ? 3 : -2) + 23 + level; }
    double rootMinLod() const { return size == 4096 && high ? 384 : 0; }
};

// fadeLines tells whether the two fade elements must be there at all, fades whether they hold 384
// and 1536 or just zeros. Values are compared exactly, and a missing one is NaN, which differs
// from any expected number.
void checkLod(const Lod& l, double minLod, bool fadeLines, bool fades, const std::string& where,
              std::vector<std::string>& err) {
    if (!l.present) {
        err.push_back(where + ": no Lod");
        return;
    }
    if (l.minLod != minLod)
        err.push_back(where + ": minLodPixels " + std::to_string(l.minLod) + ", expected " + std::to_string(minLod));
    if (l.maxLod != -1) err.push_back(where + ": maxLodPixels is not -1");
    if (!fadeLines) {
        if (l.hasFade) err.push_back(where + ": fade lines where none belong");
        return;
    }
    if (!l.hasFade) {
        err.push_back(where + ": no fade lines");
        return;
    }
    const double mn = fades ? 384 : 0, mx = fades ? 1536 : 0;
    if (l.minFade != mn || l.maxFade != mx) err.push_back(where + ": fades not " + std::to_string(mn) + ", " + std::to_string(mx));
}

// The four quadrants of a box, halved as the documents do.
std::vector<Box> quadrants(const Box& p) {
    // Returns north-west, north-east, south-west, south-east. For N 10 S 0 E 20 W 0 the middles
    // are 5 and 10, so the first quadrant is N 10 S 5 E 10 W 0.
    const double m = (p.n + p.s) / 2, c = (p.w + p.e) / 2;
    return {Box{p.n, m, c, p.w}, Box{p.n, m, p.e, c}, Box{m, p.s, c, p.w}, Box{m, p.s, p.e, c}};
}

// False means that there is no extent to compare with, and the callers then skip the comparison
// without an error.
bool tileExtent(const std::string& path, Box& b) {
    // A file that GDAL cannot open is an expected case here, so its message is silenced for this
    // one call. The handler is popped before the early return to keep GDAL's handler stack
    // balanced.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    CPLPopErrorHandler();
    if (!ds) return false;
    double gt[6];
    bool ok = GDALGetGeoTransform(ds, gt) == CE_None &&
              !(gt[0] == 0 && gt[1] == 1 && gt[2] == 0 && gt[3] == 0 && gt[4] == 0 && gt[5] == 1);
    if (ok) {
        // The origin is the outer corner of the first pixel, and gt[5] is negative for north-up
        // rasters: 50 with -0.01 over 1000 rows gives a south edge of 40. The rotation terms are
        // not used.
        b.w = gt[0];
        b.n = gt[3];
        b.e = gt[0] + gt[1] * GDALGetRasterXSize(ds);
        b.s = gt[3] + gt[5] * GDALGetRasterYSize(ds);
    }
    GDALClose(ds);
    return ok;
}

std::string stem(const std::string& path) { return fs::path(path).stem().string(); }

} // namespace

std::string KmlCheckReport::summary() const {
    std::string s;
    // 18 errors give 15 lines and then "... 3 more".
    for (size_t i = 0; i < errors.size() && i < 15; ++i) s += errors[i] + "\n";
    if (errors.size() > 15) s += "... " + std::to_string(errors.size() - 15) + " more\n";
    return s;
}

// Visits the documents level by level. A document that is missing, unreadable or without a Region
// box is reported and not followed, so nothing below it is visited or counted.
KmlCheckReport checkSuperOverlay(const std::string& rootDocument, const KmlCheckOptions& o) {
    GDALAllRegister();
    KmlCheckReport rep;
    auto& err = rep.errors;
    Schedule sch;
    sch.size = o.pyramidSize;
    // 1024 has levels 0 to 2, 4096 has 0 to 4, and any other size has 0 to 3.
    sch.levels = o.pyramidSize == 1024 ? 3 : o.pyramidSize == 4096 ? 5 : 4;
    sch.high = o.quality == "HIGH";
    Resolver resolve{o};

    struct Pending {
        std::string path;
        int level;      // -1 for the root document
        Link via;       // the link that reached it
        std::string from;
    };
    // How often each resolved path was linked. The root is entered beforehand, so a link back to
    // it is also reported.
    std::map<std::string, int> reached;
    std::deque<Pending> queue;
    queue.push_back({fs::path(rootDocument).lexically_normal().string(), -1, Link{}, ""});
    reached[queue.front().path] = 1;

    while (!queue.empty()) {
        Pending p = queue.front();
        queue.pop_front();
        const std::string where = p.path;
        if (!fs::exists(p.path)) {
            err.push_back(p.from + ": link " + p.via.href + " names no document");
            continue;
        }
        Doc d = parse(p.path);
        ++rep.documents;
        if (!d.error.empty()) {
            err.push_back(where + ": " + d.error);
            continue;
        }
        if (!d.region.present || !d.region.box.complete()) {
            err.push_back(where + ": no complete Region box");
            continue;
        }
        if (p.level >= 0) {
            ++rep.nodeDocuments;
            // The link that reached this document repeats its Region.
            const Region& lr = p.via.region;
            // Tolerance 0, since both boxes should come from the same written numbers.
            if (!lr.present || !sameBox(lr.box, d.region.box, 0))
                err.push_back(where + ": Region " + boxText(d.region.box) + " differs from its link's " + boxText(lr.box));
            // Fades are left out on purpose: the schedule may ask for different ones in a link and
            // its target. Each side is held to the schedule by its own checkLod call.
            if (lr.lod.minLod != d.region.lod.minLod || lr.lod.maxLod != d.region.lod.maxLod)
                err.push_back(where + ": Lod differs from its link's");
            // The top node is exempt from the naming rule.
            if (p.level > 0 && p.via.name != stem(p.path)) err.push_back(where + ": reached by a link named " + p.via.name);
            checkLod(d.region.lod, sch.minLod(p.level), true, sch.docFades(p.level), where, err);
        } else {
            checkLod(d.region.lod, sch.rootMinLod(), true, false, where, err);
        }

        // Links.
        const bool deepest = p.level == sch.levels - 1;
        if (p.level < 0) {
            if (d.links.empty()) err.push_back(where + ": the root document links nothing");
            // Starts inside out, with north very low and south very high, so the first link sets
            // each edge. An edge that is NaN leaves the union as it was, because std::max and
            // std::min then return their first argument.
            Box u{-1e300, 1e300, -1e300, 1e300};
            for (const Link& l : d.links) {
                u.n = std::max(u.n, l.region.box.n);
                u.s = std::min(u.s, l.region.box.s);
                u.e = std::max(u.e, l.region.box.e);
                u.w = std::min(u.w, l.region.box.w);
                // Links of the root must carry no fade elements at all, unlike the links between
                // nodes.
                checkLod(l.region.lod, sch.minLod(0), false, false, where + " root link " + l.name, err);
            }
            if (!d.links.empty() && !sameBox(u, d.region.box, kTextTolerance))
                err.push_back(where + ": Region " + boxText(d.region.box) + " is not the union of its links " + boxText(u));
        } else if (deepest) {
            if (!d.links.empty()) err.push_back(where + ": a document of the deepest level links further");
        } else {
            if (d.links.size() != 4) {
                err.push_back(where + ": " + std::to_string(d.links.size()) + " child links, expected 4");
            } else {
                std::vector<Box> q = quadrants(d.region.box);
                // Each quadrant can be claimed once, so two links with the same box leave the
                // second without a match and do not pass as a complete tiling.
                std::vector<bool> used(4, false);
                for (const Link& l : d.links) {
                    bool found = false;
                    for (size_t i = 0; i < 4 && !found; ++i)
                        if (!used[i] && sameBox(q[i], l.region.box, kTextTolerance)) used[i] = found = true;
                    if (!found) err.push_back(where + ": link " + l.name + " box " + boxText(l.region.box) + " is no quadrant");
                    checkLod(l.region.lod, sch.minLod(p.level + 1), true, sch.linkFades(p.level + 1),
                             where + " link " + l.name, err);
                }
            }
        }
        for (const Link& l : d.links) {
            if (!l.region.present || !l.region.box.complete()) err.push_back(where + ": link " + l.name + " without a Region box");
            if (doubledSlash(l.href)) err.push_back(where + ": link " + l.href + " holds \"//\"");
            const std::string target = resolve(l.href, p.path);
            // A repeated target is not queued again, which also ends the walk when links form a
            // loop.
            if (++reached[target] > 1) {
                err.push_back(where + ": " + target + " is reached more than once");
                continue;
            }
            queue.push_back({target, p.level + 1, l, where});
        }

        // The tile overlay.
        if (p.level < 0) {
            if (!d.overlays.empty()) err.push_back(where + ": the root document shows a tile");
            // The root is finished here; what follows applies to node documents.
            continue;
        }
        if (d.overlays.empty()) {
            if (o.requireOverlays) err.push_back(where + ": no tile overlay");
            continue;
        }
        if (d.overlays.size() > 1) err.push_back(where + ": more than one tile overlay");
        const Overlay& ov = d.overlays.front();
        ++rep.overlays;
        if (ov.drawOrder != sch.drawOrder(p.level)) err.push_back(where + ": drawOrder " + std::to_string(ov.drawOrder));
        // The tile must fill its Region exactly; only the comparison with the raster below has a
        // tolerance.
        if (!ov.box.complete() || !sameBox(ov.box, d.region.box, 0))
            err.push_back(where + ": LatLonBox " + boxText(ov.box) + " differs from the Region");
        if (doubledSlash(ov.href)) err.push_back(where + ": tile link " + ov.href + " holds \"//\"");
        const std::string tile = resolve(ov.href, p.path);
        if (!fs::exists(tile)) {
            err.push_back(where + ": tile " + tile + " does not exist");
            continue;
        }
        if (p.level > 0 && d.name != stem(tile)) err.push_back(where + ": name " + d.name + " is not its tile's");
        Box g;
        if (tileExtent(tile, g)) {
            ++rep.georeferencedTiles;
            if (!sameBox(g, ov.box, o.georefTolerance))
                err.push_back(where + ": LatLonBox " + boxText(ov.box) + " differs from the tile's extent " + boxText(g));
        }
    }
    return rep;
}

KmlCheckReport checkProjectDocument(const std::string& path, const std::string& quality,
                                    const std::function<int(const std::string&)>& pyramidSizeOf) {
    GDALAllRegister();
    KmlCheckReport rep;
    auto& err = rep.errors;
    KmlCheckOptions base;
    base.quality = quality;
    Resolver resolve{base};
    const Doc d = parse(path);
    ++rep.documents;
    if (!d.error.empty()) {
        err.push_back(path + ": " + d.error);
        return rep;
    }
    if (!d.region.present || !d.region.box.complete()) {
        err.push_back(path + ": no complete Region box");
        return rep;
    }
    checkLod(d.region.lod, quality == "HIGH" ? 384 : 0, true, false, path, err);
    if (d.links.empty()) err.push_back(path + ": links nothing");
    Box u{-1e300, 1e300, -1e300, 1e300};
    std::map<std::string, int> reached;
    for (const Link& l : d.links) {
        const std::string target = resolve(l.href, path);
        if (doubledSlash(l.href)) err.push_back(path + ": link " + l.href + " holds \"//\"");
        if (++reached[target] > 1) err.push_back(path + ": " + target + " is linked more than once");
        if (!fs::exists(target)) {
            err.push_back(path + ": link " + l.href + " names no document");
            // A target that is missing or unreadable stays out of the union, so one such document
            // can also cause the Region mismatch reported at the end.
            continue;
        }
        const Doc t = parse(target);
        if (!t.error.empty() || !t.region.box.complete()) {
            err.push_back(target + ": " + (t.error.empty() ? std::string("no complete Region box") : t.error));
            continue;
        }
        u.n = std::max(u.n, t.region.box.n);
        u.s = std::min(u.s, t.region.box.s);
        u.e = std::max(u.e, t.region.box.e);
        u.w = std::min(u.w, t.region.box.w);
        // A target with links of its own is the root of a super-overlay. checkSuperOverlay parses
        // it again and counts it, so it is not added to the document count here.
        if (!t.links.empty()) {
            KmlCheckOptions o = base;
            o.pyramidSize = pyramidSizeOf(target);
            const KmlCheckReport sub = checkSuperOverlay(target, o);
            err.insert(err.end(), sub.errors.begin(), sub.errors.end());
            rep.documents += sub.documents;
            rep.nodeDocuments += sub.nodeDocuments;
            rep.overlays += sub.overlays;
            rep.georeferencedTiles += sub.georeferencedTiles;
            continue;
        }
        ++rep.documents;
        if (t.overlays.size() != 1) {
            err.push_back(target + ": a single overlay needs exactly one GroundOverlay");
            continue;
        }
        const Overlay& ov = t.overlays.front();
        ++rep.overlays;
        // A single overlay has one fixed drawOrder, whatever the quality.
        if (ov.drawOrder != 24) err.push_back(target + ": drawOrder is not 24");
        if (!sameBox(ov.box, t.region.box, 0)) err.push_back(target + ": LatLonBox differs from the Region");
        const std::string raster = resolve(ov.href, target);
        Box g;
        if (!fs::exists(raster)) {
            err.push_back(target + ": raster " + raster + " does not exist");
        } else if (tileExtent(raster, g)) {
            ++rep.georeferencedTiles;
            if (!sameBox(g, ov.box, base.georefTolerance))
                err.push_back(target + ": LatLonBox " + boxText(ov.box) + " differs from the raster's extent " + boxText(g));
        }
    }
    // The union comes from the linked documents themselves, not from the Regions written in the
    // links.
    if (!d.links.empty() && !sameBox(u, d.region.box, base.georefTolerance))
        err.push_back(path + ": Region " + boxText(d.region.box) + " is not the union of the linked documents " + boxText(u));
    return rep;
}

bool xmllintAccepts(const std::string& path) {
    std::string out;
    // --noout keeps xmllint from printing the document; the captured output is dropped and only
    // the result counts.
    return runProgram({"xmllint", "--noout", path}, &out) == 0;
}

} // namespace orvtest

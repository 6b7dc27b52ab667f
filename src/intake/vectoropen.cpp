/*
 * Opens one layer of a vector file by running ogrinfo and reading its text summary. openVector
 * checks the name, runs the tool in a private work folder, and hands the lines to parseLayerInfo,
 * which walks through header, WKT and fields in that order. If the layer named after the file does
 * not open, a second run asks for every layer and is accepted only when there is exactly one. The
 * system names found then give the EPSG code. applyVectorOpen copies the finished result into the
 * dataset description.
 */
#include "vectoropen.h"
#include "common/numtext.h"

#include <cstdio>
#include <sstream>

namespace orv {

namespace {

const char* kLoaded = "Vector file loaded...";
const char* kFailed = "Error, Unable to Load the vector file...";

std::string withoutChars(std::string s, const std::string& chars) {
    std::string out;
    for (char c : s)
        if (chars.find(c) == std::string::npos) out += c;
    return out;
}

// Name of a PROJCS/GEOGCS/DATUM node: the quoted text after the key.
bool nodeName(const std::string& line, size_t keyEnd, std::string& name) {
    size_t q1 = line.find('"', keyEnd);
    if (q1 == std::string::npos) return false;
    size_t q2 = line.find('"', q1 + 1);
    // Without a closing quote the name runs to the next comma, so a line cut off after GEOGCS["WGS
    // 84, still gives WGS 84. With neither, the line counts as unreadable.
    if (q2 == std::string::npos) {
        size_t comma = line.find(',', q1);
        if (comma == std::string::npos) return false;
        q2 = comma;
    }
    name = withoutChars(line.substr(q1 + 1, q2 - q1 - 1), "\"");
    return true;
}

// "(x, y" -> x and y, trimmed.
bool pointParts(std::string text, std::string& x, std::string& y) {
    text = trim(text);
    // Either bracket may be missing: parseExtent passes the first point with its closing bracket
    // and the second without it.
    if (!text.empty() && text[0] == '(') text.erase(0, 1);
    if (!text.empty() && text.back() == ')') text.pop_back();
    size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    x = trim(text.substr(0, comma));
    y = trim(text.substr(comma + 1));
    return !x.empty() && !y.empty();
}

// Here p is the offset of "extent:", whose 7 characters are skipped. In "Extent: (1.5, 2.0) -
// (3.5, 4.0)" the separator is found at 18, so the points are cut from 7 to 17 and from 21 up to
// the last bracket. The blanks around the dash matter: the minus sign of a negative coordinate has
// none after it and does not split the line.
bool parseExtent(const std::string& line, size_t p, LayerSummary& s) {
    size_t q = line.find(" - ", p);
    if (q == std::string::npos) return false;
    size_t close = line.find(')', q + 4);
    if (close == std::string::npos) return false;
    return pointParts(line.substr(p + 7, q - (p + 7)), s.xmin, s.ymin) &&
           pointParts(line.substr(q + 3, close - (q + 3)), s.xmax, s.ymax);
}

// Lines after the WKT that say something about the system, not a field.
bool isSrsNote(const std::string& lower) {
    // Expects trimmed lower-case text. Both notes contain a colon and would otherwise be taken for
    // fields.
    return lower.rfind("data axis to crs axis mapping:", 0) == 0 || lower.rfind("coordinate epoch:", 0) == 0;
}

std::string valueAfter(const std::string& line, size_t keyEnd) { return trim(line.substr(keyEnd, 100)); }

} // namespace

// openVector uses this to refuse a run that ended well but described no layer.
bool LayerSummary::empty() const {
    return layerCount == 0 && featurecount.empty() && geometry.empty() && xmin.empty() && fields.empty() &&
           geogcs.empty();
}

// The parser has three states. Until the SRS line it reads header values, then it collects WKT
// until the brackets balance, and after that each line with a colon is a field. The order of the
// tests matters: a failure or a new layer name is recognised in whatever state the parser is.
LayerSummary parseLayerInfo(const std::vector<std::string>& lines) {
    LayerSummary s;
    bool afterSrs = false;   // the "Layer SRS WKT:" line has been read
    bool wktDone = false;    // the WKT that follows it has ended
    int depth = 0;           // bracket depth within the WKT
    bool seenProjcs = false, seenGeogcs = false, seenDatum = false, seenProjection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find("FAILURE") != std::string::npos) {
            s.failed = true;
            s.failureLine = trim(line);
            // "FAILURE:" alone says what went wrong on the next line.
            if (!s.failureLine.empty() && s.failureLine.back() == ':' && i + 1 < lines.size())
                s.failureLine += " " + trim(lines[i + 1]);
            break;
        }
        const std::string low = toLower(line);
        if (low.rfind("layer name:", 0) == 0) {
            // A summary of several layers: each starts afresh.
            ++s.layerCount;
            s.layerName = valueAfter(line, 11);
            afterSrs = wktDone = false;
            depth = 0;
            continue;
        }
        if (!afterSrs) {
            size_t p;
            if ((p = low.find("feature count:")) != std::string::npos) s.featurecount = valueAfter(line, p + 14);
            if ((p = low.find("geometry:")) != std::string::npos) s.geometry = valueAfter(line, p + 9);
            // A bad extent ends the parse, and the error set here makes openVector reject the
            // whole summary.
            if ((p = low.find("extent:")) != std::string::npos && !parseExtent(line, p, s)) {
                s.error = "Unreadable extent line: " + trim(line);
                break;
            }
            // The marker line itself is skipped, so the WKT is expected to start on the line after
            // it.
            if (low.find("layer srs wkt:") != std::string::npos) afterSrs = true;
            continue;
        }
        if (!wktDone) {
            const std::string t = trim(line);
            // Depth 0 here means that no bracket has been opened yet. A blank or "(" line is used
            // up, while another line without "[" falls through to the field test below, so "NAME:
            // String (80.0)" is kept as a field even when no WKT precedes it.
            if (depth == 0 && (t.empty() || t[0] == '(' || t.find('[') == std::string::npos)) {
                // "(unknown)": the layer has no system.
                wktDone = true;
                if (t.empty() || t[0] == '(') continue;
            } else {
                size_t k;
                std::string name;
                // These tests are independent because one line can hold several nested nodes. The
                // flags keep the first node of each kind, so a later one cannot replace it.
                if (!seenProjcs && (k = line.find("PROJCS[")) != std::string::npos) {
                    if (!nodeName(line, k + 7, name)) { s.error = "Unreadable line: " + t; break; }
                    s.projcs = " " + name;
                    seenProjcs = true;
                }
                if (!seenGeogcs && (k = line.find("GEOGCS[")) != std::string::npos) {
                    if (!nodeName(line, k + 7, name)) { s.error = "Unreadable line: " + t; break; }
                    s.geogcs = " " + name;
                    seenGeogcs = true;
                }
                if (!seenDatum && (k = line.find("DATUM[")) != std::string::npos) {
                    if (!nodeName(line, k + 6, name)) { s.error = "Unreadable line: " + t; break; }
                    s.datum = " " + name;
                    seenDatum = true;
                }
                if (!seenProjection && (k = line.find("PROJECTION[")) != std::string::npos) {
                    // Only the text up to the first closing bracket is kept:
                    // PROJECTION["Transverse_Mercator"] gives " Transverse_Mercator".
                    size_t close = line.find(']', k + 11);
                    if (close == std::string::npos) { s.error = "Unreadable line: " + t; break; }
                    s.projection = " " + withoutChars(line.substr(k + 11, close - k - 11), "\"[]");
                    seenProjection = true;
                }
                s.wkt += line + "\n";
                for (char c : line) {
                    if (c == '[') ++depth;
                    else if (c == ']') --depth;
                }
                // The WKT ends with the line that brings the depth back to 0. PROJCS["A", leaves
                // it at 1, UNIT["metre",1] goes up and down again and stays at 1, and the final
                // "]" closes it.
                if (depth <= 0) wktDone = true;
                continue;
            }
        }
        if (line.find(':') != std::string::npos && !isSrsNote(trim(low))) s.fields.push_back(trim(line));
    }
    return s;
}

// parseLayerInfo expects bare lines, so the carriage return of a CR LF ending is dropped here.
LayerSummary parseLayerInfoText(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return parseLayerInfo(lines);
}

bool needsLayerName(const std::string& vectorfile) { return toLower(GetExtension(vectorfile)) == "mdb"; }

// WKT1 is requested because the parser looks for the PROJCS and GEOGCS keywords, which WKT2 spells
// differently. The file is named relative to its folder, so the command must run in p.dir.
ToolCommand ogrinfoCommand(const ProjDirParts& p, const std::string& layer, const std::string& summaryFile) {
    ToolCommand c;
    c.program = "ogrinfo";
    c.args = {"-so", "-wkt_format", "WKT1"};
    if (layer.empty()) c.args.push_back("-al");
    c.args.push_back("./" + p.completerfilename); // never read as an option
    if (!layer.empty()) c.args.push_back(layer);
    c.outputFile = summaryFile;
    return c;
}

VectorOpenResult openVector(const VectorOpenInput& in) {
    VectorOpenResult r;
    // Returns a copy of the result as it stands, so the paths, summary and last run gathered so
    // far reach the caller together with the error.
    auto fail = [&r](const std::string& why) {
        r.status = kFailed;
        r.error = why;
        return r;
    };
    r.paths = GetProjDir(in.vectorfile);
    if (!r.paths.valid || r.paths.completerfilename.empty()) return fail("No vector file was given.");
    // Only the base name is tested; blanks in the folder part pass.
    if (r.paths.imagename.find(' ') != std::string::npos) {
        r.status.clear();
        r.message = "Please Do not use spaces in the file name!";
        r.error = r.message;
        return r;
    }
    // By default the layer is taken to be named after the file, as in a shapefile. Only a
    // geodatabase replaces this with the typed name.
    std::string layer = r.paths.imagename;
    if (needsLayerName(in.vectorfile)) {
        if (trim(in.layerName).empty()) {
            r.cancelled = true;
            r.status = "...";
            return r;
        }
        layer = in.layerName;
    }
    if (std::string refusal = openRefusal(in.vectorfile); !refusal.empty()) return fail(refusal);
    if (!FileExists(in.vectorfile)) return fail("The file " + in.vectorfile + " does not exist.");

    // The summary goes to a private work folder: a file of the user's
    // beside the data is never touched, and a read-only folder opens too.
    const std::string root = privateWorkRoot();
    // Must stay in scope until the summary has been read, since the folder goes away with this
    // object.
    WorkFolder work(root);
    if (!work.ok()) return fail(workFolderError(root));
    r.summaryPath = work.file(r.paths.imagename + "_i.txt");
    auto summarise = [&](const std::string& which) {
        // The old summary goes first, so a second run that writes nothing cannot be judged by the
        // first run's text.
        std::remove(r.summaryPath.c_str());
        r.summary = LayerSummary();
        r.run = WriteRunBat(r.paths.dir, {ogrinfoCommand(r.paths, which, r.summaryPath)}, Preamble::Full);
        std::vector<std::string> lines;
        if (!readTextLines(r.summaryPath, lines)) return false;
        r.summary = parseLayerInfo(lines);
        return r.run.ok && !r.summary.failed && r.summary.error.empty() && !r.summary.empty();
    };

    // ogrinfo reads any word starting with "-" as an option, so such a layer
    // cannot be named to it: the file's only layer is taken instead.
    const bool nameable = layer.empty() || layer[0] != '-';
    // A geodatabase has no fallback to its only layer, so such a name ends the open here.
    if (!nameable && needsLayerName(in.vectorfile))
        return fail("A layer name starting with \"-\" cannot be read: " + layer);
    bool good = nameable && summarise(layer);
    if (!good && !needsLayerName(in.vectorfile)) {
        // A layer not named after its file (GML, MapInfo): take the file's
        // only layer. Otherwise the first run's failure is the one to report.
        VectorOpenResult first = r;
        // For a roads.gml whose single layer is Road, asking for "roads" fails and this run finds
        // one layer, so the open goes on. With three layers the user is told the count. In other
        // cases the first result is put back, unless no first run took place.
        if (summarise("") && r.summary.layerCount == 1) good = true;
        else if (r.run.ok && r.summary.layerCount > 1)
            return fail("The file holds " + std::to_string(r.summary.layerCount) + " layers and none is named " +
                        layer + ".");
        else if (nameable) r = first;
    }
    if (!good) {
        // Goes from the most specific reason to the least: an unreadable line, ogrinfo's own
        // failure line, a failed run, a missing summary, and last an empty one.
        if (!r.summary.error.empty()) return fail(r.summary.error);
        if (r.summary.failed) return fail(r.summary.failureLine);
        if (!r.run.ok) return fail(r.run.message);
        if (!FileExists(r.summaryPath)) return fail("ogrinfo wrote no layer summary.");
        return fail("The layer summary is empty.");
    }

    // The code, as for rasters: the authority code GDAL reads from the
    // layer's system first, then the catalogue's name tests, then the WGS 84
    // rule.
    const LayerSummary& s = r.summary;
    // The names carry a leading blank, hence the trim. With no system name the catalogue is not
    // consulted.
    if (!trim(s.geogcs).empty() || !trim(s.projcs).empty()) {
        EpsgMatchInput m{s.projection, s.projcs, s.geogcs, crsNamesFromWkt(s.wkt).epsgCode};
        r.match = MatchEpsgCode(m, in.cataloguePath.empty() ? Catalogue() : Catalogue(in.cataloguePath));
        r.epsgcode = r.match.code;
    }
    // Comes after the match on purpose: when the rule holds, 4326 replaces whatever code was
    // found.
    if (Wgs84Rule(s.projcs, s.geogcs)) r.epsgcode = "4326";
    // Uses the layer name ogrinfo printed, which differs from the file's base name after the
    // fallback to the only layer.
    r.read = readVectorState(in.vectorfile, s.layerName);
    r.ok = true;
    r.status = kLoaded;
    return r;
}

// Does not test r.ok, so call it only after a successful open; a failed result would overwrite the
// description with empty or partial values.
void applyVectorOpen(const VectorOpenResult& r, const std::string& vectorfile, DatasetInfo& d) {
    // The description may still hold a raster opened earlier, so its raster values are emptied
    // before the vector ones are filled in.
    d.xsize.clear();
    d.ysize.clear();
    d.bands.clear();
    d.pixelx.clear();
    d.pixely.clear();
    d.Rasterfile.clear();
    d.gpsfile.clear();
    d.namesFromPicker = false;
    d.vectorfile = vectorfile;
    d.projdir = r.paths.dir;
    d.kmlpath = r.paths.dir;
    d.imagename = r.paths.imagename;
    d.completerfilename = r.paths.completerfilename;
    const LayerSummary& s = r.summary;
    d.featurecount = s.featurecount;
    d.geometry = s.geometry;
    d.xmin = s.xmin;
    d.ymin = s.ymin;
    d.xmax = s.xmax;
    d.ymax = s.ymax;
    d.projcs = s.projcs;
    d.geogcs = s.geogcs;
    d.datum = s.datum;
    d.projection = s.projection;
    d.fieldlist = s.fields;
    d.epsgcode = r.epsgcode;
    d.read = r.read;
}

} // namespace orv

/*
 * Turns a vector file into styled KML: ogr2ogr writes plain KML into a temporary folder, and
 * RewriteOgrKml makes the final document from it. Command41_Click chooses between one document for
 * the dataset and one for each class with a master document linking them. Both routes check the
 * input and the output names before a tool runs, set earlier documents aside through an
 * OutputGuard, and commit that guard at the end unless it belongs to the caller. A failure is told
 * in the result's message, whereas a dataset extent that cannot be converted costs just the Region
 * and adds a warning. The last two functions build and try out the conditions that select a class.
 */
#include "vectorconvert.h"

#include "catalogue/catalogue.h"
#include "catalogue/transform.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"
#include "common/xmltext.h"
#include "intake/outputmark.h"
#include "vectorkml/kmlcolor.h"

#include <QTemporaryDir>
#include <QUrl>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace orv {


namespace {

// A whole text as a number (C locale, blanks around allowed).
bool strictNumber(const std::string& text, double& v) {
    // from_chars ignores the locale and accepts no leading plus, so the plus is removed first:
    // "+5" gives 5. The text has to be used up to its end, which refuses "5m"; v may already have
    // been set by then, so it must not be used after false.
    std::string t = trim(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

bool allDigits(const std::string& s) {
    // The lambda takes unsigned char because isdigit is undefined for the negative values a plain
    // char can have. Empty text, signs and blanks are refused.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string inputPath(const DatasetInfo& d) { return joinPath(d.projdir, d.completerfilename); }

// The reprojection arguments, empty when the dataset has no EPSG code.
bool srsArgs(const DatasetInfo& d, std::vector<std::string>& args, std::string& error) {
    // No code is a valid case and returns true with args unchanged. The "EPSG:" prefix is added
    // below, so the field has to hold the bare number: "4326" passes, "EPSG:4326" is refused.
    const std::string code = trim(d.epsgcode);
    if (code.empty()) return true;
    if (!allDigits(code)) {
        error = "The EPSG code \"" + code + "\" is not a number.";
        return false;
    }
    args.insert(args.end(), {"-s_srs", "EPSG:" + code, "-t_srs", "WGS84"});
    return true;
}

bool cropArgs(const VectorCrop& c, std::vector<std::string>& args, std::string& error) {
    if (!c.on) return true;
    double xmin, ymin, xmax, ymax;
    if (!strictNumber(c.xmin, xmin) || !strictNumber(c.ymin, ymin) || !strictNumber(c.xmax, xmax) ||
        !strictNumber(c.ymax, ymax)) {
        error = "The crop window (" + c.xmin + ", " + c.ymin + ", " + c.xmax + ", " + c.ymax + ") is not four numbers.";
        return false;
    }
    // ogr2ogr reads these four in the coordinates of the source layer, so the window needs no
    // conversion even when srsArgs() asks for WGS84. Features that meet the window are selected
    // whole, not cut at its edge.
    args.insert(args.end(), {"-spat", fmtG15(xmin), fmtG15(ymin), fmtG15(xmax), fmtG15(ymax)});
    return true;
}

// The dataset's extent in WGS 84 degrees.
bool extentInDegrees(const VectorKmlJob& job, double& north, double& south, double& east, double& west,
                     std::string& error) {
    // False means "no Region" and is not a failed conversion: the callers put the text among the
    // warnings and carry on. The four results are to be used after true only.
    const DatasetInfo& d = job.dataset;
    double xmin, ymin, xmax, ymax;
    if (!strictNumber(d.xmin, xmin) || !strictNumber(d.ymin, ymin) || !strictNumber(d.xmax, xmax) ||
        !strictNumber(d.ymax, ymax)) {
        error = "The extent of the dataset is unknown; the Region is left out.";
        return false;
    }
    // the catalogue's definition of the code; PROJ's own when the catalogue lacks it
    std::string src = job.sourceDef;
    // A definition that comes with the job goes before both of these sources. A catalogue entry
    // that is blank counts as lacking.
    if (src.empty()) {
        auto trans = Catalogue().epsgTrans(static_cast<int>(VbVal(d.epsgcode)));
        src = trans && !trim(*trans).empty() ? *trans : "EPSG:" + trim(d.epsgcode);
    }
    // The whole extent, not only two of its corners: a projected extent's
    // edges bow out in degrees.
    PointTransformer t(src, kWgs84Definition);
    // The results come in the order west, south, east, north, matching the minimum and maximum of
    // x and y, and not in the order of this function's own parameters.
    if (!t.transformBounds(xmin, ymin, xmax, ymax, west, south, east, north)) {
        error = "Error in Transformation! The Region is left out.";
        return false;
    }
    return true;
}

// Without an EPSG code there is nothing to convert the extent from, so the wish for a Region is
// dropped without a warning.
bool regionWanted(const VectorKmlJob& job) { return job.style.useRegion && !trim(job.dataset.epsgcode).empty(); }

// A Region without area (one point, or points on one line of latitude or
// longitude) never reaches its minimum pixels, so it would hide its features
// for good: such an extent gets no Region.
bool hasArea(double n, double s, double e, double w) { return n > s && e != w; }

void setRegion(KmlRewriteOptions& o, double n, double s, double e, double w) {
    // North has to lie above south, but the longitudes need only differ: an extent across the 180
    // degree line can have west 179 and east -179. Without an area regionWanted keeps its default,
    // false.
    if (!hasArea(n, s, e, w)) return;
    o.regionWanted = true;
    o.north = n;
    o.south = s;
    o.east = e;
    o.west = w;
}

void setHeights(KmlRewriteOptions& o, const VectorKmlStyle& s) {
    o.heightOn = s.enable3D;
    // Heights and level of detail belong to the style as a whole, so single documents and class
    // documents share this function.
    o.heightFromAttribute = !s.heightFromValue;
    o.heightField = s.heightField;
    o.heightValue = s.heightValue;
    o.altitudeMode = s.altitudeMode;
    o.extrude = s.extrude ? 1 : 0;
    // These limits are filled whether or not a Region follows; the writer looks at them only when
    // regionWanted is set.
    o.minLodPixels = s.minLodPixels;
    o.maxLodPixels = s.maxLodPixels;
    o.minFadeExtent = s.minFadeExtent;
    o.maxFadeExtent = s.maxFadeExtent;
}

std::string failureText(const RunResult& r, const std::string& what) {
    std::string m = what + " failed";
    if (!r.message.empty()) m += ": " + r.message;
    return m;
}

// Extent of the first layer of a vector file.
bool layerExtent(const std::string& path, double& n, double& s, double& e, double& w) {
    // Used on the plain KML of a class, whose coordinates are degrees already, so no
    // transformation is needed. n, s, e and w are set only when the result is true.
    GDALAllRegister();
    // Error handlers form a stack in GDAL. The function has a single exit so that this push is
    // always met by the pop at its end.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    bool ok = false;
    if (ds && GDALDatasetGetLayerCount(ds) > 0) {
        OGRLayerH l = GDALDatasetGetLayer(ds, 0);
        OGREnvelope env;
        // An empty layer has no extent, hence the count first. TRUE makes GDAL scan the features
        // where the driver has no ready answer.
        if (OGR_L_GetFeatureCount(l, TRUE) > 0 && OGR_L_GetExtent(l, &env, TRUE) == OGRERR_NONE) {
            w = env.MinX;
            e = env.MaxX;
            s = env.MinY;
            n = env.MaxY;
            ok = true;
        }
    }
    if (ds) GDALClose(ds);
    CPLPopErrorHandler();
    return ok;
}

bool makeTempDir(QTemporaryDir& tmp, VectorKmlResult& r) {
    // The folder is deleted with its content when tmp goes out of scope, so the caller has to keep
    // tmp until the plain KML has been rewritten.
    if (tmp.isValid()) return true;
    r.message = "Unable to create a temporary folder: " + tmp.errorString().toStdString();
    return false;
}

} // namespace

// The names have to match exactly, case included. Anything else is Other, which the class
// functions below treat like Point.
GeomKind geometryKind(const std::string& g) {
    if (g == "Point" || g == "3D Point") return GeomKind::Point;
    if (g == "Line String" || g == "3D Line String") return GeomKind::Line;
    if (g == "Polygon" || g == "3D Polygon") return GeomKind::Polygon;
    return GeomKind::Other;
}

std::string resultPath(const DatasetInfo& d) {
    const std::string name = d.imagename + ".kml";
    // Keeps the result from landing on its own input: "roads.kml" as the source gives
    // "roads_styled.kml", while "roads.shp" gives "roads.kml".
    if (d.completerfilename == name) return joinPath(d.projdir, d.imagename + "_styled.kml");
    return joinPath(d.projdir, name);
}

namespace {
// The classes a run converts: the class count, but never more classes than
// rows were filled.
size_t classesToConvert(const VectorKmlStyle& s) {
    // A count of 5 with three filled rows gives 3. The clamp works on signed numbers so that a
    // negative count becomes 0 and not a huge size_t.
    const long long wanted = static_cast<long long>(VbRound(VbVal(s.classCount)));
    return static_cast<size_t>(std::clamp<long long>(wanted, 0, static_cast<long long>(s.classes.size())));
}

// The document of class num (from 1).
std::string classDocument(const DatasetInfo& d, size_t num) {
    // Class 2 of "roads" goes to "roads2.kml"; if that is the input itself, it goes to
    // "roads_class2.kml".
    const std::string n = std::to_string(num);
    std::string target = joinPath(d.projdir, d.imagename + n + ".kml");
    if (target == inputPath(d)) target = joinPath(d.projdir, d.imagename + "_class" + n + ".kml");
    return target;
}

// False when a file stands at a document's name and stays (r.message
// says why, empty when the user kept it).
bool documentsMayBeWritten(const VectorKmlJob& job, VectorKmlResult& r) {
    // The names are checked together before ogr2ogr starts, so a refusal costs no conversion.
    // r.message is replaced in either case and should hold nothing worth keeping at this point.
    std::vector<PlannedOutput> planned;
    for (const std::string& doc : vectorDocuments(job)) planned.push_back({doc, PlannedOutput::Kind::Document, ""});
    const WayCheck way = checkOutputs(planned, inputPath(job.dataset), job.replaceDocument);
    r.message = way.message;
    return way.ok;
}
} // namespace

std::vector<std::string> vectorDocuments(const VectorKmlJob& job) {
    // The overwrite check rests on this list, so it has to name exactly what the conversions
    // write; both sides therefore use resultPath() and classDocument(). Three classes give four
    // paths, the master first.
    std::vector<std::string> docs{resultPath(job.dataset)};
    if (job.style.classesMode)
        for (size_t i = 1; i <= classesToConvert(job.style); ++i) docs.push_back(classDocument(job.dataset, i));
    return docs;
}

std::vector<std::string> singleSymbolArgs(const VectorKmlJob& job, const std::string& plainKml, std::string& error) {
    std::vector<std::string> args{"-f", "KML"};
    // An empty list stands for failure, with the reason in error. This is unambiguous because a
    // successful list holds at least the format and the two paths.
    if (!cropArgs(job.crop, args, error) || !srsArgs(job.dataset, args, error)) return {};
    // ogr2ogr expects the destination before the source; swapped, it would try to write to the
    // input.
    args.push_back(plainKml);
    args.push_back(inputPath(job.dataset));
    // NameField tells the KML driver which field becomes the placemark's name. Without it the
    // driver looks for a field called "Name".
    if (!job.style.nameField.empty()) args.insert(args.end(), {"-dsco", "NameField=" + job.style.nameField});
    return args;
}

namespace {
// The icon picker shows "icon55.png" until the user picks another one; an
// empty name would leave the palette folder as the icon's address.
std::string iconOrDefault(const std::string& icon) { return icon.empty() ? "icon55.png" : icon; }
} // namespace

KmlRewriteOptions singleSymbolOptions(const VectorKmlStyle& s, const std::string& folderName) {
    // Region and markInput are left at their defaults here; they depend on the job and are set by
    // convertVectorSingle.
    KmlRewriteOptions o;
    o.iconColor = KmlColor(s.iconColor, s.iconOpacity);
    o.labelColor = KmlColor(s.labelColor, s.labelOpacity);
    o.lineColor = KmlColor(s.lineColor, s.lineOpacity);
    o.areaColor = KmlColor(s.areaColor, s.areaOpacity);
    o.iconScale = s.iconScale;
    o.labelScale = s.labelScale;
    o.lineWidth = s.lineWidth;
    o.iconFile = iconOrDefault(s.iconFile);
    o.areaType = s.areaType;
    o.folderName = folderName;
    setHeights(o, s);
    return o;
}

StyleClass classFromStyle(const VectorKmlStyle& s, GeomKind kind, const std::string& where,
                          const std::string& labelField, const std::string& classIcon) {
    // Takes over just the values that the kind uses: icon and label for points, the line for
    // lines, area and line for polygons, whose outline is drawn with the line style. The other
    // members keep their defaults, and classOptions() has to be read with that in mind.
    StyleClass c;
    c.where = where;
    c.labelField = labelField;
    switch (kind) {
    case GeomKind::Point:
    case GeomKind::Other:
        c.iconFile = classIcon;
        c.iconColor = s.iconColor;
        c.iconScale = s.iconScale;
        c.iconOpacity = s.iconOpacity;
        c.labelColor = s.labelColor;
        c.labelScale = s.labelScale;
        c.labelOpacity = s.labelOpacity;
        break;
    case GeomKind::Polygon:
        c.areaColor = s.areaColor;
        c.areaType = s.areaType;
        c.areaOpacity = s.areaOpacity;
        [[fallthrough]];
    case GeomKind::Line:
        c.lineColor = s.lineColor;
        c.lineWidth = s.lineWidth;
        c.lineOpacity = s.lineOpacity;
        break;
    }
    return c;
}

KmlRewriteOptions classOptions(const VectorKmlStyle& s, const StyleClass& c, const std::string& folderName) {
    KmlRewriteOptions o;
    // A StyleClass does not record its kind, so the style's geometry type decides which members
    // are read. It has to be the type the classes were made with; point classes read as lines
    // would give an empty line width.
    const GeomKind kind = geometryKind(s.geometryType);
    if (kind == GeomKind::Point || kind == GeomKind::Other) {
        o.iconFile = c.iconFile;
        o.iconColor = KmlColor(c.iconColor, c.iconOpacity);
        o.iconScale = c.iconScale;
        o.labelColor = KmlColor(c.labelColor, c.labelOpacity);
        o.labelScale = c.labelScale;
        // A point class has no line values, but the header writes a LineStyle into every document,
        // so colour 0 and a fixed width fill it.
        o.lineColor = KmlColor(0u, c.iconOpacity);
        o.lineWidth = "1.1";
    } else {
        // The reverse case: the class stores neither icon nor label, so the icon file comes from
        // the style as a whole and the remaining icon and label values are fixed ones.
        o.iconFile = iconOrDefault(s.iconFile);
        o.iconColor = KmlColor(0u, c.lineOpacity);
        o.iconScale = "0.1";
        o.labelColor = KmlColor(0u, "");
        o.lineColor = KmlColor(c.lineColor, c.lineOpacity);
        o.lineWidth = c.lineWidth;
    }
    // Set for every kind, though just a polygon class has stored area values; the others pass on
    // the defaults of StyleClass.
    o.areaColor = KmlColor(c.areaColor, c.areaOpacity);
    o.areaType = c.areaType;
    o.folderName = folderName;
    o.classLayout = true;
    setHeights(o, s);
    return o;
}

VectorKmlResult convertVectorSingle(const VectorKmlJob& job) {
    VectorKmlResult r;
    const DatasetInfo& d = job.dataset;
    if (!FileExists(inputPath(d))) {
        r.message = "The vector file " + inputPath(d) + " does not exist.";
        return r;
    }
    if (!documentsMayBeWritten(job, r)) return r;
    QTemporaryDir tmp;
    if (!makeTempDir(tmp, r)) return r;
    const std::string work = tmp.path().toStdString();
    const std::string plain = joinPath(work, "plain.kml");
    std::vector<std::string> args = singleSymbolArgs(job, plain, r.message);
    if (args.empty()) return r;
    RunResult run = WriteRunBat(work, {ToolCommand{"ogr2ogr", args, ""}});
    // A run can end without an error and still leave no file, so the file is tested as well; the
    // message tells the two cases apart.
    if (!run.ok || !FileExists(plain)) {
        r.message = run.ok ? "ogr2ogr wrote no KML for " + inputPath(d) + "." : failureText(run, "ogr2ogr");
        return r;
    }
    KmlRewriteOptions o = singleSymbolOptions(job.style, d.imagename);
    o.markInput = inputPath(d);
    // The Region comes from the extent recorded for the dataset, not from the converted features,
    // so a crop window does not shrink it.
    if (regionWanted(job)) {
        double n, s, e, w;
        std::string why;
        if (extentInDegrees(job, n, s, e, w, why)) setRegion(o, n, s, e, w);
        else r.warnings.push_back(why);
    }
    const std::string target = resultPath(d);
    OutputGuard own;
    // The caller's guard, if there is one, takes the place of own. A return before the commit
    // leaves the guard uncommitted, so the earlier document can come back.
    OutputGuard& guard = job.guard ? *job.guard : own;
    if (!guard.setAside(target, &r.message)) return r;
    RewriteResult rw = RewriteOgrKml(plain, target, o);
    if (!rw.ok) {
        r.message = rw.message;
        return r;
    }
    // A guard from the caller is not committed here: the caller may have more to convert and
    // decides about the whole run.
    if (!job.guard) own.commit();
    r.ok = true;
    r.output = target;
    return r;
}

VectorKmlResult convertVectorClasses(const VectorKmlJob& job) {
    VectorKmlResult r;
    const DatasetInfo& d = job.dataset;
    const VectorKmlStyle& s = job.style;
    if (!FileExists(inputPath(d))) {
        r.message = "The vector file " + inputPath(d) + " does not exist.";
        return r;
    }
    const size_t n = classesToConvert(s);
    if (n == 0) {
        r.message = "No class has been added. Please build an SQL statement and click on 'Add to Class' first.";
        return r;
    }
    std::vector<std::string> srs, crop;
    // Built once, since the classes share these arguments, and early, so that a bad code or crop
    // window ends the run before anything is asked or written.
    if (!srsArgs(d, srs, r.message) || !cropArgs(job.crop, crop, r.message)) return r;
    if (!documentsMayBeWritten(job, r)) return r;
    QTemporaryDir tmp;
    if (!makeTempDir(tmp, r)) return r;
    const std::string work = tmp.path().toStdString();
    const bool region = regionWanted(job);
    // The earlier documents stay aside until the last one is written: a
    // class that fails leaves the folder as it was.
    OutputGuard own;
    OutputGuard& guard = job.guard ? *job.guard : own;
    std::vector<std::string> docs;
    for (size_t i = 0; i < n; ++i) {
        const StyleClass& c = s.classes[i];
        const std::string num = std::to_string(i + 1);
        const std::string plain = joinPath(work, "class" + num + ".kml");
        // Each class filters the whole input on its own: a feature that meets two conditions
        // appears in two documents, one that meets none in no document.
        std::vector<std::string> args{"-f", "KML", "-where", c.where};
        args.insert(args.end(), crop.begin(), crop.end());
        args.insert(args.end(), srs.begin(), srs.end());
        args.push_back(plain);
        args.push_back(inputPath(d));
        if (!c.labelField.empty()) args.insert(args.end(), {"-dsco", "NameField=" + c.labelField});
        RunResult run = WriteRunBat(work, {ToolCommand{"ogr2ogr", args, ""}});
        if (!run.ok || !FileExists(plain)) {
            r.message = "Class " + num + ": " +
                        (run.ok ? std::string("ogr2ogr wrote no KML.") : failureText(run, "ogr2ogr"));
            return r;
        }
        KmlRewriteOptions o = classOptions(s, c, d.imagename);
        o.markInput = inputPath(d);
        double cn, cs, ce, cw;
        // A class gets the extent of its own features, so it can appear and vanish independently
        // of the others. If no extent can be read, as for a class without features, its document
        // simply has no Region.
        if (region && layerExtent(plain, cn, cs, ce, cw)) setRegion(o, cn, cs, ce, cw);
        const std::string target = classDocument(d, i + 1);
        // Has to come before the rewrite, which would otherwise replace the earlier document
        // beyond recall.
        if (!guard.setAside(target, &r.message)) return r;
        RewriteResult rw = RewriteOgrKml(plain, target, o);
        if (!rw.ok) {
            r.message = "Class " + num + ": " + rw.message;
            return r;
        }
        docs.push_back(target);
        pumpEvents();
    }
    // the master document links the class documents
    std::string m = kmlDeclaration();
    auto line = [&](const std::string& l) { m += l + "\r\n"; };
    line("<Document>");
    line("    <name>" + xmlEscape(d.imagename) + "</name>");
    // This Region spans the dataset, unlike those of the class documents, and sits directly under
    // Document, so the links below inherit it.
    if (region) {
        double n2, s2, e2, w2;
        std::string why;
        if (extentInDegrees(job, n2, s2, e2, w2, why)) {
            if (hasArea(n2, s2, e2, w2))
                m += kmlRegionBlock(n2, s2, e2, w2, s.minLodPixels, s.maxLodPixels, s.minFadeExtent, s.maxFadeExtent);
        } else {
            r.warnings.push_back(why);
        }
    }
    // A failed class has returned before this point, so docs holds every class in order and j + 1
    // is the number in the class document's file name.
    for (size_t j = 0; j < docs.size(); ++j) {
        line("<NetworkLink>");
        line("    <name>" + xmlEscape(job.projname + std::to_string(j + 1)) + "</name>");
        line("    <Link>");
        // Encoding as a file URL turns a blank in the path into %20. It leaves an ampersand as it
        // is, so the XML escaping is still needed on top.
        line("        <href>" + xmlEscape(QUrl::fromLocalFile(QString::fromStdString(docs[j])).toEncoded().toStdString()) +
             "</href>");
        // With onRegion a viewer refreshes the link when its Region becomes active.
        line("        <viewRefreshMode>onRegion</viewRefreshMode>");
        line("    </Link>");
        line("</NetworkLink>");
    }
    line("</Document>");
    line("</kml>");
    // The master comes last, when the documents it links are in place.
    const std::string master = resultPath(d);
    if (!guard.setAside(master, &r.message)) return r;
    if (int err = 0; !writeFileAtomic(master, withKmlMark(m, inputPath(d)), &err)) {
        r.message = cannotWriteText(master, err) +
                    ". Please make sure that you have Write access to the Target Directory!";
        return r;
    }
    // Reached only after the master was written. Each return above leaves own uncommitted, which
    // also covers class documents finished before the failure.
    if (!job.guard) own.commit();
    r.ok = true;
    r.output = master;
    r.classDocuments = docs;
    return r;
}

VectorKmlResult Command41_Click(const VectorKmlJob& job) {
    // openResult is consulted for a single document only; a class run opens its master whenever it
    // succeeds.
    if (job.style.classesMode) {
        VectorKmlResult r = convertVectorClasses(job);
        if (r.ok) openForUser(nullptr, QString::fromStdString(r.output));
        return r;
    }
    VectorKmlResult r = convertVectorSingle(job);
    if (r.ok && job.openResult) openForUser(nullptr, QString::fromStdString(r.output));
    return r;
}

CountResult countMatching(const std::string& path, const std::string& layerName, const std::string& where) {
    CountResult r;
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // The last error stays set until it is cleared, so without the reset an older message could
    // end up in the texts below.
    CPLErrorReset();
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) {
        r.error = "Unable to open " + path + ": " + CPLGetLastErrorMsg();
    } else {
        OGRLayerH l = layerName.empty() ? nullptr : GDALDatasetGetLayerByName(ds, layerName.c_str());
        // An empty or unknown layer name falls back to the first layer.
        if (!l && GDALDatasetGetLayerCount(ds) > 0) l = GDALDatasetGetLayer(ds, 0);
        if (!l) {
            r.error = path + " holds no vector layer.";
        } else if (OGR_L_SetAttributeFilter(l, where.c_str()) != OGRERR_NONE) {
            r.error = std::string("The SQL statement is not valid: ") + CPLGetLastErrorMsg();
        } else {
            // Cleared once more so that the test after the count sees errors of the count alone.
            CPLErrorReset();
            GIntBig n = OGR_L_GetFeatureCount(l, TRUE);
            // A filter can be accepted and still fail while the features are being evaluated. The
            // count may then look valid, so the error state is tested along with it.
            if (n < 0 || CPLGetLastErrorType() >= CE_Failure) r.error = std::string("The SQL statement failed: ") + CPLGetLastErrorMsg();
            else {
                r.ok = true;
                r.count = n;
            }
        }
        GDALClose(ds);
    }
    CPLPopErrorHandler();
    return r;
}

std::string whereCriterion(const std::string& fieldItem, const std::string& op, const std::string& value,
                           std::string& error) {
    error.clear();
    const size_t colon = fieldItem.find(':');
    // The item has the form "name:type". Without a colon no field is chosen: the result is empty
    // and so is error, which tells this case from a refused input.
    if (colon == std::string::npos) return {};
    static const char* const ops[] = {"=", "<", "<=", ">", ">=", "<>"};
    const std::string o = trim(op);
    // The operator goes into the statement unquoted, so nothing but these six is let through.
    if (std::find(std::begin(ops), std::end(ops), o) == std::end(ops)) {
        error = "Please select one of the operators =, <, <=, >, >=, <>.";
        return {};
    }
    // Double quotes make the name an SQL identifier, so blanks and reserved words work in it. A
    // quote inside the name is doubled.
    std::string field = "\"";
    for (char ch : fieldItem.substr(0, colon)) {
        if (ch == '"') field += '"';
        field += ch;
    }
    field += '"';
    const std::string type = toLower(trim(fieldItem.substr(colon + 1)));
    if (type.find("string") != std::string::npos) {
        // Text goes in single quotes with inner ones doubled: field NAME, operator = and value
        // O'Hara give "NAME" = 'O''Hara'.
        std::string lit = "'";
        for (char ch : value) {
            if (ch == '\'') lit += '\'';
            lit += ch;
        }
        return field + " " + o + " " + lit + "'";
    }
    double v;
    if (!strictNumber(value, v)) {
        error = "The value \"" + value + "\" is not a number.";
        return {};
    }
    // v served only as the test; the number goes in as typed, without the blanks around it, so no
    // digits are lost to formatting.
    return field + " " + o + " " + trim(value);
}

} // namespace orv

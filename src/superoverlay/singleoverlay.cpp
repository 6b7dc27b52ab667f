/*
 * Shows one raster as a single KML GroundOverlay, converting the raster first when its coordinate
 * system, orientation or file extension calls for it. runSingleOverlay plans the output names, has
 * them checked and claimed, runs at most one GDAL tool into a work folder, reads that tool's
 * raster back with rasterBox, moves it in and writes the text from documentText last. Each stage
 * must succeed before the next begins. A conversion changes the raster the document points to, and
 * a reprojection also changes the document's name and takes its box from the new raster.
 */
#include "singleoverlay.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/seams.h"
#include "common/xmltext.h"
#include "intake/rasteropen.h"
#include "intake/outputmark.h"
#include "kmllines.h"

#include <gdal.h>
#include <cpl_error.h>

#include <QString>

#include <cmath>
#include <cstdio>

namespace orv {

namespace {

SingleOverlayResult fail(const SingleOverlayResult& r, const std::string& message) { return kml::failure(r, message); }

// The extent of a north-up raster as GDAL reads it; false when it cannot be
// opened or carries no georeferencing.
bool rasterBox(const std::string& path, GeoBox& b) {
    GDALAllRegister();
    // GDAL keeps error handlers on a stack. The quiet one covers the open alone and is popped
    // before the first return, so an unreadable file gives no console output while later GDAL
    // errors are still reported.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    CPLPopErrorHandler();
    if (!ds) return false;
    double gt[6];
    const bool ok = GDALGetGeoTransform(ds, gt) == CE_None &&
                    geoTransformProblem(gt, GDALGetRasterXSize(ds), GDALGetRasterYSize(ds)).empty();
    if (ok) {
        // The geotransform holds the outer corner of the upper-left pixel and the pixel steps,
        // gt[5] being negative in a north-up raster. With gt[0] = 10, gt[1] = 0.01, gt[3] = 50,
        // gt[5] = -0.01 and 500 by 400 pixels, the box runs from west 10 to east 15 and from north
        // 50 to south 46.
        b.west = gt[0];
        b.north = gt[3];
        b.east = gt[0] + gt[1] * GDALGetRasterXSize(ds);
        b.south = gt[3] + gt[5] * GDALGetRasterYSize(ds);
    }
    GDALClose(ds);
    return ok;
}

std::string documentText(const std::string& name, const std::string& href, const GeoBox& b) {
    kml::Lines o;
    // The head leaves the kml and Document elements open; the last two lines added below close
    // them.
    kml::documentHead(o, name, b.north, b.south, b.east, b.west, 9, 9, kml::topMinLod(false));
    o.add("<GroundOverlay>");
    o.add("<drawOrder>24</drawOrder>");
    o.add("<Icon>");
    // The order matters: URL escapes go in first, then XML escapes. The path "a#b&c.tif" becomes
    // "a%23b&c.tif" and then "a%23b&amp;c.tif".
    o.add("<href>" + xmlEscape(hrefFromPath(href)) + "</href>");
    o.add("</Icon>");
    o.add("<LatLonBox>");
    kml::boxLines(o, b.north, b.south, b.east, b.west, 0);
    o.add("</LatLonBox>");
    o.add("</GroundOverlay>");
    o.add("</Document>");
    o.add("</kml>");
    return o.text();
}

} // namespace

// The extent captions are turned into numbers by superOverlayInputFrom, so both writers read them
// alike. The question, the guard, the status callback and openWhenDone stay at their defaults for
// the caller to set.
SingleOverlayInput singleOverlayInputFrom(const DatasetInfo& d) {
    const SuperOverlayInput base = superOverlayInputFrom(d);
    SingleOverlayInput in;
    in.epsgcode = d.epsgcode;
    in.projectimage = d.Projectimage;
    in.projdir = base.projdir;
    in.imagename = base.imagename;
    in.bands = d.bands;
    in.west = base.west;
    in.north = base.north;
    in.east = base.east;
    in.south = base.south;
    return in;
}

namespace {
SingleOverlayResult runSingleOverlay(const SingleOverlayInput& in) {
    SingleOverlayResult r;
    r.imagename = in.imagename;
    r.shownRaster = in.projectimage;
    if (in.imagename.empty() || in.imagename.find('/') != std::string::npos)
        return fail(r, "No raster is loaded: the name of the output document is missing.");
    if (!DirExists(in.projdir)) return fail(r, "The folder " + in.projdir + " does not exist.");
    if (!FileExists(in.projectimage)) return fail(r, "The raster " + in.projectimage + " does not exist.");

    // The raster's whole name: the name the window shows may be cut short.
    const std::string filename = fileNameOf(in.projectimage);
    const std::string ext = toLower(GetExtension("/" + filename));
    const std::string code = trim(in.epsgcode);
    const std::string output = in.projdir + "/" + in.imagename + "_.tif";
    GeoBox box{in.west, in.south, in.east, in.north};
    const std::vector<std::string> common{"-co", "COMPRESS=LZW", "-co", "WORLDFILE=ON"};

    // A raster that is not north-up is warped as one outside WGS 84 is: its
    // own rows would show it flipped or misplaced.
    const bool reproject = code != "4326" || !rasterIsNorthUp(in.projectimage);
    // Only these exact extensions, in lower case, are shown as they are; a name ending in "tiff"
    // or "jpeg" therefore goes through gdal_translate.
    const bool translate = !reproject && ext != "tif" && ext != "jpg" && ext != "gif" && ext != "png";
    // The document is named after the raster it shows, the reprojected one
    // after a reprojection.
    const std::string docName = reproject ? in.imagename + "_" : in.imagename;
    const std::string doc = in.projdir + "/" + docName + ".kml";
    // Everything the run will write is listed up front, so that the check, the claim and the later
    // move all work from the same names.
    std::vector<PlannedOutput> planned{{doc, PlannedOutput::Kind::Document, ""}};
    if (reproject || translate) {
        const std::vector<PlannedOutput> raster = rasterWithSideFiles(output);
        planned.insert(planned.end(), raster.begin(), raster.end());
    } else {
        // The raster is shown as it is: its extent is known before the run.
        const std::string refusal = degreeBoxRefusal(box, "the raster " + in.projectimage);
        if (!refusal.empty()) return fail(r, refusal);
    }
    const WayCheck way = checkOutputs(planned, in.projectimage, in.replaceDocument);
    if (!way.ok) {
        // A refusal by the user is not an error: ok stays false and message stays empty, which is
        // how a caller tells it from a failure.
        if (way.declined) {
            r.status = "...";
            return r;
        }
        return fail(r, way.message);
    }
    OutputGuard own;
    // With a guard from the caller, the claims and set-aside files belong to a wider run, and this
    // function must not commit them; its own guard is used only when none was given.
    OutputGuard& guard = in.guard ? *in.guard : own;
    // The names are this run's until it ends: another run that would write
    // them meanwhile is refused.
    std::vector<std::string> names;
    for (const PlannedOutput& p : planned) names.push_back(p.path);
    std::string taken;
    if (!guard.claim(names, &taken)) return fail(r, taken);
    // The tools write into a private folder; their files are moved in once
    // the raster is read back and marked.
    std::string made, madeRaster;
    if (reproject || translate) {
        made = guard.workFolderIn(in.projdir);
        if (made.empty()) return fail(r, workFolderError(in.projdir));
        madeRaster = joinPath(made, fileNameOf(output));
    }
    if (reproject) {
        r.conversion = SingleOverlayConversion::Reprojected;
        std::vector<std::string> args;
        const double nb = VbVal(in.bands);
        if (nb == 4 || nb == 1) args = {"-ot", "Byte"};
        args.insert(args.end(), common.begin(), common.end());
        // A raster already in 4326 but not north-up also comes this way. Source and target system
        // are then the same, and the warp serves only to lay the rows out north-up.
        args.insert(args.end(), {"-s_srs", "EPSG:" + code, "-t_srs", "WGS84", in.projectimage, madeRaster});
        r.run = WriteRunBat(in.projdir, {ToolCommand{"gdalwarp", args, ""}});
    } else if (translate) {
        r.conversion = SingleOverlayConversion::Translated;
        std::vector<std::string> args = common;
        const std::string b = trim(in.bands);
        if (b == "1") args.insert(args.end(), {"-ot", "Byte", "-b", "1"});
        else if (b == "4") args.insert(args.end(), {"-ot", "Byte", "-b", "1", "-b", "2", "-b", "3"});
        else if (b == "2") args.insert(args.end(), {"-ot", "Byte", "-b", "1", "-b", "2"});
        args.insert(args.end(), {"-of", "GTIFF", in.projectimage, madeRaster});
        r.run = WriteRunBat(in.projdir, {ToolCommand{"gdal_translate", args, ""}});
    }
    pumpEvents();

    if (r.conversion != SingleOverlayConversion::None) {
        const char* tool = r.conversion == SingleOverlayConversion::Reprojected ? "gdalwarp" : "gdal_translate";
        GeoBox made0;
        // The tests run in this order because each needs the one before: the tool succeeded, the
        // file exists, GDAL can read its extent. Only then is the raster marked, while it is still
        // in the work folder.
        const bool written = r.run.ok && FileExists(madeRaster) && rasterBox(madeRaster, made0);
        if (!written || !markOutput(madeRaster, in.projectimage)) {
            if (!r.run.ok) return fail(r, std::string(tool) + " failed: " + r.run.message);
            return fail(r, std::string(tool) + " wrote no readable raster " + output + ".");
        }
        // Warping gives a new extent, so the box is read from the new raster; a translation keeps
        // the box of the input. Both are tested for degrees here, since the earlier test covers
        // only a raster shown unconverted.
        if (r.conversion == SingleOverlayConversion::Reprojected) box = made0;
        const std::string refusal = degreeBoxRefusal(box, "the raster " + in.projectimage);
        if (!refusal.empty()) return fail(r, refusal);
        const WayCheck moved = moveMadeFiles(guard, made, in.projdir, planned, in.replaceDocument);
        if (!moved.ok) {
            if (moved.declined) {
                r.status = "...";
                return r;
            }
            return fail(r, moved.message);
        }
        r.shownRaster = output;
        if (r.conversion == SingleOverlayConversion::Reprojected) r.imagename = docName;
    }

    r.status = "Generating kml files...";
    if (in.status) in.status(r.status);
    pumpEvents();
    std::string why;
    if (!guard.setAside(doc, &why)) return fail(r, why);
    // The mark names the source raster, not the converted one, so that a later run from the same
    // source recognises the document as its own.
    if (int err = 0; !writeFileAtomic(doc, withKmlMark(documentText(r.imagename, r.shownRaster, box), in.projectimage), &err))
        return fail(r, cannotWriteText("the KML file " + doc, err));
    // Reached only when the document is written; each earlier return leaves the own guard
    // uncommitted.
    if (!in.guard) own.commit();
    r.document = doc;
    r.box = box;
    r.ok = true;
    r.status = r.message = "KML files was written successfully...";
    if (in.status) in.status(r.status);
    pumpEvents();
    if (in.openWhenDone) {
        r.opened = doc;
        openForUser(nullptr, QString::fromStdString(doc));
    }
    return r;
}
} // namespace

SingleOverlayResult writeSingleOverlay(const SingleOverlayInput& in) {
    return kml::guarded<SingleOverlayResult>([&] { return runSingleOverlay(in); });
}

} // namespace orv

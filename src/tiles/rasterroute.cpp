/*
 * Checks a loaded raster, moves earlier output aside and hands the raster either to a pyramid
 * cutter or to the slicer, copying the outcome into one result. The checks run first and the guard
 * second, so a refusal by a check leaves the disk as it was. The other function wraps the
 * super-overlay writers in the callback form that the cutters call once their tiles exist.
 */
#include "rasterroute.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "intake/outputmark.h"
#include "intake/rasteropen.h"

namespace orv {

// The settings are captured by value, so the returned callback stays usable after the caller's
// object is gone. A size without a writer gives a failed outcome with a message.
PyramidWriter superOverlayWriter(const SuperOverlayInput& settings) {
    return [settings](const PyramidWriteRequest& req) {
        WriteOutcome o;
        SuperOverlayWriter write = superOverlayWriterFor(req.size);
        if (!write) {
            o.message = "No KML writer for a pyramid of " + std::to_string(req.size) + " pixels.";
            o.statlab = "...";
            return o;
        }
        // A fresh copy for each call keeps the mode, root and images of one request out of the
        // next.
        SuperOverlayInput in = settings;
        in.singlemode = req.singlemode;
        in.root = req.root;
        if (!req.singlemode) in.images = req.images;
        const SuperOverlayResult res = write(in);
        o.ok = res.ok;
        if (!res.ok) o.message = res.message;
        o.statlab = res.status;
        return o;
    };
}

RouteResult cutLoadedRaster(const DatasetInfo& info, const TileOutput& out, const std::string& projname,
                            const SliceHooks& hooks, DatasetInfo* described) {
    RouteResult r;
    auto refuse = [&](const std::string& msg) {
        r.message = msg;
        r.statlab = "...";
        return r;
    };
    if (trim(info.epsgcode).empty()) return refuse("Select input Coordinate system");
    if (VbVal(info.bands) == 0) return refuse("This type of Raster Can not be processed!");
    if (info.epsgcode != "4326")
        return refuse("The raster must be in geographic WGS 84 (EPSG 4326) to be cut into tiles.");
    if (info.Projectimage.empty()) return refuse("No raster is loaded.");
    // Every check that can refuse comes before the first file is written.
    // Tiles are cut and placed by the raster's rows and columns: one that is
    // not north-up would be flipped or misplaced.
    if (!rasterIsNorthUp(info.Projectimage))
        return refuse("The raster " + info.Projectimage +
                      " is not north-up (its rows run south to north, or it is mirrored or rotated): it must be "
                      "reprojected to WGS 84 before it is cut into tiles.");
    const std::string boxRefusal =
        degreeBoxRefusal(GeoBox{VbVal(info.xmin), VbVal(info.ymin), VbVal(info.xmax), VbVal(info.ymax)}, "the raster " +
                                                                                                       info.Projectimage);
    if (!boxRefusal.empty()) return refuse(boxRefusal);
    // The largest size whose flag is set wins. 0 means the slicer, which picks its chunk size from
    // the shorter side: 5000 x 3000 gives 2048 and a grid of 3 x 2 chunks.
    const int size = info.pyr4096 ? 4096 : info.pyr2048 ? 2048 : info.pyr1024 ? 1024 : 0;
    const std::string doc = joinPath(info.projdir, info.imagename + ".kml");
    const std::string root = joinPath(info.projdir, info.imagename);
    std::vector<PlannedOutput> planned{{doc, PlannedOutput::Kind::Document, ""}};
    // The slicer cuts into a folder named after the project, so this root is claimed only for a
    // direct cut.
    if (size != 0) planned.push_back({root, PlannedOutput::Kind::Pyramid, ""});
    const WayCheck way = checkOutputs(planned, info.Projectimage, hooks.replaceDocument);
    if (!way.ok) return refuse(way.message);
    OutputGuard own;
    SliceHooks run = hooks;
    // With a guard always set here, the slicer never commits one of its own; the decision stays
    // with this function or its caller.
    if (!run.guard) run.guard = &own;
    // The earlier pyramid and document stay aside until the new ones are
    // whole; a run that fails puts them back.
    std::string why;
    if (!run.guard->setAside(doc, &why) || (size != 0 && !run.guard->setAside(root, &why))) return refuse(why);
    if (hooks.cut.status) hooks.cut.status("Processing please wait...");

    TileOutput o = out;
    o.bands = info.bands;
    if (size == 0) {
        SliceJob job;
        job.Projectimage = info.Projectimage;
        job.xsize = info.xsize;
        job.ysize = info.ysize;
        job.projname = projname;
        job.out = o;
        r.sliced = true;
        r.slice = Command3_Click(job, run, described);
        r.cut = r.slice.cut;
        r.ok = r.slice.ok;
        r.message = r.slice.message;
        r.statlab = r.slice.statlab;
    } else {
        CutJob job;
        job.singlemode = true;
        job.Projectimage = info.Projectimage;
        job.projdir = info.projdir;
        job.imagename = info.imagename;
        job.out = o;
        // Each cutter reads its root from the field of its own size, so just that one is filled.
        if (size == 4096) job.paths.root4096 = root;
        else if (size == 2048) job.paths.root2048 = root;
        else job.paths.group1dir = root;
        r.size = size;
        r.cut = hooks.cutter ? hooks.cutter(size, job, run.cut) : cutPyramid(size, job, run.cut);
        r.ok = r.cut.ok;
        r.message = r.cut.message;
        r.statlab = r.cut.statlab;
    }
    // A caller's guard is left uncommitted even on success, since the caller may have more steps
    // that can fail.
    if (r.ok && !hooks.guard) own.commit();
    return r;
}

} // namespace orv

#include "rasterroute.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "intake/rasteropen.h"

namespace orv {

PyramidWriter superOverlayWriter(const SuperOverlayInput& settings) {
    return [settings](const PyramidWriteRequest& req) {
        WriteOutcome o;
        SuperOverlayWriter write = superOverlayWriterFor(req.size);
        if (!write) {
            o.message = "No KML writer for a pyramid of " + std::to_string(req.size) + " pixels.";
            o.statlab = "...";
            return o;
        }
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
    // Tiles are cut and placed by the raster's rows and columns: one that is
    // not north-up would be flipped or misplaced.
    if (!rasterIsNorthUp(info.Projectimage))
        return refuse("The raster " + info.Projectimage +
                      " is not north-up (its rows run south to north, or it is mirrored or rotated): it must be "
                      "reprojected to WGS 84 before it is cut into tiles.");
    if (!mayWriteDocument(joinPath(info.projdir, info.imagename + ".kml"), hooks.replaceDocument)) return refuse("");
    if (hooks.cut.status) hooks.cut.status("Processing please wait...");

    TileOutput o = out;
    o.bands = info.bands;
    const int size = info.pyr4096 ? 4096 : info.pyr2048 ? 2048 : info.pyr1024 ? 1024 : 0;
    if (size == 0) {
        SliceJob job;
        job.Projectimage = info.Projectimage;
        job.xsize = info.xsize;
        job.ysize = info.ysize;
        job.projname = projname;
        job.out = o;
        r.sliced = true;
        r.slice = Command3_Click(job, hooks, described);
        r.cut = r.slice.cut;
        r.ok = r.slice.ok;
        r.message = r.slice.message;
        r.statlab = r.slice.statlab;
        return r;
    }
    CutJob job;
    job.singlemode = true;
    job.Projectimage = info.Projectimage;
    job.projdir = info.projdir;
    job.imagename = info.imagename;
    job.out = o;
    const std::string root = joinPath(info.projdir, info.imagename);
    if (size == 4096) job.paths.root4096 = root;
    else if (size == 2048) job.paths.root2048 = root;
    else job.paths.group1dir = root;
    r.size = size;
    r.cut = hooks.cutter ? hooks.cutter(size, job, hooks.cut) : cutPyramid(size, job, hooks.cut);
    r.ok = r.cut.ok;
    r.message = r.cut.message;
    r.statlab = r.cut.statlab;
    return r;
}

} // namespace orv

/*
 * Builds the gdal_translate call that cuts a raster to a window and has the result placed beside
 * the input. planRasterCrop only works out names and arguments and touches no file. runRasterCrop
 * checks that the input exists, plans, passes the command to writeRasterBeside and copies its
 * outcome into the result.
 */
#include "rastercrop.h"
#include "common/numtext.h"
#include "common/paths.h"


namespace orv {

RasterCropPlan planRasterCrop(const RasterCropRequest& req) {
    RasterCropPlan plan;
    const std::string ext = toLower(GetExtension("/" + req.filename));
    std::vector<std::string> formatArgs = {"-of", "HFA"};
    std::string stem = req.imagename, outExt = "img";
    // The suffixes keep the output apart from an input with the same extension, so scan.img
    // becomes scan_crp.img. Other inputs, a one-band PNG included, change to .img and need none.
    if (ext == "img") {
        stem += "_crp";
    } else if (ext == "png" && trim(req.bands) != "1") {
        stem += "_";
        outExt = "png";
        formatArgs = {"-of", "PNG", "-co", "TRANSPARENT=ON", "-co", "WORLDFILE=ON"};
    }
    plan.outputName = stem + "." + outExt;

    const CropWindow& w = req.window;
    plan.command.program = "gdal_translate";
    // A pixel window holds its offsets in xmin and ymax and its width and height in xmax and ymin,
    // so one field order serves both options.
    plan.command.args = {w.pixels() ? "-srcwin" : "-projwin", fmtG15(VbVal(w.xmin)), fmtG15(VbVal(w.ymax)),
                         fmtG15(VbVal(w.xmax)), fmtG15(VbVal(w.ymin))};
    plan.command.args.insert(plan.command.args.end(), formatArgs.begin(), formatArgs.end());
    plan.command.args.push_back(joinPath(req.projdir, req.filename));
    plan.command.args.push_back(joinPath(req.projdir, plan.outputName));
    return plan;
}

RasterCropResult runRasterCrop(const RasterCropRequest& req) {
    RasterCropResult r;
    if (req.filename.empty() || !FileExists(joinPath(req.projdir, req.filename))) {
        r.message = "The raster to crop was not found: " + joinPath(req.projdir, req.filename);
        return r;
    }
    const RasterCropPlan plan = planRasterCrop(req);
    const std::string input = joinPath(req.projdir, req.filename);
    const std::string out = joinPath(req.projdir, plan.outputName);
    const RasterBeside made = writeRasterBeside(out, input, plan.command, req.projdir, Preamble::Full, req.replace, req.guard);
    if (!made.ok) {
        r.declined = made.declined;
        r.message = made.message;
        return r;
    }
    r.ok = true;
    r.outputPath = out;
    return r;
}

} // namespace orv

#include "rastercrop.h"
#include "common/numtext.h"
#include "common/paths.h"

#include <cstdio>

namespace orv {

namespace {
std::string freeName(const std::string& dir, const std::string& stem, const std::string& ext) {
    std::string name = stem + "." + ext;
    for (int n = 1; FileExists(joinPath(dir, name)); ++n) name = stem + "_" + std::to_string(n) + "." + ext;
    return name;
}
} // namespace

RasterCropPlan planRasterCrop(const RasterCropRequest& req) {
    RasterCropPlan plan;
    const std::string ext = toLower(GetExtension("/" + req.filename));
    std::vector<std::string> formatArgs = {"-of", "HFA"};
    std::string stem = req.imagename, outExt = "img";
    if (ext == "img") {
        stem += "_crp";
    } else if (ext == "png" && trim(req.bands) != "1") {
        stem += "_";
        outExt = "png";
        formatArgs = {"-of", "PNG", "-co", "TRANSPARENT=ON", "-co", "WORLDFILE=ON"};
    }
    plan.outputName = freeName(req.projdir, stem, outExt);

    const CropWindow& w = req.window;
    plan.command.program = "gdal_translate";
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
    const std::string out = joinPath(req.projdir, plan.outputName);
    RunResult run = WriteRunBat(req.projdir, {plan.command});
    if (!run.ok || !FileExists(out)) {
        // The name was free before the run, so whatever lies there now is a
        // partial result of this run.
        std::remove(out.c_str());
        r.message = run.ok ? "gdal_translate wrote no output: " + out : run.message;
        return r;
    }
    r.ok = true;
    r.outputPath = out;
    return r;
}

} // namespace orv

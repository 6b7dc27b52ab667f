/*
 * Plans and runs the gdal_translate call that writes a copy of a raster scaled for viewing.
 * shownSize finds the pixel size of what is shown, previewSize scales it, and planPreview turns
 * both into arguments. runPreview plans twice: first to turn away a request without a size before
 * a folder is made, then again once the private folder exists, because the output path depends on
 * it.
 */
#include "preview.h"
#include "common/numtext.h"
#include "common/paths.h"

#include <cmath>

namespace orv {

bool previewSize(double w, double h, double& outW, double& outH) {
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(w > 0) || !(h > 0)) return false;
    // One factor serves both sides, which keeps the proportions: 1600 by 1200 gets 0.5 and becomes
    // 800 by 600, while 1000 by 1200 also gets 0.5 and becomes 500 by 600.
    const double factor = w <= h ? 600.0 / h : 800.0 / w;
    outW = factor * w;
    outH = factor * h;
    return true;
}

void shownSize(const PreviewRequest& req, double& w, double& h) {
    w = VbVal(req.width);
    h = VbVal(req.height);
    if (!req.crop.on()) return;
    const CropWindow& c = req.crop;
    if (c.pixels()) { // offset x, offset y, width, height
        w = VbVal(c.xmax);
        h = VbVal(c.ymin);
        return;
    }
    const double px = std::fabs(VbVal(req.pixelx)), py = std::fabs(VbVal(req.pixely));
    // A map window from 500 to 800 over pixels of 0.5 is 600 pixels wide. The fallback divisor of
    // 1 avoids a division by zero.
    w = std::fabs(VbVal(c.xmax) - VbVal(c.xmin)) / (px > 0 ? px : 1.0);
    h = std::fabs(VbVal(c.ymax) - VbVal(c.ymin)) / (py > 0 ? py : 1.0);
}

bool planPreview(const PreviewRequest& req, PreviewPlan& plan, std::string& message) {
    double w = 0, h = 0;
    shownSize(req, w, h);
    if (!previewSize(w, h, plan.W, plan.H)) {
        message = req.crop.on() ? "The crop window has no size; please correct it."
                                : "The size of the raster is unknown; please open the raster again.";
        return false;
    }
    std::vector<std::string>& a = plan.command.args;
    plan.command.program = "gdal_translate";
    a.clear();
    if (req.crop.on()) {
        // For a map window this order is upper left corner, then lower right, as -projwin expects.
        // A pixel window keeps offset x, offset y, width and height in the same four fields, which
        // is the order of -srcwin.
        a = {req.crop.pixels() ? "-srcwin" : "-projwin", fmtG15(VbVal(req.crop.xmin)), fmtG15(VbVal(req.crop.ymax)),
             fmtG15(VbVal(req.crop.xmax)), fmtG15(VbVal(req.crop.ymin))};
    }
    a.insert(a.end(), {"-outsize", fmtG15(plan.W), fmtG15(plan.H)});
    const std::string bands = trim(req.bands);
    plan.outputName = "preview.jpg";
    if (bands == "4" || bands == "3") {
        a.insert(a.end(), {"-of", "JPEG", "-ot", "Byte", "-b", "1", "-b", "2", "-b", "3"});
    } else if (bands == "2") {
        a.insert(a.end(), {"-of", "JPEG", "-ot", "Byte", "-b", "1", "-b", "2"});
    } else if (bands == "1") {
        plan.outputName = "preview.tif";
        a.insert(a.end(), {"-of", "GTiff", "-ot", "Byte", "-b", "1"});
    } else {
        a.insert(a.end(), {"-of", "JPEG"});
    }
    a.push_back(req.Projectimage);
    a.push_back(joinPath(req.workDir, plan.outputName));
    return true;
}

PreviewResult runPreview(const PreviewRequest& req) {
    PreviewResult r;
    PreviewPlan plan;
    if (!planPreview(req, plan, r.message)) return r;
    r.W = plan.W;
    r.H = plan.H;
    if (!FileExists(req.Projectimage)) {
        r.message = "The raster to preview was not found: " + req.Projectimage;
        return r;
    }
    const std::string parent = req.workDir.empty() ? privateWorkRoot() : req.workDir;
    auto folder = std::make_shared<WorkFolder>(parent);
    if (!folder->ok()) {
        r.notWritten = true;
        r.message = "The preview could not be written. " + workFolderError(parent);
        return r;
    }
    PreviewRequest here = req;
    here.workDir = folder->path();
    // The result needs no check, since only workDir differs from the request that was accepted
    // above.
    planPreview(here, plan, r.message);
    const std::string out = folder->file(plan.outputName);
    const RunResult run = WriteRunBat(folder->path(), {plan.command});
    if (!run.ok || !FileExists(out)) {
        r.message = run.ok ? "gdal_translate wrote no preview: " + out : run.message;
        return r;
    }
    r.ok = true;
    r.previewPath = out;
    // Handing the folder over keeps the preview on disk; on the failure returns above the local
    // pointer is the last owner, so the folder goes with it.
    r.folder = std::move(folder);
    return r;
}

std::string previewFailureText(const PreviewResult& r) {
    return r.notWritten ? r.message : "This type of image cannot be previewed\n\n" + r.message;
}

} // namespace orv

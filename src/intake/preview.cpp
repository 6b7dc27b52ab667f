#include "preview.h"
#include "common/numtext.h"
#include "common/paths.h"

#include <cmath>
#include <cstdio>

namespace orv {

bool previewSize(double w, double h, double& outW, double& outH) {
    if (!(w > 0) || !(h > 0)) return false;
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

namespace {
// Removes a file when it is there; false when it stays.
bool removeIfThere(const std::string& path) {
    if (!FileExists(path)) return true;
    std::remove(path.c_str());
    return !FileExists(path);
}
} // namespace

PreviewResult runPreview(const PreviewRequest& req) {
    PreviewResult r;
    PreviewPlan plan;
    if (!planPreview(req, plan, r.message)) return r;
    r.W = plan.W;
    r.H = plan.H;
    if (!DirExists(req.workDir)) {
        r.message = "The preview folder does not exist: " + req.workDir;
        return r;
    }
    // Neither older preview may stand in for this one.
    for (const char* name : {"preview.jpg", "preview.tif", "preview.jpg.aux.xml", "preview.tif.aux.xml"}) {
        const std::string old = joinPath(req.workDir, name);
        if (!removeIfThere(old)) {
            r.message = "The old preview could not be removed: " + old;
            return r;
        }
    }
    if (!FileExists(req.Projectimage)) {
        r.message = "The raster to preview was not found: " + req.Projectimage;
        return r;
    }
    const std::string out = joinPath(req.workDir, plan.outputName);
    const RunResult run = WriteRunBat(req.workDir, {plan.command});
    if (!run.ok || !FileExists(out)) {
        removeIfThere(out);
        r.message = run.ok ? "gdal_translate wrote no preview: " + out : run.message;
        return r;
    }
    r.ok = true;
    r.previewPath = out;
    return r;
}

} // namespace orv

#include "vectorbatch.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "intake/outputmark.h"
#include "zipclass.h"

#include <unistd.h>

#include <climits>

namespace orv::wb {

const char* const kVectorRunStarted = kBatchStarted;
const char* const kVectorRunWithErrors = kBatchWithErrors;
const char* const kVectorRunFinished = kBatchFinished;

namespace {

bool isPointGeometry(const std::string& g) { return g == "Point" || g == "3D Point"; }

// The driver and its options for each target extension.
bool formatArgs(const VectorJob& job, std::vector<std::string>& args) {
    const std::string ext = job.extension();
    if (ext == "shp" || ext == "dxf") {
        // UTF-8 with a .cpg, so that no text is lost to a narrower code page.
        args.insert(args.end(), {"-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8"});
    } else if (ext == "tab") {
        args.insert(args.end(), {"-f", "MapInfo File"});
    } else if (ext == "mif") {
        args.insert(args.end(), {"-f", "MapInfo File", "-dsco", "FORMAT=MIF"});
    } else if (ext == "kml" || ext == "kmz") {
        args.insert(args.end(), {"-f", "KML"});
    } else if (ext == "gml") {
        args.insert(args.end(), {"-f", "GML"});
    } else if (ext == "csv") {
        // The geometry as columns: x and y for points, WKT for the rest.
        args.insert(args.end(),
                    {"-f", "CSV", "-lco", isPointGeometry(job.geometry) ? "GEOMETRY=AS_XY" : "GEOMETRY=AS_WKT"});
    } else if (ext == "dgn") {
        args.insert(args.end(), {"-f", "DGN"});
    } else {
        return false;
    }
    return true;
}

// The result files of a finished job in the work folder.
std::vector<std::string> resultFiles(const VectorJob& job, const JobWorkDir& work) {
    const std::string ext = job.extension();
    const std::string base = Getfilewithoutext(job.output);
    if (ext == "dxf") {
        std::vector<std::string> files{work.file(base + ".dxf")};
        // the system of the drawing, which the DXF itself cannot hold
        if (FileExists(work.file(base + ".prj"))) files.push_back(work.file(base + ".prj"));
        return files;
    }
    if (ext == "kml" || ext == "kmz") return {work.file(fileNameOf(job.output))};
    return companionFiles(work.path(), base);
}

JobResult failed(const std::string& why) { return JobResult::failure(why); }

// Packs the KML into a KMZ archive with the one entry.
JobResult packKmz(const std::string& kml, const std::string& kmz) {
    ZipClass zip;
    if (!zip.AddFile(kml, "", "") || !zip.WriteZip(kmz, true))
        return failed("Cannot pack " + kml + " into " + kmz + ": " + zip.lastError());
    return JobResult::success();
}

} // namespace

std::string drovikBesideProgram() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    return joinPath(GetDir(exe), "Drovik");
}

KmlRewriteOptions vectorBatchKmlOptions(const std::string& areaType, const std::string& folderName) {
    KmlRewriteOptions o;
    o.iconColor = o.labelColor = o.lineColor = o.areaColor = "FFFFFFFF";
    o.iconScale = o.labelScale = o.lineWidth = "1.1";
    o.iconFile = "icon55.png";
    o.areaType = areaType;
    o.folderName = folderName;
    o.regionWanted = false;
    o.heightOn = false;
    o.altitudeMode = "Relative To Ground";
    o.extrude = 1;
    o.pointAltitudeAlways = true;
    o.lineAltitude = false;
    return o;
}

namespace {

// The job's crop window as numbers {xmin, ymin, xmax, ymax}; false, with
// error set, when its texts are not four numbers.
bool cropWindow(const VectorJob& job, double w[4], std::string& error) {
    if (readPlainNumber(job.cropXmin, w[0]) && readPlainNumber(job.cropYmin, w[1]) &&
        readPlainNumber(job.cropXmax, w[2]) && readPlainNumber(job.cropYmax, w[3]))
        return true;
    error = "The crop window (" + job.cropXmin + ", " + job.cropYmin + ", " + job.cropXmax + ", " + job.cropYmax +
            ") is not four numbers.";
    return false;
}

} // namespace

std::string vectorNoFeaturesText(const VectorJob& job) {
    std::string where;
    double w[4];
    std::string error;
    if (job.crop && cropWindow(job, w, error))
        where = " within the crop window (" + fmtG15(w[0]) + ", " + fmtG15(w[1]) + ") - (" + fmtG15(w[2]) + ", " +
                fmtG15(w[3]) + ")";
    return "The file " + job.input + " holds no features" + where + ": there is nothing to translate.";
}

std::vector<std::string> vectorOgrArgs(const VectorJob& job, const std::string& target, std::string& error) {
    std::vector<std::string> args;
    if (job.crop) {
        double w[4];
        if (!cropWindow(job, w, error)) return {};
        args.insert(args.end(), {"-spat", fmtG15(w[0]), fmtG15(w[1]), fmtG15(w[2]), fmtG15(w[3])});
    }
    if (!formatArgs(job, args)) {
        error = "The target format \"" + job.extension() + "\" of " + job.output + " is not known.";
        return {};
    }
    if (trim(job.sourceEpsg).empty() || trim(job.targetEpsg).empty()) {
        error = "The job has no source or no target coordinate system.";
        return {};
    }
    args.insert(args.end(), {"-s_srs", "EPSG:" + trim(job.sourceEpsg), "-t_srs", "EPSG:" + trim(job.targetEpsg)});
    args.push_back(toolFileArg(target));
    args.push_back(toolFileArg(job.input));
    const std::string ext = job.extension();
    const std::string nameField = job.kmlNameField();
    if ((ext == "kml" || ext == "kmz") && !nameField.empty()) args.insert(args.end(), {"-dsco", "NameField=" + nameField});
    return args;
}

JobResult runVectorJob(const VectorJob& job, const VectorBatchSettings& settings, const ReplaceCheck& mayReplace) {
    if (trim(job.input).empty() || trim(job.output).empty()) return failed("The job has no input or no output file.");
    // The crop window and the systems were chosen for the file as Add read
    // it. A file that cannot be read any more is left to ogr2ogr, whose
    // error lines say why.
    if (const InputCheck c = checkInputUnchanged(job.read, InputUse::Added); c.changed()) return failed(c.message);
    const std::string ext = job.extension();
    const std::string outName = fileNameOf(job.output);
    const std::string outBase = Getfilewithoutext(job.output);
    const std::string inBase = Getfilewithoutext(job.input);

    // A shapefile's side files have names as long as its own.
    const std::string tooLong = nameTooLong(joinPath(outputDirOf(job.input), outName));
    if (!tooLong.empty()) return failed(tooLong);
    std::string error;
    const std::string outDir = ensureOutputDir(job.input, &error);
    if (outDir.empty()) return fileAccessFailure(error);
    JobWorkDir work(outDir);
    if (!work.ok()) return fileAccessFailure(workFolderError(outDir));

    // What ogr2ogr writes: a shapefile for the converter, a plain KML for the
    // rewrite, else the result itself.
    std::string target;
    if (ext == "dxf") target = work.file(outBase + ".shp");
    else if (ext == "kml" || ext == "kmz") target = work.file(outBase + ".ogr.kml");
    else target = work.file(outName);
    std::vector<std::string> args = vectorOgrArgs(job, target, error);
    if (args.empty()) return failed(error);
    // What ogr2ogr is to take from the input: none is no result, and a
    // result holding fewer was cut on the way.
    double w[4];
    const long long features = featureCount(job.input, job.crop && cropWindow(job, w, error) ? w : nullptr);
    if (features == 0) return failed(vectorNoFeaturesText(job));
    JobResult r = runTools(work.path(), {ToolCommand{"ogr2ogr", args, ""}}, {target});
    if (!r.ok) return r;
    if (features > 0) {
        JobResult whole = expectFeatures(target, features, job.output, r.toolErrors);
        if (!whole.ok) return whole;
    }
    // What ogr2ogr (and the converter) could not read stays with the result.
    std::vector<std::string> toolErrors = r.toolErrors;

    if (ext == "dxf") {
        const std::string& drovik = settings.drovikPath;
        if (drovik.empty() || ::access(drovik.c_str(), X_OK) != 0)
            return failed("The converter Drovik was not found at " + (drovik.empty() ? std::string("?") : drovik) + ".");
        const std::string dxf = work.file(outBase + ".dxf");
        r = runTools(work.path(), {ToolCommand{drovik, {target, dxf}, ""}}, {dxf});
        if (!r.ok) return r;
        toolErrors.insert(toolErrors.end(), r.toolErrors.begin(), r.toolErrors.end());
    } else if (ext == "kml" || ext == "kmz") {
        const std::string kml = work.file((ext == "kml" ? outBase : inBase) + ".kml");
        RewriteResult rw = RewriteOgrKml(target, kml, vectorBatchKmlOptions(settings.areaType, outBase));
        if (!rw.ok) return failed(rw.message);
        if (ext == "kmz") {
            r = packKmz(kml, work.file(outName));
            if (!r.ok) return r;
        }
    }

    std::vector<std::string> files = resultFiles(job, work);
    if (files.empty()) return failed("The tools wrote no result for " + job.input + ".");
    r = deliverFiles(files, outDir, mayReplace);
    if (!r.ok) return r;
    for (const auto& f : files) r.logLines.push_back(joinPath(outDir, fileNameOf(f)));
    r.toolErrors = std::move(toolErrors);
    return r;
}

BatchSummary runVectorBatch(const std::vector<VectorJob>& jobs, const VectorBatchSettings& settings,
                            const std::function<void(size_t, size_t)>& onStart,
                            const std::function<void(size_t, const JobResult&)>& onDone,
                            const std::function<bool(size_t, const Replacement&)>& mayReplace) {
    return runJobs(
        jobs.size(),
        [&](size_t i) {
            return runVectorJob(jobs[i], settings, [&](const Replacement& files) {
                return mayReplace && mayReplace(i, files);
            });
        },
        onStart, onDone);
}

} // namespace orv::wb

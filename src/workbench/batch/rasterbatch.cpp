/*
 * Turns queue rows into raster translation jobs and runs them with the GDAL command line tools.
 * rasterJobInput converts a row's text; runRasterJob checks and probes the input, has
 * planRasterJob build the commands, runs them in a work folder and passes the results to
 * deliverResults. A job without reprojection needs one gdal_translate; one with it takes a single
 * gdalwarp, or a gdalwarp into an intermediate file followed by gdal_translate. Nothing reaches
 * the output folder under its final name until the tools have succeeded. runRasterQueue runs the
 * whole list and reports through the view's callbacks.
 */
#include "rasterbatch.h"
#include "tileexport.h"

#include "catalogue/formats.h"
#include "catalogue/transform.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "intake/outputmark.h"

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

namespace orv::wb {

namespace fs = std::filesystem;

const char* const kRasterRunStarted = kBatchStarted;
// Ends in a blank because the run appends the start time; the finished text below does the same
// for the end time.
const char* const kRasterRunStartedLog = "Batch Translation Started: ";
const char* const kRasterRunWithErrors = kBatchWithErrors;
const char* const kRasterRunFinished = "The Translation is finished successfuly! ";
const char* const kRasterRunFinishedBox = kBatchFinished;

// Compares text, not numbers: codes must be trimmed first, as rasterJobInput does, or "4326" and
// "4326 " would count as two systems.
bool RasterJobInput::reprojects() const { return srcEpsg != dstEpsg; }

RasterJobInput rasterJobInput(const RasterJob& row, const Catalogue& catalogue) {
    RasterJobInput j;
    j.inputPath = row.input;
    j.outputPath = row.output;
    j.srcEpsg = trim(row.sourceEpsg);
    j.dstEpsg = trim(row.targetEpsg);
    j.driver = trim(row.driver);
    j.ext = trim(row.ext);
    j.targetTerrian = trim(row.terrian) == "1";
    j.warp = trim(row.warp) == "1";
    j.int16 = static_cast<int>(VbVal(row.int16));
    j.tiled = row.tiled();
    j.tileWidth = static_cast<int>(VbVal(row.tileWidth));
    j.tileHeight = static_cast<int>(VbVal(row.tileHeight));
    j.crop = row.crop.on();
    j.cropPixels = row.crop.pixels();
    j.cropXmin = VbVal(row.crop.xmin);
    j.cropYmax = VbVal(row.crop.ymax);
    j.cropXmax = VbVal(row.crop.xmax);
    j.cropYmin = VbVal(row.crop.ymin);
    j.agreed = row.agreed;
    j.opened = row.source.read;
    // A tiled job that reprojects skips the catalogue lookup, so a missing format cannot refuse
    // it.
    if (j.tiled && j.reprojects()) return j;
    const std::optional<RasterFormatRow> format = catalogue.rasterSeek(static_cast<int>(VbVal(row.sourceId)));
    // The refusal is only stored here; runRasterJob returns it as the failure before it touches
    // any file.
    if (!format)
        j.refusal = "The input format of " + row.input + " (key " + trim(row.sourceId) +
                    ") is not in the catalogue" + (catalogue.ok() ? "." : ": " + catalogue.error());
    else
        j.sourceTerrian = trim(format->terrian) == "1";
    return j;
}

RasterProbe probeRaster(const std::string& path) {
    RasterProbe p;
    if (p.error = openRefusal(path); !p.error.empty()) return p;
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // Clears an older message, so that the text read after the open belongs to this open.
    CPLErrorReset();
    GDALDatasetH ds = path.empty() ? nullptr : GDALOpen(path.c_str(), GA_ReadOnly);
    // Copied into a string at once, since GDAL reuses the buffer for its next error.
    std::string why = CPLGetLastErrorMsg();
    CPLPopErrorHandler();
    if (!ds) {
        p.error = "Cannot open the raster " + path + (why.empty() ? std::string(".") : ": " + why);
        return p;
    }
    p.width = GDALGetRasterXSize(ds);
    p.height = GDALGetRasterYSize(ds);
    p.bands = GDALGetRasterCount(ds);
    // The type of band 1 stands for the whole raster.
    if (p.bands > 0) p.dataType = GDALGetDataTypeName(GDALGetRasterDataType(GDALGetRasterBand(ds, 1)));
    // A transform whose x does not change along either pixel axis cannot place the image, so it
    // counts as no georeferencing.
    p.georeferenced = GDALGetGeoTransform(ds, p.gt) == CE_None && (p.gt[1] != 0 || p.gt[2] != 0);
    GDALClose(ds);
    if (p.bands <= 0 || p.width <= 0 || p.height <= 0) {
        p.error = "The raster " + path + " holds no image bands.";
        return p;
    }
    p.ok = true;
    return p;
}

namespace {

bool driverCreates(const std::string& driver, const std::string& type) {
    GDALAllRegister();
    GDALDriverH d = GDALGetDriverByName(driver.c_str());
    if (!d) return true; // unknown here: the tool says what it thinks of it
    const std::set<std::string> types = rasterCreationTypes(d);
    // A driver that lists no types is taken to store the type, as an unknown driver is; only a
    // list without the type says no.
    return types.empty() || types.count(type) > 0;
}

// The step whose options are being chosen: a plain translation, a gdalwarp straight to the result,
// or the gdal_translate after a warp.
enum class Column { Direct, Warp, AfterWarp };

// The band and type rule of a job's command (first matching row wins).
BandChoice tableChoice(const RasterJobInput& job, const std::string& ext, int bands, Column col) {
    // An empty band list means that all bands are kept in their order. For example, a 4-band
    // raster to GTiff gets bands 1, 2, 3 as bytes, while a 4-band raster to PNG keeps all four
    // unless it comes out of the intermediate. A 3-band raster to gif meets the first rule and
    // keeps band 1 only.
    BandChoice c;
    const bool oneBandFormat = ext == "gif" || ext == "map" || ext == "xpm";
    // Elevation data going to a format not marked as terrain; a non-zero int16 field is needed for
    // this rule.
    const bool elevation = job.sourceTerrian && job.driver != "HFA" && !job.targetTerrian && job.int16 != 0;
    const bool fourBand = bands == 4 && job.driver != "HFA" && (col == Column::AfterWarp || job.driver != "PNG");
    if (oneBandFormat && bands != 1) {
        c.toByte = true;
        c.bands = {1};
    } else if (fourBand) {
        c.toByte = true;
        c.bands = {1, 2, 3};
    } else if (elevation || (bands == 1 && job.int16 == 0)) {
        c.toByte = true;
        c.bands = {1};
    }
    return c;
}

// True when the choice drops or reorders bands of a raster of `bands` bands.
bool selectsBands(const BandChoice& c, int bands) {
    if (c.bands.empty()) return false;
    // Bands {1, 2, 3} of a 4-band raster drop one, so this is a selection; {1} of a 1-band raster
    // is not.
    if (static_cast<int>(c.bands.size()) != bands) return true;
    for (int i = 0; i < bands; ++i)
        if (c.bands[static_cast<size_t>(i)] != i + 1) return true;
    return false;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

std::vector<std::string> creationArgs(const std::string& driver) {
    std::vector<std::string> a;
    if (driver == "GTiff") append(a, {"-co", "COMPRESS=LZW"});
    append(a, {"-co", "WORLDFILE=ON"});
    return a;
}

std::string epsgArg(const std::string& code) { return "EPSG:" + trim(code); }

} // namespace

bool byteTypeScales(const BandChoice& choice, const std::string& sourceType, const std::string& driver) {
    // Scaling is the last resort: only when bytes are wanted, the source has another type and the
    // driver cannot store that type.
    return choice.toByte && sourceType != "Byte" && !driverCreates(driver, sourceType);
}

// Gives the type options and, through notes, tells the user what happens to values that are not
// bytes. With UInt16 pixels, a driver that lists UInt16 gets no option and the values stay; one
// that lists only Byte gets "-ot Byte -scale". Each call may add a note, so call it once per
// command; byteTypeScales answers the same question without one.
std::vector<std::string> byteTypeArgs(const BandChoice& choice, const std::string& sourceType,
                                      const std::string& driver, const std::string& file,
                                      std::vector<std::string>* notes) {
    if (!choice.toByte) return {};
    if (sourceType == "Byte") return {"-ot", "Byte"};
    if (!byteTypeScales(choice, sourceType, driver)) {
        if (notes)
            notes->push_back("The " + sourceType + " pixel values of " + file + " were kept: the format " + driver +
                             " stores them.");
        return {};
    }
    if (notes)
        notes->push_back("The " + sourceType + " pixel values of " + file + " were scaled to the byte range 0..255: " +
                         "the format " + driver + " cannot store them.");
    return {"-ot", "Byte", "-scale"};
}

int keptBands(const BandChoice& choice, int bands) {
    return choice.bands.empty() ? bands : static_cast<int>(choice.bands.size());
}

int rasterResultBands(const RasterJobInput& job, int sourceBands) {
    // A reprojection that keeps every band writes them all whichever road
    // it takes; one that picks bands picks them after the warp.
    const std::string ext = toLower(GetExtension(fileNameOf(job.outputPath)));
    return keptBands(tableChoice(job, ext.empty() ? toLower(job.ext) : ext, sourceBands,
                                 job.reprojects() ? Column::AfterWarp : Column::Direct),
                     sourceBands);
}

std::string rasterResultName(const std::string& name, const std::string& driver, int bands) {
    // ILWIS names its result by band count: "a.mpr" with three bands becomes "a.mpl", and with one
    // band it stays "a.mpr". Looking for the requested name instead could miss the file.
    if (!iequals(driver, "ILWIS")) return name;
    return baseNameOf(name) + (bands > 1 ? ".mpl" : ".mpr");
}

std::vector<std::string> bandArgs(const BandChoice& choice) {
    std::vector<std::string> a;
    // gdal_translate writes the bands in the order of these options.
    for (int b : choice.bands) append(a, {"-b", std::to_string(b)});
    return a;
}

TargetBox cropBoxInTarget(const RasterJobInput& job, const RasterProbe& source) {
    TargetBox box;
    double xs[4], ys[4];
    if (job.cropPixels) {
        if (!source.georeferenced) {
            box.error = "The raster " + job.inputPath + " has no georeferencing, so its pixel window cannot be reprojected.";
            return box;
        }
        // In a pixel window the four fields mean left column, top row, width and height. With 100,
        // 50, 200 and 80 the corners span columns 100 to 300 and rows 50 to 130.
        const double px[4] = {job.cropXmin, job.cropXmin + job.cropXmax, job.cropXmin + job.cropXmax, job.cropXmin};
        const double py[4] = {job.cropYmax, job.cropYmax, job.cropYmax + job.cropYmin, job.cropYmax + job.cropYmin};
        const double* g = source.gt;
        for (int i = 0; i < 4; ++i) {
            // The usual GDAL transform, with rotation terms. For an origin of 500000, 4000000 and
            // pixels of 10 by -10, column 100 and row 50 give x 501000 and y 3999500.
            xs[i] = g[0] + px[i] * g[1] + py[i] * g[2];
            ys[i] = g[3] + px[i] * g[4] + py[i] * g[5];
        }
    } else {
        const double cx[4] = {job.cropXmin, job.cropXmax, job.cropXmax, job.cropXmin};
        const double cy[4] = {job.cropYmax, job.cropYmax, job.cropYmin, job.cropYmin};
        std::copy(cx, cx + 4, xs);
        std::copy(cy, cy + 4, ys);
    }
    const std::string from = epsgArg(job.srcEpsg), to = epsgArg(job.dstEpsg);
    PointTransformer t(from, to);
    if (!t.ok()) {
        box.error = "Error in Transformation! " + from + " to " + to + ": " + t.error();
        return box;
    }
    // The window's edges bow in the target system: its box holds the four
    // corners and points along each edge.
    const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    // Written as a negation so that a bound that is not a number fails as well.
    if (!(x0 < x1 && y0 < y1)) {
        box.error = "The crop window is empty.";
        return box;
    }
    if (!t.transformBounds(x0, y0, x1, y1, box.xmin, box.ymin, box.xmax, box.ymax)) {
        box.error = "Error in Transformation! The crop window " + fmtG15(x0) + ", " + fmtG15(y0) + " - " +
                    fmtG15(x1) + ", " + fmtG15(y1) + " cannot be converted from " + from + " to " + to + ".";
        return box;
    }
    if (!(box.xmin < box.xmax && box.ymin < box.ymax)) {
        box.error = "The crop window is empty once converted from " + from + " to " + to + ".";
        return box;
    }
    box.ok = true;
    return box;
}

std::vector<std::string> cropWindowArgs(const RasterJobInput& job) {
    if (!job.crop) return {};
    std::vector<std::string> a = {job.cropPixels ? "-srcwin" : "-projwin"};
    // One field order serves both options: -srcwin takes column, row, width, height and -projwin
    // takes left, top, right, bottom.
    for (double v : {job.cropXmin, job.cropYmax, job.cropXmax, job.cropYmin}) a.push_back(fmtG15(v));
    return a;
}

// An empty result means either no crop or a failure, so the caller must look at error to tell them
// apart.
std::vector<std::string> cropExtentArgs(const RasterJobInput& job, const RasterProbe& source, std::string* error) {
    if (!job.crop) return {};
    const TargetBox box = cropBoxInTarget(job, source);
    if (!box.ok) {
        if (error) *error = box.error;
        return {};
    }
    // gdalwarp wants minimum x, minimum y, maximum x, maximum y in the target system, not the
    // top-left first order of -projwin.
    return {"-te", fmtG15(box.xmin), fmtG15(box.ymin), fmtG15(box.xmax), fmtG15(box.ymax)};
}

// Builds the commands without running them. Results go to resultDir and the intermediate to
// workDir, because everything found in resultDir is delivered. The probe supplies the band count
// and pixel type the options depend on.
RasterPlan planRasterJob(const RasterJobInput& job, const RasterProbe& source, const std::string& workDir,
                         const std::string& resultDir) {
    RasterPlan plan;
    const std::string name = fileNameOf(job.outputPath);
    if (name.empty()) {
        plan.error = "The job of " + job.inputPath + " has no output file name.";
        return plan;
    }
    const std::string ext = toLower(GetExtension(name));
    plan.expected = joinPath(resultDir, rasterResultName(name, job.driver, rasterResultBands(job, source.bands)));
    const std::string in = toolFileArg(job.inputPath);
    const std::string inName = fileNameOf(job.inputPath);
    const int bands = source.bands;

    // Adds to plan.notes through byteTypeArgs, so each plan calls it at most once.
    auto translateOptions = [&](Column col) {
        BandChoice c = tableChoice(job, ext, bands, col);
        std::vector<std::string> a = byteTypeArgs(c, source.dataType, job.driver, inName, &plan.notes);
        append(a, bandArgs(c));
        append(a, creationArgs(job.driver));
        return a;
    };

    if (!job.reprojects()) {
        ToolCommand c{"gdal_translate", cropWindowArgs(job), ""};
        append(c.args, translateOptions(Column::Direct));
        append(c.args, {"-of", job.driver, in, plan.expected});
        plan.commands.push_back(c);
        plan.ok = true;
        return plan;
    }

    if (trim(job.srcEpsg).empty() || trim(job.dstEpsg).empty()) {
        plan.error = "The job of " + job.inputPath + " has no source or target coordinate system.";
        return plan;
    }
    // The crop is converted before either warp command is built, since both take the same extent.
    const std::vector<std::string> extent = cropExtentArgs(job, source, &plan.error);
    if (!plan.error.empty()) return plan;
    const std::vector<std::string> systems = {"-s_srs", epsgArg(job.srcEpsg), "-t_srs", epsgArg(job.dstEpsg)};

    // gdalwarp cannot pick bands, nor scale values: a job that needs either
    // goes through the intermediate, where gdal_translate does it.
    bool direct = job.warp;
    // A bt result is exempt from the band and type rules on this path and gets only the world file
    // option below.
    if (direct && ext != "bt") {
        BandChoice c = tableChoice(job, ext, bands, Column::Warp);
        // Asks byteTypeScales and not byteTypeArgs, so that a path not taken leaves no note
        // behind.
        if (selectsBands(c, bands) || byteTypeScales(c, source.dataType, job.driver)) direct = false;
    }
    if (direct) {
        ToolCommand w{"gdalwarp", extent, ""};
        if (ext == "bt") {
            append(w.args, {"-co", "WORLDFILE=ON"});
        } else {
            BandChoice c = tableChoice(job, ext, bands, Column::Warp);
            append(w.args, byteTypeArgs(c, source.dataType, job.driver, inName, &plan.notes));
            append(w.args, creationArgs(job.driver));
        }
        append(w.args, {"-of", job.driver});
        append(w.args, systems);
        append(w.args, {in, plan.expected});
        plan.commands.push_back(w);
    } else {
        // For "scene.tif" this is "scene_.img".
        const std::string img = joinPath(workDir, baseNameOf(inName) + "_.img");
        ToolCommand w{"gdalwarp", extent, ""};
        append(w.args, {"-of", "HFA"});
        append(w.args, systems);
        append(w.args, {in, img});
        // The crop was already applied by the warp, so no window is passed here.
        ToolCommand t{"gdal_translate", translateOptions(Column::AfterWarp), ""};
        append(t.args, {"-of", job.driver, img, plan.expected});
        plan.commands.push_back(w);
        plan.commands.push_back(t);
        plan.intermediates.push_back(img);
    }
    plan.ok = true;
    return plan;
}

// Makes the output folder, the work folder and the result folder in turn and stops at the first
// failure with its reason in error, so later members may be unset then.
JobFolders::JobFolders(const std::string& inputPath) {
    outDir = ensureOutputDir(inputPath, &error);
    if (outDir.empty()) return;
    work = std::make_unique<JobWorkDir>(outDir);
    if (!work->ok()) {
        error = workFolderError(outDir);
        return;
    }
    resultDir = work->file("result");
    std::error_code ec;
    // create_directory also returns false for a folder that already exists, so the result folder
    // has to be a new one.
    if (!fs::create_directory(resultDir, ec)) error = "Cannot make the folder " + resultDir + ": " + ec.message();
}

// Moves what the tools left in resultDir on to destDir, together with a list of old files that
// would no longer fit. If the result is out.tif without an out.tif.aux.xml but destDir has one,
// that old file is listed as stale.
JobResult deliverResults(const std::string& resultDir, const std::string& destDir, const ReplaceCheck& mayReplace,
                         const Replacement& earlier) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(resultDir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) return JobResult::failure("Cannot read the folder " + resultDir + ": " + ec.message());
    // Directory order is not defined; sorting makes the list the same on each run.
    std::sort(names.begin(), names.end());
    const std::set<std::string> written(names.begin(), names.end());
    std::vector<std::string> entries, stale;
    for (const auto& n : names) {
        entries.push_back(joinPath(resultDir, n));
        // Side files of an earlier result would describe the new one wrongly.
        const std::string aux = n + ".aux.xml";
        if (!written.count(aux) && FileExists(joinPath(destDir, aux))) stale.push_back(joinPath(destDir, aux));
    }
    // Files of the earlier result that this one does not write again are stale too; the search
    // keeps a side file found above from being listed twice.
    for (const auto& f : earlier.files())
        if (!written.count(fileNameOf(f)) && std::find(stale.begin(), stale.end(), f) == stale.end()) stale.push_back(f);
    return deliverFiles(entries, destDir, mayReplace, stale, earlier.unrecorded);
}

namespace {

JobResult withNotes(JobResult r, const std::vector<std::string>& notes) {
    // Notes go in front, so they read before the lines of the run itself.
    r.logLines.insert(r.logLines.begin(), notes.begin(), notes.end());
    return r;
}

} // namespace

JobResult runRasterJob(const RasterJobInput& job, const ReplaceCheck& mayReplace) {
    // The checks run from cheap to costly, and the probe comes before JobFolders, so a job refused
    // up to there has made no folders.
    if (!job.refusal.empty()) return JobResult::failure(job.refusal);
    // A file that cannot be read any more is left to the probe and the
    // tools, which say why.
    if (const InputCheck c = checkInputUnchanged(job.opened, InputUse::Added); c.changed())
        return JobResult::failure(c.message);
    if (job.tiled) return exportTiles(job, mayReplace);
    if (trim(job.inputPath).empty() || trim(job.outputPath).empty())
        return JobResult::failure("The job has no input or no output path.");
    // Its side files have the longest names.
    const std::string tooLong = nameTooLong(joinPath(outputDirOf(job.inputPath), fileNameOf(job.outputPath)) + ".aux.xml");
    if (!tooLong.empty()) return JobResult::failure(tooLong);
    RasterProbe source = probeRaster(job.inputPath);
    if (!source.ok) return JobResult::failure(source.error);
    // Must stay alive until deliverResults is done, since the results lie in its work folder.
    JobFolders folders(job.inputPath);
    if (!folders.ok()) return fileAccessFailure(folders.error);
    RasterPlan plan = planRasterJob(job, source, folders.work->path(), folders.resultDir);
    if (!plan.ok) return JobResult::failure(plan.error);
    // The intermediate is read back too: a cut one would give a result
    // that reads whole but lacks what was cut.
    std::vector<std::string> written = plan.intermediates;
    written.push_back(plan.expected);
    JobResult run = runTools(folders.work->path(), plan.commands, written);
    if (!run.ok) return withNotes(run, plan.notes);
    // Reached only when the tools succeeded, so a failed run leaves earlier results in place.
    JobResult done = deliverResults(folders.resultDir, folders.outDir, mayReplace);
    // deliverResults returns a fresh result, so the errors the tools reported must be carried
    // over.
    done.toolErrors = run.toolErrors;
    return withNotes(done, plan.notes);
}

BatchSummary runRasterQueue(const std::vector<RasterJobInput>& jobs, const RasterRunView& view) {
    // Each text callback of the view may be empty; it is then skipped.
    auto say = [](const std::function<void(const std::string&)>& f, const std::string& text) {
        if (f) f(text);
    };
    const std::string started = view.now ? view.now() : std::string();
    say(view.status, kRasterRunStarted);
    say(view.log, kRasterRunStartedLog + started);
    // Lets the window show the start texts before the first job keeps the thread busy.
    pumpEvents();
    BatchSummary s = runJobs(
        jobs.size(),
        [&](size_t i) {
            const ReplaceCheck check = [&](const Replacement& files) {
                // Without a mayReplace callback the answer is no, so existing files are not
                // replaced unasked.
                return view.mayReplace && view.mayReplace(jobs[i], files);
            };
            return view.runJob ? view.runJob(jobs[i], check) : runRasterJob(jobs[i], check);
        },
        [&](size_t i, size_t n) {
            say(view.status, progressText(i, n));
            pumpEvents();
        },
        [&](size_t i, const JobResult& r) {
            for (const auto& line : r.recovered) say(view.log, line);
            for (const auto& line : r.logLines) say(view.log, line);
            if (r.ok) {
                const std::vector<std::string> errors = jobToolErrorsLog(jobs[i].inputPath, r);
                for (const auto& line : errors) say(view.log, line);
                // The job succeeded although its tools reported errors. A tiled job gets the log
                // lines but no box.
                if (!errors.empty() && !jobs[i].tiled) say(view.warning, jobToolErrorsMessage(jobs[i].inputPath, r));
                return;
            }
            // A skipped job gets a log line only: no status text and no box.
            if (r.skipped) {
                say(view.log, jobSkippedText(jobs[i].inputPath, r.error));
                return;
            }
            const std::string text = jobFailureText(jobs[i].inputPath);
            say(view.status, text);
            // Tiled jobs show no box here either; their failure still reaches the status and the
            // log.
            if (!jobs[i].tiled) say(view.message, jobFailureMessage(jobs[i].inputPath, r));
            say(view.log, r.error.empty() ? text : text + "\n" + r.error);
            pumpEvents();
        });
    const std::string ended = view.now ? view.now() : std::string();
    // The success texts are used only for this closing; any other one is worded from the summary.
    if (batchClosing(s) == BatchClosing::Finished) {
        say(view.status, kRasterRunFinished);
        say(view.log, kRasterRunFinished + ended);
        say(view.message, kRasterRunFinishedBox);
    } else {
        const std::string closing = batchClosingText(s);
        say(view.status, closing);
        say(view.log, closing + " " + ended);
        say(view.message, closing);
    }
    return s;
}

} // namespace orv::wb

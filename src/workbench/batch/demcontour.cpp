#include "demcontour.h"

#include "batchjob.h"
#include "translatorlists.h"
#include "vectorjobs.h"
#include "zipclass.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "intake/outputmark.h"

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

namespace orv {

const char* const kDemBadAttribute =
    "The Elevation Attribute Name contains some characters that can not be used, please change them and try again";
const char* const kDemReservedAttribute =
    "The Elevation Attribute Name ID is reserved: the MapInfo and KML formats keep a field of that name for "
    "themselves. Please choose another name and try again";
const char* const kDemLongAttribute =
    "The Elevation Attribute Name is too long: a field name holds at most 10 characters. Please shorten it and "
    "try again";
const char* const kDemBadInterval = "The Elevation interval between contours is invalid!";
const char* const kDemStarted = "DEM to Contour Vector Translation Started!";
const char* const kDemFinished = wb::kBatchFinished;
const char* const kDemFinishedWithErrors = wb::kBatchWithErrors;

namespace {

namespace fs = std::filesystem;

// Why a name is not one every target keeps as it is, "" when it is: a
// letter, then letters, digits or "_" (the refusal of other characters
// comes first), at most 10 characters (a dBASE field name), and not "ID",
// which the MapInfo and KML drivers keep for themselves.
const char* attributeRefusal(const std::string& name) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !letter(name[0]) ||
        !std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || digit(c) || c == '_'; }))
        return kDemBadAttribute;
    if (name.size() > 10) return kDemLongAttribute;
    if (iequals(name, "ID")) return kDemReservedAttribute;
    return "";
}

// True when both paths name one file (the second need not exist).
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec), pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !pa.empty() && pa == pb;
}

// The note for the log when the chosen target system is not the one the
// contours are written in; "" when they agree or no target is chosen.
std::string targetSystemNote(const char* demWkt, const std::string& targetEpsg) {
    if (trim(targetEpsg).empty()) return "";
    if (!demWkt || !*demWkt)
        return "Note: the DEM has no coordinate system, so neither have its contours; the target system EPSG " +
               trim(targetEpsg) + " is not applied.";
    OGRSpatialReferenceH dem = OSRNewSpatialReference(demWkt);
    OGRSpatialReferenceH target = OSRNewSpatialReference(nullptr);
    std::string note;
    const bool known = OSRSetFromUserInput(target, ("EPSG:" + trim(targetEpsg)).c_str()) == OGRERR_NONE;
    if (!known || !dem || !OSRIsSame(dem, target)) {
        const char* name = dem ? OSRGetName(dem) : nullptr;
        note = "Note: the contours keep the DEM's coordinate system" +
               (name && *name ? " (" + std::string(name) + ")" : std::string()) +
               ", not the target system EPSG " + trim(targetEpsg) + "; the vector tab can translate them.";
    }
    if (dem) OSRDestroySpatialReference(dem);
    OSRDestroySpatialReference(target);
    return note;
}

// The format options for gdal_contour by result extension; none for an
// extension outside the list (gdal_contour then goes by the extension).
std::vector<std::string> formatOptions(const std::string& ext) {
    if (ext == "shp") return {"-f", "ESRI Shapefile"};
    if (ext == "tab") return {"-f", "MapInfo File"};
    if (ext == "mif") return {"-f", "MapInfo File", "-dsco", "FORMAT=MIF"};
    if (ext == "kml" || ext == "kmz") return {"-f", "KML"};
    if (ext == "gml") return {"-f", "GML"};
    if (ext == "csv") return {"-f", "CSV", "-lco", "GEOMETRY=AS_WKT"};
    return {};
}

struct BandRange {
    bool any = false;
    double min = 0, max = 0;
};

// Band 1's smallest and largest value, leaving out the no-data value the
// tool will use and NaN. Reads the band once, in strips.
BandRange bandRange(GDALRasterBandH band, bool hasNoData, double noData) {
    BandRange r;
    const int w = GDALGetRasterBandXSize(band), h = GDALGetRasterBandYSize(band);
    if (w <= 0 || h <= 0) return r;
    const int rows = std::max(1, std::min(h, 4 * 1024 * 1024 / w));
    std::vector<double> buf(static_cast<size_t>(w) * rows);
    for (int y = 0; y < h; y += rows) {
        const int n = std::min(rows, h - y);
        if (GDALRasterIO(band, GF_Read, 0, y, w, n, buf.data(), w, n, GDT_Float64, 0, 0) != CE_None) return BandRange{};
        for (size_t i = 0; i < static_cast<size_t>(w) * n; ++i) {
            const double v = buf[i];
            if (std::isnan(v) || (hasNoData && v == noData)) continue;
            if (!r.any) {
                r.any = true;
                r.min = r.max = v;
            } else {
                r.min = std::min(r.min, v);
                r.max = std::max(r.max, v);
            }
        }
    }
    return r;
}

// Regular files of a folder, sorted.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().filename() != kWorkFolderRecord) out.push_back(it->path().string());
    std::sort(out.begin(), out.end());
    return out;
}

DemContourPlan refuse(DemContourPlan p, const std::string& why) {
    p.status = DemContourPlan::Status::Refused;
    p.message = why;
    return p;
}

} // namespace

DemContourPlan planDemContour(const DemContourRequest& req) {
    DemContourPlan p;
    if (trim(req.input).empty() || !FileExists(req.input)) return p; // nothing to do, nothing said
    std::error_code ec;
    const std::string input = fs::absolute(req.input, ec).lexically_normal().string();
    // A DEM that cannot be read any more is refused by the open below.
    if (req.opened.known() && req.opened.path == req.input)
        if (const InputCheck c = checkInputUnchanged(req.opened); c.changed()) return refuse(p, c.message);

    p.attribute = req.attribute.empty() ? "Elevation" : req.attribute;
    if (const std::string why = attributeRefusal(p.attribute); !why.empty()) return refuse(p, why);
    double interval = 0;
    if (!readPlainNumber(req.interval, interval) || interval <= 0) return refuse(p, kDemBadInterval);
    double noData = 0, offset = 0;
    const bool givenNoData = !trim(req.noData).empty();
    if (givenNoData && !readPlainNumber(req.noData, noData)) return refuse(p, "The No Data Pixel Value is invalid!");
    const bool givenOffset = !req.offset.empty() && req.offset != "0";
    if (givenOffset && !readPlainNumber(req.offset, offset)) return refuse(p, "The Offset is invalid!");

    const std::string outName = fileNameOf(trim(req.output));
    if (trim(req.output).empty() || outName.empty() || outName == "." || outName == "..")
        return refuse(p, "Please give the output file (select the DEM again to have it proposed).");
    auto isTheDem = [&p](const std::string& path) {
        return refuse(p, "The output file " + path +
                             " is the DEM itself: the contours would replace it. Please give the output another name.");
    };
    if (sameFile(trim(req.output), input)) return isTheDem(trim(req.output));
    p.extension = toLower(GetExtension(req.output));
    // The format chosen in the list is the one written; an output name
    // carrying another format's extension is refused rather than guessed.
    const std::string formatExt = targetFormatExtension(trim(req.format));
    if (formatExt.empty()) return refuse(p, wb::kUnknownTarget);
    if (p.extension != formatExt)
        return refuse(p, "The output file " + outName + " does not fit the target format " + trim(req.format) +
                             ", which writes ." + formatExt +
                             " files. Please choose the format again, or give the output the extension ." + formatExt +
                             ".");
    p.outputDir = wb::outputDirOf(input);
    // The output box names the result for every format; a KMZ packs a KML
    // of the same base name.
    p.deliveredName = outName;
    p.resultName = p.extension == "kmz" ? baseNameOf(outName) + ".kml" : outName;
    // What is really written: the Output folder beside the DEM.
    for (const std::string& written : {joinPath(p.outputDir, p.deliveredName), joinPath(p.outputDir, p.resultName)}) {
        if (sameFile(written, input)) return isTheDem(written);
        if (const std::string tooLong = nameTooLong(written); !tooLong.empty()) return refuse(p, tooLong);
    }
    // The contours go into the DEM's "Output" folder: a path into any other
    // folder is refused before the run, naming the folder that is used.
    if (const std::string typed = GetDir(trim(req.output)); !typed.empty() && !sameFile(typed, p.outputDir))
        return refuse(p, "The contours are written into the folder " + p.outputDir + " beside the DEM, not into " +
                             typed + ". Please give the output file a path in " + p.outputDir +
                             " (select the DEM again to have it proposed).");

    // The DEM itself: it opens, KML gets a coordinate system, and the
    // interval gives a bounded number of levels.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(input.c_str(), GA_ReadOnly);
    CPLPopErrorHandler();
    if (!ds) return refuse(p, "The DEM " + input + " cannot be opened.");
    struct Closer {
        GDALDatasetH ds;
        ~Closer() { GDALClose(ds); }
    } closer{ds};
    if (GDALGetRasterCount(ds) < 1) return refuse(p, "The DEM " + input + " holds no raster band.");
    const char* wkt = GDALGetProjectionRef(ds);
    if ((p.extension == "kml" || p.extension == "kmz") && (!wkt || !*wkt))
        return refuse(p, "The DEM has no coordinate system, so its contours cannot be placed in KML or KMZ. "
                         "Please give the DEM a coordinate system or choose another target format.");
    if (p.extension != "kml" && p.extension != "kmz") {
        const std::string note = targetSystemNote(wkt, req.targetEpsg);
        if (!note.empty()) p.notes.push_back(note);
    }
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    bool hasNoData = givenNoData;
    double effNoData = noData;
    if (!givenNoData && !req.ignoreNoData) {
        int has = 0;
        effNoData = GDALGetRasterNoDataValue(band, &has);
        hasNoData = has != 0;
    }
    const BandRange range = bandRange(band, hasNoData, effNoData);
    p.width = GDALGetRasterXSize(ds);
    p.height = GDALGetRasterYSize(ds);
    p.anyData = range.any;
    p.minValue = range.min;
    p.maxValue = range.max;
    if (range.any) {
        p.levels = std::floor((range.max - offset) / interval) - std::ceil((range.min - offset) / interval) + 1;
        if (p.levels > kDemMaxLevels)
            return refuse(p, "The interval " + trim(req.interval) + " is too small for the elevation range of the DEM (" +
                                 fmtG15(range.min) + " to " + fmtG15(range.max) + "): it would make " +
                                 fmtG15(p.levels) + " contour levels, more than " + fmtG15(kDemMaxLevels) +
                                 ". Please choose a larger interval.");
    }

    p.args = {"-a", p.attribute, "-i", trim(req.interval)};
    for (auto& a : formatOptions(p.extension)) p.args.push_back(a);
    if (req.threeD) p.args.push_back("-3d");
    if (req.ignoreNoData) p.args.push_back("-inodata");
    if (givenNoData) p.args.insert(p.args.end(), {"-snodata", trim(req.noData)});
    if (givenOffset) p.args.insert(p.args.end(), {"-off", trim(req.offset)});
    p.args.push_back(input);
    p.status = DemContourPlan::Status::Ready;
    return p;
}

std::string demNoContoursText(const DemContourPlan& plan, const std::string& input) {
    std::string why;
    if (!plan.anyData) why = "it holds no data: every pixel is no-data.";
    else if (plan.width < 2 || plan.height < 2)
        why = "at " + std::to_string(plan.width) + " x " + std::to_string(plan.height) +
              " pixels it is too small to trace a contour line.";
    else if (plan.minValue == plan.maxValue)
        why = "it is flat: every pixel holds the elevation " + fmtG15(plan.minValue) + ".";
    else
        why = "its elevations from " + fmtG15(plan.minValue) + " to " + fmtG15(plan.maxValue) +
              " cross no contour level of the interval.";
    return "The DEM " + input + " gave no contours: " + why;
}

std::vector<std::string> demOutputsExisting(const DemContourPlan& plan) {
    return wb::existingOutputs(plan.outputDir, baseNameOf(plan.deliveredName), wb::outputExtensions(plan.extension));
}

DemContourResult runDemContour(const DemContourPlan& plan, const DemContourRequest& req,
                               const wb::ReplaceCheck& mayReplace) {
    DemContourResult r;
    r.closing = kDemFinishedWithErrors;
    const std::string failLine = wb::jobFailureText(req.input);
    auto fail = [&](const std::string& why) {
        r.logLines.push_back(failLine);
        if (!trim(why).empty()) r.logLines.push_back(trim(why));
        return r;
    };
    // The run's one job closes as a queue of one would.
    auto closing = [](const wb::JobResult& job) {
        wb::BatchSummary s;
        s.add(0, job);
        return wb::batchClosingText(s);
    };
    if (plan.status != DemContourPlan::Status::Ready) return fail("");

    std::string err;
    if (wb::ensureDir(plan.outputDir, &err).empty()) return fail(wb::fileAccessText(err));
    // What a run stopped before it ended left in Output is dealt with first.
    for (const std::string& line : recoverLeftWork(plan.outputDir)) r.logLines.push_back(line);
    takeRecoveryNotes();
    wb::JobWorkDir work(plan.outputDir);
    if (!work.ok()) return fail(wb::fileAccessText(workFolderError(plan.outputDir)));

    ToolCommand cmd{"gdal_contour", plan.args, ""};
    cmd.args.push_back(work.file(plan.resultName));
    const wb::JobResult ran = wb::runTools(work.path(), {cmd}, {work.file(plan.resultName)});
    if (!ran.ok) return fail(ran.error);
    if (wb::featureCount(work.file(plan.resultName)) == 0) return fail(demNoContoursText(plan, req.input));

    if (plan.extension == "kmz") {
        // Pack the new KML; it goes with the work folder once the archive is written.
        ZipClass zip;
        if (!zip.AddFile(work.file(plan.resultName), "", "") || !zip.WriteZip(work.file(plan.deliveredName), true))
            return fail(zip.lastError());
        if (!wb::removeFiles({work.file(plan.resultName)})) return fail("Cannot remove " + work.file(plan.resultName) + ".");
    }

    // The new files replace the job's own earlier result in Output by
    // rename; companions of that result the new run did not write go too.
    // Nothing else in Output is touched.
    const std::vector<std::string> fresh = filesIn(work.path());
    std::set<std::string> delivered;
    for (const std::string& f : fresh) delivered.insert(fileNameOf(f));
    std::vector<std::string> stale;
    for (const std::string& f : demOutputsExisting(plan))
        if (!delivered.count(fileNameOf(f))) stale.push_back(f);
    const wb::JobResult moved = wb::deliverFiles(fresh, plan.outputDir, mayReplace, stale);
    if (moved.skipped) {
        r.skipped = true;
        r.logLines.push_back(wb::jobSkippedText(req.input, moved.error));
        r.closing = closing(moved);
        return r;
    }
    if (!moved.ok) return fail(moved.error);

    r.ok = true;
    r.resultPath = joinPath(plan.outputDir, plan.deliveredName);
    r.logLines.push_back("Contours written to " + r.resultPath);
    for (const std::string& line : wb::jobToolErrorsLog(req.input, ran)) r.logLines.push_back(line);
    if (!ran.toolErrors.empty()) r.warning = wb::jobToolErrorsMessage(req.input, ran);
    r.closing = closing(ran);
    return r;
}

} // namespace orv

/*
 * Runs one queued GPS job from its first checks to the finished files in Output. runGpsJob checks
 * the job, sets up a work folder and gets the input as GPX to learn which kinds of data it holds.
 * It then hands over to runDirect for a single gpsbabel conversion, or to runChain for shapefiles
 * and MapInfo tables. Both build their files in the work folder and call deliverAll as the last
 * step that can fail. A JobResult carries back either the error or the delivered paths, log lines
 * and tool errors.
 */
#include "gpsbatch.h"
#include "gpxsplit.h"
#include "common/paths.h"
#include "intake/outputmark.h"
#include "vectorkml/gpsformats.h"

#include <QString>

#include <sys/stat.h>

namespace orv::wb {

namespace {

// False also when the folder already exists, since mkdir fails then; the parent must exist. Mode
// 0700 keeps the folder to its owner.
bool makeDir(const std::string& dir) { return ::mkdir(dir.c_str(), 0700) == 0; }

// Sets command only on success. An error from the catalogue lookup itself is passed on in
// preference to the plain "holds no GPS format" text.
JobResult formatOf(int key, std::string& command) {
    std::string error;
    auto f = gpsFormatCommand(key, &error);
    if (!f) return JobResult::failure(error.empty() ? "The catalogue holds no GPS format " + std::to_string(key) : error);
    command = *f;
    return JobResult::success();
}

// gpsbabel works through its arguments in order, so the kind flags and the -i/-f pair must stand
// before the -o/-F pair that writes the data. Without kinds, waypoints, routes and tracks are all
// asked for.
ToolCommand gpsbabel(const std::string& in, const std::string& inFile, const std::string& out, const std::string& outFile,
                     const std::vector<std::string>& kinds = {"-w", "-r", "-t"}) {
    ToolCommand c{"gpsbabel", {"-p", ""}, ""};
    c.args.insert(c.args.end(), kinds.begin(), kinds.end());
    c.args.insert(c.args.end(), {"-i", in, "-f", inFile, "-o", out, "-F", outFile});
    return c;
}

// Moves the job's files into Output at once, so that one question covers
// every file they would write over.
JobResult deliverAll(const std::vector<std::string>& files, const std::string& outDir, JobResult& log,
                     const ReplaceCheck& mayReplace) {
    // The "Written" lines go into the caller's log only after the whole delivery succeeded; the
    // returned result tells just whether it did.
    JobResult d = deliverFiles(files, outDir, mayReplace);
    if (!d.ok) return d;
    for (const auto& f : files) log.logLines.push_back("Written: " + joinPath(outDir, fileNameOf(f)));
    return d;
}

// Converts the original input, not the GPX made from it; held, the kinds found in that GPX, only
// decides the flags. The target is the catalogue id as text, so it is turned back into a number
// first.
JobResult runDirect(const GpsJob& job, const std::string& inFormat, const std::vector<std::string>& held,
                    const std::string& outDir, const JobWorkDir& work, const ReplaceCheck& mayReplace) {
    std::string outFormat;
    int key = QString::fromStdString(job.target).toInt();
    JobResult r = formatOf(key, outFormat);
    if (!r.ok) return r;
    std::string refusal;
    const std::optional<GpsFormatRow> row = Catalogue().gpxSeek(key);
    const std::vector<std::string> kinds =
        gpsKindFlags(outFormat, row ? row->fileFormat : outFormat, job.input, held, &refusal);
    // No flags means the target takes one kind of data and the input holds several; the job ends
    // here, before gpsbabel is started.
    if (kinds.empty()) return JobResult::failure(refusal);
    // Only the file name of job.output is used. The folder is outDir, the one ensureOutputDir
    // returned for this run.
    const std::string name = fileNameOf(job.output);
    // A GPS format is read back as the vector data it is.
    r = runTools(work.path(), {gpsbabel(inFormat, job.input, outFormat, work.file(name), kinds)}, {work.file(name)},
                 Preamble::Short, ReadAs::Vector);
    if (!r.ok) return r;
    JobResult done = JobResult::success();
    done.toolErrors = r.toolErrors;
    JobResult d = deliverAll({work.file(name)}, outDir, done, mayReplace);
    done.results = {joinPath(outDir, name)};
    return d.ok ? done : d;
}

// Splits the GPX into one shapefile per kind of data, then delivers those or converts each to
// MapInfo. Names come from job.input, not from gpx: for trip.gpx a "_trk" layer ends as
// trip_trk.shp.
JobResult runChain(const GpsJob& job, const std::string& gpx, const std::string& outDir, const JobWorkDir& work,
                   const ReplaceCheck& mayReplace) {
    const std::string base = baseNameOf(job.input);
    // The sets are written into a folder of their own, so that only they move.
    const std::string setDir = work.file("sets");
    if (!makeDir(setDir)) return JobResult::failure("Cannot make the folder " + setDir);
    GpxSplitResult split = splitGpx(gpx, setDir, base, job.input);
    if (!split.ok) return JobResult::failure(split.error);

    JobResult done = JobResult::success();
    std::vector<std::string> files;
    if (job.target == "SHP") {
        for (const auto& l : split.layers) {
            // The companions are moved along with the .shp, but results names only the main file
            // of each set.
            for (const auto& f : companionFiles(setDir, base + l.suffix)) files.push_back(f);
            done.results.push_back(joinPath(outDir, base + l.suffix + ".shp"));
        }
        JobResult d = deliverAll(files, outDir, done, mayReplace);
        return d.ok ? done : d;
    }
    // MapInfo: one ogr2ogr per set into a folder of its own, then the move.
    const std::string tabDir = work.file("mapinfo");
    if (!makeDir(tabDir)) return JobResult::failure("Cannot make the folder " + tabDir);
    // SHP has returned above, so a chain target that is not MIF is TAB here.
    const bool mif = job.target == "MIF";
    const std::string ext = mif ? "mif" : "tab";
    std::vector<ToolCommand> cmds;
    std::vector<std::string> expected;
    // cmds and expected are filled in the order of split.layers; the feature check below pairs
    // them by index.
    for (const auto& l : split.layers) {
        const std::string out = joinPath(tabDir, base + l.suffix + "." + ext);
        std::vector<std::string> args = {"-f", "MapInfo File"};
        if (mif) args.insert(args.end(), {"-dsco", "FORMAT=MIF"});
        // ogr2ogr takes the destination before the source.
        args.push_back(out);
        args.push_back(l.shpPath);
        cmds.push_back({"ogr2ogr", args, ""});
        expected.push_back(out);
    }
    JobResult r = runTools(work.path(), cmds, expected);
    if (!r.ok) return r;
    done.toolErrors = r.toolErrors;
    for (size_t i = 0; i < split.layers.size(); ++i) {
        const GpxLayerWritten& l = split.layers[i];
        // Every feature of the set, or the table was cut on the way.
        JobResult whole = expectFeatures(expected[i], l.features, joinPath(outDir, fileNameOf(expected[i])), r.toolErrors);
        // One incomplete table fails the whole job before the move, so no part of the set reaches
        // Output.
        if (!whole.ok) return whole;
        for (const auto& f : companionFiles(tabDir, base + l.suffix)) files.push_back(f);
        done.results.push_back(joinPath(outDir, base + l.suffix + "." + ext));
    }
    JobResult d = deliverAll(files, outDir, done, mayReplace);
    return d.ok ? done : d;
}

} // namespace

// The order matters: the checks that need no folder come first, so a refused job does not create
// Output. The work folder object stays in scope until the chosen road has returned, as both roads
// read and write in it.
JobResult runGpsJob(const GpsJob& job, const ReplaceCheck& mayReplace) {
    if (job.input.empty() || job.output.empty()) return JobResult::failure("The job names no file.");
    if (!FileExists(job.input)) return JobResult::failure("The file " + job.input + " does not exist.");
    std::string inFormat;
    JobResult r = formatOf(job.inputKey, inFormat);
    if (!r.ok) return r;
    // The same check makeGpsJob makes at the add, applied again to the job as it is run.
    const std::string refusal = gpsbabelReadRefusal(inFormat, "");
    if (!refusal.empty()) return JobResult::failure(refusal);
    // The sets of a split file bear the longest names ("<name>_wpt").
    const std::string tooLong =
        nameTooLong(joinPath(outputDirOf(job.input), baseNameOf(job.input) + "_wpt." + GetExtension(job.output)));
    if (!tooLong.empty()) return JobResult::failure(tooLong);
    std::string error;
    const std::string outDir = ensureOutputDir(job.input, &error);
    if (outDir.empty()) return fileAccessFailure(error);
    JobWorkDir work(outDir);
    if (!work.ok()) return fileAccessFailure(workFolderError(outDir));
    // What the file holds, read as GPX whatever the target: a file that
    // cannot be read whole, or one without waypoints, tracks or routes,
    // gives no result.
    std::string gpx = job.input;
    // A GPX input is read in place; any other format is first converted into the work folder with
    // all kinds of data.
    if (job.inputKey != kGpxFilterKey) {
        gpx = work.file(baseNameOf(job.input) + ".gpx");
        r = runTools(work.path(), {gpsbabel(inFormat, job.input, "gpx", gpx)}, {gpx}, Preamble::Short);
        if (!r.ok) return r;
    }
    const GpxContents held = gpxContents(gpx, job.input);
    if (!held.ok) return JobResult::failure(held.error);
    if (held.suffixes.empty()) return JobResult::failure(gpxEmptyText(job.input));
    return job.isChain() ? runChain(job, gpx, outDir, work, mayReplace)
                         : runDirect(job, inFormat, held.suffixes, outDir, work, mayReplace);
}

} // namespace orv::wb

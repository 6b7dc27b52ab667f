/*
 * Builds the GPS queue's entries and the texts and flags that go with them. gpsTargets makes the
 * list the user chooses from, and makeGpsJob turns a chosen file and list entry into a GpsJob or a
 * message saying why not. The extension is read back out of the entry's shown text, so the
 * "(*.ext)" form written by gpsTargets is something makeGpsJob depends on. gpsKindFlags serves
 * both the add, for its refusal, and the run, for its flags.
 */
#include "gpsjobs.h"
#include "batchjob.h"
#include "gpxsplit.h"
#include "catalogue/formats.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "intake/rasteropen.h"
#include "vectorkml/gpsformats.h"

namespace orv::wb {

const char* const kGpsSelectTarget = "Please select the Target File format!";

// An empty text marks the first path. Two files in /d/Output give "/d/Output/a_wpt.shp,
// a_trk.shp".
std::string gpsOutputText(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& p : paths) text += text.empty() ? p : ", " + fileNameOf(p);
    return text;
}

std::vector<GpsTarget> gpsTargets(const Catalogue& cat) {
    std::vector<GpsTarget> out;
    for (const GpsFormatRow& r : cat.gpxRows()) {
        // One "Yes" among the three write columns is enough to be listed.
        if (r.wwrite == "Yes" || r.twrite == "Yes" || r.rwrite == "Yes")
            out.push_back({r.fileFormat + "  (*." + r.extension + ")", std::to_string(r.id)});
    }
    // The empty key is what marks a chain entry; its upper-case extension becomes the job's
    // target, which isChain compares with "SHP", "TAB" and "MIF".
    out.push_back({"ESRI Shape File (*.SHP)", ""});
    out.push_back({"Mapinfo TAB File (*.TAB)", ""});
    out.push_back({"Mapinfo MIF File (*.MIF)", ""});
    return out;
}

std::vector<std::string> gpsKindFlags(const std::string& format, const std::string& formatName,
                                      const std::string& file, const std::vector<std::string>& kinds,
                                      std::string* refusal) {
    // A format that takes several kinds gets all the flags, whatever the file holds.
    if (!gpsbabelWritesOneKind(format)) return {"-w", "-r", "-t"};
    // With no kind known the waypoint flag is the fallback; an unknown suffix is treated as
    // waypoints too.
    if (kinds.size() <= 1) {
        const std::string kind = kinds.empty() ? "_wpt" : kinds.front();
        return {kind == "_trk" ? "-t" : kind == "_rte" ? "-r" : "-w"};
    }
    std::string held;
    // Joins the words as a sentence would: three kinds give "waypoints, tracks and routes", two
    // give "waypoints and tracks".
    for (size_t i = 0; i < kinds.size(); ++i) {
        const std::string word = kinds[i] == "_trk" ? "tracks" : kinds[i] == "_rte" ? "routes" : "waypoints";
        held += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + word;
    }
    if (refusal)
        *refusal = "The format \"" + formatName +
                   "\" holds one kind of data in a file: gpsbabel writes waypoints, tracks or routes into it, "
                   "not two of them. The file " + file + " holds " + held +
                   ": please choose another target format for it, or the shapefile or MapInfo target, which "
                   "write each kind into a file of its own.";
    return {};
}

namespace {
// The extension of a target text: between the first "*." and the ")" after
// it, cut at a "/"; empty when the text has no such part.
std::string targetExtension(const std::string& text) {
    // "Name  (*.abc/xyz)" gives "abc": the text after "*." up to ")" is "abc/xyz", which is then
    // cut at the slash.
    size_t star = text.find("*.");
    if (star == std::string::npos) return "";
    size_t close = text.find(')', star + 2);
    if (close == std::string::npos) return "";
    std::string ext = text.substr(star + 2, close - star - 2);
    size_t slash = ext.find('/');
    if (slash != std::string::npos) ext = ext.substr(0, slash);
    return ext;
}
} // namespace

// Each refusal returns with ok still false and the job still empty; the job is filled in only once
// the checks have passed. The target is checked first, then the path, then the source format.
GpsAddResult makeGpsJob(const std::string& path, int filterPosition, const std::string& targetText, int targetIndex,
                        const std::vector<GpsTarget>& targets) {
    GpsAddResult res;
    // Only an entry of the list is a target; a typed text naming none is refused.
    if (targetText.empty() || targetIndex < 0 || size_t(targetIndex) >= targets.size() ||
        targets[size_t(targetIndex)].text != targetText) {
        res.message = kGpsSelectTarget;
        return res;
    }
    const ProjDirParts parts = GetProjDir(path);
    if (!parts.valid || parts.completerfilename.empty()) {
        res.message = "The file " + path + " cannot be queued.";
        return res;
    }
    // Only the base name is tested for blanks; the folder may hold them.
    if (parts.imagename.find(' ') != std::string::npos) {
        res.message = kNoSpacesMessage;
        return res;
    }
    if (res.message = openRefusal(path); !res.message.empty()) return res;
    const auto& filter = GpsFormatFilter();
    // filterPosition counts from 1, so position 41 is filter[40]; 0 or a position past the end is
    // refused before it is used as an index.
    if (filterPosition < 1 || size_t(filterPosition) > filter.size()) {
        res.message = "Please choose the format of the GPS file in the list of file types.";
        return res;
    }
    std::string catalogueError;
    auto format = gpsFormatCommand(filterPosition, &catalogueError);
    const std::string display = filter[size_t(filterPosition - 1)].text;
    if (!format) {
        res.message = catalogueError.empty()
                          ? "The format \"" + display + "\" is not available: the catalogue holds no gpsbabel format for it."
                          : catalogueError;
        return res;
    }
    const std::string refusal = gpsbabelReadRefusal(*format, display);
    if (!refusal.empty()) {
        res.message = refusal;
        return res;
    }
    const GpsTarget& t = targets[size_t(targetIndex)];
    const std::string ext = targetExtension(t.text);
    if (ext.empty()) {
        res.message = kGpsSelectTarget;
        return res;
    }
    // Only a GPX input can be looked into at this point. For other formats the kinds are known
    // after gpsbabel has made a GPX, and runDirect refuses then.
    if (!t.key.empty() && filterPosition == kGpxFilterKey) {
        // What the file holds decides whether a target that takes one kind
        // of data at a time can take it.
        std::string targetError;
        const auto targetFormat = gpsFormatCommand(int(VbVal(t.key)), &targetError);
        if (targetFormat && gpsbabelWritesOneKind(*targetFormat)) {
            std::string refusal;
            // The returned flags are dropped, as only the refusal counts here. The name passed is
            // the entry's text before "(*.", trimmed of its blanks.
            gpsKindFlags(*targetFormat, trim(t.text.substr(0, t.text.find("(*."))), path, gpxSetSuffixes(path),
                         &refusal);
            if (!refusal.empty()) {
                res.message = refusal;
                return res;
            }
        }
    }
    const std::string outDir = outputDirOf(path);
    res.job.input = path;
    res.job.inputKey = filterPosition;
    // For trip.gpx holding only tracks and the SHP target, outputs is Output/trip_trk.shp and
    // output is the same path. The target keeps its upper case for isChain, while the file names
    // use lower case.
    if (t.key.empty()) {
        // The chain writes lower-case names, one set per kind of data the
        // GPX holds.
        res.job.target = ext;
        std::vector<std::string> sets;
        if (filterPosition == kGpxFilterKey) sets = gpxSetSuffixes(path);
        if (sets.empty()) sets = {"_wpt"};
        for (const std::string& suffix : sets)
            res.job.outputs.push_back(joinPath(outDir, parts.imagename + suffix + "." + toLower(ext)));
        res.job.output = res.job.outputs.front();
    } else {
        res.job.target = t.key;
        res.job.output = joinPath(outDir, parts.imagename + "." + ext);
    }
    res.ok = true;
    return res;
}

// The chain looks for all three sets by the input's base name instead of using outputs, which may
// be only a forecast. The wb:: prefix is needed because this method's name hides the free
// function.
std::vector<std::string> GpsJob::existingOutputs() const {
    const std::string dir = GetDir(output);
    if (!isChain()) return wb::existingOutputs(dir, baseNameOf(output), {toLower(GetExtension(output))});
    std::vector<std::string> out;
    for (const char* set : {"_wpt", "_trk", "_rte"})
        for (const auto& f : wb::existingOutputs(dir, baseNameOf(input) + set, outputExtensions(toLower(target))))
            out.push_back(f);
    return out;
}

} // namespace orv::wb

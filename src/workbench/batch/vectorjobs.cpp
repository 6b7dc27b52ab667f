/*
 * Checks the user's choices for a vector file, has ogrinfo describe it, and keeps the accepted
 * jobs in a queue. The checks hand back the text to show, and an empty text means pass. An add
 * goes through checkAddChoices, checkInputName, inspectVector and, for a crop, checkCropWindow
 * before makeVectorJob builds the row. The queue then edits one row at a time through the index
 * vvalo_, which append and select set and remove and clear reset to -1.
 */
#include "vectorjobs.h"
#include "translatorlists.h"

#include "batchjob.h"
#include "intake/rasteropen.h"
#include "common/numtext.h"
#include "common/paths.h"

#include <cstdlib>
#include <set>
#include <utility>

namespace orv::wb {

const char* const kNoLabel = "No label";
const char* const kUnknownTarget = "Please select the Target File format from the list!";
const char* const kTextNote =
    "The 'Comma Separated Value' and the Text files must start with (Longitude(X),Latitude(Y),...,...,...)), you "
    "can add any Field after the Longitude and Latitude fields";
const char* const kDgnNoCrop =
    "Microstation DGN files can not be cropped since the file have no georeferencing information!";
const char* const kNeedCrop = "Please enter the Cropping Parameters!";
const char* const kCropInvalid = "The Cropping Extends entered are invalid. Please Change and try again!";
const char* const kCropSaved = "Cropping values  were Saved!";
const char* const kNameFieldTitle = "KML Label Tag";
const char* const kNameFieldDefault = "Enter your the field name here";

namespace {

bool isDgn(const std::string& path) { return toLower(GetExtension(path)) == "dgn"; }

// Blanks count as empty. Tested ahead of cropWindowFits, so a missing edge is reported as missing
// and not as an invalid window.
bool anyEmpty(const VectorCropBoxes& b) {
    return trim(b.ulx).empty() || trim(b.uly).empty() || trim(b.lrx).empty() || trim(b.lry).empty();
}

// The window's own numbers and order, and its place inside the extent when
// the extent is known. True when the window passes.
bool cropWindowFits(const VectorCropBoxes& b, const VectorExtent& e) {
    double ulx, uly, lrx, lry;
    if (!readPlainNumber(b.ulx, ulx) || !readPlainNumber(b.uly, uly) || !readPlainNumber(b.lrx, lrx) || !readPlainNumber(b.lry, lry))
        return false;
    // Equal edges pass, so a window of no width or height is accepted: 10 to 10 is in order, 10 to
    // 9 is not.
    if (lry > uly || ulx > lrx) return false;
    if (!e.known()) return true;
    double xmin, ymin, xmax, ymax;
    // An extent that does not read as numbers is treated as unknown and does not block the window.
    if (!readPlainNumber(e.xmin, xmin) || !readPlainNumber(e.ymin, ymin) || !readPlainNumber(e.xmax, xmax) ||
        !readPlainNumber(e.ymax, ymax))
        return true;
    // The edges may touch the extent: with x from 0 to 100, a window from 0 to 100 passes and one
    // from -0.5 to 100 fails.
    return !(ulx < xmin || lrx > xmax || lry < ymin || uly > ymax);
}

// Turns two corners into minima and maxima: upper left (10, 50) and lower right (30, 20) give x 10
// to 30 and y 20 to 50. The edges stay text, so the digits go on as typed.
void storeCrop(VectorJob& j, const VectorCropBoxes& b) {
    j.crop = true;
    j.cropXmin = trim(b.ulx);
    j.cropXmax = trim(b.lrx);
    j.cropYmin = trim(b.lry);
    j.cropYmax = trim(b.uly);
}

void storeNoCrop(VectorJob& j) {
    j.crop = false;
    j.cropXmin = j.cropXmax = j.cropYmin = j.cropYmax = "0";
}

} // namespace

std::string VectorJob::extension() const { return toLower(GetExtension(output)); }

std::vector<std::string> VectorJob::existingOutputs() const {
    std::set<std::string> exts = outputExtensions(extension());
    if (extension() == "dxf") exts.insert("prj"); // the drawing's system goes beside it
    // The wb:: is needed: inside the member the plain name finds the member itself, which takes no
    // arguments.
    return wb::existingOutputs(GetDir(output), baseNameOf(output), exts);
}

std::string VectorJob::kmlNameField() const {
    const std::string f = trim(nameField);
    return f == kNoLabel ? std::string() : f;
}

const std::vector<std::string>& vectorTargetTexts() { return vectorTargetFormats(); }

std::string vectorTargetExtension(const std::string& text) {
    // GDAL writes no DWG drawings.
    const std::string ext = targetFormatExtension(text);
    return ext == "dwg" ? std::string() : ext;
}

std::string checkAddChoices(const std::string& sourceName, const std::string& targetName,
                            const std::string& combo1Text) {
    if (trim(sourceName).empty() || trim(targetName).empty() || combo1Text.empty()) return kSelectCrsAndFormat;
    if (vectorTargetExtension(combo1Text).empty()) return kUnknownTarget;
    return {};
}

std::string checkInputName(const std::string& path) {
    return GetProjDir(path).imagename.find(' ') != std::string::npos ? kNoSpacesMessage : openRefusal(path);
}

std::string VectorInspection::geometryCaption() const {
    if (summary.geometry.empty()) return {};
    return " (Input Geometry Type: " + summary.geometry + " )";
}

VectorInspection inspectVector(const std::string& path, const std::string& layer) {
    VectorInspection r;
    const std::string root = privateWorkRoot();
    JobWorkDir work(root);
    if (!work.ok()) {
        r.error = workFolderError(root);
        return r;
    }
    const ProjDirParts p = GetProjDir(path);
    const std::string summaryName = "summary_i.txt";
    auto summarise = [&](const std::string& which) {
        // ogrinfo runs in the private folder, so the input goes by its full
        // path (which a leading "-" cannot turn into an option either).
        ToolCommand cmd = ogrinfoCommand(p, which, summaryName);
        // Both spellings of the bare file name are replaced, so roads.shp and ./roads.shp both
        // become the path given.
        for (auto& a : cmd.args)
            if (a == p.completerfilename || a == "./" + p.completerfilename) a = path;
        RunResult run = WriteRunBat(work.path(), {cmd}, Preamble::Full);
        std::vector<std::string> lines;
        // A summary that cannot be read leaves an empty LayerSummary, and the chain below then
        // reports the run's own message or the lack of a layer. A failure line in the summary
        // takes precedence over the run's message.
        r.summary = readTextLines(work.file(summaryName), lines) ? parseLayerInfo(lines) : LayerSummary();
        if (r.summary.failed) r.error = r.summary.failureLine;
        else if (!run.ok) r.error = run.message;
        else if (!r.summary.error.empty()) r.error = r.summary.error;
        else if (r.summary.empty()) r.error = "ogrinfo found no layer in " + path + ".";
        else r.error.clear();
        return r.error.empty();
    };
    // A typed layer gets no second try, since another layer would describe something the user did
    // not ask for.
    if (!trim(layer).empty()) {
        r.ok = summarise(layer);
    } else {
        r.ok = summarise(p.imagename);
        if (!r.ok) {
            // A layer not named after its file (GML, MapInfo): the file's only layer.
            VectorInspection named = r;
            // summarise overwrites r, so the first failure is kept and put back when the unnamed
            // run fails or does not find exactly one layer.
            if (summarise("") && r.summary.layerCount == 1) r.ok = true;
            else r = named;
        }
    }
    // Uses the layer name the summary found, which after the second try may differ from the file's
    // base name.
    if (r.ok) r.read = readVectorState(path, r.summary.layerName);
    return r;
}

std::string nameFieldPrompt(const std::vector<std::string>& fields) {
    std::string s = "Select what field you want to choose for the output kml Name Tag? \n";
    for (const auto& f : fields) s += trim(f) + "\n";
    return s;
}

NameFieldAnswer checkNameField(const std::vector<std::string>& fields, const std::string& answer) {
    NameFieldAnswer r;
    const std::string a = trim(answer);
    if (a.empty() || a == kNameFieldDefault) {
        r.ok = true;
        return r;
    }
    std::string names;
    for (const std::string& line : fields) {
        const std::string t = trim(line);
        // The last ": " separates name from type, so a name may hold one itself: "A: B: String
        // (80.0)" gives "A: B".
        const size_t colon = t.rfind(": ");
        const std::string name = trim(colon == std::string::npos ? t : t.substr(0, colon));
        if (name.empty()) continue;
        if (iequals(name, a)) {
            r.ok = true;
            r.field = name;
            return r;
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    r.message = "The file has no field named \"" + a + "\". Its fields are: " + names +
                ". Please type one of them, or leave the box empty for placemarks without a name.";
    return r;
}

std::string checkCropWindow(const std::string& inputPath, const VectorCropBoxes& boxes, const VectorExtent& extent) {
    if (isDgn(inputPath)) return kDgnNoCrop;
    if (anyEmpty(boxes)) return kNeedCrop;
    if (!cropWindowFits(boxes, extent)) return kCropInvalid;
    return {};
}

VectorJob makeVectorJob(const VectorAddChoices& c) {
    VectorJob j;
    j.input = c.path;
    // Relies on checkAddChoices having accepted the text; an unknown one would give an empty
    // extension here.
    j.output = outputFileOf(c.path, vectorTargetExtension(c.combo1Text));
    j.sourceEpsg = c.sourceEpsg;
    j.targetEpsg = c.targetEpsg;
    j.nameField = c.nameField;
    if (c.crop.on) storeCrop(j, c.crop);
    j.extent = c.extent;
    j.geometry = c.geometry;
    j.read = c.read;
    return j;
}

// The pointer leads into rows_, so append, remove or clear can leave it dangling; fetch it again
// after any of them.
const VectorJob* VectorQueue::current() const {
    return vvalo_ >= 0 && static_cast<size_t>(vvalo_) < rows_.size() ? &rows_[static_cast<size_t>(vvalo_)] : nullptr;
}

void VectorQueue::append(VectorJob job) {
    rows_.push_back(std::move(job));
    vvalo_ = static_cast<int>(rows_.size()) - 1;
}

bool VectorQueue::remove(int row) {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return false;
    rows_.erase(rows_.begin() + row);
    // The index would now name another row: edit nothing until a row is
    // added or clicked again.
    vvalo_ = -1;
    return true;
}

void VectorQueue::clear() {
    rows_.clear();
    vvalo_ = -1;
}

bool VectorQueue::select(int row) {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return false;
    vvalo_ = row;
    return true;
}

bool VectorQueue::setCoordinateSystems(const std::string& sourceEpsg, const std::string& targetEpsg) {
    if (trim(sourceEpsg).empty() || trim(targetEpsg).empty() || !current()) return false;
    VectorJob& j = rows_[static_cast<size_t>(vvalo_)];
    j.sourceEpsg = sourceEpsg;
    j.targetEpsg = targetEpsg;
    return true;
}

// Applies the tick box to the current row: ticked stores the window, unticked drops the stored
// one. Every early return leaves the row as it was.
VectorQueue::CropUpdate VectorQueue::updateCrop(const VectorCropBoxes& boxes) {
    CropUpdate u;
    const VectorJob* cur = current();
    if (boxes.on) {
        if (cur && isDgn(cur->input)) {
            u.message = kDgnNoCrop;
            u.clearBoxes = true;
            return u;
        }
        if (anyEmpty(boxes)) {
            u.message = kNeedCrop;
            return u;
        }
        // With no current row, empty edges are still reported, but a filled window has no row to
        // go to and is dropped without a message.
        if (!cur) return u;
        if (!cropWindowFits(boxes, cur->extent)) {
            u.message = kCropInvalid;
            return u;
        }
        storeCrop(rows_[static_cast<size_t>(vvalo_)], boxes);
        u.label = kCropSaved;
    } else {
        if (!cur) return u;
        storeNoCrop(rows_[static_cast<size_t>(vvalo_)]);
    }
    // Both branches end here. When cropping was off, the label is empty but still marked changed,
    // which wipes an earlier "saved" note.
    u.stored = true;
    u.labelChanged = true;
    u.untick = true;
    return u;
}

} // namespace orv::wb

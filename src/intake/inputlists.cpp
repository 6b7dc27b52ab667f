/*
 * Keeps the parallel lists behind the raster and vector inputs, where one index means the same
 * file in each list. Adding checks everything first and then appends to every list, so a refusal
 * leaves them unchanged. A new row starts with an empty code, and the next add is refused until
 * that code has been filled in. Updating rewrites the crop row selected by idvalp or vdvalp, and
 * removing erases the same index everywhere. Outcomes go back as messages and flags for the caller
 * to show.
 */
#include "inputlists.h"
#include "common/numtext.h"

#include <algorithm>

namespace orv {

const char* const kPixelWindowInvalid = "The Entered values are invalid. Please Change and try again!";
const char* const kCoordWindowInvalid = "The Cropping Extends entered are invalid. Please Change and try again!";
const char* const kEnterCropParameters = "Please enter the Cropping Parameters!";
const char* const kCropNeedsLatLon =
    "Raster Cropping is available only for Geodetic Lat/Lon Coordinate System. If the loaded Raster is in Geodetic "
    "Lat/Lon Coordinate System Select it from the Projection list!";
const char* const kSelectCrs = "Please Select the Coordinate System!";
const char* const kCropSaved = "Cropping values Saved!";
const char* const kVectorCropSaved = "Cropping values  were Saved!";
const char* const kNoSuchRow = "Error Number 9 Subscript out of range";

namespace {

// Gives null for an index outside the list. The sign is tested before the cast, which would turn a
// negative index into a huge one. The pointer holds only until the list changes its size.
template <class T> T* at(std::vector<T>& v, int i) {
    return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
}

// An index outside the list is ignored, because a list can be shorter than the paths it goes with.
template <class T> void eraseAt(std::vector<T>& v, int i) {
    if (i >= 0 && static_cast<size_t>(i) < v.size()) v.erase(v.begin() + i);
}

bool coordWindowRefused(const DatasetInfo& d, double ulx, double uly, double lrx, double lry) {
    const double xmin = VbVal(d.xmin), ymax = VbVal(d.ymax), xmax = VbVal(d.xmax), ymin = VbVal(d.ymin);
    // Touching the dataset's edges is allowed: with west 10 and east 20, a window from 10 to 20
    // passes and one to 20.5 is refused.
    return ulx < xmin || lrx > xmax || lry < ymin || uly > ymax || lry > uly || ulx > lrx;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace

// The selected index can point past the lists, for example after a clear, so the result has to be
// tested for null.
CropWindow* RasterInputs::currentCrop() { return at(crops, idvalp); }
std::string* RasterInputs::currentEpsg() { return at(epsg, idvalp); }
CropWindow* VectorInputs::currentCrop() { return at(crops, vdvalp); }
std::string* VectorInputs::currentEpsg() { return at(epsg, vdvalp); }

namespace {

// One axis of a pixel window: the refusal's detail, empty when it fits. A
// window may end on the raster's edge. It must start on the image and have a
// size: gdal_translate pads a negative offset with empty pixels and reads a
// size of 0 (also what a box with letters gives) as the whole raster.
std::string pixelAxisRefusal(const char* axis, const std::string& offsetText, const std::string& sizeText,
                             double extent, const char* extentName) {
    const double offset = VbVal(offsetText), size = VbVal(sizeText);
    const std::string o = trim(offsetText), s = trim(sizeText);
    // Offsets count from 0: a raster 2048 pixels wide takes 0 to 2047.
    if (offset < 0 || offset >= extent)
        return std::string(axis) + " offset " + o + " lies outside the raster's " + extentName + " of " +
               fmtG15(extent) + " pixels.";
    if (size <= 0) return std::string(axis) + " size " + s + " is not above 0.";
    // On a width of 2048, offset 1024 with size 1024 ends exactly on the edge and passes; size
    // 1025 gives 2049 and is refused.
    if (offset + size > extent)
        return std::string(axis) + " offset " + o + " + " + axis + " size " + s + " = " + fmtG15(offset + size) +
               " goes beyond the raster's " + extentName + " of " + fmtG15(extent) + " pixels.";
    return {};
}

} // namespace

std::string rasterCropRefusal(const DatasetInfo& d, const RasterCropBoxes& b) {
    // In pixel mode x2 and y2 hold the window's size; otherwise they hold its lower-right corner.
    if (b.pixels) {
        const double w = VbVal(d.xsize), h = VbVal(d.ysize);
        std::string why = pixelAxisRefusal("X", b.ulx, b.x2, w, "width");
        // Y is checked only when X fits, so the message names one cause at a time.
        if (why.empty()) why = pixelAxisRefusal("Y", b.uly, b.y2, h, "height");
        if (why.empty()) return {};
        return std::string(kPixelWindowInvalid) + "\n\n" + why + " The raster is " + fmtG15(w) + " x " + fmtG15(h) +
               " pixels.";
    }
    return coordWindowRefused(d, VbVal(b.ulx), VbVal(b.uly), VbVal(b.x2), VbVal(b.y2)) ? kCoordWindowInvalid : "";
}

std::string vectorCropRefusal(const DatasetInfo& d, const VectorCropBoxes& b) {
    return coordWindowRefused(d, VbVal(b.ulx), VbVal(b.uly), VbVal(b.lrx), VbVal(b.lry)) ? kCoordWindowInvalid : "";
}

ListResult addRaster(RasterInputs& l, const RasterAdd& in) {
    ListResult r;
    if (!in.multiple) return r;
    // Both sides must be below 1024 for a refusal; 900 x 3000 is accepted.
    if (VbVal(in.info.xsize) < 1024 && VbVal(in.info.ysize) < 1024) {
        r.message = "The Image is smaller than (1024x1024) Pixels and does not need to be tiled!";
        return r;
    }
    // Only the last row is tested. A code list without rows counts as a missing code too.
    if (!l.paths.empty() && (l.epsg.empty() || l.epsg.back().empty())) {
        r.message = "Before You can add another Raster file please select the Coordinate system of the last added file!";
        return r;
    }
    if (in.info.Rasterfile.empty()) return r;
    // Paths are compared as plain text, so another spelling of the same file counts as a new one.
    if (contains(l.paths, in.info.Rasterfile)) {
        r.message = "This file is already in the list";
        return r;
    }
    // Completely filled boxes are checked even when cropping is off, though their values are
    // stored only when it is on.
    if (in.boxes.allFilled()) {
        r.message = rasterCropRefusal(in.info, in.boxes);
        if (!r.message.empty()) return r;
    }
    // Every list grows by one row; a single raster's crop row left over from
    // before the multiple mode is dropped so the lists line up again.
    if (l.crops.size() != l.paths.size()) l.crops.resize(l.paths.size());
    // Brought to the length of the paths first, so that the state pushed below lands on the new
    // file's row.
    l.read.resize(l.paths.size());
    l.paths.push_back(in.info.Rasterfile);
    l.read.push_back(in.info.read);
    l.epsg.push_back("");
    l.format.push_back(in.format);
    l.transparent.push_back(in.transparent ? "1" : "0");
    l.crops.push_back(in.cropOn ? in.boxes.stored() : CropWindow{});
    // The new row becomes the selected one, which a following crop update then changes.
    l.idvalp = static_cast<int>(l.paths.size()) - 1;
    r.changed = true;
    return r;
}

ListResult addVector(VectorInputs& l, const VectorAdd& in) {
    ListResult r;
    if (!in.multiple) return r;
    if (!l.paths.empty() && (l.epsg.empty() || l.epsg.back().empty())) {
        r.message = "Before You can add another Vector file please select the Coordinate system of the last added "
                    "vector file!";
        return r;
    }
    if (in.info.vectorfile.empty()) return r;
    if (contains(l.paths, in.info.vectorfile)) {
        r.message = "This file is already in the list";
        return r;
    }
    // With cropping on, a vector needs all its boxes filled; with it off they are not looked at
    // and an empty window is stored.
    if (in.cropOn) {
        if (!in.boxes.allFilled()) {
            r.message = kEnterCropParameters;
            return r;
        }
        r.message = vectorCropRefusal(in.info, in.boxes);
        if (!r.message.empty()) return r;
    }
    l.read.resize(l.paths.size());
    l.paths.push_back(in.info.vectorfile);
    l.read.push_back(in.info.read);
    l.epsg.push_back("");
    l.crops.push_back(in.cropOn ? in.boxes.stored() : CropWindow{});
    l.vdvalp = static_cast<int>(l.paths.size()) - 1;
    r.changed = true;
    return r;
}

// Erases the row from all six lists so that the later rows stay aligned. The selected index is not
// moved here, so it may afterwards mean another row or none.
bool removeRaster(RasterInputs& l, int i) {
    if (i < 0 || static_cast<size_t>(i) >= l.paths.size()) return false;
    eraseAt(l.epsg, i);
    eraseAt(l.crops, i);
    eraseAt(l.format, i);
    eraseAt(l.transparent, i);
    eraseAt(l.read, i);
    eraseAt(l.paths, i);
    return true;
}

bool removeVector(VectorInputs& l, int i) {
    if (i < 0 || static_cast<size_t>(i) >= l.paths.size()) return false;
    eraseAt(l.epsg, i);
    eraseAt(l.crops, i);
    eraseAt(l.read, i);
    eraseAt(l.paths, i);
    return true;
}

void clearRasters(RasterInputs& l) {
    // The index outlives the reset. With the lists empty it selects nothing until the next add
    // sets it again.
    const int keep = l.idvalp;
    l = RasterInputs{};
    l.idvalp = keep;
}

void clearVectors(VectorInputs& l) {
    const int keep = l.vdvalp;
    l = VectorInputs{};
    l.vdvalp = keep;
}

// Stores the crop window for the selected row in multiple mode, or as the only row for a single
// raster. Early returns leave the lists as they were and stored unset.
UpdateResult updateRasterCrop(RasterInputs& l, const RasterUpdate& in) {
    UpdateResult r;
    if (in.cropOn) {
        if (!in.boxes.allFilled()) {
            r.message = kEnterCropParameters;
            return r;
        }
        r.message = rasterCropRefusal(in.info, in.boxes);
        if (!r.message.empty()) return r;
    }
    if (in.multiple) {
        if (l.paths.empty()) return r;
        CropWindow* row = l.currentCrop();
        std::string* code = l.currentEpsg();
        // Both are needed: the row receives the window, and the code decides whether it may.
        if (!row || !code) {
            r.message = kNoSuchRow;
            return r;
        }
        if (in.cropOn && *code == "4326") {
            *row = in.boxes.stored();
        } else {
            // This message does not stop the update: the window is emptied, and the result still
            // counts as stored and closes the editor.
            if (in.cropOn) r.message = kCropNeedsLatLon;
            *row = CropWindow{};
            r.label = LabelChange::Clear;
        }
    } else {
        // A single raster has one crop row at index 0 and no path row. That difference in length
        // is how addRaster later recognises the leftover row and drops it.
        l.crops.clear();
        l.idvalp = 0;
        // The code comes from the loaded dataset here, as a single raster has no row in the code
        // list.
        if (in.cropOn && in.info.epsgcode == "4326") {
            l.crops.push_back(in.boxes.stored());
            r.label = LabelChange::Saved;
        } else {
            if (in.cropOn) r.message = kCropNeedsLatLon;
            l.crops.push_back(CropWindow{});
            r.label = LabelChange::Clear;
        }
    }
    r.stored = true;
    r.closeEditor = true;
    return r;
}

// Works like the raster update, but always on the selected row and without asking for code 4326.
UpdateResult updateVectorCrop(VectorInputs& l, const VectorUpdate& in) {
    UpdateResult r;
    if (in.cropOn) {
        if (!in.boxes.allFilled()) {
            r.message = kEnterCropParameters;
            return r;
        }
        // With cropping on and no vector listed, it ends without a message and stores nothing.
        if (l.paths.empty()) return r;
        r.message = vectorCropRefusal(in.info, in.boxes);
        if (!r.message.empty()) return r;
    }
    CropWindow* row = l.currentCrop();
    // An index outside the crop list is reported instead of being written through.
    if (!row) {
        r.message = kNoSuchRow;
        return r;
    }
    if (in.cropOn) {
        *row = in.boxes.stored();
        r.label = LabelChange::Saved;
    } else {
        *row = CropWindow{};
        r.label = LabelChange::Clear;
    }
    r.stored = true;
    r.closeEditor = true;
    return r;
}

} // namespace orv

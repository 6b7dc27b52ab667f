#pragma once
// The main window's input lists of rasters and vectors, each row with its own
// coordinate system and crop window, and the crop-window rules that an add
// and the crop editor's Update share. Plain values: the window copies what
// its controls hold into the requests and shows what comes back.
#include "intake/datasetinfo.h"

#include <string>
#include <vector>

namespace orv {

// One crop window as the lists keep it: flag "1"/"0", mode "True" (pixel
// window) or "no" (map coordinates), and the four values as typed.
// Pixel window: xmin = x offset, ymax = y offset, xmax = width, ymin = height.
struct CropWindow {
    std::string check = "0";
    std::string option = "no";
    std::string xmin = "0", xmax = "0", ymin = "0", ymax = "0";
    bool on() const { return check == "1"; }
    bool pixels() const { return option == "True"; }
    bool operator==(const CropWindow& o) const {
        return check == o.check && option == o.option && xmin == o.xmin && xmax == o.xmax && ymin == o.ymin &&
               ymax == o.ymax;
    }
};

// Raster rows: path (List1), code, output format, transparency "1"/"0" and
// crop, position by position. Without the multiple mode the crop list holds
// the single loaded raster's window at index 0 while the others stay empty.
struct RasterInputs {
    std::vector<std::string> paths;       // List1
    std::vector<std::string> epsg;        // rasterEPSGlist
    std::vector<std::string> format;      // transplistt item 0
    std::vector<std::string> transparent; // transplistt item 1
    std::vector<CropWindow> crops;        // CropCheck .. CropYmax
    std::vector<InputState> read;         // each row's file as it was read when added
    int idvalp = 0;                       // current row

    // The row idvalp names, or nullptr when it names none.
    CropWindow* currentCrop();
    std::string* currentEpsg();
};

struct VectorInputs {
    std::vector<std::string> paths; // List9
    std::vector<std::string> epsg;  // vectorEPSGlist
    std::vector<CropWindow> crops;  // VCropCheck .. VCropYmax
    std::vector<InputState> read;   // each row's file as it was read when added
    int vdvalp = 0;

    CropWindow* currentCrop();
    std::string* currentEpsg();
};

// The texts of the raster crop boxes and the selected mode.
struct RasterCropBoxes {
    std::string ulx;  // Text10: x offset / x minimum
    std::string uly;  // Text8: y offset / y maximum
    std::string x2;   // Text9: width / x maximum
    std::string y2;   // Text2: height / y minimum
    bool pixels = true; // Option3 "Pixels"
    bool allFilled() const { return !ulx.empty() && !uly.empty() && !x2.empty() && !y2.empty(); }
    CropWindow stored() const { return {"1", pixels ? "True" : "no", ulx, x2, y2, uly}; }
};

struct VectorCropBoxes {
    std::string ulx; // Text13: x minimum
    std::string uly; // Text15: y maximum
    std::string lrx; // Text14: x maximum
    std::string lry; // Text12: y minimum
    bool allFilled() const { return !ulx.empty() && !uly.empty() && !lrx.empty() && !lry.empty(); }
    CropWindow stored() const { return {"1", "no", ulx, lrx, lry, uly}; }
};

extern const char* const kPixelWindowInvalid;  // "The Entered values are invalid. ..."
extern const char* const kCoordWindowInvalid;  // "The Cropping Extends entered are invalid. ..."
extern const char* const kEnterCropParameters; // "Please enter the Cropping Parameters!"
extern const char* const kCropNeedsLatLon;     // the Geodetic Lat/Lon message
extern const char* const kSelectCrs;           // "Please Select the Coordinate System!"
extern const char* const kCropSaved;           // "Cropping values Saved!"
extern const char* const kVectorCropSaved;     // "Cropping values  were Saved!"
extern const char* const kNoSuchRow;           // run-time failure on a stale row index

// The crop-window rules against the loaded dataset's size and extent; the
// refusal message, or empty when the window passes. A pixel window must
// start on the raster, have a size, and end at most at its edge (offset +
// size <= raster size); its refusal names the value out of range and the
// raster's size.
std::string rasterCropRefusal(const DatasetInfo& d, const RasterCropBoxes& b);
std::string vectorCropRefusal(const DatasetInfo& d, const VectorCropBoxes& b);

struct ListResult {
    bool changed = false;
    std::string message; // shown to the user when not empty
};

struct RasterAdd {
    bool multiple = false;   // Check5
    DatasetInfo info;        // size, extent and Rasterfile of the loaded raster
    std::string format;      // Combo2
    bool transparent = false; // Check4
    bool cropOn = false;     // Check8
    RasterCropBoxes boxes;
};

// Appends the loaded raster; on success idvalp names the new row and the
// caller empties Rasterfile, shows kSelectCrs and enables Transform.
ListResult addRaster(RasterInputs& lists, const RasterAdd& in);

struct VectorAdd {
    bool multiple = false; // Check7
    DatasetInfo info;      // extent and vectorfile of the loaded vector
    bool cropOn = false;   // Check9
    VectorCropBoxes boxes;
};
ListResult addVector(VectorInputs& lists, const VectorAdd& in);

// Remove one row from every list of the kind; false when the index names
// no row. The current-row index is left as it was.
bool removeRaster(RasterInputs& lists, int index);
bool removeVector(VectorInputs& lists, int index);
void clearRasters(RasterInputs& lists);
void clearVectors(VectorInputs& lists);

// The raster crop editor's Update.
struct RasterUpdate {
    bool cropOn = false;   // Check8
    bool multiple = false; // Check5
    DatasetInfo info;      // size, extent and EPSG code (Text1)
    RasterCropBoxes boxes;
};
enum class LabelChange { Keep, Clear, Saved };
struct UpdateResult {
    bool stored = false;    // something was written into the lists
    bool closeEditor = false; // clear the boxes, hide the frame, untick the crop box
    std::string message;
    LabelChange label = LabelChange::Keep;
};
UpdateResult updateRasterCrop(RasterInputs& lists, const RasterUpdate& in);

struct VectorUpdate {
    bool cropOn = false; // Check9
    DatasetInfo info;
    VectorCropBoxes boxes;
};
UpdateResult updateVectorCrop(VectorInputs& lists, const VectorUpdate& in);

} // namespace orv

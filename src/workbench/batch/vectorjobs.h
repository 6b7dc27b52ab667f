#pragma once
// The vector tab's queue: one typed row per queued vector file, the checks
// of Add (coordinate systems, target format, file name, crop window), the
// ogrinfo inspection that describes the file, the "KML Label Tag" prompt
// text, and the editing of the current row (coordinate systems, crop).
// No widgets: the tab reads its controls into these values and shows what
// comes back.
#include "intake/vectoropen.h"
#include "workbench/batch/batchjob.h"

#include <string>
#include <vector>

namespace orv::wb {

// What the crop frame holds: the tick box and the four edges as typed.
struct VectorCropBoxes {
    bool on = false;        // Check3
    std::string ulx;        // Text13, west
    std::string uly;        // Text15, north
    std::string lrx;        // Text14, east
    std::string lry;        // Text12, south
};

// The extent of a layer as its summary printed it; empty texts when unknown.
struct VectorExtent {
    std::string xmin, ymin, xmax, ymax;
    bool known() const { return !xmin.empty() && !ymin.empty() && !xmax.empty() && !ymax.empty(); }
};

// Label text of a row that never asked for a name field.
extern const char* const kNoLabel; // "No label"

// One queued vector file.
struct VectorJob {
    std::string input;          // List1: full path of the input
    std::string output;         // List2: <folder>/Output/<base>.<ext>
    std::string sourceEpsg;     // List3
    std::string targetEpsg;     // List4
    std::string nameField = kNoLabel; // List9: KML name field; "No label" or empty: none
    bool crop = false;          // VCropCheck
    std::string cropXmin = "0", cropXmax = "0", cropYmin = "0", cropYmax = "0"; // VCrop*, as typed
    VectorExtent extent;        // the layer's own extent, read at Add (crop checks of this row)
    std::string geometry;       // the layer's geometry type as ogrinfo names it ("Point", "Line String")
    InputState read;            // the layer as it was read at Add; the run refuses a file changed since
    OutputConsent agreed;       // existing outputs the user agreed at Add to have written over

    std::string extension() const; // the output's extension, lower case
    std::string kmlNameField() const; // the name field to pass, empty for none
    // The existing files in "Output" the job would write over: the output
    // and the side files its format writes (a shapefile's .shx, .dbf, .prj,
    // .cpg; a DXF's .prj; a MapInfo table's .dat, .map, .id).
    std::vector<std::string> existingOutputs() const;
};

// The target extension of a text of the format box (Combo1); empty for a
// text it does not know.
std::string vectorTargetExtension(const std::string& combo1Text);

// The seven texts of the format box, in their order.
const std::vector<std::string>& vectorTargetTexts();

// Messages of the queue.
extern const char* const kUnknownTarget;
extern const char* const kTextNote;
extern const char* const kDgnNoCrop;
extern const char* const kNeedCrop;
extern const char* const kCropInvalid;
extern const char* const kCropSaved;

// Add, before the file dialog: both systems and a known target format.
// Returns the message to show, empty when the add may go on.
std::string checkAddChoices(const std::string& sourceName, const std::string& targetName,
                            const std::string& combo1Text);

// Add, after the file dialog: the base name must hold no blank and the path
// must name no FIFO, device or socket. Returns the message to show, empty
// when the file may be read.
std::string checkInputName(const std::string& path);

// What ogrinfo says about the file.
struct VectorInspection {
    bool ok = false;            // a summary of one layer was read
    std::string error;          // why not (ogrinfo's error line where there is one)
    LayerSummary summary;
    InputState read;            // the described layer as GDAL reads it
    std::string geometryCaption() const; // Label46: " (Input Geometry Type: Line String )"
};

// Runs "ogrinfo -so" on the file in a private folder (nothing is written
// beside the input) and parses the summary. layer: the typed layer of a
// personal geodatabase; otherwise the layer named like the file, or the
// file's only layer.
VectorInspection inspectVector(const std::string& path, const std::string& layer = {});

// The prompt of the "KML Label Tag" box: the question and one field line
// per line.
std::string nameFieldPrompt(const std::vector<std::string>& fields);
extern const char* const kNameFieldTitle;   // "KML Label Tag"
extern const char* const kNameFieldDefault; // "Enter your the field name here"

// What an answer to the "KML Label Tag" box names. fields are the summary's
// field lines ("NAME: String (80.0)"). An empty answer, or the box's default
// text, names no field (the placemarks get no name tag); an answer that is
// one of the file's field names, in any letter case, gives that name as the
// file spells it; any other answer is refused with a message listing the
// file's field names.
struct NameFieldAnswer {
    bool ok = false;
    std::string field;   // "" for no name tag
    std::string message; // the refusal
};
NameFieldAnswer checkNameField(const std::vector<std::string>& fields, const std::string& answer);

// The crop window check: every edge a number, west <= east, south <= north,
// and the window inside the extent when that is known. Returns the message
// to show, empty when the window passes. The DGN refusal comes first.
std::string checkCropWindow(const std::string& inputPath, const VectorCropBoxes& boxes, const VectorExtent& extent);

// The row Add appends for these choices.
struct VectorAddChoices {
    std::string path;
    std::string sourceEpsg, targetEpsg; // Text4, Text5
    std::string combo1Text;
    std::string nameField = kNoLabel;   // what the prompt gave ("No label" when not asked)
    VectorCropBoxes crop;               // used when crop.on (already checked)
    VectorExtent extent;
    std::string geometry;
    InputState read;
};
VectorJob makeVectorJob(const VectorAddChoices& c);

// The queue with its current row (vvalo).
class VectorQueue {
public:
    const std::vector<VectorJob>& rows() const { return rows_; }
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }

    // The current row; -1 when it names none.
    int vvalo() const { return vvalo_; }
    const VectorJob* current() const;

    // Appends the row and makes it the current one.
    void append(VectorJob job);
    // Removes a row; the current row then names none. False when the row
    // does not exist.
    bool remove(int row);
    void clear();
    // A click on a row makes it the current one.
    bool select(int row);

    // Command30: writes both codes into the current row; false (nothing
    // stored) when a code is empty or no row is current.
    bool setCoordinateSystems(const std::string& sourceEpsg, const std::string& targetEpsg);

    // Command50: stores the crop frame into the current row.
    struct CropUpdate {
        std::string message;       // message box text; empty: none
        bool clearBoxes = false;   // the DGN refusal empties the boxes
        bool stored = false;       // the row was changed
        bool labelChanged = false; // Label63 takes `label`
        std::string label;
        bool untick = false;       // Check3 is unticked at the end
    };
    CropUpdate updateCrop(const VectorCropBoxes& boxes);

private:
    std::vector<VectorJob> rows_;
    int vvalo_ = -1;
};

} // namespace orv::wb

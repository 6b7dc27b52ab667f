#pragma once
// Vector file to styled KML: one symbol for every feature, or classes of
// features chosen by where-clauses, each with its own style. The caller
// passes a snapshot of the style dialog and of the loaded dataset; ogr2ogr
// works in a private temporary folder, and the results are the only files
// written into the dataset's folder.
#include "intake/datasetinfo.h"
#include "intake/outputmark.h"
#include "vectorkml/ogrkml.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// The geometry families of the style dialog's "Geometry Type".
enum class GeomKind { Point, Line, Polygon, Other };
GeomKind geometryKind(const std::string& geometryText);

// One class of the class grid: what "Add to Class" copied from the single
// symbol controls, for the geometry family of the dialog. Values the grid
// keeps no column for stay empty (colour 0).
struct StyleClass {
    std::string where;       // SQL where-clause
    std::string labelField;  // field that names the placemarks; empty: none
    std::string iconFile;    // points only
    std::uint32_t iconColor = 0, labelColor = 0, lineColor = 0, areaColor = 0;
    std::string iconScale, iconOpacity;
    std::string labelScale, labelOpacity;
    std::string lineWidth, lineOpacity;
    std::string areaType, areaOpacity;
};

// Snapshot of the vector style dialog.
struct VectorKmlStyle {
    std::string geometryType = "Select Type";
    bool classesMode = false;          // "Classes of Symbols"
    std::string nameField;             // empty: ogr2ogr's default
    std::string iconFile;              // empty until an icon was picked
    std::uint32_t iconColor = 0xFFFFFF, labelColor = 0xFFFFFF, lineColor = 0xFFFFFF, areaColor = 0xFFFFFF;
    std::string iconScale = "1.1", iconOpacity = "100";
    std::string labelScale = "1.1", labelOpacity = "100";
    std::string lineWidth = "1.1", lineOpacity = "100";
    std::string areaType = "Filled", areaOpacity = "100";

    bool enable3D = false;
    bool heightFromValue = false;      // "Value": the constant; else the attribute
    std::string heightField = "Z-Value";
    std::string heightValue;
    std::string altitudeMode = "Relative To Ground";
    int extrude = 0;

    bool useRegion = false;            // "Use Fade and Level of Details Options"
    std::string minLodPixels = "128", maxLodPixels = "-1", minFadeExtent = "128", maxFadeExtent = "128";

    std::string classCount = "2";      // "# of Classes:"
    std::vector<StyleClass> classes;   // the rows filled, in order
};

// The crop window of the first vector input row.
struct VectorCrop {
    bool on = false;                   // VCropCheck "1"
    std::string xmin, ymin, xmax, ymax;
};

struct VectorKmlJob {
    DatasetInfo dataset;       // projdir, imagename, completerfilename, epsgcode, extent
    VectorCrop crop;
    VectorKmlStyle style;
    std::string sourceDef;     // PROJ.4 text of the dataset's system; empty: the catalogue's for the EPSG code
    std::string projname = "MyProject";
    bool openResult = false;   // main window's "Open Final KML file" switch (single symbol)
    // Asked about a file at a document's name that this program did not
    // write from this vector; the run writes nothing unless it agrees.
    ReplaceQuestion replaceDocument;
    // The run's guard: the earlier documents stay aside until every one of
    // this run is written. None: the conversion keeps its own.
    OutputGuard* guard = nullptr;
};

struct VectorKmlResult {
    bool ok = false;
    std::string message;                     // failure text for the user; empty when the user kept a file
    std::vector<std::string> warnings;       // things left out, the run went on
    std::string output;                      // the document to show
    std::vector<std::string> classDocuments; // classes mode
};

// The definition of WGS 84 degrees, the target of the Region corners.
extern const char* const kWgs84Def;

// The ogr2ogr arguments of the single-symbol run (exposed for tests).
std::vector<std::string> singleSymbolArgs(const VectorKmlJob& job, const std::string& plainKml, std::string& error);

// The rewrite options of the single symbol and of one class.
KmlRewriteOptions singleSymbolOptions(const VectorKmlStyle& style, const std::string& folderName);
KmlRewriteOptions classOptions(const VectorKmlStyle& style, const StyleClass& cls, const std::string& folderName);

// What "Add to Class" stores for the dialog's geometry family.
StyleClass classFromStyle(const VectorKmlStyle& style, GeomKind kind, const std::string& where,
                          const std::string& labelField, const std::string& classIcon);

// The result document's path: base name + ".kml" in the dataset's folder,
// or base name + "_styled.kml" when that is the input itself.
std::string resultPath(const DatasetInfo& d);

// Every document a run writes beside the vector: the result document and,
// in classes mode, one document per class.
std::vector<std::string> vectorDocuments(const VectorKmlJob& job);

VectorKmlResult convertVectorSingle(const VectorKmlJob& job);
VectorKmlResult convertVectorClasses(const VectorKmlJob& job);

// The vector conversion of the Transform command: classes or single symbol
// by the style's mode; opens the result through the opener (single symbol
// when openResult is set, classes always). The caller shows message on
// failure and sets its status line to "Processing is finished..." on success.
VectorKmlResult Command41_Click(const VectorKmlJob& job);

// Number of features of the dataset that a where-clause selects.
struct CountResult {
    bool ok = false;
    long long count = 0;
    std::string error;
};
CountResult countMatching(const std::string& datasetPath, const std::string& layerName, const std::string& where);

// One criterion of the where-clause editor: field item "NAME: String (80.0)",
// operator, value as typed. The field is quoted as an identifier, a string
// value as a literal with its quotes doubled; other values must be numbers.
// Empty with error set when the criterion cannot be built.
std::string whereCriterion(const std::string& fieldItem, const std::string& op, const std::string& value,
                           std::string& error);

} // namespace orv

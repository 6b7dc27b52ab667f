#pragma once
// Point translation of the translator window: one point or a whole point
// table moved between two coordinate systems given as PROJ.4 definitions.
// The transformation is set up once per run (PointTranslator) and applied to
// every point of that run.
#include "pointtable.h"

#include <memory>
#include <string>
#include <vector>

namespace orv {

class PointTransformer;

// How a geographic result is written (the "Option1" buttons).
enum class AngleNotation {
    DD,   // "DD.dd": decimal degrees as a plain number
    DMS,  // "DMS.ss": 12 30 45E
    DM,   // "DM.mm": 12 30.75E
};

// Message texts of the point translation.
inline constexpr const char* kNoSystemsMessage = "Please Select Source and Target Coordinate systems!";
inline constexpr const char* kSettingsMissingMessage = "Translation Settings is missing!";
inline constexpr const char* kTransformErrorMessage = "Error in Transformation!";
inline constexpr const char* kTableStartedText = "Point Database Translation is started!";
inline constexpr const char* kTableDoneText = "Translation is Done!";

// The result of one point. A failed point has ok false, empty texts and the
// reason in error; it never carries an earlier point's values.
struct PointOutput {
    bool ok = false;
    double x = 0, y = 0;       // in the target system (degrees for a geographic one)
    std::string outX, outY;    // the texts written into OutX/OutY or the cells
    std::string error;
    int badInput = 0;          // the input text that is no number or angle: 1 the x text, 2 the y text
};

// Two definitions set up once. An empty definition or one PROJ refuses
// leaves ok() false with the reason in error().
class PointTranslator {
public:
    PointTranslator(const std::string& srcDef, const std::string& dstDef);
    ~PointTranslator();
    PointTranslator(const PointTranslator&) = delete;
    PointTranslator& operator=(const PointTranslator&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // A point given as numbers (degrees for a geographic source).
    PointOutput translate(double x, double y, AngleNotation n = AngleNotation::DD) const;

    // A point given as texts: the single point's boxes and every row of a
    // point table. Each text is read as a whole: for a projected source one
    // plain decimal number (a leading "-", digits, at most one "."), for a
    // geographic source one angle (readAngleText: such a number of degrees,
    // or degrees, minutes and seconds with a hemisphere letter). An empty
    // text, "1,5", "3.25e1" or "12abc" is refused (badInput says which),
    // never read in part or as 0.
    PointOutput translateText(const std::string& x, const std::string& y, AngleNotation n) const;

private:
    std::unique_ptr<PointTransformer> tr_;
    bool ok_ = false, srcGeo_ = false, dstGeo_ = false;
    std::string error_;
};

// ---- The point table ------------------------------------------------------

// The grid as text, row 0 holding the headers; every row has the same
// number of cells (the grid's column count).

// The column mapping boxes: Combo14/Combo15 hold header names, Combo16 and
// Combo17 "Col" followed by a 0-based column index.
struct ColumnMapping {
    std::string inX, inY, outX, outY;
};

struct ResolvedColumns {
    bool ok = false;
    std::string error;   // the message to show when !ok
    int inX = -1, inY = -1, outX = -1, outY = -1;
};

// Finds the four columns in the header row. A header named twice gives its
// later column. An empty box gives kSettingsMissingMessage, a name that
// matches no header a message naming it and the headers there are, an
// output column outside the table a message naming it.
ResolvedColumns resolveColumns(const std::vector<std::string>& headers, const ColumnMapping& m);

struct PointTableRequest {
    std::string srcDef, dstDef;   // Text1, Text3
    CellTable cells;
    ColumnMapping mapping;
    AngleNotation notation = AngleNotation::DD;
};

enum class RowState { Skipped, Translated, Failed };

struct RowOutcome {
    int row = 0;               // grid row, 1 for the first data row
    RowState state = RowState::Skipped;
    std::string inX, inY;      // the texts read
    std::string outX, outY;    // empty for a failed row
    std::string reason;        // why it failed
};

struct PointTableResult {
    bool ok = false;           // false: nothing is to be written
    std::string message;       // the message box text (also when ok)
    ResolvedColumns columns;
    std::vector<RowOutcome> rows;   // one per data row, in order
    int translated = 0, failed = 0;
    std::vector<std::string> log;   // "row n, column name: reason", one per failed row
};

// Translates every data row. Rows whose two input cells are empty are
// skipped; a row with one empty or unreadable cell (read as translateText
// reads it), or one PROJ cannot move, fails with empty outputs and a log
// line naming the row and, for a cell, its column; the others are
// translated.
PointTableResult translatePointTable(const PointTableRequest& req);

// The closing text of a table run: kTableDoneText with the counts.
std::string tableSummary(int translated, int failed);

// The headers a table run writes into the mapped columns, in this order:
// input X, input Y, output X, output Y.
inline constexpr const char* kRunHeaders[4] = {"Longitude", "Latitude", "X-Out", "Y-Out"};

} // namespace orv

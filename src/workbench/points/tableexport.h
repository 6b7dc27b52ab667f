#pragma once
// The point table's export: comma-separated text, an HTML page, a workbook
// (.xlsx), simple XML and a database file with the table "PointsTable".
// Every writer takes a snapshot of the grid (row 0 the headers, then the
// records), writes the whole file in a private folder beside the target and
// renames it over the target (a workbook once it has read back whole), so
// a failed export leaves an existing file as it was and no other file of
// the folder is touched. A failure names the target.
#include "pointtable.h"

#include <string>
#include <vector>

namespace orv {


// A colour of the HTML page as red, green and blue.
struct Rgb {
    int r = 0, g = 0, b = 0;
};
// "#RRGGBB".
std::string htmlColour(const Rgb& c);

struct HtmlPageOptions {
    std::string title, titleFont, headerFont;
    std::string titleSize, headerSize; // numbers 0 to 255 as text; empty: the browser's own size
    std::string border;                // "No" gives no border
    Rgb titleFontColour{255, 255, 255};
    Rgb titleBackColour{128, 0, 0};
    Rgb fontColour{64, 64, 64};
    Rgb tableBackColour{255, 255, 192};
    Rgb borderColour{0, 0, 0};
    Rgb headerFontColour{255, 0, 0};
};

// The first missing page option's message ("Please Enter the Html Page
// Title!", ...); empty when every option is given.
std::string htmlOptionsMissing(const HtmlPageOptions& o);

enum class ExportKind { None, Excel, Csv, Html, Xml, Database };

struct ExportChoice {
    ExportKind kind = ExportKind::None;
    std::string refusal; // set for every target no writer takes, naming the ones that can be written
};
// The writer of a target by its extension, compared in lower case: xlsx,
// csv, html/htm, xml, sqlite/sqlite3. Any other extension, or none, writes
// nothing and gives a refusal.
ExportChoice exportKindOf(const std::string& path);

// Texts of the start and end log lines of a kind.
std::string exportStartText(ExportKind k);
std::string exportEndText(ExportKind k);

struct ExportResult {
    bool ok = false;
    std::string error;
};

// Writes the grid in the kind's format to path (replacing it only when the
// whole new file was written).
ExportResult exportGrid(ExportKind k, const std::string& path, const CellTable& grid, const HtmlPageOptions& html = {});

// The texts of the text formats (exposed for tests).
std::string csvText(const CellTable& grid);
std::string xmlText(const CellTable& grid);
// Fails (empty result, *error set) when a font size is neither empty nor a
// number from 0 to 255.
std::string htmlText(const CellTable& grid, const HtmlPageOptions& o, std::string* error);

// Element names of the XML export: a header that is a valid XML name stays
// as it is ("X.Out", "Höhe"); in any other, each character a name cannot
// hold (blank, "(", ":", "°", ...) becomes "_", and a name that cannot
// start as it does (a digit, "-", ".") gets a leading "_". An empty header
// gives "Col" and its index; a name met before gets "_2", "_3", ...
std::vector<std::string> xmlElementNames(const std::vector<std::string>& headers);
// Column names of the database export: blanks become "_", empty names
// "Col" and the index, and every name is unique without regard to case,
// "id" included (that is the record number's column).
std::vector<std::string> databaseColumnNames(const std::vector<std::string>& headers);

} // namespace orv

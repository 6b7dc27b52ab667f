/*
 * Supplies the texts the translator window offers and turns a chosen text back into what a job
 * needs. The fixed lists are built on first use and returned by reference, while the raster rows
 * are filtered from the catalogue passed in.
 */
#include "translatorlists.h"

namespace orv {

// Each text here must also stand, letter for letter, in the table of targetFormatExtension, or
// choosing it gives an empty extension.
const std::vector<std::string>& vectorTargetFormats() {
    static const std::vector<std::string> v = {
        "AutoCAD DXF (*.DXF)",
        "ESRI Shape (*.SHP)",
        "MapInfo datasets (*.TAB)",
        "MapInfo (*.MIF)",
        "Geography Markup Language (*.GML)",
        "Keyhole Markup Language (*.KML)",
        "Keyhole Markup Language Zipped (*.KMZ)",
    };
    return v;
}

// The whole text is compared, so the table's order does not matter but case and spacing do. "Text
// File (*.txt)" gives "csv", not "txt".
std::string targetFormatExtension(const std::string& text) {
    static const std::pair<const char*, const char*> table[] = {
        {"ESRI Shape (*.SHP)", "shp"},
        {"MapInfo datasets (*.TAB)", "tab"},
        {"MapInfo (*.MIF)", "mif"},
        {"Microstation DGN (*.DGN)", "dgn"},
        {"Text File (*.txt)", "csv"},
        {"Comma Separated Value (*.CSV)", "csv"},
        {"Geography Markup Language (*.GML)", "gml"},
        {"AutoCAD DWG (*.DWG)", "dwg"},
        {"AutoCAD DXF (*.DXF)", "dxf"},
        {"Keyhole Markup Language Zipped (*.KMZ)", "kmz"},
        {"Keyhole Markup Language (*.KML)", "kml"},
    };
    for (const auto& [t, ext] : table)
        if (text == t) return ext;
    return "";
}

const std::vector<std::string>& tableFontNames() {
    static const std::vector<std::string> v = {"Arial",   "Comic Sans MS", "Courier New", "Helvetica",
                                               "Georgia", "Sans-serif",    "Tahoma",      "Verdana"};
    return v;
}

const std::vector<std::string>& pointOutputFormats() {
    static const std::vector<std::string> v = {"Microsoft Access Database", "Microsoft Excel",
                                               "Comma Separated Value", "HTML Page", "XML File"};
    return v;
}

const std::vector<std::string>& tableBorderChoices() {
    static const std::vector<std::string> v = {"Yes", "No"};
    return v;
}

const std::vector<std::string>& fontSizes() {
    static const std::vector<std::string> v = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    return v;
}

// The rows are copied and the others dropped, so a position in the result is not a position in the
// catalogue.
std::vector<RasterFormatRow> writableRasterFormats(const std::vector<RasterFormatRow>& all) {
    std::vector<RasterFormatRow> out;
    for (const RasterFormatRow& r : all)
        if (r.rw == "Read/Write") out.push_back(r);
    return out;
}

// A description "GeoTIFF" with the extension "tif" gives "GeoTIFF  (*.tif)", with two spaces.
std::string rasterFormatItem(const RasterFormatRow& row) { return row.description + "  (*." + row.ext + ")"; }

} // namespace orv

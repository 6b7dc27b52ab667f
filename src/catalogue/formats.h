#pragma once
// The fixed format lists of the open dialogs: the raster formats GDAL reads
// and the GPS formats gpsbabel reads. A format's key is its 1-based position
// in its list; the catalogue tables Raster and GPx use the same keys, so the
// order must never change.
#include <QStringList>

#include <gdal.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orv {

struct FormatFilterEntry {
    int key = 0;            // 1-based position in the list
    std::string text;       // display text, e.g. "GeoTIFF (*.tif *.gtif)"
    std::string patterns;   // pattern list, ";" between patterns, e.g. "*.tif;*.gtif"
    std::string name;       // display text without its trailing pattern group, e.g. "GeoTIFF"
    std::string ext;        // first pattern's extension without the dot, e.g. "tif"
    // The entry as a Qt file-dialog filter: the display text, whose trailing
    // group lists every pattern separated by blanks.
    std::string qtFilter() const;
};

const std::vector<FormatFilterEntry>& RasterFormatFilter();  // 38 entries
const std::vector<FormatFilterEntry>& GpsFormatFilter();     // 92 entries

// The list as file-dialog filters, position for position (index 0 = key 1).
QStringList qtFilterList(const std::vector<FormatFilterEntry>& list);
// The list as one filter text: text, "|", patterns, "|" for every entry.
std::string filterText(const std::vector<FormatFilterEntry>& list);
// Key of a 0-based dialog filter index; 0 when out of range.
int filterKey(const std::vector<FormatFilterEntry>& list, int filterIndex);

// Pixel types a GDAL driver creates, and the simplest of them ("Byte",
// else "Int16", else "Float32").
std::set<std::string> rasterCreationTypes(GDALDriverH driver);
const char* simplestRasterType(GDALDriverH driver);

// File formats in a listing of "gpsbabel -^3": format name -> its six
// capability letters ("rwrwrw": read/write of waypoints, tracks, routes).
// Formats that only talk to a device are left out: they convert no file.
std::map<std::string, std::string> gpsbabelFileFormats(const std::string& listing);

} // namespace orv

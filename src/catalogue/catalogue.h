#pragma once
// Read-only access to the coordinate-system catalogue "data.dat" (SQLite).
// Every call opens the file read-only, reads with prepared statements and
// closes it again. A missing or unreadable catalogue makes every call return
// nothing and error() name where it looked.
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct ProjRow {
    int epsg = 0;
    std::string projcs, projcs1, geogcs, datum, projection;
};

struct RasterFormatRow {
    int key = 0;  // 1-based position in RasterFormatFilter
    std::string driver, description, ext, rw;
    std::string terrian, warp, int16; // "1" or "0"
};

struct GpsFormatRow {
    int id = 0;  // 1-based position in GpsFormatFilter
    std::string command, fileFormat, extension, wwrite, twrite, rwrite;
    std::string readable; // "Yes" when the installed gpsbabel reads files of this format
};

// The projection groups of the pickers, in list order. "Select All" and
// "Geodetic Lat/Lon - WGS 84" are no methods; the others are the catalogue's
// PROJECTION values with each "_" shown as a blank.
const std::vector<std::string>& ProjectionGroups();

class Catalogue {
public:
    // The catalogue beside the running program, unless ORV_CATALOGUE names
    // another file, or setDefaultPath was called.
    static std::string defaultPath();
    static void setDefaultPath(const std::string& path);

    explicit Catalogue(std::string path = defaultPath());

    const std::string& path() const { return path_; }
    // True when the file opens and holds the tables; error() says why not.
    bool ok() const;
    std::string error() const;

    std::vector<ProjRow> projByEpsg() const;   // Proj in ascending EPSG order
    std::vector<ProjRow> projStored() const;   // Proj in stored order
    std::optional<ProjRow> projSeek(int epsg) const;
    std::vector<std::string> distinctGeogcs() const;      // non-empty GEOGCS of Proj
    std::vector<std::string> transverseMercatorGeogcs() const;
    std::optional<std::string> epsgTrans(int epsg) const; // EPSG.Trans
    std::vector<RasterFormatRow> rasterRows() const;
    std::optional<RasterFormatRow> rasterSeek(int key) const;
    std::vector<GpsFormatRow> gpxRows() const;
    std::optional<GpsFormatRow> gpxSeek(int id) const;

    // Rows of Projections in stored order, chosen with bound values (text
    // compared without letter case).
    std::vector<ProjRow> projectionsByProjcs(const std::string& projcs) const;
    std::vector<ProjRow> projectionsByMethod(const std::string& projection) const;
    std::vector<ProjRow> projectionsByMethodAndGeogcs(const std::string& projection,
                                                      const std::string& geogcs) const;
    // The rows a picker lists for a group text (one of ProjectionGroups or
    // anything typed): "Select All" gives all of Proj in EPSG order,
    // "Geodetic Lat/Lon - WGS 84" the systems named "WGS 84", "Transverse
    // Mercator" its systems on the geographic system geogcs, any other text
    // the systems whose method is the text with blanks as "_".
    std::vector<ProjRow> groupRows(const std::string& group, const std::string& geogcs) const;

private:
    std::string path_;
};

} // namespace orv

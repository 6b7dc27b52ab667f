/*
 * Answers catalogue questions with short SQL queries against an SQLite file. A Catalogue keeps
 * just the file's path; its row methods build a SELECT from a shared column list, open a
 * Connection on that path and let a row maker turn each result row into a struct. Failures in
 * these methods show as empty results, so a caller that must tell an unreadable file from an empty
 * answer asks error() first. The shared state is the override path, which defaultPath() consults
 * before the environment and the program's own folder.
 */
#include "catalogue.h"

#include <sqlite3.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>

namespace orv {

namespace {

// Built on the first call, so it is usable even while static objects elsewhere are still being set
// up. Empty means that no override is set.
std::string& overridePath() {
    static std::string path;
    return path;
}

// One read-only connection, closed when it goes out of scope.
class Connection {
public:
    // SQLite can hand back a handle even when opening fails, and that handle must still be closed.
    // Its message belongs to the handle, so it is copied into error_ before the close; the null
    // db_ then marks the connection as not open.
    explicit Connection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            error_ = db_ ? sqlite3_errmsg(db_) : "cannot open";
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open() const { return db_ != nullptr; }
    const std::string& error() const { return error_; }

    // Runs a SELECT with text or whole-number values bound in order and
    // calls onRow for every row. False (and error() set) when it fails.
    struct Value {
        Value(const std::string& t) : text(t) {}
        Value(const char* t) : text(t) {}
        Value(int n) : number(n), isNumber(true) {}
        std::string text;
        int number = 0;
        bool isNumber = false;
    };
    bool query(const char* sql, std::initializer_list<Value> values, const std::function<void(sqlite3_stmt*)>& onRow) {
        if (!db_) return false;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            error_ = sqlite3_errmsg(db_);
            return false;
        }
        // SQLite numbers parameters from 1: with {projection, geogcs}, projection is bound as 1
        // and geogcs as 2. SQLITE_TRANSIENT makes SQLite take its own copy of each text.
        int i = 1;
        for (const Value& v : values) {
            if (v.isNumber) sqlite3_bind_int(st, i++, v.number);
            else sqlite3_bind_text(st, i++, v.text.c_str(), -1, SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) onRow(st);
        // Stepping ends with SQLITE_DONE after the last row, also when there were none; any other
        // code is an error. Rows passed to onRow before an error are not taken back. The message
        // is read before the statement is finalized.
        bool ok = rc == SQLITE_DONE;
        if (!ok) error_ = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return ok;
    }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};

// Column value as text: numbers as their plain decimal text, NULL as "".
std::string text(sqlite3_stmt* st, int col) {
    // The returned pointer lasts only until the statement moves on or is finalized, so the text is
    // copied into the result.
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? reinterpret_cast<const char*>(t) : "";
}

ProjRow projRow(sqlite3_stmt* st) {
    ProjRow r;
    r.epsg = sqlite3_column_int(st, 0);
    r.projcs = text(st, 1);
    r.projcs1 = text(st, 2);
    r.geogcs = text(st, 3);
    r.datum = text(st, 4);
    r.projection = text(st, 5);
    return r;
}

RasterFormatRow rasterRow(sqlite3_stmt* st) {
    RasterFormatRow r;
    r.key = sqlite3_column_int(st, 0);
    r.driver = text(st, 1);
    r.description = text(st, 2);
    r.ext = text(st, 3);
    r.rw = text(st, 4);
    r.terrian = text(st, 5);
    r.warp = text(st, 6);
    r.int16 = text(st, 7);
    return r;
}

GpsFormatRow gpsRow(sqlite3_stmt* st) {
    GpsFormatRow r;
    r.id = sqlite3_column_int(st, 0);
    r.command = text(st, 1);
    r.fileFormat = text(st, 2);
    r.extension = text(st, 3);
    r.wwrite = text(st, 4);
    r.twrite = text(st, 5);
    r.rwrite = text(st, 6);
    r.readable = text(st, 7);
    return r;
}

// Ends after FROM, so each caller adds the table, Proj or Projections, and its own WHERE or ORDER
// BY. projRow reads these columns by position, so both must change together.
const char* const kProjColumns = "SELECT EPSG, PROJCS, PROJCS1, GEOGCS, DATUM, PROJECTION FROM ";
// The quotes make key, an SQL keyword, a column name. rasterRow depends on this column order.
const char* const kRasterSelect =
    "SELECT \"key\", Driver, Description, Ext, R_W, Terrian, warp, Int16 FROM Raster";
const char* const kGpxSelect =
    "SELECT id, command, \"File Format\", extension, WWrite, TWrite, RWrite, Readable FROM GPx";

template <typename Row>
std::vector<Row> rows(const std::string& path, const std::string& sql, std::initializer_list<Connection::Value> values,
                      Row (*make)(sqlite3_stmt*)) {
    std::vector<Row> out;
    Connection c(path);
    // The result of query is not looked at: a file that fails to open simply leaves out empty.
    c.query(sql.c_str(), values, [&](sqlite3_stmt* st) { out.push_back(make(st)); });
    return out;
}

template <typename Row>
std::optional<Row> first(std::vector<Row> v) {
    // No matching row and an unreadable file both end as nullopt; of several rows the first one
    // counts.
    if (v.empty()) return std::nullopt;
    return std::move(v.front());
}

std::vector<std::string> names(const std::string& path, const char* sql) {
    std::vector<std::string> out;
    Connection c(path);
    c.query(sql, {}, [&](sqlite3_stmt* st) { out.push_back(text(st, 0)); });
    return out;
}

} // namespace

const std::vector<std::string>& ProjectionGroups() {
    static const std::vector<std::string> groups = {
        "Select All",
        "Geodetic Lat/Lon - WGS 84",
        "Cassini Soldner",
        "Hotine Oblique Mercator",
        "Lambert Conformal Conic 1SP",
        "Lambert Conformal Conic 2SP",
        "Lambert Conformal Conic 2SP Belgium",
        "Mercator 1SP",
        "Oblique Mercator",
        "Oblique Stereographic",
        "Polar Stereographic",
        "Transverse Mercator",
        "Transverse Mercator South Orientated",
        "Tunisia Mining Grid",
    };
    return groups;
}

std::string Catalogue::defaultPath() {
    if (!overridePath().empty()) return overridePath();
    if (const char* env = std::getenv("ORV_CATALOGUE"); env && *env) return env;
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length n. A
    // program at /opt/app/orv gives /opt/app/data.dat; when the link cannot be read, exe stays
    // empty, no slash is found and the result is ./data.dat.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    size_t slash = exe.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    return dir + "/data.dat";
}

// Affects Catalogue objects made afterwards with the default argument; existing ones keep their
// own path_. An empty path drops the override.
void Catalogue::setDefaultPath(const std::string& path) { overridePath() = path; }

Catalogue::Catalogue(std::string path) : path_(std::move(path)) {}

bool Catalogue::ok() const { return error().empty(); }

std::string Catalogue::error() const {
    if (access(path_.c_str(), F_OK) != 0)
        return "The coordinate-system catalogue was not found: " + path_;
    Connection c(path_);
    int tables = 0;
    // SQLite may open a file without reading it, so one that is no database shows up only at this
    // first query. When the open itself failed, && skips the query and c.error() still holds the
    // open message.
    bool read = c.open() && c.query("SELECT name FROM sqlite_master WHERE name IN "
                                    "('Proj', 'Projections', 'EPSG', 'Raster', 'GPx')",
                                    {}, [&](sqlite3_stmt*) { ++tables; });
    if (!read) return "The coordinate-system catalogue cannot be read: " + path_ + " (" + c.error() + ")";
    if (tables != 5) return "The coordinate-system catalogue lacks its tables: " + path_;
    return {};
}

std::vector<ProjRow> Catalogue::projByEpsg() const {
    return rows(path_, std::string(kProjColumns) + "Proj ORDER BY EPSG", {}, projRow);
}

std::vector<ProjRow> Catalogue::projStored() const {
    return rows(path_, std::string(kProjColumns) + "Proj ORDER BY rowid", {}, projRow);
}

std::optional<ProjRow> Catalogue::projSeek(int epsg) const {
    return first(rows(path_, std::string(kProjColumns) + "Proj WHERE EPSG = ?", {epsg}, projRow));
}

std::vector<std::string> Catalogue::distinctGeogcs() const {
    return names(path_, "SELECT DISTINCT GEOGCS FROM Proj WHERE GEOGCS IS NOT NULL AND GEOGCS <> '' ORDER BY GEOGCS");
}

std::vector<std::string> Catalogue::transverseMercatorGeogcs() const {
    return names(path_, "SELECT GEOGCS FROM Projections GROUP BY PROJECTION, GEOGCS "
                        "HAVING PROJECTION = 'Transverse_Mercator' ORDER BY GEOGCS");
}

std::optional<std::string> Catalogue::epsgTrans(int epsg) const {
    // Stays nullopt when no row matches; a row whose Trans is NULL gives an empty string instead.
    std::optional<std::string> out;
    Connection c(path_);
    c.query("SELECT Trans FROM EPSG WHERE EPSG = ?", {epsg}, [&](sqlite3_stmt* st) { out = text(st, 0); });
    return out;
}

std::vector<RasterFormatRow> Catalogue::rasterRows() const {
    return rows(path_, std::string(kRasterSelect) + " ORDER BY rowid", {}, rasterRow);
}

std::optional<RasterFormatRow> Catalogue::rasterSeek(int key) const {
    return first(rows(path_, std::string(kRasterSelect) + " WHERE \"key\" = ?", {key}, rasterRow));
}

std::vector<GpsFormatRow> Catalogue::gpxRows() const {
    return rows(path_, std::string(kGpxSelect) + " ORDER BY rowid", {}, gpsRow);
}

std::optional<GpsFormatRow> Catalogue::gpxSeek(int id) const {
    return first(rows(path_, std::string(kGpxSelect) + " WHERE id = ?", {id}, gpsRow));
}

std::vector<ProjRow> Catalogue::projectionsByProjcs(const std::string& projcs) const {
    return rows(path_, std::string(kProjColumns) + "Projections WHERE PROJCS = ?", {projcs}, projRow);
}

std::vector<ProjRow> Catalogue::projectionsByMethod(const std::string& projection) const {
    return rows(path_, std::string(kProjColumns) + "Projections WHERE PROJECTION = ?", {projection}, projRow);
}

std::vector<ProjRow> Catalogue::projectionsByMethodAndGeogcs(const std::string& projection,
                                                             const std::string& geogcs) const {
    return rows(path_, std::string(kProjColumns) + "Projections WHERE PROJECTION = ? AND GEOGCS = ?",
                {projection, geogcs}, projRow);
}

std::vector<ProjRow> Catalogue::groupRows(const std::string& group, const std::string& geogcs) const {
    // The three special groups are matched by their exact text before the general rule, under
    // which "Mercator 1SP" becomes "Mercator_1SP". Without its own case, "Transverse Mercator"
    // would ignore geogcs and list the method's systems on every geographic system.
    if (group == "Select All") return projByEpsg();
    if (group == "Geodetic Lat/Lon - WGS 84") return projectionsByProjcs("WGS 84");
    if (group == "Transverse Mercator") return projectionsByMethodAndGeogcs("Transverse_Mercator", geogcs);
    std::string method = group;
    for (char& ch : method)
        if (ch == ' ') ch = '_';
    return projectionsByMethod(method);
}

} // namespace orv

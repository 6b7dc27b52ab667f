// Writes the coordinate-system catalogue data.dat (SQLite) at build time.
//
// Coordinate systems come from PROJ's EPSG registry: every projected and
// geographic 2D system that is not deprecated and whose PROJ.4 form PROJ
// accepts, with the names GDAL's WKT1 gives it. A system whose PROJ.4 form
// carries no datum shift gets the Helmert parameters of PROJ's preferred
// operation to WGS 84 as +towgs84, where that operation is one. The raster
// and GPS format tables follow the open dialogs' lists position for position;
// what the installed GDAL and gpsbabel can do decides their capability columns.
//
// Usage: makecatalogue OUTPUT [GPSBABEL]
#include "catalogue/formats.h"
#include "common/runner.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <proj.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the catalogue keeps of one system. ok stays false until describe() has a PROJ.4 form that
// PROJ accepts and a name; the workers leave out rows that are not ok.
struct CrsRow {
    int epsg = 0;
    std::string projcs, geogcs, datum, projection, trans;
    bool ok = false;
};

std::string attr(OGRSpatialReferenceH srs, const char* node) {
    // GDAL returns null for a node the system does not have, and a std::string must not be built
    // from null.
    const char* v = OSRGetAttrValue(srs, node, 0);
    return v ? v : "";
}

// The value of a number as written, with its sign turned.
std::string negated(const std::string& v) {
    // A value made only of signs, zeros and points is zero and is returned as it stands, which
    // avoids "-0". Otherwise "84.87" becomes "-84.87", and "-0.5" becomes "0.5". Working on the
    // text keeps the digits exactly as PROJ wrote them.
    if (v.empty() || v.find_first_not_of("+-0.") == std::string::npos) return v.empty() ? "0" : v;
    if (v[0] == '-') return v.substr(1);
    if (v[0] == '+') return "-" + v.substr(1);
    return "-" + v;
}

// The "+towgs84=..." parameters of a PROJ pipeline that is one 3- or
// 7-parameter Helmert step between geocentric coordinates, framed only by
// axis, unit, ellipsoid and geocentric conversions; empty for any other
// pipeline, a null shift (no Helmert step left) included.
// +towgs84 takes rotations in the position-vector convention, so those of a
// coordinate-frame step change sign.
std::string towgs84FromPipeline(const std::string& pipeline) {
    std::istringstream in(pipeline);
    std::vector<std::vector<std::string>> steps;
    for (std::string tok; in >> tok;) {
        if (tok == "+proj=pipeline") continue;
        // A text that does not begin with a pipeline still gets a step to hold its tokens, so a
        // bare "+proj=helmert +x=1" is read as a single step.
        if (tok == "+step" || steps.empty()) steps.emplace_back();
        if (tok != "+step") steps.back().push_back(tok);
    }
    std::map<std::string, std::string> helmert;
    bool inverse = false;
    int helmerts = 0;
    for (const auto& step : steps) {
        std::string name;
        bool inv = false;
        std::map<std::string, std::string> params;
        for (const auto& t : step) {
            if (t == "+inv") { inv = true; continue; }
            if (t.size() < 2 || t[0] != '+') return "";
            size_t eq = t.find('=');
            // "+x=84.87" splits into the key "x" and the value "84.87"; a flag without "=" gets an
            // empty value.
            std::string key = t.substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
            std::string value = eq == std::string::npos ? "" : t.substr(eq + 1);
            if (key == "proj") name = value;
            else params[key] = value;
        }
        static const char* const kFraming[] = {"axisswap", "unitconvert", "push", "pop", "cart"};
        if (std::find(std::begin(kFraming), std::end(kFraming), name) != std::end(kFraming)) continue;
        // A longlat step with a prime meridian is not mere framing, since it moves longitudes. It
        // falls through to the next test and makes the result empty.
        if (name == "longlat" && !params.count("pm")) continue;
        // Any step that is neither framing nor a Helmert step, or a second Helmert step, cannot be
        // put into one +towgs84, so the whole pipeline is given up.
        if (name != "helmert" || ++helmerts > 1) return "";
        helmert = params;
        inverse = inv;
    }
    if (helmerts != 1) return "";
    static const char* const kKeys[] = {"x", "y", "z", "rx", "ry", "rz", "s"};
    bool rotations = false;
    // Every parameter must be one that +towgs84 can hold. An unknown key, such as a rate of
    // change, makes the result empty, because dropping it would give a different shift.
    for (const auto& [key, value] : helmert) {
        if (key == "convention") {
            if (value != "position_vector" && value != "coordinate_frame") return "";
            continue;
        }
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys) || value.empty()) return "";
        // One rotation or scale parameter is enough to require the seven-value form; those the
        // step leaves out are then written as "0".
        if (key != "x" && key != "y" && key != "z") rotations = true;
    }
    const bool frame = helmert.count("convention") && helmert["convention"] == "coordinate_frame";
    std::string out;
    for (int i = 0; i < (rotations ? 7 : 3); ++i) {
        std::string v = helmert.count(kKeys[i]) ? helmert[kKeys[i]] : "0";
        // The inverse of a small-angle Helmert step turns every parameter's sign.
        bool turn = inverse != (frame && i >= 3 && i <= 5);
        // The two reasons to change a sign cancel out for rotations: in an inverse
        // coordinate-frame step, x=100 becomes -100 while rx=0.5 stays 0.5. In a forward
        // coordinate-frame step only the rotations turn.
        out += (i ? "," : "") + (turn ? negated(v) : v);
    }
    return out;
}

// The datum shift of an EPSG system that carries none: the first operation
// PROJ lists from it to WGS 84, leaving out those that need a grid, when that
// operation is a single 3- or 7-parameter Helmert transformation (after the
// conversions that take projected coordinates back to geographic ones).
std::string datumShift(int epsg, PJ_CONTEXT* ctx) {
    // Stays empty on every path that finds no usable transformation, and describe() then keeps the
    // definition as GDAL wrote it.
    std::string shift;
    PJ* src = proj_create_from_database(ctx, "EPSG", std::to_string(epsg).c_str(), PJ_CATEGORY_CRS, 0, nullptr);
    PJ* dst = proj_create_from_database(ctx, "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr);
    // The factory is made only when both systems were found. Each later step checks for null in
    // the same way, so a failed look-up ends in an empty shift and the common release code below.
    PJ_OPERATION_FACTORY_CONTEXT* f = src && dst ? proj_create_operation_factory_context(ctx, nullptr) : nullptr;
    PJ_OBJ_LIST* ops = nullptr;
    if (f) {
        proj_operation_factory_context_set_grid_availability_use(ctx, f, PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
        // Operations whose area of use only partly overlaps that of the systems are admitted too,
        // not just those that contain it.
        proj_operation_factory_context_set_spatial_criterion(ctx, f, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
        ops = proj_create_operations(ctx, src, dst, f);
    }
    const int count = ops ? proj_list_get_count(ops) : 0;
    // Operations come in PROJ's order of preference. Those that use a grid are skipped; the first
    // without one is examined and ends the search, whether or not it yields a shift.
    for (int i = 0; i < count; ++i) {
        PJ* op = proj_list_get(ctx, ops, i);
        if (!op) continue;
        const bool grids = proj_coordoperation_get_grid_used_count(ctx, op) > 0;
        if (!grids) {
            // The one transformation among the operation's steps.
            PJ* transformation = nullptr;
            int others = 0;
            if (proj_get_type(op) == PJ_TYPE_CONCATENATED_OPERATION) {
                for (int k = 0, n = proj_concatoperation_get_step_count(ctx, op); k < n; ++k) {
                    PJ* step = proj_concatoperation_get_step(ctx, op, k);
                    // Conversions such as undoing a map projection do not change the datum, so
                    // they are released and not counted.
                    if (step && proj_get_type(step) == PJ_TYPE_CONVERSION) { proj_destroy(step); continue; }
                    ++others;
                    // Only the last counted step is kept. Earlier ones can be released, because a
                    // count above one rules the operation out in any case.
                    if (transformation) proj_destroy(transformation);
                    transformation = step;
                }
            } else if (proj_get_type(op) == PJ_TYPE_TRANSFORMATION) {
                // A clone, because the operation and its transformation are destroyed separately
                // below.
                transformation = proj_clone(ctx, op);
                others = 1;
            }
            if (transformation && others == 1 && proj_get_type(transformation) == PJ_TYPE_TRANSFORMATION) {
                // The text belongs to the transformation object, so it has to be parsed before
                // that object is destroyed.
                const char* p = proj_as_proj_string(ctx, transformation, PJ_PROJ_5, nullptr);
                if (p) shift = towgs84FromPipeline(p);
            }
            if (transformation) proj_destroy(transformation);
        }
        proj_destroy(op);
        if (!grids) break;  // the first operation without a grid decides
    }
    if (ops) proj_list_destroy(ops);
    if (f) proj_operation_factory_context_destroy(f);
    if (src) proj_destroy(src);
    if (dst) proj_destroy(dst);
    return shift;
}

// A definition with no datum shift gets +towgs84 beside its ellipsoid.
std::string withShift(const std::string& def, const std::string& shift) {
    // The shift goes before the first marker found, with +units tried before +no_defs. For example
    // "+proj=longlat +ellps=intl +no_defs" with "1,2,3" becomes "+proj=longlat +ellps=intl
    // +towgs84=1,2,3 +no_defs". Without either marker it goes at the end.
    std::string add = " +towgs84=" + shift;
    for (const char* before : {" +units=", " +no_defs"}) {
        size_t at = def.find(before);
        if (at != std::string::npos) return def.substr(0, at) + add + def.substr(at);
    }
    return def + add;
}

// A definition with any of these already says how it relates to its datum, so describe() asks for
// no shift and adds no second one.
bool carriesDatum(const std::string& def) {
    return def.find("+towgs84=") != std::string::npos || def.find("+nadgrids=") != std::string::npos ||
           def.find("+datum=") != std::string::npos;
}

// Names and PROJ.4 form of one EPSG system as GDAL writes them.
CrsRow describe(int epsg, bool projected, PJ_CONTEXT* ctx) {
    CrsRow r;
    r.epsg = epsg;
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    if (OSRImportFromEPSG(srs, epsg) == OGRERR_NONE) {
        char* p4 = nullptr;
        if (OSRExportToProj4(srs, &p4) == OGRERR_NONE && p4 && *p4) {
            std::string trans = p4;
            while (!trans.empty() && trans.back() == ' ') trans.pop_back();
            // With +type=crs PROJ reads the text as a coordinate system and not as an operation.
            // It is added only for this trial; the stored form goes without it.
            std::string asCrs = trans + " +type=crs";
            if (PJ* pj = proj_create(ctx, asCrs.c_str())) {
                proj_destroy(pj);
                r.trans = trans;
                r.ok = true;
                if (!carriesDatum(trans)) {
                    std::string shift = datumShift(epsg, ctx);
                    if (!shift.empty()) r.trans = withShift(trans, shift);
                }
            }
        }
        // Freed outside the test because the export may have allocated the text even when a later
        // condition failed; CPLFree accepts null.
        CPLFree(p4);
        if (r.ok) {
            r.geogcs = attr(srs, "GEOGCS");
            r.datum = attr(srs, "DATUM");
            if (projected) {
                r.projcs = attr(srs, "PROJCS");
                r.projection = attr(srs, "PROJECTION");
            } else {
                // A geographic system is listed under its own name.
                r.projcs = r.geogcs;
            }
            if (r.projcs.empty()) r.ok = false;  // every row carries a name
        }
    }
    OSRDestroySpatialReference(srs);
    return r;
}

// Stands between the six fields of a line in the workers' files. A field holding this character
// would raise the field count, and epsgSystems() would then return nothing.
const char kSep = '\x1f';

std::vector<CrsRow> epsgSystems(const std::string& partDir) {
    struct Code { int epsg; bool projected; };
    std::vector<Code> codes;
    // This context is used only to list the codes and is destroyed before the fork, so no worker
    // inherits an open one from here.
    PJ_CONTEXT* ctx = proj_context_create();
    for (auto [type, projected] : {std::pair{PJ_TYPE_PROJECTED_CRS, true}, std::pair{PJ_TYPE_GEOGRAPHIC_2D_CRS, false}}) {
        PROJ_STRING_LIST list = proj_get_codes_from_database(ctx, "EPSG", type, 0);
        for (PROJ_STRING_LIST p = list; p && *p; ++p) {
            char* end = nullptr;
            long v = std::strtol(*p, &end, 10);
            // Only codes that are positive whole numbers are kept, since the EPSG column is an
            // integer key.
            if (end && *end == '\0' && v > 0) codes.push_back({static_cast<int>(v), projected});
        }
        proj_string_list_destroy(list);
    }
    proj_context_destroy(ctx);
    std::sort(codes.begin(), codes.end(), [](const Code& a, const Code& b) { return a.epsg < b.epsg; });

    // PROJ serialises its database look-ups within one process, so the
    // systems are described by worker processes, each writing its share
    // into a file of its own.
    const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const std::string base = partDir + "/systems.";
    std::vector<pid_t> pids;
    for (unsigned k = 0; k < n; ++k) {
        pid_t pid = fork();
        // When a fork fails no more workers are started. Those already running are still waited
        // for below, and the short list of pids then marks the whole run as failed.
        if (pid < 0) break;
        if (pid == 0) {
            CPLPushErrorHandler(CPLQuietErrorHandler);
            PJ_CONTEXT* c = proj_context_create();
            proj_log_level(c, PJ_LOG_NONE);
            std::ofstream out(base + std::to_string(k), std::ios::binary | std::ios::trunc);
            // Worker k takes every n-th system from k on: with eight workers, number 3 takes 3,
            // 11, 19 and so on. The shares cover the list once without overlap, and every worker
            // gets a mix of low and high codes.
            for (size_t i = k; i < codes.size(); i += n) {
                CrsRow r = describe(codes[i].epsg, codes[i].projected, c);
                if (!r.ok) continue;
                out << r.epsg << kSep << r.projcs << kSep << r.geogcs << kSep << r.datum
                    << kSep << r.projection << kSep << r.trans << '\n';
            }
            // _exit() does not flush C++ streams, so the file must be closed first. The stream's
            // state after closing also covers a failed last write, and it decides the exit code.
            out.close();
            proj_context_destroy(c);
            // _exit() and not return: the child must not run on into the parent's code, nor run
            // the exit handlers it inherited.
            _exit(out ? 0 : 1);
        }
        pids.push_back(pid);
    }
    // All or nothing: one worker that is missing, killed or returns an error rejects every share,
    // as a catalogue with gaps would look complete.
    bool ok = pids.size() == n;
    for (pid_t pid : pids) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    std::vector<CrsRow> rows;
    // An empty list is the sign of failure, which main() turns into an error.
    if (!ok) return rows;
    for (unsigned k = 0; k < n; ++k) {
        std::ifstream in(base + std::to_string(k), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            size_t from = 0;
            for (size_t at; (at = line.find(kSep, from)) != std::string::npos; from = at + 1) f.push_back(line.substr(from, at - from));
            // The last field has no separator after it, so the loop leaves it over. Empty fields
            // are kept, which is why a geographic system, having no projection, still gives six.
            f.push_back(line.substr(from));
            if (f.size() != 6) return {};
            CrsRow r;
            r.epsg = std::atoi(f[0].c_str());
            r.projcs = f[1]; r.geogcs = f[2]; r.datum = f[3]; r.projection = f[4]; r.trans = f[5];
            r.ok = true;
            rows.push_back(std::move(r));
        }
    }
    // Each file is in EPSG order, but the shares interleave, so the joined list has to be sorted
    // again.
    std::sort(rows.begin(), rows.end(), [](const CrsRow& a, const CrsRow& b) { return a.epsg < b.epsg; });
    return rows;
}

// Raster formats, position for position with the raster open dialog's list:
// GDAL driver and whether the format holds elevations.
struct RasterSource { const char* driver; bool terrain; };
// The index ties each entry to RasterFormatFilter(). main() checks only the number of entries, so
// a change of order in one list must be made in the other by hand.
const RasterSource kRaster[] = {
    {"AAIGrid", true},   {"CEOS", false},     {"SAR_CEOS", false}, {"DIPEx", false},
    {"DTED", true},      {"ENVI", false},     {"FAST", false},     {"LAN", false},
    {"HFA", false},      {"ECW", false},      {"JP2ECW", false},   {"EHdr", true},
    {"GTiff", false},    {"GMT", true},       {"GIF", false},      {"HDF4Image", false},
    {"RST", false},      {"ILWIS", false},    {"IDA", false},      {"JDEM", true},
    {"JPEG", false},     {"JP2OpenJPEG", false}, {"Leveller", true}, {"BMP", false},
    {"MrSID", false},    {"NITF", false},     {"PCIDSK", false},   {"PCRaster", false},
    {"PNG", false},      {"RMF", false},      {"SDTS", false},     {"SGI", false},
    {"DOQ2", false},     {"DOQ1", false},     {"USGSDEM", true},   {"MFF", false},
    {"BT", true},        {"XPM", false},
};

// True when the driver writes a small one-band raster in the simplest pixel
// type it takes and GDAL reads the file back: the road gdal_translate takes.
bool writesRaster(GDALDriverH drv, const std::string& path) {
    const char* type = orv::simplestRasterType(drv);
    GDALDriverH mem = GDALGetDriverByName("MEM");
    if (!mem) return false;
    GDALDatasetH src = GDALCreate(mem, "", 121, 121, 1, GDALGetDataTypeByName(type), nullptr);
    if (!src) return false;
    // The origin is 22 east, 41 north and a cell is 1/121 degree, so the 121 cells each way cover
    // 22 to 23 east and 40 to 41 north. This gives drivers that insist on georeferencing a valid
    // position.
    double gt[6] = {22.0, 1.0 / 121, 0.0, 41.0, 0.0, -1.0 / 121};
    GDALSetGeoTransform(src, gt);
    GDALSetProjection(src, SRS_WKT_WGS84_LAT_LONG);
    GDALFillRaster(GDALGetRasterBand(src, 1), 5.0, 0.0);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // FALSE lets the driver make a near copy where it cannot keep everything exactly.
    GDALDatasetH out = GDALCreateCopy(drv, path.c_str(), src, FALSE, nullptr, nullptr, nullptr);
    bool ok = out != nullptr;
    if (out) {
        // Some drivers write their data only when the dataset is closed. The error state is
        // cleared first, so that a failure seen afterwards comes from the close.
        CPLErrorReset();
        GDALClose(out);
        ok = CPLGetLastErrorType() < CE_Failure;
    }
    GDALClose(src);
    // The output was closed above, so this opens the finished file from disk. The width is
    // compared; pixel values are not.
    if (ok) {
        GDALDatasetH back = GDALOpen(path.c_str(), GA_ReadOnly);
        ok = back && GDALGetRasterXSize(back) == 121;
        if (back) GDALClose(back);
    }
    CPLPopErrorHandler();
    return ok;
}

// gpsbabel's name of each GPS format, position for position with the GPS
// open dialog's list.
const char* const kGps[] = {
    "cambridge", "cst", "cetus", "coastexp", "csv", "compegps", "copilot", "coto", "axim_gpb", "an1",
    "gpl", "saroute", "xmap", "xmap2006", "xmapwpt", "easygps", "igc", "gpssim", "fugawi", "garmin301",
    "glogbook", "gdb", "mapsource", "garmin_txt", "pcx", "garmin_poi", "gtrnctr", "geo", "gcdb", "geonet",
    "geoniche", "kml", "gpilots", "gtm", "arc", "gpsdrive", "gpsdrivetrack", "gpsman", "gpspilot", "gpsutil",
    "gpx", "hiketech", "holux", "hsandv", "html", "ignrando", "ktf2", "kwf2", "psitrex", "lowranceusr",
    "maggeo", "mapsend", "magnav", "magellanx", "magellan", "magellan", "mapconverter", "mxf", "msroute", "msroute",
    "s_and_t", "bcr", "psp", "tpg", "tpo2", "tpo3", "navicache", "nmn4", "dna", "netstumbler",
    "nima", "nmea", "ozi", "palmdoc", "pathaway", "quovadis", "cup", "sportsim", "stmsdf", "stmwpp",
    "openoffice", "text", "tomtom", "tmpro", "dmtlog", "tiger", "unicsv", "vcard", "vitosmt", "wfff",
    "wbt-bin", "wbt",
};

// Capability flags of the installed gpsbabel's file formats.
std::map<std::string, std::string> installedGpsFormats(const std::string& gpsbabel, const std::string& dir) {
    const std::string listing = dir + "/formats.txt";
    orv::RunResult rr = orv::WriteRunBat(dir, {orv::ToolCommand{gpsbabel, {"-^3"}, listing}}, orv::Preamble::Short);
    if (!rr.ok) {
        std::fprintf(stderr, "makecatalogue: %s; GPS formats get no capabilities\n", rr.message.c_str());
        // A failed gpsbabel run does not stop the build. With an empty map, main() gives each GPS
        // format the flags "------", which is "No" in all four capability columns.
        return {};
    }
    std::ifstream in(listing, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return orv::gpsbabelFileFormats(text.str());
}

// Owns one SQLite connection for as long as the object lives. Errors are thrown as runtime_error
// with SQLite's own message, which main() catches to drop the unfinished file.
class Db {
public:
    explicit Db(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail("open");
    }
    ~Db() { sqlite3_close(db_); }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied and released before fail(), because fail() throws and nothing
            // after it would run.
            std::string e = err ? err : "";
            sqlite3_free(err);
            fail(e);
        }
    }
    // Inserts rows through one prepared statement; every value is bound.
    void insert(const char* sql, const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& numeric) {
        // numeric says for each column whether the text is bound as an integer, so it needs an
        // entry for every value of a row. Each row needs as many values as the statement has
        // placeholders.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) fail(sql);
        for (const auto& row : rows) {
            // A statement that has been stepped must be reset before new values can be bound; on
            // the first row this does nothing.
            sqlite3_reset(st);
            for (size_t i = 0; i < row.size(); ++i) {
                // SQLite counts parameters from 1.
                int col = static_cast<int>(i) + 1;
                if (numeric[i]) sqlite3_bind_int(st, col, std::atoi(row[i].c_str()));
                else sqlite3_bind_text(st, col, row[i].c_str(), -1, SQLITE_TRANSIENT);
            }
            if (sqlite3_step(st) != SQLITE_DONE) fail(sql);
        }
        sqlite3_finalize(st);
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error(what + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
};

} // namespace

// Returns 2 for a wrong call, 1 for a failed build and 0 once the catalogue is in place. All rows
// are gathered in memory before the database is opened.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: makecatalogue OUTPUT [GPSBABEL]\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string gpsbabel = argc > 2 ? argv[2] : "gpsbabel";
    GDALAllRegister();

    const auto& rasterList = orv::RasterFormatFilter();
    const auto& gpsList = orv::GpsFormatFilter();
    static_assert(sizeof kRaster / sizeof kRaster[0] == 38, "one raster driver per open-dialog entry");
    static_assert(sizeof kGps / sizeof kGps[0] == 92, "one gpsbabel format per open-dialog entry");
    // The static_asserts cover the tables here, this test the lists from the other module. The
    // loops below index the tables by list position, so a longer list would read past their end.
    if (rasterList.size() != 38 || gpsList.size() != 92) {
        std::fprintf(stderr, "makecatalogue: format lists changed length\n");
        return 1;
    }

    std::error_code tec;
    std::string tmpl = (fs::temp_directory_path(tec) / "makecatalogue-XXXXXX").string();
    // mkdtemp() replaces the X characters in the string itself, so the real folder name is known
    // only after this call.
    if (tec || !mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "makecatalogue: cannot make a work folder\n");
        return 1;
    }
    const std::string work = tmpl;
    // Removes the work folder on every return from main(). The workers leave through _exit(), so
    // their copies of this object are not destroyed and cannot delete the folder while others
    // still use it.
    struct Cleanup {
        std::string dir;
        ~Cleanup() { std::error_code ec; fs::remove_all(dir, ec); }
    } cleanup{work};

    std::vector<CrsRow> systems = epsgSystems(work);
    // Zero systems also stands for a failed worker or an unreadable share, since epsgSystems()
    // returns an empty list for those.
    if (systems.empty() || systems.size() > 32767) {
        std::fprintf(stderr, "makecatalogue: %zu coordinate systems (1 to 32767 expected)\n", systems.size());
        return 1;
    }

    std::vector<std::vector<std::string>> projRows, epsgRows, rasterRows, gpsRows;
    // Both tables get one row per system under the same EPSG number, so names and PROJ.4 form can
    // be joined on it.
    for (const auto& s : systems) {
        // PROJCS1, the second name the matching may compare, is kept empty.
        projRows.push_back({std::to_string(s.epsg), s.projcs, "", s.geogcs, s.datum, s.projection});
        epsgRows.push_back({std::to_string(s.epsg), s.trans});
    }
    for (size_t i = 0; i < rasterList.size(); ++i) {
        const auto& e = rasterList[i];
        GDALDriverH drv = GDALGetDriverByName(kRaster[i].driver);
        // Tried only when GDAL has the driver. The result shows in the R_W column: empty without a
        // driver, "Read" when the trial fails and "Read/Write" when it succeeds.
        bool writes = drv && writesRaster(drv, work + "/raster." + e.ext);
        // A driver that can only copy a finished dataset passes the trial but lacks this
        // capability, so it gets "Read/Write" with warp "0".
        bool create = writes && GDALGetMetadataItem(drv, GDAL_DCAP_CREATE, nullptr);
        bool int16 = writes && orv::rasterCreationTypes(drv).count("Int16");
        std::string rw = !drv ? "" : writes ? "Read/Write" : "Read";
        rasterRows.push_back({std::to_string(e.key), kRaster[i].driver, e.name, e.ext, rw,
                              kRaster[i].terrain ? "1" : "0", create ? "1" : "0", int16 ? "1" : "0"});
    }
    auto caps = installedGpsFormats(gpsbabel, work);
    for (size_t i = 0; i < gpsList.size(); ++i) {
        const auto& e = gpsList[i];
        auto it = caps.find(kGps[i]);
        std::string f = it == caps.end() ? "------" : it->second;
        auto yes = [](bool b) { return std::string(b ? "Yes" : "No"); };
        // The flags are three read and write pairs. "rw----" gives "Yes" for WWrite, "No" for
        // TWrite and RWrite, and "Yes" for Readable, as reading any one kind is enough.
        bool read = f[0] == 'r' || f[2] == 'r' || f[4] == 'r';
        gpsRows.push_back({std::to_string(e.key), kGps[i], e.name, e.ext, yes(f[1] == 'w'), yes(f[3] == 'w'),
                           yes(f[5] == 'w'), yes(read)});
    }

    // The database is built beside the target, so the final rename stays within one folder. Until
    // then an existing catalogue remains untouched.
    const std::string tmp = out + ".part";
    std::error_code ec;
    // A file left by an interrupted run would already hold the tables and make CREATE TABLE fail.
    fs::remove(tmp, ec);
    try {
        Db db(tmp);
        // Journal and syncing only protect a database against a crash, and this file is thrown
        // away if anything fails. One transaction around all the inserts spares a commit for each
        // row.
        db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;");
        db.exec("CREATE TABLE Proj (EPSG INTEGER PRIMARY KEY, PROJCS TEXT NOT NULL COLLATE NOCASE,"
                " PROJCS1 TEXT NOT NULL COLLATE NOCASE, GEOGCS TEXT NOT NULL COLLATE NOCASE,"
                " DATUM TEXT NOT NULL COLLATE NOCASE, PROJECTION TEXT NOT NULL COLLATE NOCASE);"
                "CREATE VIEW Projections AS SELECT EPSG, PROJCS, PROJCS1, GEOGCS, DATUM, PROJECTION FROM Proj;"
                "CREATE TABLE EPSG (EPSG INTEGER PRIMARY KEY, Trans TEXT NOT NULL);"
                "CREATE TABLE Raster (\"key\" INTEGER PRIMARY KEY, Driver TEXT NOT NULL COLLATE NOCASE,"
                " Description TEXT NOT NULL COLLATE NOCASE, Ext TEXT NOT NULL COLLATE NOCASE,"
                " R_W TEXT NOT NULL COLLATE NOCASE, Terrian TEXT NOT NULL, warp TEXT NOT NULL, Int16 TEXT NOT NULL);"
                "CREATE TABLE GPx (id INTEGER PRIMARY KEY, command TEXT NOT NULL COLLATE NOCASE,"
                " \"File Format\" TEXT NOT NULL COLLATE NOCASE, extension TEXT NOT NULL COLLATE NOCASE,"
                " WWrite TEXT NOT NULL COLLATE NOCASE, TWrite TEXT NOT NULL COLLATE NOCASE,"
                " RWrite TEXT NOT NULL COLLATE NOCASE, Readable TEXT NOT NULL COLLATE NOCASE);");
        // The VALUES lists name no columns, so the order of the values in each row must match the
        // CREATE TABLE statements above. Only the first column, the key, is bound as a number.
        db.insert("INSERT INTO Proj VALUES (?,?,?,?,?,?)", projRows, {true, false, false, false, false, false});
        db.insert("INSERT INTO EPSG VALUES (?,?)", epsgRows, {true, false});
        db.insert("INSERT INTO Raster VALUES (?,?,?,?,?,?,?,?)", rasterRows,
                  {true, false, false, false, false, false, false, false});
        db.insert("INSERT INTO GPx VALUES (?,?,?,?,?,?,?,?)", gpsRows,
                  {true, false, false, false, false, false, false, false});
        db.exec("COMMIT;");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "makecatalogue: %s\n", e.what());
        // The Db object was destroyed when the exception left the try block, so the file is
        // already closed here.
        fs::remove(tmp, ec);
        return 1;
    }
    // Reached only after the commit and after Db has closed the file at the end of the try block,
    // so the renamed file is complete.
    fs::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "makecatalogue: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("makecatalogue: %s: %zu coordinate systems\n", out.c_str(), systems.size());
    return 0;
}

#include "pointdbload.h"

#include "common/numtext.h"
#include "common/paths.h"

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

// mdbtools' header needs glib's declarations first.
#include <glib.h>
#include <mdbtools.h>
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orv {

namespace {

constexpr int kErrMissingTable = 3078;  // the table named is not in the file
constexpr int kErrCannotOpen = 3051;    // the file cannot be opened as such a table
constexpr int kErrDamaged = 3049;       // the file is damaged

// Database values: double quotes removed, blanks at both ends trimmed.
std::string cleanValue(std::string v) {
    v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
    size_t b = v.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    size_t e = v.find_last_not_of(' ');
    return v.substr(b, e - b + 1);
}

void fail(LoadedTable& t, int number, const std::string& text) {
    t.ok = false;
    t.errorNumber = number;
    t.error = text;
}

void setColumns(LoadedTable& t, size_t n) {
    t.hasColumns = true;
    t.headers.clear();
    for (size_t c = 0; c < n; ++c) t.headers.push_back(colName(c));
}

// Asks for one of the names; an unknown answer is the missing-table error.
// Returns false (with result set) when the load ends here.
bool chooseTable(const DatabaseLoadRequest& req, const std::vector<std::string>& names, std::string& chosen,
                 DatabaseLoadResult& res) {
    if (!req.askTable || !req.askTable(names, chosen) || chosen.empty()) {
        res.cancelled = true;
        return false;
    }
    if (std::find(names.begin(), names.end(), chosen) == names.end()) {
        fail(res.table, kErrMissingTable, "The selected table does not exits!");
        return false;
    }
    return true;
}

// ---- Access, through libmdb ----

DatabaseLoadResult loadAccess(const DatabaseLoadRequest& req) {
    DatabaseLoadResult res;
    MdbHandle* mdb = mdb_open(req.path.c_str(), MDB_NOFLAGS);
    if (!mdb) {
        fail(res.table, kErrCannotOpen, "The file " + req.path + " cannot be opened as an Access database.");
        return res;
    }
    // Dates in one fixed form, not the user's locale.
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb, "%Y-%m-%d");
    std::vector<std::string> names;
    if (mdb_read_catalog(mdb, MDB_TABLE)) {
        for (guint i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry)) names.push_back(entry->object_name);
        }
    }
    std::string chosen;
    if (!chooseTable(req, names, chosen, res)) {
        mdb_close(mdb);
        return res;
    }
    MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>(chosen.c_str()), MDB_TABLE);
    if (!table) {
        fail(res.table, kErrMissingTable, "The selected table does not exits!");
        mdb_close(mdb);
        return res;
    }
    mdb_read_columns(table);
    mdb_rewind_table(table);
    const size_t n = table->num_cols;
    std::vector<std::vector<char>> bound(n, std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lens(n, 0);
    for (size_t c = 0; c < n; ++c) mdb_bind_column(table, int(c) + 1, bound[c].data(), &lens[c]);
    setColumns(res.table, n);
    while (mdb_fetch_row(table)) {
        std::vector<std::string> row(n);
        for (size_t c = 0; c < n; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            // Long binary data is no text for a point table.
            if (lens[c] <= 0 || col->col_type == MDB_OLE) continue;
            row[c] = cleanValue(std::string(bound[c].data(), strnlen(bound[c].data(), bound[c].size())));
        }
        res.table.rows.push_back(std::move(row));
    }
    mdb_free_tabledef(table);
    mdb_close(mdb);
    res.table.ok = true;
    return res;
}

// ---- dBASE and Excel, through GDAL ----

std::string fieldText(OGRFeature& f, int i) {
    if (!f.IsFieldSetAndNotNull(i)) return "";
    switch (f.GetFieldDefnRef(i)->GetType()) {
    case OFTReal: return fmtG15(f.GetFieldAsDouble(i));
    case OFTInteger:
    case OFTInteger64: return std::to_string(f.GetFieldAsInteger64(i));
    default: return f.GetFieldAsString(i);
    }
}

void readLayer(OGRLayer& layer, LoadedTable& t) {
    const size_t n = size_t(layer.GetLayerDefn()->GetFieldCount());
    setColumns(t, n);
    layer.ResetReading();
    for (auto& feat : layer) {
        std::vector<std::string> row(n);
        for (size_t c = 0; c < n; ++c) row[c] = cleanValue(fieldText(*feat, int(c)));
        t.rows.push_back(std::move(row));
    }
    t.ok = true;
}

DatabaseLoadResult loadDbase(const DatabaseLoadRequest& req) {
    DatabaseLoadResult res;
    GDALAllRegister();
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(req.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    if (!ds || ds->GetLayerCount() < 1) {
        fail(res.table, kErrCannotOpen, "The file " + req.path + " cannot be opened as a dBASE table.");
        return res;
    }
    readLayer(*ds->GetLayer(0), res.table);
    return res;
}

DatabaseLoadResult loadWorkbook(const DatabaseLoadRequest& req) {
    DatabaseLoadResult res;
    GDALAllRegister();
    // The first row holds the names; every cell is read as the text it shows.
    for (const char* k : {"OGR_XLSX_HEADERS", "OGR_XLS_HEADERS"}) CPLSetThreadLocalConfigOption(k, "FORCE");
    for (const char* k : {"OGR_XLSX_FIELD_TYPES", "OGR_XLS_FIELD_TYPES"}) CPLSetThreadLocalConfigOption(k, "STRING");
    const char* const drivers[] = {"XLSX", "XLS", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(req.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    if (!ds) {
        fail(res.table, kErrCannotOpen, "The file " + req.path + " cannot be opened as a workbook.");
    } else {
        std::vector<std::string> names;
        for (int i = 0; i < ds->GetLayerCount(); ++i) names.push_back(ds->GetLayer(i)->GetName());
        std::string chosen;
        if (chooseTable(req, names, chosen, res)) readLayer(*ds->GetLayerByName(chosen.c_str()), res.table);
    }
    for (const char* k : {"OGR_XLSX_HEADERS", "OGR_XLS_HEADERS", "OGR_XLSX_FIELD_TYPES", "OGR_XLS_FIELD_TYPES"})
        CPLSetThreadLocalConfigOption(k, nullptr);
    return res;
}

// ---- Paradox, through pxlib in a child process ----

// The record bytes each field type takes; blob fields hold 10 bytes of
// reference after an inline part.
bool fieldLengthFits(const pxfield_t& f) {
    switch (f.px_ftype) {
    case pxfAlpha:
    case pxfBytes: return f.px_flen >= 1 && f.px_flen <= 255;
    case pxfShort: return f.px_flen == 2;
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc: return f.px_flen == 4;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp: return f.px_flen == 8;
    case pxfLogical: return f.px_flen == 1;
    case pxfBCD: return f.px_flen == 17;
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic: return f.px_flen >= 10 && f.px_flen <= 265;
    default: return false;
    }
}

std::string gregorian(long days) {
    int y = 0, m = 0, d = 0;
    PX_SdnToGregorian(days + 1721425L, &y, &m, &d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string timeOfDay(long ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60);
    return buf;
}

std::string paradoxValue(pxdoc_t* doc, const pxfield_t& f, char* data) {
    switch (f.px_ftype) {
    case pxfAlpha: {
        char* v = nullptr;
        if (PX_get_data_alpha(doc, data, f.px_flen, &v) > 0 && v) return v;
        return "";
    }
    case pxfShort: {
        short v = 0;
        return PX_get_data_short(doc, data, f.px_flen, &v) > 0 ? std::to_string(v) : "";
    }
    case pxfLong:
    case pxfAutoInc: {
        long v = 0;
        return PX_get_data_long(doc, data, f.px_flen, &v) > 0 ? std::to_string(v) : "";
    }
    case pxfCurrency:
    case pxfNumber: {
        double v = 0;
        return PX_get_data_double(doc, data, f.px_flen, &v) > 0 ? fmtG15(v) : "";
    }
    case pxfDate: {
        long v = 0;
        return PX_get_data_long(doc, data, f.px_flen, &v) > 0 ? gregorian(v) : "";
    }
    case pxfTime: {
        long v = 0;
        return PX_get_data_long(doc, data, f.px_flen, &v) > 0 ? timeOfDay(v) : "";
    }
    case pxfTimestamp: {
        double v = 0;
        if (PX_get_data_double(doc, data, f.px_flen, &v) <= 0) return "";
        long long ms = (long long)v;
        return gregorian(long(ms / 86400000LL)) + " " + timeOfDay(long(ms % 86400000LL));
    }
    case pxfLogical: {
        char v = 0;
        return PX_get_data_byte(doc, data, f.px_flen, &v) > 0 ? (v ? "True" : "False") : "";
    }
    case pxfBCD: {
        char* v = nullptr;
        if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), f.px_fdc, &v) > 0 && v) return v;
        return "";
    }
    default: return ""; // bytes and blobs are no text for a point table
    }
}

// Runs in the child: reads the table and writes it to fd as "T<columns>\n"
// followed by every cell as its byte length, a blank and its bytes; or as
// "E<message>" for a table it refuses. Never returns.
void paradoxChild(const std::string& path, int fd) {
    auto out = [fd](const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            ssize_t w = ::write(fd, s.data() + off, s.size() - off);
            if (w <= 0) ::_exit(3);
            off += size_t(w);
        }
    };
    auto refuse = [&](const std::string& why) {
        out("E" + why);
        ::_exit(2);
    };
    PX_boot();
    pxdoc_t* doc = PX_new2([](pxdoc_t*, int, const char*, void*) {}, nullptr, nullptr, nullptr);
    if (!doc || PX_open_file(doc, path.c_str()) < 0) refuse("The file " + path + " cannot be opened as a Paradox table.");
    const int n = PX_get_num_fields(doc);
    pxfield_t* fields = PX_get_fields(doc);
    if (n <= 0 || !fields) refuse("The Paradox table " + path + " has no fields.");
    int recordSize = 0;
    for (int i = 0; i < n; ++i) {
        if (!fieldLengthFits(fields[i]))
            refuse("The Paradox table " + path + " is damaged: the field " + std::to_string(i + 1) +
                   " has a length that does not fit its type.");
        recordSize += fields[i].px_flen;
    }
    PX_set_targetencoding(doc, "UTF-8");
    const int records = PX_get_num_records(doc);
    std::vector<char> data(size_t(recordSize) + 16);
    std::string buf = "T" + std::to_string(n) + "\n";
    for (int r = 0; r < records; ++r) {
        if (!PX_get_record(doc, r, data.data())) refuse("The Paradox table " + path + " is damaged: record " +
                                                       std::to_string(r + 1) + " cannot be read.");
        int offset = 0;
        for (int i = 0; i < n; ++i) {
            std::string v = paradoxValue(doc, fields[i], data.data() + offset);
            offset += fields[i].px_flen;
            // One cell a record of its own: length, blank, bytes.
            buf += std::to_string(v.size()) + " " + v;
        }
        if (buf.size() > (1 << 16)) {
            out(buf);
            buf.clear();
        }
    }
    out(buf);
    ::_exit(0);
}

DatabaseLoadResult loadParadox(const DatabaseLoadRequest& req, int timeLimitMs) {
    DatabaseLoadResult res;
    int fds[2];
    if (::pipe(fds) != 0) {
        fail(res.table, kErrCannotOpen, std::string("Cannot start the Paradox reader: ") + std::strerror(errno));
        return res;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        paradoxChild(req.path, fds[1]);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        fail(res.table, kErrCannotOpen, std::string("Cannot start the Paradox reader: ") + std::strerror(errno));
        return res;
    }
    std::string text;
    bool timedOut = false;
    int waited = 0;
    char chunk[65536];
    while (true) {
        pollfd p{fds[0], POLLIN, 0};
        int pr = ::poll(&p, 1, 100);
        if (pr > 0) {
            ssize_t got = ::read(fds[0], chunk, sizeof chunk);
            if (got > 0) {
                text.append(chunk, size_t(got));
                continue;
            }
            if (got == 0) break;
            if (errno == EINTR) continue;
            break;
        }
        waited += 100;
        if (waited >= timeLimitMs) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        fail(res.table, kErrDamaged, "The Paradox table " + req.path + " could not be read in time; it may be damaged.");
        return res;
    }
    if (!text.empty() && text[0] == 'E') {
        fail(res.table, kErrDamaged, text.substr(1));
        return res;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty() || text[0] != 'T') {
        fail(res.table, kErrDamaged, "The Paradox table " + req.path + " is damaged and cannot be read.");
        return res;
    }
    size_t nl = text.find('\n');
    const size_t n = size_t(std::strtoul(text.c_str() + 1, nullptr, 10));
    setColumns(res.table, n);
    size_t pos = nl + 1;
    std::vector<std::string> row;
    while (pos < text.size()) {
        size_t sp = text.find(' ', pos);
        if (sp == std::string::npos) break;
        size_t len = size_t(std::strtoull(text.c_str() + pos, nullptr, 10));
        if (sp + 1 + len > text.size()) break;
        row.push_back(cleanValue(text.substr(sp + 1, len)));
        pos = sp + 1 + len;
        if (row.size() == n) {
            res.table.rows.push_back(std::move(row));
            row.clear();
        }
    }
    res.table.ok = true;
    return res;
}

} // namespace

DatabaseLoadResult loadDatabaseTable(const DatabaseLoadRequest& req) {
    if (!FileExists(req.path)) {
        DatabaseLoadResult r;
        fail(r.table, 3044, "The file " + req.path + " does not exist.");
        return r;
    }
    switch (req.filterPosition) {
    case 1: return loadAccess(req);
    case 4:
    case 5:
    case 6: return loadDbase(req);
    case 7: return loadWorkbook(req);
    case 8: return loadParadox(req, req.timeLimitMs);
    default: {
        DatabaseLoadResult r;
        fail(r.table, kErrCannotOpen, "No database reader for this entry.");
        return r;
    }
    }
}

} // namespace orv

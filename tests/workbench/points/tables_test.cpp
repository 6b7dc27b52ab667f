// Point tables from databases and workbooks, and the point table's export,
// each checked by an independent reader (mdb-export, GDAL, Python, xmllint,
// sqlite3).
#include "testutil.h"
#include "workbench/points/pointdbload.h"
#include "workbench/points/tableexport.h"
#include "workbench/points/xmlreader.h"
#include "workbench/points/xmltable.h"
#include "common/numtext.h"

#include <xlsxwriter.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
extern "C" {
#include <paradox.h>
}

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>

using namespace orv;

namespace {

const char* const kAccessFixture = "access/DateTestDatabase.mdb";

// Splits CSV text as RFC 4180 reads it (for the mdb-export referee).
std::vector<std::vector<std::string>> parseCsv(const std::string& t) {
    std::vector<std::vector<std::string>> rows(1);
    std::string cur;
    bool quoted = false, any = false;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (quoted) {
            if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') cur += '"', ++i;
            else if (c == '"') quoted = false;
            else cur += c;
        } else if (c == '"') quoted = any = true;
        else if (c == ',') rows.back().push_back(cur), cur.clear();
        else if (c == '\n') {
            rows.back().push_back(cur), cur.clear();
            rows.emplace_back();
        } else if (c != '\r') cur += c, any = true;
    }
    if (!cur.empty() || !rows.back().empty()) rows.back().push_back(cur);
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

std::string stripQuotesTrim(std::string v) {
    v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
    size_t b = v.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return v.substr(b, v.find_last_not_of(' ') - b + 1);
}

DatabaseLoadRequest request(int filter, const std::string& path, std::string answer,
                            std::vector<std::string>* offered = nullptr) {
    DatabaseLoadRequest r;
    r.filterPosition = filter;
    r.path = path;
    r.askTable = [answer, offered](const std::vector<std::string>& names, std::string& chosen) {
        if (offered) *offered = names;
        chosen = answer;
        return true;
    };
    return r;
}

// A Paradox table written with pxlib itself: the three records below, again
// and again up to the count.
void writeParadox(const std::string& path, int records = 3) {
    PX_boot();
    pxdoc_t* doc = PX_new();
    // pxlib owns the field list and its names once the file is created.
    auto* fields = static_cast<pxfield_t*>(std::malloc(3 * sizeof(pxfield_t)));
    fields[0] = {strdup("Name"), pxfAlpha, 20, 0};
    fields[1] = {strdup("X"), pxfNumber, 8, 0};
    fields[2] = {strdup("Count"), pxfShort, 2, 0};
    ASSERT_GE(PX_create_file(doc, fields, 3, path.c_str(), pxfFileTypNonIndexDB), 0);
    PX_set_parameter(doc, "codepage", "1252");
    const char* names[3] = {"Ath\xEDna", "Wien", "Z\xFCrich"}; // Windows-1252 bytes
    for (int r = 0; r < records; ++r) {
        const int i = r % 3;
        char rec[30] = {0};
        PX_put_data_alpha(doc, rec, 20, const_cast<char*>(names[i]));
        PX_put_data_double(doc, rec + 20, 8, 10.5 + i);
        PX_put_data_short(doc, rec + 28, 2, short(i + 1));
        ASSERT_GE(PX_put_record(doc, rec), 0);
    }
    PX_close(doc);
    PX_delete(doc);
}

// The header of a dBASE III table of these fields, code page 1252.
struct DbaseField {
    const char* name;
    char type;
    int len, dec;
};
std::string dbaseHeader(unsigned records, const std::vector<DbaseField>& fields) {
    std::string h(32, '\0');
    h[0] = 0x03;
    h[1] = 124, h[2] = 1, h[3] = 1;
    for (int i = 0; i < 4; ++i) h[4 + i] = char(records >> (8 * i) & 0xFF);
    const unsigned headerLength = unsigned(32 + 32 * fields.size() + 1);
    unsigned recordLength = 1;
    for (const DbaseField& f : fields) recordLength += unsigned(f.len);
    h[8] = char(headerLength & 0xFF), h[9] = char(headerLength >> 8);
    h[10] = char(recordLength & 0xFF), h[11] = char(recordLength >> 8);
    h[29] = char(0x57);
    for (const DbaseField& f : fields) {
        std::string d(32, '\0');
        std::memcpy(&d[0], f.name, std::strlen(f.name));
        d[11] = f.type, d[16] = char(f.len), d[17] = char(f.dec);
        h += d;
    }
    return h + "\r";
}

// A dBASE III table made byte by byte: fields NAME (C 10) and X (N 8.2),
// four records of which the second is deleted.
void writeDbase(const std::string& path) {
    std::string bytes = dbaseHeader(4, {{"NAME", 'C', 10, 0}, {"X", 'N', 8, 2}});
    auto rec = [](char flag, const std::string& name, const std::string& x) {
        std::string r(1, flag);
        r += name + std::string(10 - name.size(), ' ');
        r += std::string(8 - x.size(), ' ') + x;
        return r;
    };
    bytes += rec(' ', "Ath\xEDna", "1.50") + rec('*', "Gone", "9.00") + rec(' ', "Wien", "-2.25") +
             rec(' ', "Z\xFCrich", "0.00") + "\x1A";
    orvtest::writeFile(path, bytes);
}

CellTable sampleGrid() {
    return {{"id", "a b", "x\"y", "a b", ""},
            {"A, B", "say \"hi\"", "two\nlines", "A & <B>", "Athína"},
            {"12.5", "-3", "", "0", "12 30 45E"}};
}

int sh(const std::string& script, std::string* out = nullptr) { return orvtest::runProgram({"/bin/sh", "-c", script}, out); }

std::string q(const std::string& s) { return "'" + s + "'"; }

} // namespace

TEST(TableLoad, AccessOffersUserTablesAndMatchesMdbExport) {
    ORV_NEED_FIXTURE(kAccess, kAccessFixture);
    std::vector<std::string> offered;
    DatabaseLoadResult r = loadDatabaseTable(request(1, kAccess, "DateTest", &offered));
    ASSERT_TRUE(r.table.ok) << r.table.error;
    EXPECT_EQ(offered, std::vector<std::string>{"DateTest"});

    std::string csv;
    ASSERT_EQ(orvtest::runProgram({"mdb-export", "-D", "%Y-%m-%d", "-T", "%Y-%m-%d %H:%M:%S", kAccess, "DateTest"}, &csv), 0);
    auto ref = parseCsv(csv);
    ASSERT_EQ(ref.size(), r.table.rows.size() + 1);
    EXPECT_EQ(r.table.headers.size(), ref[0].size());
    EXPECT_EQ(r.table.headers[0], "Col0");
    for (size_t i = 0; i < r.table.rows.size(); ++i)
        for (size_t c = 0; c < ref[i + 1].size(); ++c)
            EXPECT_EQ(r.table.rows[i][c], stripQuotesTrim(ref[i + 1][c])) << "row " << i << " col " << c;

    // The table prompt takes the name in any case, as the database engine
    // does (in ASCII: a Turkish user's "DATETEST" is still the table).
    for (const char* typed : {"datetest", "DATETEST"}) {
        DatabaseLoadResult other = loadDatabaseTable(request(1, kAccess, typed));
        ASSERT_TRUE(other.table.ok) << typed << ": " << other.table.error;
        EXPECT_EQ(other.table.rows, r.table.rows) << typed;
    }

    DatabaseLoadResult missing = loadDatabaseTable(request(1, kAccess, "NoSuchTable"));
    EXPECT_FALSE(missing.table.ok);
    EXPECT_EQ(missing.table.errorNumber, 3078);
    EXPECT_EQ(missing.table.error, "The selected table does not exits!");

    DatabaseLoadResult cancelled = loadDatabaseTable(request(1, kAccess, ""));
    EXPECT_TRUE(cancelled.cancelled);
}

// libmdb crashes, or allocates without end, on these one-byte damages; the
// file is read in a child process, so the load ends with a message naming
// it and the next good file loads.
TEST(TableLoad, DamagedAccessFilesAreRefusedAndTheNextGoodFileLoads) {
    ORV_NEED_FIXTURE(kAccess, kAccessFixture);
    orvtest::TempDir dir;
    const std::string good = orvtest::readFile(kAccess);
    struct {
        const char* what;
        size_t offset;
        char from, to;
    } flips[] = {
        {"row map read out of bounds", 0x12037, 0x00, 0x29},
        {"catalogue properties allocate without end", 0x115AF, 0x0A, 0x00},
    };
    for (const auto& f : flips) {
        SCOPED_TRACE(f.what);
        ASSERT_GT(good.size(), f.offset);
        ASSERT_EQ(good[f.offset], f.from);
        std::string bytes = good;
        bytes[f.offset] = f.to;
        const std::string path = dir.file("bad.mdb");
        orvtest::writeFile(path, bytes);
        DatabaseLoadResult bad = loadDatabaseTable(request(1, path, "DateTest"));
        EXPECT_FALSE(bad.table.ok);
        EXPECT_FALSE(bad.cancelled);
        EXPECT_NE(bad.table.error.find(path), std::string::npos) << bad.table.error;
        EXPECT_TRUE(bad.table.rows.empty());

        DatabaseLoadResult next = loadDatabaseTable(request(1, kAccess, "DateTest"));
        ASSERT_TRUE(next.table.ok) << next.table.error;
        EXPECT_FALSE(next.table.rows.empty());
    }
}

// A catalogue page that is no table definition: the file is damaged, not
// one without tables.
TEST(TableLoad, AnUnreadableAccessCatalogueIsDamage) {
    ORV_NEED_FIXTURE(kAccess, kAccessFixture);
    orvtest::TempDir dir;
    std::string bytes = orvtest::readFile(kAccess);
    const size_t catalogue = 2 * 4096;   // the system objects' table definition
    ASSERT_GT(bytes.size(), catalogue);
    ASSERT_EQ(bytes[catalogue], 0x02);
    bytes[catalogue] = 0x01;
    const std::string path = dir.file("nocat.mdb");
    orvtest::writeFile(path, bytes);
    std::vector<std::string> offered{"untouched"};
    DatabaseLoadResult r = loadDatabaseTable(request(1, path, "DateTest", &offered));
    EXPECT_FALSE(r.table.ok);
    EXPECT_EQ(r.table.errorNumber, 3049);
    EXPECT_NE(r.table.error.find(path + " is damaged: its list of tables cannot be read"), std::string::npos)
        << r.table.error;
    EXPECT_EQ(offered, std::vector<std::string>{"untouched"});   // no prompt
}

// Loads in this process; a reader child that comes back here instead of
// ending marks that (without allocating) and ends.
DatabaseLoadResult loadMarkingEscapes(const DatabaseLoadRequest& req, const std::string& marker) {
    const pid_t self = ::getpid();
    DatabaseLoadResult r = loadDatabaseTable(req);
    if (::getpid() != self) {
        ::close(::open(marker.c_str(), O_CREAT | O_WRONLY, 0600));
        ::_exit(0);
    }
    return r;
}

// A table claiming 65535 columns makes the reader ask for a gigabyte of
// buffers: the child runs out of memory and must end there, not unwind
// into this program as a second copy of it.
TEST(TableLoad, AReaderChildOutOfMemoryEndsThere) {
    ORV_NEED_FIXTURE(kAccess, kAccessFixture);
    orvtest::TempDir dir;
    std::string bytes = orvtest::readFile(kAccess);
    const size_t columns = 18 * 4096 + 45;   // DateTest's column count
    ASSERT_GT(bytes.size(), columns + 1);
    ASSERT_EQ(bytes[columns], 6);
    bytes[columns] = bytes[columns + 1] = '\xFF';
    const std::string path = dir.file("wide.mdb"), marker = dir.file("escaped");
    orvtest::writeFile(path, bytes);
    DatabaseLoadResult r = loadMarkingEscapes(request(1, path, "DateTest"), marker);
    EXPECT_FALSE(orvtest::fileExists(marker));
    EXPECT_FALSE(r.table.ok);
    EXPECT_NE(r.table.error.find(path + " is damaged"), std::string::npos) << r.table.error;
}

// The time limit and the byte cap hold while data flows; a refusal after
// the first 64 KiB of cells reaches this process with its own message.
TEST(TableLoad, ReaderChildrenStayWithinTheirLimits) {
    orvtest::TempDir dir;
    writeParadox(dir.file("pts.db"), 12000);
    const std::string whole = orvtest::readFile(dir.file("pts.db"));
    orvtest::writeFile(dir.file("cut.db"), whole.substr(0, whole.size() / 2));
    struct {
        const char* what;
        const char* file;
        int timeLimitMs;
        size_t maxBytes;
        const char* says;
    } cases[] = {
        {"no time at all", "pts.db", 0, size_t(256) << 20, "could not be read in time"},
        {"byte cap", "pts.db", 20000, 4096, "holds more data than a point table may take"},
        {"second half cut off", "cut.db", 20000, size_t(256) << 20, "is damaged: its header gives 12000 records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DatabaseLoadRequest req = request(8, dir.file(c.file), "");
        req.timeLimitMs = c.timeLimitMs;
        req.maxReadBytes = c.maxBytes;
        DatabaseLoadResult r = loadMarkingEscapes(req, dir.file("escaped"));
        EXPECT_FALSE(r.table.ok);
        EXPECT_TRUE(r.table.rows.empty());
        EXPECT_NE(r.table.error.find(c.says), std::string::npos) << r.table.error;
    }
    EXPECT_FALSE(orvtest::fileExists(dir.file("escaped")));
}

TEST(TableLoad, WorkbooksKeepTextAsTextAndDbaseSkipsDeletedRecords) {
    orvtest::TempDir dir;
    // .xlsx through GDAL's writer.
    {
        GDALAllRegister();
        GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("XLSX");
        ASSERT_NE(drv, nullptr);
        GDALDatasetUniquePtr ds(drv->Create(dir.file("pts.xlsx").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* l = ds->CreateLayer("Points", nullptr, wkbNone, nullptr);
        OGRFieldDefn lon("Lon", OFTString), lat("Lat", OFTString), n("N", OFTReal);
        l->CreateField(&lon), l->CreateField(&lat), l->CreateField(&n);
        OGRFeatureUniquePtr f(OGRFeature::CreateFeature(l->GetLayerDefn()));
        f->SetField(0, "12 30 45E"), f->SetField(1, "48 12 00N"), f->SetField(2, 2.5);
        ASSERT_EQ(l->CreateFeature(f.get()), OGRERR_NONE);
    }
    std::vector<std::string> offered;
    DatabaseLoadResult x = loadDatabaseTable(request(7, dir.file("pts.xlsx"), "Points", &offered));
    ASSERT_TRUE(x.table.ok) << x.table.error;
    EXPECT_EQ(offered, std::vector<std::string>{"Points"});
    ASSERT_EQ(x.table.rows.size(), 1u);
    EXPECT_EQ(x.table.rows[0], (std::vector<std::string>{"12 30 45E", "48 12 00N", "2.5"}));
    DatabaseLoadResult lower = loadDatabaseTable(request(7, dir.file("pts.xlsx"), "POINTS"));
    ASSERT_TRUE(lower.table.ok) << lower.table.error;
    EXPECT_EQ(lower.table.rows, x.table.rows);

    // .xls through Python's writer.
    const std::string py = "import xlwt\nwb = xlwt.Workbook()\nws = wb.add_sheet('Sheet1')\n"
                           "for c, v in enumerate(['Lon', 'Lat']): ws.write(0, c, v)\n"
                           "ws.write(1, 0, '12 30 45E'); ws.write(1, 1, 41.5)\nwb.save('" + dir.file("pts.xls") + "')\n";
    ASSERT_EQ(orvtest::runProgram({"/usr/bin/python3", "-c", py}), 0);
    DatabaseLoadResult xl = loadDatabaseTable(request(7, dir.file("pts.xls"), "Sheet1"));
    ASSERT_TRUE(xl.table.ok) << xl.table.error;
    ASSERT_EQ(xl.table.rows.size(), 1u);
    EXPECT_EQ(xl.table.rows[0][0], "12 30 45E");
    EXPECT_EQ(xl.table.rows[0][1], "41.5");

    writeDbase(dir.file("pts.dbf"));
    for (int filter : {4, 5, 6}) {
        DatabaseLoadResult d = loadDatabaseTable(request(filter, dir.file("pts.dbf"), ""));
        ASSERT_TRUE(d.table.ok) << d.table.error;
        EXPECT_EQ(d.table.headers, (std::vector<std::string>{"Col0", "Col1"}));
        ASSERT_EQ(d.table.rows.size(), 3u);
        EXPECT_EQ(d.table.rows[0], (std::vector<std::string>{"Athína", "1.5"}));
        EXPECT_EQ(d.table.rows[1], (std::vector<std::string>{"Wien", "-2.25"}));
        EXPECT_EQ(d.table.rows[2], (std::vector<std::string>{"Zürich", "0"}));
    }
}

// Date-times of an .xlsx workbook keep their time of day whatever the
// cell's number format says of it: a workbook written by libxlsxwriter with
// one column per format, a date-only cell, and a row left out between two.
TEST(TableLoad, WorkbookDateTimesKeepTheirTime) {
    orvtest::TempDir dir;
    const std::string path = dir.file("times.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Times");
    struct {
        const char* format;   // nullptr: built-in format 22 (m/d/yy h:mm)
        const char* at815;    // 2024-01-31 08:15:00
        const char* midnight; // 2024-01-31 00:00:00
    } columns[] = {
        {"yyyy-mm-dd h:mm:ss", "2024/01/31 08:15:00", "2024/01/31 00:00:00"},
        {"yyyy-mm-dd hh:mm", "2024/01/31 08:15:00", "2024/01/31 00:00:00"},
        {"yyyy-mm-dd", "2024/01/31 08:15:00", "2024/01/31"},
        {"d/m/yy h:mm AM/PM", "2024/01/31 08:15:00", "2024/01/31 00:00:00"},
        {"[$-409]mmmm d\\, yyyy;@", "2024/01/31 08:15:00", "2024/01/31"},
        {nullptr, "2024/01/31 08:15:00", "2024/01/31 00:00:00"},
        {"h:mm", "2024/01/31 08:15:00", "2024/01/31 00:00:00"},
        {"0.00", "45322.34375", "45322"},
    };
    lxw_datetime at815 = {2024, 1, 31, 8, 15, 0}, midnight = {2024, 1, 31, 0, 0, 0};
    lxw_col_t c = 0;
    for (const auto& col : columns) {
        lxw_format* f = workbook_add_format(wb);
        if (col.format) format_set_num_format(f, col.format);
        else format_set_num_format_index(f, 22);
        worksheet_write_string(ws, 0, c, "head", nullptr);
        worksheet_write_datetime(ws, 1, c, &at815, f);
        worksheet_write_datetime(ws, 3, c, &midnight, f);
        ++c;
    }
    // A time of day alone under a time format, and text beside the dates.
    lxw_format* hm = workbook_add_format(wb);
    format_set_num_format(hm, "h:mm");
    worksheet_write_number(ws, 1, c, 0.34375, hm);
    worksheet_write_string(ws, 3, c, "007", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    DatabaseLoadResult r = loadDatabaseTable(request(7, path, "Times"));
    ASSERT_TRUE(r.table.ok) << r.table.error;
    ASSERT_EQ(r.table.rows.size(), 3u);   // row 3 of the sheet is empty
    ASSERT_EQ(r.table.headers.size(), std::size(columns) + 1);
    for (size_t i = 0; i < std::size(columns); ++i) {
        SCOPED_TRACE(columns[i].format ? columns[i].format : "built-in 22");
        EXPECT_EQ(r.table.rows[0][i], columns[i].at815);
        EXPECT_EQ(r.table.rows[1][i], "");
        EXPECT_EQ(r.table.rows[2][i], columns[i].midnight);
    }
    EXPECT_EQ(r.table.rows[0].back(), "08:15:00");
    EXPECT_EQ(r.table.rows[2].back(), "007");

    // A workbook cut short is refused by name.
    const std::string bytes = orvtest::readFile(path);
    orvtest::writeFile(dir.file("cut.xlsx"), bytes.substr(0, bytes.size() / 2));
    DatabaseLoadResult cut = loadDatabaseTable(request(7, dir.file("cut.xlsx"), "Times"));
    EXPECT_FALSE(cut.table.ok);
    EXPECT_NE(cut.table.error.find(dir.file("cut.xlsx")), std::string::npos) << cut.table.error;
}

// Memo columns show the memo's text from the memo file beside the table,
// in each layout a dBASE table may have; a memo that cannot be read leaves
// its cell empty, and the notes name the column and the rows.
TEST(TableLoad, DbaseMemoColumnsShowTheirText) {
    // Records: a two-line memo in code page 1252, none, one over two blocks,
    // one past the end of the memo file.
    const std::string first = "Z\xFCrich\r\nzweite Zeile", second = std::string(600, 'x');
    auto table = [](unsigned char version) {
        std::string bytes = dbaseHeader(4, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}});
        bytes[0] = char(version);
        for (auto [name, block] : {std::pair{"a", "1"}, {"b", ""}, {"c", "3"}, {"d", "90"}})
            bytes += std::string(" ") + name + std::string(9, ' ') + std::string(10 - std::strlen(block), ' ') + block;
        return bytes + "\x1A";
    };
    auto pad = [](std::string b, size_t block) { return b + std::string((block - b.size() % block) % block, '\0'); };
    auto le = [](unsigned v, int n) { std::string b; for (int i = 0; i < n; ++i) b += char(v >> (8 * i) & 0xFF); return b; };
    auto be = [](unsigned v, int n) { std::string b; for (int i = n - 1; i >= 0; --i) b += char(v >> (8 * i) & 0xFF); return b; };
    // Memos at blocks 1 and 3 of 512 bytes (dBASE III) ...
    const std::string dbase3 = pad(le(5, 4), 512) + pad(first + "\x1A\x1A", 512) + std::string(512, '\0') +
                               pad(second + "\x1A\x1A", 512);
    // ... of 256 bytes with their lengths (dBASE IV) ...
    std::string dbase4 = pad(le(6, 4) + std::string(16, '\0') + le(256, 2), 256);
    const std::string mark("\xFF\xFF\x08\x00", 4);
    dbase4 += pad(mark + le(unsigned(first.size() + 8), 4) + first, 256) + std::string(256, '\0');
    dbase4 += pad(mark + le(unsigned(second.size() + 8), 4) + second, 768);
    // ... and of 256 bytes, big-endian, with their type (FoxPro).
    std::string fox = pad(be(6, 4) + std::string(2, '\0') + be(256, 2), 256);
    fox += pad(be(1, 4) + be(unsigned(first.size()), 4) + first, 256) + std::string(256, '\0');
    fox += pad(be(1, 4) + be(unsigned(second.size()), 4) + second, 768);
    struct {
        const char* what;
        unsigned char version;
        const char* memoName;   // nullptr: no memo file
        std::string memo;
    } cases[] = {
        {"dBASE III", 0x83, "pts.dbt", dbase3},
        {"dBASE IV", 0x8B, "pts.dbt", dbase4},
        {"FoxPro", 0xF5, "PTS.FPT", fox},
        {"memo file missing", 0x83, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orvtest::TempDir dir;
        orvtest::writeFile(dir.file("pts.dbf"), table(c.version));
        if (c.memoName) orvtest::writeFile(dir.file(c.memoName), c.memo);
        DatabaseLoadResult r = loadDatabaseTable(request(4, dir.file("pts.dbf"), ""));
        ASSERT_TRUE(r.table.ok) << r.table.error;
        ASSERT_EQ(r.table.rows.size(), 4u);
        EXPECT_EQ(r.table.rows[0][0], "a");
        EXPECT_EQ(r.table.rows[1][1], "");
        EXPECT_EQ(r.table.rows[3][1], "");
        ASSERT_EQ(r.table.notes.size(), 1u);
        EXPECT_NE(r.table.notes[0].find("Col1 (NOTE)"), std::string::npos) << r.table.notes[0];
        if (!c.memoName) {
            EXPECT_EQ(r.table.rows[0][1], "");
            EXPECT_EQ(r.table.rows[2][1], "");
            EXPECT_NE(r.table.notes[0].find("is missing"), std::string::npos) << r.table.notes[0];
            continue;
        }
        EXPECT_EQ(r.table.rows[0][1], "Z\xC3\xBCrich\r\nzweite Zeile");
        EXPECT_EQ(r.table.rows[2][1], second);
        EXPECT_NE(r.table.notes[0].find("1 memo of the column Col1 (NOTE) cannot be read from " + dir.file(c.memoName) +
                                        " (row 4)"),
                  std::string::npos)
            << r.table.notes[0];
    }
}

// GDAL reads what there is of a short table and stops without a word; a
// table that ends before its header says is refused whole.
TEST(TableLoad, TruncatedOrLyingDbaseTablesAreRefused) {
    orvtest::TempDir dir;
    writeDbase(dir.file("pts.dbf"));
    const std::string good = orvtest::readFile(dir.file("pts.dbf"));
    std::string lying = good;
    lying[10] = lying[11] = '\xFF';   // record length 65535
    struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"last record cut", good.substr(0, good.size() - 12), "is damaged: its header gives 4 records of 19 bytes"},
        {"record length 65535", lying, "is damaged: its header gives 4 records of 65535 bytes"},
        {"header cut", good.substr(0, 40), "cannot be opened as a dBASE table"},
    };
    const std::string path = dir.file("bad.dbf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orvtest::writeFile(path, c.bytes);
        DatabaseLoadResult r = loadDatabaseTable(request(4, path, ""));
        EXPECT_FALSE(r.table.ok);
        EXPECT_TRUE(r.table.rows.empty());
        EXPECT_NE(r.table.error.find(c.says), std::string::npos) << r.table.error;
        EXPECT_NE(r.table.error.find(path), std::string::npos) << r.table.error;
    }
    // Without its end-of-file mark the table is whole.
    orvtest::writeFile(path, good.substr(0, good.size() - 1));
    DatabaseLoadResult whole = loadDatabaseTable(request(4, path, ""));
    ASSERT_TRUE(whole.table.ok) << whole.table.error;
    EXPECT_EQ(whole.table.rows.size(), 3u);
}

// One one-byte field and a record past the cell limit (a 20 MB file): refused
// from its header, before a row is made.
TEST(TableLoad, DbaseTablesOverTheCellLimitAreRefused) {
    orvtest::TempDir dir;
    const size_t records = kMaxTableCells + 1;
    std::string body(2 * records, '7');
    for (size_t r = 0; r < records; ++r) body[2 * r] = ' ';
    const std::string path = dir.file("long.dbf");
    orvtest::writeFile(path, dbaseHeader(unsigned(records), {{"V", 'C', 1, 0}}) + body + "\x1A");
    DatabaseLoadResult r = loadDatabaseTable(request(4, path, ""));
    EXPECT_FALSE(r.table.ok);
    EXPECT_TRUE(r.table.rows.empty());
    EXPECT_NE(r.table.error.find("10000001 rows and 1 columns"), std::string::npos) << r.table.error;
}

TEST(TableLoad, ParadoxLoadsAndADamagedTableIsRefused) {
    orvtest::TempDir dir;
    writeParadox(dir.file("pts.db"));
    DatabaseLoadResult p = loadDatabaseTable(request(8, dir.file("pts.db"), ""));
    ASSERT_TRUE(p.table.ok) << p.table.error;
    ASSERT_EQ(p.table.rows.size(), 3u);
    EXPECT_EQ(p.table.rows[0], (std::vector<std::string>{"Athína", "10.5", "1"}));
    EXPECT_EQ(p.table.rows[2], (std::vector<std::string>{"Zürich", "12.5", "3"}));

    // The short field's length (type 3, length 2) patched to 7.
    std::string bytes = orvtest::readFile(dir.file("pts.db"));
    size_t at = bytes.find(std::string("\x03\x02", 2), 0x58);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1] = 7;
    orvtest::writeFile(dir.file("bad.db"), bytes);
    DatabaseLoadResult bad = loadDatabaseTable(request(8, dir.file("bad.db"), ""));
    EXPECT_FALSE(bad.table.ok);
    EXPECT_NE(bad.table.error.find("damaged"), std::string::npos) << bad.table.error;

    // Cut inside its records: the header still promises three, which the
    // file no longer holds. Cut in the block's unused end, it holds them all.
    const std::string whole = orvtest::readFile(dir.file("pts.db"));
    ASSERT_EQ(whole.size(), 4096u);
    struct {
        size_t keep;
        bool loads;
    } cuts[] = {{2070, false}, {2100, false}, {2120, false}, {2144, true}};
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.keep);
        orvtest::writeFile(dir.file("cut.db"), whole.substr(0, c.keep));
        DatabaseLoadResult cut = loadDatabaseTable(request(8, dir.file("cut.db"), ""));
        EXPECT_EQ(cut.table.ok, c.loads) << cut.table.error;
        if (c.loads) {
            EXPECT_EQ(cut.table.rows, p.table.rows);
            continue;
        }
        EXPECT_TRUE(cut.table.rows.empty());
        EXPECT_NE(cut.table.error.find("The Paradox table " + dir.file("cut.db") + " is damaged"), std::string::npos)
            << cut.table.error;
    }

    orvtest::writeFile(dir.file("junk.db"), std::string(4096, '\x7f'));
    DatabaseLoadResult junk = loadDatabaseTable(request(8, dir.file("junk.db"), ""));
    EXPECT_FALSE(junk.table.ok);
}

TEST(TableExport, EveryFormatReadsBackWithAnIndependentReader) {
    orvtest::TempDir dir;
    const CellTable g = sampleGrid();
    HtmlPageOptions html;
    html.title = "Points <1>";
    html.titleFont = "Comic Sans MS";
    html.headerFont = "Arial";
    html.titleSize = "4";
    html.headerSize = "3";
    html.border = "Yes";
    for (const char* name : {"t.csv", "t.xml", "t.html", "t.xlsx", "t.sqlite"}) {
        ExportChoice k = exportKindOf(dir.file(name));
        ASSERT_NE(k.kind, ExportKind::None) << name;
        ExportResult r = exportGrid(k.kind, dir.file(name), g, html);
        ASSERT_TRUE(r.ok) << name << ": " << r.error;
    }
    std::string out;
    // CSV: exact cells through Python's csv reader.
    ASSERT_EQ(sh("/usr/bin/python3 -c 'import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")))))' " +
                     q(dir.file("t.csv")),
                 &out),
              0);
    EXPECT_NE(out.find("[\"A, B\", \"say \\\"hi\\\"\", \"two\\nlines\", \"A & <B>\", \"Ath\\u00edna\"]"), std::string::npos) << out;
    // A plain grid stays plain.
    EXPECT_EQ(csvText({{"x", "y"}, {"1", "2"}}), "x,y\r\n1,2\r\n");

    // XML: well-formed, the value found by XPath, and read back into the same grid.
    EXPECT_EQ(sh("xmllint --noout " + q(dir.file("t.xml"))), 0);
    ASSERT_EQ(sh("xmllint --xpath 'string(/Points_Database/record[1]/*[4])' " + q(dir.file("t.xml")), &out), 0);
    EXPECT_EQ(out.substr(0, out.find_last_not_of('\n') + 1), "A & <B>");
    clsXMLParser parser;
    ASSERT_TRUE(parser.Parse(dir.file("t.xml")));
    XmlTableLayout back = layoutXmlTable(*parser.ParentNode());
    ASSERT_EQ(back.table.rows.size(), 2u);
    EXPECT_EQ(back.table.rows[0], g[1]);
    EXPECT_EQ(xmlElementNames({"Longitude (X In)", "", "id", "id", "1st", "Ok_name"}),
              (std::vector<std::string>{"Longitude__X_In_", "Col1", "id", "id_2", "_1st", "Ok_name"}));

    // HTML: no parser errors; the texts and colours as a browser reads them.
    EXPECT_EQ(sh("xmllint --html --noout " + q(dir.file("t.html")) + " 2>&1 | grep -c . | grep -qx 0"), 0);
    const std::string pyHtml =
        "import sys\nfrom html.parser import HTMLParser\nclass P(HTMLParser):\n"
        "  def __init__(s): super().__init__(); s.t=[]; s.c=set(); s.f=set()\n"
        "  def handle_data(s, d):\n    d=d.strip()\n    if d: s.t.append(d)\n"
        "  def handle_starttag(s, tag, a):\n    a=dict(a)\n    if tag=='font': s.c.add(a.get('color')); s.f.add(a.get('face'))\n"
        "p=P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "print('|'.join(p.t)); print(' '.join(sorted(p.c))); print('|'.join(sorted(p.f)))\n";
    ASSERT_EQ(orvtest::runProgram({"/usr/bin/python3", "-c", pyHtml, dir.file("t.html")}, &out), 0);
    EXPECT_NE(out.find("A, B|say \"hi\"|two\nlines|A & <B>|Athína"), std::string::npos) << out;
    EXPECT_NE(out.find("#404040"), std::string::npos);
    EXPECT_NE(out.find("Comic Sans MS"), std::string::npos);

    // Workbook: GDAL reads texts and numbers; the header row is bold.
    {
        CPLSetThreadLocalConfigOption("OGR_XLSX_HEADERS", "FORCE");
        // The sheet is read when first asked for, so the option stays set until then.
        GDALAllRegister();
        GDALDatasetUniquePtr ds(GDALDataset::Open(dir.file("t.xlsx").c_str(), GDAL_OF_VECTOR));
        ASSERT_TRUE(ds);
        OGRLayer* l = ds->GetLayer(0);
        OGRFeatureDefn* d = l->GetLayerDefn();
        EXPECT_STREQ(d->GetFieldDefn(2)->GetNameRef(), "x\"y");
        OGRFeatureUniquePtr f1(l->GetNextFeature()), f2(l->GetNextFeature());
        ASSERT_TRUE(f1 && f2);
        EXPECT_STREQ(f1->GetFieldAsString(3), "A & <B>");
        EXPECT_STREQ(f1->GetFieldAsString(4), "Athína");
        EXPECT_EQ(d->GetFieldDefn(0)->GetType(), OFTString);  // "A, B" above 12.5
        EXPECT_EQ(d->GetFieldDefn(1)->GetType(), OFTString);
        EXPECT_DOUBLE_EQ(f2->GetFieldAsDouble(0), 12.5);
        CPLSetThreadLocalConfigOption("OGR_XLSX_HEADERS", nullptr);
    }
    ASSERT_EQ(sh("unzip -p " + q(dir.file("t.xlsx")) + " xl/styles.xml", &out), 0);
    EXPECT_NE(out.find("<b/>"), std::string::npos);

    // Database: sqlite3 sees the table with unique, quoted column names.
    ASSERT_EQ(orvtest::runProgram({"sqlite3", "-header", "-separator", "|", dir.file("t.sqlite"),
                                   "select * from PointsTable order by id"},
                                  &out),
              0);
    EXPECT_EQ(out.substr(0, out.find('\n')), "id|id_2|a_b|x\"y|a_b_2|Col4");
    EXPECT_NE(out.find("1|A, B|say \"hi\"|two\nlines|A & <B>|Athína"), std::string::npos) << out;
}

// A workbook cell is a number only when its text is a plain decimal that
// reads back as the same text; every other cell keeps its text. Read back
// from the sheet's XML with Python's zip and XML readers: for each cell its
// type ("n" or "s") and what it holds.
TEST(TableExport, WorkbookCellsAreNumbersOnlyWhenTheyReadBackTheSame) {
    struct {
        const char* text;
        bool number;
    } cases[] = {
        {"12.5", true},   {"-3", true},    {"0", true},     {"0.1", true},   {"0.0001", true},
        {"123456789012345", true},         {"-807124.5", true},
        // The general format shows these with an exponent, which the point
        // tab's cell reader refuses: decimal degrees near 0 stay text.
        {"0.00001", false}, {"0.00000898315284119521", false}, {"-0.000000000722808483646712", false},
        {"1000000000000000", false},
        {"007", false},   {"1.50", false}, {"1e3", false},  {"-0", false},   {".5", false},
        {"5.", false},    {"+5", false},   {"1,5", false},  {" 12", false},  {"12 ", false},
        {"1234567890123456789", false},    {"1234567890123456", false},      {"0.30000000000000004", false},
        {"inf", false},   {"nan", false},  {"12 30 45E", false},
    };
    CellTable g = {{"value"}};
    for (const auto& c : cases) g.push_back({c.text});
    orvtest::TempDir dir;
    const std::string path = dir.file("cells.xlsx");
    ASSERT_TRUE(exportGrid(ExportKind::Excel, path, g).ok);
    const std::string py =
        "import sys, zipfile, xml.etree.ElementTree as E\n"
        "ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "shared = [''.join(t.text or '' for t in si.iter('{%s}t' % ns['m']))\n"
        "          for si in E.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns)]\n"
        "for c in E.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}c' % ns['m']):\n"
        "    v = c.find('m:v', ns).text\n"
        "    if c.get('t') == 's': print('s' + shared[int(v)])\n"
        "    else: print('n' + repr(float(v)))\n";
    std::string out;
    ASSERT_EQ(orvtest::runProgram({"/usr/bin/python3", "-c", py, path}, &out), 0);
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(out.substr(at, nl - at));
    ASSERT_EQ(lines.size(), std::size(cases) + 1) << out;
    EXPECT_EQ(lines[0], "svalue");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string text = cases[i].text;
        SCOPED_TRACE("\"" + text + "\"");
        const std::string& got = lines[i + 1];
        if (!cases[i].number) {
            EXPECT_EQ(got, "s" + text);
            continue;
        }
        ASSERT_EQ(got.substr(0, 1), "n");
        EXPECT_EQ(orvtest::toNumber(got.substr(1)), orvtest::toNumber(text));
    }
    // The point tab loads the workbook back with every cell as it was (its
    // reader drops the blanks around a text).
    const DatabaseLoadResult back = loadDatabaseTable(request(7, path, "Sheet1"));
    ASSERT_TRUE(back.table.ok) << back.table.error;
    ASSERT_EQ(back.table.rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_FALSE(back.table.rows[i].empty()) << cases[i].text;
        EXPECT_EQ(back.table.rows[i][0], orv::trim(cases[i].text));
    }
}

// Every writer works in a private folder: a file of the user's at any name
// beside the target is left alone, and nothing of the work stays.
TEST(TableExport, ExportsTouchNoOtherFileOfTheFolder) {
    orvtest::TempDir dir;
    HtmlPageOptions html;
    html.title = html.titleFont = html.headerFont = html.border = "x";
    for (const char* name : {"t.csv", "t.xml", "t.html", "t.xlsx", "t.sqlite"}) {
        SCOPED_TRACE(name);
        const std::string target = dir.file(name), beside = target + ".orvtmp";
        orvtest::writeFile(beside, "the user's own file");
        ASSERT_TRUE(exportGrid(exportKindOf(target).kind, target, sampleGrid(), html).ok);
        EXPECT_TRUE(orvtest::fileExists(target));
        EXPECT_EQ(orvtest::readFile(beside), "the user's own file");
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".orv-work-"), std::string::npos) << e.path();
}

// With the disk full every writer fails naming the file it could not
// write, and the file already there stays as it was.
TEST(TableExport, AFullDiskFailsEveryExportNamingTheFile) {
    orvtest::TempDir dir;
    CellTable grid = {{"id", "x", "y"}};
    for (int i = 0; i < 20000; ++i) grid.push_back({std::to_string(i), std::to_string(i) + ".5", "a point"});
    HtmlPageOptions html;
    html.title = html.titleFont = html.headerFont = html.border = "x";
    for (const char* name : {"t.csv", "t.xml", "t.html", "t.xlsx", "t.sqlite"}) {
        SCOPED_TRACE(name);
        const std::string target = dir.file(name);
        orvtest::writeFile(target, "the user's own file");
        ExportResult r;
        {
            orvtest::FileSizeLimit full(64 * 1024);
            r = exportGrid(exportKindOf(target).kind, target, grid, html);
        }
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind("Cannot write " + target, 0), 0u) << r.error;
        EXPECT_EQ(orvtest::readFile(target), "the user's own file");
    }
    EXPECT_EQ(orvtest::listDir(dir.path()), (std::vector<std::string>{"t.csv", "t.html", "t.sqlite", "t.xlsx", "t.xml"}));
}

// An export into a folder that cannot be written says why, in the system's
// words: a folder that is missing, a file where the folder should be, and
// a folder the user may not write into (tried as the user nobody when the
// test runs as root, who may write anywhere).
TEST(TableExport, AFolderThatCannotBeWrittenGivesTheSystemsReason) {
    orvtest::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    orvtest::writeFile(dir.file("plain"), "a file");
    std::filesystem::create_directories(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    HtmlPageOptions html;
    html.title = html.titleFont = html.headerFont = html.border = "x";
    struct Case {
        const char* folder;
        int code;
    } cases[] = {{"missing", ENOENT}, {"plain", ENOTDIR}, {"locked", EACCES}};
    for (const Case& c : cases) {
        for (const char* name : {"t.csv", "t.xml", "t.html", "t.xlsx", "t.sqlite"}) {
            SCOPED_TRACE(std::string(c.folder) + "/" + name);
            const std::string target = dir.file(std::string(c.folder) + "/" + name);
            const bool asNobody = c.code == EACCES && ::geteuid() == 0;
            if (asNobody && ::seteuid(65534) != 0) GTEST_SKIP() << "cannot act as the user nobody";
            const ExportResult r = exportGrid(exportKindOf(target).kind, target, sampleGrid(), html);
            if (asNobody) ASSERT_EQ(::seteuid(0), 0);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, "Cannot write " + target + ": " + std::strerror(c.code));
        }
    }
    EXPECT_TRUE(orvtest::listDir(dir.file("locked")).empty());
}

TEST(TableExport, RefusedAndFailedExportsLeaveTheOldFile) {
    orvtest::TempDir dir;
    // Every name no writer takes is refused with a reason; the unknown ones
    // are told what can be written.
    for (const char* name : {"a.txt", "a", "a.mdb", "a.xls"}) {
        const ExportChoice c = exportKindOf(name);
        EXPECT_EQ(c.kind, ExportKind::None) << name;
        EXPECT_FALSE(c.refusal.empty()) << name;
    }
    EXPECT_NE(exportKindOf("a.txt").refusal.find("\".txt\" cannot be written"), std::string::npos);
    EXPECT_NE(exportKindOf("a").refusal.find(".xlsx, .csv, .html, .htm, .xml, .sqlite or .sqlite3"), std::string::npos);
    EXPECT_EQ(exportKindOf("A.XML").kind, ExportKind::Xml);
    EXPECT_EQ(exportKindOf("a.htm").kind, ExportKind::Html);

    const std::string old = "the user's own file";
    // A font size that is no number stops the page before anything is written.
    orvtest::writeFile(dir.file("p.html"), old);
    HtmlPageOptions bad;
    bad.title = bad.titleFont = bad.headerFont = bad.border = "x";
    bad.titleSize = "big";
    bad.headerSize = "3";
    EXPECT_FALSE(exportGrid(ExportKind::Html, dir.file("p.html"), sampleGrid(), bad).ok);
    EXPECT_EQ(orvtest::readFile(dir.file("p.html")), old);
    // A cell longer than a workbook cell may be.
    orvtest::writeFile(dir.file("p.xlsx"), old);
    CellTable big = {{"a"}, {std::string(40000, 'x')}};
    ExportResult r = exportGrid(ExportKind::Excel, dir.file("p.xlsx"), big);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("Cannot write " + dir.file("p.xlsx") + ": row 1, column 1: ", 0), 0u) << r.error;
    EXPECT_EQ(orvtest::readFile(dir.file("p.xlsx")), old);
    EXPECT_FALSE(orvtest::fileExists(dir.file("p.xlsx.orvtmp")));
    // An unwritable folder.
    EXPECT_FALSE(exportGrid(ExportKind::Csv, dir.file("no/such/folder/p.csv"), sampleGrid()).ok);
}

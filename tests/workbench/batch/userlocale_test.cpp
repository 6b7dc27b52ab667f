// The program runs in the user's locale: a decimal comma (de_DE, fr_FR) or a
// Turkish "I" (tr_TR) must reach no number and no name the program writes,
// reads or compares. These tests run in whatever locale the suite is started
// with, through roads where the libraries inside the program (libmdb,
// libxlsxwriter, GDAL) and the program's own comparisons meet numbers and
// names; under C they pass trivially, under de_DE.UTF-8 and tr_TR.UTF-8 they
// find the places that follow the locale.
#include "workbench/batch/demcontour.h"
#include "workbench/batch/gpsjobs.h"
#include "workbench/batch/vectorbatch.h"
#include "workbench/batch/vectorjobs.h"
#include "workbench/points/pointdbload.h"
#include "workbench/points/pointtranslate.h"
#include "workbench/points/tableexport.h"
#include "catalogue/catalogue.h"
#include "catalogue/formats.h"
#include "vectorkml/gpsopen.h"

#include "testutil.h"
#include "vector_fixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <sstream>

using namespace orv;
using namespace orv::wb;

namespace {

// The fixture's Access table with its first two columns turned into a
// Single and a Double column: row i holds 13.25 + i and 52.5 + i / 8. No
// program on Linux writes an Access file; the table definition's column
// types and the rows' fixed fields are patched in a copy (JET4 pages of
// 4096 bytes). Returns the rows patched, 0 when the layout is not found.
int accessWithNumbers(const std::string& fixture, const std::string& out) {
    std::string db = orvtest::readFile(fixture);
    const size_t page = 4096;
    const std::u16string idName = u"IDCol";
    const std::string idUtf16(reinterpret_cast<const char*>(idName.data()), idName.size() * 2);
    auto u16 = [&](size_t at) { return size_t(uint8_t(db[at])) | size_t(uint8_t(db[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    size_t tdef = 0;
    for (size_t p = 1; p < db.size() / page && !tdef; ++p)
        if (db[p * page] == 2 && db[p * page + 1] == 1 && db.substr(p * page, page).find(idUtf16) != std::string::npos)
            tdef = p;
    if (!tdef) return 0;
    // Column entries of 25 bytes follow the real indexes; the type comes first.
    const size_t columns = tdef * page + 63 + u32(tdef * page + 0x33) * 12;
    if (db[columns] != 4 || db[columns + 25] != 8) return 0;   // Long Integer, Date/Time
    db[columns] = 6;                                           // Single
    db[columns + 25] = 7;                                      // Double
    int patched = 0;
    for (size_t p = 1; p < db.size() / page; ++p) {
        const size_t b = p * page;
        if (db[b] != 1 || db[b + 1] != 1 || u32(b + 4) != tdef) continue;
        for (size_t i = 0; i < u16(b + 12); ++i) {
            const size_t at = u16(b + 14 + 2 * i);
            if (at & 0xC000) continue;   // deleted or moved rows
            const float single = 13.25f + float(patched);
            const double dbl = 52.5 + patched / 8.0;
            std::memcpy(&db[b + at + 2], &single, 4);
            std::memcpy(&db[b + at + 6], &dbl, 8);
            ++patched;
        }
    }
    orvtest::writeFile(out, db);
    return patched;
}

CellTable gridOf(const LoadedTable& t) {
    CellTable g{gridHeaders(t)};
    for (auto row : t.rows) {
        row.resize(g[0].size());
        g.push_back(row);
    }
    return g;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// While it lives, every category of the C library's locale is the
// environment's, as Qt leaves it before the program's start-up keeps
// numbers and ASCII letters sound: the program's own code must be right
// without that.
class WholeUserLocale {
public:
    WholeUserLocale() : saved_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, ""); }
    ~WholeUserLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

// The point tab's road over an Access table with Single and Double columns:
// the load gives mdb-export's numbers, every row translates, and the five
// exports (named in capitals) carry the numbers with "." and the columns
// under unique names, read back by independent readers.
void pointTableRoad(const std::string& mdb) {
    DatabaseLoadRequest req;
    req.filterPosition = 1;
    req.path = mdb;
    req.askTable = [](const std::vector<std::string>&, std::string& chosen) {
        chosen = "DateTest";
        return true;
    };
    const DatabaseLoadResult loaded = loadDatabaseTable(req);
    ASSERT_TRUE(loaded.table.ok) << loaded.table.error;
    std::string csv;
    ASSERT_EQ(orvtest::runProgram({"mdb-export", "-H", "-d", "|", mdb, "DateTest"}, &csv), 0);
    const std::vector<std::string> ref = linesOf(csv);
    ASSERT_GE(ref.size(), 6u);
    ASSERT_EQ(loaded.table.rows.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const std::string numbers = ref[i].substr(0, ref[i].find('|', ref[i].find('|') + 1));
        EXPECT_EQ(loaded.table.rows[i][0] + "|" + loaded.table.rows[i][1], numbers) << "row " << i;
    }

    PointTableRequest tr;
    tr.srcDef = "+proj=longlat +datum=WGS84 +no_defs";
    tr.dstDef = "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs";
    tr.cells = gridOf(loaded.table);
    tr.mapping = {"Col0", "Col1", "Col6", "Col7"};
    const PointTableResult run = translatePointTable(tr);
    EXPECT_EQ(run.message, tableSummary(6, 0));

    CellTable grid = tr.cells;
    grid[0][0] = "ID";   // a header the database's own record number column meets
    grid[1][6] = "-0.0167864";
    orvtest::TempDir dir;
    for (const char* name : {"pts.XLSX", "pts.CSV", "pts.HTML", "pts.XML", "pts.SQLITE"}) {
        SCOPED_TRACE(name);
        const ExportChoice kind = exportKindOf(name);
        ASSERT_NE(kind.kind, ExportKind::None) << kind.refusal;
        const ExportResult e = exportGrid(kind.kind, dir.file(name), grid);
        ASSERT_TRUE(e.ok) << e.error;
        const std::string bytes = orvtest::readFile(dir.file(name));
        EXPECT_EQ(bytes.find("13,25"), std::string::npos);
    }
    // The workbook's numbers and column widths as Python's own reader takes
    // them: float() refuses a decimal comma.
    const std::string py =
        "import sys, zipfile, xml.etree.ElementTree as E\n"
        "m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
        "s = E.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))\n"
        "for c in s.iter(m + 'c'):\n"
        "    if c.get('t') != 's' and c.find(m + 'v') is not None: print(c.get('r'), float(c.find(m + 'v').text))\n"
        "for c in s.iter(m + 'col'): print('width', float(c.get('width')))\n";
    std::string out;
    ASSERT_EQ(orvtest::runProgram({"/usr/bin/python3", "-c", py, dir.file("pts.XLSX")}, &out), 0) << out;
    EXPECT_NE(out.find("A2 13.25\n"), std::string::npos) << out;
    EXPECT_NE(out.find("B7 53.125\n"), std::string::npos) << out;
    EXPECT_NE(out.find("G2 -0.0167864\n"), std::string::npos) << out;
    EXPECT_NE(out.find("width "), std::string::npos) << out;
    ASSERT_EQ(orvtest::runProgram({"sqlite3", "-header", "-separator", "|", dir.file("pts.SQLITE"),
                                   "select id, ID_2, Col1 from PointsTable order by id limit 1"},
                                  &out),
              0);
    EXPECT_EQ(out, "id|ID_2|Col1\n1|13.25|52.5\n");
}

// Names the program compares without regard to case, on the batch tabs and
// the GPS open: each is taken in ASCII.
void namesRoad() {
    orvtest::TempDir dir;
    DemContourRequest dem;
    dem.input = dir.file("dem.tif");
    orvtest::makeGeoTiff(dem.input, 8, 8, 1, 10, 50, 0.01, 0.01, 4326);
    dem.output = dir.file("Output/dem.shp");
    dem.interval = "1";
    for (const char* reserved : {"id", "ID", "Id"}) {
        dem.attribute = reserved;
        EXPECT_EQ(planDemContour(dem).message, kDemReservedAttribute) << reserved;
    }

    const FormatFilterEntry* igc = nullptr;
    for (const auto& e : GpsFormatFilter())
        if (e.text.find("IGC") != std::string::npos) igc = &e;
    ASSERT_NE(igc, nullptr);
    EXPECT_TRUE(fitsPatterns(*igc, "/d/FLIGHT.IGC"));

    orvtest::writeFile(dir.file("TRIP.GPX"),
                       "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"52.5\" lon=\"13.25\"><name>A</name></wpt></gpx>\n");
    const std::vector<GpsTarget> targets = gpsTargets(Catalogue());
    const int mif = int(targets.size() - 1);
    const GpsAddResult a = makeGpsJob(dir.file("TRIP.GPX"), 41, targets[size_t(mif)].text, mif, targets);
    ASSERT_TRUE(a.ok) << a.message;
    EXPECT_EQ(a.job.outputs, std::vector<std::string>{dir.file("Output/TRIP_wpt.mif")});
}

} // namespace

// The roads as the program takes them: with the start-up's set-up.
TEST(UserLocale, PointTableAndNamesInTheSuitesLocale) {
    ORV_NEED_FIXTURE(access, "access/DateTestDatabase.mdb");
    orvtest::TempDir dir;
    ASSERT_EQ(accessWithNumbers(access, dir.file("numbers.mdb")), 6);
    pointTableRoad(dir.file("numbers.mdb"));
    namesRoad();
}

// The same roads need no start-up: the program's own comparisons are in
// ASCII and its library calls that print numbers set their own numbers.
TEST(UserLocale, PointTableAndNamesInTheWholeUserLocale) {
    ORV_NEED_FIXTURE(access, "access/DateTestDatabase.mdb");
    orvtest::TempDir dir;
    ASSERT_EQ(accessWithNumbers(access, dir.file("numbers.mdb")), 6);
    const WholeUserLocale whole;
    pointTableRoad(dir.file("numbers.mdb"));
    namesRoad();
}

// A MapInfo file named in capitals on the vector tab: GDAL inside the
// program finds its features in every locale.
TEST(UserLocale, CapitalMapInfoNameOnTheVectorTab) {
    orvtest::TempDir dir;
    orvtest::makeRoads(dir.file("roads.shp"));
    orvtest::TempDir made;
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "MapInfo File", "-dsco", "FORMAT=MIF", made.file("r.mif"),
                                   dir.file("roads.shp")}),
              0);
    std::filesystem::rename(made.file("r.mif"), dir.file("ROADS.MIF"));
    std::filesystem::rename(made.file("r.mid"), dir.file("ROADS.MID"));
    VectorAddChoices c;
    c.path = dir.file("ROADS.MIF");
    c.sourceEpsg = "32633";
    c.targetEpsg = "4326";
    c.combo1Text = "ESRI Shape (*.SHP)";
    c.geometry = "Line String";
    const VectorJob job = makeVectorJob(c);
    VectorBatchSettings settings;
    settings.drovikPath = std::string(ORV_BIN_DIR) + "/Drovik";
    const JobResult r = runVectorJob(job, settings);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(orvtest::layerFacts(job.output).features, 3) << job.output;
}

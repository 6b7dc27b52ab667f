/*
 * Tests the translation of points between two coordinate definitions, first one point at a time
 * and then as whole tables, with the cs2cs program as the independent reference for many of the
 * numbers. Most definitions come from the test catalogue by EPSG code; a few broken ones are typed
 * in place to provoke refusals. The table tests load a text file or build the cells by hand, put
 * the header row first in the request, map columns and then compare states, counts, log lines and
 * output texts. Results are often fed back in as input, so the written texts must also be
 * readable.
 */
#include "workbench/points/pointtranslate.h"
#include "workbench/points/textloader.h"
#include "catalogue/catalogue.h"
#include "common/numtext.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace orv;

namespace {

// A missing code is reported with EXPECT because an ASSERT cannot be used in a function that
// returns a value. The caller then goes on with an empty definition, which a translator refuses.
std::string def(int epsg) {
    Catalogue cat(ORV_TEST_CATALOGUE);
    auto t = cat.epsgTrans(epsg);
    EXPECT_TRUE(t.has_value()) << "catalogue has no definition for " << epsg;
    return t ? *t : std::string();
}

// cs2cs on the same two definitions, z = 1 as the translation passes it.
std::pair<double, double> cs2cs(const std::string& src, const std::string& dst, double x, double y) {
    // The second "sh" fills $0, so the numbers land in $1 and $2; after the shift "$@" holds just
    // the definitions. Twelve decimals keep the printed reference finer than the 1e-9 tolerance
    // used for degrees.
    std::vector<std::string> argv = {"sh", "-c", "x=$1; y=$2; shift 2; echo \"$x $y 1\" | cs2cs -f %.12f \"$@\"",
                                     "sh", orvtest::numText(x), orvtest::numText(y)};
    // Each definition is split at blanks because cs2cs wants every parameter as an argument of its
    // own; "+to" marks where the target begins.
    std::istringstream a(src), b(dst);
    for (std::string t; a >> t;) argv.push_back(t);
    argv.push_back("+to");
    for (std::string t; b >> t;) argv.push_back(t);
    std::string out;
    EXPECT_EQ(orvtest::runProgram(argv, &out), 0);
    std::istringstream in(out);
    // If cs2cs prints nothing, both values stay NAN, and a comparison with NAN fails in
    // EXPECT_NEAR instead of passing by chance. The z that follows is left unread.
    double ox = NAN, oy = NAN;
    in >> ox >> oy;
    return {ox, oy};
}

} // namespace

// The catalogue's own definitions, there and back, against cs2cs; one input
// written in DMS and one in DM.
TEST(PointTranslation, MatchesCs2csOnCatalogueDefinitions) {
    struct Case {
        int target;
        std::string inX, inY;   // as typed (geographic source)
        // 23 42 36 is 23 + 42/60 + 36/3600 = 23.71, and 1 30.6W is -(1 + 30.6/60) = -1.51. cs2cs
        // gets these degrees while the translator gets the typed texts, so a misread angle shows
        // up as a difference.
        double lon, lat;        // the same in degrees
    } cases[] = {
        {32633, "15.5", "48.2", 15.5, 48.2},
        {2100, "23 42 36E", "37 58 12N", 23.71, 37.97},   // DMS
        {27700, "1 30.6W", "52 30.3N", -1.51, 52.505},    // DM
    };
    const std::string wgs = def(4326);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string proj = def(c.target);
        const PointTranslator there(wgs, proj);
        ASSERT_TRUE(there.ok()) << there.error();
        const PointOutput fwd = there.translateText(c.inX, c.inY, AngleNotation::DD);
        ASSERT_TRUE(fwd.ok) << fwd.error;
        auto want = cs2cs(wgs, proj, c.lon, c.lat);
        // The targets are in metres, so this allows a thousandth of a millimetre.
        EXPECT_NEAR(fwd.x, want.first, 1e-6);
        EXPECT_NEAR(fwd.y, want.second, 1e-6);
        // The texts carry the same numbers.
        EXPECT_NEAR(orvtest::toNumber(fwd.outX), want.first, 1e-6);
        EXPECT_NEAR(orvtest::toNumber(fwd.outY), want.second, 1e-6);

        // And back, from the projected numbers as plain texts.
        const PointTranslator home(proj, wgs);
        ASSERT_TRUE(home.ok()) << home.error();
        // The output texts go in unchanged, which also proves that a projected source accepts what
        // a projected target writes.
        const PointOutput back = home.translateText(fwd.outX, fwd.outY, AngleNotation::DD);
        ASSERT_TRUE(back.ok) << back.error;
        // The reference starts from the translator's own forward result and not from the cs2cs
        // one, so that a forward difference is not counted again here.
        auto wantBack = cs2cs(proj, wgs, fwd.x, fwd.y);
        // These are degrees now: 1e-9 is about a tenth of a millimetre on the ground, while the
        // 1e-6 allowed for the full round trip is about 11 cm.
        EXPECT_NEAR(back.x, wantBack.first, 1e-9);
        EXPECT_NEAR(back.y, wantBack.second, 1e-9);
        // Close to where it started (z stays 1 both ways, so a datum shift
        // does not quite return).
        EXPECT_NEAR(back.x, c.lon, 1e-6);
        EXPECT_NEAR(back.y, c.lat, 1e-6);
    }
}

TEST(PointTranslation, GeographicTargetNotations) {
    const std::string wgs = def(4326);
    // With the same system on both sides the coordinates do not change, so the rows below test
    // just the way they are written.
    PointTranslator t(wgs, wgs);
    ASSERT_TRUE(t.ok()) << t.error();
    struct {
        AngleNotation n;
        const char *x, *y;
    } rows[] = {
        {AngleNotation::DD, "12.5125", "-0.5"},
        {AngleNotation::DMS, "12 30 45E", "0 30 00S"},
        {AngleNotation::DM, "12 30.75E", "0 30S"},
    };
    for (const auto& r : rows) {
        // 0.5125 degrees is 30.75 minutes, or 30 minutes 45 seconds. The -0.5 has zero whole
        // degrees, so in DMS and DM its sign survives only through the letter S.
        PointOutput o = t.translate(12.5125, -0.5, r.n);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(o.outX, r.x);
        EXPECT_EQ(o.outY, r.y);
    }
    // A projected target ignores the notation.
    PointTranslator p(wgs, def(32633));
    // Longitude 15 is the central meridian of UTM zone 33, where the easting is exactly the false
    // easting of 500000.
    PointOutput o = p.translate(15, 0, AngleNotation::DMS);
    ASSERT_TRUE(o.ok);
    EXPECT_NEAR(orvtest::toNumber(o.outX), 500000, 1e-6);
    // The E in this set catches an upper-case exponent as well as a hemisphere letter.
    EXPECT_EQ(o.outX.find_first_of("NSEW "), std::string::npos) << o.outX;
    EXPECT_EQ(o.outY.find_first_of("NSEW "), std::string::npos) << o.outY;
}

TEST(PointTranslation, ReadingTheInputTexts) {
    const std::string wgs = def(4326), utm = def(32633);
    // The two translators differ in the source, which decides how a text is read: geo takes
    // decimals and angles, proj takes one plain decimal.
    PointTranslator geo(wgs, wgs), proj(utm, wgs);
    // Pasted DMS texts, hemisphere letters and a leading minus.
    PointOutput o = geo.translateText("12 30 45", "48 15", AngleNotation::DD);
    ASSERT_TRUE(o.ok);
    EXPECT_NEAR(o.x, 12.5125, 1e-12);
    EXPECT_NEAR(o.y, 48.25, 1e-12);
    o = geo.translateText("12 30 45W", "-48 15", AngleNotation::DD);
    ASSERT_TRUE(o.ok);
    EXPECT_NEAR(o.x, -12.5125, 1e-12);
    // The minus holds for the whole angle: "-48 15" is -(48 + 15/60) = -48.25, not -48 + 0.25 =
    // -47.75.
    EXPECT_NEAR(o.y, -48.25, 1e-12);
    // A text that holds no number is never read as 0; the refusal says
    // which text it was.
    struct {
        const PointTranslator& t;
        const char *x, *y;
        // 1 means the x text was refused and 2 the y text.
        int bad; // 0: translated
    } cases[] = {
        {geo, "", "10", 1},         {geo, "10", " ", 2},           {geo, "N10", "10", 1},
        {geo, "abc", "10", 1},      {geo, "1.2.3", "10", 1},       {geo, "-", "10", 1},
        {proj, " 500000 ", "5000000", 0}, {proj, "500000m", "5000000", 1}, {proj, "500000", "", 2},
    };
    for (const auto& c : cases) {
        const PointOutput r = c.t.translateText(c.x, c.y, AngleNotation::DD);
        EXPECT_EQ(r.ok, c.bad == 0) << c.x << " / " << c.y;
        EXPECT_EQ(r.badInput, c.bad) << c.x << " / " << c.y;
        // One unreadable text empties both outputs, even when the other text was good.
        if (!r.ok) EXPECT_TRUE(r.outX.empty() && r.outY.empty() && !r.error.empty());
    }
    EXPECT_NE(proj.translateText("500000m", "5000000", AngleNotation::DD).error.find("500000m"), std::string::npos);
}

TEST(PointTranslation, SystemsMissingOrRefused) {
    // An empty result stands for an accepted pair. A refusal without a message would look the
    // same, which is why the nonsense projection below is also checked for a non-empty text.
    auto refusal = [](const std::string& src, const std::string& dst) {
        const PointTranslator t(src, dst);
        return t.ok() ? std::string() : t.error();
    };
    EXPECT_EQ(refusal("", def(4326)), kNoSystemsMessage);
    // A definition of blanks alone counts as missing, not as a faulty one.
    EXPECT_EQ(refusal(def(4326), "  "), kNoSystemsMessage);
    std::string e = refusal(def(4326), "+proj=nonsense +ellps=WGS84");
    EXPECT_FALSE(e.empty());
    EXPECT_NE(e.find("target"), std::string::npos) << e;
    // UTM zones end at 60, so this source cannot be set up, and the message has to name the side
    // at fault.
    e = refusal("+proj=utm +zone=99", def(4326));
    EXPECT_NE(e.find("source"), std::string::npos) << e;
    // A translator that is not ok translates nothing.
    const PointTranslator bad("+proj=utm +zone=99", def(4326));
    const PointOutput o = bad.translate(1, 2);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.outX.empty() && o.outY.empty());
    // The counterpart to the refusals: a good pair gives no message.
    EXPECT_TRUE(refusal(def(4326), def(27700)).empty());
}

TEST(PointTranslation, ResolvingTheColumnMapping) {
    // Inputs are found by header name, outputs by the zero-based number after "Col". Col0
    // therefore means the column headed "id", and Col5 is the last of these six.
    const std::vector<std::string> h = {"id", "lon", "lat", "lon", "Col4", "Col5"};
    struct {
        ColumnMapping m;
        bool ok;
        int inX, inY, outX, outY;
        const char* msg;   // part of the message when refused
    } rows[] = {
        {{"lon", "lat", "Col4", "Col5"}, true, 3, 2, 4, 5, ""},   // a name twice: the later column
        {{"lon", "lat", "Col0", "Col5"}, true, 3, 2, 0, 5, ""},   // an output over an input column is allowed
        {{"", "lat", "Col4", "Col5"}, false, 0, 0, 0, 0, kSettingsMissingMessage},
        // A name no header has (case counts): told with the headers there are.
        {{"LON", "lat", "Col4", "Col5"}, false, 0, 0, 0, 0,
         "No column header is named \"LON\"! The headers are: id, lon, lat, lon, Col4, Col5."},
        {{"lon", "x", "Col4", "Col5"}, false, 0, 0, 0, 0, "\"x\"! The headers are: id, "},
        {{"lon", "lat", "abc", "Col5"}, false, 0, 0, 0, 0, kSettingsMissingMessage},    // no index
        {{"lon", "lat", "Col4", "Col6"}, false, 0, 0, 0, 0, "Col6"},                    // outside the table
        {{"lon", "lat", "Col99999", "Col5"}, false, 0, 0, 0, 0, "Col99999"},
    };
    for (const auto& r : rows) {
        ResolvedColumns c = resolveColumns(h, r.m);
        SCOPED_TRACE(r.m.inX + "/" + r.m.inY + "/" + r.m.outX + "/" + r.m.outY);
        EXPECT_EQ(c.ok, r.ok);
        // The indexes are compared for accepted mappings alone; the zeros in the refused rows are
        // fillers.
        if (r.ok) {
            EXPECT_EQ(c.inX, r.inX);
            EXPECT_EQ(c.inY, r.inY);
            EXPECT_EQ(c.outX, r.outX);
            EXPECT_EQ(c.outY, r.outY);
        } else {
            EXPECT_NE(c.error.find(r.msg), std::string::npos) << c.error;
        }
    }
}

// A semicolon table with a header line and Unix line ends, 4326 to 27700:
// zeros are values, a bad row fails alone and the run goes on.
TEST(PointTranslation, TableRunFromATextFile) {
    orvtest::TempDir dir;
    const std::string file = dir.file("pts.txt");
    const std::string bytes =
        "name;lon;lat\n"
        "meridian;0;51.5\n"
        "\"A, B\";-1.5;52.5\n"
        "equator;-2;0\n"
        "bad;200;95\n"
        "after;-3;55\n"
        ";;\n"
        "half;-3;\n";
    orvtest::writeFile(file, bytes);
    LoadedTable t = readTextTable(file, {';', true});
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(orvtest::readFile(file), bytes);   // the file is never rewritten
    // The line of empty cells keeps its place as a row, so the row numbers in the log still match
    // the data lines of the file.
    ASSERT_EQ(t.rows.size(), 7u);
    EXPECT_EQ(t.rows[1][0], "A, B");

    PointTableRequest req;
    req.srcDef = def(4326);
    req.dstDef = def(27700);
    // The header row is row 0 of the request, so request row i + 1 gives result row i.
    req.cells.push_back(gridHeaders(t));
    for (auto row : t.rows) {
        // Short rows are padded to the header's width so that the output columns Col3 and Col4
        // exist in each. The loop works on copies; t.rows keeps the file's cells for the cs2cs
        // comparison below.
        row.resize(req.cells[0].size());
        req.cells.push_back(row);
    }
    req.mapping = {"lon", "lat", "Col3", "Col4"};
    PointTableResult r = translatePointTable(req);
    ASSERT_TRUE(r.ok) << r.message;
    // Four translated and two failed leave one of the seven rows, the empty one, which is skipped
    // and appears in neither count.
    EXPECT_EQ(r.translated, 4);
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(r.message, "Translation is Done! Rows translated: 4, failed: 2.");
    ASSERT_EQ(r.rows.size(), 7u);
    const RowState want[] = {RowState::Translated, RowState::Translated, RowState::Translated, RowState::Failed,
                             RowState::Translated, RowState::Skipped, RowState::Failed};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(r.rows[i].state, want[i]) << "row " << i + 1;
    // Rows 0 and 2 carry the zero longitude and the zero latitude, and row 4 comes after the
    // failed row.
    for (int i : {0, 2, 4}) {
        double lon = orvtest::toNumber(t.rows[i][1]), lat = orvtest::toNumber(t.rows[i][2]);
        auto e = cs2cs(req.srcDef, req.dstDef, lon, lat);
        EXPECT_NEAR(orvtest::toNumber(r.rows[i].outX), e.first, 1e-6);
        EXPECT_NEAR(orvtest::toNumber(r.rows[i].outY), e.second, 1e-6);
    }
    EXPECT_TRUE(r.rows[3].outX.empty() && r.rows[3].outY.empty());
    // The skipped row writes no log line. Log rows count from 1 without the header, so the failure
    // at index 3 is "row 4".
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[0].rfind("row 4: ", 0), 0u) << r.log[0];
    EXPECT_EQ(r.log[1], "row 7, column lat: empty cell");
    EXPECT_EQ(orvtest::readFile(file), bytes);
}

// Table cells are read whole, as the single point's boxes are: one plain
// decimal or one angle for a geographic source, one plain decimal for a
// projected one. Any other cell fails its row, naming the row and column;
// the rows that translate agree with cs2cs.
TEST(PointTranslation, TableCellsAreReadWholeAgainstCs2cs) {
    struct Cell {
        const char *x, *y;
        double lon, lat;        // what the cells mean
        // nullptr means the row must translate; for a failing row lon and lat are not looked at.
        const char* failure;    // the log line's start when the row fails
    } cases[] = {
        {"1.5", "52.25", 1.5, 52.25, nullptr},
        {"-1.5", "52.25", -1.5, 52.25, nullptr},
        {"1 30 00W", "52 15 00N", -1.5, 52.25, nullptr},
        {"1 30W", " 52 15 N ", -1.5, 52.25, nullptr},
        {"1,5", "52.25", 0, 0, "row 5, column lon: \"1,5\" is no angle"},
        {"1.5", "52,25", 0, 0, "row 6, column lat: \"52,25\" is no angle"},
        {"3.25e1", "52.25", 0, 0, "row 7, column lon: \"3.25e1\" is no angle"},
        {"12abc", "52.25", 0, 0, "row 8, column lon: \"12abc\" is no angle"},
        {"N1.5", "52.25", 0, 0, "row 9, column lon: "},
        {"1.5", "", 0, 0, "row 10, column lat: empty cell"},
    };
    orvtest::TempDir dir;
    std::string text = "id;lon;lat\n";
    for (const Cell& c : cases) text += std::string("007;") + c.x + ";" + c.y + "\n";
    orvtest::writeFile(dir.file("pts.txt"), text);
    LoadedTable t = readTextTable(dir.file("pts.txt"), {';', true});
    ASSERT_TRUE(t.ok) << t.error;
    PointTableRequest req;
    req.srcDef = def(4326);
    req.dstDef = def(32630);
    req.cells.push_back(gridHeaders(t));
    for (auto row : t.rows) {
        row.resize(req.cells[0].size());
        req.cells.push_back(row);
    }
    req.mapping = {"lon", "lat", "Col3", "Col4"};
    const PointTableResult r = translatePointTable(req);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.rows.size(), std::size(cases));
    EXPECT_EQ(r.translated, 4);
    EXPECT_EQ(r.failed, 6);
    // Counts the log lines used so far. Failures are logged in row order, so the next failing case
    // must match the next line, and the check after the loop finds any line left over.
    size_t logged = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Cell& c = cases[i];
        SCOPED_TRACE(std::string(c.x) + " / " + c.y);
        if (c.failure) {
            EXPECT_EQ(r.rows[i].state, RowState::Failed);
            EXPECT_TRUE(r.rows[i].outX.empty() && r.rows[i].outY.empty());
            // Guards the index on the next line, since a missing log line would otherwise be read
            // past the end.
            ASSERT_LT(logged, r.log.size());
            EXPECT_EQ(r.log[logged++].rfind(c.failure, 0), 0u) << r.log[logged - 1];
            continue;
        }
        ASSERT_EQ(r.rows[i].state, RowState::Translated) << r.rows[i].reason;
        const auto want = cs2cs(req.srcDef, req.dstDef, c.lon, c.lat);
        EXPECT_NEAR(orvtest::toNumber(r.rows[i].outX), want.first, 1e-6);
        EXPECT_NEAR(orvtest::toNumber(r.rows[i].outY), want.second, 1e-6);
    }
    EXPECT_EQ(logged, r.log.size());

    // A projected source takes one plain decimal only.
    req.srcDef = def(32630);
    req.dstDef = def(4326);
    // "807124 30" would pass as degrees and minutes from a geographic source; here it must fail.
    // The first row is good, so log line i belongs to row i + 2.
    req.cells = {{"x", "y", "Col2", "Col3"},
                 {"807124.5", "5798389.44", "", ""},
                 {"807124,5", "5798389.44", "", ""},
                 {"8.071245e5", "5798389.44", "", ""},
                 {"807124.5", "5798389.44m", "", ""},
                 {"807124 30", "5798389.44", "", ""}};
    req.mapping = {"x", "y", "Col2", "Col3"};
    const PointTableResult p = translatePointTable(req);
    ASSERT_TRUE(p.ok) << p.message;
    EXPECT_EQ(p.translated, 1);
    EXPECT_EQ(p.failed, 4);
    const auto back = cs2cs(req.srcDef, req.dstDef, 807124.5, 5798389.44);
    EXPECT_NEAR(orvtest::toNumber(p.rows[0].outX), back.first, 1e-9);
    EXPECT_NEAR(orvtest::toNumber(p.rows[0].outY), back.second, 1e-9);
    ASSERT_EQ(p.log.size(), 4u);
    EXPECT_EQ(p.log[0], "row 2, column x: \"807124,5\" is no number");
    EXPECT_EQ(p.log[2], "row 4, column y: \"5798389.44m\" is no number");

    // Results within a few metres of the equator and the prime meridian are
    // written as plain decimals with the digits of the general format, so
    // that the table's own cells read them again: there and back.
    const double sent[3][2] = {{1, 1}, {-0.25, -3}, {0.001, 1113194.9}};
    req.srcDef = def(3857);
    req.dstDef = def(4326);
    req.cells = {{"x", "y", "lon", "lat"}, {"1", "1", "", ""}, {"-0.25", "-3", "", ""}, {"0.001", "1113194.9", "", ""}};
    req.mapping = {"x", "y", "Col2", "Col3"};
    const PointTableResult there = translatePointTable(req);
    ASSERT_EQ(there.translated, 3) << there.message;
    const PointTranslator single(req.srcDef, req.dstDef);
    CellTable results = {{"lon", "lat", "x", "y"}};
    for (size_t i = 0; i < 3; ++i) {
        const RowOutcome& o = there.rows[i];
        const PointOutput p = single.translate(sent[i][0], sent[i][1]);
        for (const auto& [text, value] : {std::pair{o.outX, p.x}, std::pair{o.outY, p.y}}) {
            EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
            // Exact equality is meant: the plain text and the fmtG15 text carry the same digits
            // and so must parse to the same double.
            EXPECT_EQ(orvtest::toNumber(text), orvtest::toNumber(fmtG15(value))) << text;
        }
        // The result texts become the input cells of the return run, with empty cells for its
        // outputs.
        results.push_back({o.outX, o.outY, "", ""});
    }
    EXPECT_EQ(there.rows[0].outX, "0.00000898315284119521");
    req.srcDef = def(4326);
    req.dstDef = def(3857);
    req.cells = results;
    req.mapping = {"lon", "lat", "Col2", "Col3"};
    const PointTableResult returned = translatePointTable(req);
    // On failure the first log line tells more than the summary, so it is shown when there is one.
    EXPECT_EQ(returned.translated, 3) << (returned.log.empty() ? returned.message : returned.log[0]);
    // The count above does not stop the test, so the loop is bounded by the rows really returned.
    for (size_t i = 0; i < returned.rows.size() && i < 3; ++i) {
        EXPECT_NEAR(orvtest::toNumber(returned.rows[i].outX), sent[i][0], 1e-6);
        EXPECT_NEAR(orvtest::toNumber(returned.rows[i].outY), sent[i][1], 1e-6);
    }
}

TEST(PointTranslation, TableRunRefusals) {
    PointTableRequest req;
    req.srcDef = def(4326);
    req.dstDef = def(32633);
    req.cells = {{"x", "y", "Col2", "Col3"}, {"15", "0", "", ""}};
    req.mapping = {"x", "y", "Col2", "Col3"};
    // The request is good as it stands, so each refusal below comes from the one thing changed in
    // its copy.
    EXPECT_TRUE(translatePointTable(req).ok);
    auto refused = [&](PointTableRequest q, const std::string& msg) {
        PointTableResult r = translatePointTable(q);
        EXPECT_FALSE(r.ok);
        // A refused run returns no rows at all, unlike a run in which single rows fail.
        EXPECT_TRUE(r.rows.empty());
        EXPECT_NE(r.message.find(msg), std::string::npos) << r.message;
    };
    PointTableRequest q = req;
    q.dstDef.clear();
    refused(q, kNoSystemsMessage);
    q = req;
    q.dstDef = "+proj=bogus";
    refused(q, "target");
    q = req;
    q.mapping.inX = "Longitude";   // a name no header has
    refused(q, "\"Longitude\"");
    q = req;
    // The table has four columns, so Col3 is the last one an output may name.
    q.mapping.outY = "Col9";
    refused(q, "Col9");
    // Only the header row: nothing to translate, still done.
    q = req;
    q.cells.resize(1);
    PointTableResult r = translatePointTable(q);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Translation is Done! Rows translated: 0, failed: 0.");
}

// The DXF writer, byte for byte.
#include <gtest/gtest.h>

#include <cmath>

#include "drovik_fixtures.h"
#include "dxfwriter.h"
#include "shplayer.h"

using namespace dvtest;

namespace {

// Ends every entry with CR LF, the last one too, so pieces built with it can be joined by + in any
// order. Group codes and values are given as separate entries, and the leading blanks of a code
// are part of the bytes compared.
std::string lines(std::initializer_list<const char*> ls) {
    std::string s;
    for (const char* l : ls) s += std::string(l) + "\r\n";
    return s;
}

// The corners come in as text, so a test spells the expected number format itself and does not
// lean on the formatter it checks. The result stops right after the name ENTITIES, with that
// section still open for entities and then kTail. The codes before TABLES and APPID have three
// blanks where others have two; evening them out would break every byte comparison.
std::string head(const char* xmin, const char* ymin, const char* xmax, const char* ymax) {
    return lines({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", xmin, " 20", ymin, "  9",
                  "$EXTMAX", " 10", xmax, " 20", ymax, "  0", "ENDSEC", "  0", "SECTION", "   2", "TABLES",
                  "  0", "TABLE", "   2", "APPID", " 70", "     1", "  0", "APPID", "  2", "ADE", " 70",
                  "    64", "  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"});
}

// Closes the ENTITIES section that head() leaves open, so it has to come last in an expected
// drawing.
const std::string kTail = lines({"  0", "ENDSEC", "  0", "EOF"});

}  // namespace

TEST(DxfWriter, OnePointWithOneTextFieldGoldenBytes) {
    TempDir dir;
    // The two coordinates take the two number forms: 1234567.5 is written plainly, while 0.00001
    // needs an exponent and must come out as 1E-005, with three exponent digits.
    writeShapefile(dir.file("site"), 1, 1234567.5, 0.00001, 1234567.5, 0.00001,
                   {shpRecord(1, pointContent(1234567.5, 0.00001))},
                   dbfFile({{"NAME", 'C', 10, 0}}, {{"A"}}));
    const auto r = runDrovik({"site"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // For a single point the extended data stands between the layer name and the coordinates. The
    // multipoint test below expects the reverse, coordinates first, so the two orders can't be
    // merged.
    const std::string expected =
        head("1234567.5", "1E-005", "1234567.5", "1E-005") +
        lines({"  0", "POINT", "  8", "site", "1001", "ADE", "1002", "{", "1011", "0", "1021", "0", "1031", "0",
               "1000", "NAME=A", "1002", "}", " 10", "1234567.5", " 20", "1E-005", " 30", "0"}) +
        kTail;
    EXPECT_EQ(readFile(dir.file("site.dxf")), expected);
    // The exact listing also proves that no temporary file stays behind and that the drawing lands
    // beside its source, under the source's base name.
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"site.dbf", "site.dxf", "site.shp", "site.shx"}));
}

TEST(DxfWriter, PolylinePartsPolygonsAndMultipointsGoldenBytes) {
    TempDir dir;
    // Multipoint content by hand: type 8, a box of four doubles, the count 2, then the points
    // (0,0) and (1,1).
    std::string mp = le32(8) + f64(0) + f64(0) + f64(1) + f64(1) + le32(2) + f64(0) + f64(0) + f64(1) + f64(1);
    // The file name has a dot inside on purpose: the expected layer name is "my", the part before
    // the first dot. The header says type 3, yet the records are a line, a polygon and a
    // multipoint, so the record's own type has to decide how it is written.
    writeShapefile(dir.file("my.roads"), 3, -1, -2, 3, 4,
                   {shpRecord(1, polyContent(3, {0, 2}, {{0, 0}, {1, 1}, {2, 2}})),
                    shpRecord(2, polyContent(5, {0}, {{0, 0}, {0, 1}, {1, 0}, {0, 0}})), shpRecord(3, mp)},
                   dbfFile({{"K", 'N', 3, 0}}, {{"1"}, {"2"}, {"3"}}));
    drovik::LayerSHP layer(dir.file("my.roads.shp"));
    layer.OpenLayer();
    ASSERT_TRUE(drovik::WriteDxfFromLayer(layer, dir.file("out.dxf"), layer.extent()));

    // One whole extended data block around a single name=value entry; the three zeros are the same
    // for every shape.
    auto xd = [](const char* kv) {
        return lines({"1001", "ADE", "1002", "{", "1011", "0", "1021", "0", "1031", "0", "1000", kv, "1002", "}"});
    };
    // The flag is passed with its padding: "     1" for polygons and "     0" for lines. The 10,
    // 20 and 30 groups here stay 0, as the real coordinates follow in the vertices.
    auto polyline = [](const char* flag) {
        return lines({"  0", "POLYLINE", "  8", "my", " 66", "     1", " 10", "0", " 20", "0", " 30", "0", " 70",
                      flag});
    };
    auto vertex = [](const char* x, const char* y) {
        return lines({"  0", "VERTEX", "  8", "my", " 70", "     0", " 10", x, " 20", y, " 30", "0"});
    };
    auto point = [](const char* x, const char* y) {
        return lines({"  0", "POINT", "  8", "my", " 10", x, " 20", y, " 30", "0"});
    };
    const std::string seqend = lines({"  0", "SEQEND"});
    // Part starts 0 and 2 over three points give a polyline of two vertices and one of a single
    // vertex, and both repeat K=1. The polygon keeps its repeated last point although its flag is
    // already 1. The multipoint becomes two POINT entities that each carry K=3.
    const std::string expected =
        head("-1", "-2", "3", "4") + polyline("     0") + xd("K=1") + vertex("0", "0") + vertex("1", "1") + seqend +
        polyline("     0") + xd("K=1") + vertex("2", "2") + seqend + polyline("     1") + xd("K=2") +
        vertex("0", "0") + vertex("0", "1") + vertex("1", "0") + vertex("0", "0") + seqend + point("0", "0") +
        xd("K=3") + point("1", "1") + xd("K=3") + kTail;
    EXPECT_EQ(readFile(dir.file("out.dxf")), expected);
}

TEST(DxfWriter, NoFieldsNoExtendedDataAndDummyFieldStillWritten) {
    TempDir dir;
    // The table has one row but no columns, so there is a record for the shape and still nothing
    // to list.
    writeShapefile(dir.file("n"), 1, 0, 0, 2, 2, {shpRecord(1, pointContent(2, 2))},
                   std::string(dbfFile({}, {{}})));
    drovik::LayerSHP bare(dir.file("n.shp"));
    bare.OpenLayer();
    ASSERT_TRUE(drovik::WriteDxfFromLayer(bare, dir.file("n.dxf"), bare.extent()));
    // Without fields the whole block from 1001 to the closing brace is missing; an empty pair of
    // braces would fail here.
    EXPECT_EQ(readFile(dir.file("n.dxf")),
              head("0", "0", "2", "2") + lines({"  0", "POINT", "  8", "n", " 10", "2", " 20", "2", " 30", "0"}) +
                  kTail);

    writeFile(dir.file("n.dbf"), dbfFile({{"_DUMMY", 'C', 1, 0}}, {{"x"}}));
    drovik::LayerSHP dummy(dir.file("n.shp"));
    dummy.OpenLayer();
    ASSERT_TRUE(drovik::WriteDxfFromLayer(dummy, dir.file("d.dxf"), dummy.extent()));
    // Searching with the code in front and the line end behind makes sure the entry is a complete
    // 1000 value and not part of a longer one.
    EXPECT_NE(readFile(dir.file("d.dxf")).find("1000\r\n_DUMMY=x\r\n"), std::string::npos);
}

TEST(DxfWriter, FailureAfterSomeShapesKeepsTheOldTargetAndLeavesNoTemporaryFile) {
    TempDir dir;
    std::string broken = shpRecord(2, polyContent(3, {0}, {{0, 0}, {1, 1}}));
    // The offset skips the 8-byte record header, the type (4), the box (32) and the part count
    // (4), which gives byte 48. A count of 1000 would need 16000 bytes of points where the record
    // holds 32.
    broken.replace(8 + 4 + 32 + 4, 4, le32(1000));  // point count far beyond the record
    // The sound record comes first, so the writer has already taken in a shape when the second one
    // fails.
    writeShapefile(dir.file("b"), 3, 0, 0, 1, 1,
                   {shpRecord(1, polyContent(3, {0}, {{0, 0}, {1, 1}})), broken},
                   dbfFile({{"K", 'N', 3, 0}}, {{"1"}, {"2"}}));
    writeFile(dir.file("b.dxf"), "old drawing");
    drovik::LayerSHP layer(dir.file("b.shp"));
    layer.OpenLayer();
    try {
        drovik::WriteDxfFromLayer(layer, dir.file("b.dxf"), layer.extent());
        // FAIL() records the failure and returns from the test, so reaching this line can't be
        // mistaken for the expected exception.
        FAIL();
    } catch (const drovik::EGIS_Exception& e) {
        // The message names the shapefile that was being read, not the drawing that was being
        // written.
        EXPECT_EQ(std::string(e.what()), "0034 File \"" + dir.file("b.shp") + "\" has wrong format or was corrupted");
    }
    // The old text survives only if the output is kept apart from the target until all shapes have
    // been written.
    EXPECT_EQ(readFile(dir.file("b.dxf")), "old drawing");
    EXPECT_TRUE(temporaryLeftovers(dir.path(), "b.dxf").empty());
}

TEST(DxfWriter, AllNullShapesMakeNoFile) {
    TempDir dir;
    // A null shape is a record whose content is just the type word 0, without box or points.
    writeShapefile(dir.file("z"), 1, 0, 0, 1, 1, {shpRecord(1, le32(0)), shpRecord(2, le32(0))},
                   dbfFile({{"K", 'N', 3, 0}}, {{"1"}, {"2"}}));
    const auto r = runDrovik({"z.shp"}, dir.path());
    // Having nothing to draw counts as success: the exit code is 0 although no drawing appears.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(exists(dir.file("z.dxf")));
    EXPECT_TRUE(temporaryLeftovers(dir.path(), "z.dxf").empty());
}

TEST(DxfWriter, ShapesOutsideAStaleHeaderBoxAreStillWritten) {
    TempDir dir;
    // The header box is 0 to 1 on both axes, while the second point lies at (500,-500). A writer
    // that used the box as a filter would lose that point.
    writeShapefile(dir.file("stale"), 1, 0, 0, 1, 1,
                   {shpRecord(1, pointContent(0.5, 0.5)), shpRecord(2, pointContent(500, -500))},
                   dbfFile({}, {}));
    const auto r = runDrovik({"stale"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string dxf = readFile(dir.file("stale.dxf"));
    // rfind with position 0 tests for a prefix, so this pins the start of the drawing and leaves
    // the entities to the next check.
    EXPECT_EQ(dxf.rfind(head("0", "0", "1", "1"), 0), 0u);  // the header box as the file has it
    EXPECT_NE(dxf.find(lines({" 10", "500", " 20", "-500"})), std::string::npos);
}

TEST(DxfWriter, AUsersFileNamedLikeTheOldTemporaryIsLeftAlone) {
    TempDir dir;
    writeShapefile(dir.file("t"), 1, 0, 0, 1, 1, {shpRecord(1, pointContent(1, 1))},
                   dbfFile({{"K", 'N', 3, 0}}, {{"1"}}));
    // The name is one a writer could easily choose for its own scratch file, which would then
    // overwrite or delete this one.
    writeFile(dir.file("t.dxf~tmp"), "the user's own file");
    const auto r = runDrovik({"t.shp"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(readFile(dir.file("t.dxf~tmp")), "the user's own file");
    EXPECT_EQ(readFile(dir.file("t.dxf")).rfind("  0\r\nSECTION\r\n", 0), 0u);
    // The helper lists the user's file as well, so the right answer is exactly this one name and
    // not an empty list.
    EXPECT_EQ(temporaryLeftovers(dir.path(), "t.dxf"), std::vector<std::string>{"t.dxf~tmp"});
}

TEST(DxfWriter, ShapesWithCoordinatesThatAreNoNumbersAreSkippedAndCounted) {
    TempDir dir;
    const double nan = std::nan(""), inf = HUGE_VAL;
    // Records 2 and 3 have one bad coordinate out of four, NaN in one and infinity in the other,
    // and still the whole shape must go. Sound shapes stand on both sides to show that the run
    // carries on.
    writeShapefile(dir.file("n"), 3, 0, 0, 3, 3,
                   {shpRecord(1, polyContent(3, {0}, {{0, 0}, {1, 1}})),
                    shpRecord(2, polyContent(3, {0}, {{0, 0}, {nan, 1}})),
                    shpRecord(3, polyContent(3, {0}, {{inf, 0}, {1, 1}})),
                    shpRecord(4, polyContent(3, {0}, {{2, 2}, {3, 3}}))},
                   dbfFile({{"K", 'N', 3, 0}}, {{"1"}, {"2"}, {"3"}, {"4"}}));
    const auto r = runDrovik({"n.shp"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Skipped 2 shapes with a coordinate that is no number"), std::string::npos) << r.out;
    const std::string dxf = readFile(dir.file("n.dxf"));
    // NAN and INF are the spellings FormatGeneral gives such values, and the search for INF also
    // catches -INF.
    EXPECT_EQ(dxf.find("NAN"), std::string::npos);
    EXPECT_EQ(dxf.find("INF"), std::string::npos);
    EXPECT_NE(dxf.find("K=1"), std::string::npos);
    // K=4 shows that the skipped records don't shift the table rows: the fourth shape still gets
    // the fourth row.
    EXPECT_NE(dxf.find("K=4"), std::string::npos);
    EXPECT_EQ(dxf.find("K=2"), std::string::npos);
    EXPECT_EQ(dxf.find("K=3"), std::string::npos);
}

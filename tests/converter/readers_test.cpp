// The shapefile, dBASE and layer readers on hand-made files.
#include <gtest/gtest.h>

#include <cmath>

#include "drovik_fixtures.h"
#include "dxfwriter.h"
#include "mappedfile.h"
#include "shplayer.h"

using namespace dvtest;
using drovik::DbfValue;
using drovik::EGIS_Exception;
using drovik::FormatGeneral;
using drovik::LayerSHP;

TEST(NumberText, GeneralFormatWithDrawingAndValueExponents) {
    // The cases sit on both sides of the points where the form changes: 0.0001 is plain and
    // 0.00001 has an exponent, 999999999999999 is plain and 1e15 has one. Longer numbers are
    // rounded to 15 significant digits, and negative zero loses its sign.
    struct Case {
        double v;
        // Expected text with at least three exponent digits, as in 1E-005.
        const char* dxf;
        // Expected text with as few exponent digits as possible, as in 1E-5; it differs from the
        // other column only where there is an exponent.
        const char* value;
    } cases[] = {
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {1234567.5, "1234567.5", "1234567.5"},
        {0.00001, "1E-005", "1E-5"},
        {0.0001, "0.0001", "0.0001"},
        {0.5, "0.5", "0.5"},
        {-2.25, "-2.25", "-2.25"},
        {100, "100", "100"},
        {1e15, "1E015", "1E15"},
        {999999999999999.0, "999999999999999", "999999999999999"},
        {123456789012345678.0, "1.23456789012346E017", "1.23456789012346E17"},
        {-1.5e-7, "-1.5E-007", "-1.5E-7"},
        {1.0 / 3, "0.333333333333333", "0.333333333333333"},
        {HUGE_VAL, "INF", "INF"},
        {-HUGE_VAL, "-INF", "-INF"},
        {NAN, "NAN", "NAN"},
    };
    for (const Case& c : cases) {
        // The second argument is the least number of exponent digits; a number without an exponent
        // comes out the same for 3 and 1.
        EXPECT_EQ(FormatGeneral(c.v, 3), c.dxf) << c.v;
        EXPECT_EQ(FormatGeneral(c.v, 1), c.value) << c.v;
    }
}

TEST(MappedFiles, TwoStreamsOverOnePathShareOneMapping) {
    TempDir dir;
    // Just a 100-byte header, so the bounds tested below are easy to work out.
    writeFile(dir.file("a.shp"), shpHeader(1, 0, 0, 1, 1, 100));
    // The count covers the whole process, so the test compares with its value at the start and
    // does not expect zero.
    const int before = drovik::OpenViewCount();
    {
        drovik::MappedStream a(dir.file("a.shp"));
        // The same file by another spelling of its path: sharing must not depend on the two
        // strings being equal.
        drovik::MappedStream b(dir.path() + "/./a.shp");
        EXPECT_EQ(a.base(), b.base());
        EXPECT_EQ(drovik::OpenViewCount(), before + 1);
        // 96 + 8 is 104, four bytes more than the file has, although the start itself lies inside.
        EXPECT_THROW(a.At(96, 8), EGIS_Exception);  // past the end
        EXPECT_THROW(a.At(-1, 1), EGIS_Exception);
    }
    // Both streams are gone at the end of the block, and the shared view must go with them.
    EXPECT_EQ(drovik::OpenViewCount(), before);
}

TEST(MappedFiles, EmptyAndMissingFilesGiveTheMappingErrorWithTheirStage) {
    TempDir dir;
    writeFile(dir.file("empty.shp"), "");
    try {
        drovik::MappedStream s(dir.file("empty.shp"));
        FAIL();
    } catch (const EGIS_Exception& e) {
        EXPECT_STREQ(e.className(), "EFOpenError");
        // The code tells how far the opening got: 3000000 for an empty file here, 1000000 for a
        // missing one below. The text after the comma comes from the system and is left out.
        EXPECT_NE(std::string(e.what()).find("0030 Error during mapping file \"" + dir.file("empty.shp") +
                                             "\" (code 3000000), "),
                  std::string::npos)
            << e.what();
    }
    try {
        drovik::MappedStream s(dir.file("none.shp"));
        FAIL();
    } catch (const EGIS_Exception& e) {
        EXPECT_NE(std::string(e.what()).find("(code 1000000), No such file or directory (errno 2)"),
                  std::string::npos)
            << e.what();
    }
}

namespace {

// Plain copies of what a test compares, so the results don't depend on a shape pointer after the
// walk has moved on.
struct Scanned {
    int number;
    int kind;
    std::vector<int> partSizes;
};

// Walks the layer from the first shape until a null pointer ends it. Shapes the layer passes over
// don't show up, so gaps are visible only in the record numbers.
std::vector<Scanned> scan(LayerSHP& layer) {
    std::vector<Scanned> out;
    for (const drovik::Shape* s = layer.FirstShape(); s; s = layer.NextShape()) {
        Scanned r{s->number, s->kind, {}};
        for (int p = 0; p < s->PartCount(); ++p) r.partSizes.push_back(s->PartPointCount(p));
        out.push_back(r);
    }
    return out;
}

}  // namespace

TEST(ShapeModel, PartsNullRecordsEmptyShapesAndRecalculatedExtent) {
    TempDir dir;
    std::vector<std::pair<double, double>> pts;
    // Twelve points from (0,0) to (11,-11); the falling y gives the extent a lower edge that the
    // multipoint doesn't reach.
    for (int i = 0; i < 12; ++i) pts.push_back({double(i), double(-i)});
    std::string mp = le32(8) + f64(0) + f64(0) + f64(3) + f64(3) + le32(4);
    for (int i = 0; i < 4; ++i) mp += f64(i) + f64(i);
    // With a box of no size the extent has to be worked out from the shapes, which the last four
    // checks rely on.
    writeShapefile(dir.file("s"), 3, 0, 0, 0, 0,  // degenerate header box
                   {shpRecord(1, polyContent(3, {0, 4, 9}, pts)), shpRecord(2, le32(0)),
                    shpRecord(3, polyContent(3, {}, {})),  // no parts: empty, passed over
                    shpRecord(4, mp), shpRecord(5, le32(31) + std::string(40, '\0'))},
                   dbfFile({{"ID", 'N', 5, 0}}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}));
    LayerSHP layer(dir.file("s.shp"));
    layer.OpenLayer();
    EXPECT_EQ(layer.name(), "s");
    const auto shapes = scan(layer);
    // Of five records two remain: the null shape, the line without parts and the record of type 31
    // are passed over without an error.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].number, 1);
    // The starts 0, 4 and 9 over 12 points give 4 - 0, 9 - 4 and 12 - 9; the last part ends at the
    // point count.
    EXPECT_EQ(shapes[0].partSizes, (std::vector<int>{4, 5, 3}));
    // The number is that of the record in the file, not the position in the walk, so table rows
    // still match after gaps.
    EXPECT_EQ(shapes[1].number, 4);
    EXPECT_EQ(shapes[1].kind, drovik::kKindMultipoint);
    // All points of a multipoint count as one part.
    EXPECT_EQ(shapes[1].partSizes, (std::vector<int>{4}));
    const drovik::Extent e = layer.extent();
    EXPECT_EQ(e.xmin, 0);
    EXPECT_EQ(e.ymin, -11);
    EXPECT_EQ(e.xmax, 11);
    // The top edge comes from the multipoint's (3,3), the other three from the line, so both
    // shapes must have been included.
    EXPECT_EQ(e.ymax, 3);
}

TEST(ShapeModel, HugeHeaderBoxIsRefused) {
    TempDir dir;
    writeShapefile(dir.file("h"), 1, 0, 0, 1E101, 1, {shpRecord(1, pointContent(1, 1))},
                   dbfFile({{"ID", 'N', 5, 0}}, {{"1"}}));
    // Built outside the try block: the refusal is expected from OpenLayer, not from the
    // constructor.
    LayerSHP layer(dir.file("h.shp"));
    try {
        layer.OpenLayer();
        FAIL();
    } catch (const EGIS_Exception& e) {
        // The text has no full stop here; the converter's report adds one, as the table of
        // malformed files shows.
        EXPECT_STREQ(e.what(), "0082 Layer \"h\" has bad extent. Probably corrupted world file");
        EXPECT_EQ(e.number(), 82);
    }
}

TEST(DbaseTable, DuplicateNamesAreRenamedAndReadByIndex) {
    TempDir dir;
    writeShapefile(dir.file("d"), 1, 0, 0, 1, 1, {shpRecord(1, pointContent(1, 1))},
                   dbfFile({{"NAME", 'C', 4, 0},
                            {"name", 'C', 4, 0},
                            {"LONGFIELDX", 'C', 2, 0},
                            {"longfieldx", 'C', 2, 0},
                            {"GIS_UID", 'C', 3, 0}},
                           {{"up", "low", "a", "b", "uid"}}));
    LayerSHP layer(dir.file("d.shp"));
    layer.OpenLayer();
    std::vector<std::string> names, values;
    const drovik::Shape* s = layer.FirstShape();
    ASSERT_NE(s, nullptr);
    for (size_t i = 0; i < layer.fields().size(); ++i) {
        names.push_back(layer.fields()[i].name);
        values.push_back(drovik::FormatValue(layer.FieldValueOrDefault(*s, int(i))));
    }
    // Names are compared without regard to case, and the later one gets a number. "name" has room
    // for 01, while "longfieldx" first drops its last letter and becomes "longfield01".
    EXPECT_EQ(names, (std::vector<std::string>{"NAME", "name01", "LONGFIELDX", "longfield01", "GIS_UID"}));
    // Fetching by position shows that a renamed column still reads its own bytes and not those of
    // its namesake.
    EXPECT_EQ(values, (std::vector<std::string>{"up", "low", "a", "b", "uid"}));
}

TEST(DbaseTable, ValuesOfEveryTypeAndTheirFallbacks) {
    struct Case {
        // A zero decimal count makes an N column whole-numbered: 4.5 then gives 0, not 4. The
        // value -9007199254740993 is one beyond what a double holds exactly, so it also shows that
        // whole numbers don't pass through one.
        DbfField field;
        std::string raw;
        // Dates have two fallbacks: a blank one gives 1900-01-01, while one with letters or a day
        // the calendar lacks, such as 30 February, gives the bare 1900.
        std::string text;
    } cases[] = {
        {{"C", 'C', 4, 0}, "AB  ", "AB"},
        {{"C", 'C', 4, 0}, "    ", ""},
        {{"C", 'C', 5, 0}, "a\r\nb", "a  b"},  // control bytes become blanks when written
        {{"N", 'N', 10, 0}, "        42", "42"},
        {{"N", 'N', 10, 0}, "       4.5", "0"},
        {{"N", 'N', 10, 0}, "          ", "0"},
        {{"N", 'N', 20, 0}, "-9007199254740993", "-9007199254740993"},
        {{"N", 'N', 12, 3}, "     -12.250", "-12.25"},
        {{"N", 'N', 12, 3}, "         1,5", "1.5"},
        {{"N", 'N', 12, 3}, "         abc", "0"},
        {{"F", 'F', 12, 3}, "   2.5e3", "2500"},
        {{"F", 'F', 12, 3}, "      x     ", "0"},
        {{"L", 'L', 1, 0}, "?", "False"},
        {{"L", 'L', 1, 0}, "y", "True"},
        {{"L", 'L', 1, 0}, "T", "True"},
        {{"L", 'L', 1, 0}, "N", "False"},
        {{"D", 'D', 8, 0}, "20041231", "2004-12-31"},
        {{"D", 'D', 8, 0}, "2004ab31", "1900"},
        {{"D", 'D', 8, 0}, "20040230", "1900"},
        {{"D", 'D', 8, 0}, "        ", "1900-01-01"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeShapefile(dir.file("v"), 1, 0, 0, 1, 1, {shpRecord(1, pointContent(1, 1))},
                       dbfFile({c.field}, {{c.raw}}));
        LayerSHP layer(dir.file("v.shp"));
        layer.OpenLayer();
        const drovik::Shape* s = layer.FirstShape();
        ASSERT_NE(s, nullptr);
        // FormatValue alone may still hold control bytes; BlankControls turns CR and LF into one
        // blank each, so "a\r\nb" ends up with two blanks.
        EXPECT_EQ(drovik::BlankControls(drovik::FormatValue(layer.FieldValueOrDefault(*s, 0))), c.text)
            << c.field.type << " '" << c.raw << "'";
    }
}

TEST(DbaseTable, RowsBeyondTheTableGiveDefaultsAndUnknownTypesAreRefused) {
    TempDir dir;
    // Two shapes but a table of one row, so the second shape has no values of its own.
    writeShapefile(dir.file("r"), 1, 0, 0, 1, 1,
                   {shpRecord(1, pointContent(1, 1)), shpRecord(2, pointContent(2, 2))},
                   dbfFile({{"N", 'N', 4, 0}, {"D", 'D', 8, 0}}, {{"7", "20000101"}}));
    LayerSHP layer(dir.file("r.shp"));
    layer.OpenLayer();
    const drovik::Shape* s = layer.FirstShape();
    EXPECT_EQ(drovik::FormatValue(layer.FieldValueOrDefault(*s, 0)), "7");
    s = layer.NextShape();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(drovik::FormatValue(layer.FieldValueOrDefault(*s, 0)), "0");
    // A missing row gives the same date as a blank field, not the bare 1900 of an unreadable one.
    EXPECT_EQ(drovik::FormatValue(layer.FieldValueOrDefault(*s, 1)), "1900-01-01");

    writeFile(dir.file("r.dbf"), dbfFile({{"MEMO", 'M', 10, 0}}, {{"1"}}));
    LayerSHP memo(dir.file("r.shp"));
    try {
        // The column type is refused on opening, before any value is asked for.
        memo.OpenLayer();
        FAIL();
    } catch (const EGIS_Exception& e) {
        EXPECT_STREQ(e.what(), "0011 Wrong or incompatible field type");
    }
}

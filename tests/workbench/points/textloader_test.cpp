/*
 * Checks how delimited text becomes a table: a separator is picked from a caption, bytes are split
 * into headers and rows, and oversized results are refused. Most tests feed literal bytes to
 * parseTextTable; one goes through readTextTable with real files in a temporary directory. Success
 * is judged by ok, headers and rows, and refusal by ok being false with an error text that names
 * the size or the file.
 */
#include "workbench/points/textloader.h"
#include "testutil.h"

#include <gtest/gtest.h>

using namespace orv;

using Rows = std::vector<std::vector<std::string>>;
using Strings = std::vector<std::string>;

TEST(TextLoader, SeparatorFromTheBox) {
    std::string shown;
    EXPECT_EQ(separatorFor("TAB {  }", &shown), '\t');
    EXPECT_EQ(separatorFor("Semicolon {;}", &shown), ';');
    EXPECT_EQ(separatorFor("Comma {,}", &shown), ',');
    // One string is passed to all the calls, so this check covers the three known captions at once
    // and has to come before the unknown one, which fills it.
    EXPECT_TRUE(shown.empty());
    // An unknown caption falls back to a blank, and the caption of that fallback is handed back
    // through the second argument.
    EXPECT_EQ(separatorFor("pipe", &shown), ' ');
    EXPECT_EQ(shown, "Space { }");
}

// Every kind of line end reads the same, quoted fields follow RFC 4180 and
// unquoted ones are cleaned as before.
TEST(TextLoader, LinesFieldsAndQuotes) {
    // Expected headers and rows are given after padding. In the widest-line case "1;2;3;4;5" makes
    // five columns, so the two headers gain Col2 to Col4 (numbered from zero) and the row "6" gets
    // four empty cells.
    struct {
        const char* what;
        std::string bytes;
        char sep;
        bool header;
        Strings headers;
        Rows rows;
    } cases[] = {
        {"header line", "x;y\n1;2\n3;4\n", ';', true, {"x", "y"}, {{"1", "2"}, {"3", "4"}}},
        {"no header: the first line is a record", "x;y\r\n1;2\r\n", ';', false, {"Col0", "Col1"}, {{"x", "y"}, {"1", "2"}}},
        {"no header: every point kept", "500500,5499500\n503000,5497000\n507000,5495000\n", ',', false, {"Col0", "Col1"},
         {{"500500", "5499500"}, {"503000", "5497000"}, {"507000", "5495000"}}},
        {"no header: a wider later line names more columns", "1\n2;3\n", ';', false, {"Col0", "Col1"}, {{"1", ""}, {"2", "3"}}},
        {"CR only", "a,b\r1,2\r3,4", ',', true, {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"mixed line ends", "a,b\r\n1,2\n3,4\r5,6", ',', true, {"a", "b"}, {{"1", "2"}, {"3", "4"}, {"5", "6"}}},
        {"quoted separator stays one cell", "n,x\n\"A, B\",1\n", ',', true, {"n", "x"}, {{"A, B", "1"}}},
        {"doubled quote and a line break inside quotes", "n\n\"say \"\"hi\"\"\r\nthere\"\n", ',', true, {"n"},
         {{"say \"hi\"\r\nthere"}}},
        {"blanks around a quoted field", "n\n \"12.5\" \n", ',', true, {"n"}, {{"12.5"}}},
        {"unquoted field cleaned", "n;m\n  1\"2 ;  \n", ';', true, {"n", "m"}, {{"12", ""}}},
        {"widest line sets the width", "a;b\n1;2;3;4;5\n6\n", ';', true, {"a", "b", "Col2", "Col3", "Col4"},
         {{"1", "2", "3", "4", "5"}, {"6", "", "", "", ""}}},
        {"empty header field named by its column", "a;;c\n1;2;3\n", ';', true, {"a", "Col1", "c"}, {{"1", "2", "3"}}},
        {"empty line in the middle stays, trailing ones do not", "a\n1\n\n2\n\n\n", ';', true, {"a"},
         {{"1"}, {""}, {"2"}}},
        {"blank separator: two blanks give an empty field", "a b\n1  2\n", ' ', true, {"a", "b", "Col2"},
         {{"1", "", "2"}}},
        {"TAB keeps blanks inside", "a\tb\nx y\t2\n", '\t', true, {"a", "b"}, {{"x y", "2"}}},
        {"Windows-1252 bytes", "name\nM\xFCnchen\n", ',', true, {"name"}, {{"M\xC3\xBCnchen"}}},
        {"UTF-8 with signature", "\xEF\xBB\xBFname\nK\xC3\xB6ln\n", ',', true, {"name"}, {{"K\xC3\xB6ln"}}},
        {"header only", "x;y\n", ';', true, {"x", "y"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedTable t = parseTextTable(c.bytes, {c.sep, c.header});
        // A failed assertion here ends the whole test, so later cases do not run; the trace above
        // tells which case stopped it.
        ASSERT_TRUE(t.ok) << t.error;
        // Holds for the header-only case too: columns exist without a single row.
        EXPECT_TRUE(t.hasColumns);
        EXPECT_EQ(t.headers, c.headers);
        EXPECT_EQ(t.rows, c.rows);
    }
}

TEST(TextLoader, FilesAreReadNotRewritten) {
    orvtest::TempDir dir;
    const std::string unixFile = dir.file("unix.txt"), empty = dir.file("empty.txt");
    const std::string bytes = "x;y\n1;2\n";
    orvtest::writeFile(unixFile, bytes);
    orvtest::writeFile(empty, "");
    LoadedTable t = readTextTable(unixFile, {';', true});
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.rows.size(), 1u);
    // The file has bare LF line ends, so converting them in place would show up as a difference
    // here.
    EXPECT_EQ(orvtest::readFile(unixFile), bytes);

    // An empty file is an error with a message, not a table without rows.
    LoadedTable e = readTextTable(empty, {';', false});
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(e.error.empty());
    LoadedTable m = readTextTable(dir.file("missing.txt"), {';', false});
    EXPECT_FALSE(m.ok);
    EXPECT_NE(m.error.find("missing.txt"), std::string::npos);
}

// Every row is as wide as the widest line, so a small file can ask for
// hundreds of millions of cells: such a table is refused with its size.
TEST(TextLoader, TablesOverTheCellLimitAreRefused) {
    // 20000 commas make 20001 fields. With the short lines that is about 60 KB of input, yet 20001
    // x 20001, some 400 million cells, once padded.
    std::string wide = std::string(20000, ',') + "\n";
    for (int i = 0; i < 20000; ++i) wide += "1\n";
    for (bool header : {false, true}) {
        SCOPED_TRACE(header ? "header" : "no header");
        LoadedTable t = parseTextTable(wide, {',', header});
        EXPECT_FALSE(t.ok);
        EXPECT_TRUE(t.rows.empty());
        // The header line is not counted as a row, hence one fewer when it is present.
        const std::string rows = header ? "20000 rows" : "20001 rows";
        EXPECT_NE(t.error.find(rows + " and 20001 columns"), std::string::npos) << t.error;
    }
    // Fields alone past the limit (no line is padded yet): refused all the same.
    std::string many;
    for (int i = 0; i < 1100; ++i) many += std::string(10000, ';') + "\n";
    LoadedTable m = parseTextTable(many, {';', false});
    EXPECT_FALSE(m.ok);
    EXPECT_NE(m.error.find("1100 rows and 10001 columns"), std::string::npos) << m.error;

    // Lines without fields still take room: a file of nothing but line
    // ends past the limit is refused too, as is any row count past it
    // whatever the columns.
    LoadedTable n = parseTextTable(std::string(kMaxTableCells + 1, '\n'), {',', false});
    EXPECT_FALSE(n.ok);
    // Trailing empty lines are normally dropped, but here they all count towards the refusal.
    EXPECT_NE(n.error.find("10000001 rows"), std::string::npos) << n.error;
    LoadedTable z;
    // With zero columns the product is 0, so rows need their own bound. The limit itself still
    // fits, as the next check shows.
    EXPECT_FALSE(tableFits(kMaxTableCells + 1, 0, z));
    EXPECT_TRUE(tableFits(kMaxTableCells, 0, z));
}

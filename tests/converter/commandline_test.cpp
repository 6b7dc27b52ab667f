// Drovik's command line: names, the switch, refusals, messages, exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <thread>

#include "drovik_fixtures.h"

using namespace dvtest;

namespace {

void writePointShapefile(const std::string& base, const std::string& shpExt = ".shp") {
    writeShapefile(base, 1, 0, 0, 1, 1, {shpRecord(1, pointContent(0.5, 0.5))},
                   dbfFile({{"NAME", 'C', 4, 0}}, {{"x"}}));
    if (shpExt != ".shp") std::rename((base + ".shp").c_str(), (base + shpExt).c_str());
}

}  // namespace

TEST(CommandLine, TableOfArgumentsNamesMessagesAndExitCodes) {
    struct Case {
        std::vector<std::string> args;
        std::string existingDxf;  // made before the run with the text "old"
        std::string message;      // expected in the output; "@" stands for the folder
        int exitCode;
        std::string dxf;  // the drawing expected afterwards (new content), or ""
    } cases[] = {
        {{}, "", "Usage:\n    Drovik [-o]  <shapefile> [dxffile]\n", 2, ""},
        {{"a", "b", "c", "d"}, "", "Usage:", 2, ""},
        {{"-o"}, "", "Usage:", 2, ""},
        {{"-o", "a", "x", "y", "z"}, "", "Usage:", 2, ""},
        {{"a"}, "", "Creating  \xC2\xBB\xC2\xBB  @/a.dxf\n", 0, "a.dxf"},
        {{"up.SHP"}, "", "Creating  \xC2\xBB\xC2\xBB  @/up.dxf\n", 0, "up.dxf"},
        {{"a.shp", "b"}, "", "Creating  \xC2\xBB\xC2\xBB  @/b.dxf\n", 0, "b.dxf"},
        {{"a.shp", "x", "y.dxf"}, "", "@/y.dxf\n", 0, "y.dxf"},
        {{"-O", "a", "c.DXF"}, "", "@/c.DXF\n", 0, "c.DXF"},
        {{"a.shp", "sub dir/o ut"}, "", "@/sub dir/o ut.dxf\n", 0, "sub dir/o ut.dxf"},
        {{"a.shp", "./sub dir/../b.dxf"}, "", "Creating  \xC2\xBB\xC2\xBB  @/b.dxf\n", 0, "b.dxf"},
        {{"-o", "a.shp"}, "a.dxf", "Overwriting   \xC2\xBB\xC2\xBB  @/a.dxf\n", 0, "a.dxf"},
        {{"a.shp", "a.dxf"}, "a.dxf", "\nCan't overwrite: a.dxf\n", 1, ""},
        {{"a.shp"}, "a.dxf", "Can't overwrite: a.dxf\n", 1, ""},
        {{"missing"}, "", "\nFile not found: missing.shp\n", 1, ""},
        {{"a.dbf"}, "", "File not found: a.dbf.shp\n", 1, ""},
        {{"-o", "missing.shp"}, "", "File not found: missing.shp\n", 1, ""},
        {{"dir.shp"}, "", "\nIs a folder, not a file: dir.shp\n", 1, ""},
        {{"-o", "dir"}, "", "\nIs a folder, not a file: dir.shp\n", 1, ""},
        {{"a.shp", "out"}, "", "\nIs a folder, not a file: out.dxf\n", 1, ""},
        {{"-o", "a.shp", "out.dxf"}, "", "\nIs a folder, not a file: out.dxf\n", 1, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writePointShapefile(dir.file("a"));
        writePointShapefile(dir.file("up"), ".SHP");
        ::mkdir(dir.file("sub dir").c_str(), 0755);
        ::mkdir(dir.file("dir.shp").c_str(), 0755);
        ::mkdir(dir.file("out.dxf").c_str(), 0755);
        if (!c.existingDxf.empty()) writeFile(dir.file(c.existingDxf), "old");
        const auto before = listDir(dir.path());

        const RunResult r = runDrovik(c.args, dir.path());
        std::string what = "args:";
        for (const auto& a : c.args) what += " [" + a + "]";
        std::string message = c.message;
        for (size_t at = message.find('@'); at != std::string::npos; at = message.find('@'))
            message.replace(at, 1, dir.path());

        EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("               SHP to DXF converter v1.0                     \n"), std::string::npos)
            << what;
        EXPECT_NE(r.out.find(message), std::string::npos) << what << "\n" << r.out;
        EXPECT_EQ(r.out.find('\033'), std::string::npos) << what << ": escapes in redirected output";
        EXPECT_EQ(r.err, "") << what;
        if (c.dxf.empty()) {
            EXPECT_EQ(listDir(dir.path()), before) << what;
            if (!c.existingDxf.empty()) EXPECT_EQ(readFile(dir.file(c.existingDxf)), "old") << what;
        } else {
            const std::string dxf = readFile(dir.file(c.dxf));
            EXPECT_EQ(dxf.rfind("  0\r\nSECTION\r\n", 0), 0u) << what;
            EXPECT_NE(dxf.find("NAME=x"), std::string::npos) << what;
            EXPECT_TRUE(temporaryLeftovers(dir.path(), c.dxf).empty()) << what;
        }
    }
}

TEST(CommandLine, BannerAndDoneLineWhenRedirected) {
    TempDir dir;
    writePointShapefile(dir.file("a"));
    const RunResult r = runDrovik({"a"}, dir.path());
    ASSERT_EQ(r.exitCode, 0);
    const std::string expectedStart = "\n               SHP to DXF converter v1.0                     \n";
    EXPECT_EQ(r.out.rfind(expectedStart, 0), 0u) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 5), "Done\n");
}

TEST(CommandLine, InterruptStopsTheConversionKeepsTheOldDrawingAndLeavesNoTemporaryFile) {
    TempDir dir;
    std::vector<std::string> records;
    for (int i = 1; i <= 400000; ++i) records.push_back(shpRecord(i, pointContent(i, i)));
    writeShapefile(dir.file("big"), 1, 0, 0, 400000, 400000, records, dbfFile({{"NAME", 'C', 60, 0}}, {{"x"}}));
    writeFile(dir.file("big.dxf"), "old");
    const Started s = start({DROVIK_EXE, "-o", "big.shp"}, dir.path());
    // Interrupt once the conversion has begun (the action line is out).
    for (int i = 0; i < 5000 && readFile(s.outFile).find("Overwriting") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(s.pid, SIGINT);
    const RunResult r = finish(s);
    if (r.exitCode == 0) GTEST_SKIP() << "the conversion ended before the interrupt arrived";
    EXPECT_EQ(r.exitCode, 130) << r.out << r.err;
    EXPECT_EQ(r.out.substr(r.out.size() - 5), "Done\n");
    EXPECT_EQ(readFile(dir.file("big.dxf")), "old");
    EXPECT_TRUE(temporaryLeftovers(dir.path(), "big.dxf").empty());
}

TEST(CommandLine, ShapesWithoutATableRowAreCountedOnOneLine) {
    struct Case {
        int rows;
        std::string line;  // "" when no such line may appear
    } cases[] = {
        {1, "2 shapes have no row in the table: written with default attributes\n"},
        {2, "1 shape has no row in the table: written with default attributes\n"},
        {3, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= c.rows; ++i) rows.push_back({"r" + std::to_string(i)});
        writeShapefile(dir.file("p"), 1, 0, 0, 3, 3,
                       {shpRecord(1, pointContent(1, 1)), shpRecord(2, pointContent(2, 2)),
                        shpRecord(3, pointContent(3, 3))},
                       dbfFile({{"NAME", 'C', 4, 0}}, rows));
        const RunResult r = runDrovik({"p"}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << c.rows << r.out << r.err;
        if (c.line.empty())
            EXPECT_EQ(r.out.find("no row in the table"), std::string::npos) << r.out;
        else
            EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        // Every shape is still drawn.
        const std::string dxf = readFile(dir.file("p.dxf"));
        size_t points = 0;
        for (size_t at = dxf.find("\r\nPOINT\r\n"); at != std::string::npos; at = dxf.find("\r\nPOINT\r\n", at + 1))
            ++points;
        EXPECT_EQ(points, 3u) << c.rows;
    }
}

// Past the file-size limit the write fails like any other: the error is
// reported naming the drawing, the old drawing stays and no temporary file
// is left behind.
TEST(CommandLine, FileSizeLimitFailsTheWriteAndLeavesNoTemporaryFile) {
    TempDir dir;
    std::vector<std::string> records;
    for (int i = 1; i <= 20000; ++i) records.push_back(shpRecord(i, pointContent(i, i)));
    std::vector<std::vector<std::string>> rows(20000, {"name"});
    writeShapefile(dir.file("big"), 1, 0, 0, 20000, 20000, records, dbfFile({{"NAME", 'C', 4, 0}}, rows));
    writeFile(dir.file("big.dxf"), "old");
    const RunResult r = run({"prlimit", "--fsize=65536", DROVIK_EXE, "-o", "big.shp"}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The error is the last word of the redirected output, with no "Done"
    // that a reader of the log could take for success.
    const std::string tail = "\n\nError while converting\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    EXPECT_EQ(r.out.find("Done"), std::string::npos) << r.out;
    // The report names the drawing, not the temporary file it was written as.
    EXPECT_NE(r.err.find("0032 Error during writing file \"big.dxf\" (code "), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir.file("big.dxf")), "old");
    EXPECT_TRUE(temporaryLeftovers(dir.path(), "big.dxf").empty()) << listDir(dir.path()).size();
}

// Drovik's command line: names, the switch, refusals, messages, exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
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

// An interrupted run, its output in a file or on a pipe, is not done: it
// says so instead of "Done", keeps the old drawing, leaves no temporary
// file and ends with 128 and the signal's number. A pipe whose reader has
// gone (SIGPIPE at the first write) stops the run before any shape.
TEST(CommandLine, AnInterruptedRunSaysSoKeepsTheOldDrawingAndEndsNonZero) {
    TempDir dir;
    std::vector<std::string> records;
    for (int i = 1; i <= 400000; ++i) records.push_back(shpRecord(i, pointContent(i, i)));
    writeShapefile(dir.file("big"), 1, 0, 0, 400000, 400000, records, dbfFile({{"NAME", 'C', 60, 0}}, {{"x"}}));
    struct Case {
        const char* what;
        int signal;
        bool pipe, reader;
    } cases[] = {
        {"Ctrl+C, output in a file", SIGINT, false, true},
        {"Ctrl+C, output on a pipe", SIGINT, true, true},
        {"termination request, output on a pipe", SIGTERM, true, true},
        {"pipe without a reader", SIGPIPE, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("big.dxf"), "old");
        const std::vector<std::string> argv{DROVIK_EXE, "-o", "big.shp"};
        RunResult r;
        if (!c.pipe) {
            const Started s = start(argv, dir.path());
            // Interrupt once the conversion has begun (the action line is out).
            for (int i = 0; i < 5000 && readFile(s.outFile).find("Overwriting") == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(s.pid, c.signal);
            r = finish(s);
        } else {
            PipedRun p = startPiped(argv, dir.path(), c.reader);
            if (c.reader) {
                for (int i = 0; i < 5000 && p.out.find("Overwriting") == std::string::npos; ++i) readPipe(p, 1);
                ::kill(p.pid, c.signal);
            }
            r = finishPiped(p);
        }
        if (r.exitCode == 0) GTEST_SKIP() << "the conversion ended before the interrupt arrived";
        EXPECT_EQ(r.exitCode, 128 + c.signal) << r.out << r.err;
        EXPECT_EQ(r.out.find("Done"), std::string::npos) << r.out;
        if (c.reader) {
            const std::string tail = "Interrupted: big.dxf was left as it was\n";
            ASSERT_GE(r.out.size(), tail.size()) << r.out;
            EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
        }
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(readFile(dir.file("big.dxf")), "old");
        EXPECT_TRUE(temporaryLeftovers(dir.path(), "big.dxf").empty());
    }
}

// A temporary file of a run that was killed is removed by the next run in
// its folder, and the run says so; files that only look like one stay: a
// running process's, one that is no drawing, a link, a folder.
TEST(CommandLine, TheNextRunRemovesWhatAKilledRunLeftAndNothingElse) {
    TempDir dir;
    std::vector<std::string> records;
    for (int i = 1; i <= 400000; ++i) records.push_back(shpRecord(i, pointContent(i, i)));
    writeShapefile(dir.file("big"), 1, 0, 0, 400000, 400000, records, dbfFile({{"NAME", 'C', 60, 0}}, {{"x"}}));
    // A killed run: its temporary file stays behind.
    const Started s = start({DROVIK_EXE, "big.shp", "killed.dxf"}, dir.path());
    std::vector<std::string> left;
    for (int i = 0; i < 5000 && left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = temporaryLeftovers(dir.path(), "killed.dxf");
    }
    ::kill(s.pid, SIGKILL);
    finish(s);
    left = temporaryLeftovers(dir.path(), "killed.dxf");
    if (left.empty() || exists(dir.file("killed.dxf"))) GTEST_SKIP() << "the run ended before it was killed";
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find(".drovik-" + std::to_string(s.pid) + "-"), std::string::npos) << left[0];

    // A process that has ended, and this test's own process with its start time.
    const Started gone = start({"true"}, dir.path());
    finish(gone);
    const std::string stat = readFile("/proc/self/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;
    const std::string self = std::to_string(::getpid()) + "-" + field;
    const std::string dead = std::to_string(gone.pid) + "-" + field;
    const std::string drawing = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n";
    struct Case {
        std::string name, content;
        bool removed;
    } cases[] = {
        {"a.dxf.drovik-" + dead + "-Ab12Cd", drawing, true},
        {"a.dxf.drovik-" + dead + "-Ef34Gh", "", true},
        // The id of a running process that started at another time.
        {"b.dxf.drovik-" + std::to_string(::getpid()) + "-1-Ij56Kl", drawing, true},
        {"c.dxf.drovik-" + self + "-Mn78Op", drawing, false},
        {"d.dxf.drovik-" + dead + "-Qr90St", "the user's notes", false},
        {"e.dxf.drovik-" + dead + "-Uv12", drawing, false},
        {"f.dxf.drovik-x" + dead + "-Wx34Yz", drawing, false},
    };
    for (const Case& c : cases) writeFile(dir.file(c.name), c.content);
    writeFile(dir.file("target.dxf"), drawing);
    const std::string link = "g.dxf.drovik-" + dead + "-Za12Bc";
    ASSERT_EQ(::symlink("target.dxf", dir.file(link).c_str()), 0);
    const std::string folder = "h.dxf.drovik-" + dead + "-De34Fg";
    ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);

    writePointShapefile(dir.file("p"));
    const RunResult r = runDrovik({"p"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(exists(dir.file("p.dxf")));
    EXPECT_FALSE(exists(dir.file(left[0]))) << left[0];
    EXPECT_NE(r.out.find("Removed " + left[0] + ", left by a conversion that was stopped\n"), std::string::npos)
        << r.out;
    for (const Case& c : cases) {
        EXPECT_EQ(exists(dir.file(c.name)), !c.removed) << c.name;
        EXPECT_EQ(r.out.find(c.name) != std::string::npos, c.removed) << c.name << "\n" << r.out;
    }
    struct stat st;
    EXPECT_EQ(::lstat(dir.file(link).c_str(), &st), 0);
    EXPECT_EQ(readFile(dir.file("target.dxf")), drawing);
    EXPECT_TRUE(exists(dir.file(folder)));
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
    // The report names the drawing, not the temporary file it was written
    // as, and gives the system's reason with its code.
    EXPECT_NE(r.err.find("0032 Error during writing file \"big.dxf\" (code 27: File too large)"), std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(dir.file("big.dxf")), "old");
    EXPECT_TRUE(temporaryLeftovers(dir.path(), "big.dxf").empty()) << listDir(dir.path()).size();
}

// The overwrite switch replaces a drawing the user may change, keeping its
// permissions; a write-protected drawing is refused like "cp" without -f
// refuses it, naming it, and stays as it was.
TEST(CommandLine, OverwritingKeepsTheDrawingsModeAndRefusesAWriteProtectedOne) {
    struct Case {
        mode_t mode;
        int exitCode;
        const char* message;
    } cases[] = {
        {0640, 0, "Overwriting "},
        {0604, 0, "Overwriting "},
        {0444, 1, "\nCan't overwrite: a.dxf is write-protected\n"},
        {0400, 1, "\nCan't overwrite: a.dxf is write-protected\n"},
    };
    const mode_t mask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        writePointShapefile(dir.file("a"));
        writeFile(dir.file("a.dxf"), "old");
        ASSERT_EQ(::chmod(dir.file("a.dxf").c_str(), c.mode), 0);
        const RunResult r = runDrovik({"-o", "a.shp", "a.dxf"}, dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        struct stat st;
        ASSERT_EQ(::stat(dir.file("a.dxf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.exitCode == 0)
            EXPECT_NE(readFile(dir.file("a.dxf")).find("NAME=x"), std::string::npos);
        else
            EXPECT_EQ(readFile(dir.file("a.dxf")), "old");
        EXPECT_TRUE(temporaryLeftovers(dir.path(), "a.dxf").empty());
    }
    ::umask(mask);
}

// A drawing that cannot be written gives the system's reason beside its
// code: a folder the user may not write into (run as "nobody" when the
// test runs as root), and a file where a folder should be.
TEST(CommandLine, AWriteErrorGivesTheSystemsReason) {
    constexpr int kUsageExit = 2;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    writePointShapefile(dir.file("a"));
    for (const char* f : {"a.shp", "a.shx", "a.dbf"}) ::chmod(dir.file(f).c_str(), 0644);
    ::mkdir(dir.file("locked").c_str(), 0555);
    writeFile(dir.file("plain"), "a file");
    std::vector<std::string> asUser;
    if (::geteuid() == 0) {
        if (run({"setpriv", "--help"}).exitCode != 0) GTEST_SKIP() << "setpriv is needed to run as another user";
        asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        std::vector<std::string> usage = asUser;
        usage.push_back(DROVIK_EXE);
        if (run(usage, dir.path()).exitCode != kUsageExit)
            GTEST_SKIP() << "the user nobody cannot run " << DROVIK_EXE;
    }
    struct Case {
        const char* dxf;
        int code;
    } cases[] = {{"locked/a.dxf", EACCES}, {"plain/a.dxf", ENOTDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dxf);
        std::vector<std::string> argv = asUser;
        argv.insert(argv.end(), {DROVIK_EXE, "a.shp", c.dxf});
        const RunResult r = run(argv, dir.path());
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        const std::string expected = std::string("0032 Error during writing file \"") + c.dxf + "\" (code " +
                                     std::to_string(c.code) + ": " + std::strerror(c.code) + ")";
        EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
    }
    EXPECT_TRUE(listDir(dir.file("locked")).empty());
}

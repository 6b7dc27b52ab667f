/*
 * Tests the helpers for paths, files and number text. Pure string functions are checked through
 * tables of input and expected output, while those that look at the disk work on files made in a
 * temporary folder. The file tests cover folder checks, refusing special files, the note on
 * write-protected files and the change to CRLF line ends. The part that needs root comes last in
 * its test, so the checks before it run for any user.
 */
#include "common/paths.h"
#include "common/numtext.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orv;

// Two sets of functions differ on purpose. GetFileName trims blanks, cuts at 100 characters and
// gives "" for a path without a slash; fileNameOf keeps the name whole, blanks included.
// Getfilewithoutext and baseNameOf part in the same way on "a.tif": "" against "a". World file
// extensions take the first and last letter plus w, whatever the case: "PNG" gives "pgw", while
// "jpeg" and "tiff" give "".
TEST(Paths, SplitFunctionsTable) {
    struct Case { std::string fn, in, out; };
    // 120 characters, so that the cut at 100 shows.
    const std::string longName(120, 'n');
    const Case cases[] = {
        {"GetDir", "/maps/a.tif", "/maps"},
        {"GetDir", "/a.tif", ""},
        {"GetDir", "a.tif", ""},
        {"GetDir", "/maps/", "/maps"},
        {"GetFileName", "/maps/", ""},
        {"GetFileName", "/maps/ a.tif ", "a.tif"},
        {"GetFileName", "/maps/" + longName, longName.substr(0, 100)},
        {"GetFileName", "a.tif", ""},
        {"Getfilewithoutext", "/maps/a.b.tif", "a.b"},
        {"Getfilewithoutext", "a.tif", ""},
        {"Getfilewithoutext", "/maps/readme", "readme"},
        {"fileNameOf", "/maps/" + longName + ".tif", longName + ".tif"},
        {"fileNameOf", " a.tif ", " a.tif "},
        {"fileNameOf", "/maps/", ""},
        {"baseNameOf", "/maps/" + longName + ".tif", longName},
        {"baseNameOf", "/maps/a.b.tif", "a.b"},
        {"baseNameOf", "a.tif", "a"},
        {"baseNameOf", "/d.x/readme", "readme"},
        {"GetExtension", "/maps/a.TIF", "TIF"},
        {"GetExtension", "/rel.2/readme", ""},
        {"GetExtension", "/maps/a.", ""},
        {"GetExtension", "/maps/noext", ""},
        {"getworldfile", "PNG", "pgw"},
        {"getworldfile", "jpg", "jgw"},
        {"getworldfile", "tif", "tfw"},
        {"getworldfile", "gif", "gfw"},
        {"getworldfile", "jp2", "j2w"},
        {"getworldfile", "bmp", "bpw"},
        {"getworldfile", "sid", "sdw"},
        {"getworldfile", "jpeg", ""},
        {"getworldfile", "tiff", ""},
    };
    for (const auto& c : cases) {
        std::string got;
        // The last else takes every name not listed before it, so a new function in the table
        // needs a branch of its own here.
        if (c.fn == "GetDir") got = GetDir(c.in);
        else if (c.fn == "GetFileName") got = GetFileName(c.in);
        else if (c.fn == "Getfilewithoutext") got = Getfilewithoutext(c.in);
        else if (c.fn == "fileNameOf") got = fileNameOf(c.in);
        else if (c.fn == "baseNameOf") got = baseNameOf(c.in);
        else if (c.fn == "GetExtension") got = GetExtension(c.in);
        else got = getworldfile(c.in);
        EXPECT_EQ(got, c.out) << c.fn << "(" << c.in << ")";
    }
}

TEST(Paths, GetProjDirFillsNameParts) {
    ProjDirParts p = GetProjDir("/data/scan.tif");
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.dir, "/data");
    EXPECT_EQ(p.imagename, "scan");
    EXPECT_EQ(p.completerfilename, "scan.tif");

    // A file without an extension gets its whole name as base name, never
    // the previous dataset's.
    p = GetProjDir("/d.x/scan");
    // The dot in the folder name must not be taken for the start of an extension.
    EXPECT_EQ(p.dir, "/d.x");
    EXPECT_EQ(p.imagename, "scan");

    // The full name is kept; only what is shown is cut.
    const std::string longName(130, 'q');
    p = GetProjDir("/d/" + longName + ".tif");
    EXPECT_EQ(p.completerfilename, longName + ".tif");
    // The name has 130 + 4 = 134 characters, of which 100 are shown.
    EXPECT_EQ(displayFileName(p.completerfilename).size(), 100u);

    // Without a slash there is no folder to take, so the parts are marked not valid.
    EXPECT_FALSE(GetProjDir("plain.tif").valid);
}

TEST(Paths, DirExists) {
    orvtest::TempDir d;
    orvtest::writeFile(d.file("f.txt"), "x");
    EXPECT_TRUE(DirExists(d.path()));
    EXPECT_FALSE(DirExists(d.file("f.txt")));
    EXPECT_FALSE(DirExists(d.file("missing")));
    EXPECT_FALSE(DirExists(""));
}

TEST(Paths, OpenRefusalNamesFifosAndDevicesOnly) {
    orvtest::TempDir d;
    orvtest::writeFile(d.file("pic.tif"), "x");
    // Opening a FIFO for reading waits until a writer comes, so the refusal has to be decided
    // without opening the path.
    ASSERT_EQ(::mkfifo(d.file("fifo.tif").c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool refused;
    } cases[] = {
        {d.file("pic.tif"), false},
        {d.path(), false},              // a folder: the reader says what it thinks
        {d.file("missing.tif"), false}, // so does a missing file
        {"", false},
        {d.file("fifo.tif"), true},
        {"/dev/null", true},
    };
    // An empty answer means only that there is no refusal, not that the path can be opened: the
    // missing file gets one too.
    for (const Case& c : cases)
        EXPECT_EQ(openRefusal(c.path), c.refused ? "Cannot open file \"" + c.path + "\". Not a regular file" : "")
            << c.path;
}

// The note on write-protected files promises that a replacement keeps the
// protection only where it can: for the user's own file. Another user's file
// is protected by its owner, which no replacement of this user's keeps.
TEST(Paths, WriteProtectedNoteSaysOnlyWhatAReplacementCanKeep) {
    orvtest::TempDir d;
    const std::string writable = d.file("a.kml"), own = d.file("b.kml"), other = d.file("c.kml");
    for (const std::string& f : {writable, own, other}) orvtest::writeFile(f, "x");
    ::chmod(own.c_str(), 0444);
    EXPECT_EQ(writeProtectedNote({writable}), "");
    // The note is expected for root as well, whom mode 0444 does not keep from writing, so it
    // cannot rest on a trial of write access alone.
    EXPECT_EQ(writeProtectedNote({writable, own}),
              "\nThe file " + own + " is write-protected: the file that replaces it keeps that protection.");
    const passwd* nobody = ::getpwnam("nobody");
    // GTEST_SKIP leaves the test at once, so what an ordinary user can check must stand above it.
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the account nobody to give a file to another user";
    ASSERT_EQ(::chown(other.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ::chmod(other.c_str(), 0644);
    // Mode 0644 lets the owner write; here it is the other owner, not the mode, that makes the
    // file count as protected.
    EXPECT_EQ(writeProtectedNote({other}), "\nThe file " + other + " is write-protected: it belongs to another user (uid " +
                                               std::to_string(nobody->pw_uid) + ").");
}

// The result is 1 for a converted file, 0 for one left as it was and -1 for one that is missing.
// Conversion ends the last piece with CRLF as well: "d" without a line end gains one, and "a\nb\n"
// ends in two.
TEST(Paths, ConvertUnix2Dos) {
    orvtest::TempDir d;
    struct Case { std::string in, out; int result; };
    const Case cases[] = {
        {"a\nb\n", "a\r\nb\r\n\r\n", 1},
        {"a\r\nb\r\n", "a\r\nb\r\n", 0},
        // Text after the first CR is kept and converted too.
        {"a\nb\r\nc\nd", "a\r\nb\r\nc\r\nd\r\n", 1},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        // Each row overwrites the same file, which is converted in place and read back.
        std::string f = d.file("t.txt");
        orvtest::writeFile(f, c.in);
        EXPECT_EQ(ConvertUnix2Dos(f), c.result);
        EXPECT_EQ(orvtest::readFile(f), c.out);
    }
    EXPECT_EQ(ConvertUnix2Dos(d.file("missing.txt")), -1);
}

TEST(NumText, GeneralFormatAndVal) {
    EXPECT_EQ(fmtG15(0.5), "0.5");
    EXPECT_EQ(fmtG15(-180.0), "-180");
    // The sum is 0.30000000000000004 as a double; fifteen significant digits round it to 0.3.
    EXPECT_EQ(fmtG15(0.1 + 0.2), "0.3");
    EXPECT_EQ(fmtG15(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(fmtG15(1.23456789012345e-05), "1.23456789012345E-05");
    EXPECT_EQ(fmtG15(0.0), "0");
    EXPECT_DOUBLE_EQ(VbVal("  12.5abc"), 12.5);
    // VbVal skips leading blanks and reads as far as the text makes a number: -3e2 is -300, and
    // the x is dropped. In "7e" the exponent has no digits, so 7 remains.
    EXPECT_DOUBLE_EQ(VbVal(" -3e2x"), -300.0);
    EXPECT_DOUBLE_EQ(VbVal("abc"), 0.0);
    EXPECT_DOUBLE_EQ(VbVal(""), 0.0);
    EXPECT_DOUBLE_EQ(VbVal("7e"), 7.0);
    // Halves go to the even neighbour: 2.5 falls to 2 and 3.5 rises to 4.
    EXPECT_DOUBLE_EQ(VbRound(2.5), 2.0);
    EXPECT_DOUBLE_EQ(VbRound(3.5), 4.0);
    EXPECT_DOUBLE_EQ(VbRound(-0.5), -0.0);
    // Unlike fmtG15, which writes "0", the fixed form keeps its six decimals.
    EXPECT_EQ(fmtFixed(0.0, 6), "0.000000");
}

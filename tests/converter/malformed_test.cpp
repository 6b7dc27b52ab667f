// Malformed shapefiles and tables: a clear message, exit code 1, no drawing
// and no temporary file left, never a crash or a hang. bench/drovik_sanitize.sh
// runs this table against a Drovik built with AddressSanitizer and
// UndefinedBehaviorSanitizer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "drovik_fixtures.h"

using namespace dvtest;

namespace {

// One text column of 4 bytes and two rows. The main header takes bytes 0 to 31, the only
// descriptor 32 to 63 and its end mark byte 64. A row is 5 bytes, a deletion flag and the text;
// the patches below rely on these positions.
const std::string kDbf = dbfFile({{"NAME", 'C', 4, 0}}, {{"a"}, {"b"}});
// Four points on a diagonal, all inside the 0 to 3 box that polyFile puts in the header.
std::vector<std::pair<double, double>> line4() { return {{0, 0}, {1, 1}, {2, 2}, {3, 3}}; }

// A polyline record whose 32-bit word at `at` (offset in the content, from
// the shape type on) is replaced by `value`.
std::string patchedPoly(int at, int32_t value) {
    // Offsets in this content: type 0, box 4, part count 36, point count 40, part starts 44 and
    // 48, points from 52. So 5 at offset 48 starts a part beyond the 4 points, and 3 at offset 44
    // puts the first start after the second, which is 2.
    std::string c = polyContent(3, {0, 2}, line4());
    // Four bytes replace four bytes, so the length in the record header stays true and the patched
    // word is the only thing wrong.
    c.replace(at, 4, le32(value));
    return shpRecord(1, c);
}

// A record header with the given content length in words, followed by
// `content`.
std::string rawRecord(int32_t words, const std::string& content) { return be32(1) + be32(words) + content; }

// Header, index and table are sound here, so a refusal comes from the records given. Cases that
// break another file call this first and then overwrite that one file.
void polyFile(const std::string& base, const std::vector<std::string>& records) {
    writeShapefile(base, 3, 0, 0, 3, 3, records, kDbf);
}

// A one-line shapefile whose table has `bytes` written over its header at `at`.
void patchedDbf(const std::string& base, size_t at, const std::vector<unsigned char>& bytes) {
    // The shapefile itself is good, which leaves the table as the only cause of a refusal.
    polyFile(base, {shpRecord(1, polyContent(3, {0}, line4()))});
    std::string d = kDbf;
    // Overwrites in place, so the offset plus the number of bytes must stay within the table. The
    // cases use offset 4 for the row count, 8 for the header length and 10 for the record length,
    // low byte first. A record length of 6 disagrees with the 1 + 4 bytes the column needs.
    for (size_t i = 0; i < bytes.size(); ++i) d[at + i] = static_cast<char>(bytes[i]);
    writeFile(base + ".dbf", d);
}

}  // namespace

TEST(Malformed, EveryBrokenInputGivesANumberedMessageExitOneAndNoDrawing) {
    struct Case {
        const char* what;
        // Gets the path without extension and writes all the files of the case, including the
        // sound ones.
        std::function<void(const std::string& base)> make;
        // Matched as the beginning of a line, so it may stop early; the mapping messages end
        // before the system's own error text.
        std::string message;  // in the last-chance report; "@" is the folder
    } cases[] = {
        {"shp of 0 bytes",
         [](const std::string& b) { polyFile(b, {}), writeFile(b + ".shp", ""); },
         "0030 Error during mapping file \"@/x.shp\" (code 3000000), "},
        {"shp of 60 bytes",
         [](const std::string& b) { polyFile(b, {}), writeFile(b + ".shp", std::string(60, '\1')); },
         "0034 File \"@/x.shp\" has wrong format or was corrupted."},
        {"shp of 99 bytes",
         [](const std::string& b) { polyFile(b, {}), writeFile(b + ".shp", shpHeader(3, 0, 0, 1, 1, 99).substr(0, 99)); },
         "0034 File \"@/x.shp\" has wrong format"},
        {"record header cut off",
         [](const std::string& b) {
             polyFile(b, {});
             // After the 100-byte header stands the record number alone. A reader has to check
             // that all 8 bytes of a record header are there before it takes the content length
             // from them.
             writeFile(b + ".shp", shpHeader(3, 0, 0, 1, 1, 105) + be32(1) + "\0"); },
         "0034 File \"@/x.shp\""},
        {"record content cut off",
         [](const std::string& b) {
             polyFile(b, {shpRecord(1, polyContent(3, {0}, line4()))});
             std::string s = readFile(b + ".shp");
             // Ten bytes less take away the y of the last point and two bytes of its x, while the
             // record header still announces the full length.
             writeFile(b + ".shp", s.substr(0, s.size() - 10)); },
         "0034 File \"@/x.shp\""},
        {"negative content length", [](const std::string& b) { polyFile(b, {rawRecord(-2, le32(3))}); },
         "0034 File \"@/x.shp\""},
        {"zero content length", [](const std::string& b) { polyFile(b, {rawRecord(0, le32(3))}); },
         "0034 File \"@/x.shp\""},
        {"huge content length", [](const std::string& b) { polyFile(b, {rawRecord(0x7FFFFFFF, le32(3))}); },
         "0034 File \"@/x.shp\""},
        {"point record without coordinates", [](const std::string& b) { polyFile(b, {rawRecord(2, le32(1))}); },
         "0034 File \"@/x.shp\""},
        {"polyline without counts", [](const std::string& b) { polyFile(b, {rawRecord(18, le32(3) + std::string(32, '\0'))}); },
         "0034 File \"@/x.shp\""},
        {"huge part count", [](const std::string& b) { polyFile(b, {patchedPoly(36, 0x7FFFFFFF)}); },
         "0034 File \"@/x.shp\""},
        {"negative part count", [](const std::string& b) { polyFile(b, {patchedPoly(36, -1)}); },
         "0034 File \"@/x.shp\""},
        {"huge point count", [](const std::string& b) { polyFile(b, {patchedPoly(40, 0x7FFFFFFF)}); },
         "0034 File \"@/x.shp\""},
        {"negative point count", [](const std::string& b) { polyFile(b, {patchedPoly(40, -4)}); },
         "0034 File \"@/x.shp\""},
        {"part start past the points", [](const std::string& b) { polyFile(b, {patchedPoly(48, 5)}); },
         "0034 File \"@/x.shp\""},
        {"negative part start", [](const std::string& b) { polyFile(b, {patchedPoly(44, -1)}); },
         "0034 File \"@/x.shp\""},
        {"falling part starts", [](const std::string& b) { polyFile(b, {patchedPoly(44, 3)}); },
         "0034 File \"@/x.shp\""},
        {"huge multipoint count",
         [](const std::string& b) {
             // The count is picked for its product: 0x10000000 points of 16 bytes make 2 to the
             // power of 32, which is 0 in 32-bit arithmetic. A size check done in 32 bits would
             // let this record through.
             polyFile(b, {shpRecord(1, le32(8) + std::string(32, '\0') + le32(0x10000000) + f64(1) + f64(1))}); },
         "0034 File \"@/x.shp\""},
        {"sound record then a broken one",
         [](const std::string& b) { polyFile(b, {shpRecord(1, polyContent(3, {0}, line4())), patchedPoly(40, 99)}); },
         "0034 File \"@/x.shp\""},
        {"empty shx",
         [](const std::string& b) { polyFile(b, {shpRecord(1, polyContent(3, {0}, line4()))}), writeFile(b + ".shx", ""); },
         "0030 Error during mapping file \"@/x.shx\" (code 3000000), "},
        {"shx shorter than its header",
         [](const std::string& b) { polyFile(b, {shpRecord(1, polyContent(3, {0}, line4()))}), writeFile(b + ".shx", std::string(50, '\0')); },
         "0034 File \"@/x.shx\""},
        {"missing dbf",
         [](const std::string& b) { polyFile(b, {shpRecord(1, polyContent(3, {0}, line4()))}), std::remove((b + ".dbf").c_str()); },
         "Cannot open file \"@/x.dbf\". No such file or directory."},
        {"dbf of 10 bytes",
         [](const std::string& b) { polyFile(b, {shpRecord(1, polyContent(3, {0}, line4()))}), writeFile(b + ".dbf", kDbf.substr(0, 10)); },
         "0034 File \"@/x.dbf\""},
        {"dbf cut in its descriptors",
         [](const std::string& b) { polyFile(b, {shpRecord(1, polyContent(3, {0}, line4()))}), writeFile(b + ".dbf", kDbf.substr(0, 50)); },
         "0034 File \"@/x.dbf\""},
        // Headers that disagree with themselves: refused, never read as a
        // table of other values.
        {"dbf record length 0", [](const std::string& b) { patchedDbf(b, 10, {0, 0}); }, "0034 File \"@/x.dbf\""},
        {"dbf record length too long", [](const std::string& b) { patchedDbf(b, 10, {6, 0}); }, "0034 File \"@/x.dbf\""},
        {"dbf header length 0", [](const std::string& b) { patchedDbf(b, 8, {0, 0}); }, "0034 File \"@/x.dbf\""},
        {"dbf header length 40", [](const std::string& b) { patchedDbf(b, 8, {40, 0}); }, "0034 File \"@/x.dbf\""},
        {"dbf record count -1", [](const std::string& b) { patchedDbf(b, 4, {0xFF, 0xFF, 0xFF, 0xFF}); },
         "0034 File \"@/x.dbf\""},
        {"dbf header length past the file",
         [](const std::string& b) {
             polyFile(b, {shpRecord(1, polyContent(3, {0}, line4()))});
             std::string d = kDbf;
             // The header length becomes 65535, far more than the file has. Byte 64 is the end
             // mark of the descriptor list; with an N there the list no longer ends after the
             // first descriptor, so the search for its end must also stop at the end of the file.
             d[8] = '\xFF', d[9] = '\xFF', d[64] = 'N';
             writeFile(b + ".dbf", d); },
         "0034 File \"@/x.dbf\""},
        {"dbf with a memo field",
         [](const std::string& b) {
             polyFile(b, {shpRecord(1, polyContent(3, {0}, line4()))});
             writeFile(b + ".dbf", dbfFile({{"M", 'M', 10, 0}}, {{"1"}})); },
         "0011 Wrong or incompatible field type."},
        {"header box beyond 1E100",
         [](const std::string& b) { writeShapefile(b, 3, -2E101, 0, 3, 3, {shpRecord(1, polyContent(3, {0}, line4()))}, kDbf); },
         "0082 Layer \"x\" has bad extent. Probably corrupted world file."},
    };
    for (const Case& c : cases) {
        // A fresh folder for every case keeps the files of one from hiding a missing or stale file
        // in the next.
        TempDir dir;
        c.make(dir.file("x"));
        // The target exists before the run, so the test can tell a refusal that leaves it alone
        // from one that has already emptied it.
        writeFile(dir.file("keep.dxf"), "old");
        // Taken after all inputs are in place, so any difference later on is the converter's
        // doing.
        const auto before = listDir(dir.path());
        const RunResult r = runDrovik({"-o", "x.shp", "keep.dxf"}, dir.path());
        std::string message = c.message;
        // The search starts again from the front after each replacement, so the folder's path must
        // not contain an @ itself.
        for (size_t at = message.find('@'); at != std::string::npos; at = message.find('@'))
            message.replace(at, 1, dir.path());
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("\nError while converting\n"), std::string::npos) << c.what;
        // The report has to open the error stream; position 0 makes rfind a prefix test.
        EXPECT_EQ(r.err.rfind("Exception E", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(" in module Drovik at "), std::string::npos) << c.what;
        // The newline in front ties the message to the start of a line, so its number can't be
        // matched in the middle of other text.
        EXPECT_NE(r.err.find("\n" + message), std::string::npos) << c.what << ": " << r.err;
        // UndefinedBehaviorSanitizer by default prints its finding and lets the program go on, so
        // the exit code alone would not show it.
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << c.what << ": " << r.err;  // UBSan
        // Compares names only, which catches a new drawing or a leftover temporary file; the
        // content of keep.dxf needs the check after it.
        EXPECT_EQ(listDir(dir.path()), before) << c.what;
        EXPECT_EQ(readFile(dir.file("keep.dxf")), "old") << c.what;
    }
}

TEST(Malformed, FifosAreRefusedNotWaitedOn) {
    // Reading a FIFO would wait for a writer for ever: a clear refusal.
    for (const char* ext : {".shp", ".dbf", ".shx"}) {
        TempDir dir;
        polyFile(dir.file("x"), {shpRecord(1, polyContent(3, {0}, line4()))});
        // mkfifo fails if the name is taken, so the regular file has to go first.
        std::remove(dir.file(std::string("x") + ext).c_str());
        ASSERT_EQ(::mkfifo(dir.file(std::string("x") + ext).c_str(), 0600), 0);
        const RunResult r = run({DROVIK_EXE, "x.shp"}, dir.path(), 10);
        EXPECT_EQ(r.exitCode, 1) << ext << "\n" << r.out << r.err;
        // The message gives the file with its folder although the command line says just x.shp.
        EXPECT_NE(r.err.find("Cannot open file \"" + dir.file(std::string("x") + ext) + "\". Not a regular file"),
                  std::string::npos)
            << ext << ": " << r.err;
        EXPECT_FALSE(exists(dir.file("x.dxf"))) << ext;
    }
}

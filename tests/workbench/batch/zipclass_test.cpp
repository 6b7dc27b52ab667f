// The ZIP writer: record layout, DOS time words, overwrite rules, UTF-8
// names, failed writes; every archive is read back by unzip and Python.
#include "testutil.h"
#include "workbench/batch/zipclass.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <ctime>
#include <map>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace orv;

namespace {

uint16_t u16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t u32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(u16(b, at)) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}

// Some text that deflates well, followed by bytes that do not.
std::string sampleBytes(size_t n, unsigned seed) {
    std::string s;
    while (s.size() < n / 2) s += "<Placemark><name>contour " + std::to_string(s.size()) + "</name></Placemark>\n";
    unsigned x = seed * 2654435761u + 1;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>(x >> 23);
    }
    return s;
}

// Debian's interpreter; a user's shim in front of it only adds start-up time.
std::string python() { return orvtest::fileExists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// unzip -t passes, Python's testzip() finds no bad entry, and every entry
// reads back with exactly the bytes expected under its name (and no others).
void expectArchiveHolds(const std::string& zip, const std::map<std::string, std::string>& expected) {
    std::string out;
    const int rc = orvtest::runProgram({"unzip", "-tq", zip}, &out);
    // unzip reports an archive without entries as a warning (status 1).
    if (expected.empty()) EXPECT_TRUE(rc == 1 && out.find("zipfile is empty") != std::string::npos) << out;
    else EXPECT_EQ(rc, 0) << out;

    orvtest::TempDir x("zipx");
    const std::string script =
        "import sys, zipfile, os\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None, 'bad entry'\n"
        "for i, info in enumerate(z.infolist()):\n"
        "    open(os.path.join(sys.argv[2], str(i)), 'wb').write(z.read(info))\n"
        "    print(info.filename)\n";
    orvtest::writeFile(x.file("check.py"), script);
    ASSERT_EQ(orvtest::runProgram({python(), x.file("check.py"), zip, x.path()}, &out), 0) << out;
    std::vector<std::string> names;
    for (size_t p = 0, e; (e = out.find('\n', p)) != std::string::npos; p = e + 1) names.push_back(out.substr(p, e - p));
    ASSERT_EQ(names.size(), expected.size()) << out;
    for (size_t i = 0; i < names.size(); ++i) {
        auto it = expected.find(names[i]);
        ASSERT_NE(it, expected.end()) << "unexpected entry " << names[i];
        EXPECT_EQ(orvtest::readFile(x.file(std::to_string(i))), it->second) << names[i];
    }
}

void setModified(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
    std::tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    struct timeval tv[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimes(path.c_str(), tv), 0);
}

} // namespace

TEST(ZipClass, OneEntryLaysOutItsRecordsWhereTheFormatPutsThem) {
    orvtest::TempDir dir;
    const std::string content = sampleBytes(40000, 1);
    orvtest::writeFile(dir.file("roads.kml"), content);
    ZipClass zip;
    ASSERT_TRUE(zip.AddFile(dir.file("roads.kml"), "", ""));
    EXPECT_EQ(zip.FileCount(), 1);
    ASSERT_TRUE(zip.WriteZip(dir.file("roads.kmz"), true)) << zip.lastError();

    const std::string b = orvtest::readFile(dir.file("roads.kmz"));
    const size_t n = 9; // "roads.kml"
    const uint32_t c = u32(b, 18);
    ASSERT_EQ(b.size(), 98 + 2 * n + c);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));

    // Local header at 0, name at 30, data at 30 + n.
    EXPECT_EQ(u32(b, 0), 0x04034B50u);
    EXPECT_EQ(u16(b, 4), 20);
    EXPECT_EQ(u16(b, 6), 2);
    EXPECT_EQ(u16(b, 8), 8);
    EXPECT_EQ(u32(b, 14), crc);
    EXPECT_EQ(u32(b, 22), content.size());
    EXPECT_EQ(u16(b, 26), n);
    EXPECT_EQ(u16(b, 28), 0);
    EXPECT_EQ(b.substr(30, n), "roads.kml");
    EXPECT_LT(c, content.size());

    // Central record at 30 + n + c.
    const size_t cen = 30 + n + c;
    EXPECT_EQ(u32(b, cen), 0x02014B50u);
    EXPECT_EQ(u16(b, cen + 4), 20);
    EXPECT_EQ(u16(b, cen + 6), 20);
    EXPECT_EQ(u16(b, cen + 8), 2);
    EXPECT_EQ(u16(b, cen + 10), 8);
    EXPECT_EQ(u16(b, cen + 12), u16(b, 10)); // time
    EXPECT_EQ(u16(b, cen + 14), u16(b, 12)); // date
    EXPECT_EQ(u32(b, cen + 16), crc);
    EXPECT_EQ(u32(b, cen + 20), c);
    EXPECT_EQ(u32(b, cen + 24), content.size());
    EXPECT_EQ(u16(b, cen + 28), n);
    EXPECT_EQ(u16(b, cen + 32), 0);          // comment length
    EXPECT_EQ(u16(b, cen + 36), 0x0020);     // internal attributes
    EXPECT_EQ(u32(b, cen + 38), 0u);         // external attributes
    EXPECT_EQ(u32(b, cen + 42), 0u);         // offset of the local header
    EXPECT_EQ(b.substr(cen + 46, n), "roads.kml");

    // End record at 76 + 2n + c.
    const size_t end = 76 + 2 * n + c;
    EXPECT_EQ(u32(b, end), 0x06054B50u);
    EXPECT_EQ(u16(b, end + 8), 1);
    EXPECT_EQ(u16(b, end + 10), 1);
    EXPECT_EQ(u32(b, end + 12), 46 + n);
    EXPECT_EQ(u32(b, end + 16), cen);
    EXPECT_EQ(u16(b, end + 20), 0);

    expectArchiveHolds(dir.file("roads.kmz"), {{"roads.kml", content}});
}

TEST(ZipClass, SeveralEntriesWithNamesAndCommentsAreWrittenInOrder) {
    orvtest::TempDir dir;
    const std::string a = sampleBytes(3000, 2), bb = sampleBytes(70000, 3);
    orvtest::writeFile(dir.file("a.kml"), a);
    orvtest::writeFile(dir.file("b.txt"), bb);
    orvtest::writeFile(dir.file("empty.txt"), "");
    ZipClass zip;
    zip.Comment("first");
    zip.Comment("archive note");
    ASSERT_TRUE(zip.AddFile(dir.file("a.kml"), "doc.kml", ""));
    ASSERT_TRUE(zip.AddFile(dir.file("b.txt"), "", "entry note"));
    ASSERT_TRUE(zip.AddFile(dir.file("empty.txt")));
    // Missing files and folders add nothing.
    EXPECT_FALSE(zip.AddFile(dir.file("missing.kml")));
    EXPECT_FALSE(zip.AddFile(dir.path()));
    EXPECT_EQ(zip.FileCount(), 3);
    ASSERT_TRUE(zip.WriteZip(dir.file("two.zip"), false));

    const std::string b = orvtest::readFile(dir.file("two.zip"));
    // Second entry's local header right after the first entry's data.
    const size_t second = 30 + 7 + u32(b, 18);
    EXPECT_EQ(u32(b, second), 0x04034B50u);
    EXPECT_EQ(b.substr(second + 30, 5), "b.txt");
    // End record: three entries, archive comment at the very end.
    const size_t end = b.size() - 22 - 12;
    EXPECT_EQ(u32(b, end), 0x06054B50u);
    EXPECT_EQ(u16(b, end + 10), 3);
    EXPECT_EQ(u16(b, end + 20), 12);
    EXPECT_EQ(b.substr(end + 22), "archive note");
    // The second central record carries the entry comment after its name
    // and points at the second local header.
    const size_t cen1 = u32(b, end + 16);
    const size_t cen2 = cen1 + 46 + 7;
    EXPECT_EQ(u32(b, cen2 + 42), second);
    EXPECT_EQ(u16(b, cen2 + 32), 10);
    EXPECT_EQ(b.substr(cen2 + 46, 5 + 10), "b.txtentry note");
    // The zero-byte file: sizes 0, CRC 0.
    const size_t cen3 = cen2 + 46 + 5 + 10;
    EXPECT_EQ(b.substr(cen3 + 46, 9), "empty.txt");
    EXPECT_EQ(u32(b, cen3 + 16), 0u);
    EXPECT_EQ(u32(b, cen3 + 24), 0u);

    expectArchiveHolds(dir.file("two.zip"), {{"doc.kml", a}, {"b.txt", bb}, {"empty.txt", ""}});

    // A second write of the same writer holds the same entries again.
    ASSERT_TRUE(zip.WriteZip(dir.file("again.zip"), false));
    EXPECT_EQ(orvtest::readFile(dir.file("again.zip")), b);
}

TEST(ZipClass, DosTimeAndDateWords) {
    struct Case {
        int y, mo, d, h, mi, s;
        uint16_t date, time;
    };
    const Case cases[] = {
        {2008, 3, 5, 14, 37, 59, 28 * 512 + 3 * 32 + 5, 14 * 2048 + 37 * 32 + 29},
        {1980, 1, 1, 0, 0, 0, 1 * 32 + 1, 0},
        {2107, 12, 31, 23, 59, 58, 127 * 512 + 12 * 32 + 31, 23 * 2048 + 59 * 32 + 29},
        // Outside what the date word holds: clamped to its first or last moment.
        {1979, 6, 15, 12, 0, 0, 1 * 32 + 1, 0},
        {2108, 1, 2, 3, 4, 5, 127 * 512 + 12 * 32 + 31, 23 * 2048 + 59 * 32 + 29},
    };
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("t.kml"), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y));
        setModified(dir.file("t.kml"), c.y, c.mo, c.d, c.h, c.mi, c.s);
        ZipClass zip;
        ASSERT_TRUE(zip.AddFile(dir.file("t.kml")));
        ASSERT_TRUE(zip.WriteZip(dir.file("t.zip"), true));
        const std::string b = orvtest::readFile(dir.file("t.zip"));
        EXPECT_EQ(u16(b, 10), c.time);
        EXPECT_EQ(u16(b, 12), c.date);
    }
    EXPECT_EQ(DosTime(14, 37, 59), 14 * 2048 + 37 * 32 + 29);
    EXPECT_EQ(DosDate(2008, 3, 5), 28 * 512 + 3 * 32 + 5);
}

TEST(ZipClass, EmptyArchiveIsTheEndRecordAlone) {
    orvtest::TempDir dir;
    ZipClass zip;
    ASSERT_TRUE(zip.WriteZip(dir.file("none.zip"), false));
    const std::string b = orvtest::readFile(dir.file("none.zip"));
    ASSERT_EQ(b.size(), 22u);
    EXPECT_EQ(u32(b, 0), 0x06054B50u);
    for (size_t at = 4; at < 22; at += 2) EXPECT_EQ(u16(b, at), 0) << at;
    expectArchiveHolds(dir.file("none.zip"), {});
}

TEST(ZipClass, OverwriteIsRefusedOrReplacesWhole) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("doc.kml"), sampleBytes(5000, 4));
    orvtest::writeFile(dir.file("out.kmz"), "old archive");
    ZipClass zip;
    ASSERT_TRUE(zip.AddFile(dir.file("doc.kml")));
    EXPECT_FALSE(zip.WriteZip(dir.file("out.kmz"), false));
    EXPECT_EQ(orvtest::readFile(dir.file("out.kmz")), "old archive");

    ASSERT_TRUE(zip.WriteZip(dir.file("out.kmz"), true));
    ASSERT_TRUE(zip.WriteZip(dir.file("fresh.kmz"), false));
    EXPECT_EQ(orvtest::readFile(dir.file("out.kmz")), orvtest::readFile(dir.file("fresh.kmz")));
    expectArchiveHolds(dir.file("out.kmz"), {{"doc.kml", orvtest::readFile(dir.file("doc.kml"))}});
    // Nothing of the temporary write is left beside it.
    EXPECT_FALSE(orvtest::fileExists(dir.file("out.kmz.orvtmp")));
}

TEST(ZipClass, NamesSplitAtSlashAndNonAsciiNamesAreMarkedUtf8) {
    EXPECT_EQ(ZipFile::NameFromPath("/data/out/roads.kml"), "roads.kml");
    EXPECT_EQ(ZipFile::NameFromPath("roads.kml"), "roads.kml");
    EXPECT_EQ(ZipFile::NameFromPath("C:\\data\\roads.kml"), "C:\\data\\roads.kml");

    orvtest::TempDir dir;
    const std::string content = sampleBytes(2000, 5);
    orvtest::writeFile(dir.file("h\xC3\xB6he.kml"), content);
    orvtest::writeFile(dir.file("plain.kml"), content);
    // Names that are no UTF-8 (a Latin-1 file name, Windows-1252 text handed
    // in) are stored converted: raw under the UTF-8 flag, they would make
    // Python refuse the whole archive.
    orvtest::writeFile(dir.file("caf\xE9.kml"), content);
    ZipClass zip;
    ASSERT_TRUE(zip.AddFile(dir.file("h\xC3\xB6he.kml")));
    ASSERT_TRUE(zip.AddFile(dir.file("plain.kml")));
    ASSERT_TRUE(zip.AddFile(dir.file("caf\xE9.kml")));
    ASSERT_TRUE(zip.AddFile(dir.file("plain.kml"), "\x80uro \x93q\x94.kml", "r\xE9sum\xE9"));
    ASSERT_TRUE(zip.WriteZip(dir.file("names.kmz"), true));
    const std::string b = orvtest::readFile(dir.file("names.kmz"));
    EXPECT_EQ(u16(b, 6), 2 | 0x0800);
    const size_t second = 30 + 9 + u32(b, 18);
    EXPECT_EQ(u16(b, second + 6), 2);
    const size_t third = second + 30 + 9 + u32(b, second + 18);
    EXPECT_EQ(u16(b, third + 6), 2 | 0x0800);
    EXPECT_EQ(b.substr(third + 30, u16(b, third + 26)), "caf\xC3\xA9.kml");
    expectArchiveHolds(dir.file("names.kmz"), {{"h\xC3\xB6he.kml", content},
                                               {"plain.kml", content},
                                               {"caf\xC3\xA9.kml", content},
                                               {"\xE2\x82\xACuro \xE2\x80\x9Cq\xE2\x80\x9D.kml", content}});
}

TEST(ZipClass, FailedWriteLeavesTheOldArchive) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("big.kml"), sampleBytes(200000, 6));
    orvtest::writeFile(dir.file("out.kmz"), "old archive");
    ZipClass zip;
    ASSERT_TRUE(zip.AddFile(dir.file("big.kml")));

    // A file-size limit makes the write fail part way, as a full disk would.
    bool ok = false;
    {
        orvtest::FileSizeLimit small(4096);
        ok = zip.WriteZip(dir.file("out.kmz"), true);
    }

    EXPECT_FALSE(ok);
    EXPECT_FALSE(zip.lastError().empty());
    EXPECT_EQ(orvtest::readFile(dir.file("out.kmz")), "old archive");
    EXPECT_FALSE(orvtest::fileExists(dir.file("out.kmz.orvtmp")));
    // A target inside a missing folder fails too, without a crash.
    EXPECT_FALSE(zip.WriteZip(dir.file("nofolder/out.kmz"), true));
}

TEST(ZipClass, FilesOf4GiBAreRefusedBeforeReading) {
    orvtest::TempDir dir;
    const std::string huge = dir.file("huge.kml");
    {
        FILE* f = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(fileno(f), static_cast<off_t>(4294967296LL)), 0); // sparse
        std::fclose(f);
    }
    ZipClass zip;
    EXPECT_FALSE(zip.AddFile(huge));
    EXPECT_NE(zip.lastError().find("4 GiB"), std::string::npos);
    EXPECT_EQ(zip.FileCount(), 0);
}

// libFuzzer target for the ZIP writer, as a round trip: the input is cut
// into entries (contents, stored names, entry comments) and an archive
// comment, the writer packs them, and the archive is parsed back by this
// file's own reader: the end record, every central record and its local
// header, each entry inflated and checked against its CRC-32, its sizes and
// the bytes that went in. Anything the writer gets wrong aborts.
//
// Input: a byte with the number of entries (low two bits, plus one), then
// per entry a length byte and that many bytes of stored name (length 0: the
// file's own name), a length byte and the entry comment, a 16-bit
// little-endian length and the contents; the rest is the archive comment.
#include "common/textcodec.h"
#include "workbench/batch/zipclass.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_dir;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "round trip failed: %s\n", what);
        std::abort();
    }
}

struct Reader {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    size_t take(size_t want) {
        const size_t got = std::min(want, n - at);
        at += got;
        return got;
    }
    std::string bytes(size_t want) {
        const size_t start = at;
        return std::string(reinterpret_cast<const char*>(p + start), take(want));
    }
    unsigned byte() { return at < n ? p[at++] : 0; }
};

uint32_t le(const std::string& b, size_t at, int bytes) {
    check(at + bytes <= b.size(), "record past the end of the archive");
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::string inflateRaw(const std::string& in, size_t expected) {
    std::string out(expected, '\0');
    z_stream z {};
    check(inflateInit2(&z, -15) == Z_OK, "inflateInit2");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    static char spare;
    z.next_out = expected ? reinterpret_cast<Bytef*>(&out[0]) : reinterpret_cast<Bytef*>(&spare);
    z.avail_out = static_cast<uInt>(expected);
    const int rc = inflate(&z, Z_FINISH);
    check(rc == Z_STREAM_END, "deflate data does not end where its sizes say");
    check(z.avail_in == 0 && z.total_out == expected, "inflated size");
    inflateEnd(&z);
    return out;
}

struct Entry {
    std::string name, comment, content;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_dir.empty()) {
        const char* dir = std::getenv("ZIP_FUZZ_DIR");
        static char tmpl[] = "/tmp/zip_fuzz_XXXXXX";
        g_dir = dir ? dir : mkdtemp(tmpl) ? tmpl : "";
        if (g_dir.empty()) std::abort();
    }
    Reader in{data, size};
    const unsigned count = (in.byte() & 3) + 1;
    std::vector<Entry> entries;
    orv::ZipClass zip;
    for (unsigned i = 0; i < count; ++i) {
        Entry e;
        e.name = in.bytes(in.byte());
        e.comment = in.bytes(in.byte());
        const unsigned len = in.byte() | in.byte() << 8;
        e.content = in.bytes(len);
        const std::string file = g_dir + "/entry" + std::to_string(i) + ".kml";
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(e.content.data(), 1, e.content.size(), f);
        std::fclose(f);
        check(zip.AddFile(file, e.name, e.comment), "AddFile refused an ordinary file");
        if (e.name.empty()) e.name = "entry" + std::to_string(i) + ".kml";
        e.name = orv::textcodec::utf8OrCp1252(e.name);
        e.comment = orv::textcodec::utf8OrCp1252(e.comment);
        entries.push_back(e);
    }
    const std::string comment = in.bytes(size);
    zip.Comment(comment);
    const std::string target = g_dir + "/out.kmz";
    check(zip.WriteZip(target, true), "WriteZip failed");

    std::string b;
    {
        FILE* f = std::fopen(target.c_str(), "rb");
        if (!f) std::abort();
        char buf[65536];
        for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) b.append(buf, got);
        std::fclose(f);
    }
    // The end record sits right before the archive comment.
    check(b.size() >= 22 + comment.size(), "archive shorter than its end record");
    const size_t end = b.size() - 22 - comment.size();
    check(le(b, end, 4) == 0x06054B50, "end record signature");
    check(le(b, end + 8, 2) == count && le(b, end + 10, 2) == count, "entry counts");
    check(le(b, end + 20, 2) == comment.size() && b.compare(end + 22, std::string::npos, comment) == 0,
          "archive comment");
    size_t central = le(b, end + 16, 4);
    check(central + le(b, end + 12, 4) == end, "central directory size and offset");

    for (const Entry& e : entries) {
        check(le(b, central, 4) == 0x02014B50, "central record signature");
        const uint32_t flags = le(b, central + 8, 2), crc = le(b, central + 16, 4);
        const uint32_t packed = le(b, central + 20, 4), plain = le(b, central + 24, 4);
        const size_t nameLen = le(b, central + 28, 2), extraLen = le(b, central + 30, 2);
        const size_t commentLen = le(b, central + 32, 2);
        const size_t local = le(b, central + 42, 4);
        check(extraLen == 0, "extra field in a central record");
        const std::string name = b.substr(central + 46, nameLen);
        check(name == e.name, "stored name");
        check(b.compare(central + 46 + nameLen, commentLen, e.comment) == 0 && commentLen == e.comment.size(),
              "entry comment");
        check(orv::textcodec::isUtf8(name) && orv::textcodec::isUtf8(e.comment), "name or comment not UTF-8");
        bool nonAscii = false;
        for (unsigned char c : name + e.comment) nonAscii |= c >= 0x80;
        check(flags == (nonAscii ? 0x0802u : 0x0002u), "general-purpose flags");

        // The local header repeats the shared fields.
        check(le(b, local, 4) == 0x04034B50, "local header signature");
        check(le(b, local + 6, 2) == flags && le(b, local + 14, 4) == crc && le(b, local + 18, 4) == packed &&
                  le(b, local + 22, 4) == plain && le(b, local + 26, 2) == nameLen && le(b, local + 28, 2) == 0,
              "local header disagrees with the central record");
        check(b.compare(local + 30, nameLen, name) == 0, "local name");
        const size_t dataAt = local + 30 + nameLen;
        check(dataAt + packed <= b.size(), "data past the end of the archive");
        const std::string out = inflateRaw(b.substr(dataAt, packed), plain);
        check(out == e.content, "contents");
        const uint32_t actual = static_cast<uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())));
        check(actual == crc, "CRC-32");
        central += 46 + nameLen + commentLen;
    }
    check(central == end, "central directory holds more than its entries");
    return 0;
}

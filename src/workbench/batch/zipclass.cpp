/*
 * Builds ZIP entries in memory and serialises them into one archive string. AddFile completes an
 * entry (timestamp, name, CRC, deflated bytes) before it joins the list, so a failed add leaves
 * the list as it was. WriteZip first appends every local header with its data, and each entry
 * notes its own offset on the way; the central records that follow depend on those offsets. Only
 * the finished string goes to writeFileAtomic, so memory has to hold the packed entries and the
 * whole archive at once.
 */
#include "zipclass.h"

#include "common/paths.h"
#include "common/textcodec.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace orv {

namespace {

// put32 writes the low byte first, so this value reaches the file as 50 4B 03 04, the "PK" mark
// that readers look for.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint16_t kVersion = 20;
constexpr uint16_t kFlags = 2;
constexpr uint16_t kUtf8Flag = 0x0800;
constexpr uint16_t kDeflate = 8;
constexpr uint16_t kInternalAttributes = 0x0020;
// Kept as 64 bits so that sizes beyond the limit compare correctly instead of being cut first.
constexpr uint64_t kMax32 = 0xFFFFFFFFu; // sizes and offsets are 32-bit words
constexpr size_t kMax16 = 0xFFFF;        // counts and lengths are 16-bit words

// Bytes are split off by shifting, low byte first, so the output does not depend on the machine's
// byte order: 0x0800 becomes 00 08.
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The loop variable must be unsigned: where char is signed, UTF-8 bytes are negative and would
// never reach 0x80.
bool hasNonAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

} // namespace

// Seconds are held in steps of two, so an odd second loses one: 13:45:31 gives 15 + 45 * 32 + 13 *
// 2048 = 28079. The arguments are not range-checked here.
uint16_t DosTime(int hour, int minute, int second) {
    return static_cast<uint16_t>(second / 2 + minute * 32 + hour * 2048);
}

// The year counts from 1980 in the top seven bits: 15 March 2024 gives 15 + 3 * 32 + 44 * 512 =
// 22639. Clamping replaces month and day as well as the year.
uint16_t DosDate(int year, int month, int day) {
    if (year < 1980) return DosDate(1980, 1, 1);
    if (year > 2107) return DosDate(2107, 12, 31);
    return static_cast<uint16_t>(day + month * 32 + (year - 1980) * 512);
}

void DosDateTime(std::time_t t, uint16_t& dosDate, uint16_t& dosTime) {
    std::tm tm {};
    // If the conversion fails, the date becomes 1 January 1980; the zeroed struct supplies
    // midnight.
    if (!localtime_r(&t, &tm)) tm.tm_year = 80, tm.tm_mon = 0, tm.tm_mday = 1;
    const int year = tm.tm_year + 1900;
    // DosDate clamps too, but the time word must be clamped with it. Otherwise a file from 1975 at
    // 17:00 would be stamped 17:00 on the first day instead of the first moment.
    if (year < 1980) {
        dosDate = DosDate(1980, 1, 1);
        dosTime = DosTime(0, 0, 0);
    } else if (year > 2107) {
        dosDate = DosDate(2107, 12, 31);
        dosTime = DosTime(23, 59, 58);
    } else {
        dosDate = DosDate(year, tm.tm_mon + 1, tm.tm_mday);
        dosTime = DosTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
}

ZipFile::ZipFile() = default;

std::string ZipFile::NameFromPath(const std::string& path) {
    return fileNameOf(path);
}

void ZipFile::StoredName(const std::string& name) { name_ = textcodec::utf8OrCp1252(name); }

void ZipFile::EntryComment(const std::string& comment) { comment_ = textcodec::utf8OrCp1252(comment); }

// One flag covers both texts, so either of them can set it. Both header records call this, and
// they agree as long as the name and comment stay unchanged between the two writes.
uint16_t ZipFile::flags() const {
    return (hasNonAscii(name_) || hasNonAscii(comment_)) ? kFlags | kUtf8Flag : kFlags;
}

bool ZipFile::LoadFile(const std::string& path, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (error) *error = "Cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Time and name are set before the content is read, so a failure in CompressFile leaves a
    // partly filled entry. AddFile discards such an entry.
    DosDateTime(st.st_mtime, date_, time_);
    StoredName(NameFromPath(path));
    return CompressFile(path, error);
}

bool ZipFile::CompressFile(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Opening at the end makes tellg return the file size; seekg(0) below goes back before
    // reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return fail("Cannot read " + path + ".");
    const std::streamoff n = in.tellg();
    if (n < 0) return fail("Cannot read " + path + ".");
    // 0xFFFFFFFF itself is refused too, because ZIP readers take that size as a pointer to a ZIP64
    // field.
    if (static_cast<uint64_t>(n) >= kMax32)
        return fail("The file " + path + " is 4 GiB or larger; a ZIP archive without ZIP64 cannot hold it.");
    std::vector<unsigned char> content(static_cast<size_t>(n));
    in.seekg(0);
    if (n > 0 && !in.read(reinterpret_cast<char*>(content.data()), n)) return fail("Cannot read " + path + ".");
    in.close();

    // An empty vector may return a null data pointer, so an empty file is given the address of a
    // dummy byte, which is passed with length 0.
    static const unsigned char empty = 0;
    const unsigned char* src = content.empty() ? &empty : content.data();
    crc_ = static_cast<uint32_t>(crc32(0L, src, static_cast<uInt>(0)));
    // crc32 takes at most a uInt per call.
    for (size_t done = 0; done < content.size();) {
        const size_t chunk = std::min<size_t>(content.size() - done, std::numeric_limits<uInt>::max());
        // The running CRC is fed back in, so the result is the same as for one call over the whole
        // content.
        crc_ = static_cast<uint32_t>(crc32(crc_, src + done, static_cast<uInt>(chunk)));
        done += chunk;
    }

    // On entry m is the buffer's capacity, the worst case for n bytes; compress replaces it with
    // the length really written.
    uLongf m = compressBound(static_cast<uLong>(n));
    std::vector<unsigned char> out(m);
    const int rc = compress(out.data(), &m, src, static_cast<uLong>(n));
    if (rc != Z_OK) return fail("Cannot compress " + path + " (zlib error " + std::to_string(rc) + ").");
    // Keeps the subtraction of 6 below from wrapping round. An empty file gives an 8-byte zlib
    // stream, of which 2 bytes remain.
    if (m < 6) return fail("Cannot compress " + path + ".");
    // The zlib stream without its two-byte header and four-byte checksum is
    // the raw deflate data that method 8 stores.
    if (m - 6 >= kMax32) return fail("The file " + path + " does not pack below 4 GiB.");
    data_.assign(out.begin() + 2, out.begin() + static_cast<std::ptrdiff_t>(m - 4));
    size_ = static_cast<uint32_t>(n);
    return true;
}

void ZipFile::putSharedFields(std::string& archive) const {
    put16(archive, kDeflate);
    put16(archive, time_);
    put16(archive, date_);
    put32(archive, crc_);
    put32(archive, compressedSize());
    put32(archive, size_);
    // The cast loses nothing, because AddFile refuses names longer than 65535 bytes.
    put16(archive, static_cast<uint16_t>(name_.size()));
    put16(archive, 0); // extra field length
}

void ZipFile::WriteLocalHeader(std::string& archive) {
    // Must come before anything is appended, since the offset is the length so far. WriteZip has
    // already checked that it fits in 32 bits.
    offset_ = static_cast<uint32_t>(archive.size());
    put32(archive, kLocalSignature);
    put16(archive, kVersion);
    put16(archive, flags());
    putSharedFields(archive);
    archive += name_;
    archive.append(reinterpret_cast<const char*>(data_.data()), data_.size());
}

// Relies on offset_ from WriteLocalHeader, which must have run on the same archive string first.
void ZipFile::WriteCentralHeader(std::string& archive) const {
    put32(archive, kCentralSignature);
    put16(archive, kVersion); // made by
    put16(archive, kVersion); // needed to extract
    put16(archive, flags());
    putSharedFields(archive);
    put16(archive, static_cast<uint16_t>(comment_.size()));
    put16(archive, 0); // disk number start
    put16(archive, kInternalAttributes);
    put32(archive, 0); // external attributes
    put32(archive, offset_);
    archive += name_;
    archive += comment_;
}

bool ZipClass::AddFile(const std::string& path, const std::string& name, const std::string& comment) {
    error_.clear();
    struct stat st {};
    // stat follows symbolic links, so a link to an ordinary file is accepted, while folders and
    // devices are refused.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = "There is no file " + path + ".";
        return false;
    }
    if (entries_.size() >= kMax16) {
        error_ = "A ZIP archive holds at most 65535 entries.";
        return false;
    }
    ZipFile entry;
    if (!entry.LoadFile(path, &error_)) return false;
    if (!name.empty()) entry.StoredName(name);
    if (!comment.empty()) entry.EntryComment(comment);
    // Checked after the conversion to UTF-8, which can lengthen a text: a Windows-1252 "é" grows
    // from one byte to two.
    if (entry.storedName().size() > kMax16 || entry.entryComment().size() > kMax16) {
        error_ = "The name or comment of " + path + " is too long for a ZIP archive.";
        return false;
    }
    entries_.push_back(std::move(entry));
    return true;
}

bool ZipClass::WriteZip(const std::string& path, bool overwrite) {
    error_.clear();
    struct stat st {};
    // lstat does not follow links, so even a link whose target is gone counts as an existing file.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!overwrite) {
            error_ = "The file " + path + " exists already.";
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            error_ = path + " is a folder.";
            return false;
        }
    }
    if (comment_.size() > kMax16) {
        error_ = "The archive comment is too long for a ZIP archive.";
        return false;
    }

    std::string archive;
    for (ZipFile& e : entries_) {
        // Tested before each entry because the current length becomes that entry's offset. The end
        // of the last entry is covered by the centralStart test below.
        if (archive.size() > kMax32) {
            error_ = "The archive would be 4 GiB or larger.";
            return false;
        }
        e.WriteLocalHeader(archive);
    }
    const uint64_t centralStart = archive.size();
    for (const ZipFile& e : entries_) e.WriteCentralHeader(archive);
    const uint64_t centralSize = archive.size() - centralStart;
    if (centralStart > kMax32 || centralSize > kMax32) {
        error_ = "The archive would be 4 GiB or larger.";
        return false;
    }
    put32(archive, kEndSignature);
    put16(archive, 0); // this disk
    put16(archive, 0); // disk of the central directory
    // The count appears twice, for this disk and for the whole archive; with a single disk the two
    // are equal.
    put16(archive, static_cast<uint16_t>(entries_.size()));
    put16(archive, static_cast<uint16_t>(entries_.size()));
    put32(archive, static_cast<uint32_t>(centralSize));
    put32(archive, static_cast<uint32_t>(centralStart));
    put16(archive, static_cast<uint16_t>(comment_.size()));
    // Written byte for byte as given to Comment, without the UTF-8 conversion that entry comments
    // get.
    archive += comment_;

    if (int err = 0; !writeFileAtomic(path, archive, &err)) {
        error_ = cannotWriteText("the archive " + path, err);
        return false;
    }
    return true;
}

} // namespace orv

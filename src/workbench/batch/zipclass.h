#pragma once
// The program's own ZIP writer, which packs KMZ files: a single-disk archive
// in the classic layout (for each entry a local header, its name and its
// deflated data; then the central directory; then the end record and the
// archive comment). No encryption, no data descriptors, no ZIP64, no extra
// fields. Deflate and CRC-32 come from zlib.
//
// Use: create, AddFile, WriteZip, release. Each AddFile reads and deflates its
// file at once; entries stay in memory until the writer goes, and a second
// WriteZip writes the same entries again.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace orv {

// DOS time and date words of a local date and time. Years outside what the
// date word can hold (1980 to 2107) are clamped to its first or last moment.
uint16_t DosTime(int hour, int minute, int second);
uint16_t DosDate(int year, int month, int day);
// Both words of a moment, in local time, clamped as above.
void DosDateTime(std::time_t t, uint16_t& dosDate, uint16_t& dosTime);

// One entry of the archive with its two header records.
class ZipFile {
public:
    // Version 2.0, method 8 (deflate), flags 2; the internal attributes
    // carry 0x0020.
    ZipFile();

    // Fills the entry from the file: time and date, stored name (the text
    // after the path's last "/", made UTF-8 as StoredName does), deflated
    // data, sizes and CRC-32. False
    // (with *error set) when the file cannot be read, is 4 GiB or larger, or
    // deflate fails.
    bool LoadFile(const std::string& path, std::string* error);

    // Replaces the stored name; both name-length fields follow it. Names
    // and comments are stored as UTF-8: a text that is not valid UTF-8 is
    // taken as Windows-1252 and converted, so that no reader meets bytes
    // the UTF-8 flag does not cover.
    void StoredName(const std::string& name);
    // The entry comment, written after the central record only (made UTF-8
    // as the name is).
    void EntryComment(const std::string& comment);

    const std::string& storedName() const { return name_; }
    const std::string& entryComment() const { return comment_; }
    const std::vector<unsigned char>& data() const { return data_; }
    uint32_t crc() const { return crc_; }
    uint32_t compressedSize() const { return static_cast<uint32_t>(data_.size()); }
    uint32_t uncompressedSize() const { return size_; }
    uint16_t dosTime() const { return time_; }
    uint16_t dosDate() const { return date_; }
    // General-purpose flags: 2, plus bit 11 when the name or the comment
    // holds bytes outside ASCII (always valid UTF-8, see StoredName).
    uint16_t flags() const;

    static std::string NameFromPath(const std::string& path);

    // Appends the local header, the name and the data to the archive bytes,
    // noting where the header starts as the entry's relative offset.
    void WriteLocalHeader(std::string& archive);
    // Appends the central record, the name and the entry comment.
    void WriteCentralHeader(std::string& archive) const;

private:
    bool CompressFile(const std::string& path, std::string* error);
    // Method to extra-field length: the same run of fields in both records.
    void putSharedFields(std::string& archive) const;

    std::string name_, comment_;
    std::vector<unsigned char> data_;
    uint32_t crc_ = 0, size_ = 0, offset_ = 0;
    uint16_t time_ = 0, date_ = 0;
};

class ZipClass {
public:
    ZipClass() = default;

    // Number of entries added so far.
    int32_t FileCount() const { return static_cast<int32_t>(entries_.size()); }
    // Sets the archive comment (replacing an earlier one).
    void Comment(const std::string& comment) { comment_ = comment; }

    // Adds the ordinary file at path as a new entry, stored under `name`
    // (its own file name when empty) with the entry comment `comment` (none
    // when empty). False when there is no ordinary file at path, or it
    // cannot be read or packed (lastError() says why); nothing is added then.
    bool AddFile(const std::string& path, const std::string& name = std::string(),
                 const std::string& comment = std::string());

    // Writes every entry in the order added, the central directory and the
    // end record to path. An existing file there is replaced only when
    // overwrite is true; with false the call writes nothing and returns
    // false. The archive is written under a temporary name beside the target
    // and renamed over it, so a failed write leaves an old archive as it was.
    // False on any failure (lastError() says why).
    bool WriteZip(const std::string& path, bool overwrite);

    // What the last failing call ran into; empty when nothing failed.
    const std::string& lastError() const { return error_; }

private:
    std::vector<ZipFile> entries_;
    std::string comment_;
    std::string error_;
};

} // namespace orv

/*
 * Reads a dBASE table through a file descriptor with positioned reads. The constructor parses the
 * header into the caller's field list, computes each field's offset in the row and refuses lengths
 * that disagree. ReadDbfValue then loads one row at a time and parses a field when it is first
 * asked for, keeping the result until another row is loaded. Fractions go through a separator
 * shared by the whole process, so what one table teaches applies to the next. The field list stays
 * the caller's and must outlive the FileDBF.
 */
#include "dbasefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "giscore.h"
#include "common/paths.h"

namespace drovik {

std::string ReadCodePageFile(const std::string& path) {
    // Non-blocking, so that a FIFO at this path cannot hold the open; the fstat below then turns
    // it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st;
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) text.assign(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // Without a line end the search gives npos and the whole text stays. One read of at most 256
    // bytes is looked at.
    text = text.substr(0, text.find_first_of("\r\n"));
    return TrimControls(text);
}

bool IsUtf8CodePage(const std::string& name) {
    const std::string up = UpperAscii(name);
    return up == "UTF-8" || up == "UTF8" || up == "65001";
}

int FindField(const std::vector<FieldInfo>& fields, const std::string& name) {
    const std::string up = UpperAscii(name);
    for (size_t i = 0; i < fields.size(); ++i)
        if (UpperAscii(fields[i].name) == up) return static_cast<int>(i);
    return -1;
}

void AddFieldRenaming(std::vector<FieldInfo>& fields, FieldInfo f) {
    f.name = f.storedName;
    if (FindField(fields, f.name) >= 0) {
        const std::string stem = f.storedName.substr(0, 9);
        bool added = false;
        // With NAME taken the field becomes NAME01, and with that taken too, NAME02. 255 is FF,
        // the last counter that fits two digits.
        for (int counter = 1; counter <= 255 && !added; ++counter) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%.2X", counter);
            f.name = stem + hex;
            added = FindField(fields, f.name) < 0;
        }
        // Every other name taken: the table cannot be read soundly.
        if (!added) throw EGIS_Exception(kMsgFieldExists, f.storedName);
    }
    fields.push_back(std::move(f));
}

namespace {

std::atomic<char> g_separator{'.'};

// Reads the whole text as a fraction with `sep` as its decimal separator. A text holding the other
// separator is refused, so "1.234,5" fails in both notations instead of losing its thousands mark.
bool parseWith(std::string text, char sep, double& out) {
    const char other = sep == '.' ? ',' : '.';
    if (text.find(other) != std::string::npos) return false;
    for (char& c : text)
        if (c == sep) c = '.';
    // Keeps out "inf" and "nan", which from_chars would accept.
    if (text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars takes no leading "+", so it is skipped here; the sign check stops "+-5" from
    // passing as -5.
    if (b != e && *b == '+') {
        ++b;
        if (b != e && (*b == '+' || *b == '-')) return false;
    }
    auto r = std::from_chars(b, e, out);
    // Parsing must reach the end: "1.5.2" stops after 1.5 and is refused, though `out` may already
    // have been written.
    return r.ec == std::errc() && r.ptr == e;
}

// Whole numbers only: "12.0" leaves a rest and a value beyond 64 bits gives an error code, so both
// return false.
bool parseInt64(const std::string& text, int64_t& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') {
        ++b;
        if (b != e && *b == '-') return false;
    }
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

bool parseDigits(const std::string& text, int& out) {
    // Six digits at most keep the sum below within int.
    if (text.empty() || text.size() > 6) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

bool validDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    // 2000 is a leap year by the 400 rule; 1900 is not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

// With "." remembered, "3,5" fails the first try, reads as 3.5 on the second and makes "," the new
// first choice. "12" reads either way and changes nothing, and neither does a text that fails
// both.
bool ParseFraction(const std::string& text, double& out) {
    const char sep = g_separator.load();
    if (parseWith(text, sep, out)) return true;
    const char other = sep == '.' ? ',' : '.';
    if (!parseWith(text, other, out)) return false;
    g_separator.store(other);
    return true;
}

FileDBF::FileDBF(const std::string& path, std::vector<FieldInfo>& fields)
    : path_(path), fields_(&fields) {
    // Non-blocking, so that a FIFO cannot hold the open; anything but a
    // regular file is refused.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        // Saved first, since building the message may change errno.
        const int err = errno;
        throw EGIS_Exception("Cannot open file \"" + path + "\". " + std::strerror(err), 0,
                             "EFOpenError");
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd_);
        throw EGIS_Exception(dir ? "Cannot open file \"" + path + "\". " + std::strerror(EISDIR)
                                 : orv::notRegularFileMessage(path),
                             0, "EFOpenError");
    }
    fileSize_ = st.st_size;
    // A constructor that throws gets no destructor call, so the handler below closes the
    // descriptor.
    try {
        unsigned char h[32];
        readAt(0, h, 32);
        // Assembled byte by byte, lowest first, whatever the host's byte order: 10 27 00 00
        // (hexadecimal) is 10000. A top byte of 80 or more makes the count negative, which is
        // refused below.
        recordCount_ = static_cast<int32_t>(uint32_t(h[4]) | uint32_t(h[5]) << 8 |
                                            uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24);
        headerLength_ = h[8] | h[9] << 8;
        recordLength_ = h[10] | h[11] << 8;

        fields.clear();
        // Descriptors follow the first 32 bytes up to their terminator byte;
        // the header length must cover them.
        if (recordCount_ < 0) throw EGIS_Exception(kMsgCorrupt, path_);
        for (int64_t k = 1;; ++k) {
            unsigned char first = 0;
            // The first byte is read alone because the terminator may be the last byte of the
            // file, where a read of 32 would fail. A list without an end runs into the file's end
            // and is refused as corrupt.
            readAt(32 * k, &first, 1);
            if (first == 0x0D) break;  // descriptor terminator
            unsigned char d[32];
            readAt(32 * k, d, 32);
            std::string name(reinterpret_cast<const char*>(d), 11);
            name = TrimControls(name);
            name = name.substr(0, name.find('\0'));
            if (name.empty()) break;
            FieldInfo f;
            f.storedName = name;
            switch (d[11]) {
            case 'C': f.type = kFieldText; break;
            case 'N': f.type = kFieldNumber; break;
            case 'F': f.type = kFieldFloat; break;
            case 'L': f.type = kFieldBool; break;
            case 'D': f.type = kFieldDate; break;
            default: throw EGIS_Exception(kMsgFieldType, name);
            }
            f.width = d[16];
            f.decimals = d[17];
            AddFieldRenaming(fields, f);
        }
        for (FieldInfo& f : fields) {
            if (UpperAscii(f.storedName) == "_DUMMY") {
                f.hidden = true;
                break;
            }
        }
        for (const FieldInfo& f : fields) {
            // Widths 10, 5 and 8 give offsets 0, 10 and 15 and 23 row bytes, so the record length
            // must be 24.
            offsets_.push_back(rowBytes_);
            rowBytes_ += f.width;
        }
        // The header covers the descriptors and their terminator and lies in
        // the file; a row is its deletion flag and the fields.
        const int64_t descriptors = 32 * (static_cast<int64_t>(fields.size()) + 1) + 1;
        // Three fields need at least 32 * 4 + 1 = 129 header bytes.
        if (headerLength_ < descriptors || headerLength_ > fileSize_ || recordLength_ != rowBytes_ + 1)
            throw EGIS_Exception(kMsgCorrupt, path_);
    } catch (...) {
        ::close(fd_);
        throw;
    }
    // The cache keeps this size: an index beyond the fields found here reads as empty, even if the
    // caller's list grows later.
    cache_.resize(fields.size());
}

FileDBF::~FileDBF() {
    if (fd_ >= 0) ::close(fd_);
}

void FileDBF::readAt(int64_t offset, void* buf, int64_t count) {
    // Compared with what is left after `offset`, so that no sum can overflow. A short read counts
    // as corrupt too.
    if (offset < 0 || count < 0 || count > fileSize_ - offset ||
        ::pread(fd_, buf, static_cast<size_t>(count), offset) != count)
        throw EGIS_Exception(kMsgCorrupt, path_);
}

void FileDBF::loadRow(int64_t row) {
    cachedRow_ = row;
    // The parsed values belong to the old row and must go with it.
    for (DbfValue& v : cache_) v = DbfValue();
    row_.assign(static_cast<size_t>(rowBytes_), '\0');
    // Row 3 with a header of 129 and records of 24 bytes starts at 2 * 24 + 129 + 1 = 178; the 1
    // skips the deletion flag.
    if (rowBytes_ > 0) readAt((row - 1) * recordLength_ + headerLength_ + 1, row_.data(), rowBytes_);
}

bool FileDBF::rowStored(int64_t row) const {
    // The whole record must fit: with a header of 129, records of 24 and a file of 200 bytes, row
    // 2 ends at 48 of 71 data bytes, while row 3 would need 72.
    return (row - 1) * recordLength_ + recordLength_ <= fileSize_ - headerLength_;
}

DbfValue FileDBF::ReadDbfValue(int64_t row, int index) {
    // A row the header counts but the file does not hold reads as missing.
    if (!HasRow(row) || index < 0 || index >= static_cast<int>(cache_.size()))
        return DbfValue();
    if (row != cachedRow_) loadRow(row);
    DbfValue& v = cache_[index];
    // Empty also means "not parsed yet". A blank field becomes Null instead, so it is not parsed
    // again.
    if (v.kind != DbfValue::Empty) return v;
    const FieldInfo& f = (*fields_)[index];
    if (!f.inFile) return v;
    const std::string raw = row_.substr(static_cast<size_t>(offsets_[index]), f.width);
    const std::string t = TrimControls(raw);
    switch (f.type) {
    case kFieldText:
        v.kind = DbfValue::Text;
        v.text = TrimRightControls(raw);
        break;
    case kFieldNumber:
        // Without decimals the text must be a whole number: "12.5" in such a field gives the
        // fallback 0.
        if (t.empty()) {
            v.kind = DbfValue::Null;
        } else if (f.decimals > 0 ? ParseFraction(t, v.d) : parseInt64(t, v.i)) {
            v.kind = f.decimals > 0 ? DbfValue::Double : DbfValue::Int;
        } else {
            v.kind = DbfValue::SmallInt;
            v.i = 0;
        }
        break;
    case kFieldFloat:
        if (t.empty()) {
            v.kind = DbfValue::Null;
        } else if (ParseFraction(t, v.d)) {
            v.kind = DbfValue::Double;
        } else {
            // The kind is still Empty here, so asking again for this value throws again.
            throw EGIS_Exception(kMsgFieldMissing, f.storedName);
        }
        break;
    case kFieldBool: {
        // The first byte counts untrimmed; a blank or "?" reads as false, not as Null.
        const char c = raw.empty() ? '\0' : raw[0];
        v.kind = DbfValue::Bool;
        v.b = c == '1' || c == 'T' || c == 'Y' || c == 't' || c == 'y';
        break;
    }
    case kFieldDate:
        // Year, month and day are cut from the trimmed text as YYYYMMDD, with the length tested
        // before each later cut. "20240229" is a date; "20230229" fails validDate and gives 1900.
        // Characters after the eighth are ignored.
        if (t.empty()) {
            v.kind = DbfValue::Null;
        } else if (parseDigits(t.substr(0, 4), v.year) && t.size() > 4 &&
                   parseDigits(t.substr(4, 2), v.month) && t.size() > 6 &&
                   parseDigits(t.substr(6, 2), v.day) && validDate(v.year, v.month, v.day)) {
            v.kind = DbfValue::Date;
        } else {
            v.kind = DbfValue::SmallInt;
            v.i = 1900;
        }
        break;
    }
    return v;
}

}  // namespace drovik

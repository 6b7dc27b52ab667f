// The dBASE attribute table (.dbf) of a shapefile: field list and lazily read
// values, one row cached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drovik {

enum FieldType { kFieldText = 0, kFieldNumber = 1, kFieldFloat = 2, kFieldBool = 3, kFieldDate = 4 };

struct FieldInfo {
    std::string storedName;  // as read from the file
    std::string name;        // unique in the layer without regard to letter case
    FieldType type = kFieldText;
    int width = 0;
    int decimals = 0;
    bool inFile = true;
    bool hidden = false;
};

// A value read from the table. `SmallInt` is the fallback of a number or
// date text that cannot be read (0 or 1900).
struct DbfValue {
    enum Kind { Empty, Null, Text, Int, Double, Bool, Date, SmallInt } kind = Empty;
    std::string text;
    int64_t i = 0;
    double d = 0;
    bool b = false;
    int year = 0, month = 0, day = 0;

    bool isEmptyOrNull() const { return kind == Empty || kind == Null; }
};

// The code page named by a shapefile's .cpg file (its first line, trimmed);
// empty when the file is missing, unreadable or no regular file.
std::string ReadCodePageFile(const std::string& path);
// True for the names of UTF-8 ("UTF-8", "UTF8", "65001"), any letter case.
bool IsUtf8CodePage(const std::string& name);

// Index of the field named `name`, letter case ignored; -1 when none.
int FindField(const std::vector<FieldInfo>& fields, const std::string& name);

// Appends a field; when its name is taken (letter case ignored) it becomes
// the first nine characters and two hexadecimal digits of a counter (NAME01).
void AddFieldRenaming(std::vector<FieldInfo>& fields, FieldInfo f);

// A decimal fraction in "." or "," notation; the separator that worked last
// is tried first next time.
bool ParseFraction(const std::string& text, double& out);

class FileDBF {
public:
    // Opens the table and fills `fields` from its descriptors.
    FileDBF(const std::string& path, std::vector<FieldInfo>& fields);
    ~FileDBF();
    FileDBF(const FileDBF&) = delete;
    FileDBF& operator=(const FileDBF&) = delete;

    int32_t recordCount() const { return recordCount_; }
    // True when the table holds row `row` (1-based): the header counts it
    // and the file is long enough for it.
    bool HasRow(int64_t row) const { return row >= 1 && row <= recordCount_ && rowStored(row); }
    // The value of field `index` in row `row` (1-based). Rows outside the
    // table, and rows the header counts that the file does not hold, give
    // the empty value. A float text that cannot be read raises "0051 Field
    // ... not exist". A header that disagrees with itself or the file
    // (header length, record length, record count) was refused at the open.
    DbfValue ReadDbfValue(int64_t row, int index);

private:
    void readAt(int64_t offset, void* buf, int64_t count);
    void loadRow(int64_t row);
    bool rowStored(int64_t row) const;

    std::string path_;
    int fd_ = -1;
    int64_t fileSize_ = 0;
    int32_t recordCount_ = 0;
    int64_t headerLength_ = 0;
    int64_t recordLength_ = 0;
    std::vector<FieldInfo>* fields_;
    std::vector<int64_t> offsets_;  // of each field within the row, after the deletion flag
    int64_t rowBytes_ = 0;
    int64_t cachedRow_ = -1;
    std::string row_;
    std::vector<DbfValue> cache_;
};

}  // namespace drovik

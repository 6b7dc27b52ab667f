#include "pointdbload.h"
#include "xlsxread.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/userlocale.h"

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

// mdbtools' header needs glib's declarations first.
#include <glib.h>
#include <mdbtools.h>
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orv {

namespace {

constexpr int kErrMissingTable = 3078;  // the table named is not in the file
constexpr int kErrCannotOpen = 3051;    // the file cannot be opened as such a table
constexpr int kErrDamaged = 3049;       // the file is damaged
constexpr int kErrTooLarge = 7;         // more than a point table may take

// Database values: double quotes removed, blanks at both ends trimmed.
std::string cleanValue(std::string v) {
    v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
    size_t b = v.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    size_t e = v.find_last_not_of(' ');
    return v.substr(b, e - b + 1);
}

void fail(LoadedTable& t, int number, const std::string& text) {
    t.ok = false;
    t.errorNumber = number;
    t.error = text;
}

void setColumns(LoadedTable& t, size_t n) {
    t.hasColumns = true;
    t.headers.clear();
    for (size_t c = 0; c < n; ++c) t.headers.push_back(colName(c));
}

// Asks for one of the names; an unknown answer is the missing-table error.
// The answer is taken in any letter case, as the database engine takes a
// table name: it gives the one table of that name in ASCII letters (the
// same name in its own case first, for folders of dBASE files that differ
// only in case). Returns false (with result set) when the load ends here.
bool chooseTable(const DatabaseLoadRequest& req, const std::vector<std::string>& names, std::string& chosen,
                 DatabaseLoadResult& res) {
    if (!req.askTable || !req.askTable(names, chosen) || chosen.empty()) {
        res.cancelled = true;
        return false;
    }
    if (std::find(names.begin(), names.end(), chosen) != names.end()) return true;
    const auto same = [&](const std::string& n) { return iequals(n, chosen); };
    const auto found = std::find_if(names.begin(), names.end(), same);
    if (found == names.end() || std::count_if(names.begin(), names.end(), same) > 1) {
        fail(res.table, kErrMissingTable, "The selected table does not exits!");
        return false;
    }
    chosen = *found;
    return true;
}

// ---- dBASE and Excel, through GDAL ----

std::string fieldText(OGRFeature& f, int i) {
    if (!f.IsFieldSetAndNotNull(i)) return "";
    switch (f.GetFieldDefnRef(i)->GetType()) {
    case OFTReal: return fmtG15(f.GetFieldAsDouble(i));
    case OFTInteger:
    case OFTInteger64: return std::to_string(f.GetFieldAsInteger64(i));
    default: return f.GetFieldAsString(i);
    }
}

void readLayer(OGRLayer& layer, LoadedTable& t) {
    const size_t n = size_t(layer.GetLayerDefn()->GetFieldCount());
    // The count the file claims refuses a large table at once; every row is
    // counted as well, as the count may be unknown or understated.
    const GIntBig claimed = layer.GetFeatureCount(FALSE);
    if (claimed > 0 && !tableFits(size_t(claimed), n, t)) return;
    setColumns(t, n);
    layer.ResetReading();
    for (auto& feat : layer) {
        if (!tableFits(t.rows.size() + 1, n, t)) return;
        std::vector<std::string> row(n);
        for (size_t c = 0; c < n; ++c) row[c] = cleanValue(fieldText(*feat, int(c)));
        t.rows.push_back(std::move(row));
    }
    t.ok = true;
}

// A dBASE table holds its header and then as many records as the header
// says; GDAL reads what there is of a shorter one and stops without a word.
// Returns why the file is refused, or an empty text.
std::string dbaseShortfall(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    const long long size = f ? static_cast<long long>(f.tellg()) : -1;
    unsigned char h[12] = {0};
    f.seekg(0);
    f.read(reinterpret_cast<char*>(h), sizeof h);
    const std::string damaged = "The dBASE table " + path + " is damaged: ";
    if (!f || size < 32) return damaged + "it is shorter than its header.";
    const unsigned long long records = h[4] | h[5] << 8 | h[6] << 16 | (unsigned long long)h[7] << 24;
    const unsigned headerLength = h[8] | h[9] << 8, recordLength = h[10] | h[11] << 8;
    const unsigned long long need = headerLength + records * recordLength;
    if (recordLength == 0 || (unsigned long long)size < need)
        return damaged + "its header gives " + std::to_string(records) + " records of " +
               std::to_string(recordLength) + " bytes after " + std::to_string(headerLength) +
               " bytes of header, but the file holds only " + std::to_string(size) + " bytes.";
    return {};
}

// ---- dBASE memo fields ----

// A memo field holds the number of the memo's first block in the memo file
// beside the table: a .dbt (dBASE III: 512-byte blocks, the text ended by
// 0x1A; dBASE IV: blocks of the size its header gives, each memo starting
// with FF FF 08 00 and its length) or a .fpt (FoxPro: big-endian block size,
// each memo starting with its type and length). Every read is bounded by
// the file and by kMaxMemo.
constexpr size_t kMaxMemo = size_t(1) << 20;

struct DbaseField {
    std::string name;
    char type = 0;
};

// The field descriptors of a dBASE header, within its header length.
std::vector<DbaseField> dbaseFields(const std::string& path, unsigned char& version) {
    std::ifstream f(path, std::ios::binary);
    unsigned char h[32] = {0};
    std::vector<DbaseField> fields;
    if (!f.read(reinterpret_cast<char*>(h), sizeof h)) return fields;
    version = h[0];
    const unsigned headerLength = h[8] | h[9] << 8;
    for (unsigned at = 32; at + 32 <= headerLength; at += 32) {
        char d[32];
        if (!f.read(d, sizeof d) || d[0] == '\r') break;
        fields.push_back({std::string(d, strnlen(d, 11)), d[11]});
    }
    return fields;
}

// The memo file beside a table: its base name with .dbt or .fpt, the case
// of the extension aside. Empty when there is none.
std::string memoFileOf(const std::string& table) {
    namespace fs = std::filesystem;
    const fs::path p(table);
    const std::string base = toLower(p.stem().string());
    std::error_code ec;
    std::string found;
    for (const auto& e : fs::directory_iterator(p.has_parent_path() ? p.parent_path() : fs::path("."), ec)) {
        const std::string name = toLower(e.path().filename().string());
        if ((name == base + ".dbt" || name == base + ".fpt") && e.is_regular_file(ec)) {
            found = e.path().string();
            if (e.path().stem() == p.stem()) break; // the same case as the table's name first
        }
    }
    return found;
}

class MemoFile {
public:
    MemoFile(const std::string& path, unsigned char dbfVersion) : f_(path, std::ios::binary | std::ios::ate) {
        fox_ = toLower(GetExtension(path)) == "fpt";
        size_ = f_ ? static_cast<unsigned long long>(f_.tellg()) : 0;
        unsigned char h[22] = {0};
        if (!f_ || size_ < sizeof h || !f_.seekg(0) || !f_.read(reinterpret_cast<char*>(h), sizeof h)) return;
        if (fox_) block_ = unsigned(h[6]) << 8 | h[7];
        else if (dbfVersion == 0x8B || dbfVersion == 0xCB) block_ = (h[20] | h[21] << 8) ? (h[20] | h[21] << 8) : 512;
        else block_ = 512;
    }

    // The text of the memo starting at block n; false when the file does
    // not hold it whole or it is no text.
    bool text(unsigned long long n, std::string& out) {
        out.clear();
        if (block_ == 0 || n == 0 || n > size_ / block_) return false;
        const unsigned long long at = n * block_;
        unsigned char head[8] = {0};
        const bool headed = at + 8 <= size_ && read(at, head, 8);
        if (fox_) {
            // Type 1 is text; 0 a picture.
            const unsigned long long type = be32(head), length = be32(head + 4);
            return headed && type == 1 && length <= kMaxMemo && at + 8 + length <= size_ && take(at + 8, length, out);
        }
        if (headed && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
            const unsigned long long length = le32(head + 4);
            return length >= 8 && length - 8 <= kMaxMemo && at + length <= size_ && take(at + 8, length - 8, out);
        }
        // dBASE III: up to the end mark.
        std::vector<char> chunk(512);
        for (unsigned long long pos = at; pos < size_ && out.size() <= kMaxMemo; pos += chunk.size()) {
            const size_t want = size_t(std::min<unsigned long long>(chunk.size(), size_ - pos));
            if (!read(pos, chunk.data(), want)) return false;
            const char* end = static_cast<const char*>(std::memchr(chunk.data(), 0x1A, want));
            out.append(chunk.data(), end ? size_t(end - chunk.data()) : want);
            if (end) return out.size() <= kMaxMemo;
        }
        out.clear();
        return false;
    }

private:
    static unsigned long long be32(const unsigned char* b) {
        return (unsigned long long)b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
    }
    static unsigned long long le32(const unsigned char* b) {
        return (unsigned long long)b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0];
    }
    bool read(unsigned long long at, void* to, size_t n) {
        f_.clear();
        return bool(f_.seekg(std::streamoff(at)).read(static_cast<char*>(to), std::streamsize(n)));
    }
    bool take(unsigned long long at, unsigned long long n, std::string& out) {
        out.resize(size_t(n));
        return n == 0 || read(at, &out[0], size_t(n));
    }

    std::ifstream f_;
    bool fox_ = false;
    unsigned long long size_ = 0;
    unsigned block_ = 0;
};

// Puts each memo's text in place of its block number. Where a memo cannot
// be read its cell is left empty, and the table's notes name the column.
void readMemos(const std::string& path, const std::string& encoding, size_t budget, LoadedTable& t) {
    unsigned char version = 0;
    const std::vector<DbaseField> fields = dbaseFields(path, version);
    std::vector<size_t> memoColumns;
    for (size_t c = 0; c < fields.size() && c < t.headers.size(); ++c)
        if (fields[c].type == 'M' || fields[c].type == 'm') memoColumns.push_back(c);
    if (memoColumns.empty()) return;
    const std::string memoPath = memoFileOf(path);
    std::optional<MemoFile> memos;
    if (!memoPath.empty()) memos.emplace(memoPath, version);
    for (size_t c : memoColumns) {
        const std::string column = t.headers[c] + " (" + fields[c].name + ")";
        std::vector<size_t> unread;
        for (size_t r = 0; r < t.rows.size(); ++r) {
            std::string& cell = t.rows[r][c];
            if (cell.empty()) continue;   // no memo
            const std::string number = cell;
            cell.clear();
            const bool digits = number.size() <= 18 && number.find_first_not_of("0123456789") == std::string::npos;
            const unsigned long long block = digits ? std::stoull(number) : 0;
            if (digits && block == 0) continue;   // no memo either
            std::string text;
            if (digits && memos && memos->text(block, text) && text.size() <= budget) {
                budget -= text.size();
                if (!encoding.empty()) {
                    char* utf8 = CPLRecode(text.c_str(), encoding.c_str(), CPL_ENC_UTF8);
                    text = utf8;
                    CPLFree(utf8);
                }
                cell = cleanValue(std::move(text));
                continue;
            }
            unread.push_back(r + 1);
        }
        if (memoPath.empty() && !unread.empty()) {
            t.notes.push_back("The memo file of " + path + " (" + baseNameOf(path) +
                              ".dbt or .fpt) is missing: the memo column " + column + " is left empty.");
        } else if (!unread.empty()) {
            std::string rows;
            for (size_t i = 0; i < unread.size() && i < 10; ++i) rows += (i ? ", " : "") + std::to_string(unread[i]);
            if (unread.size() > 10) rows += ", ...";
            t.notes.push_back(std::to_string(unread.size()) + " memo" + (unread.size() > 1 ? "s" : "") +
                              " of the column " + column + " cannot be read from " + memoPath + " (row" +
                              (unread.size() > 1 ? "s " : " ") + rows + "): " +
                              (unread.size() > 1 ? "those cells are" : "that cell is") + " left empty.");
        }
    }
}

DatabaseLoadResult loadDbase(const DatabaseLoadRequest& req) {
    DatabaseLoadResult res;
    GDALAllRegister();
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(req.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    if (!ds || ds->GetLayerCount() < 1) {
        fail(res.table, kErrCannotOpen, "The file " + req.path + " cannot be opened as a dBASE table.");
        return res;
    }
    const std::string shortfall = dbaseShortfall(req.path);
    if (!shortfall.empty()) {
        fail(res.table, kErrDamaged, shortfall);
        return res;
    }
    OGRLayer& layer = *ds->GetLayer(0);
    readLayer(layer, res.table);
    if (res.table.ok) {
        const char* enc = layer.GetMetadataItem("SOURCE_ENCODING", "SHAPEFILE");
        readMemos(req.path, enc ? enc : "", req.maxReadBytes, res.table);
    }
    return res;
}

// An .xlsx workbook is read from its own parts, so that every date-time
// keeps its time of day whatever its number format.
DatabaseLoadResult loadXlsx(const DatabaseLoadRequest& req) {
    DatabaseLoadResult res;
    std::vector<std::string> names;
    if (!xlsxSheetNames(req.path, names, res.table)) return res;
    std::string chosen;
    if (!chooseTable(req, names, chosen, res)) return res;
    readXlsxSheet(req.path, chosen, req.maxReadBytes, res.table);
    for (auto& row : res.table.rows)
        for (auto& v : row) v = cleanValue(std::move(v));
    return res;
}

DatabaseLoadResult loadWorkbook(const DatabaseLoadRequest& req) {
    if (looksLikeXlsx(req.path)) return loadXlsx(req);
    // An old .xls workbook, through GDAL: the first row holds the names; every
    // cell is read as the text it shows.
    DatabaseLoadResult res;
    GDALAllRegister();
    for (const char* k : {"OGR_XLSX_HEADERS", "OGR_XLS_HEADERS"}) CPLSetThreadLocalConfigOption(k, "FORCE");
    for (const char* k : {"OGR_XLSX_FIELD_TYPES", "OGR_XLS_FIELD_TYPES"}) CPLSetThreadLocalConfigOption(k, "STRING");
    const char* const drivers[] = {"XLSX", "XLS", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(req.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    if (!ds) {
        fail(res.table, kErrCannotOpen, "The file " + req.path + " cannot be opened as a workbook.");
    } else {
        std::vector<std::string> names;
        for (int i = 0; i < ds->GetLayerCount(); ++i) names.push_back(ds->GetLayer(i)->GetName());
        std::string chosen;
        if (chooseTable(req, names, chosen, res)) readLayer(*ds->GetLayerByName(chosen.c_str()), res.table);
    }
    for (const char* k : {"OGR_XLSX_HEADERS", "OGR_XLS_HEADERS", "OGR_XLSX_FIELD_TYPES", "OGR_XLS_FIELD_TYPES"})
        CPLSetThreadLocalConfigOption(k, nullptr);
    return res;
}

// ---- Readers in child processes ----

// What a child writes: "T<columns>\n" and then every cell, or "L"
// and then every name, each as its byte length, a blank and its bytes. A
// child that refuses the file, however much it has written before, writes
// the message and a trailer ("E" and the message's length in 16 hex
// digits) and exits with kRefusedStatus.
constexpr int kRefusedStatus = 2;
constexpr size_t kTrailerSize = 17;
class ChildWriter {
public:
    explicit ChildWriter(int fd) : fd_(fd) {}

    // The header of a table; one over the cell limit is refused here. The
    // rows are those the file claims and may be fewer.
    void startTable(size_t rows, size_t columns) {
        LoadedTable probe;
        if (!tableFits(rows, columns, probe)) refuse(probe.error);
        columns_ = columns;
        buf_ = "T" + std::to_string(columns) + "\n";
    }
    void startList() { buf_ = "L"; }
    // Counts the rows of a table whose size the file may understate.
    void startRow() {
        ++rows_;
        LoadedTable probe;
        if (!tableFits(rows_, columns_, probe)) refuse(probe.error);
    }
    void cell(const std::string& v) {
        buf_ += std::to_string(v.size()) + " " + v;
        if (buf_.size() > (1 << 16)) flush();
    }
    [[noreturn]] void refuse(const std::string& why) {
        char trailer[kTrailerSize + 1];
        std::snprintf(trailer, sizeof trailer, "E%016llx", static_cast<unsigned long long>(why.size()));
        buf_ = why + trailer;
        flush();
        ::_exit(kRefusedStatus);
    }
    [[noreturn]] void finish() {
        flush();
        ::_exit(0);
    }

private:
    void flush() {
        size_t off = 0;
        while (off < buf_.size()) {
            ssize_t w = ::write(fd_, buf_.data() + off, buf_.size() - off);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ::_exit(3);
            off += size_t(w);
        }
        buf_.clear();
    }

    int fd_;
    std::string buf_;
    size_t columns_ = 0, rows_ = 0;
};

// Limits the child's address space to what it has now plus the budget.
// (Not under AddressSanitizer, whose shadow memory needs far more.)
#if defined(__SANITIZE_ADDRESS__)
#define ORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ADDRESS_SANITIZER 1
#endif
#endif
void limitMemory(size_t budget) {
#if defined(ORV_ADDRESS_SANITIZER)
    (void)budget;
#else
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t now = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
    rlimit lim{now + budget, now + budget};
    ::setrlimit(RLIMIT_AS, &lim);
#endif
}

// Runs a reader in a child process under the request's time and memory
// limits and hands back what it wrote.
class ChildReader {
public:
    using Body = std::function<void(ChildWriter&)>;

    ChildReader(std::string kind, const DatabaseLoadRequest& req) : kind_(std::move(kind)), req_(req) {}

    // Reads a table; false with t's error set when the child refused the
    // file or failed.
    bool table(const Body& body, LoadedTable& t) const {
        std::string text;
        if (!run(body, 'T', text, t)) return false;
        size_t nl = text.find('\n');
        const size_t n = size_t(std::strtoul(text.c_str() + 1, nullptr, 10));
        setColumns(t, n);
        std::vector<std::string> cells = decodeCells(text, nl == std::string::npos ? text.size() : nl + 1);
        for (size_t at = 0; n > 0 && at + n <= cells.size(); at += n) {
            std::vector<std::string> row(n);
            for (size_t c = 0; c < n; ++c) row[c] = cleanValue(std::move(cells[at + c]));
            t.rows.push_back(std::move(row));
        }
        t.ok = true;
        return true;
    }

    // Reads a list of names.
    bool list(const Body& body, std::vector<std::string>& names, LoadedTable& t) const {
        std::string text;
        if (!run(body, 'L', text, t)) return false;
        names = decodeCells(text, 1);
        return true;
    }

private:
    static std::vector<std::string> decodeCells(const std::string& text, size_t pos) {
        std::vector<std::string> cells;
        while (pos < text.size()) {
            size_t sp = text.find(' ', pos);
            if (sp == std::string::npos) break;
            size_t len = size_t(std::strtoull(text.c_str() + pos, nullptr, 10));
            if (len > text.size() - sp - 1) break;
            cells.push_back(text.substr(sp + 1, len));
            pos = sp + 1 + len;
        }
        return cells;
    }

    bool run(const Body& body, char kind, std::string& text, LoadedTable& t) const {
        const std::string startFailed = "Cannot start the " + kind_ + " reader: ";
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            fail(t, kErrCannotOpen, startFailed + std::strerror(errno));
            return false;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            // Whatever the reader throws (bad_alloc under the memory limit,
            // say), the child ends here and never returns into the program.
            try {
                ::close(fds[0]);
                // The readers print numbers (libmdb's Single and Double
                // columns, pxlib's BCD) with the C library, which would
                // take the decimal comma of the user's locale.
                const SoundThreadLocale numbersWithPoint;
                limitMemory(req_.memoryLimitBytes);
                ChildWriter out(fds[1]);
                body(out);
                out.finish();
            } catch (...) {
            }
            ::_exit(4);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            fail(t, kErrCannotOpen, startFailed + std::strerror(errno));
            return false;
        }
        End end = End::Failed;
        try {
            end = collect(fds[0], text);
        } catch (...) {
            stop(pid, fds[0], false);
            throw;
        }
        const int status = stop(pid, fds[0], end == End::Finished);
        const std::string what = "The " + kind_ + " " + req_.path;
        if (end == End::TimedOut) {
            fail(t, kErrDamaged, what + " could not be read in time; it may be damaged.");
            return false;
        }
        if (end == End::TooLarge) {
            fail(t, kErrTooLarge, what + " holds more data than a point table may take. Nothing was loaded.");
            return false;
        }
        if (end == End::Finished && WIFEXITED(status) && WEXITSTATUS(status) == kRefusedStatus &&
            refusal(text, t))
            return false;
        if (end != End::Finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty() || text[0] != kind) {
            fail(t, kErrDamaged, what + " is damaged and cannot be read.");
            return false;
        }
        return true;
    }

    enum class End { Finished, TimedOut, TooLarge, Failed };

    // Reads what the child writes until it closes the pipe, the time limit
    // passes, the byte cap is passed, or reading fails.
    End collect(int fd, std::string& text) const {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(req_.timeLimitMs, 0));
        auto pumped = Clock::now();
        std::vector<char> chunk(65536);
        for (;;) {
            const auto now = Clock::now();
            if (now >= deadline) return End::TimedOut;
            if (text.size() > req_.maxReadBytes) return End::TooLarge;
            if (req_.whileWaiting && now - pumped >= std::chrono::milliseconds(100)) {
                req_.whileWaiting();
                pumped = Clock::now();
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            pollfd p{fd, POLLIN, 0};
            const int pr = ::poll(&p, 1, int(std::min<long long>(left + 1, 100)));
            if (pr < 0 && errno != EINTR) return End::Failed;
            if (pr <= 0) continue;
            const ssize_t got = ::read(fd, chunk.data(), chunk.size());
            if (got > 0) text.append(chunk.data(), size_t(got));
            else if (got == 0) return End::Finished;
            else if (errno != EINTR) return End::Failed;
        }
    }

    // Closes the pipe and reaps the child, killing it first unless it has
    // finished writing. Returns its wait status.
    static int stop(pid_t pid, int fd, bool finished) {
        ::close(fd);
        if (!finished) ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }

    // Takes the message of a refusing child from its trailer.
    static bool refusal(const std::string& text, LoadedTable& t) {
        if (text.size() < kTrailerSize) return false;
        const size_t at = text.size() - kTrailerSize;
        if (text[at] != 'E') return false;
        const std::string digits = text.substr(at + 1);
        char* end = nullptr;
        const unsigned long long len = std::strtoull(digits.c_str(), &end, 16);
        if (*end != '\0' || len > at) return false;
        fail(t, kErrDamaged, text.substr(at - size_t(len), size_t(len)));
        return true;
    }

    std::string kind_;
    const DatabaseLoadRequest& req_;
};

// ---- Paradox, through pxlib in a child process ----

// The record bytes each field type takes; blob fields hold 10 bytes of
// reference after an inline part.
bool fieldLengthFits(const pxfield_t& f) {
    switch (f.px_ftype) {
    case pxfAlpha:
    case pxfBytes: return f.px_flen >= 1 && f.px_flen <= 255;
    case pxfShort: return f.px_flen == 2;
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc: return f.px_flen == 4;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp: return f.px_flen == 8;
    case pxfLogical: return f.px_flen == 1;
    case pxfBCD: return f.px_flen == 17;
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic: return f.px_flen >= 10 && f.px_flen <= 265;
    default: return false;
    }
}

std::string gregorian(long days) {
    int y = 0, m = 0, d = 0;
    PX_SdnToGregorian(days + 1721425L, &y, &m, &d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string timeOfDay(long ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60);
    return buf;
}

std::string paradoxValue(pxdoc_t* doc, const pxfield_t& f, char* data) {
    switch (f.px_ftype) {
    case pxfAlpha: {
        char* v = nullptr;
        if (PX_get_data_alpha(doc, data, f.px_flen, &v) > 0 && v) return v;
        return "";
    }
    case pxfShort: {
        short v = 0;
        return PX_get_data_short(doc, data, f.px_flen, &v) > 0 ? std::to_string(v) : "";
    }
    case pxfLong:
    case pxfAutoInc: {
        long v = 0;
        return PX_get_data_long(doc, data, f.px_flen, &v) > 0 ? std::to_string(v) : "";
    }
    case pxfCurrency:
    case pxfNumber: {
        double v = 0;
        return PX_get_data_double(doc, data, f.px_flen, &v) > 0 ? fmtG15(v) : "";
    }
    case pxfDate: {
        long v = 0;
        return PX_get_data_long(doc, data, f.px_flen, &v) > 0 ? gregorian(v) : "";
    }
    case pxfTime: {
        long v = 0;
        return PX_get_data_long(doc, data, f.px_flen, &v) > 0 ? timeOfDay(v) : "";
    }
    case pxfTimestamp: {
        double v = 0;
        if (PX_get_data_double(doc, data, f.px_flen, &v) <= 0) return "";
        long long ms = (long long)v;
        return gregorian(long(ms / 86400000LL)) + " " + timeOfDay(long(ms % 86400000LL));
    }
    case pxfLogical: {
        char v = 0;
        return PX_get_data_byte(doc, data, f.px_flen, &v) > 0 ? (v ? "True" : "False") : "";
    }
    case pxfBCD: {
        char* v = nullptr;
        if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), f.px_fdc, &v) > 0 && v) return v;
        return "";
    }
    default: return ""; // bytes and blobs are no text for a point table
    }
}

// Runs in the child: reads the Paradox table and writes it. Never returns.
void paradoxChild(const std::string& path, ChildWriter& out) {
    PX_boot();
    pxdoc_t* doc = PX_new2([](pxdoc_t*, int, const char*, void*) {}, nullptr, nullptr, nullptr);
    if (!doc || PX_open_file(doc, path.c_str()) < 0) out.refuse("The file " + path + " cannot be opened as a Paradox table.");
    const int n = PX_get_num_fields(doc);
    pxfield_t* fields = PX_get_fields(doc);
    if (n <= 0 || !fields) out.refuse("The Paradox table " + path + " has no fields.");
    int recordSize = 0;
    for (int i = 0; i < n; ++i) {
        if (!fieldLengthFits(fields[i]))
            out.refuse("The Paradox table " + path + " is damaged: the field " + std::to_string(i + 1) +
                       " has a length that does not fit its type.");
        recordSize += fields[i].px_flen;
    }
    PX_set_targetencoding(doc, "UTF-8");
    const int records = std::max(PX_get_num_records(doc), 0);
    // pxlib reads a record the file does not hold as blanks and zeros, so
    // every record must lie within the file.
    struct stat st {};
    const long long size = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    out.startTable(size_t(records), size_t(n));
    std::vector<char> data(size_t(recordSize) + 16);
    for (int r = 0; r < records; ++r) {
        int deleted = 0;
        pxdatablockinfo_t where{};
        if (!PX_get_record2(doc, r, data.data(), &deleted, &where))
            out.refuse("The Paradox table " + path + " is damaged: record " + std::to_string(r + 1) + " cannot be read.");
        if (where.recordpos < 0 || where.recordpos + recordSize > size)
            out.refuse("The Paradox table " + path + " is damaged: its header gives " + std::to_string(records) +
                       " records, but the file of " + std::to_string(size) + " bytes ends before record " +
                       std::to_string(r + 1) + ".");
        int offset = 0;
        for (int i = 0; i < n; ++i) {
            out.cell(paradoxValue(doc, fields[i], data.data() + offset));
            offset += fields[i].px_flen;
        }
    }
    out.finish();
}

// ---- Access, through libmdb in child processes ----

// libmdb trusts the file: a damaged catalogue or data page makes it read
// out of bounds, allocate without end or loop for ever. So both the table
// list and the table are read in child processes.

MdbHandle* openAccess(const std::string& path, ChildWriter& out) {
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb) out.refuse("The file " + path + " cannot be opened as an Access database.");
    // Dates in one fixed form, not the user's locale.
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb, "%Y-%m-%d");
    return mdb;
}

// Writes the names of the user tables.
void accessTablesChild(const std::string& path, ChildWriter& out) {
    MdbHandle* mdb = openAccess(path, out);
    // A catalogue that cannot be read is damage, not a file without tables.
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        out.refuse("The Access database " + path + " is damaged: its list of tables cannot be read.");
    out.startList();
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry)) out.cell(entry->object_name);
    }
    out.finish();
}

// Writes the rows of one table; a table the file does not hold is refused
// with kNoTableMark.
constexpr char kNoTableMark[] = "no such table";

void accessTableChild(const std::string& path, const std::string& name, ChildWriter& out) {
    MdbHandle* mdb = openAccess(path, out);
    MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>(name.c_str()), MDB_TABLE);
    if (!table) out.refuse(kNoTableMark);
    mdb_read_columns(table);
    mdb_rewind_table(table);
    const size_t n = table->num_cols;
    std::vector<std::vector<char>> bound(n, std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lens(n, 0);
    for (size_t c = 0; c < n; ++c) mdb_bind_column(table, int(c) + 1, bound[c].data(), &lens[c]);
    out.startTable(table->num_rows, n);
    while (mdb_fetch_row(table)) {
        out.startRow();
        for (size_t c = 0; c < n; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            // Long binary data is no text for a point table.
            if (lens[c] <= 0 || col->col_type == MDB_OLE) out.cell("");
            else out.cell(std::string(bound[c].data(), strnlen(bound[c].data(), bound[c].size())));
        }
    }
    out.finish();
}

DatabaseLoadResult loadAccess(const DatabaseLoadRequest& req) {
    DatabaseLoadResult res;
    const ChildReader reader{"Access database", req};
    std::vector<std::string> names;
    if (!reader.list([&](ChildWriter& out) { accessTablesChild(req.path, out); }, names, res.table)) return res;
    std::string chosen;
    if (!chooseTable(req, names, chosen, res)) return res;
    if (!reader.table([&](ChildWriter& out) { accessTableChild(req.path, chosen, out); }, res.table) &&
        res.table.error == kNoTableMark)
        fail(res.table, kErrMissingTable, "The selected table does not exits!");
    return res;
}

} // namespace

static DatabaseLoadResult loadTable(const DatabaseLoadRequest& req) {
    if (!FileExists(req.path)) {
        DatabaseLoadResult r;
        fail(r.table, 3044, "The file " + req.path + " does not exist.");
        return r;
    }
    switch (req.filterPosition) {
    case 1: return loadAccess(req);
    case 4:
    case 5:
    case 6: return loadDbase(req);
    case 7: return loadWorkbook(req);
    case 8: {
        DatabaseLoadResult r;
        ChildReader{"Paradox table", req}.table([&](ChildWriter& out) { paradoxChild(req.path, out); }, r.table);
        return r;
    }
    default: {
        DatabaseLoadResult r;
        fail(r.table, kErrCannotOpen, "No database reader for this entry.");
        return r;
    }
    }
}

LoadedTable& tableIn(DatabaseLoadResult& r) { return r.table; }

DatabaseLoadResult loadDatabaseTable(const DatabaseLoadRequest& req) {
    return loadWithinMemory<DatabaseLoadResult>([&] { return loadTable(req); });
}

} // namespace orv

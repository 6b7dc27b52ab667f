#include "textloader.h"
#include "textdecode.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <sstream>

namespace orv {

namespace {

std::u32string trimBlanks(const std::u32string& s) {
    size_t a = s.find_first_not_of(U' ');
    if (a == std::u32string::npos) return {};
    size_t b = s.find_last_not_of(U' ');
    return s.substr(a, b - a + 1);
}

// An unquoted field: blanks off both ends, every double quote removed,
// blanks off again.
std::string cleanPlain(const std::u32string& raw) {
    std::u32string t = trimBlanks(raw);
    std::u32string out;
    for (char32_t c : t)
        if (c != U'"') out += c;
    return toUtf8(trimBlanks(out));
}

using Record = std::vector<std::string>;

struct SplitText {
    // The records, while their fields stay within the cell limit; past it
    // they are only counted (the table is refused then anyway).
    std::vector<Record> records;
    bool kept = true;
    size_t count = 0;      // records, empty lines included
    size_t filled = 0;     // 1 + the index of the last record with fields
    size_t width = 0;      // fields of the widest record
};

// Splits the characters into records of fields. The cells counted against
// the limit leave out a header record, and count an empty line as one.
SplitText splitRecords(const std::u32string& s, char32_t sep, bool header) {
    SplitText out;
    size_t cells = 0;
    auto finish = [&](Record&& rec) {
        out.width = std::max(out.width, rec.size());
        if (!(header && out.count == 0)) cells += std::max<size_t>(rec.size(), 1);
        ++out.count;
        if (!rec.empty()) out.filled = out.count;
        if (out.kept && cells > kMaxTableCells) {
            out.kept = false;
            out.records = {};
        }
        if (out.kept) out.records.push_back(std::move(rec));
    };
    size_t i = 0, n = s.size();
    auto lineEnd = [&](size_t k) { return k >= n || s[k] == U'\r' || s[k] == U'\n'; };
    while (i < n) {
        Record rec;
        if (lineEnd(i)) {
            // An empty line is a record without fields.
            if (s[i] == U'\r' && i + 1 < n && s[i + 1] == U'\n') i += 2;
            else ++i;
            finish(std::move(rec));
            continue;
        }
        for (;;) {
            // One field starting at i.
            size_t k = i;
            if (sep != U' ')
                while (k < n && s[k] == U' ') ++k;
            if (k < n && s[k] == U'"') {
                std::u32string content;
                ++k;
                for (;;) {
                    if (k >= n) break;   // an unclosed quote runs to the end of the file
                    if (s[k] == U'"') {
                        if (k + 1 < n && s[k + 1] == U'"') {
                            content += U'"';
                            k += 2;
                            continue;
                        }
                        ++k;
                        break;
                    }
                    content += s[k++];
                }
                // Anything between the closing quote and the separator is kept.
                std::u32string tail;
                while (k < n && s[k] != sep && !lineEnd(k)) tail += s[k++];
                rec.push_back(out.kept ? toUtf8(content + trimBlanks(tail)) : std::string());
            } else {
                std::u32string raw;
                k = i;
                while (k < n && s[k] != sep && !lineEnd(k)) raw += s[k++];
                rec.push_back(out.kept ? cleanPlain(raw) : std::string());
            }
            i = k;
            if (i < n && s[i] == sep) {
                ++i;
                continue;
            }
            break;
        }
        if (i < n && s[i] == U'\r' && i + 1 < n && s[i + 1] == U'\n') i += 2;
        else if (i < n) ++i;
        finish(std::move(rec));
    }
    return out;
}

LoadedTable buildTable(const std::string& bytes, const TextTableOptions& opt) {
    LoadedTable t;
    SplitText split = splitRecords(decodeTableText(bytes), static_cast<unsigned char>(opt.separator), opt.firstRowHeader);
    if (split.count == 0) {
        t.errorNumber = 62;
        t.error = "The file holds no lines to read";
        return t;
    }
    // Ticked, the first line names the columns; unticked, it is a record
    // like every other. Trailing lines without fields add no rows.
    const size_t first = opt.firstRowHeader ? 1 : 0;
    const size_t last = std::max(split.filled, first);
    if (!split.kept) {
        failTooManyCells(split.count - first, split.width, t);
        return t;
    }
    if (!tableFits(last - first, split.width, t)) return t;
    std::vector<Record>& recs = split.records;
    const Record& header = recs.front();
    for (size_t c = 0; c < split.width; ++c)
        t.headers.push_back(opt.firstRowHeader && c < header.size() && !header[c].empty() ? header[c] : colName(c));
    t.rows.reserve(last - first);
    for (size_t r = first; r < last; ++r) {
        recs[r].resize(split.width);
        t.rows.push_back(std::move(recs[r]));
    }
    t.hasColumns = true;
    t.ok = true;
    return t;
}

} // namespace

char separatorFor(const std::string& boxText, std::string* shown) {
    if (boxText == "TAB {  }") return '\t';
    if (boxText == "Semicolon {;}") return ';';
    if (boxText == "Comma {,}") return ',';
    if (shown) *shown = "Space { }";
    return ' ';
}

LoadedTable parseTextTable(const std::string& bytes, const TextTableOptions& opt) {
    return loadWithinMemory<LoadedTable>([&] { return buildTable(bytes, opt); });
}

LoadedTable readTextTable(const std::string& path, const TextTableOptions& opt) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        LoadedTable t;
        t.errorNumber = 53;
        t.error = "File not found: " + path;
        return t;
    }
    return loadWithinMemory<LoadedTable>([&] {
        std::ostringstream ss;
        ss << f.rdbuf();
        return parseTextTable(ss.str(), opt);
    });
}

} // namespace orv

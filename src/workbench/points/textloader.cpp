#include "textloader.h"
#include "textdecode.h"

#include <algorithm>
#include <fstream>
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

// Splits the characters into records of fields.
std::vector<Record> splitRecords(const std::u32string& s, char32_t sep) {
    std::vector<Record> records;
    size_t i = 0, n = s.size();
    auto lineEnd = [&](size_t k) { return k >= n || s[k] == U'\r' || s[k] == U'\n'; };
    while (i < n) {
        Record rec;
        if (lineEnd(i)) {
            // An empty line is a record without fields.
            if (s[i] == U'\r' && i + 1 < n && s[i + 1] == U'\n') i += 2;
            else ++i;
            records.push_back(rec);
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
                rec.push_back(toUtf8(content + trimBlanks(tail)));
            } else {
                std::u32string raw;
                k = i;
                while (k < n && s[k] != sep && !lineEnd(k)) raw += s[k++];
                rec.push_back(cleanPlain(raw));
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
        records.push_back(std::move(rec));
    }
    return records;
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
    LoadedTable t;
    std::vector<Record> recs = splitRecords(decodeTableText(bytes), static_cast<unsigned char>(opt.separator));
    if (recs.empty()) {
        t.errorNumber = 62;
        t.error = "The file holds no lines to read";
        return t;
    }
    // The first line names the columns when the box says so; either way it
    // is no record.
    const size_t first = 1;
    const Record& header = recs.front();
    size_t width = 0;
    for (const Record& r : recs) width = std::max(width, r.size());
    for (size_t c = 0; c < width; ++c)
        t.headers.push_back(opt.firstRowHeader && c < header.size() && !header[c].empty() ? header[c] : colName(c));
    // Trailing lines without fields add no rows.
    size_t last = recs.size();
    while (last > first && recs[last - 1].empty()) --last;
    for (size_t r = first; r < last; ++r) {
        Record row = recs[r];
        row.resize(width);
        t.rows.push_back(std::move(row));
    }
    t.hasColumns = true;
    t.ok = true;
    return t;
}

LoadedTable readTextTable(const std::string& path, const TextTableOptions& opt) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        LoadedTable t;
        t.errorNumber = 53;
        t.error = "File not found: " + path;
        return t;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    return parseTextTable(ss.str(), opt);
}

} // namespace orv

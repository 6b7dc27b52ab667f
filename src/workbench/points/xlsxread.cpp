/*
 * Reads one sheet of an .xlsx workbook into a LoadedTable by streaming XML parts out of the ZIP
 * archive instead of building a document tree. PartReader feeds a part to expat and calls back for
 * tags and text, drawing on one byte budget for the whole load. The parts build on one another:
 * the workbook names the sheets, its relationships locate the chosen one, shared strings and
 * styles give the lists that cells point into, and the sheet's cells come last. Failures are
 * reported in the table as a number and a text.
 */
#include "xlsxread.h"

#include "common/numtext.h"

#include <cpl_vsi.h>
#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace orv {

namespace {

// ---- The parts of the archive ----

std::string memberPath(const std::string& path, const std::string& member) {
    // The braces tell GDAL where the archive's own path ends, so the file need not be named .zip.
    return "/vsizip/{" + path + "}/" + member;
}

// Element and attribute names without their namespace prefix ("x:c" is "c").
std::string localName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Expat passes names and values in turn, closed by a null pointer. Prefixes are ignored, so "id"
// finds "r:id". The returned text belongs to the parser and lasts only for the handler's call;
// copy it to keep it.
const char* attribute(const char** atts, const char* wanted) {
    for (int i = 0; atts[i]; i += 2)
        if (localName(atts[i]) == wanted) return atts[i + 1];
    return nullptr;
}

// Streams one XML part of the archive through expat, within a byte budget
// shared by every part read. Returns an error text, empty when it parsed.
class PartReader {
public:
    using Start = std::function<void(const std::string& name, const char** atts)>;
    using End = std::function<void(const std::string& name)>;
    using Text = std::function<void(const char* s, int len)>;

    // The budget is held by reference and counted down by each read, so the caller's variable must
    // outlive the reader.
    PartReader(const std::string& path, size_t& budget) : path_(path), budget_(budget) {}

    // missing: set when the part is not in the archive (nothing is parsed).
    std::string read(const std::string& member, Start start, End end, Text text, bool* missing = nullptr) {
        VSILFILE* f = VSIFOpenL(memberPath(path_, member).c_str(), "rb");
        if (!f) {
            if (missing) *missing = true;
            return "its part " + member + " is missing";
        }
        std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> p(XML_ParserCreate(nullptr), XML_ParserFree);
        // Expat takes plain function pointers, so the lambdas below capture nothing and reach the
        // caller's handlers through the user data. h must therefore live until the last XML_Parse.
        Handlers h{std::move(start), std::move(end), std::move(text)};
        XML_SetUserData(p.get(), &h);
        XML_SetElementHandler(
            p.get(),
            [](void* u, const char* name, const char** atts) { static_cast<Handlers*>(u)->start(localName(name), atts); },
            [](void* u, const char* name) { static_cast<Handlers*>(u)->end(localName(name)); });
        XML_SetCharacterDataHandler(p.get(), [](void* u, const char* s, int len) {
            if (static_cast<Handlers*>(u)->text) static_cast<Handlers*>(u)->text(s, len);
        });
        std::string error;
        std::vector<char> buf(1 << 16);
        for (;;) {
            const size_t got = VSIFReadL(buf.data(), 1, buf.size(), f);
            // Counts unpacked bytes, and before they are parsed, so a small archive that expands
            // enormously is stopped here.
            if (got > budget_) {
                error = "it holds more data than a point table may take";
                break;
            }
            budget_ -= got;
            // A short read marks the end. A part of exactly 65536 bytes takes a second, empty
            // read, which still tells expat that the document is over, so that a truncated one is
            // reported.
            const bool last = got < buf.size();
            if (XML_Parse(p.get(), buf.data(), int(got), last) == XML_STATUS_ERROR) {
                error = "its part " + member + " is no well-formed XML (line " +
                        std::to_string(XML_GetCurrentLineNumber(p.get())) + ": " +
                        XML_ErrorString(XML_GetErrorCode(p.get())) + ")";
                break;
            }
            if (last) break;
        }
        VSIFCloseL(f);
        return error;
    }

private:
    struct Handlers {
        Start start;
        End end;
        Text text;
    };
    std::string path_;
    size_t& budget_;
};

// ---- Number formats ----

struct DateKind {
    bool date = false, time = false;
};

// What a format code shows: dates (y, m, d, e) and times of day (h, s, and
// m beside them) outside quoted text, escaped characters and [colour]
// brackets; "General" and the exponent of "0.00E+00" are neither. Only the
// first section (up to ";") counts.
DateKind formatKind(const std::string& code) {
    DateKind k;
    bool anyM = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';') break;
        if (c == '"') {
            const size_t close = code.find('"', i + 1);
            if (close == std::string::npos) break;
            i = close;
            continue;
        }
        // Each of these takes the next character as its operand: shown literally, used as a width,
        // or repeated as filling. That character must not count as a date letter.
        if (c == '\\' || c == '_' || c == '*') {
            ++i;
            continue;
        }
        if (c == '[') {
            const size_t close = code.find(']', i + 1);
            if (close == std::string::npos) break;
            // Elapsed hours, minutes or seconds: [h], [mm], [ss].
            const std::string in = toLower(code.substr(i + 1, close - i - 1));
            if (!in.empty() && in.find_first_not_of("hms") == std::string::npos) k.time = true;
            i = close;
            continue;
        }
        const char l = asciiLower(c);
        if (l == 'g' && toLower(code.substr(i, 7)) == "general") {
            // One less than the seven letters of "general", as the loop's own ++i takes the last;
            // the jumps for "am/pm" and "a/p" are shortened likewise.
            i += 6;
            continue;
        }
        if (l == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            ++i;
            continue;
        }
        if (l == 'a' && (toLower(code.substr(i, 5)) == "am/pm" || toLower(code.substr(i, 3)) == "a/p")) {
            k.time = true;
            i += toLower(code.substr(i, 5)) == "am/pm" ? 4 : 2;
            continue;
        }
        if (l == 'y' || l == 'd' || l == 'e') k.date = true;
        else if (l == 'h' || l == 's') k.time = true;
        else if (l == 'm') anyM = true;
    }
    // m alone is a month; beside h or s it is minutes.
    if (anyM && !k.time) k.date = true;
    return k;
}

// The number formats every workbook has without declaring them.
DateKind builtInKind(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || (id >= 57 && id <= 58))
        return {true, false};
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || (id >= 55 && id <= 56))
        return {false, true};
    if (id == 22) return {true, true};
    // An id in none of the lists, such as 0 for General, leaves the cell a plain number.
    return {};
}

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    // Counts from 0000-03-01, so that a leap day is the last day of its year, in eras of 400 years
    // or 146097 days. Day 0 becomes 719468: era 4, day 135080 of it, year 369 of it, day 306 of a
    // year begun in March, hence 1 January 1970.
    z += 719468;
    // Division truncates toward zero; the shift makes it round down for days before the first era.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February end the year that began the March before, so the calendar year is one
    // higher.
    if (m <= 2) ++y;
}

// ---- Cell references ----

// The 0-based column of a reference such as "AB12"; -1 when it has none.
long columnOf(const char* ref) {
    // Letters are digits 1 to 26 in base 26: for "AB12", A gives 1, B gives 1 * 26 + 2 = 28, and
    // the result is 27. The digits after them are not read. The limit of 16384 columns also keeps
    // a long run of letters from overflowing.
    long col = 0;
    int letters = 0;
    for (; *ref && isAsciiLetter(*ref); ++ref, ++letters) {
        col = col * 26 + (asciiUpper(*ref) - 'A' + 1);
        if (col > 16384) return -1;
    }
    return letters ? col - 1 : -1;
}

constexpr int kCannotOpen = 3051;
constexpr int kDamaged = 3049;
constexpr int kTooLarge = 7;

// Replaces the whole table, so no headers or rows gathered earlier survive beside the error.
void fail(LoadedTable& t, int number, const std::string& text) {
    t = LoadedTable{};
    t.errorNumber = number;
    t.error = text;
}

// The workbook part: its sheets (name and relationship id) and its epoch.
struct Workbook {
    std::vector<std::pair<std::string, std::string>> sheets;
    bool date1904 = false;
};

bool readWorkbook(const std::string& path, PartReader& parts, Workbook& wb, LoadedTable& t) {
    bool missing = false;
    const std::string e = parts.read(
        "xl/workbook.xml",
        [&](const std::string& name, const char** atts) {
            if (name == "sheet") {
                const char* n = attribute(atts, "name");
                const char* id = attribute(atts, "id");
                if (n && id) wb.sheets.emplace_back(n, id);
            } else if (name == "workbookPr") {
                const char* d = attribute(atts, "date1904");
                wb.date1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
            }
        },
        [](const std::string&) {}, nullptr, &missing);
    // Asked before the error text, because a missing part sets that as well. A file that is no ZIP
    // archive also ends here, since no member can be opened in it.
    if (missing) {
        fail(t, kCannotOpen, "The file " + path + " cannot be opened as a workbook.");
        return false;
    }
    if (!e.empty()) {
        fail(t, kDamaged, "The workbook " + path + " is damaged: " + e + ".");
        return false;
    }
    return true;
}

} // namespace

// Checks only the four bytes that open a ZIP archive, so other ZIP files pass too; whether it is a
// workbook shows when its parts are read. A file that cannot be opened or is shorter gives false.
bool looksLikeXlsx(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[4] = {0};
    const size_t n = std::fread(head, 1, 4, f);
    std::fclose(f);
    return n == 4 && std::memcmp(head, "PK\x03\x04", 4) == 0;
}

// On failure names keeps its old content and t receives the error; on success t is left alone. The
// budget is 64 MiB.
bool xlsxSheetNames(const std::string& path, std::vector<std::string>& names, LoadedTable& t) {
    size_t budget = size_t(64) << 20;
    PartReader parts(path, budget);
    Workbook wb;
    if (!readWorkbook(path, parts, wb, t)) return false;
    names.clear();
    for (const auto& s : wb.sheets) names.push_back(s.first);
    return true;
}

// The serial counts days, with the time of day as its fraction. Rounding to milliseconds comes
// before the split, so a time just short of midnight carries into the next day. In the 1900 system
// 45000.5 splits into day 45000 and 43200000 ms; 45000 - 25569 = 19431 days after 1970-01-01 gives
// "2023/03/15 12:00:00".
std::string xlsxDateText(double serial, bool date1904, bool hasDate, bool hasTime) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return fmtG15(serial);   // beyond 9999-12-31
    long long ms = std::llround(serial * 86400000.0);
    long long days = ms / 86400000, inDay = ms % 86400000;
    char timeText[32];
    const long long s = inDay / 1000;
    if (inDay % 1000)
        std::snprintf(timeText, sizeof timeText, "%02lld:%02lld:%02lld.%03lld", s / 3600, s / 60 % 60, s % 60,
                      inDay % 1000);
    else
        std::snprintf(timeText, sizeof timeText, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    // A time format below one whole day shows the time alone: 0.25 is "06:00:00". From day 1 on
    // the date is shown even if the format has none.
    if (!hasDate && days == 0) return timeText;
    // 1900 counts a 29 February that never was: day 60. Days before it are
    // one day later than their count from 1899-12-30 says.
    long long unixDays;
    if (date1904) unixDays = days - 24107;                  // 1904-01-01
    else unixDays = days - 25569 + (days < 60 ? 1 : 0);    // 1899-12-30
    long long y;
    unsigned m, d;
    civilFromDays(unixDays, y, m, d);
    char dateText[32];
    // Day 59 is 1900/02/28 and day 61 is 1900/03/01. Day 60 has no civil date, and the count above
    // would repeat the 28th, so its text is fixed.
    if (!date1904 && days == 60) std::snprintf(dateText, sizeof dateText, "1900/02/29");
    else std::snprintf(dateText, sizeof dateText, "%04lld/%02u/%02u", y, m, d);
    // A time other than midnight is shown even under a pure date format, so it is not lost.
    if (hasTime || inDay != 0) return std::string(dateText) + " " + timeText;
    return dateText;
}

// The steps must keep their order: the cells need the sheet's path, the shared strings, the style
// kinds and the epoch. All parts draw on maxBytes together, so large shared strings leave less for
// the sheet.
void readXlsxSheet(const std::string& path, const std::string& sheet, size_t maxBytes, LoadedTable& t) {
    t = LoadedTable{};
    size_t budget = maxBytes;
    PartReader parts(path, budget);
    Workbook wb;
    if (!readWorkbook(path, parts, wb, t)) return;
    std::string rid;
    // The name must match exactly, and of several sheets with the same name the last one wins.
    for (const auto& s : wb.sheets)
        if (s.first == sheet) rid = s.second;
    if (rid.empty()) {
        fail(t, 3078, "The selected table does not exits!");
        return;
    }
    // Tells an exceeded budget from broken XML by the wording of PartReader's message, so that
    // text and the one searched for here must change together.
    auto damaged = [&](const std::string& why) {
        if (budget == 0 || why.find("more data than") != std::string::npos)
            fail(t, kTooLarge, "The workbook " + path + " holds more data than a point table may take. Nothing was loaded.");
        else
            fail(t, kDamaged, "The workbook " + path + " is damaged: " + why + ".");
    };

    // Where the sheet lies.
    std::string target;
    std::string e = parts.read(
        "xl/_rels/workbook.xml.rels",
        [&](const std::string& name, const char** atts) {
            const char* id = attribute(atts, "Id");
            const char* to = attribute(atts, "Target");
            if (name == "Relationship" && id && to && rid == id) target = to;
        },
        [](const std::string&) {}, nullptr);
    if (!e.empty()) return damaged(e);
    if (target.empty()) return damaged("the sheet " + sheet + " has no part");
    // A target with a leading slash counts from the archive's root, others from the workbook's
    // folder: "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
    target = target[0] == '/' ? target.substr(1) : "xl/" + target;

    // Shared strings: every <t> of an <si>, runs joined, phonetic guides left out.
    std::vector<std::string> shared;
    {
        bool inT = false;
        int phonetic = 0;
        bool missing = false;
        e = parts.read(
            "xl/sharedStrings.xml",
            [&](const std::string& name, const char**) {
                // Every entry takes a place, even one without text, because cells refer to strings
                // by position.
                if (name == "si") shared.emplace_back();
                else if (name == "rPh") ++phonetic;
                else if (name == "t") inT = !shared.empty() && phonetic == 0;
            },
            [&](const std::string& name) {
                if (name == "t") inT = false;
                else if (name == "rPh") --phonetic;
            },
            [&](const char* s, int len) {
                if (inT) shared.back().append(s, size_t(len));
            },
            &missing);
        // The part is optional; only one that is present and cannot be read stops the load. The
        // styles below are treated the same way.
        if (!e.empty() && !missing) return damaged(e);
    }

    // Styles: the number format of each cell style.
    std::vector<DateKind> styleKinds;
    {
        std::map<int, DateKind> custom;
        std::vector<int> xfFormats;
        bool inCellXfs = false, missing = false;
        e = parts.read(
            "xl/styles.xml",
            [&](const std::string& name, const char** atts) {
                if (name == "numFmt") {
                    const char* id = attribute(atts, "numFmtId");
                    const char* code = attribute(atts, "formatCode");
                    if (id && code) custom[std::atoi(id)] = formatKind(code);
                } else if (name == "cellXfs") {
                    // The xf elements also occur in other lists of this part, but a cell's style
                    // number counts only those inside cellXfs.
                    inCellXfs = true;
                } else if (name == "xf" && inCellXfs) {
                    const char* id = attribute(atts, "numFmtId");
                    xfFormats.push_back(id ? std::atoi(id) : 0);
                }
            },
            [&](const std::string& name) {
                if (name == "cellXfs") inCellXfs = false;
            },
            nullptr, &missing);
        if (!e.empty() && !missing) return damaged(e);
        // Resolved after the parse, so the declared formats need not precede the cell styles. A
        // declared format wins over the built-in meaning of its id.
        for (int id : xfFormats) {
            auto it = custom.find(id);
            styleKinds.push_back(it != custom.end() ? it->second : builtInKind(id));
        }
    }

    // The cells, row by row. A cell's text comes from <v> or from the <t>
    // of an inline string; its type and style say how to show it.
    std::vector<std::vector<std::string>> rows; // the first one with a value holds the names
    // Expat delivers one tag or piece of text at a time, so these variables carry the state
    // between the three handlers. Opening a row or cell resets its part of them, closing a cell
    // puts its text into row, and closing a row moves that into rows.
    std::vector<std::string> row;
    bool rowHasValue = false, headerSeen = false;
    long rowNumber = 0, lastRowNumber = 0, nextColumn = 0;
    size_t columns = 0;
    std::string type, value;
    int style = 0;
    long column = 0;
    bool inValue = false, inInline = false, inT = false, inCell = false;
    std::string tooLarge;
    e = parts.read(
        target,
        [&](const std::string& name, const char** atts) {
            if (name == "row") {
                const char* r = attribute(atts, "r");
                // A row without a number, or with one not above the last kept row, takes the
                // number after that row. This keeps the gap computed at the row's end from going
                // negative.
                rowNumber = r ? std::atol(r) : lastRowNumber + 1;
                if (rowNumber <= lastRowNumber) rowNumber = lastRowNumber + 1;
                row.clear();
                rowHasValue = false;
                nextColumn = 0;
            } else if (name == "c") {
                inCell = true;
                const char* r = attribute(atts, "r");
                const char* ty = attribute(atts, "t");
                const char* s = attribute(atts, "s");
                // A cell without a usable reference follows the cell before it, or takes column 0
                // at the start of a row.
                column = r ? columnOf(r) : nextColumn;
                if (column < 0) column = nextColumn;
                nextColumn = column + 1;
                type = ty ? ty : "n";
                style = s ? std::atoi(s) : 0;
                value.clear();
            } else if (inCell && name == "v") {
                inValue = true;
            } else if (inCell && name == "is") {
                inInline = true;
            } else if (inInline && name == "t") {
                inT = true;
            }
        },
        [&](const std::string& name) {
            if (name == "v") {
                inValue = false;
            } else if (name == "t") {
                inT = false;
            } else if (name == "is") {
                inInline = false;
            } else if (name == "c" && inCell) {
                inCell = false;
                std::string text;
                if (type == "s") {
                    const long i = std::atol(value.c_str());
                    // An index that is missing or outside the list leaves the text empty, and the
                    // cell is then passed over.
                    if (!value.empty() && i >= 0 && size_t(i) < shared.size()) text = shared[size_t(i)];
                } else if (type == "b") {
                    text = value == "1" ? "True" : value == "0" ? "False" : value;
                } else if (type == "n") {
                    double v = 0;
                    const DateKind k = style >= 0 && size_t(style) < styleKinds.size() ? styleKinds[size_t(style)] : DateKind{};
                    if (!readPlainNumber(value, v)) text = value;
                    else if (k.date || k.time) text = xlsxDateText(v, wb.date1904, k.date, k.time);
                    else text = fmtG15(v);
                } else {
                    text = value; // inline and formula strings, errors, ISO dates
                }
                // Cells that carry only a style neither widen the table nor make their row count
                // as filled.
                if (text.empty()) return;
                if (size_t(column) >= row.size()) row.resize(size_t(column) + 1);
                row[size_t(column)] = std::move(text);
                rowHasValue = true;
            } else if (name == "row") {
                // Rows without a value are not stored, so those at the end vanish. Between filled
                // rows they come back as the gap: values in rows 1 and 4 give 4 - 1 - 1 = 2 empty
                // records. Empty rows before the first filled one are dropped.
                if (!tooLarge.empty() || !rowHasValue) return;
                // Rows left out of the sheet between two with values are
                // empty records; the whole must fit a point table.
                const size_t gap = headerSeen ? size_t(rowNumber - lastRowNumber - 1) : 0;
                columns = std::max(columns, row.size());
                LoadedTable probe;
                // Tested before the resize, so a huge jump in row numbers is refused without
                // allocating the records between. The count omits the first kept row, as the final
                // check does.
                if (!tableFits(rows.size() + gap, columns, probe)) {
                    tooLarge = probe.error;
                    return;
                }
                rows.resize(rows.size() + gap);
                rows.push_back(std::move(row));
                row.clear();
                headerSeen = true;
                lastRowNumber = rowNumber;
            }
        },
        [&](const char* s, int len) {
            // Expat may split one text over several calls, hence the append. Inside a formula
            // neither flag is set, so only its stored result is taken.
            if (inValue || inT) {
                if (value.size() + size_t(len) > (size_t(1) << 20)) return; // no cell holds more
                value.append(s, size_t(len));
            }
        });
    // The handlers cannot stop the parse, which runs on after the limit is passed. Asking here
    // first lets that message win over an error met later in the part.
    if (!tooLarge.empty()) {
        fail(t, kTooLarge, tooLarge);
        return;
    }
    if (!e.empty()) return damaged(e);
    // The loop below starts at 1, hence one row less. The test for no rows keeps the unsigned
    // subtraction from wrapping round.
    if (!tableFits(rows.empty() ? 0 : rows.size() - 1, columns, t)) return;
    t.hasColumns = true;
    for (size_t c = 0; c < columns; ++c) t.headers.push_back(colName(c));
    for (size_t r = 1; r < rows.size(); ++r) {
        // A row reaches only as far as its last filled cell, so short ones are padded to the
        // common width.
        rows[r].resize(columns);
        t.rows.push_back(std::move(rows[r]));
    }
    t.ok = true;
}

} // namespace orv

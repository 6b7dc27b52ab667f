/*
 * Turns a grid of texts into a CSV, XML, HTML, workbook or database file. exportKindOf picks the
 * format from the file name; exportGrid takes a kind and calls its writer. The three text formats
 * are built whole in memory and handed to an atomic write. The workbook and the database are
 * written by their libraries into a work folder beside the target and moved over it by replaceWith
 * as the last step, so an early return leaves the target alone. The header row sets the columns
 * and their names, and cell fills gaps in short rows with empty text.
 */
#include "tableexport.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/userlocale.h"
#include "common/xmltext.h"
#include "pointtable.h"
#include "textdecode.h"
#include "xlsxread.h"
#include "xmlreader.h"

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>

namespace orv {

namespace {

const char* const kCrLf = "\r\n";

std::string cell(const CellTable& g, size_t r, size_t c) {
    return (r < g.size() && c < g[r].size()) ? g[r][c] : std::string();
}
size_t columnCount(const CellTable& g) { return g.empty() ? 0 : g[0].size(); }

// A private folder beside the target, where a file is written whole before
// it replaces the target.
std::string targetDir(const std::string& path) {
    // A bare file name has no folder part; "." keeps the work folder on the same file system as
    // the target, which a rename needs.
    const std::string dir = GetDir(path);
    return dir.empty() ? std::string(".") : dir;
}

ExportResult replaceWith(const std::string& tmp, const std::string& path) {
    if (!replaceKeepingMode(tmp, path)) return {false, cannotWriteText(path, errno)};
    return {true, {}};
}

ExportResult writeText(const std::string& path, const std::string& text) {
    int err = 0;
    if (!writeFileAtomic(path, text, &err)) return {false, cannotWriteText(path, err)};
    return {true, {}};
}

// A text that reads whole as a finite number in the C locale, with no blanks
// around it (whatever the user's locale).
bool asNumber(const std::string& s, double& v) { return s == trim(s) && readPlainNumber(s, v); }

// A font size of the page: an empty text gives none (the browser's own
// size), any other must be a number from 0 to 255.
bool fontSize(const std::string& text, std::optional<int>& size) {
    // True with an empty size means that none was asked for; false means a bad text. "12.5" is
    // accepted and rounds to 13.
    size.reset();
    if (trim(text).empty()) return true;
    double v = 0;
    if (!asNumber(trim(text), v) || v < 0 || v > 255) return false;
    size = int(std::lround(v));
    return true;
}

// " SIZE=\"n\"" of a FONT tag, n being the size plus delta; nothing without a size.
std::string sizeAttribute(const std::optional<int>& size, int delta = 0) {
    return size ? " SIZE=\"" + std::to_string(*size + delta) + "\"" : std::string();
}

// used holds the keys of the names given out, generated ones included. Headers A, A, A_2 thus
// become A, A_2 and A_2_2. With ignoreCase the key is in lower case while the returned name keeps
// its own.
std::string uniqueName(const std::string& name, std::set<std::string>& used, bool ignoreCase) {
    auto key = [ignoreCase](const std::string& s) { return ignoreCase ? toLower(s) : s; };
    if (used.insert(key(name)).second) return name;
    for (int n = 2;; ++n) {
        std::string cand = name + "_" + std::to_string(n);
        if (used.insert(key(cand)).second) return cand;
    }
}

// A cell the workbook takes as a number: a plain decimal in the one form a
// number's text takes when it is read back (no blanks or "+", no leading
// zeros, no trailing zeros after the point, no "-0"), with at most 15
// significant digits and no exponent in the general format, so that every
// reader shows the same text again. Any other cell ("007", "1.50", "1e3", a
// 19-digit ID, decimal degrees near 0 such as "0.00000898315284119521",
// which would come back as "8.98315284119521E-06") is text.
bool numberCell(const std::string& s, double& v) {
    if (s != trim(s) || !readDecimalText(s, v)) return false;
    const size_t start = s[0] == '-' ? 1 : 0;
    const size_t point = s.find('.');
    const std::string whole = s.substr(start, point == std::string::npos ? std::string::npos : point - start);
    const std::string fraction = point == std::string::npos ? std::string() : s.substr(point + 1);
    if (whole.empty() || (whole.size() > 1 && whole[0] == '0')) return false;
    if (point != std::string::npos && (fraction.empty() || fraction.back() == '0')) return false;
    // "-0" compares equal to 0 and passes the tests above, so it has to be stopped by its text.
    if (v == 0 && s != "0") return false;
    // Leading zeros do not count as significant: "0.00123" gives 000123, of which 3 digits remain.
    // Zeros at the end of a whole number do count, so a 1 with fifteen zeros has 16 digits and
    // becomes text.
    const std::string digits = whole + fraction;
    const size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() - first > 15) return false;
    // Last test of the real round trip; it also stops small numbers whose general format has an
    // exponent.
    return fmtG15(v) == s;
}

// Whether every cell written as a number reads back as that number (the
// reader gives it in the general format). The reader takes the sheet's
// first row with a value for the header and leaves it out.
bool numbersReadBack(const CellTable& grid, const LoadedTable& back) {
    const size_t cols = columnCount(grid);
    size_t first = 0;
    while (first < grid.size() &&
           std::all_of(grid[first].begin(), grid[first].end(), [](const std::string& s) { return s.empty(); }))
        ++first;
    // With headers in row 0, grid row 1 is row 0 of back; blank rows above the header shift this
    // by first.
    for (size_t r = first + 1; r < grid.size(); ++r)
        for (size_t c = 0; c < cols; ++c) {
            double v = 0;
            const std::string text = cell(grid, r, c);
            // numberCell is asked again so that just the cells the writer stored as numbers are
            // compared; text cells are not.
            if (numberCell(text, v) && cell(back.rows, r - first - 1, c) != fmtG15(v)) return false;
        }
    return true;
}

ExportResult writeWorkbook(const std::string& path, const CellTable& grid) {
    // The writer prints its numbers and column widths with the C library,
    // which would take the decimal comma of the user's locale.
    const SoundThreadLocale numbersWithPoint;
    const WorkFolder work(targetDir(path));
    if (!work.ok()) return {false, cannotWriteText(path, errno)};
    const std::string tmp = work.file("book.xlsx");
    // The writer's own temporary files go into the work folder too.
    std::string tmpdir = work.path();
    // The options take a plain char*, which c_str() does not give, hence the string of its own.
    lxw_workbook_options options{};
    options.tmpdir = &tmpdir[0];
    // workbook_new_opt reports failure by a null pointer alone. With errno cleared first, a value
    // left from an earlier call is not taken for its reason, and 0 selects the fixed text.
    errno = 0;
    lxw_workbook* wb = workbook_new_opt(tmp.c_str(), &options);
    if (!wb)
        return {false, errno ? cannotWriteText(path, errno) : cannotWriteText(path, "the workbook could not be begun.")};
    // A null name lets the library call the sheet Sheet1, the name the read-back below asks for.
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    format_set_font_name(bold, "Tahoma");
    format_set_font_size(bold, 9);
    std::string error;
    const size_t cols = columnCount(grid);
    // Widths start at 8 and grow to the longest text plus 2, at most 80. Length is in bytes:
    // "Longitude" gives 11.
    std::vector<size_t> widths(cols, 8);
    for (size_t r = 0; r < grid.size() && error.empty(); ++r) {
        for (size_t c = 0; c < cols && error.empty(); ++c) {
            const std::string text = cell(grid, r, c);
            widths[c] = std::max(widths[c], std::min<size_t>(text.size() + 2, 80));
            lxw_error e = LXW_NO_ERROR;
            double v = 0;
            if (r == 0)
                e = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.c_str(), bold);
            else if (text.empty())
                continue;
            else if (numberCell(text, v))
                e = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, nullptr);
            else
                e = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.c_str(), nullptr);
            if (e != LXW_NO_ERROR)
                error = "row " + std::to_string(r) + ", column " + std::to_string(c + 1) + ": " + lxw_strerror(e);
        }
    }
    // Set after the cells, since a width is known only when its whole column has been seen.
    for (size_t c = 0; c < cols && error.empty(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), double(widths[c]), nullptr);
    // workbook_close writes the file and frees the workbook, so it runs after an error too. The
    // first error is the one kept.
    lxw_error closed = workbook_close(wb);
    if (error.empty() && closed != LXW_NO_ERROR) error = lxw_strerror(closed);
    if (!error.empty()) return {false, cannotWriteText(path, error)};
    // The writer says nothing when a disk fills under its temporary files:
    // the workbook then holds a cut sheet. It is read back before it goes in.
    LoadedTable back;
    readXlsxSheet(tmp, "Sheet1", std::numeric_limits<size_t>::max(), back);
    if (!back.ok) return {false, cannotWriteText(path, "the workbook did not read back whole.")};
    if (!numbersReadBack(grid, back))
        return {false, cannotWriteText(path, "its numbers did not read back as they were written.")};
    return replaceWith(tmp, path);
}

ExportResult writeDatabase(const std::string& path, const CellTable& grid) {
    const WorkFolder work(targetDir(path));
    if (!work.ok()) return {false, cannotWriteText(path, errno)};
    const std::string tmp = work.file("table.sqlite");
    const std::vector<std::string> names =
        databaseColumnNames(grid.empty() ? std::vector<std::string>{} : grid[0]);
    sqlite3* db = nullptr;
    std::string error;
    // Keeps the first error and returns false from then on, even for later calls that succeed. An
    // insert ends normally with SQLITE_DONE, so that counts as success. Without a handle there is
    // no connection for sqlite3_errmsg to ask, hence sqlite3_errstr.
    auto check = [&](int rc, const char* what) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && error.empty())
            error = std::string("cannot ") + what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        return error.empty();
    };
    // Headers become SQL identifiers, where a quote inside the name is written twice: a"b becomes
    // "a""b".
    auto quoted = [](const std::string& id) {
        std::string q = "\"";
        for (char ch : id) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        return q + "\"";
    };
    if (check(sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), "create the database")) {
        // Each header column is TEXT, so "007" keeps its zeros. id is left out of the insert and
        // SQLite numbers the records itself, from 1 in grid order.
        std::string create = "CREATE TABLE PointsTable (id INTEGER PRIMARY KEY AUTOINCREMENT";
        std::string insert = "INSERT INTO PointsTable (";
        std::string values;
        for (size_t c = 0; c < names.size(); ++c) {
            create += ", " + quoted(names[c]) + " TEXT";
            insert += (c ? ", " : "") + quoted(names[c]);
            values += c ? ", ?" : "?";
        }
        create += ")";
        insert += ") VALUES (" + values + ")";
        // An empty column list is not valid SQL; this form still adds one record per data row,
        // with its id alone.
        if (names.empty()) insert = "INSERT INTO PointsTable DEFAULT VALUES";
        // One transaction holds the table and all its records; otherwise SQLite would commit, and
        // sync to disk, after each insert.
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "write the database");
        check(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), "make the table PointsTable");
        sqlite3_stmt* st = nullptr;
        if (error.empty() && check(sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr), "prepare the records")) {
            for (size_t r = 1; r < grid.size() && error.empty(); ++r) {
                // SQLite refuses to bind to a statement that has been stepped and not reset. Old
                // values need no clearing, because each parameter is bound anew.
                sqlite3_reset(st);
                for (size_t c = 0; c < names.size(); ++c) {
                    const std::string v = cell(grid, r, c);
                    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, which
                    // is gone before the step runs.
                    sqlite3_bind_text(st, int(c) + 1, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
                }
                check(sqlite3_step(st), "write a record");
            }
        }
        // Must come before the close, which reports SQLITE_BUSY while a statement is open. A null
        // statement is allowed.
        sqlite3_finalize(st);
        if (error.empty()) check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "write the database");
    }
    // The close runs on each path from here up, also after a failed open, which can leave a handle
    // to free. After an earlier error check returns false, and the file is not moved.
    if (check(sqlite3_close(db), "close the database") && error.empty()) return replaceWith(tmp, path);
    return {false, cannotWriteText(path, error)};
}

} // namespace

std::string htmlColour(const Rgb& c) {
    char buf[8];
    // Eight bytes hold "#", six digits and the final zero; the masks keep each part at two digits.
    // 128, 0, 0 gives "#800000".
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
    return buf;
}

// The messages come in a fixed order, one at a time. Only presence is tested here; htmlText judges
// the sizes as numbers and accepts empty ones.
std::string htmlOptionsMissing(const HtmlPageOptions& o) {
    if (o.title.empty()) return "Please Enter the Html Page Title!";
    if (o.titleFont.empty()) return "Please Select the Title Font";
    if (o.headerFont.empty()) return "Please Select the Header Font";
    if (o.titleSize.empty()) return "Please Select the Title Font Size";
    if (o.headerSize.empty()) return "Please Select the Header Font Size";
    if (o.border.empty()) return "Please Set the Table Border Option";
    return "";
}

ExportChoice exportKindOf(const std::string& path) {
    const std::string ext = toLower(GetExtension(path));
    if (ext == "xlsx") return {ExportKind::Excel, {}};
    if (ext == "csv") return {ExportKind::Csv, {}};
    if (ext == "html" || ext == "htm") return {ExportKind::Html, {}};
    if (ext == "xml") return {ExportKind::Xml, {}};
    if (ext == "sqlite" || ext == "sqlite3") return {ExportKind::Database, {}};
    if (ext == "xls")
        return {ExportKind::None, "Old Excel workbooks (.xls) cannot be written: please name the file with .xlsx."};
    if (ext == "mdb" || ext == "accdb")
        return {ExportKind::None,
                "A new Access database cannot be created here: please name the file with .sqlite for a database."};
    return {ExportKind::None, (ext.empty() ? std::string("The file name has no extension")
                                           : "Files of the type \"." + ext + "\" cannot be written") +
                                  ": please name the file with .xlsx, .csv, .html, .htm, .xml, .sqlite or .sqlite3."};
}

std::string exportStartText(ExportKind k) {
    switch (k) {
    case ExportKind::Excel: return "Exporting to Excell please wait...";
    case ExportKind::Csv: return "Exporting to CSV please wait...";
    case ExportKind::Html: return "Exporting to HTML please wait...";
    case ExportKind::Xml: return "Exporting to XML please wait...";
    case ExportKind::Database: return "Exporting to Database Started...";
    default: return "";
    }
}

std::string exportEndText(ExportKind k) {
    switch (k) {
    case ExportKind::Excel: return "Exporting to Excell is finished...";
    case ExportKind::Csv: return "Exporting to CSV is finished...";
    case ExportKind::Html: return "Exporting to HTML is finished...";
    case ExportKind::Xml: return "Exporting to XML is finished...";
    case ExportKind::Database: return "Exporting to Database is finished...";
    default: return "";
    }
}

std::string csvText(const CellTable& grid) {
    std::string out;
    const size_t cols = columnCount(grid);
    for (size_t r = 0; r < grid.size(); ++r) {
        for (size_t c = 0; c < cols; ++c) {
            if (c) out += ',';
            const std::string v = cell(grid, r, c);
            // Only a comma, a quote or a line break forces quotes. Inside them a quote is doubled:
            // 5" becomes "5""".
            if (v.find_first_of(",\"\r\n") == std::string::npos) {
                out += v;
                continue;
            }
            out += '"';
            for (char ch : v) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            out += '"';
        }
        out += kCrLf;
    }
    return out;
}

std::vector<std::string> xmlElementNames(const std::vector<std::string>& headers) {
    std::vector<std::string> out;
    std::set<std::string> used;
    for (size_t i = 0; i < headers.size(); ++i) {
        // Decoded to whole characters so that a letter such as "ö" is tested once and not as
        // separate UTF-8 bytes.
        std::u32string n = decodeTableText(headers[i]);
        // ":" is left to namespaces, which these names are not in.
        for (char32_t& ch : n)
            if (!isXmlNameChar(ch) || ch == U':') ch = U'_';
        std::string name;
        // The start is tested after the replacement: "2 Way" first becomes "2_Way", then "_2_Way".
        if (n.empty()) name = colName(i);
        else name = (isXmlNameStartChar(n[0]) ? "" : "_") + toUtf8(n);
        out.push_back(uniqueName(name, used, false));
    }
    return out;
}

std::vector<std::string> databaseColumnNames(const std::vector<std::string>& headers) {
    std::vector<std::string> out;
    // Seeding with "id" keeps the record number's column free: a header ID becomes ID_2.
    std::set<std::string> used{"id"};
    for (size_t i = 0; i < headers.size(); ++i) {
        std::string n = headers[i];
        // Done before uniqueName, since "X Out" and "X_Out" now meet; the second becomes X_Out_2.
        std::replace(n.begin(), n.end(), ' ', '_');
        if (n.empty()) n = colName(i);
        out.push_back(uniqueName(n, used, true));
    }
    return out;
}

std::string xmlText(const CellTable& grid) {
    const std::vector<std::string> names = xmlElementNames(grid.empty() ? std::vector<std::string>{} : grid[0]);
    std::string out = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kCrLf + "<Points_Database>" + kCrLf;
    for (size_t r = 1; r < grid.size(); ++r) {
        out += "<record id=\"" + std::to_string(r) + "\">" + kCrLf;
        // Names come ready for use from xmlElementNames; only the cell texts need escaping.
        for (size_t c = 0; c < names.size(); ++c)
            out += "<" + names[c] + ">" + xmlEscape(cell(grid, r, c)) + "</" + names[c] + ">" + kCrLf;
        out += std::string("</record>") + kCrLf;
    }
    out += std::string("</Points_Database>") + kCrLf;
    return out;
}

std::string htmlText(const CellTable& grid, const HtmlPageOptions& o, std::string* error) {
    // Sizes are read before a line is built, so a bad one gives no partial page. *error is left
    // untouched on success, so a caller that tests it must pass it empty.
    std::optional<int> titleSize, headerSize;
    if (!fontSize(o.titleSize, titleSize) || !fontSize(o.headerSize, headerSize)) {
        if (error) *error = "The font sizes must be numbers from 0 to 255.";
        return "";
    }
    auto e = [](const std::string& s) { return xmlEscape(s); };
    // Any text but exactly "No" draws a border, an empty one included.
    const std::string border = o.border == "No" ? "0" : "1";
    const std::string table = "<TABLE BORDER=\"" + border + "\" CellPadding=\"3\" CellSpacing=\"0\" BORDERCOLOR=\"" +
                              htmlColour(o.borderColour) + "\" BGCOLOR=\"" + htmlColour(o.tableBackColour) +
                              "\" Width=\"100%\">";
    const std::string titleBack = htmlColour(o.titleBackColour);
    std::string out;
    auto line = [&out](const std::string& s) { out += s + kCrLf; };
    line("<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"><TITLE>" + e(o.title) +
         "</TITLE></HEAD>");
    line("<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"" + htmlColour(o.fontColour) + "\">");
    line(table);
    line("<TR><TD align=\"center\" WIDTH=\"100%\" COLSPAN=\"1\" BGCOLOR=\"" + titleBack + "\">");
    line("<FONT COLOR=\"" + htmlColour(o.titleFontColour) + "\" FACE=\"" + e(o.titleFont) + "\"" + sizeAttribute(titleSize) +
         "><B>" + e(o.title) + "</B></FONT></TD></TR>");
    line("</TABLE>");
    line("<!-- Database Headers are are listed below -->");
    line(table);
    line("     <TR>");
    const size_t cols = columnCount(grid);
    for (size_t c = 0; c < cols; ++c) {
        line("          <TD BGCOLOR=\"" + titleBack + "\"><B>");
        line("          <FONT COLOR=\"" + htmlColour(o.headerFontColour) + "\" FACE=\"" + e(o.headerFont) + "\"" +
             sizeAttribute(headerSize) + ">" + e(cell(grid, 0, c)) + "</FONT></B></TD>");
    }
    line("     </TR>");
    line("");
    line("<!-- Database Records are are listed below -->");
    line("");
    for (size_t r = 1; r < grid.size(); ++r) {
        line("  <TR>");
        // Records take the header's font face and one size less: a header size of 3 gives
        // SIZE="2". Without a header size neither has the attribute.
        for (size_t c = 0; c < cols; ++c)
            line("    <TD BGCOLOR=\"" + htmlColour(o.tableBackColour) + "\"><FONT COLOR=\"" + htmlColour(o.fontColour) +
                 "\" FACE=\"" + e(o.headerFont) + "\"" + sizeAttribute(headerSize, -1) + ">" +
                 e(cell(grid, r, c)) + "</FONT></TD>");
        line("  </TR>");
    }
    line("</TABLE></BODY></HTML>");
    return out;
}

ExportResult exportGrid(ExportKind k, const std::string& path, const CellTable& grid, const HtmlPageOptions& html) {
    switch (k) {
    case ExportKind::Csv: return writeText(path, csvText(grid));
    case ExportKind::Xml: return writeText(path, xmlText(grid));
    case ExportKind::Html: {
        // An empty error, not the text, tells success; a bad font size thus returns before the
        // target is touched.
        std::string error;
        std::string text = htmlText(grid, html, &error);
        if (!error.empty()) return {false, error};
        return writeText(path, text);
    }
    case ExportKind::Excel: return writeWorkbook(path, grid);
    case ExportKind::Database: return writeDatabase(path, grid);
    default: return {false, "No writer for " + path + "."};
    }
}

} // namespace orv

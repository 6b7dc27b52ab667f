#pragma once
// Delimited text point tables. The file is read into memory and never
// written: lines may end in CR LF, LF or CR. Fields follow RFC 4180 where a
// field is quoted ("A, B" stays one field, "" inside quotes is one quote,
// a line break inside quotes belongs to the field); an unquoted field loses
// its blanks at both ends and any double quote. The table is as wide as its
// widest line; a table of more than kMaxTableCells cells is refused.
#include "pointtable.h"

#include <string>

namespace orv {

// The separator named by the "Input File Separator" box: TAB, ";", "," or,
// for any other text, a blank (then *shown receives "Space { }").
char separatorFor(const std::string& boxText, std::string* shown = nullptr);

struct TextTableOptions {
    char separator = ',';
    bool firstRowHeader = false;   // "User First Row as Column Header"
};

// The first line gives the headers when firstRowHeader is set (an empty
// field, or a column past its end, is named "Col" and its index) and is no
// record; otherwise every header is "Col" and its index and the first line
// is a record like every other.
LoadedTable parseTextTable(const std::string& bytes, const TextTableOptions& opt);
LoadedTable readTextTable(const std::string& path, const TextTableOptions& opt);

} // namespace orv

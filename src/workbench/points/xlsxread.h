#pragma once
// Workbooks (.xlsx) read from their own XML parts: the names of the
// worksheets, and one worksheet's cells as the texts a point table holds.
// A cell under a date or time number format shows its date and, whenever
// the format or the value has one, its time of day ("2024/01/31 08:15:00"),
// whatever the format's own spelling of them ("h:mm", "hh:mm", "yyyy-mm-dd");
// other numbers show up to 15 significant digits, strings as they stand.
#include "pointtable.h"

#include <string>
#include <vector>

namespace orv {

// True when the file starts like a ZIP archive (an .xlsx workbook rather
// than an old .xls one).
bool looksLikeXlsx(const std::string& path);

// The worksheets' names in the workbook's order. False, with t's error set,
// when the file is no readable workbook.
bool xlsxSheetNames(const std::string& path, std::vector<std::string>& names, LoadedTable& t);

// Reads the worksheet of that name: its first row with a value holds the
// names and is no record; every row after it is one (an empty row in
// between stays an empty row). Columns are "Col" and their index, as many
// as the widest row needs. At most maxBytes of XML are read from the
// workbook's parts; past that, or on damage, t's error is set.
void readXlsxSheet(const std::string& path, const std::string& sheet, size_t maxBytes, LoadedTable& t);

// The text of a date-time serial number (days since the workbook's epoch,
// 1904 or 1900): the date, and the time of day when hasTime is set or the
// value holds one; a time-only format below one day gives the time alone.
std::string xlsxDateText(double serial, bool date1904, bool hasDate, bool hasTime);

} // namespace orv

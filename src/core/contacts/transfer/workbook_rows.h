#pragma once
// What the two workbook readers share: the text of a number cell, the row limit and the
// carry-down of group names.
#include <string>
#include <string_view>
#include <vector>

#include "contacts/transfer/import_rows.h"

namespace vedra::transfer {

// A whole number as its digits (13912345678, never 1.39E+10); other numbers with up to 15
// significant digits.
std::string NumberText(double value);
// The number written in a workbook part ("1.3912345678E10", "42"), as NumberText gives it; the
// text itself when it is not a number.
std::string NumberText(std::string_view written);

// How a number cell is formatted, as far as the import cares: a date, a time of day, both, or
// a plain number.
enum class NumberFormat { Plain, Date, Time, DateTime };

// The format of a built-in number format id (14-22, 45-47 and the East Asian 27-36, 50-58 are
// dates or times), and of a format code written in the workbook ("yyyy-mm-dd", "[$-804]yyyy
// \"年\"m\"月\"d\"日\"", "h:mm AM/PM"): date letters y, d, m (as month) outside quotes,
// brackets and escapes make a date, h and s a time.
NumberFormat BuiltInNumberFormat(int id);
NumberFormat NumberFormatOfCode(std::string_view code);

// A cell's value as the import reads it: a date serial (days since 1899-12-30, or since
// 1904-01-01 for workbooks with the 1904 date system) as "1990-05-01", a time as "12:30:00",
// both as "1990-05-01 12:30:00"; a plain number as NumberText. A serial outside 0..2958465
// (9999-12-31) is written as a plain number.
std::string CellNumberText(double value, NumberFormat format, bool date1904);

// Data rows of a worksheet (row 2 on, columns 1 to 11) into import rows: a row whose first
// column is empty takes the group name of the nearest row above that has one.
void CarryDownGroupNames(std::vector<ImportRow>& rows);

// The message for a worksheet with more data rows than kMaxImportRows (GBK).
std::string TooManyRowsMessage();

}  // namespace vedra::transfer

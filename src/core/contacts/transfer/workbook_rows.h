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

// Data rows of a worksheet (row 2 on, columns 1 to 11) into import rows: a row whose first
// column is empty takes the group name of the nearest row above that has one.
void CarryDownGroupNames(std::vector<ImportRow>& rows);

// The message for a worksheet with more data rows than kMaxImportRows (GBK).
std::string TooManyRowsMessage();

}  // namespace vedra::transfer

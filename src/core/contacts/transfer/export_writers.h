#pragma once
// The export files: the column titles, then one row per contact. A telephone number, and a digit
// string that a spreadsheet program would change as a number (a leading zero, more than 15
// digits), is written so that such a program keeps it as text.
#include <string>
#include <vector>

#include "contacts/transfer/export_table.h"

namespace vedra::transfer {

// RFC 4180, lines ended by CR LF; a value holding a comma, a quote, a line break or a blank at
// either end is quoted. A value kept as text is the text formula ="value". GBK, or UTF-8 with a
// byte-order mark.
std::string CsvText(const std::vector<ExportRow>& rows, bool utf8);
// A page with one table, UTF-8 with its meta charset, every value escaped. A cell kept as text
// has the text number format "@" (class "t" for one program, sdnum for another).
std::string HtmlText(const std::vector<ExportRow>& rows);
// A table in RTF; characters past ASCII as \u escapes, so the file is plain ASCII. A value kept as
// text stands between hidden ="  and  ": a word processor shows the value, a spreadsheet
// program that opens or pastes the table gets a text formula.
std::string RtfText(const std::vector<ExportRow>& rows);

// Writes the rows in the format to `path` through a temporary file in the same folder, renamed
// over `path` once complete, so a failed export never leaves half a file under that name.
// Returns the message (GBK) for the user, empty on success.
std::string ExportContacts(const std::vector<ExportRow>& rows, ExportFormat format,
                           const std::string& path);

}  // namespace vedra::transfer

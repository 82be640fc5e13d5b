#pragma once
// Rows of the two text layouts, from text already decoded to GBK.
#include <string_view>
#include <vector>

#include "contacts/transfer/import_rows.h"

namespace vedra::transfer {

// One contact per line: the line is trimmed of blanks and control characters at both ends,
// every full-width comma becomes ",", and the line is cut at every ",". Missing fields are
// empty, fields past the eleventh ignored. Every line is a row, an empty one included; a line
// break at the very end adds none. A line whose fields, with everything past the eleventh,
// come to more than kMaxRowBytes bytes is no contact: no more than that is kept and the row is
// marked with kRowCutMarker, so the import reports it as too long. Stops with ReadCancelled() when
// the flag is set.
ImportRows ReadTextLines(std::string_view gbk, const CancelFlag* cancel = nullptr);

// RFC 4180: fields separated by ",", a field in double quotes may hold commas, line breaks and
// doubled quotes. Each record is a row as above (no trimming, no full-width commas), a record
// too long cut and marked as such a line is. A field reading ="..." (how
// spreadsheet programs are told to keep digits as text) gives the text between the quotes. A
// first record whose phone column reads "联系人电话" is the heading of an exported file and is
// skipped. A quote that is never closed refuses the file with a message that names the line
// where it opened: everything after it would otherwise fall into one field.
ImportRows ReadCsv(std::string_view gbk, const CancelFlag* cancel);
// The rows alone, none for a refused file (for reading back a file we wrote).
std::vector<ImportRow> ReadCsv(std::string_view gbk);

// The fields of one record into a row: the first eleven, the rest dropped.
ImportRow RowFromFields(std::vector<std::string> fields);

}  // namespace vedra::transfer

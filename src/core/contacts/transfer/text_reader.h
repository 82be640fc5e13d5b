#pragma once
// Rows of the two text layouts, from text already decoded to GBK.
#include <string_view>
#include <vector>

#include "contacts/transfer/import_rows.h"

namespace vedra::transfer {

// One contact per line: the line is trimmed of blanks and control characters at both ends,
// every full-width comma becomes ",", and the line is cut at every ",". Missing fields are
// empty, fields past the eleventh ignored. Every line is a row, an empty one included; a line
// break at the very end adds none.
std::vector<ImportRow> ReadTextLines(std::string_view gbk);

// RFC 4180: fields separated by ",", a field in double quotes may hold commas, line breaks and
// doubled quotes. Each record is a row as above (no trimming, no full-width commas). A first
// record whose phone column reads "联系人电话" is the heading of an exported file and is
// skipped.
std::vector<ImportRow> ReadCsv(std::string_view gbk);

// The fields of one record into a row: the first eleven, the rest dropped.
ImportRow RowFromFields(std::vector<std::string> fields);

}  // namespace vedra::transfer

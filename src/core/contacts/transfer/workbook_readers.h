#pragma once
// The worksheet a workbook opens on, read directly from the file: .xls through our own reader of
// the compound file and its BIFF8 records, .xlsx through libzip and the XML tokenizer. Row 1 is
// the heading and is skipped; each following row up to the last one used is a row, columns 1 to
// 11 its fields, each cell as the text of its value; group names are carried down.
#include <string>
#include <string_view>

#include "contacts/transfer/import_rows.h"

namespace vedra::transfer {

// Both stop with ReadCancelled() when cancel is set.
ImportRows ReadXls(const std::string& path, const CancelFlag* cancel = nullptr);
ImportRows ReadXlsx(const std::string& path, const CancelFlag* cancel = nullptr);
// The same from bytes in memory (what the import and the fuzz targets feed).
ImportRows ReadXlsBytes(std::string_view bytes, const CancelFlag* cancel = nullptr);
ImportRows ReadXlsxBytes(std::string_view bytes, const CancelFlag* cancel = nullptr);

}  // namespace vedra::transfer

#pragma once
// An .xls workbook (BIFF8 in an OLE2 compound file) of one worksheet holding text cells.
#include <optional>
#include <string>
#include <vector>

#include "contacts/transfer/export_table.h"

namespace vedra::transfer {

// A worksheet holds at most 65536 rows, the heading included.
inline constexpr std::size_t kMaxXlsRows = 65535;

// The workbook file's bytes: the titles in row 1, one row per contact after it, every cell a
// text cell. Nullopt for more than kMaxXlsRows contacts.
std::optional<std::string> XlsWorkbook(const std::vector<ExportRow>& rows);

}  // namespace vedra::transfer

#pragma once
// Reading a file the user chose for import, whatever it turns out to be.
#include <optional>
#include <string>

#include "contacts/transfer/import_rows.h"
#include "contacts/transfer/text_encoding.h"

namespace vedra::transfer {

// Larger files are refused with a message (a thousand contacts take a few hundred kilobytes;
// a phone export with photos a few tens of megabytes).
inline constexpr std::size_t kMaxImportFileBytes = 64u << 20;

// The content decides, not the extension: an OLE2 compound file is read as .xls, a zip
// container as .xlsx, a text starting with BEGIN:VCARD as vCards, other text as CSV when the
// name ends in ".csv" and as comma-separated lines otherwise. A missing, empty, too large or
// binary file, a damaged workbook and a workbook of too many rows give a message (GBK) and no
// rows.
struct ReadOptions {
  // A text file is read in this encoding instead of the detected one (the user's choice after
  // the wizard showed both readings).
  std::optional<TextEncoding> encoding;
  const CancelFlag* cancel = nullptr;
};
ImportRows ReadImportFile(const std::string& path, const ReadOptions& options = {});

// The rows of a cancelled read: no rows, cancelled set, a message (GBK).
ImportRows ReadCancelled();

}  // namespace vedra::transfer

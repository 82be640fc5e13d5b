#pragma once
// One imported contact as the files carry it: eleven GBK texts in the order group name, contact
// name, phone, remark, sex, e-mail, home address, home phone, company address, company phone,
// company fax. Readers fill what the file has; the import decides what is valid.
#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vedra::transfer {

inline constexpr std::size_t kFieldCount = 11;
enum Field : std::size_t {
  kGroupName,
  kContactName,
  kPhone,
  kRemark,
  kSex,
  kEmail,
  kHomeAddr,
  kHomePhone,
  kCorpAddr,
  kCorpPhone,
  kCorpFax
};

using ImportRow = std::array<std::string, kFieldCount>;

// The rows of one file, or the message (GBK) that says why it cannot be read.
struct ImportRows {
  std::vector<ImportRow> rows;
  std::string error;
  // The read stopped because the cancel flag was set; error then says so.
  bool cancelled = false;
  // A text file whose bytes read sensibly both as GBK and as UTF-8: the rows are those of the
  // more plausible reading, and the wizard shows both and lets the user choose.
  bool encodingUncertain = false;
  bool ok() const { return error.empty(); }
};

// Set by the wizard when the user cancels or the program ends. Readers look at it every few
// thousand rows or records (never less often than every 50 ms of work) and stop with
// ReadCancelled().
using CancelFlag = std::atomic<bool>;
inline bool Cancelled(const CancelFlag* flag) {
  return flag && flag->load(std::memory_order_relaxed);
}

// No import takes more rows than this; a larger file is refused with a message rather than
// read into memory. Readers stop after kMaxImportRows + 1 rows.
inline constexpr std::size_t kMaxImportRows = 100000;

// A row longer than this is not a contact; the import reports it instead of sending it.
inline constexpr std::size_t kMaxRowBytes = 4096;

// A reader that stops keeping a record once it passes kMaxRowBytes (so that a hostile line is
// never held whole) ends the row's last field with this marker, which starts with a NUL byte
// that no decoded text holds; the import reports such a row as too long, whatever else it holds.
inline constexpr std::string_view kRowCutMarker{"\0cut", 4};
inline bool RowWasCut(const ImportRow& row) { return row[kCorpFax].ends_with(kRowCutMarker); }

}  // namespace vedra::transfer

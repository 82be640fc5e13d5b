// Fuzzes the vCard reader: any bytes give rows of eleven fields within the row limit, and a
// phone never keeps the blanks, hyphens or brackets that phones write.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "contacts/transfer/vcard_reader.h"

namespace {
void Check(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vedra::transfer;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ImportRows read = ReadVCards(bytes);
  Check(read.ok() && read.rows.size() <= kMaxImportRows + 1);
  for (const ImportRow& row : read.rows) {
    Check(!row[kGroupName].empty());
    Check(row[kPhone].find_first_of(" -()\t") == std::string::npos);
  }
  const std::string phone = NormalisePhone(bytes);
  Check(phone.find_first_of(" -()\t.") == std::string::npos);
  LooksLikeVCard(bytes);
  return 0;
}

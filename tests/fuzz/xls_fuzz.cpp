// Fuzzes the .xls reader. The input is read as a whole file (a compound file) and, so that the
// record reader sees most inputs rather than the compound file's checks refusing them, as the
// workbook stream of a well-formed compound file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../core/xls_test_file.h"
#include "contacts/transfer/workbook_readers.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void Read(std::string_view bytes) {
  using namespace vedra::transfer;
  const ImportRows rows = ReadXlsBytes(bytes);
  Check(rows.ok() || rows.rows.empty());
  Check(rows.rows.size() <= kMaxImportRows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Read(input);
  if (!input.starts_with("\xD0\xCF\x11\xE0")) Read(xlstest::Compound(std::string(input)));
  return 0;
}

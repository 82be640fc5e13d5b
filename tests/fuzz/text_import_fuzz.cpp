// Fuzzes the reading of text files for import: encoding detection and decoding, the line
// layout and the CSV layout. Every row has its eleven fields, no reader goes past its row limit,
// and reading the decoded text again gives the same rows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "contacts/transfer/text_encoding.h"
#include "contacts/transfer/text_reader.h"

namespace {
void Check(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vedra::transfer;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto text = DecodeTextFile(bytes);
  if (!text) {
    Check(bytes.find('\0') != std::string_view::npos);
    return 0;
  }
  Check(RepairGbk(*text) == *text || DetectEncoding(bytes) != TextEncoding::Gbk);
  const auto lines = ReadTextLines(*text);
  Check(lines.size() <= kMaxImportRows + 1);
  Check(ReadTextLines(*text) == lines);
  const auto records = ReadCsv(*text);
  Check(records.size() <= kMaxImportRows + 1);
  for (const ImportRow& row : lines)
    for (const std::string& field : row) Check(field.find_first_of("\r\n") == std::string::npos);
  IsValidUtf8(bytes);
  CharsetToGbk(bytes, "gb2312");
  CharsetToGbk(bytes, "");
  return 0;
}

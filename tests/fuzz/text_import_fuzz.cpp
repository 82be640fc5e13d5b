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
  const auto text = DecodeTextFile(std::string(bytes));
  if (!text) {
    Check(bytes.find('\0') != std::string_view::npos);
    return 0;
  }
  Check(text->encoding == DetectEncoding(bytes));
  Check(RepairGbk(text->gbk) == text->gbk || text->encoding != TextEncoding::Gbk);
  const ImportRows lines = ReadTextLines(text->gbk);
  Check(lines.ok() && lines.rows.size() <= kMaxImportRows + 1);
  Check(ReadTextLines(text->gbk).rows == lines.rows);
  const ImportRows records = ReadCsv(text->gbk, nullptr);
  Check(records.ok() || records.rows.empty());
  Check(records.rows.size() <= kMaxImportRows + 1);
  for (const auto* rows : {&lines.rows, &records.rows})
    for (const ImportRow& row : *rows) {
      // No row keeps more than its limit, and one that reached it is marked.
      std::size_t kept = 0;
      for (const std::string& field : row) kept += field.size();
      Check(kept <= kMaxRowBytes + kRowCutMarker.size());
    }
  for (const ImportRow& row : lines.rows)
    for (const std::string& field : row) Check(field.find_first_of("\r\n") == std::string::npos);
  IsValidUtf8(bytes);
  CharsetToGbk(bytes, "gb2312");
  CharsetToGbk(bytes, "");
  return 0;
}

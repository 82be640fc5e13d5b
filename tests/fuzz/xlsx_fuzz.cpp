// Fuzzes the .xlsx reader. The input is cut at "\n--\n" into the worksheet, the shared strings,
// the workbook and its relationships, which are packed into a real zip container so that the
// XML readers see the bytes (a raw zip would mostly fail its checksums); the raw input is read
// as a container too.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/transfer/workbook_readers.h"
#include "contacts/transfer/xml_tokens.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string Zip(const std::vector<std::string_view>& parts) {
  static const char* names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
                                "xl/workbook.xml", "xl/_rels/workbook.xml.rels"};
  zip_error_t error;
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  for (std::size_t i = 0; i < parts.size() && i < 4; ++i)
    zip_file_add(zip, names[i], zip_source_buffer(zip, parts[i].data(), parts[i].size(), 0), 0);
  zip_close(zip);
  std::string bytes;
  if (zip_source_open(out) == 0) {
    zip_source_seek(out, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(zip_source_tell(out)));
    zip_source_seek(out, 0, SEEK_SET);
    zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
  }
  zip_source_free(out);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vedra::transfer;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t cut = input.find("\n--\n", from);
    parts.push_back(input.substr(from, cut == std::string_view::npos ? cut : cut - from));
    if (cut == std::string_view::npos) break;
    from = cut + 4;
  }
  const ImportRows rows = ReadXlsxBytes(Zip(parts));
  Check(rows.ok() || rows.rows.empty());
  Check(rows.rows.size() <= kMaxImportRows);
  ReadXlsxBytes(input);
  XmlTokens tokens(input);
  for (int i = 0; i < 100000; ++i) {
    const auto kind = tokens.Next();
    if (kind == XmlTokens::Kind::Done || kind == XmlTokens::Kind::Error) break;
  }
  return 0;
}

/*
 * Reads an import file whole into memory after checking its kind and size, then picks a reader by
 * the file's leading bytes. The two workbook signatures go to the .xls and .xlsx readers, vCard
 * text goes to the vCard reader, and anything else is decoded to GBK and read as CSV or as
 * comma-separated lines. Every path returns an ImportRows whose error, when set, is a GBK message
 * built by Text from a UTF-8 literal. The cancel flag is polled between stages, and a last pass
 * turns an over-large or empty result into an error.
 */
#include "contacts/transfer/import_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "contacts/transfer/text_encoding.h"
#include "contacts/transfer/text_reader.h"
#include "contacts/transfer/vcard_reader.h"
#include "contacts/transfer/workbook_readers.h"
#include "contacts/transfer/workbook_rows.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// Wraps a UTF-8 message through Text into an ImportRows with no rows, so ok() is false.
ImportRows Failed(const char* utf8) {
  ImportRows r;
  r.error = Text(utf8);
  return r;
}

// The length test comes first so that the iterator arithmetic stays inside the string; bytes are
// then compared after std::tolower, so "LIST.CSV" matches ".csv".
bool EndsWithNoCase(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

ImportRows ReadCancelled() {
  ImportRows r = Failed("已取消读取文件");
  r.cancelled = true;
  return r;
}

ImportRows ReadImportFile(const std::string& path, const ReadOptions& options) {
  std::error_code ec;
  // The error_code overloads report failure through ec instead of throwing; a missing path is
  // simply not a regular file.
  if (!std::filesystem::is_regular_file(path, ec)) return Failed("文件不存在或不是普通文件");
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return Failed("无法打开文件");
  if (size == 0) return Failed("文件是空的，没有可导入的联系人");
  if (size > kMaxImportFileBytes) return Failed("文件太大（超过64MB），请分成几个文件导入");

  std::ifstream in(path, std::ios::binary);
  // The buffer is sized from file_size before reading, so a read that delivers fewer bytes fails
  // the stream and the file is refused.
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    return Failed("无法读取文件");
  if (Cancelled(options.cancel)) return ReadCancelled();

  ImportRows result;
  if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    result = ReadXlsBytes(bytes, options.cancel);
  } else if (bytes.starts_with("PK\x03\x04")) {
    result = ReadXlsxBytes(bytes, options.cancel);
  } else if (LooksLikeVCard(bytes)) {
    result = ReadVCards(bytes, options.cancel, options.encoding);
  } else {
    // The bytes are handed over, so that a GBK or ASCII file is decoded in place.
    std::optional<DecodedText> text = DecodeTextFile(std::move(bytes), options.encoding);
    if (!text) return Failed("文件不是文本文件，也不是Excel工作簿或vCard名片文件，无法导入");
    if (Cancelled(options.cancel)) return ReadCancelled();
    const bool wide =
        text->encoding == TextEncoding::Utf16Le || text->encoding == TextEncoding::Utf16Be;
    if (wide && LooksLikeVCard(text->gbk)) {
      // A phone export saved as UTF-16: its text, back in UTF-8, is read as any vCard file.
      result = ReadVCards(FromGbk(text->gbk), options.cancel, TextEncoding::Utf8);
    } else {
      result = EndsWithNoCase(path, ".csv") ? ReadCsv(text->gbk, options.cancel)
                                            : ReadTextLines(text->gbk, options.cancel);
      // The uncertainty flag is copied only on success, so an error result never carries it.
      if (result.ok()) result.encodingUncertain = text->uncertain;
    }
  }
  // Readers stop after kMaxImportRows + 1 rows, so a count above the limit means the file was cut
  // short; its rows are dropped rather than importing part of it.
  if (result.ok() && result.rows.size() > kMaxImportRows) {
    result.rows.clear();
    result.error = TooManyRowsMessage();
  }
  // A cancelled or failed result already has an error and keeps it.
  if (result.ok() && result.rows.empty()) result.error = Text("文件中没有可导入的联系人");
  return result;
}

}  // namespace vedra::transfer

#include "contacts/transfer/text_reader.h"

#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

// Full-width commas found by character, so that a byte pair straddling two characters never
// matches.
std::string ReplaceWideCommas(std::string_view line) {
  const std::string& wide = Text("，");
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = GbkCharLength(line, i);
    if (line.substr(i, n) == wide)
      out += ',';
    else
      out.append(line.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

ImportRow RowFromFields(std::vector<std::string> fields) {
  ImportRow row;
  for (std::size_t i = 0; i < kFieldCount && i < fields.size(); ++i) row[i] = std::move(fields[i]);
  return row;
}

std::vector<ImportRow> ReadTextLines(std::string_view text) {
  std::vector<ImportRow> rows;
  std::size_t start = 0;
  while (start < text.size() && rows.size() <= kMaxImportRows) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = ReplaceWideCommas(Trim(text.substr(start, end - start)));
    // "," is never the second byte of a GBK character, so a byte split is a character split.
    rows.push_back(RowFromFields(SplitKeepingLast(line, ",")));
    start = end;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return rows;
}

std::vector<ImportRow> ReadCsv(std::string_view text) {
  std::vector<ImportRow> rows;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false, fieldStarted = false;
  const auto endField = [&] {
    fields.push_back(std::move(field));
    field.clear();
    fieldStarted = false;
  };
  const auto endRecord = [&] {
    endField();
    if (fields.size() == 1 && fields[0].empty()) fields.clear();
    rows.push_back(RowFromFields(std::move(fields)));
    fields.clear();
  };
  for (std::size_t i = 0; i < text.size() && rows.size() <= kMaxImportRows; ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    if (c == '"' && !fieldStarted) {
      quoted = fieldStarted = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRecord();
    } else {
      // A quote inside an unquoted field, or text after a closing quote, is kept as it stands.
      field += c;
      fieldStarted = true;
    }
  }
  if (fieldStarted || !field.empty() || !fields.empty() || quoted) endRecord();
  if (!rows.empty() && rows.front()[kPhone] == Text("联系人电话")) rows.erase(rows.begin());
  return rows;
}

}  // namespace vedra::transfer

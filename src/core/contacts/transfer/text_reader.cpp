#include "contacts/transfer/text_reader.h"

#include "contacts/transfer/import_file.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

// Readers look at the cancel flag once per this many rows.
constexpr std::size_t kCancelCheckRows = 2048;

// One row being read: the fields of a record in turn, the eleventh followed by the rest, which
// is counted but not kept. Once the record passes kMaxRowBytes nothing more is kept and the row
// is marked as cut.
class RowBuilder {
 public:
  void Append(std::string_view s) {
    bytes_ += s.size();
    if (bytes_ > kMaxRowBytes) {
      cut_ = true;
      return;
    }
    if (field_ < kFieldCount) row_[field_].append(s);
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void EndField() {
    // The eleven fields count as the import counts them, without separators; past them every
    // byte counts, separators too, so that a line of commas is as long as it looks.
    if (field_ + 1 >= kFieldCount && ++bytes_ > kMaxRowBytes) cut_ = true;
    if (field_ < kFieldCount) ++field_;
  }
  bool cut() const { return cut_; }
  // The current field, for the CSV reader's ="..." form.
  std::string* current() { return field_ < kFieldCount && !cut_ ? &row_[field_] : nullptr; }
  ImportRow Finish() {
    if (cut_) row_[kCorpFax].append(kRowCutMarker);
    ImportRow row = std::move(row_);
    *this = RowBuilder();
    return row;
  }

 private:
  ImportRow row_;
  std::size_t field_ = 0, bytes_ = 0;
  bool cut_ = false;
};

// ="text" (a formula giving text) as the text, when nothing but doubled quotes is inside.
void UnwrapFormulaText(std::string* field) {
  if (!field || field->size() < 3 || !field->starts_with("=\"") || !field->ends_with('"')) return;
  std::string inner;
  for (std::size_t i = 2; i + 1 < field->size(); ++i) {
    if ((*field)[i] == '"') {
      if (i + 2 < field->size() && (*field)[i + 1] == '"') {
        inner += '"';
        ++i;
        continue;
      }
      return;
    }
    inner += (*field)[i];
  }
  *field = std::move(inner);
}

}  // namespace

ImportRow RowFromFields(std::vector<std::string> fields) {
  ImportRow row;
  for (std::size_t i = 0; i < kFieldCount && i < fields.size(); ++i) row[i] = std::move(fields[i]);
  return row;
}

ImportRows ReadTextLines(std::string_view text, const CancelFlag* cancel) {
  ImportRows result;
  std::vector<ImportRow>& rows = result.rows;
  const std::string& wide = Text("，");
  RowBuilder row;
  std::size_t start = 0;
  while (start < text.size() && rows.size() <= kMaxImportRows) {
    if (rows.size() % kCancelCheckRows == 0 && Cancelled(cancel)) return ReadCancelled();
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    // Cut by character, so that neither a byte pair straddling two characters passes for a
    // full-width comma nor "," (never the second byte of a GBK character) is missed.
    for (std::size_t i = 0; i < line.size() && !row.cut();) {
      const std::size_t n = GbkCharLength(line, i);
      const std::string_view ch = line.substr(i, n);
      if (ch == "," || ch == wide)
        row.EndField();
      else
        row.Append(ch);
      i += n;
    }
    rows.push_back(row.Finish());
    start = end;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return result;
}

ImportRows ReadCsv(std::string_view text, const CancelFlag* cancel) {
  if (Cancelled(cancel)) return ReadCancelled();
  ImportRows result;
  std::vector<ImportRow>& rows = result.rows;
  RowBuilder row;
  bool quoted = false, fieldStarted = false, recordStarted = false;
  std::size_t line = 1, quoteLine = 0;
  const auto endField = [&] {
    UnwrapFormulaText(row.current());
    row.EndField();
    fieldStarted = false;
  };
  const auto endRecord = [&] {
    UnwrapFormulaText(row.current());
    rows.push_back(row.Finish());
    fieldStarted = recordStarted = false;
    if (rows.size() % kCancelCheckRows == 0 && Cancelled(cancel)) return false;
    return true;
  };
  for (std::size_t i = 0; i < text.size() && rows.size() <= kMaxImportRows; ++i) {
    // Records are counted for the cancel flag; a single huge one by its bytes.
    if ((i & 0xFFFFF) == 0xFFFFF && Cancelled(cancel)) return ReadCancelled();
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          row.Append('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        row.Append(c);
      }
      continue;
    }
    recordStarted = true;
    if (c == '"' && !fieldStarted) {
      quoted = fieldStarted = true;
      quoteLine = line;
    } else if (c == ',') {
      endField();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
        ++line;
      }
      if (!endRecord()) return ReadCancelled();
    } else {
      // A quote inside an unquoted field, or text after a closing quote, is kept as it stands.
      row.Append(c);
      fieldStarted = true;
    }
  }
  if (quoted) {
    result.rows.clear();
    result.error = Text("文件第") + std::to_string(quoteLine) +
                   Text("行的双引号（\"）没有结束，其后的内容都无法读成联系人；请改正文件后再导入");
    return result;
  }
  if (recordStarted && rows.size() <= kMaxImportRows) endRecord();
  if (!rows.empty() && rows.front()[kPhone] == Text("联系人电话")) rows.erase(rows.begin());
  return result;
}

std::vector<ImportRow> ReadCsv(std::string_view text) { return ReadCsv(text, nullptr).rows; }

}  // namespace vedra::transfer

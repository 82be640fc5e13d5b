// .xlsx workbooks: the zip container through libzip, the workbook, relationship, style,
// shared-string and worksheet parts through the XML tokenizer. Parts are tokenized as they are
// unpacked, never held whole: the worksheet is read first, keeping its cells and the indices of
// the shared strings they refer to; then only those strings are kept from the shared-strings
// part, which is read no further than the highest of them.
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "contacts/transfer/import_file.h"
#include "contacts/transfer/workbook_readers.h"
#include "contacts/transfer/workbook_rows.h"
#include "contacts/transfer/xml_tokens.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// No part of a contacts workbook comes near this unpacked; a larger one is a zip bomb or not ours.
constexpr zip_uint64_t kMaxPartBytes = 256u << 20;
// A cell's text is kept up to this many bytes: enough that a longer one still makes its row
// longer than kMaxRowBytes (so that the import reports it), whatever its characters.
constexpr std::size_t kMaxCellBytes = 4 * kMaxRowBytes + 4;
// All cell text kept, and the shared strings kept for cells; a contacts sheet of the largest
// number of rows takes a few megabytes.
constexpr std::size_t kMaxSheetTextBytes = 64u << 20;
// Cells may refer to shared strings up to this index (the part is read up to the highest one).
constexpr std::size_t kMaxSharedStrings = 1u << 22;
// Tokens between two looks at the cancel flag.
constexpr unsigned kTokensPerCancelCheck = 4096;

const std::string& DamagedMessage() {
  return Text("无法读取Excel文件：文件已损坏、不完整或不是Excel工作簿（*.xlsx）");
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// One part of the container, unpacked as the tokenizer asks for it. A part that cannot be
// unpacked (damaged data, a failed checksum, more than kMaxPartBytes) makes the tokenizer give
// Error. The part must outlive the tokenizer.
class Part {
 public:
  Part(zip_t* zip, const std::string& name) {
    zip_stat_t st;
    zip_stat_init(&st);
    missing_ = zip_stat(zip, name.c_str(), 0, &st) != 0;
    if (!missing_) file_.reset(zip_fopen(zip, name.c_str(), 0));
  }
  bool missing() const { return missing_; }
  bool opened() const { return file_ != nullptr; }
  XmlTokens Tokens() {
    return XmlTokens([this](char* buffer, std::size_t size) -> std::ptrdiff_t {
      if (!file_) return -1;
      const zip_int64_t n = zip_fread(file_.get(), buffer, size);
      if (n < 0) return -1;
      read_ += static_cast<zip_uint64_t>(n);
      if (read_ > kMaxPartBytes) return -1;
      return static_cast<std::ptrdiff_t>(n);
    });
  }

 private:
  std::unique_ptr<zip_file_t, FileCloser> file_;
  zip_uint64_t read_ = 0;
  bool missing_ = false;
};

// Counts tokens and looks at the cancel flag every few thousand.
struct Pacer {
  const CancelFlag* flag;
  unsigned count = 0;
  bool cancelled = false;
  bool Stop() {
    if (++count % kTokensPerCancelCheck == 0 && Cancelled(flag)) cancelled = true;
    return cancelled;
  }
};

// "xl/" + a relationship target, which may also be absolute ("/xl/worksheets/sheet1.xml").
std::string PartPath(const std::string& target) {
  if (target.starts_with("/")) return target.substr(1);
  return "xl/" + target;
}

// A small decimal number from an attribute ("12"); nullopt for anything else.
std::optional<std::size_t> SmallNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoul(text);
}

void AppendCapped(std::string& out, const std::string& text) {
  if (out.size() < kMaxCellBytes) out.append(text, 0, kMaxCellBytes - out.size());
}

// What the workbook and its relationships say: which worksheet opens, where the shared strings
// and styles are, and the date system. Missing parts leave the defaults (some programs write
// only a worksheet); a part that is there but cannot be read makes the book damaged, since the
// defaults might pick the wrong sheet or misread every date.
struct Book {
  std::string sheet = "xl/worksheets/sheet1.xml";
  std::string sharedStrings = "xl/sharedStrings.xml";
  std::string styles = "xl/styles.xml";
  bool date1904 = false;
  bool damaged = false;
};

Book ReadBook(zip_t* zip, Pacer& pacer) {
  Book book;
  std::map<std::string, std::string> targets;
  {
    Part part(zip, "xl/_rels/workbook.xml.rels");
    XmlTokens t = part.Tokens();
    for (auto k = t.Next(); !part.missing() && k != XmlTokens::Kind::Done; k = t.Next()) {
      if (pacer.Stop()) return book;
      if (k == XmlTokens::Kind::Error) {
        book.damaged = true;
        return book;
      }
      if (k != XmlTokens::Kind::Start || t.name() != "Relationship") continue;
      const std::string target = t.Attribute("Target"), type = t.Attribute("Type");
      if (targets.size() < 4096) targets[t.Attribute("Id")] = target;
      if (type.ends_with("/sharedStrings")) book.sharedStrings = PartPath(target);
      if (type.ends_with("/styles")) book.styles = PartPath(target);
    }
  }
  Part part(zip, "xl/workbook.xml");
  std::size_t active = 0;
  std::vector<std::string> sheets;
  XmlTokens t = part.Tokens();
  for (auto k = t.Next(); !part.missing() && k != XmlTokens::Kind::Done; k = t.Next()) {
    if (pacer.Stop()) return book;
    if (k == XmlTokens::Kind::Error) {
      book.damaged = true;
      return book;
    }
    if (k != XmlTokens::Kind::Start) continue;
    if (t.name() == "workbookView") {
      if (const auto tab = SmallNumber(t.Attribute("activeTab"))) active = *tab;
    } else if (t.name() == "sheet") {
      if (sheets.size() < 4096) sheets.push_back(t.Attribute("id"));
    } else if (t.name() == "workbookPr") {
      const std::string v = t.Attribute("date1904");
      book.date1904 = v == "1" || v == "true";
    }
  }
  if (active >= sheets.size()) active = 0;
  if (sheets.empty()) return book;
  const auto target = targets.find(sheets[active]);
  if (target != targets.end()) book.sheet = PartPath(target->second);
  return book;
}

// The number format of each cell style (the s attribute of a cell indexes it).
struct Styles {
  std::vector<NumberFormat> formats;
  bool unreadable = false;  // present but damaged: a styled number cell cannot be read right
};

Styles ReadStyles(zip_t* zip, const std::string& path, Pacer& pacer) {
  Styles styles;
  Part part(zip, path);
  if (part.missing()) return styles;
  std::map<std::size_t, NumberFormat> codes;
  std::vector<std::size_t> ids;
  bool inCellXfs = false;
  XmlTokens t = part.Tokens();
  for (auto k = t.Next(); k != XmlTokens::Kind::Done; k = t.Next()) {
    if (pacer.Stop()) return styles;
    if (k == XmlTokens::Kind::Error) {
      styles.unreadable = true;
      return styles;
    }
    if (k == XmlTokens::Kind::End && t.name() == "cellXfs") inCellXfs = false;
    if (k != XmlTokens::Kind::Start) continue;
    if (t.name() == "numFmt") {
      const auto id = SmallNumber(t.Attribute("numFmtId"));
      if (id && codes.size() < 4096) codes[*id] = NumberFormatOfCode(t.Attribute("formatCode"));
    } else if (t.name() == "cellXfs") {
      inCellXfs = !t.selfClosing();
    } else if (t.name() == "xf" && inCellXfs && ids.size() < 65536) {
      ids.push_back(SmallNumber(t.Attribute("numFmtId")).value_or(0));
    }
  }
  for (const std::size_t id : ids) {
    const auto code = codes.find(id);
    styles.formats.push_back(code != codes.end() ? code->second
                                                 : BuiltInNumberFormat(static_cast<int>(id)));
  }
  return styles;
}

// Column number (0-based) from a reference like "AB12"; -1 without letters.
int ColumnOf(const std::string& reference) {
  int column = 0;
  std::size_t i = 0;
  for (; i < reference.size() && i < 4 && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
    column = column * 26 + (reference[i] - 'A' + 1);
  return i == 0 ? -1 : column - 1;
}

std::string NumberCellText(const std::string& value, NumberFormat format, bool date1904) {
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  if (value.empty() || end != value.c_str() + value.size()) return value;
  return CellNumberText(number, format, date1904);
}

// A cell that shows a shared string: its place in the rows and the string's index.
struct SharedRef {
  std::uint32_t row;
  std::uint32_t column;
  std::uint32_t index;
};

// The shared strings that cells refer to, in the order of their indices.
struct SharedStrings {
  std::vector<std::uint32_t> indices;  // sorted, no repeats
  std::string pool;                    // their texts, one after another
  std::vector<std::size_t> starts;     // where each begins in pool, and where the last ends
  std::string_view At(std::uint32_t index) const {
    const auto k = static_cast<std::size_t>(
        std::lower_bound(indices.begin(), indices.end(), index) - indices.begin());
    return std::string_view(pool).substr(starts[k], starts[k + 1] - starts[k]);
  }
};

enum class SharedResult { Read, Unreadable, TooLarge, Cancelled };

// Keeps the strings whose indices are wanted (the text of every <t> of an <si>, rich runs
// joined, reading aids left out). Strings up to the first index the part lacks are kept: the
// caller finds it as the end of `starts`.
SharedResult ReadSharedStrings(zip_t* zip, const std::string& path, SharedStrings& shared,
                               Pacer& pacer) {
  Part part(zip, path);
  if (!part.opened()) return SharedResult::Unreadable;
  const std::uint32_t last = shared.indices.back();
  std::size_t count = 0, next = 0, length = 0;
  bool keep = false, inText = false, inPhonetic = false;
  XmlTokens t = part.Tokens();
  for (auto k = t.Next(); k != XmlTokens::Kind::Done; k = t.Next()) {
    if (pacer.Stop()) return SharedResult::Cancelled;
    if (k == XmlTokens::Kind::Error) return SharedResult::Unreadable;
    if (k == XmlTokens::Kind::Start) {
      if (t.name() == "si") {
        const std::size_t index = count++;
        if (index > last) break;  // every wanted string is read
        keep = next < shared.indices.size() && shared.indices[next] == index;
        if (keep) {
          shared.starts.push_back(shared.pool.size());
          ++next;
          length = 0;
        }
      }
      if (t.name() == "rPh") inPhonetic = true;
      if (t.name() == "t") inText = !t.selfClosing();
    } else if (k == XmlTokens::Kind::End) {
      if (t.name() == "t") inText = false;
      if (t.name() == "rPh") inPhonetic = false;
    } else if (k == XmlTokens::Kind::Text && keep && inText && !inPhonetic) {
      const std::size_t n = std::min(t.text().size(), kMaxCellBytes - length);
      shared.pool.append(t.text(), 0, n);
      length += n;
      if (shared.pool.size() > kMaxSheetTextBytes) return SharedResult::TooLarge;
    }
  }
  shared.starts.push_back(shared.pool.size());
  return SharedResult::Read;
}

std::string SheetTooLargeMessage() {
  return Text("无法读取Excel文件：工作表中的文字超过64MB，请分成几个文件导入");
}

// GBK of a cell's text; most cells (numbers, dates, e-mail addresses) are plain ASCII, the same
// in both, and need no converter.
std::string Gbk(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; }))
    return std::string(utf8);
  return ToGbk(utf8);
}

ImportRows Refused(const std::string& message) {
  ImportRows result;
  result.error = message;
  return result;
}

}  // namespace

ImportRows ReadXlsxBytes(std::string_view bytes, const CancelFlag* cancel) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return Refused(DamagedMessage());
  Zip zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!zip) {
    zip_source_free(source);
    return Refused(DamagedMessage());
  }
  Pacer pacer{cancel};
  const Book book = ReadBook(zip.get(), pacer);
  const Styles styles = ReadStyles(zip.get(), book.styles, pacer);
  if (pacer.cancelled) return ReadCancelled();
  if (book.damaged) return Refused(DamagedMessage());

  // Worksheet row number (1-based) -> cells; rows come in order, a missing row is empty.
  std::vector<ImportRow> data;
  std::vector<SharedRef> refs;
  std::size_t rowNumber = 0, textBytes = 0, style = 0;
  int column = 0;
  std::string type, value, inlineText;
  bool inValue = false, inInline = false, inInlineText = false, inPhonetic = false, inCell = false;
  Part sheetPart(zip.get(), book.sheet);
  XmlTokens t = sheetPart.Tokens();
  for (auto k = t.Next(); k != XmlTokens::Kind::Done; k = t.Next()) {
    if (pacer.Stop()) return ReadCancelled();
    if (k == XmlTokens::Kind::Error) return Refused(DamagedMessage());
    if (k == XmlTokens::Kind::Start) {
      if (t.name() == "row") {
        const auto n = SmallNumber(t.Attribute("r"));
        rowNumber = n && *n > rowNumber ? *n : rowNumber + 1;
        column = 0;
      } else if (t.name() == "c") {
        const int c = ColumnOf(t.Attribute("r"));
        if (c >= 0) column = c;
        type = t.Attribute("t");
        style = SmallNumber(t.Attribute("s")).value_or(0);
        value.clear();
        inlineText.clear();
        inCell = true;
      } else if (t.name() == "v" && inCell) {
        inValue = true;
      } else if (t.name() == "is" && inCell) {
        inInline = true;
      } else if (t.name() == "t" && inInline && !inPhonetic) {
        inInlineText = true;
      } else if (t.name() == "rPh" && inInline) {
        inPhonetic = true;
      }
    } else if (k == XmlTokens::Kind::Text) {
      if (inValue) AppendCapped(value, t.text());
      if (inInlineText) AppendCapped(inlineText, t.text());
    } else if (k == XmlTokens::Kind::End) {
      if (t.name() == "v") inValue = false;
      if (t.name() == "t") inInlineText = false;
      if (t.name() == "rPh") inPhonetic = false;
      if (t.name() == "is") inInline = false;
      if (t.name() != "c" || !inCell) continue;
      inCell = false;
      const int c = column++;
      if (rowNumber < 2 || c >= static_cast<int>(kFieldCount)) continue;
      std::string text;
      if (type == "s") {
        if (value.empty()) continue;
        const auto index = SmallNumber(value);
        if (!index) return Refused(DamagedMessage());
        if (*index >= kMaxSharedStrings)
          return Refused(
              Text("无法读取Excel文件：工作簿中的共享文字超过4194304条，"
                   "请把联系人复制到一个新的工作簿后再导入"));
        if (rowNumber - 1 > kMaxImportRows) return Refused(TooManyRowsMessage());
        refs.push_back({static_cast<std::uint32_t>(rowNumber - 2), static_cast<std::uint32_t>(c),
                        static_cast<std::uint32_t>(*index)});
        if (data.size() < rowNumber - 1) data.resize(rowNumber - 1);
        continue;
      }
      if (type == "inlineStr") {
        text = inlineText;
      } else if (type == "str" || type == "e" || type == "d") {
        text = value;
      } else if (type == "b") {
        if (!value.empty()) text = value == "1" ? "TRUE" : "FALSE";
      } else if (!value.empty()) {
        if (styles.unreadable && style > 0) return Refused(DamagedMessage());
        const NumberFormat format =
            style < styles.formats.size() ? styles.formats[style] : NumberFormat::Plain;
        text = NumberCellText(value, format, book.date1904);
      }
      if (text.empty()) continue;
      if (rowNumber - 1 > kMaxImportRows) return Refused(TooManyRowsMessage());
      textBytes += text.size();
      if (textBytes > kMaxSheetTextBytes) return Refused(SheetTooLargeMessage());
      if (data.size() < rowNumber - 1) data.resize(rowNumber - 1);
      data[rowNumber - 2][static_cast<std::size_t>(c)] = Gbk(text);
    }
  }

  if (!refs.empty()) {
    SharedStrings shared;
    shared.indices.reserve(refs.size());
    for (const SharedRef& r : refs) shared.indices.push_back(r.index);
    std::sort(shared.indices.begin(), shared.indices.end());
    shared.indices.erase(std::unique(shared.indices.begin(), shared.indices.end()),
                         shared.indices.end());
    switch (ReadSharedStrings(zip.get(), book.sharedStrings, shared, pacer)) {
      case SharedResult::Cancelled:
        return ReadCancelled();
      case SharedResult::TooLarge:
        return Refused(SheetTooLargeMessage());
      case SharedResult::Unreadable:
        return Refused(
            Text("无法读取Excel文件：存放单元格文字的部分（sharedStrings.xml）"
                 "缺失或已损坏"));
      case SharedResult::Read:
        break;
    }
    const std::size_t found = shared.starts.size() - 1;
    for (const SharedRef& r : refs) {
      const auto k = static_cast<std::size_t>(
          std::lower_bound(shared.indices.begin(), shared.indices.end(), r.index) -
          shared.indices.begin());
      if (k >= found)
        return Refused(Text("无法读取Excel文件：第") + std::to_string(r.row + 2) +
                       Text("行的单元格引用了不存在的共享文字，文件已损坏"));
      const std::string_view text = shared.At(r.index);
      if (text.empty()) continue;
      textBytes += text.size();
      if (textBytes > kMaxSheetTextBytes) return Refused(SheetTooLargeMessage());
      data[r.row][r.column] = Gbk(text);
    }
  }

  // Each row up to the last one used.
  while (!data.empty() && std::all_of(data.back().begin(), data.back().end(),
                                      [](const std::string& f) { return f.empty(); }))
    data.pop_back();
  CarryDownGroupNames(data);
  ImportRows result;
  result.rows = std::move(data);
  return result;
}

ImportRows ReadXlsx(const std::string& path, const CancelFlag* cancel) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    ImportRows result;
    result.error = Text("无法打开文件");
    return result;
  }
  return ReadXlsxBytes(bytes, cancel);
}

}  // namespace vedra::transfer

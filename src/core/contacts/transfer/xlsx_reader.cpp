// .xlsx workbooks: the zip container through libzip, the workbook, relationship, shared-string
// and worksheet parts through the XML tokenizer.
#include <zip.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "contacts/transfer/workbook_readers.h"
#include "contacts/transfer/workbook_rows.h"
#include "contacts/transfer/xml_tokens.h"
#include "platform/codec.h"

namespace vedra::transfer {
namespace {

// No part of a contacts workbook comes near this; a larger one is a zip bomb or not ours.
constexpr zip_uint64_t kMaxPartBytes = 256u << 20;

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// The whole part, nullopt when it is missing, damaged or too large.
std::optional<std::string> ReadPart(zip_t* zip, const std::string& name) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip, name.c_str(), 0, &st) != 0) return std::nullopt;
  if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartBytes) return std::nullopt;
  zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
  if (!file) return std::nullopt;
  std::string data;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > kMaxPartBytes) {
      ok = false;
      break;
    }
  }
  zip_fclose(file);
  if (!ok) return std::nullopt;
  return data;
}

// "xl/" + a relationship target, which may also be absolute ("/xl/worksheets/sheet1.xml").
std::string PartPath(const std::string& target) {
  if (target.starts_with("/")) return target.substr(1);
  return "xl/" + target;
}

// Relationship id -> target, and the target of the shared strings, from workbook.xml.rels.
struct Relations {
  std::map<std::string, std::string> targets;
  std::string sharedStrings;
};

Relations ReadRelations(zip_t* zip) {
  Relations r;
  const auto xml = ReadPart(zip, "xl/_rels/workbook.xml.rels");
  if (!xml) return r;
  XmlTokens t(*xml);
  for (auto k = t.Next(); k != XmlTokens::Kind::Done && k != XmlTokens::Kind::Error; k = t.Next()) {
    if (k != XmlTokens::Kind::Start || t.name() != "Relationship") continue;
    r.targets[t.Attribute("Id")] = t.Attribute("Target");
    if (t.Attribute("Type").ends_with("/sharedStrings")) r.sharedStrings = t.Attribute("Target");
  }
  return r;
}

// The part of the worksheet that is shown when the workbook opens.
std::string ActiveSheetPath(zip_t* zip, const Relations& relations) {
  const std::string fallback = "xl/worksheets/sheet1.xml";
  const auto xml = ReadPart(zip, "xl/workbook.xml");
  if (!xml) return fallback;
  std::size_t active = 0;
  std::vector<std::string> sheets;
  XmlTokens t(*xml);
  for (auto k = t.Next(); k != XmlTokens::Kind::Done && k != XmlTokens::Kind::Error; k = t.Next()) {
    if (k != XmlTokens::Kind::Start) continue;
    if (t.name() == "workbookView") {
      const std::string tab = t.Attribute("activeTab");
      if (!tab.empty() && tab.size() < 6 &&
          tab.find_first_not_of("0123456789") == std::string::npos)
        active = std::stoul(tab);
    } else if (t.name() == "sheet") {
      sheets.push_back(t.Attribute("id"));
    }
  }
  if (active >= sheets.size()) active = 0;
  if (sheets.empty()) return fallback;
  const auto target = relations.targets.find(sheets[active]);
  return target == relations.targets.end() ? fallback : PartPath(target->second);
}

// The shared strings in order; the text of every <t> of an <si>, rich runs joined.
std::vector<std::string> ReadSharedStrings(zip_t* zip, const Relations& relations) {
  std::vector<std::string> strings;
  const auto xml =
      ReadPart(zip, relations.sharedStrings.empty() ? "xl/sharedStrings.xml"
                                                    : PartPath(relations.sharedStrings));
  if (!xml) return strings;
  XmlTokens t(*xml);
  bool inText = false, inPhonetic = false;
  for (auto k = t.Next(); k != XmlTokens::Kind::Done && k != XmlTokens::Kind::Error; k = t.Next()) {
    if (k == XmlTokens::Kind::Start) {
      if (t.name() == "si") strings.emplace_back();
      if (t.name() == "rPh") inPhonetic = true;  // reading aids, not part of the text
      if (t.name() == "t") inText = !t.selfClosing();
    } else if (k == XmlTokens::Kind::End) {
      if (t.name() == "t") inText = false;
      if (t.name() == "rPh") inPhonetic = false;
    } else if (k == XmlTokens::Kind::Text && inText && !inPhonetic && !strings.empty()) {
      strings.back() += t.text();
    }
  }
  return strings;
}

// Column number (0-based) from a reference like "AB12"; -1 without letters.
int ColumnOf(const std::string& reference) {
  int column = 0;
  std::size_t i = 0;
  for (; i < reference.size() && i < 4 && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
    column = column * 26 + (reference[i] - 'A' + 1);
  return i == 0 ? -1 : column - 1;
}

std::optional<std::size_t> RowNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoul(text);
}

}  // namespace

ImportRows ReadXlsxBytes(std::string_view bytes) {
  ImportRows result;
  const std::string damaged =
      Text("无法读取Excel文件：文件已损坏、不完整或不是Excel工作簿（*.xlsx）");
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    result.error = damaged;
    return result;
  }
  Zip zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!zip) {
    zip_source_free(source);
    result.error = damaged;
    return result;
  }
  const Relations relations = ReadRelations(zip.get());
  const std::optional<std::string> sheet =
      ReadPart(zip.get(), ActiveSheetPath(zip.get(), relations));
  if (!sheet) {
    result.error = damaged;
    return result;
  }
  const std::vector<std::string> shared = ReadSharedStrings(zip.get(), relations);

  // Worksheet row number (1-based) -> cells; rows come in order, a missing row is empty.
  std::vector<ImportRow> data;
  std::size_t lastUsed = 0, rowNumber = 0;
  int column = 0;
  std::string type, value, inlineText;
  bool inValue = false, inInline = false, inCell = false;
  XmlTokens t(*sheet);
  for (auto k = t.Next(); k != XmlTokens::Kind::Done; k = t.Next()) {
    if (k == XmlTokens::Kind::Error) {
      result.error = damaged;
      return result;
    }
    if (k == XmlTokens::Kind::Start) {
      if (t.name() == "row") {
        const auto n = RowNumber(t.Attribute("r"));
        rowNumber = n && *n > rowNumber ? *n : rowNumber + 1;
        column = 0;
      } else if (t.name() == "c") {
        const int c = ColumnOf(t.Attribute("r"));
        if (c >= 0) column = c;
        type = t.Attribute("t");
        value.clear();
        inlineText.clear();
        inCell = true;
      } else if (t.name() == "v" && inCell) {
        inValue = true;
      } else if (t.name() == "is" && inCell) {
        inInline = true;
      }
    } else if (k == XmlTokens::Kind::Text) {
      if (inValue) value += t.text();
      if (inInline) inlineText += t.text();
    } else if (k == XmlTokens::Kind::End) {
      if (t.name() == "v") inValue = false;
      if (t.name() == "is") inInline = false;
      if (t.name() != "c" || !inCell) continue;
      inCell = false;
      const int c = column++;
      if (rowNumber < 2 || c >= static_cast<int>(kFieldCount)) continue;
      if (rowNumber - 1 > kMaxImportRows) {
        result.error = TooManyRowsMessage();
        return result;
      }
      std::string text;
      if (type == "s") {
        const auto index = RowNumber(value);
        if (index && *index < shared.size()) text = shared[*index];
      } else if (type == "inlineStr") {
        text = inlineText;
      } else if (type == "str" || type == "e" || type == "d") {
        text = value;
      } else if (type == "b") {
        text = value == "1" ? "TRUE" : "FALSE";
      } else {
        text = NumberText(value);
      }
      if (text.empty()) continue;
      if (data.size() < rowNumber - 1) data.resize(rowNumber - 1);
      data[rowNumber - 2][static_cast<std::size_t>(c)] = ToGbk(text);
      lastUsed = std::max(lastUsed, rowNumber - 1);
    }
  }
  data.resize(lastUsed);
  CarryDownGroupNames(data);
  result.rows = std::move(data);
  return result;
}

ImportRows ReadXlsx(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    ImportRows result;
    result.error = Text("无法打开文件");
    return result;
  }
  return ReadXlsxBytes(bytes);
}

}  // namespace vedra::transfer

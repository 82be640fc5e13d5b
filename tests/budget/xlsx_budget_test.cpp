// Hostile .xlsx workbooks against the reader's budget. The parts are generated as libzip packs
// them (never held whole here either), so that a part of hundreds of megabytes costs the test
// a few megabytes of zip.
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "budget.h"
#include "contacts/transfer/workbook_readers.h"
#include "contacts/transfer/workbook_rows.h"
#include "platform/codec.h"

namespace {

using vedra::transfer::ImportRows;
using vedra::transfer::ReadXlsxBytes;

// A part's text in pieces: each call puts the next piece into its argument, false at the end.
using Pieces = std::function<bool(std::string&)>;

// Head, then `count` units (unit(i) for i = 0..count-1), then tail.
Pieces Repeated(std::string head, std::size_t count, std::function<std::string(std::size_t)> unit,
                std::string tail) {
  struct State {
    int stage = 0;
    std::size_t i = 0;
  };
  auto state = std::make_shared<State>();
  return [=](std::string& piece) {
    piece.clear();
    if (state->stage == 0) {
      piece = head;
      state->stage = 1;
      return true;
    }
    if (state->stage == 1) {
      while (state->i < count && piece.size() < (1u << 20)) piece += unit(state->i++);
      if (state->i == count) state->stage = 2;
      if (!piece.empty()) return true;
    }
    if (state->stage == 2) {
      piece = tail;
      state->stage = 3;
      return true;
    }
    return false;
  };
}

Pieces Whole(std::string text) { return Repeated(std::move(text), 0, nullptr, ""); }

// libzip reads a generated part through this.
struct Generated {
  Pieces pieces;
  std::function<Pieces()> restart;
  std::string pending;
  std::size_t at = 0;
  zip_error_t error{};
};

zip_int64_t GeneratedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto* g = static_cast<Generated*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      g->pieces = g->restart();
      g->pending.clear();
      g->at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      while (g->at == g->pending.size()) {
        g->at = 0;
        if (!g->pieces(g->pending)) {
          g->pending.clear();
          return 0;
        }
      }
      const std::size_t n = std::min<std::size_t>(length, g->pending.size() - g->at);
      std::memcpy(data, g->pending.data() + g->at, n);
      g->at += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&g->error, data, length);
    case ZIP_SOURCE_FREE:
      delete g;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

// A workbook of the given parts (name, generator of its text).
std::string Workbook(const std::vector<std::pair<std::string, std::function<Pieces()>>>& parts) {
  zip_error_t error;
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  for (const auto& [name, make] : parts) {
    auto* g = new Generated();
    g->restart = make;
    const zip_int64_t index =
        zip_file_add(zip, name.c_str(), zip_source_function(zip, GeneratedSource, g), 0);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  EXPECT_EQ(zip_close(zip), 0);
  std::string bytes;
  zip_source_open(out);
  zip_source_seek(out, 0, SEEK_END);
  bytes.resize(static_cast<std::size_t>(zip_source_tell(out)));
  zip_source_seek(out, 0, SEEK_SET);
  zip_source_read(out, bytes.data(), bytes.size());
  zip_source_close(out);
  zip_source_free(out);
  return bytes;
}

std::function<Pieces()> Text(std::string text) {
  return [text] { return Whole(text); };
}

// The figures, for the log.
budget::Use Shown(const char* what, budget::Use use) {
  std::printf("%s: %.2f CPU seconds, %.1f MB\n", what, use.cpuSeconds, use.megabytes);
  return use;
}

const char* kSheet = "xl/worksheets/sheet1.xml";
const char* kStrings = "xl/sharedStrings.xml";

std::string Row(std::size_t r, const std::string& cells) {
  return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
}

// A text of many "&" (each once made the decoder search the rest of the text for ";"), in a
// shared string, an inline string and an attribute.
TEST(XlsxBudget, ManyAmpersands) {
  const std::size_t n = 16u << 20;
  const std::string bytes = Workbook({
      {kSheet,
       [] {
         return Repeated(
             "<worksheet><sheetData><row r=\"2\"><c t=\"s\"><v>0</v></c>"
             "<c t=\"inlineStr\"><is><t>",
             n / 4096, [](std::size_t) { return std::string(4096, '&'); },
             "</t></is></c><c t=\"inlineStr\" x=\"" + std::string(1u << 19, '&') +
                 "\"><is><t>&amp;</t></is></c></row></sheetData></worksheet>");
       }},
      {kStrings,
       [] {
         return Repeated(
             "<sst><si><t>", n / 4096, [](std::size_t) { return std::string(4096, '&'); },
             "</t></si></sst>");
       }},
  });
  EXPECT_LT(bytes.size(), 200u << 10);
  EXPECT_WITHIN_BUDGET(Shown("many &", budget::Measure([&] {
                               const ImportRows r = ReadXlsxBytes(bytes);
                               return r.ok() && r.rows.size() == 1 && r.rows[0][2] == "&";
                             })),
                       1.0, 40);
}

// Millions of empty shared strings: only those cells refer to are kept, and the part is read no
// further than the highest of them. Keeping every string (32 bytes each at least) took over
// 130 MB for these four million.
TEST(XlsxBudget, ManyEmptySharedStrings) {
  const std::size_t count = 4000000;
  const std::string bytes = Workbook({
      {kSheet, Text("<worksheet><sheetData>" + Row(2, "<c t=\"s\"><v>0</v></c>") +
                    Row(3, "<c t=\"s\"><v>2000000</v></c>") + "</sheetData></worksheet>")},
      {kStrings,
       [] {
         return Repeated(
             "<sst>", count,
             [](std::size_t i) {
               return i == 0         ? std::string("<si><t>first</t></si>")
                      : i == 2000000 ? std::string("<si><t>last</t></si>")
                                     : std::string("<si/>");
             },
             "</sst>");
       }},
  });
  EXPECT_WITHIN_BUDGET(Shown("4M empty <si/>", budget::Measure([&] {
                               const ImportRows r = ReadXlsxBytes(bytes);
                               return r.ok() && r.rows.size() == 2 && r.rows[1][0] == "last";
                             })),
                       30.0, 40);
  // An index beyond what any workbook of contacts holds is refused before the part is read.
  const std::string far = Workbook({
      {kSheet, Text("<worksheet><sheetData>" + Row(2, "<c t=\"s\"><v>49999999</v></c>") +
                    "</sheetData></worksheet>")},
      {kStrings,
       [] {
         return Repeated(
             "<sst>", count, [](std::size_t) { return "<si/>"; }, "</sst>");
       }},
  });
  EXPECT_WITHIN_BUDGET(
      Shown("index 49999999", budget::Measure([&] { return !ReadXlsxBytes(far).ok(); })), 2.0, 20);
}

// Two large parts are read as they unpack: memory does not grow with their size. A part over
// the 256 MB cap is refused.
TEST(XlsxBudget, LargePartsAreStreamed) {
  const std::size_t padding = 200u << 20;
  const auto sheet = [](std::size_t bytes) {
    return [bytes] {
      return Repeated(
          "<worksheet><sheetData>" + Row(2, "<c t=\"s\"><v>0</v></c>") + "</sheetData>",
          bytes >> 16, [](std::size_t) { return std::string(1u << 16, ' '); }, "</worksheet>");
    };
  };
  const auto strings = [padding] {
    return Repeated(
        "<sst><!--", padding >> 16, [](std::size_t) { return std::string(1u << 16, '-'); },
        "--><si><t>朋友</t></si></sst>");
  };
  const std::string bytes = Workbook({{kSheet, sheet(padding)}, {kStrings, strings}});
  EXPECT_WITHIN_BUDGET(Shown("two 200 MB parts", budget::Measure([&] {
                               const ImportRows r = ReadXlsxBytes(bytes);
                               return r.ok() && r.rows.size() == 1 &&
                                      r.rows[0][0] == vedra::ToGbk("朋友");
                             })),
                       30.0, 60);
  const std::string tooLarge = Workbook({{kSheet, sheet(300u << 20)}, {kStrings, strings}});
  EXPECT_WITHIN_BUDGET(
      Shown("a 300 MB part", budget::Measure([&] { return !ReadXlsxBytes(tooLarge).ok(); })), 30.0,
      60);
}

// A sheet of a million rows as LibreOffice writes it (a part far over the size cap) is refused
// for its rows, found while reading, not reported as a damaged file.
TEST(XlsxBudget, AMillionRowsAreTooMany) {
  const std::string bytes = Workbook({
      {kSheet,
       [] {
         return Repeated(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
             "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension "
             "ref=\"A1:C1000000\"/><sheetData>",
             1000000,
             [](std::size_t i) {
               const std::string r = std::to_string(i + 1);
               return "<row r=\"" + r +
                      "\" customFormat=\"false\" ht=\"12.8\" hidden=\"false\" "
                      "customHeight=\"false\" outlineLevel=\"0\" collapsed=\"false\"><c r=\"A" +
                      r + "\" s=\"0\" t=\"s\"><v>0</v></c><c r=\"B" + r + "\" s=\"0\" t=\"s\"><v>" +
                      std::to_string(1 + i % 1000) + "</v></c><c r=\"C" + r +
                      "\" s=\"0\" t=\"n\"><v>" + std::to_string(13900000000 + i) + "</v></c></row>";
             },
             "</sheetData></worksheet>");
       }},
      {kStrings,
       [] {
         return Repeated(
             "<sst>", 1001,
             [](std::size_t i) { return "<si><t>名字" + std::to_string(i) + "</t></si>"; },
             "</sst>");
       }},
  });
  EXPECT_WITHIN_BUDGET(Shown("1M rows", budget::Measure([&] {
                               const ImportRows r = ReadXlsxBytes(bytes);
                               return r.rows.empty() &&
                                      r.error == vedra::transfer::TooManyRowsMessage();
                             })),
                       40.0, 150);
}

}  // namespace

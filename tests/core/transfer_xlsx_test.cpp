// .xlsx workbooks made by a spreadsheet program (tests/fixtures/import/xlsx-*.fods, converted by
// LibreOffice), read as the import reads them, and the same workbooks with one part damaged: a
// damaged part that cells depend on refuses the whole file, so that no contact goes to the
// server with an empty or wrong field.
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "contacts/transfer/import_file.h"
#include "contacts/transfer/workbook_readers.h"
#include "contacts/transfer/xml_tokens.h"
#include "platform/codec.h"
#include "temp_folder.h"
#include "transfer_fixture.h"

using namespace vedra;
using namespace vedra::transfer;
using transfertest::Row;
using transfertest::Utf8;

namespace {

// Unlike the .xls tests, this gives the fixture's path, not its bytes.
std::string Fixture(const char* name) { return transfertest::ImportFixturePath(name); }

// The unpacked text of one part of a zip.
std::string PartOf(const std::string& zipBytes, const char* name) {
  // The buffer source does not own the bytes, and zip_discard closes the archive without writing.
  // A part that is not in the zip gives an empty string.
  zip_error_t error;
  zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  std::string text;
  if (zip_file_t* file = zip_fopen(zip, name, 0)) {
    char buffer[4096];
    // Reads in 4096-byte pieces until zip_fread returns 0 at the end or a negative value on error.
    for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    zip_fclose(file);
  }
  zip_discard(zip);
  return text;
}

// The zip with parts replaced (or removed, for nullopt).
std::string WithParts(const std::string& zipBytes,
                      const std::map<std::string, std::optional<std::string>>& parts) {
  zip_error_t error;
  // An empty in-memory source that zip_close writes the edited archive into.
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Keeps the source alive after zip_close, which would otherwise free it, so the new bytes can be
  // read back below.
  zip_source_keep(source);
  {
    // Copy the original in first, then edit.
    zip_source_begin_write(source);
    zip_source_write(source, zipBytes.data(), zipBytes.size());
    zip_source_commit_write(source);
  }
  // Flags 0 opens the copy for writing, not read-only.
  zip_t* zip = zip_open_from_source(source, 0, &error);
  // A removed part is located by name. A replacement overwrites the part of that name or adds it,
  // and its text stays in the caller's map until zip_close writes it.
  for (const auto& [name, text] : parts) {
    if (!text) {
      zip_delete(zip, static_cast<zip_uint64_t>(zip_name_locate(zip, name.c_str(), 0)));
    } else {
      zip_source_t* part = zip_source_buffer(zip, text->data(), text->size(), 0);
      zip_file_add(zip, name.c_str(), part, ZIP_FL_OVERWRITE);
    }
  }
  zip_close(zip);
  std::string bytes;
  // The size comes from seeking to the end; then the bytes are read from the start.
  zip_source_open(source);
  zip_source_seek(source, 0, SEEK_END);
  bytes.resize(static_cast<std::size_t>(zip_source_tell(source)));
  zip_source_seek(source, 0, SEEK_SET);
  zip_source_read(source, bytes.data(), bytes.size());
  zip_source_close(source);
  // Releases the reference taken by zip_source_keep.
  zip_source_free(source);
  return bytes;
}

// The zip with one byte of a part's packed data flipped: its data no longer unpacks, or no
// longer matches its checksum.
std::string WithFlippedByte(std::string zipBytes, const std::string& name) {
  // Visits each local file header. The name length sits at offset 26, the extra-field length at
  // 28, and the name itself starts at 30.
  for (std::size_t at = zipBytes.find("PK\x03\x04"); at != std::string::npos;
       at = zipBytes.find("PK\x03\x04", at + 4)) {
    auto u16 = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(zipBytes[i]) |
                                      static_cast<unsigned char>(zipBytes[i + 1]) << 8);
    };
    const std::size_t nameLength = u16(at + 26), extraLength = u16(at + 28);
    if (zipBytes.compare(at + 30, nameLength, name) != 0) continue;
    zip_error_t error;
    zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_stat_t st;
    // libzip supplies the packed size, so the flip lands mid-data. For example, with a 20-byte
    // name, no extra field and 1000 packed bytes, it lands at header + 30 + 20 + 500 = header +
    // 550.
    zip_stat(zip, name.c_str(), 0, &st);
    zip_discard(zip);
    // Only packed data changes; the headers and the stored checksum stay as they were, so only
    // unpacking or the checksum check can notice it.
    zipBytes[at + 30 + nameLength + extraLength + st.comp_size / 2] ^= 0x20;
    return zipBytes;
  }
  // A part the zip lacks fails the test, and the zip is returned unchanged.
  ADD_FAILURE() << name << " not found";
  return zipBytes;
}

// Each read gets its own temporary folder, an .xlsx name and the general import entry point.
ImportRows ReadBytes(const std::string& bytes) {
  TempFolder folder;
  const std::string path = (folder.path() / "contacts.xlsx").string();
  transfertest::WriteFile(path, bytes);
  return ReadImportFile(path);
}

std::vector<std::vector<std::string>> Utf8Rows(const ImportRows& r) {
  std::vector<std::vector<std::string>> out;
  for (const ImportRow& row : r.rows) out.push_back(Utf8(row));
  return out;
}

TEST(XlsxImport, WorkbooksMadeByASpreadsheetProgram) {
  struct Case {
    const char* file;
    std::vector<ImportRow> rows;
  } cases[] = {
      {"xlsx-contacts.xlsx",
       {
           // Dates as yyyy-mm-dd whatever their format; a date-time with its time.
           Row({"朋友", "张三", "13912345678", "1990-05-01", "男", "zhang&san@example.cn",
                "1990-05-01 12:30:00", "", "2024-02-29"}),
           // Rich text runs joined, entities decoded, a landline typed as text keeps its zero.
           Row({"朋友", "李四 & <小明> 张", "01087654321", "1.5"}),
           // Formula cells give their results.
           Row({"公式组", "王五", "13800138014"}),
           Row({"公式组"}),
           Row({"公式组", "赵六", "13912345679", "张三"}),
       }},
      {"xlsx-date1904.xlsx", {Row({"同学", "小强", "13800138302", "1990-05-01"})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each fixture must read without error and give exactly these rows, in order.
    const ImportRows r = ReadImportFile(Fixture(c.file));
    ASSERT_TRUE(r.ok()) << FromGbk(r.error);
    std::vector<std::vector<std::string>> expected;
    for (const ImportRow& row : c.rows) expected.push_back(Utf8(row));
    EXPECT_EQ(Utf8Rows(r), expected);
  }
}

TEST(XlsxImport, ADamagedPartCellsDependOnRefusesTheFile) {
  const std::string original = transfertest::ReadFile(Fixture("xlsx-contacts.xlsx"));
  ASSERT_FALSE(original.empty());
  // The parts are copied from the fixture, so each damaged copy differs from it in one part only.
  const std::string sharedStrings = PartOf(original, "xl/sharedStrings.xml");
  const std::string styles = PartOf(original, "xl/styles.xml");
  const std::string sheet = PartOf(original, "xl/worksheets/sheet1.xml");
  // Confirms PartOf really found the part, so the cases below damage real content.
  ASSERT_NE(sharedStrings.find("<sst"), std::string::npos);
  // Inserts a document type that declares an entity just after the XML declaration, ahead of the
  // root element.
  const auto withDoctype = [](const std::string& xml) {
    const std::size_t root = xml.find("?>") + 2;
    return xml.substr(0, root) + "<!DOCTYPE x [<!ENTITY e \"e\">]>" + xml.substr(root);
  };
  // Each case's message needs only to contain its expected text; for example, a missing index must
  // name the shared strings.
  const char* strings = "共享文字";
  const char* damaged = "文件已损坏";
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;  // a part of the message (UTF-8)
  } cases[] = {
      {"a flipped byte in the shared strings", WithFlippedByte(original, "xl/sharedStrings.xml"),
       "sharedStrings.xml"},
      {"a document type in the shared strings",
       WithParts(original, {{"xl/sharedStrings.xml", withDoctype(sharedStrings)}}),
       "sharedStrings.xml"},
      {"no shared strings part while cells use it",
       WithParts(original, {{"xl/sharedStrings.xml", std::nullopt}}), "sharedStrings.xml"},
      {"an index the shared strings lack",
       WithParts(original, {{"xl/sharedStrings.xml",
                             "<sst><si><t>" + std::string("组名") + "</t></si></sst>"}}),
       strings},
      {"a flipped byte in the worksheet", WithFlippedByte(original, "xl/worksheets/sheet1.xml"),
       damaged},
      {"a document type in the worksheet",
       WithParts(original, {{"xl/worksheets/sheet1.xml", withDoctype(sheet)}}), damaged},
      {"a document type in the workbook (which says which sheet and date system)",
       WithParts(original, {{"xl/workbook.xml", withDoctype(PartOf(original, "xl/workbook.xml"))}}),
       damaged},
      {"a flipped byte in the workbook's relationships",
       WithFlippedByte(original, "xl/_rels/workbook.xml.rels"), damaged},
      {"a document type in the styles of date cells",
       WithParts(original, {{"xl/styles.xml", withDoctype(styles)}}), damaged},
  };
  // Each damaged copy must be refused outright, with no rows and a message naming what went wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportRows r = ReadBytes(c.bytes);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.rows.empty());
    EXPECT_NE(FromGbk(r.error).find(c.message), std::string::npos) << FromGbk(r.error);
  }
  // The same edits to a part no cell depends on change nothing.
  const ImportRows unused = ReadBytes(WithParts(
      original, {{"xl/worksheets/sheet2.xml", std::nullopt}, {"docProps/app.xml", "<!DOCTYPE"}}));
  // Removing the second sheet and corrupting the document properties must still give the five rows
  // of the first test.
  ASSERT_TRUE(unused.ok()) << FromGbk(unused.error);
  EXPECT_EQ(unused.rows.size(), 5u);
}

TEST(XlsxImport, CancelStopsTheRead) {
  // Builds 3000 rows, each an inline-string cell and a number. The first row is taken as the
  // heading, so 2999 rows come back when nothing cancels.
  std::string sheet = "<worksheet><sheetData>";
  for (int row = 1; row <= 3000; ++row)
    sheet += "<row r=\"" + std::to_string(row) + "\"><c t=\"inlineStr\"><is><t>x</t></is></c>" +
             "<c><v>13912345678</v></c></row>";
  sheet += "</sheetData></worksheet>";
  // Only the worksheet is swapped into the 1904 fixture; its workbook, styles and relationships
  // are kept.
  const std::string bytes = WithParts(transfertest::ReadFile(Fixture("xlsx-date1904.xlsx")),
                                      {{"xl/worksheets/sheet1.xml", sheet}});
  EXPECT_EQ(ReadXlsxBytes(bytes).rows.size(), 2999u);
  // The flag is set before the read, so even this large sheet must give no rows and a cancelled
  // result.
  std::atomic<bool> cancel{true};
  const ImportRows r = ReadXlsxBytes(bytes, &cancel);
  EXPECT_TRUE(r.cancelled);
  EXPECT_TRUE(r.rows.empty());
}

TEST(XmlText, EntitiesAndReferences) {
  struct Case {
    const char* raw;
    const char* text;
  } cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#x5F20;&#24352;&#X41;", "张张A"},
      {"a & b && c", "a & b && c"},  // a bare "&" stays as it is
      {"&unknown; &am", "&unknown; &am"},
      {"&#0;&#x110000;&#9999999999;", "???"},
      {"&#-65;&#x;&# 65;&#6 5;", "&#-65;&#x;&# 65;&#6 5;"},
      {"&&amp;;", "&&;"},
      {"&                    ;&amp;", "&                    ;&"},
  };
  // The five XML names are decoded. A numeric reference of 0, beyond U+10FFFF, or too big to hold
  // becomes "?". Anything not a complete reference stays as written, including a ';' far from its
  // '&'.
  for (const Case& c : cases) EXPECT_EQ(DecodeXmlText(c.raw), c.text) << c.raw;
}

// The tokens of a part do not depend on how its bytes arrive: fed a byte at a time, the
// tokenizer gives what it gives for the whole text (texts joined across pieces).
TEST(XmlText, TokensDoNotDependOnTheChunks) {
  const std::string xml =
      "<?xml version=\"1.0\"?><!-- a > comment --><a x='1>2' y=\"&amp;&#x5F20;\">t&amp;"
      "<b/>u&lt;v<![CDATA[<c>]]]]><![CDATA[]]>w</a >" +
      std::string(100000, 'x') + "&amp;" + std::string(70000, '&') + "<e/>tail";
  // Turns tokens into strings, joining consecutive Text tokens, since input fed in pieces may
  // split one text. Returns on any other kind, such as Done or Error, together with that kind.
  const auto tokens = [](XmlTokens t) {
    std::vector<std::string> out;
    for (auto k = t.Next();; k = t.Next()) {
      if (k == XmlTokens::Kind::Text && !out.empty() && out.back().starts_with("T:")) {
        out.back() += t.text();
        continue;
      }
      // Attributes x and y are recorded on every start tag, empty where absent.
      if (k == XmlTokens::Kind::Start)
        out.push_back("S:" + t.name() + "|" + t.Attribute("x") + "|" + t.Attribute("y"));
      else if (k == XmlTokens::Kind::End)
        out.push_back("E:" + t.name());
      else if (k == XmlTokens::Kind::Text)
        out.push_back("T:" + t.text());
      else
        return std::make_pair(out, k);
    }
  };
  const auto whole = tokens(XmlTokens(xml));
  std::size_t at = 0;
  // Gives one byte per call and 0 at the end, the most broken-up input possible.
  const auto byteAtATime = tokens(XmlTokens([&](char* buffer, std::size_t) -> std::ptrdiff_t {
    if (at == xml.size()) return 0;
    *buffer = xml[at++];
    return 1;
  }));
  EXPECT_EQ(whole.second, XmlTokens::Kind::Done);
  // Both the token list and the final kind must match.
  EXPECT_EQ(whole, byteAtATime);
  ASSERT_GE(whole.first.size(), 8u);
  // The '>' inside the quoted attribute does not end the tag, and attribute entities are decoded.
  // The declaration and comment give no tokens.
  EXPECT_EQ(whole.first[0], "S:a|1>2|&张");
  EXPECT_EQ(whole.first[1], "T:t&");
  // Indexes 2 and 3 are the start and end of the empty b element. Here an entity and two CDATA
  // sections join one text: one section holds "]]" just before its close, the other is empty.
  EXPECT_EQ(whole.first[4], "T:u<v<c>]]w");
  // Index 5 is a's end, written with a space before '>'. The long text keeps its 70000 bare '&'
  // characters, and only its single &amp; is decoded.
  EXPECT_EQ(whole.first[6], "T:" + std::string(100000, 'x') + "&" + std::string(70000, '&'));
  // A source that fails midway, a document type and an unclosed tag are errors.
  bool first = true;
  // Gives one byte, then fails with -1.
  XmlTokens failing([&](char* buffer, std::size_t) -> std::ptrdiff_t {
    if (!first) return -1;
    first = false;
    *buffer = 'x';
    return 1;
  });
  EXPECT_EQ(failing.Next(), XmlTokens::Kind::Error);
  XmlTokens doctype("<!DOCTYPE a><a/>");
  EXPECT_EQ(doctype.Next(), XmlTokens::Kind::Error);
  // The attribute's closing quote never arrives, so the tag never ends.
  XmlTokens unclosed("<a x=\"1>");
  EXPECT_EQ(unclosed.Next(), XmlTokens::Kind::Error);
}

}  // namespace

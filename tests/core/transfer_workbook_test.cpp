// Workbooks read directly: .xlsx as spreadsheet programs write it, .xls as our export writes it.
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include "contacts/transfer/export_table.h"
#include "contacts/transfer/import_file.h"
#include "contacts/transfer/workbook_readers.h"
#include "contacts/transfer/xls_writer.h"
#include "platform/codec.h"
#include "temp_folder.h"
#include "transfer_fixture.h"

using namespace vedra;
using namespace vedra::transfer;
using transfertest::Row;
using transfertest::Utf8;

namespace {

// Heading, a group written once for three rows (as merged cells leave it), numbers as numbers,
// a phone typed as text with blanks, a row left empty in the middle.
void WriteXlsxFixture(const std::string& path) {
  // The first sheet added is not the contacts; the rows expected below come from the sheet made
  // active.
  lxw_workbook* book = workbook_new(path.c_str());
  workbook_add_worksheet(book, "其他");
  lxw_worksheet* sheet = workbook_add_worksheet(book, "联系人");
  worksheet_activate(sheet);
  const char* heading[] = {"组名", "联系人名称", "联系人电话", "备注", "性别"};
  for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, 0, c, heading[c], nullptr);
  worksheet_write_string(sheet, 1, 0, "朋友", nullptr);
  worksheet_write_string(sheet, 1, 1, "张三", nullptr);
  // A phone stored as a number must read back as plain digits.
  worksheet_write_number(sheet, 1, 2, 13912345678.0, nullptr);
  worksheet_write_string(sheet, 1, 4, "女", nullptr);
  worksheet_write_string(sheet, 2, 1, "李四", nullptr);
  worksheet_write_string(sheet, 2, 2, " 13912345679 ", nullptr);
  // The remark 1.5 is a fractional number and reads back as "1.5".
  worksheet_write_number(sheet, 2, 3, 1.5, nullptr);
  worksheet_write_string(sheet, 3, 1, "a|b", nullptr);
  worksheet_write_number(sheet, 3, 2, 13912345680.0, nullptr);
  // Sheet row 5, index 4, is left empty and reads as a row holding only the carried group.
  worksheet_write_string(sheet, 5, 0, "同事", nullptr);
  worksheet_write_string(sheet, 5, 1, "王五", nullptr);
  worksheet_write_number(sheet, 5, 2, 13912345681.0, nullptr);
  // Column 10 is the eleventh field, company fax; column 11 is past the last field and is dropped.
  worksheet_write_string(sheet, 5, 10, "传真", nullptr);
  worksheet_write_string(sheet, 5, 11, "第十二列", nullptr);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// A workbook as other programs write it: inline strings, E notation, no shared strings part.
std::string HandMadeXlsx() {
  // Row 2 uses inline strings, one split into rich-text runs, and a number in E notation; row 3
  // has a formula whose cached string value is what is read.
  const std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>组名</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>家 &amp; 人</t></is></c>"
      "<c r=\"B2\" t=\"inlineStr\"><is><r><t>小</t></r><r><t>明</t></r></is></c>"
      "<c r=\"C2\"><v>1.3912345678E10</v></c></row>"
      "<row r=\"3\"><c r=\"C3\" t=\"str\"><f>A1</f><v>13912345679</v></c></row>"
      "</sheetData></worksheet>";
  std::string bytes;
  zip_error_t error;
  // The archive is built in a memory buffer; zip_source_keep keeps the buffer alive after
  // zip_close so its bytes can be read back.
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  zip_source_t* part = zip_source_buffer(zip, sheet.data(), sheet.size(), 0);
  zip_file_add(zip, "xl/worksheets/sheet1.xml", part, 0);
  zip_close(zip);
  // After zip_close the source is reopened and its size found by seeking to the end before the
  // whole archive is copied out.
  zip_source_open(out);
  zip_source_seek(out, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(out);
  zip_source_seek(out, 0, SEEK_SET);
  bytes.resize(static_cast<std::size_t>(size));
  zip_source_read(out, bytes.data(), size);
  zip_source_close(out);
  zip_source_free(out);
  return bytes;
}

TEST(ImportWorkbook, XlsxCarriesGroupsDownAndReadsNumbersAsDigits) {
  TempFolder folder;
  const std::string path = (folder.path() / "contacts.xlsx").string();
  WriteXlsxFixture(path);
  const ImportRows r = ReadImportFile(path);
  ASSERT_TRUE(r.ok()) << FromGbk(r.error);
  // Worksheet rows 2 to 6 give five rows, the empty row 5 included.
  ASSERT_EQ(r.rows.size(), 5u);  // worksheet rows 2 to 6
  EXPECT_EQ(r.rows[0], Row({"朋友", "张三", "13912345678", "", "女"}));
  EXPECT_EQ(Utf8(r.rows[1]), Utf8(Row({"朋友", "李四", " 13912345679 ", "1.5"})));
  // A "|" in a cell stays in its cell: it never shifts the fields after it.
  EXPECT_EQ(r.rows[2], Row({"朋友", "a|b", "13912345680"}));
  EXPECT_EQ(r.rows[3], Row({"朋友"}));
  EXPECT_EQ(r.rows[4], Row({"同事", "王五", "13912345681", "", "", "", "", "", "", "", "传真"}));
}

TEST(ImportWorkbook, XlsxInlineStringsAndENotation) {
  const ImportRows r = ReadXlsxBytes(HandMadeXlsx());
  ASSERT_TRUE(r.ok()) << FromGbk(r.error);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0], Row({"家 & 人", "小明", "13912345678"}));
  // The C3 row has no group, so it takes the one from A2.
  EXPECT_EQ(r.rows[1], Row({"家 & 人", "", "13912345679"}));
}

TEST(ImportWorkbook, XlsWrittenByTheExportReadsBack) {
  TempFolder folder;
  const std::string path = (folder.path() / "contacts.xls").string();
  // Fields are indexed in column order, so 10 is the company fax.
  ExportRow first{}, second{};
  first[0] = ToGbk("朋友");
  first[1] = ToGbk("张三");
  first[2] = "13912345678";
  second[1] = ToGbk("李四");  // no group: the row above gives it
  second[2] = "13912345679";
  // A character outside the basic plane must survive the write and the read.
  second[10] = ToGbk("𠀀传真");  // beyond the basic plane
  transfertest::WriteFile(path, XlsWorkbook({first, second}).value());
  const ImportRows r = ReadImportFile(path);
  ASSERT_TRUE(r.ok()) << FromGbk(r.error);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0], Row({"朋友", "张三", "13912345678"}));
  EXPECT_EQ(Utf8(r.rows[1]),
            Utf8(Row({"朋友", "李四", "13912345679", "", "", "", "", "", "", "", "𠀀传真"})));
}

TEST(ImportWorkbook, LargeXlsNeedsMoreThanTheHeadersFatList) {
  // 60,000 rows of long values make a workbook whose allocation table needs extra sectors.
  std::vector<ExportRow> rows(60000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::string& v : rows[i]) v = ToGbk("一二三四五六七八九十");
    rows[i][2] = std::to_string(13900000000 + i);
  }
  const std::string bytes = XlsWorkbook(rows).value();
  // 109 × 128 × 512 = 7,143,424 bytes; the file must be larger than that.
  ASSERT_GT(bytes.size(), 109u * 128 * 512);
  TempFolder folder;
  const std::string path = (folder.path() / "big.xls").string();
  transfertest::WriteFile(path, bytes);
  const ImportRows r = ReadXls(path);
  ASSERT_TRUE(r.ok()) << FromGbk(r.error);
  ASSERT_EQ(r.rows.size(), rows.size());
  EXPECT_EQ(r.rows.back()[kPhone], std::to_string(13900000000 + rows.size() - 1));
  // One row over kMaxXlsRows makes the export give no workbook.
  EXPECT_FALSE(XlsWorkbook(std::vector<ExportRow>(kMaxXlsRows + 1)).has_value());
}

TEST(ImportWorkbook, TruncatedWorkbooksGetAMessage) {
  TempFolder folder;
  const std::string xlsx = (folder.path() / "c.xlsx").string();
  WriteXlsxFixture(xlsx);
  const std::string xlsBytes = XlsWorkbook({ExportRow{}}).value();
  const std::string xlsxBytes = transfertest::ReadFile(xlsx);
  for (const std::string& bytes :
       {xlsBytes.substr(0, xlsBytes.size() / 2), xlsxBytes.substr(0, xlsxBytes.size() / 2)}) {
    // The path has no extension, so the format must be found from the cut bytes themselves.
    const std::string path = (folder.path() / "cut").string();
    transfertest::WriteFile(path, bytes);
    const ImportRows r = ReadImportFile(path);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.rows.empty());
  }
}

}  // namespace

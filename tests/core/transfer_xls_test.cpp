// .xls workbooks as spreadsheet programs write them (fixtures made by LibreOffice from the
// tests/fixtures/import/xls-*.fods sources), hand-made record shapes no program we have writes,
// and damaged files: each gives exactly its rows, or a message and no rows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "contacts/transfer/import_file.h"
#include "contacts/transfer/workbook_readers.h"
#include "platform/codec.h"
#include "temp_folder.h"
#include "transfer_fixture.h"
#include "xls_test_file.h"

using namespace vedra;
using namespace vedra::transfer;
using transfertest::Row;
using transfertest::Utf8;
using namespace xlstest;

namespace {

// Reads a fixture's bytes. An empty read is reported as a failure that names the fixture, but the
// empty bytes are still returned so the remaining cases keep running.
std::string Fixture(const char* name) {
  const std::string bytes = transfertest::ReadFile(transfertest::ImportFixturePath(name));
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Every occurrence of a byte pattern, each changed by edit(file, position).
std::string EachOf(std::string file, std::string_view pattern,
                   const std::function<void(std::string&, std::size_t)>& edit) {
  // The search resumes one byte after each match, so overlapping matches are found too. Every edit
  // here keeps the file's length, so later matches still line up with the original layout.
  for (std::size_t at = file.find(pattern); at != std::string::npos;
       at = file.find(pattern, at + 1))
    edit(file, at);
  return file;
}

// Overwrites the four bytes at the position with U32's encoding of the value, leaving the string's
// length unchanged.
void Put32(std::string& file, std::size_t at, std::uint32_t v) { file.replace(at, 4, U32(v)); }

// The LibreOffice workbook with its window record opening the second sheet, "联系人".
// (LibreOffice converting without a window writes the first sheet as the one shown.)
std::string SecondSheetActive() {
  // The pattern is the window record's four-byte header. Skipping it, the byte 10 into the
  // record's data is set to 1, which names the second sheet counting from 0.
  return EachOf(Fixture("xls-active-sheet.xls"), std::string("\x3D\x00\x12\x00", 4),
                [](std::string& f, std::size_t at) { f[at + 4 + 10] = 1; });
}

// The double's eight bytes are in the machine's own byte order, which is the form the NUMBER
// records below hold.
std::string Double(double v) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &v, 8);
  return bytes;
}

// The second 16-bit field is the number format index; every other byte is zero.
std::string Xf(unsigned format) {
  return BiffRecord(0x00E0, U16(0) + U16(format) + std::string(16, '\0'));
}

// Sixteen cell formats, the last (15) General; formats 16 on as given.
std::string Xfs(std::initializer_list<unsigned> more) {
  // Sixteen plain formats come first, so the n-th entry of more becomes cell format 16 + n. For
  // example, Xfs({14, 164, 20}) maps 16 to 14, 17 to 164 and 18 to 20.
  std::string x;
  for (int i = 0; i < 16; ++i) x += Xf(0);
  for (const unsigned f : more) x += Xf(f);
  return x;
}

// None of the expected rows holds "group", so the reader takes row 0 as the heading and not as a
// contact.
std::string Heading() { return BiffRecord(0x0204, Cell(0, 0) + Latin("group")); }

// Shared strings with rich-text runs and extended data, one split over a CONTINUE record as
// one-byte characters first and two-byte ones after; numbers as RK, MULRK and NUMBER; a chart
// inside the sheet with its own BOF and EOF; a formula whose text is in a STRING record.
std::string HandMadeRecords() {
  // Declares four strings in all and four unique. The fourth, "unused", exists only in the
  // CONTINUE record and is named only by the chart's cell, so it must reach no row.
  std::string sst = U32(4) + U32(4);
  sst += Latin("family");
  // A run count of 1 and 4 bytes of extended data come before "Tom". After it come one four-byte
  // run and the four bytes "abcd", all of which the reader must skip.
  sst += U16(3) + '\x0C' + U16(1) + U32(4) + "Tom" + U32(0) + "abcd";     // rich, extended
  sst += U16(4) + '\x00' + "wa";                                          // "wa" + two more ...
  // A string continued in a CONTINUE record begins with a fresh flag byte. Here 1 switches the
  // remaining two characters to two bytes each, giving "wa王五".
  std::string cont = std::string("\x01", 1) + U16(0x738B) + U16(0x4E94);  // ... "王五"
  cont += Latin("unused");
  const std::string globals = Xfs({}) + BiffRecord(0x00FC, sst) + BiffRecord(0x003C, cont);
  std::string sheet = Heading();
  sheet += BiffRecord(0x00FD, Cell(1, 0) + U32(0)) + BiffRecord(0x00FD, Cell(1, 1) + U32(1));
  // The low two bits of an RK value are flags. Here 2 marks an integer held in the upper 30 bits,
  // so this reads back as 13912345.
  sheet += BiffRecord(0x027E, Cell(1, 2) + U32((13912345u << 2) | 2));  // integer RK
  // With both flag bits clear, the 32 bits are the top half of a double. 0x3FF80000 is the top
  // half of 1.5, and its low two bits are 0.
  sheet += BiffRecord(0x027E, Cell(1, 3) + U32(0x3FF80000 | 0));        // 1.5 as a double RK
  sheet += BiffRecord(0x00FD, Cell(2, 1) + U32(2));
  // 13800138000 does not fit in a 30-bit RK integer, so it goes in a NUMBER record. It is expected
  // back as digits with no decimal part.
  sheet += BiffRecord(0x0203, Cell(2, 2) + Double(13800138000.0));
  // A chart substream sits inside the sheet. The expected rows have no row 9, so the reader must
  // skip from this start record to its own end record without ending the sheet.
  sheet += Bof(0x0020) + BiffRecord(0x00FD, Cell(9, 1) + U32(3)) + BiffRecord(0x000A, "");
  // MULRK: columns 7..9, 12345 as RK, 12.34 as RK x100, 678 as RK.
  sheet += BiffRecord(0x00BD, U16(2) + U16(7) + U16(15) + U32((12345u << 2) | 2) + U16(15) +
                                  U32((1234u << 2) | 3) + U16(15) + U32((678u << 2) | 2) + U16(9));
  // The eight result bytes end in 0xFFFF. This marks a string result whose text is not in the
  // formula record itself.
  std::string formula = Cell(3, 1) + std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8);
  // Option flags and four zero bytes, then an expression of length 1 holding a single token.
  formula += U16(0) + U32(0) + U16(1) + "\x17";
  // A record between the formula and its STRING record must not break the link: the expected row
  // still reads "Jerry".
  sheet += BiffRecord(0x0006, formula) + BiffRecord(0x04BC, "shared formula") +
           BiffRecord(0x0207, Latin("Jerry"));
  sheet += BiffRecord(0x0205, Cell(3, 2) + std::string("\x01\x00", 2));
  // The same record with its second byte set to 1 holds an error code instead of a boolean; it is
  // expected as "#N/A".
  sheet += BiffRecord(0x0205, Cell(3, 3) + std::string("\x2A\x01", 2));
  return Workbook(globals, sheet);
}

// Dates in the 1904 system: a built-in date format (14) and one of the workbook's own.
std::string Dates1904() {
  // The first record switches the workbook to the 1904 date system. Format 164 puts literal text
  // between the date parts, yet its cell is expected in the same yyyy-mm-dd form as built-in
  // format 14.
  const std::string globals = BiffRecord(0x0022, U16(1)) +
                              BiffRecord(0x041E, U16(164) + Latin("yyyy\"x\"m\"d\"")) +
                              Xfs({14, 164, 20});
  std::string sheet = Heading();
  // Fills rows 1 to 3 at column 3 with 31532 under cell formats 16 to 18. In the 1904 system this
  // is expected as 1990-05-01, and format 20 gives a time only, hence "00:00:00".
  for (unsigned xf = 16; xf <= 18; ++xf)
    sheet += BiffRecord(0x0203, U16(xf - 15) + U16(3) + U16(xf) + Double(31532));
  // 0.75 of a day under format 20 is 18 hours, so the expected text is "18:00:00".
  sheet += BiffRecord(0x0203, U16(4) + U16(3) + U16(18) + Double(0.75));
  return Workbook(globals, sheet);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<ImportRow> rows;
  std::string error;  // UTF-8; empty when the rows are expected
};

std::vector<Case> Cases() {
  // The reader's error text is converted from GBK before it is compared with this UTF-8 text.
  const std::string damaged = "无法读取Excel文件：文件已损坏、不完整或不是Excel 97-2003工作簿";
  // The remark is 5203 characters and is expected back whole.
  const std::string longRemark = [] {
    std::string s;
    for (int i = 0; i < 2600; ++i) s += "备注";
    return s + "end";
  }();
  const std::vector<ImportRow> contacts = {
      Row({"朋友", "张三", "13800138000", "老同学", "男"}),
      Row({"朋友", "李四", "13800138001", "1.5", "女"}),
      Row({"朋友"}),
      Row({"同事", "王五", "01066667777", "", "", "w@example.com", "北京", "12345", "678",
           "88886666", "-7"}),
      Row({"同事", "赵六", "13800138002", longRemark.c_str()}),
      Row({"family", "Tom", "13800138003", ("tail " + std::string(9000, 'x')).c_str()}),
  };
  // Built once and shared by the later cases, each of which edits its own copy.
  const std::string active = SecondSheetActive();
  std::vector<Case> cases = {
      {"formulas give the values they last had (a small workbook: in the mini stream)",
       Fixture("xls-formulas.xls"),
       {Row({"朋友", "张三", "13800138014"}), Row({"公式组", "李四", "13800138015", "TRUE"}),
        Row({"公式组", "李四二", "13800138016", "#DIV/0!"})},
       ""},
      {"the sheet the window record opens on", active, contacts, ""},
      {"as LibreOffice wrote it, the first sheet is the one shown",
       Fixture("xls-active-sheet.xls"),
       {Row({"说明", "请勿导入", "13900000000"})},
       ""},
      {"dates and times by their number format",
       Fixture("xls-dates.xls"),
       {Row({"朋友", "张三", "13800138020", "1990-05-01"}),
        Row({"朋友", "李四", "13800138021", "1990-05-01"}),
        Row({"朋友", "王五", "13800138022", "12:30:00"}),
        Row({"朋友", "赵六", "13800138023", "2024-02-29 08:05:09"})},
       ""},
      {"hand-made records",
       Compound(HandMadeRecords()),
       {Row({"family", "Tom", "13912345", "1.5"}),
        Row({"family", "wa王五", "13800138000", "", "", "", "", "12345", "12.34", "678"}),
        Row({"family", "Jerry", "TRUE", "#N/A"})},
       ""},
      {"1904 dates",
       Compound(Dates1904()),
       {Row({"", "", "", "1990-05-01"}), Row({"", "", "", "1990-05-01"}),
        Row({"", "", "", "00:00:00"}), Row({"", "", "", "18:00:00"})},
       ""},
      // A workbook that says it is encrypted.
      {"password",
       EachOf(active, std::string("\xE1\x00\x02\x00", 4),
              [](std::string& f, std::size_t at) { f[at] = '\x2F'; }),
       {},
       "Excel文件有密码保护，请先取消密码再导入"},
      {"Excel 95 workbook",
       EachOf(active, std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16),
              [](std::string& f, std::size_t at) {
                // The directory entry's two-byte-character name becomes "Book", padded with zeros
                // to the same 16 bytes.
                f.replace(at, 16, std::string("B\0o\0o\0k\0\0\0\0\0\0\0\0\0", 16));
                // The entry's name-length field lies 0x40 bytes from the start of its name. The
                // value 10 counts "Book" and its terminating zero at two bytes each.
                f[at + 0x40] = 10;
              }),
       {},
       "这是旧版Excel 5.0/95格式的工作簿，无法导入。请在Excel中另存为“Excel 97-2003工作簿”"
       "或更新的格式后再导入"},
      {"cut in half", active.substr(0, active.size() / 2), {}, damaged},
      {"cut in the header", active.substr(0, 600), {}, damaged},
      {"the last record runs past the end of the stream",
       [] {
         std::string stream = HandMadeRecords();
         // The last four bytes become a record header that declares 0xFFFF bytes of data, far more
         // than remain in the stream.
         stream.replace(stream.size() - 4, 4, "\x04\x02\xFF\xFF");
         return Compound(stream);
       }(),
       {},
       damaged},
      {"sector size",
       [&] {
         auto f = active;
         // The header byte at 0x1E is the sector-size exponent. A value of 10 claims 1024-byte
         // sectors, which does not fit the 512-byte layout used below.
         f[0x1E] = 10;
         return f;
       }(),
       {},
       damaged},
      {"allocation table larger than the file",
       [&] {
         auto f = active;
         // The header's count of allocation-table sectors, at 0x2C, is set to claim far more
         // sectors than the file has.
         Put32(f, 0x2C, 0x7FFFFFFF);
         return f;
       }(),
       {},
       damaged},
      {"directory outside the file",
       [&] {
         auto f = active;
         // The directory's first sector, at 0x30, is set to a sector past the end of the file.
         Put32(f, 0x30, 0x00FFFFFF);
         return f;
       }(),
       {},
       damaged},
      {"every chain a loop",
       [&] {
         auto f = active;
         // The list of allocation-table sectors starts at 0x4C, and its first entry is read here
         // as one byte. Sector n begins at (n + 1) * 512 because the 512-byte header comes first;
         // for example, sector 3 begins at byte 2048.
         const std::size_t fat = (std::size_t{static_cast<unsigned char>(f[0x4C])} + 1) * 512;
         // Each of the sector's 128 four-byte entries names its own sector as the next one. Any
         // chain that reaches these sectors therefore never ends.
         for (std::uint32_t i = 0; i < 128; ++i) Put32(f, fat + 4 * i, i);
         return f;
       }(),
       {},
       damaged},
      {"no workbook stream",
       EachOf(active, std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16),
              [](std::string& f, std::size_t at) { f[at] = 'X'; }),
       {},
       damaged},
      {"no BOF record",
       EachOf(active, std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8),
              [](std::string& f, std::size_t at) { f[at] = '\x0A'; }),
       {},
       damaged},
      {"a cell refers to a string the table does not have",
       EachOf(active, std::string("\xFD\x00\x0A\x00", 4),
              [](std::string& f, std::size_t at) { Put32(f, at + 4 + 6, 0x7FFFFFFF); }),
       {},
       damaged},
  };
  return cases;
}

// Every case overwrites the same file in one folder and is read through the general import entry
// point.
TEST(ImportXls, FilesGiveTheirRowsOrAMessage) {
  TempFolder folder;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder.path() / "book.xls").string();
    transfertest::WriteFile(path, c.bytes);
    const ImportRows r = ReadImportFile(path);
    // A refusal must carry exactly its message and no rows, not even rows read before the damage.
    if (!c.error.empty()) {
      EXPECT_EQ(FromGbk(r.error), c.error);
      EXPECT_TRUE(r.rows.empty());
      continue;
    }
    // An ASSERT ends the whole test, so no later case runs after a failed read or a wrong row
    // count.
    ASSERT_TRUE(r.ok()) << FromGbk(r.error);
    ASSERT_EQ(r.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < r.rows.size(); ++i)
      EXPECT_EQ(Utf8(r.rows[i]), Utf8(c.rows[i])) << "row " << i;
  }
}

TEST(ImportXls, ACancelledReadStops) {
  TempFolder folder;
  const std::string path = (folder.path() / "book.xls").string();
  transfertest::WriteFile(path, SecondSheetActive());
  // The flag is set before any read starts. Each entry point (a path through the general import, a
  // path through the .xls reader, and raw bytes) must report cancelled, not ok, and give no rows.
  CancelFlag cancel{true};
  for (const ImportRows& r : {ReadImportFile(path, ReadOptions{std::nullopt, &cancel}),
                              ReadXls(path, &cancel), ReadXlsBytes(SecondSheetActive(), &cancel)}) {
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.rows.empty());
  }
  cancel = false;
  // With the flag cleared, the same file gives all six contacts. This shows the reads above failed
  // only because they were cancelled.
  EXPECT_EQ(ReadImportFile(path, ReadOptions{std::nullopt, &cancel}).rows.size(), 6u);
}

}  // namespace

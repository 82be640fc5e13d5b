// Hostile .xls files against the reader's budget: what a file declares (a sheet of 65536 x 256
// cells, two billion shared strings, allocation chains that loop) must cost no more than the
// file's own bytes.
#include "../core/xls_test_file.h"
#include "budget.h"
#include "contacts/transfer/workbook_readers.h"
#include "platform/codec.h"

using namespace vedra::transfer;
using namespace xlstest;

namespace {

std::string Damaged() {
  return vedra::Text("无法读取Excel文件：文件已损坏、不完整或不是Excel 97-2003工作簿");
}

// A 5 KB workbook whose DIMENSIONS record declares the largest sheet BIFF8 has, with a cell in
// its first data row and one in its last (a reader that allocated the declared cells took
// 291 MB for such a file).
TEST(XlsBudget, DeclaredSheetSizeCostsNothing) {
  std::string sheet = BiffRecord(0x0200, U32(0) + U32(65536) + U16(0) + U16(256) + U16(0));
  sheet += BiffRecord(0x0204, Cell(0, 0) + Latin("group"));
  sheet += BiffRecord(0x0204, Cell(1, 1) + Latin("first"));
  sheet += BiffRecord(0x0204, Cell(65535, 255) + Latin("far right"));
  sheet += BiffRecord(0x0204, Cell(65535, 2) + Latin("13912345678"));
  const std::string file = Compound(Workbook("", sheet));
  ASSERT_LT(file.size(), 6000u);
  EXPECT_WITHIN_BUDGET(budget::Measure([&] {
                         const ImportRows r = ReadXlsBytes(file);
                         return r.ok() && r.rows.size() == 65535 &&
                                r.rows.back()[kPhone] == "13912345678";
                       }),
                       3, 80);
}

// A shared-string table that claims 2^31 strings and holds 400,000 empty ones: the reader keeps
// only the strings cells refer to, and a cell that refers past the real strings is damage.
TEST(XlsBudget, SharedStringCountBeyondTheFile) {
  const std::size_t real = 400000;
  const std::string empties = std::string(8220 / 3 * 3, '\0');
  std::string records = BiffRecord(0x00FC, U32(0x80000000) + U32(0x80000000) + empties);
  std::size_t strings = empties.size() / 3;
  while (strings < real) {
    records += BiffRecord(0x003C, empties);
    strings += empties.size() / 3;
  }
  for (const std::uint32_t last : {static_cast<std::uint32_t>(strings - 1), 0x7FFFFFFFu}) {
    const std::string sheet = BiffRecord(0x00FD, Cell(1, 1) + U32(0)) +
                              BiffRecord(0x00FD, Cell(1, 2) + U32(last)) +
                              BiffRecord(0x0203, Cell(2, 2) + std::string(8, '\0'));
    const std::string file = Compound(Workbook(records, sheet));
    EXPECT_WITHIN_BUDGET(budget::Measure([&] {
                           const ImportRows r = ReadXlsBytes(file);
                           return last == 0x7FFFFFFF ? r.error == Damaged() && r.rows.empty()
                                                     : r.ok() && r.rows.size() == 2;
                         }),
                         5, 40);
  }
}

// Allocation chains that loop: the workbook stream's, the directory's, the DIFAT sectors'.
TEST(XlsBudget, LoopingChainsAreDamage) {
  std::string sheet;
  for (unsigned row = 0; row < 4000; ++row)
    sheet += BiffRecord(0x0204, Cell(row, 1) + Latin("contact"));
  const std::string good = Compound(Workbook("", sheet));
  // Compound puts the directory right after the stream's sectors.
  std::uint32_t streamSectors = 0;
  for (int i = 3; i >= 0; --i)
    streamSectors = streamSectors << 8 | static_cast<unsigned char>(good[0x30 + i]);
  std::vector<std::string> files;
  std::string f = good;  // the stream's chain turns back from its middle to its start
  f.replace(FatEntryAt(f, streamSectors / 2), 4, U32(0));
  files.push_back(f);
  f = good;  // the directory sector is followed by itself
  f.replace(FatEntryAt(f, streamSectors), 4, U32(streamSectors));
  files.push_back(f);
  f = good;  // more allocation table sectors than the header lists, in a DIFAT chain that loops
  ASSERT_GT(streamSectors, 109u);
  f.replace(0x2C, 4, U32(streamSectors));
  f.replace(0x44, 4, U32(1));
  f.replace(3 * 512 - 4, 4, U32(1));  // sector 1's link to the next DIFAT sector
  files.push_back(f);
  for (const std::string& file : files)
    EXPECT_WITHIN_BUDGET(budget::Measure([&] {
                           const ImportRows r = ReadXlsBytes(file);
                           return r.error == Damaged() && r.rows.empty();
                         }),
                         2, 40);
  EXPECT_EQ(ReadXlsBytes(good).rows.size(), 3999u);
}

}  // namespace

// One sheet, two files: LibreOffice saves every fixture source (tests/fixtures/import/*.fods) both
// as .xls and as .xlsx, and the two readers must give the same contact fields for both: the
// same dates, formula values, numbers and texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "contacts/transfer/import_file.h"
#include "transfer_fixture.h"

namespace {

using namespace vedra::transfer;

TEST(ImportFixtures, XlsAndXlsxOfOneSheetGiveTheSameRows) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(transfertest::ImportFixturePath("regenerate")).parent_path();
  int sheets = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".fods") continue;
    fs::path xls = entry.path(), xlsx = entry.path();
    xls.replace_extension(".xls");
    xlsx.replace_extension(".xlsx");
    const ImportRows a = ReadImportFile(xls.string());
    const ImportRows b = ReadImportFile(xlsx.string());
    ASSERT_TRUE(a.ok()) << xls << ": " << vedra::FromGbk(a.error);
    ASSERT_TRUE(b.ok()) << xlsx << ": " << vedra::FromGbk(b.error);
    ASSERT_EQ(a.rows.size(), b.rows.size()) << entry.path();
    for (std::size_t r = 0; r < a.rows.size(); ++r)
      EXPECT_EQ(transfertest::Utf8(a.rows[r]), transfertest::Utf8(b.rows[r]))
          << entry.path().filename() << " data row " << r + 1;
    ++sheets;
  }
  EXPECT_GE(sheets, 5);
}

}  // namespace

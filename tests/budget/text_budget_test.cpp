// Text, CSV and vCard files built to exhaust the readers: each is read within a small budget.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "budget.h"
#include "contacts/transfer/import_file.h"
#include "platform/codec.h"

namespace {

using namespace vedra::transfer;

// The figures, in the test's output, for the record.
budget::Use Shown(const std::string& what, const budget::Use& use) {
  std::printf("%s: %.2f CPU seconds, %.1f MB\n", what.c_str(), use.cpuSeconds, use.megabytes);
  return use;
}

class TextBudget : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("vedra-text-budget-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes `count` copies of `piece` between `head` and `tail`, a piece at a time, so that the
  // test itself never holds the file.
  std::string Write(const std::string& name, const std::string& head, const std::string& piece,
                    std::size_t count, const std::string& tail = "") {
    const std::string path = (folder_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out << head;
    std::string block;
    for (std::size_t i = 0; i < 4096 && i < count; ++i) block += piece;
    for (std::size_t left = count; left > 0;) {
      const std::size_t n = std::min<std::size_t>(left, 4096);
      out.write(block.data(), static_cast<std::streamsize>(n * piece.size()));
      left -= n;
    }
    out << tail;
    return path;
  }

  std::filesystem::path folder_;
};

// One line of 64 MB of commas took 2.3 GB and 21 s: every piece was kept before the row limit
// applied. Now the file itself (64 MB) is the largest thing held.
TEST_F(TextBudget, OneLineOfCommas) {
  for (const char* name : {"commas.txt", "commas.csv"}) {
    const std::string path = Write(name, "g,n,13912345678\n", ",", kMaxImportFileBytes - 64, "\n");
    EXPECT_WITHIN_BUDGET(Shown(path, budget::Measure([&] {
                                 const ImportRows r = ReadImportFile(path);
                                 return r.ok() && r.rows.size() == 2 && RowWasCut(r.rows[1]) &&
                                        !RowWasCut(r.rows[0]);
                               })),
                         20, 100);
  }
}

// Quoted-printable soft line breaks on a line without ":" (1.3 MB) took more than 300 s: the
// line was copied and upper-cased at every break. The same breaks in a real value must stay
// linear too.
TEST_F(TextBudget, QuotedPrintableSoftBreaks) {
  const std::string noColon =
      Write("no-colon.vcf", "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8=\r\n",
            "=E5=BC=A0=\r\n", 130000, "\r\nFN:A\r\nTEL:13912345678\r\nEND:VCARD\r\n");
  const std::string value = Write(
      "value.vcf",
      "BEGIN:VCARD\r\nFN:A\r\nTEL:13912345678\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=",
      "\r\n=E5=BC=A0=", 130000, "\r\n\r\nEND:VCARD\r\n");
  for (const std::string& path : {noColon, value}) {
    EXPECT_WITHIN_BUDGET(Shown(path, budget::Measure([&] {
                                 const ImportRows r = ReadImportFile(path);
                                 return r.ok() && r.rows.size() == 1 &&
                                        r.rows[0][kPhone] == "13912345678";
                               })),
                         5, 60);
  }
}

// Many valid rows: the readers stay linear (a quadratic step shows at this size). A card costs
// about as much as ten lines, so there are fewer of them.
TEST_F(TextBudget, ManyValidRows) {
  struct File {
    std::string path;
    std::size_t rows;
  };
  const File files[] = {
      {Write("many.txt", "", vedra::ToGbk("朋友,张三,13912345678,备注,男\r\n"), kMaxImportRows),
       kMaxImportRows},
      {Write("many.csv", "", "\"g\",\"n, m\",=\"13912345678\"\r\n", kMaxImportRows),
       kMaxImportRows},
      {Write("many.vcf", "",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xE5\xBC\xA0\xE4\xB8\x89\r\nTEL;TYPE=CELL:+86 139 "
             "1234 5678\r\nTEL;TYPE=HOME:+86 10 8765 4321\r\nNOTE:a;b\r\nEND:VCARD\r\n",
             30000),
       30000},
  };
  for (const File& file : files) {
    EXPECT_WITHIN_BUDGET(Shown(file.path, budget::Measure([&] {
                                 const ImportRows r = ReadImportFile(file.path);
                                 return r.ok() && r.rows.size() == file.rows &&
                                        r.rows.back()[kPhone] == "13912345678";
                               })),
                         20, 200);
  }
}

}  // namespace

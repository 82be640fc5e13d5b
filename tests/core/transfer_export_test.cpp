// The export: what is collected from the local store, what each format holds, and every
// importable format brought back in through the import.
#if __has_include("gateway_simulator.h")

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "contacts/transfer/contact_import.h"
#include "contacts/transfer/export_table.h"
#include "contacts/transfer/export_writers.h"
#include "contacts/transfer/import_file.h"
#include "contacts/transfer/text_reader.h"
#include "contacts/transfer/workbook_readers.h"
#include "transfer_fixture.h"

using namespace vedra;
using namespace vedra::transfer;
using transfertest::kSubscriber;
using transfertest::ReadFile;
using transfertest::Row;

namespace {

TEST(ExportName, ExtensionRule) {
  struct Case {
    const char* chosen;
    ExportFormat format;
    const char* expected;
  } cases[] = {
      {"联系人.CSV", ExportFormat::Csv, "联系人.CSV"}, {"联系人", ExportFormat::Csv, "联系人.csv"},
      {"a.xlsx", ExportFormat::Xls, "a.xlsx.xls"},     {"a.htm", ExportFormat::Html, "a.htm"},
      {"a.txt", ExportFormat::Rtf, "a.txt.rtf"},       {"a.XLSX", ExportFormat::Xlsx, "a.XLSX"},
      {"a.csv", ExportFormat::CsvUtf8, "a.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportFileName(c.chosen, c.format), c.expected) << c.chosen;
}

class ExportTest : public transfertest::TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    std::string reply;
    store->InsertGroup("1", kSubscriber, ToGbk("朋友"), "", "", reply);
    store->InsertGroup("2", kSubscriber, ToGbk("同事"), "", "", reply);
    store->InsertGroup("9", "13800000000", ToGbk("别人的"), "", "", reply);
    AddContact("11", "1", "13900000001", "张三", "1", "a-very-long-address@example.com");
    AddContact("12", "1", "13900000002", "李四,\"小李\"", "2", "<b>&amp;</b>");
    AddContact("21", "2", "13900000003", "x王五五五五五五五五五五", "", "");
    AddContact("31", "3", "13900000004", "没有组", "0", "");  // its group was deleted locally
    store->InsertContact("91", "9", "13800000000", "13900000005", "x", "", "", "", "", "", "", "",
                         "", "", reply);
  }
  void AddContact(const char* sn, const char* group, const char* phone, const char* name,
                  const char* sex, const char* email) {
    std::string reply;
    store->InsertContact(sn, group, kSubscriber, phone, ToGbk(name), ToGbk("备注{1}\\"), "", sex,
                         email, "", "", "", "", "", reply);
  }
  std::vector<ExportRow> Rows() { return CollectExportRows(*store, kSubscriber); }

  // Every format that can be imported gives the rows back as they were written; a workbook
  // carries the group of the row above into a row without one.
  void ExpectImportReadsBack(const std::vector<ExportRow>& rows) {
    for (const ExportFormat format :
         {ExportFormat::Csv, ExportFormat::CsvUtf8, ExportFormat::Xls, ExportFormat::Xlsx}) {
      const std::string path = Path(ExportFileName("联系人", format));
      ASSERT_EQ(ExportContacts(rows, format, path), "") << path;
      const ImportRows back = ReadImportFile(path);
      ASSERT_TRUE(back.ok()) << path << ": " << FromGbk(back.error);
      ASSERT_EQ(back.rows.size(), rows.size()) << path;
      const bool workbook = format == ExportFormat::Xls || format == ExportFormat::Xlsx;
      for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < kExportColumns; ++c)
          if (!(workbook && c == 0 && rows[r][0].empty())) {
            EXPECT_EQ(back.rows[r][c], rows[r][c]) << path << " row " << r << " column " << c;
          }
    }
  }
};

TEST_F(ExportTest, CollectsEveryContactInColumnsOfTwentyBytes) {
  const std::vector<ExportRow> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  // By group, then by name within a group (李 sorts before 张 in GBK).
  EXPECT_EQ(FromGbk(rows[0][0]), "朋友");
  EXPECT_EQ(FromGbk(rows[1][1]), "张三");
  EXPECT_EQ(FromGbk(rows[1][4]), "男");
  EXPECT_EQ(rows[1][5], "a-very-long-address@");  // cut to 20 bytes
  EXPECT_EQ(FromGbk(rows[0][4]), "女");
  EXPECT_EQ(FromGbk(rows[2][0]), "同事");
  // 21 bytes: the 20-byte cut would split the tenth character, so it goes whole.
  EXPECT_EQ(FromGbk(rows[2][1]), "x王五五五五五五五五");
  EXPECT_EQ(rows[2][1].size(), 19u);
  EXPECT_EQ(rows[2][4], "-");
  EXPECT_EQ(FromGbk(rows[3][1]), "没有组");  // exported, without a group name
  EXPECT_EQ(rows[3][0], "");
  EXPECT_EQ(rows[3][4], "-");
}

TEST_F(ExportTest, TextFormatsHoldTitlesAndEscapedValues) {
  const std::vector<ExportRow> rows = Rows();
  const std::string csv = CsvText(rows, false);
  EXPECT_TRUE(
      csv.starts_with(ToGbk("组名称,联系人姓名,联系人电话,备注,性别,邮箱地址,家庭住址,"
                            "家庭电话,公司地址,公司电话,公司传真\r\n")));
  EXPECT_NE(csv.find(ToGbk("\"李四,\"\"小李\"\"\"")), std::string::npos);
  const std::string utf8 = CsvText(rows, true);
  EXPECT_TRUE(utf8.starts_with("\xEF\xBB\xBF组名称,"));
  const std::vector<ImportRow> back = ReadCsv(ToGbk(utf8.substr(3)));
  ASSERT_EQ(back.size(), rows.size());
  EXPECT_EQ(back[0][kContactName], rows[0][1]);

  const std::string html = HtmlText(rows);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);

  const std::string rtf = RtfText(rows);
  EXPECT_TRUE(rtf.starts_with("{\\rtf1"));
  EXPECT_NE(rtf.find("\\u24352?\\u19977?"), std::string::npos);  // 张三
  EXPECT_NE(rtf.find("\\{1\\}\\\\"), std::string::npos);
  EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return c > 0; }));
  EXPECT_EQ(std::count(rtf.begin(), rtf.end(), '{'), std::count(rtf.begin(), rtf.end(), '}'));
}

TEST_F(ExportTest, FailedExportLeavesNoHalfFile) {
  // The rename over a folder of that name fails after the whole file was written.
  std::filesystem::create_directory(Path("联系人.csv"));
  for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Xlsx}) {
    const std::string path = Path(ExportFileName("联系人.csv", format));
    std::filesystem::create_directories(path);
    EXPECT_NE(ExportContacts(Rows(), format, path), "");
    EXPECT_TRUE(std::filesystem::is_directory(path));
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"datas", "联系人.csv", "联系人.csv.xlsx"}));
  EXPECT_NE(ExportContacts(Rows(), ExportFormat::Html, Path("missing/联系人.htm")), "");
}

// Every format that can be imported comes back in with the same contacts, and the workbook
// formats are read back by our .xls and .xlsx readers on the way.
TEST_F(ExportTest, RoundTripThroughTheImport) {
  ExpectImportReadsBack(Rows());
  // Into a subscriber's empty account: every contact arrives, the sex codes survive.
  ContactImport import(*gw, *store, kSubscriber);
  std::string reply;
  store->DeleteContact(kSubscriber, "", "", "", reply);
  store->DeleteGroup(kSubscriber, "", reply);
  const ImportOutcome outcome = import.Run(ReadImportFile(Path("联系人.xlsx")).rows);
  EXPECT_EQ(outcome.Report(), "");
  EXPECT_EQ(outcome.imported, 4u);
  EXPECT_EQ(sim->Sql("SELECT group_concat(sex, '') FROM (SELECT sex FROM contacts ORDER BY "
                     "member_isdn)")[0][0],
            "1200");
}

// A subscriber's contacts whose values a spreadsheet program would take for numbers: landlines
// with their trunk 0, a number with "+", digit strings with a leading zero or past 15 digits.
class NumberExportTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    std::string reply;
    store->InsertGroup("4", kSubscriber, "007", "", "", reply);
    store->InsertContact("41", "4", kSubscriber, "01066667777", ToGbk("王小明明明明明明明明明明"),
                         "12345678901234567890", "", "1", "0", ToGbk("北京市海淀区中关村大街1号"),
                         "075512345678", "0000123", "+8613800138000", "02087654321", reply);
    store->InsertContact("42", "4", kSubscriber, "0", ToGbk("零"), "123456789012345", "", "2", "",
                         "", "010-6666 7777", "", "", "0755,8001", reply);
    // Values a spreadsheet program would run as formulas stay text.
    store->InsertContact("43", "4", kSubscriber, "13900000043", "=1+1", "@SUM(1)", "", "0",
                         "=\"a\"&\"b\"", "-2+3", "+4", "", "", "", reply);
  }
};

// Removes the hidden groups {\v ...} of an RTF text: what a word processor shows.
std::string VisibleRtf(std::string rtf) {
  for (std::size_t at = rtf.find("{\\v "); at != std::string::npos; at = rtf.find("{\\v ", at))
    rtf.erase(at, rtf.find('}', at) + 1 - at);
  return rtf;
}

TEST_F(NumberExportTest, NumbersAreMarkedAsText) {
  const std::vector<ExportRow> rows = Rows();
  ASSERT_EQ(rows.size(), 7u);
  const auto landline = std::find_if(rows.begin(), rows.end(),
                                     [](const ExportRow& row) { return row[2] == "01066667777"; });
  ASSERT_NE(landline, rows.end());
  EXPECT_EQ(FromGbk((*landline)[1]), "王小明明明明明明明明");  // cut to 20 bytes
  const std::string csv = CsvText(rows, false);
  EXPECT_NE(
      csv.find("=\"007\"," + (*landline)[1] + ",=\"01066667777\",=\"12345678901234567890\"," +
               ToGbk("男") + ",0," + ToGbk("北京市海淀区中关村大") +
               ",=\"075512345678\",=\"0000123\"," + "=\"+8613800138000\",=\"02087654321\"\r\n"),
      std::string::npos)
      << FromGbk(csv);
  EXPECT_NE(csv.find(ToGbk("零") + ",=\"0\",123456789012345,"), std::string::npos);
  EXPECT_NE(csv.find(",=\"010-6666 7777\",,,\"=\"\"0755,8001\"\"\"\r\n"), std::string::npos);
  EXPECT_NE(csv.find(ToGbk("张三") + ",=\"13900000001\","), std::string::npos);
  EXPECT_NE(csv.find(",=\"=1+1\",=\"13900000043\",=\"@SUM(1)\",-,\"=\"\"=\"\"\"\"a\"\"\"\"&"
                     "\"\"\"\"b\"\"\"\"\"\"\","
                     "=\"-2+3\",=\"+4\","),
            std::string::npos)
      << FromGbk(csv);

  const std::string html = HtmlText(rows);
  EXPECT_NE(html.find("<td class=\"t\" sdnum=\"2052;0;@\">01066667777</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>123456789012345</td>"), std::string::npos);
  EXPECT_NE(html.find("td.t{mso-number-format:\"\\@\"}"), std::string::npos);

  // A word processor shows the numbers alone; the hidden text is for a spreadsheet program.
  const std::string rtf = RtfText(rows);
  EXPECT_NE(rtf.find("{\\v =\"}01066667777{\\v \"}\\cell"), std::string::npos);
  EXPECT_NE(VisibleRtf(rtf).find("\\intbl 01066667777\\cell"), std::string::npos);
  EXPECT_EQ(VisibleRtf(rtf).find("=\"01066667777"), std::string::npos);
  // A value that looks like a formula shows as it is, its quotes doubled only in hidden text.
  EXPECT_NE(VisibleRtf(rtf).find("\\intbl =\"a\"&\"b\"\\cell"), std::string::npos);
}

// Every format opened by a spreadsheet program (LibreOffice, headless, each with the import a
// user would pick) gives every cell back as exported: the leading zeros, the Chinese names and
// the 20-byte cut. LibreOffice converts each file to UTF-8 CSV, which ReadCsv reads back.
TEST_F(NumberExportTest, SpreadsheetProgramKeepsEveryValue) {
  ASSERT_EQ(std::system("command -v soffice >/dev/null 2>&1"), 0)
      << "soffice (LibreOffice) is missing: scripts/install-deps installs it";
  const std::vector<ExportRow> rows = Rows();
  struct Case {
    ExportFormat format;
    const char* name;
    const char* filter;  // the import filter; empty: LibreOffice picks it by the contents
  } cases[] = {
      {ExportFormat::Csv, "gbk.csv", "Text - txt - csv (StarCalc):44,34,70"},  // 70: GBK
      {ExportFormat::CsvUtf8, "utf8.csv", "Text - txt - csv (StarCalc):44,34,76"},
      {ExportFormat::Html, "page.htm", "HTML (StarCalc)"},
      // The import a paste of RTF into a sheet uses as well.
      {ExportFormat::Rtf, "table.rtf", "Rich Text Format (StarCalc)"},
      {ExportFormat::Xls, "xls.xls", ""},
      {ExportFormat::Xlsx, "xlsx.xlsx", ""},
  };
  // One LibreOffice run per import filter (each run takes seconds), one profile for all.
  std::map<std::string, std::string> filesByFilter;
  for (const Case& c : cases) {
    ASSERT_EQ(ExportContacts(rows, c.format, Path(c.name)), "") << c.name;
    filesByFilter[c.filter] += " '" + Path(c.name) + "'";
  }
  for (const auto& [filter, files] : filesByFilter) {
    const std::string command =
        "soffice -env:UserInstallation='file://" + Path("profile") + "' --headless" +
        (filter.empty() ? "" : " --infilter='" + filter + "'") +
        " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + Path("read") + "'" +
        files + " >> '" + Path("soffice.log") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  for (const Case& c : cases) {
    const std::string read = Path("read/" + std::filesystem::path(c.name).stem().string() + ".csv");
    ASSERT_TRUE(std::filesystem::exists(read)) << c.name << " was not read; soffice said:\n"
                                               << ReadFile(Path("soffice.log"));
    const std::vector<ImportRow> back = ReadCsv(ToGbk(ReadFile(read)));
    ASSERT_EQ(back.size(), rows.size()) << c.name;
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c2 = 0; c2 < kExportColumns; ++c2)
        EXPECT_EQ(FromGbk(back[r][c2]), FromGbk(rows[r][c2]))
            << c.name << " row " << r << " column " << c2;
  }
}

// The import reads the text form of the CSV files back as the value inside, so the numbers come
// back as they went out from every importable format.
TEST_F(NumberExportTest, ImportReadsTheNumbersBack) { ExpectImportReadsBack(Rows()); }

TEST_F(ExportTest, HtmlOpensInABrowser) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
  const std::string path = Path("联系人.htm");
  ASSERT_EQ(ExportContacts(Rows(), ExportFormat::Html, path), "");
  const std::string dom = Path("dom.txt");
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --disable-background-networking "
      "--user-data-dir='" +
      Path("profile") + "' --dump-dom 'file://" + path + "' > '" + dom + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string seen = ReadFile(dom);
  // The browser decoded the characters and kept the markup in the values as text.
  EXPECT_NE(seen.find("<th>联系人电话</th>"), std::string::npos);
  EXPECT_NE(seen.find("<td>x王五五五五五五五五</td>"), std::string::npos);
  EXPECT_NE(seen.find("&lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
  std::size_t rows = 0;
  for (std::size_t at = seen.find("<tr>"); at != std::string::npos; at = seen.find("<tr>", at + 1))
    ++rows;
  EXPECT_EQ(rows, 5u);
}

}  // namespace

#endif

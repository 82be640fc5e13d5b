// Text, CSV and vCard files as users bring them.
#include <gtest/gtest.h>

#include "contacts/transfer/import_file.h"
#include "contacts/transfer/text_encoding.h"
#include "contacts/transfer/text_reader.h"
#include "contacts/transfer/vcard_reader.h"
#include "platform/codec.h"
#include "temp_folder.h"
#include "transfer_fixture.h"

using namespace vedra;
using namespace vedra::transfer;
using transfertest::Row;
using transfertest::Utf8;

namespace {

ImportRows ReadBytes(const std::string& name, const std::string& bytes) {
  TempFolder folder;
  const std::string path = (folder.path() / name).string();
  transfertest::WriteFile(path, bytes);
  return ReadImportFile(path);
}

TEST(ImportText, LinesFollowTheFieldRules) {
  const std::string text = ToGbk(
      "朋友,张三,13912345678\r\n"
      "  朋友，李四，13912345679，备注，女  \n"
      "\n"
      "同事,王五, 13912345680 ,,男,a@b.cn,家,010-1,公司,020-2,030-3,多余\n"
      ",赵六,139-1234-5681,\t\n");
  const std::vector<ImportRow> rows = ReadTextLines(text);
  ASSERT_EQ(rows.size(), 5u);  // the empty line is a row; the final line break adds none
  EXPECT_EQ(rows[0], Row({"朋友", "张三", "13912345678"}));
  EXPECT_EQ(rows[1], Row({"朋友", "李四", "13912345679", "备注", "女"}));
  EXPECT_EQ(rows[2], Row({}));
  // Blanks inside the line stay; only the phone is trimmed later, by the import.
  EXPECT_EQ(rows[3], Row({"同事", "王五", " 13912345680 ", "", "男", "a@b.cn", "家", "010-1",
                          "公司", "020-2", "030-3"}));
  EXPECT_EQ(Utf8(rows[4]), Utf8(Row({"", "赵六", "139-1234-5681", ""})));
}

TEST(ImportText, FullWidthCommaIsFoundByCharacterOnly) {
  // Two characters whose bytes read "A3 AC" across their boundary are no comma: the first ends
  // in A3, the second starts with AC.
  std::string name;
  for (unsigned lead = 0xB0; lead <= 0xF7 && name.empty(); ++lead) {
    const std::string pair{static_cast<char>(lead), '\xA3', '\xAC', '\xA1'};
    const std::string text = FromGbk(pair);
    if (text.find("\xEF\xBF\xBD") == std::string::npos && text.find("，") == std::string::npos)
      name = pair;
  }
  ASSERT_FALSE(name.empty());
  const std::vector<ImportRow> rows = ReadTextLines("g," + name + ",13912345678");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][kContactName], name);
  EXPECT_EQ(rows[0][kPhone], "13912345678");
}

TEST(ImportText, EncodingsAreDetected) {
  const std::string utf8 = "朋友,张三,13912345678\n";
  const std::string gbk = ToGbk(utf8);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string utf16le = "\xFF\xFE";
  for (const char16_t u : std::u16string(u"朋友,张三,13912345678\n")) {
    utf16le += static_cast<char>(u & 0xFF);
    utf16le += static_cast<char>(u >> 8);
  }
  for (const Case& c :
       {Case{"GBK", gbk}, Case{"UTF-8", utf8}, Case{"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
        Case{"UTF-16LE with BOM", utf16le}}) {
    const ImportRows r = ReadBytes("a.txt", c.bytes);
    ASSERT_TRUE(r.ok()) << c.what;
    ASSERT_EQ(r.rows.size(), 1u) << c.what;
    EXPECT_EQ(r.rows[0], Row({"朋友", "张三", "13912345678"})) << c.what;
  }
}

TEST(ImportText, BrokenBytesNeverSwallowASeparator) {
  // A lone GBK lead byte before the comma, and a broken UTF-8 sequence: both become "?".
  const std::vector<ImportRow> rows = ReadTextLines(*DecodeTextFile("g,\x81,139\n"));
  EXPECT_EQ(rows[0], Row({"g", "?", "139"}));
  EXPECT_EQ(RepairGbk("a\xFF"
                      "b\xD5\xC5"),
            "a?b\xD5\xC5");
}

TEST(ImportCsv, QuotedFieldsAndHeading) {
  const std::string csv = ToGbk(
      "组名称,联系人姓名,联系人电话,备注\r\n"
      "\"朋友,老同学\",\"张 \"\"三\"\"\",13912345678,\"两行\r\n备注\"\r\n"
      "同事,李四,13912345679\r\n");
  const std::vector<ImportRow> rows = ReadCsv(csv);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Utf8(rows[0]), Utf8(Row({"朋友,老同学", "张 \"三\"", "13912345678", "两行\r\n备注"})));
  EXPECT_EQ(rows[1], Row({"同事", "李四", "13912345679"}));
  // The same file in UTF-8 with a byte-order mark, found by its extension.
  const ImportRows r = ReadBytes("c.csv", "\xEF\xBB\xBF" + FromGbk(csv));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][kGroupName], ToGbk("朋友,老同学"));
}

TEST(ImportFile, BadFilesGetAMessage) {
  std::string binary(4000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  const std::string truncatedXls =
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, 'x');
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {Case{"picture.txt", binary}, Case{"book.xls", truncatedXls},
                        Case{"book.xlsx", "PK\x03\x04 not really a zip"}, Case{"empty.txt", ""}}) {
    const ImportRows r = ReadBytes(c.name, c.bytes);
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_TRUE(r.rows.empty()) << c.name;
  }
  EXPECT_FALSE(ReadImportFile("/nonexistent/contacts.txt").ok());
}

TEST(ImportFile, LimitsHold) {
  // A line of 1 MB is one row (the import reports it); a file of more than the row limit and
  // one over the size limit are refused without reading them into rows.
  const ImportRows longLine = ReadBytes("long.txt", "g,n,139" + std::string(1 << 20, '9') + "\n");
  ASSERT_TRUE(longLine.ok());
  EXPECT_EQ(longLine.rows.size(), 1u);
  EXPECT_FALSE(ReadBytes("many.txt", std::string(kMaxImportRows + 5, '\n')).ok());
  TempFolder folder;
  const auto big = folder.path() / "big.txt";
  { std::ofstream(big) << "x"; }
  std::filesystem::resize_file(big, kMaxImportFileBytes + 1);
  const ImportRows r = ReadImportFile(big.string());
  EXPECT_FALSE(r.ok());
  EXPECT_NE(FromGbk(r.error).find("64MB"), std::string::npos);
}

TEST(ImportVCard, Version21WithQuotedPrintableChinese) {
  // 张三 and 李四 in UTF-8 and in GBK, quoted-printable, with a soft line break.
  const std::string file =
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0;=E4=B8=89;;;\r\n"
      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=\r\n=E4=B8=89\r\n"
      "TEL;HOME:010-8888 1234\r\n"
      "TEL;CELL:+86 139-1234-5678\r\n"
      "TEL;CELL:13000000000\r\n"
      "EMAIL;INTERNET:zs@example.cn\r\n"
      "END:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:=C0=EE;=CB=C4\r\n"
      "TEL;WORK;VOICE:0086 21 5555 0000\r\n"
      "TEL;VOICE:0086-139 1234 5679\r\n"
      "END:VCARD\r\n";
  const std::vector<ImportRow> rows = ReadVCards(file);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Utf8(rows[0]),
            Utf8(Row({"默认", "张三", "13912345678", "", "", "zs@example.cn", "", "01088881234"})));
  EXPECT_EQ(Utf8(rows[1]),
            Utf8(Row({"默认", "李四", "13912345679", "", "", "", "", "", "", "2155550000"})));
}

TEST(ImportVCard, Versions30And40) {
  const std::string file =
      "BEGIN:VCARD\nVERSION:3.0\nFN:王 五\nN:王;五;;;\n"
      "TEL;TYPE=WORK,FAX:020-1\nTEL;TYPE=cell,voice:139 1234\n 5680\n"
      "CATEGORIES:同事,朋友\nNOTE:第一行\\n第二行\\, 完\nGENDER:F\n"
      "item1.ADR;TYPE=WORK:;;人民路1号;上海;;200000;中国\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\n"
      "END:VCARD\n"
      "BEGIN:VCARD\nVERSION:4.0\nFN:赵六\nTEL;VALUE=uri;TYPE=\"cell,voice\":tel:+86-139-1234-5681\n"
      "END:VCARD\n"
      "BEGIN:VCARD\nVERSION:4.0\nFN:没有号码\nEMAIL:x@y.cn\nEND:VCARD\n"
      "BEGIN:VCARD\nVERSION:3.0\nN:Smith;John;Q;Dr.;\nTEL:+1 555 0100\nEND:VCARD\n";
  const std::vector<ImportRow> rows = ReadVCards(file);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Utf8(rows[0]), Utf8(Row({"同事", "王 五", "13912345680", "第一行\n第二行, 完", "女", "",
                                     "", "", "人民路1号 上海 200000 中国", "", "0201"})));
  EXPECT_EQ(rows[1][kPhone], "13912345681");
  EXPECT_EQ(rows[2][kContactName], ToGbk("没有号码"));
  EXPECT_EQ(rows[2][kPhone], "");  // the import reports it as a bad number
  EXPECT_EQ(rows[3][kContactName], "John Smith Q");
  EXPECT_EQ(rows[3][kPhone], "+15550100");  // not a Chinese number: reported, not guessed at
}

TEST(ImportVCard, FoundByContentAndTruncatedCardsCount) {
  const ImportRows r = ReadBytes("phone.txt", "\xEF\xBB\xBF\r\nBEGIN:VCARD\r\nFN:A\r\nTEL:139\r\n");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][kPhone], "139");
  EXPECT_EQ(NormalisePhone("(0086) 139-1234 5678"), "13912345678");
}

}  // namespace

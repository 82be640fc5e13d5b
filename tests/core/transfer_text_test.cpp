// Text, CSV and vCard files as users bring them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "contacts/transfer/contact_import.h"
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

// The file name's extension picks the reader, so tests can choose the format by the name they
// pass.
ImportRows ReadBytes(const std::string& name, const std::string& bytes) {
  TempFolder folder;
  const std::string path = (folder.path() / name).string();
  transfertest::WriteFile(path, bytes);
  return ReadImportFile(path);
}

// Both the ASCII comma and the full-width "，" separate fields; blanks at the ends of the whole
// line go, fields past the eleventh are dropped.
TEST(ImportText, LinesFollowTheFieldRules) {
  const std::string text = ToGbk(
      "朋友,张三,13912345678\r\n"
      "  朋友，李四，13912345679，备注，女  \n"
      "\n"
      "同事,王五, 13912345680 ,,男,a@b.cn,家,010-1,公司,020-2,030-3,多余\n"
      ",赵六,139-1234-5681,\t\n");
  const std::vector<ImportRow> rows = ReadTextLines(text).rows;
  ASSERT_EQ(rows.size(), 5u);  // the empty line is a row; the final line break adds none
  EXPECT_EQ(rows[0], Row({"朋友", "张三", "13912345678"}));
  EXPECT_EQ(rows[1], Row({"朋友", "李四", "13912345679", "备注", "女"}));
  EXPECT_EQ(rows[2], Row({}));
  // Blanks inside the line stay; only the phone is trimmed later, by the import.
  EXPECT_EQ(rows[3], Row({"同事", "王五", " 13912345680 ", "", "男", "a@b.cn", "家", "010-1",
                          "公司", "020-2", "030-3"}));
  // The trailing tab is removed with the line's end, leaving an empty fourth field.
  EXPECT_EQ(Utf8(rows[4]), Utf8(Row({"", "赵六", "139-1234-5681", ""})));
}

TEST(ImportText, FullWidthCommaIsFoundByCharacterOnly) {
  // Two characters whose bytes read "A3 AC" across their boundary are no comma: the first ends
  // in A3, the second starts with AC.
  std::string name;
  // The loop looks for a lead byte whose two-character pair decodes with no U+FFFD replacement and
  // no "，", i.e. a pair where A3 ends the first character and AC starts the second.
  for (unsigned lead = 0xB0; lead <= 0xF7 && name.empty(); ++lead) {
    const std::string pair{static_cast<char>(lead), '\xA3', '\xAC', '\xA1'};
    const std::string text = FromGbk(pair);
    if (text.find("\xEF\xBF\xBD") == std::string::npos && text.find("，") == std::string::npos)
      name = pair;
  }
  ASSERT_FALSE(name.empty());
  const std::vector<ImportRow> rows = ReadTextLines("g," + name + ",13912345678").rows;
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
  // UTF-16LE with its byte-order mark FF FE, each code unit written low byte first; every
  // character here lies in the basic plane.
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
  const std::vector<ImportRow> rows = ReadTextLines(DecodeTextFile("g,\x81,139\n")->gbk).rows;
  EXPECT_EQ(rows[0], Row({"g", "?", "139"}));
  // The literal is split so the hex escape \xFF does not take the following "b" as a further hex
  // digit; the invalid 0xFF becomes "?" while the valid pair D5 C5 is kept.
  EXPECT_EQ(RepairGbk("a\xFF"
                      "b\xD5\xC5"),
            "a?b\xD5\xC5");
}

// The heading line is dropped; quoted fields keep commas, doubled quotes become one quote, and a
// CRLF inside quotes stays in the field.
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

// Bytes i × 7 fill the binary case; each case, including an empty text file, must fail with no
// rows.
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
  // Each newline makes a row, so kMaxImportRows + 5 newlines exceed the row limit.
  EXPECT_FALSE(ReadBytes("many.txt", std::string(kMaxImportRows + 5, '\n')).ok());
  TempFolder folder;
  const auto big = folder.path() / "big.txt";
  { std::ofstream(big) << "x"; }
  std::filesystem::resize_file(big, kMaxImportFileBytes + 1);
  const ImportRows r = ReadImportFile(big.string());
  EXPECT_FALSE(r.ok());
  // The size refusal names the limit as "64MB" in its message.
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
  // Two cards give three rows because card 1 has two mobile numbers; +86 and 0086 prefixes are
  // removed, and the landline keeps its 0 as 01088881234.
  const std::vector<ImportRow> rows = ReadVCards(file).rows;
  // Each mobile number of a card is a contact of its own; the landline after 0086 keeps its 0.
  ASSERT_EQ(rows.size(), 3u);
  // Card 1's home number goes to the home phone column, the eighth field, on both rows built from
  // that card.
  EXPECT_EQ(Utf8(rows[0]),
            Utf8(Row({"默认", "张三", "13912345678", "", "", "zs@example.cn", "", "01088881234"})));
  EXPECT_EQ(Utf8(rows[1]),
            Utf8(Row({"默认", "张三", "13000000000", "", "", "zs@example.cn", "", "01088881234"})));
  // TEL;WORK;VOICE of card 2 lands in the company phone column, the tenth field.
  EXPECT_EQ(Utf8(rows[2]),
            Utf8(Row({"默认", "李四", "13912345679", "", "", "", "", "", "", "02155550000"})));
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
  // A folded line is joined, CATEGORIES gives the group from its first entry, NOTE escapes are
  // undone, GENDER F becomes "女", work ADR parts join with spaces, the fax 020-1 becomes 0201, and
  // PHOTO is ignored.
  const std::vector<ImportRow> rows = ReadVCards(file).rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Utf8(rows[0]), Utf8(Row({"同事", "王 五", "13912345680", "第一行\n第二行, 完", "女", "",
                                     "", "", "人民路1号 上海 200000 中国", "", "0201"})));
  EXPECT_EQ(rows[1][kPhone], "13912345681");
  EXPECT_EQ(rows[2][kContactName], ToGbk("没有号码"));
  EXPECT_EQ(rows[2][kPhone], "");  // the import reports it as a bad number
  // With only N, the name is built as given, family, additional; the "Dr." prefix is dropped.
  EXPECT_EQ(rows[3][kContactName], "John Smith Q");
  EXPECT_EQ(rows[3][kPhone], "+15550100");  // not a Chinese number: reported, not guessed at
}

TEST(ImportVCard, FoundByContentAndTruncatedCardsCount) {
  // A .txt file is read as a vCard by its content, after a BOM and an empty line, and a card
  // without END:VCARD still gives its row.
  const ImportRows r = ReadBytes("phone.txt", "\xEF\xBB\xBF\r\nBEGIN:VCARD\r\nFN:A\r\nTEL:139\r\n");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][kPhone], "139");
  EXPECT_EQ(NormalisePhone("(0086) 139-1234 5678"), "13912345678");
}

std::string Fixture(const char* name) { return transfertest::ImportFixturePath(name); }

// Files as people bring them (tests/fixtures/import/text-vcard-fixtures.py writes them): each
// gives exactly these contacts, or is refused with a message holding `error`.
TEST(ImportFixtures, EachFileGivesItsContactsOrItsRefusal) {
  // A null error means the file must give exactly the listed rows; a set error means it must be
  // refused with that text in its message.
  struct Case {
    const char* file;
    std::vector<ImportRow> rows;
    const char* error = nullptr;
  };
  const std::vector<ImportRow> twoLines = {Row({"同学", "小强", "13800138302"}),
                                           Row({"朋友", "张伟", "13912345678", "Tom 的同事"})};
  const std::vector<ImportRow> zhangSan = {
      Row({"默认", "张三", "13912345678", "老同学;大学同班", "", "zhangsan@example.cn", "",
           "01087654321", "", "01066667777", "02155550000"}),
      Row({"默认", "张三", "13800138000", "老同学;大学同班", "", "zhangsan@example.cn", "",
           "01087654321", "", "01066667777", "02155550000"})};
  const char* longNote =
      "这是一段很长的备注，用来看折行是否被正确地接上：第一部分；第二部分；第三部分";
  const std::vector<Case> cases = {
      // GBK whose bytes are valid UTF-8 too: read as GBK, not as "ͬѧ,Сǿ".
      {"text-gbk-valid-utf8.txt", {Row({"同学", "小强", "13800138302"})}},
      {"text-gbk-names-only.txt", {Row({"谢伟"}), Row({"Tom Lee"}), Row({"陆平"}), Row({"谭雪"})}},
      {"text-gbk-mixed.txt",
       {Row({"朋友", "张伟", "13912345678", "大学同学", "男", "zw@example.cn"}),
        Row({"家人", "王芳", "13912345679", "", "女"}),
        Row({"同事", "Li Na 李娜", "13912345680", "", "", "", "北京市海淀区中关村大街1号",
             "010-66667777"})}},
      {"text-utf8.txt", twoLines},
      {"text-utf8-bom.txt", twoLines},
      {"text-utf16le.txt", twoLines},
      {"text-utf16be.txt", twoLines},
      {"text-utf8-short.txt", {Row({"小强"})}},
      {"text-formula-text.csv",
       {Row({"朋友", "张三", "13912345678", "", "男", "", "", "01066667777"}),
        Row({"同事", "李四", "13912345679"})}},
      {"text-unterminated-quote.csv", {}, "第3行的双引号"},
      {"vcard-android-21.vcf",
       {zhangSan[0], zhangSan[1],
        Row({"默认", "李四", "13912345679", "", "", "", "", "", "", "02155550000"}),
        Row({"默认", "Landline Only", "", "", "", "", "", "01088881234"})}},
      {"vcard-iphone-30.vcf",
       {Row({"默认", "王小明", "13912345680", longNote, "", "xm@example.cn", "", "01087654321", "",
             "", "02155550001"}),
        Row({"默认", "王小明", "18612345678", longNote, "", "xm@example.cn", "", "01087654321", "",
             "", "02155550001"}),
        Row({"同事", "John, Smith; Jr.", "13912345681", "周一;周三 有空\n再联系"})}},
      {"vcard-gbk-21.vcf", {Row({"默认", "小强", "13800138302", "同学;小强"})}},
      {"vcard-utf16le.vcf", {Row({"默认", "赵六", "13912345682"})}},
  };
  // SCOPED_TRACE tags every failure inside the loop with the fixture's file name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ImportRows r = ReadImportFile(Fixture(c.file));
    if (c.error) {
      EXPECT_FALSE(r.ok());
      EXPECT_TRUE(r.rows.empty());
      EXPECT_NE(FromGbk(r.error).find(c.error), std::string::npos) << FromGbk(r.error);
      continue;
    }
    ASSERT_TRUE(r.ok()) << FromGbk(r.error);
    // Every fixture must be read without an uncertain encoding.
    EXPECT_FALSE(r.encodingUncertain);
    ASSERT_EQ(r.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(Utf8(r.rows[i]), Utf8(c.rows[i])) << i;
  }
}

// The guess is made on the whole text, so one bad byte among many valid UTF-8 sequences does not
// turn the guess to GBK.
TEST(ImportText, EncodingIsDecidedOnTheWholeText) {
  std::string brokenUtf8;
  for (int i = 0; i < 20; ++i) brokenUtf8 += "朋友,张伟,13912345678\n";
  brokenUtf8[brokenUtf8.size() / 2 + 1] = '\xFF';
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
    bool uncertain;
  };
  // Pure ASCII counts as GBK with certainty; the uncertain cases are those where both readings
  // make sense.
  const Case cases[] = {
      {"ASCII", "friends,Tom,13912345678\n", TextEncoding::Gbk, false},
      {"GBK, valid UTF-8 of Cyrillic and Latin letters", ToGbk("同学,小强"), TextEncoding::Gbk,
       false},
      {"GBK, not valid UTF-8", ToGbk("朋友,张伟"), TextEncoding::Gbk, false},
      {"UTF-8 hanzi", "小强", TextEncoding::Utf8, false},
      {"UTF-8 punctuation", "“小强”，。", TextEncoding::Utf8, false},
      {"UTF-8 with one broken byte", brokenUtf8, TextEncoding::Utf8, false},
      // 路 in GBK reads as "·" in UTF-8, é in UTF-8 as a GBK hanzi: both readings make sense.
      {"GBK 路", "g," + ToGbk("路") + ",139", TextEncoding::Gbk, true},
      {"UTF-8 José", "g,José,139", TextEncoding::Gbk, true},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + ToGbk("同学,小强"), TextEncoding::Utf8, false},
  };
  for (const Case& c : cases) {
    const EncodingGuess guess = GuessEncoding(c.bytes);
    EXPECT_EQ(guess.encoding, c.encoding) << c.what;
    EXPECT_EQ(guess.uncertain, c.uncertain) << c.what;
  }
  // Decoding keeps the UTF-8 reading and repairs the broken byte to "?", so the text still starts
  // with "朋友,".
  const std::optional<DecodedText> fixed = DecodeTextFile(brokenUtf8);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->gbk.substr(0, 5), ToGbk("朋友,"));
  EXPECT_NE(fixed->gbk.find('?'), std::string::npos);
}

TEST(ImportText, TheUsersChoiceOfEncodingIsRead) {
  // The wizard shows both readings of an uncertain file and reads it again as chosen.
  TempFolder folder;
  const std::string path = (folder.path() / "a.txt").string();
  transfertest::WriteFile(path, "g," + ToGbk("路") + ",13912345678\n");
  const ImportRows guessed = ReadImportFile(path);
  EXPECT_TRUE(guessed.encodingUncertain);
  EXPECT_EQ(guessed.rows.at(0), Row({"g", "路", "13912345678"}));
  // The second argument forces the encoding, and a forced reading is never reported as uncertain.
  const ImportRows asUtf8 = ReadImportFile(path, {TextEncoding::Utf8});
  EXPECT_FALSE(asUtf8.encodingUncertain);
  EXPECT_EQ(asUtf8.rows.at(0), Row({"g", "·", "13912345678"}));
  // A vCard the same way: raw text without a charset.
  const std::string card =
      "BEGIN:VCARD\r\nFN:" + ToGbk("同学,小强") + "\r\nTEL:13912345678\r\nEND:VCARD\r\n";
  transfertest::WriteFile(path, card);
  EXPECT_EQ(ReadImportFile(path).rows.at(0)[kContactName], ToGbk("同学,小强"));
  // Forced to UTF-8, the GBK bytes of the card give a different name, the one expected here.
  EXPECT_EQ(ReadImportFile(path, {TextEncoding::Utf8}).rows.at(0)[kContactName], ToGbk("ͬѧ,Сǿ"));
}

// A null cancel flag reads to the end; an unterminated quote yields no rows and an error naming
// the line where the quote opened.
TEST(ImportCsv, QuotesAndFormulaText) {
  struct Case {
    const char* csv;
    std::vector<ImportRow> rows;
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"a,=\"0106\",\"=\"\"0107\"\"\"\n", {Row({"a", "0106", "0107"})}},
      // Only a whole ="..." is formula text; other text stays as written.
      {"=\"a\"b,=x,\"=\"\"a\"\" b\"\n", {Row({"=\"a\"b", "=x", "=\"a\" b"})}},
      {"a,\"x\r\ny\",1\r\nb,\"open\r\nc,d\r\n", {}, "第3行"},
      {"a,b\n\"", {}, "第2行"},
      {"\"a\"\"\n", {}, "第1行"},
      {"a,\"b\"\"c\",d\n", {Row({"a", "b\"c", "d"})}},
  };
  for (const Case& c : cases) {
    const ImportRows r = ReadCsv(ToGbk(c.csv), nullptr);
    if (c.error) {
      EXPECT_TRUE(r.rows.empty()) << c.csv;
      EXPECT_NE(FromGbk(r.error).find(c.error), std::string::npos) << c.csv << FromGbk(r.error);
      continue;
    }
    EXPECT_TRUE(r.ok()) << c.csv;
    ASSERT_EQ(r.rows.size(), c.rows.size()) << c.csv;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(Utf8(r.rows[i]), Utf8(c.rows[i])) << c.csv;
  }
}

// In both readers, rows that passed kMaxRowBytes are cut and marked, and the rows around them read
// as usual.
TEST(ImportText, LongRowsAreCutWhileReadingAndMarked) {
  // No row keeps more than its limit, however long its line or record; only a record that
  // passed the limit is marked, and the rows around it are read as usual.
  const std::string longPhone = "g,n,139" + std::string(1 << 20, '9');
  // A line of 65,536 commas is one of the rows expected to be cut.
  const std::string commas(1 << 16, ',');
  // Fields of exactly kMaxRowBytes bytes, as the import counts them (without separators).
  const std::string exact = "g,n,139," + std::string(kMaxRowBytes - 5, 'x');
  for (const bool csv : {false, true}) {
    const std::string text = "g,a,139\n" + longPhone + "\n" + commas + "\n" + exact + "\n" +
                             (csv ? "\"" + std::string(9000, 'q') + "\",b\n" : "") + "g,b,138\n";
    const ImportRows r = csv ? ReadCsv(text, nullptr) : ReadTextLines(text);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.rows.size(), csv ? 6u : 5u);
    const std::vector<bool> cut = csv ? std::vector<bool>{false, true, true, false, true, false}
                                      : std::vector<bool>{false, true, true, false, false};
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
      std::size_t bytes = 0;
      for (const std::string& f : r.rows[i]) bytes += f.size();
      // A cut row may hold at most the limit plus the marker's own bytes.
      EXPECT_LE(bytes, kMaxRowBytes + kRowCutMarker.size()) << i;
      EXPECT_EQ(RowWasCut(r.rows[i]), cut[i]) << csv << " row " << i;
    }
    EXPECT_EQ(r.rows[3][3].size(), kMaxRowBytes - 5);
    EXPECT_EQ(r.rows.back(), Row({"g", "b", "138"}));
  }
}

TEST(ImportText, ReadersStopWhenCancelled) {
  // A flag already set makes each of the three readers report cancelled; cleared, the same text
  // reads as one row.
  CancelFlag cancel{true};
  EXPECT_TRUE(ReadTextLines("g,n,139\n", &cancel).cancelled);
  EXPECT_TRUE(ReadCsv("g,n,139\n", &cancel).cancelled);
  EXPECT_TRUE(ReadVCards("BEGIN:VCARD\nTEL:139\nEND:VCARD\n", &cancel).cancelled);
  cancel = false;
  EXPECT_EQ(ReadTextLines("g,n,139\n", &cancel).rows.size(), 1u);
}

// After +86 or 0086, area codes gain a leading 0 and a "(0)" is dropped, mobiles and service
// numbers such as 400 and 95588 stay as digits, other country codes keep their "+", and a lone +86
// gives nothing.
TEST(ImportVCard, NumbersAsPhonesWriteThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"+86 10 8765 4321", "01087654321"},
      {"+86-10-87654321", "01087654321"},
      {"0086 21 5555 0000", "02155550000"},
      {"+86 (0)10 8765 4321", "01087654321"},
      {"+86 755 1234 5678", "075512345678"},
      {"+86 139 1234 5678", "13912345678"},
      {"+86-139-1234-5678", "13912345678"},
      {"0086 139.1234.5678", "13912345678"},
      {"(0086) 139-1234 5678", "13912345678"},
      {"+86 400 810 8888", "4008108888"},
      {"+86 95588", "95588"},
      {"010-8765 4321", "01087654321"},
      {"+1 555 0100", "+15550100"},
      {"+86", ""},
  };
  for (const auto& [written, expected] : cases)
    EXPECT_EQ(NormalisePhone(written), expected) << written;
}

// Semicolons in FN, NOTE and EMAIL stay as written, and an escaped \; becomes a plain semicolon.
TEST(ImportVCard, SemicolonsInUnstructuredValuesStay) {
  const ImportRows r = ReadVCards(
      "BEGIN:VCARD\nVERSION:3.0\nN:Li;Lei;;;\nFN:Li; Lei\nNOTE:a;b;;c\\;d\nEMAIL:x;y@z.cn\n"
      "TEL;TYPE=CELL:13912345678\nEND:VCARD\n");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][kContactName], "Li; Lei");
  EXPECT_EQ(r.rows[0][kRemark], "a;b;;c;d");
  EXPECT_EQ(r.rows[0][kEmail], "x;y@z.cn");
}

}  // namespace

#if __has_include("gateway_simulator.h")
namespace {

class ImportLongRowTest : public transfertest::TransferFixture {};

TEST_F(ImportLongRowTest, ACutRowIsReportedAsTooLongAndNothingOfItIsSent) {
  const std::string file = Path("long.txt");
  transfertest::WriteFile(file, "g,a,13900000001\n" + std::string(1 << 20, ',') + "\ng,b,139" +
                                    std::string(1 << 16, '9') + "\n");
  const ImportRows r = ReadImportFile(file);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.rows.size(), 3u);
  ContactImport import(*gw, *store, transfertest::kSubscriber);
  const ImportOutcome outcome = import.Run(r.rows, {});
  EXPECT_EQ(FromGbk(outcome.Report()), "第2行、第3行因内容过长或含有\"|\"、\"#\"，导入失败。");
  EXPECT_EQ(outcome.imported, 1u);
  EXPECT_EQ(sim->Sql("SELECT member_isdn FROM contacts").size(), 1u);
}

}  // namespace
#endif

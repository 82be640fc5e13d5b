/*
 * Checks GetIMCode, which turns GBK text into a code that starts with one space and then holds
 * upper-case initials or whole syllables, cut to a requested length, together with the syllable
 * table behind it (IMSyllable, IMSyllableNumber) and IMSearchInitial. The case table pins single
 * results. The other tests sweep whole byte ranges, so every two-byte input, every first-level
 * code and every block edge is compared with an expectation built from the kBlocks and kExceptions
 * tables. Bytes and CodeText build raw byte strings because many inputs are not valid characters
 * and cannot come from ToGbk.
 */
#include "contacts/imcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/codec.h"

namespace vedra {
namespace {

// Builds a string from raw bytes, so a test can feed byte pairs that no UTF-8 text converts to,
// such as a lead byte with an out-of-range trail.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// One GetIMCode call and its expected result; text holds GBK bytes, and name is printed when the
// expectation fails.
struct Case {
  const char* name;
  std::string text;  // GBK
  int flags;
  int length;
  std::string expected;
};

// In these cases, flags 1 gives whole syllables, 2 writes ? for a character without a reading, and
// 4 keeps single bytes that are not letters or digits. Length counts the leading space: length 2
// on 张 gives " Z", length 4 on 张三 with syllables gives " ZHA", and a length of zero or less gives
// an empty string.
TEST(IMCode, Conversions) {
  const Case cases[] = {
      {"two characters", ToGbk("张三"), 2, 10, " ZS"},
      {"one character, length 2", ToGbk("张"), 2, 2, " Z"},
      {"letters and characters", ToGbk("Li小明"), 2, 10, " LIXM"},
      {"digits and letters only", "ab-1", 0, 10, " AB1"},
      {"every single byte kept", "ab-1", 4, 10, " AB-1"},
      {"other single bytes kept as they are", "a b\x01", 4, 10, " A B\x01"},
      {"whole syllables", ToGbk("张三"), 1, 20, " ZHANG SAN "},
      {"whole syllables cut", ToGbk("张三"), 1, 4, " ZHA"},
      {"six-letter syllable has no trailing space", ToGbk("床"), 1, 20, " CHUANG"},
      {"cut to length", ToGbk("张三李四"), 0, 3, " ZS"},
      {"length 0", ToGbk("张三"), 0, 0, ""},
      {"negative length", ToGbk("张三"), 0, -1, ""},
      {"negative flags", ToGbk("张三"), -1, 10, " "},
      {"empty text", "", 0, 10, " "},
      {"empty text, length 0", "", 2, 0, ""},
      {"broken lead byte at the end dropped", "a\xD5", 0, 10, " A"},
      {"broken lead byte at the end kept", "a\xD5", 4, 10, " A\xD5"},
      {"lead byte before a low byte is a single byte",
       "\xD5"
       "1",
       0, 10, " 1"},
      {"heteronym 行 takes its block's reading", ToGbk("行"), 0, 2, " H"},
      {"佛 has no reading", ToGbk("佛"), 2, 2, " ?"},
      {"给 has no reading", ToGbk("给"), 2, 3, " ? "},
      {"the radical 髟 has no reading", ToGbk("髟鑫"), 2, 10, " ? X"},
      {"no reading without the mark", ToGbk("给"), 0, 10, "  "},
      {"second level", ToGbk("鑫淼"), 1, 20, " XIN MIAO "},
      {"extension area", ToGbk("犇喆"), 1, 20, " BEN ZHE "},
      {"full-width letter keeps its case", ToGbk("ａ"), 0, 10, " a"},
      {"ASCII letter is upper-cased", "a", 0, 10, " A"},
      {"full-width punctuation is a blank", ToGbk("－"), 0, 10, "  "},
      {"full-width punctuation kept", ToGbk("－"), 4, 10, " -"},
      {"full-width row outside the full-width block", Bytes({0xA3, 0x80}), 2, 10, "  "},
      {"same, every character kept", Bytes({0xA3, 0x80}), 6, 10, " ? "},
      {"Greek small theta", ToGbk("θ"), 0, 10, " TH"},
      {"Greek capital theta, any flags", ToGbk("Θ"), 7, 10, " TH"},
      {"Greek alpha and omega", ToGbk("αω"), 0, 10, " A O "},
      {"Greek row outside the letters", Bytes({0xA6, 0xB9}), 2, 10, " ? "},
      {"circled one", ToGbk("①"), 0, 10, " 1 "},
      {"parenthesised ten", ToGbk("⑽"), 0, 10, " 10"},
      {"Roman twelve", ToGbk("Ⅻ"), 0, 10, " 12"},
      {"numeral row gap is a blank, not the mark", Bytes({0xA2, 0xAB}), 2, 10, "  "},
      {"numeral row below 0xA1", Bytes({0xA2, 0x80}), 2, 10, " ? "},
      {"lead byte 0xFF", Bytes({0xFF, 0xA1}), 2, 10, " ? "},
      {"trail byte 0xFF", Bytes({0xB0, 0xFF}), 2, 10, " ? "},
      {"symbol row", ToGbk("【"), 2, 10, " ? "},
      {"user-defined area", Bytes({0xAA, 0xA1}), 2, 10, " ? "},
      {"four-byte character has no reading", ToGbk("𠀀") + "1", 2, 10, " ? 1"},
  };
  // EXPECT rather than ASSERT, so one wrong case does not hide the results of the others.
  for (const Case& c : cases) EXPECT_EQ(GetIMCode(c.text, c.flags, c.length), c.expected) << c.name;
}

// IMSearchInitial must equal the two-character code with the no-reading mark, stripped of leading
// spaces and control bytes: the one initial or mark that code can hold, or '\0' when nothing is
// left.
TEST(IMCode, SearchInitialIsTheTrimmedTwoByteCode) {
  auto expected = [](const std::string& text) {
    std::string code = GetIMCode(text, kIMMarkNoReading, 2);
    while (!code.empty() && static_cast<unsigned char>(code.front()) <= ' ') code.erase(0, 1);
    // Length 2 leaves room for one character after the leading space, so at most one can remain
    // after trimming.
    EXPECT_LE(code.size(), 1u);
    return code.empty() ? '\0' : code[0];
  };
  // Inputs are the empty string, a four-byte character, a two-character name, every single byte
  // and all 65,536 byte pairs, so each lead and trail combination is compared.
  std::vector<std::string> texts = {"", ToGbk("𠀀"), ToGbk("张三")};
  for (unsigned a = 0; a < 256; ++a) {
    texts.push_back(Bytes({static_cast<unsigned char>(a)}));
    for (unsigned b = 0; b < 256; ++b)
      texts.push_back(Bytes({static_cast<unsigned char>(a), static_cast<unsigned char>(b)}));
  }
  for (const std::string& text : texts) {
    // ASSERT stops at the first mismatch, so a broken mapping does not produce tens of thousands
    // of failures.
    ASSERT_EQ(IMSearchInitial(text), expected(text)) << FromGbk(text);
  }
}

// Walks the trail bytes of lead 0xA2 as runs of numerals and gaps. A numeral k+1 comes out as its
// digits, padded with a space to two characters, and a gap gives one blank: trail 0xA1 gives " 1
// ", and 0xB1+9 gives " 10".
TEST(IMCode, RowA2Numerals) {
  // Each run of numerals restarts at 1; the blanks between runs give " ".
  struct Run {
    unsigned first, count;
    bool blank;
  };
  const Run runs[] = {{0xA1, 10, false}, {0xAB, 6, true}, {0xB1, 20, false}, {0xC5, 20, false},
                      {0xD9, 10, false}, {0xE3, 2, true}, {0xE5, 10, false}, {0xEF, 2, true},
                      {0xF1, 12, false}, {0xFD, 2, true}};
  unsigned next = 0xA1;
  for (const Run& run : runs) {
    // Each run must start where the previous one ended, and the final check requires the runs to
    // end just before 0xFF, so every trail from 0xA1 to 0xFE is covered exactly once.
    ASSERT_EQ(run.first, next);
    for (unsigned k = 0; k < run.count; ++k) {
      std::string value = run.blank ? " " : std::to_string(k + 1);
      if (value.size() == 1 && !run.blank) value += ' ';
      EXPECT_EQ(GetIMCode(Bytes({0xA2, static_cast<unsigned char>(run.first + k)}), 3, 10),
                " " + value)
          << std::hex << run.first + k;
    }
    next += run.count;
  }
  EXPECT_EQ(next, 0xFFu);
}

// A Greek capital at trail 0xA1+k and the small letter at 0xC1+k must give the same code. Each
// code is three characters: the space plus a two-letter reading such as " TH", or one letter and a
// space such as " A ".
TEST(IMCode, GreekCapitalsAndSmallLettersAgree) {
  for (unsigned k = 0; k < 24; ++k) {
    auto capital = Bytes({0xA6, static_cast<unsigned char>(0xA1 + k)});
    auto small = Bytes({0xA6, static_cast<unsigned char>(0xC1 + k)});
    EXPECT_EQ(GetIMCode(capital, 0, 10), GetIMCode(small, 0, 10)) << k;
    EXPECT_EQ(GetIMCode(capital, 0, 10).size(), 3u) << k;
  }
}

// IMSyllable numbers syllables from 1. An entry is its letters followed by one space, except a
// six-letter entry, which has no space. Number 394 is a lone space, 395 to 405 are appended
// syllables, and 0 or 406 give an empty string.
TEST(IMCodeTable, SyllableList) {
  EXPECT_EQ(IMSyllable(1), "a ");
  EXPECT_EQ(IMSyllable(92), "ji ");
  EXPECT_EQ(IMSyllable(127), "qiao ");
  EXPECT_EQ(IMSyllable(220), "yao ");
  EXPECT_EQ(IMSyllable(393), "zuo ");
  EXPECT_EQ(IMSyllable(394), " ");
  const char* appended[] = {"ei", "m", "n", "dia", "cen", "nou", "jv", "qv", "xv", "lv", "nv"};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(IMSyllable(395 + k), std::string(appended[k]) + " ");
  EXPECT_EQ(IMSyllable(0), "");
  EXPECT_EQ(IMSyllable(406), "");

  std::vector<std::string> alphabetical;
  for (int n = 1; n <= 405; ++n) {
    std::string s(IMSyllable(n));
    // 394 is skipped because its text holds no letters to check.
    if (n == 394) continue;
    std::string letters = s.substr(0, s.find(' '));
    EXPECT_TRUE(std::all_of(letters.begin(), letters.end(), [](char c) {
      return c >= 'a' && c <= 'z';
    })) << n;
    EXPECT_EQ(s, letters.size() == 6 ? letters : letters + " ") << n;
    // Entries 92, 127 and 220 and the appended ones are left out of the order check, so only the
    // rest must be sorted and free of duplicates.
    if (n <= 393 && n != 92 && n != 127 && n != 220) alphabetical.push_back(letters);
  }
  EXPECT_TRUE(std::is_sorted(alphabetical.begin(), alphabetical.end()));
  EXPECT_EQ(std::adjacent_find(alphabetical.begin(), alphabetical.end()), alphabetical.end());
}

// Looks up every lead from 0x81 to 0xFF with every trail from 0x40 to 0xFF. No number may exceed
// 405. Trails 0x7F and 0xFF, lead 0xFF, the user-defined areas and the symbol rows 0xA1 to 0xA9
// must all give 0.
TEST(IMCodeTable, AreasWithoutReadings) {
  int withReading = 0;
  for (unsigned lead = 0x81; lead <= 0xFF; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFF; ++trail) {
      auto n = IMSyllableNumber(lead, trail);
      EXPECT_LE(n, 405) << std::hex << lead << trail;
      bool userDefined = ((lead >= 0xAA && lead <= 0xAF) || lead >= 0xF8) && trail >= 0xA1;
      bool symbols = lead >= 0xA1 && lead <= 0xA9;
      if (trail == 0x7F || trail == 0xFF || lead == 0xFF || userDefined || symbols) {
        EXPECT_EQ(n, 0) << std::hex << lead << trail;
      }
      if (n != 0) ++withReading;
    }
  }
  // Every level-one character but two, every level-two character, most of the extension areas.
  EXPECT_GT(withReading, 3753 + 3008 + 13900);
}

// A range of first-level codes whose characters share one initial; it runs from first up to the
// next block's first.
struct Block {
  unsigned first;
  char initial;
};
// Sorted by first, which the lookup relies on: the last block whose first is not above a code
// supplies that code's initial.
constexpr Block kBlocks[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'}};

// A first-level character that does not take its block's initial, so its whole reading is checked
// instead; a null syllable means the code shows the no-reading mark.
struct Exception {
  unsigned code;
  const char* character;
  const char* syllable;  // nullptr: no reading
};
constexpr Exception kExceptions[] = {
    {0xB0D2, "耙", "pa"},   {0xB1D9, "辟", "pi"},     {0xB3A4, "长", "zhang"},
    {0xB3D7, "匙", "shi"},  {0xB4B1, "幢", "zhuang"}, {0xB5D4, "翟", "zhai"},
    {0xB5F7, "调", "tiao"}, {0xB6DA, "囤", "tun"},    {0xB8AC, "脯", "pu"},
    {0xB8F2, "蛤", "ha"},   {0xBABB, "夯", "ben"},    {0xBAD1, "貉", "mo"},
    {0xBCF7, "槛", "kan"},  {0xBDC4, "侥", "yao"},    {0xBFA9, "咯", "ge"},
    {0xC6D9, "瀑", "bao"},  {0xC9B2, "刹", "cha"},    {0xCBDE, "宿", "xiu"},
    {0xCFC3, "厦", "sha"},  {0xD0AE, "挟", "jia"},    {0xD0D0, "行", "hang"},
    {0xD0F3, "畜", "chu"},  {0xD3F5, "吁", "xu"},     {0xD4F8, "曾", "ceng"},
    {0xD5A4, "栅", "shan"}, {0xB7F0, "佛", nullptr},  {0xB8F8, "给", nullptr}};

// Splits a two-byte code into its lead and trail bytes, high byte first.
std::string CodeText(unsigned code) {
  return Bytes({static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)});
}

// ASCII-only upper-casing, which is enough for syllable letters.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

// Each exception's code must equal the GBK bytes of its character. With flags 3, the code is the
// upper-cased syllable or ?, padded with a space unless it has six letters: 长 gives " ZHANG ".
TEST(IMCodeTable, FirstLevelExceptions) {
  for (const Exception& e : kExceptions) {
    const std::string text = CodeText(e.code);
    EXPECT_EQ(text, ToGbk(e.character)) << e.character;
    std::string whole = e.syllable ? Upper(e.syllable) : "?";
    if (whole.size() < 6) whole += ' ';
    EXPECT_EQ(GetIMCode(text, 3, 10), " " + whole) << e.character;
  }
}

// Visits every first-level code from 0xB0A1 to 0xD7F9 with trail 0xA1 to 0xFE, and expects 3755 of
// them. Each code not in the exceptions must take the initial of the last block starting at or
// below it.
TEST(IMCodeTable, FirstLevelCharactersHaveTheInitialOfTheirBlock) {
  std::map<unsigned, const Exception*> exceptions;
  for (const Exception& e : kExceptions) exceptions[e.code] = &e;
  int checked = 0;
  for (unsigned code = 0xB0A1; code <= 0xD7F9; ++code) {
    if ((code & 0xFF) < 0xA1 || (code & 0xFF) == 0xFF) continue;
    ++checked;
    if (exceptions.count(code)) continue;
    char initial = 0;
    for (const Block& b : kBlocks)
      if (code >= b.first) initial = b.initial;
    EXPECT_EQ(GetIMCode(CodeText(code), 2, 2), std::string(" ") + initial)
        << std::hex << code << " " << FromGbk(CodeText(code));
  }
  EXPECT_EQ(checked, 3755);
}

TEST(IMCodeTable, FirstLevelBlockBoundaries) {
  // The last character before each block keeps the previous initial (瀑, the last P, is one of
  // the exceptions), the first takes the new one.
  EXPECT_EQ(GetIMCode(ToGbk("瀑"), 0, 2), " B");
  for (std::size_t k = 0; k < std::size(kBlocks); ++k) {
    unsigned first = kBlocks[k].first;
    EXPECT_EQ(GetIMCode(CodeText(first), 0, 2), std::string(" ") + kBlocks[k].initial)
        << std::hex << first;
    if (k == 0) continue;
    // The code just before a block: one lower, or, when first has trail 0xA1, the previous lead
    // with trail 0xFE (0xB1A1 - 0x100 + 0x5D gives 0xB0FE).
    unsigned before = (first & 0xFF) == 0xA1 ? first - 0x100 + 0x5D : first - 1;
    // 0xC6D9 is 瀑, an exception read as bao, so the character before it stands in as the last one
    // of its block.
    if (before == 0xC6D9) before = 0xC6D8;
    EXPECT_EQ(GetIMCode(CodeText(before), 0, 2), std::string(" ") + kBlocks[k - 1].initial)
        << std::hex << before;
  }
  // The last first-level code, 0xD7F9, still falls in the final Z block.
  EXPECT_EQ(GetIMCode(CodeText(0xD7F9), 0, 2), " Z");
}

}  // namespace
}  // namespace vedra

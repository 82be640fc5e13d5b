#include <gtest/gtest.h>

#include <random>

#include "localdata/gbk_names.h"
#include "localdata/split.h"
#include "platform/codec.h"

using vedra::FindSeparator;
using vedra::SplitByDelimiter;
using vedra::SplitFields;
using vedra::SplitKeepingLast;
using Strings = std::vector<std::string>;

TEST(LocalSplit, KeepsInnerEmptyItemsAndDropsOnlyAnEmptyLastOne) {
  const struct {
    const char* text;
    const char* separator;
    Strings items;
  } cases[] = {
      {"", "|", {}},
      {"|", "|", {""}},
      {"||", "|", {"", ""}},
      {"a", "|", {"a"}},
      {"a|b|", "|", {"a", "b"}},
      {"a|b", "|", {"a", "b"}},
      {"a||b|", "|", {"a", "", "b"}},
      {"|a", "|", {"", "a"}},
      {"00000000|0|", "|", {"00000000", "0"}},
      {"x#y##", "#", {"x", "y", ""}},
      {"a##b##", "##", {"a", "b"}},
      {"a###b", "##", {"a", "#b"}},  // separators do not overlap
      {"a|b", "", {"a|b"}},
      {"", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitByDelimiter(c.text, c.separator), c.items) << c.text;
}

TEST(LocalSplit, FieldsSplitAtTheBar) {
  EXPECT_EQ(SplitFields("00000000|2|a#b|c#d|"), (Strings{"00000000", "2", "a#b", "c#d"}));
  EXPECT_EQ(SplitFields("操作异常"), Strings{"操作异常"});
}

TEST(LocalSplit, KeepingLastGivesOneItemMoreThanSeparators) {
  EXPECT_EQ(SplitKeepingLast("", "|"), Strings{""});
  EXPECT_EQ(SplitKeepingLast("a|", "|"), (Strings{"a", ""}));
  EXPECT_EQ(SplitKeepingLast("|a||", "|"), (Strings{"", "a", "", ""}));
}

// Every character whose second byte is 0x7C, the "|" byte, stays whole wherever it stands in a
// field: alone, first, last, beside other such characters and beside four-byte characters.
TEST(LocalSplit, ABarInsideACharacterIsNoSeparator) {
  const Strings names = gbktest::NamesWithBarBytes();
  ASSERT_GE(names.size(), 126u);
  for (const std::string& name : names) {
    SCOPED_TRACE(vedra::FromGbk(name));
    EXPECT_EQ(SplitFields("00000000|" + name + "|x|"), (Strings{"00000000", name, "x"}));
    EXPECT_EQ(SplitFields(name + "|"), Strings{name});
    EXPECT_EQ(SplitKeepingLast(name + "|" + name, "|"), (Strings{name, name}));
    EXPECT_EQ(SplitByDelimiter("g#" + name + "#t|", "#"), (Strings{"g", name, "t|"}));
    EXPECT_EQ(FindSeparator(name, "|"), std::string::npos);
  }
}

// How bytes that are not whole characters are read: each stands alone and reads nothing past
// the end, and a "|" after a lead byte is that character's second byte.
TEST(LocalSplit, BytesThatAreNoWholeCharacter) {
  const struct {
    const char* what;
    std::string text;
    Strings fields;  // SplitKeepingLast at "|"
  } cases[] = {
      {"a lead byte at the end", "a|b\x81", {"a", "b\x81"}},
      {"a lead byte alone", "\xAB", {"\xAB"}},
      {"a lead byte before a bar takes it", "a\x81|b", {"a\x81|b"}},
      {"a lead byte before a byte that is no second byte", "a\x81\x1F|b", {"a\x81\x1F", "b"}},
      {"0x80 and 0xFF are single bytes", "\x80|\xFF|", {"\x80", "\xFF", ""}},
      {"an incomplete four-byte sequence", "\x81\x30|\x81\x30\x81|", {"\x81\x30", "\x81\x30\x81|"}},
      {"a four-byte sequence, then a bar", "\x95\x32\x82\x36|x", {"\x95\x32\x82\x36", "x"}},
      // Read pair by pair, 0x36 0xAB would not be a character; stepping by four puts AB 7C
      // together.
      {"a four-byte sequence before 珅", "\x95\x32\x82\x36\xAB|", {"\x95\x32\x82\x36\xAB|"}},
      {"a double-byte character whose second byte is a lead byte", "\xD5\xC5|x", {"\xD5\xC5", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitKeepingLast(c.text, "|"), c.fields) << c.what;
  // "#", "," and ":" are never second bytes: a lead byte before them leaves them standing.
  EXPECT_EQ(SplitKeepingLast("a\x81#b", "#"), (Strings{"a\x81", "b"}));
  EXPECT_EQ(SplitKeepingLast("\xFE,b", ","), (Strings{"\xFE", "b"}));
}

TEST(LocalSplit, FindSeparatorStartsAtTheGivenBoundary) {
  const std::string text = "a|" + vedra::ToGbk("和珅") + "|b";
  const std::size_t first = FindSeparator(text, "|");
  ASSERT_EQ(first, 1u);
  EXPECT_EQ(FindSeparator(text, "|", first + 1), 6u);
  EXPECT_EQ(FindSeparator(text, "|", 7), std::string::npos);
  EXPECT_EQ(FindSeparator(text, ""), std::string::npos);
  // A separator that is itself a double-byte character is found only on a boundary: in 皷|
  // (B0 96 7C) the bytes 96 7C of 東 stand across two characters.
  EXPECT_EQ(FindSeparator(vedra::ToGbk("皷|"), vedra::ToGbk("東")), std::string::npos);
  EXPECT_EQ(FindSeparator(vedra::ToGbk("皷東"), vedra::ToGbk("東")), 2u);
}

// The search looks ahead for the separator byte and steps through characters only where the
// byte before it leaves a doubt. On short texts of the bytes that matter (leads, "|" as second
// byte, the digits of four-byte sequences) it finds exactly what a walk over every character
// finds.
TEST(LocalSplit, SearchingAheadFindsWhatTheCharacterWalkFinds) {
  const char alphabet[] = {'|', 'a', '0', '5', '#', '\x81', '\xAB', '\xD5', '\xFE', '\x40', '\x80'};
  std::mt19937 random(8);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 10, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    for (const char separator : {'|', '5', '#'}) {
      std::vector<std::size_t> walked, found;
      for (std::size_t i = 0; i < text.size(); i += vedra::GbkCharLength(text, i))
        if (text[i] == separator) walked.push_back(i);
      for (std::size_t at = FindSeparator(text, {&separator, 1}); at != std::string::npos;
           at = FindSeparator(text, {&separator, 1}, at + 1))
        found.push_back(at);
      ASSERT_EQ(found, walked) << testing::PrintToString(text) << " at " << separator;
    }
  }
}

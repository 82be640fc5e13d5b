#include <gtest/gtest.h>

#include "localdata/split.h"

using vedra::SplitByDelimiter;
using vedra::SplitFields;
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

// The full-pinyin matcher moves a set of text positions along the name a few machine words at a
// time. Checked here against a plain reading of the rules (one position at a time, in ordinary
// sets) on many names and texts, short ones and ones past 64 characters where the set takes
// several words; and on texts made to defeat a matcher that tries ways of cutting the text.
#include "contacts/pinyin_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "contacts/contact_search.h"
#include "contacts/pinyin_readings.h"
#include "platform/codec.h"

namespace vedra::pinyin {
namespace {

std::vector<std::string> Readings(const NameUnit& u) {
  std::vector<std::string> out;
  if (u.set)
    for (std::uint16_t j = kSetStart[u.set - 1]; j < kSetStart[u.set]; ++j)
      out.push_back(kSyllables[kSetSyllables[j]]);
  return out;
}

// The spellings a text may use for a reading.
std::vector<std::string> Spellings(const std::string& s) {
  std::vector<std::string> out = {s};
  if (s.size() >= 2 && std::strchr("jqxy", s[0]) && (s[1] == 'u' || s[1] == 'v')) {
    out.push_back(s);
    out.back()[1] = s[1] == 'u' ? 'v' : 'u';
  }
  if (s == "lve" || s == "nve") out.push_back(s[0] + std::string("ue"));
  return out;
}

// The rules read plainly: the positions of the text reached after each unit.
bool Reference(const std::vector<std::uint32_t>& t, const std::vector<NameUnit>& units) {
  const std::size_t L = t.size();
  if (L == 0) return false;
  auto at = [&](std::size_t p, const std::string& s, std::size_t n) {
    if (p + n > L) return false;
    for (std::size_t k = 0; k < n; ++k)
      if (t[p + k] != std::uint32_t(static_cast<unsigned char>(s[k]))) return false;
    return true;
  };
  std::set<std::size_t> reached = {0};
  for (const NameUnit& u : units) {
    std::set<std::size_t> next;
    for (std::size_t p : reached) {
      if (t[p] == '?' || t[p] == u.code) next.insert(p + 1);
      if (u.optional) next.insert(p);
      for (const std::string& reading : Readings(u)) {
        for (const std::string& s : Spellings(reading)) {
          if (at(p, s, s.size())) next.insert(p + s.size());
          if (at(p, s, 1)) next.insert(p + 1);
          if (s.size() > 2 && s[1] == 'h' && std::strchr("zcs", s[0]) && at(p, s, 2))
            next.insert(p + 2);
          if (L - p < s.size() && at(p, s, L - p)) next.insert(L);
        }
      }
    }
    for (std::size_t p : std::set<std::size_t>(next))
      if (p < L && t[p] == ' ') next.insert(p + 1);
    if (next.count(L)) return true;
    if (next.empty()) return false;
    reached = std::move(next);
  }
  return false;
}

std::vector<NameUnit> Units(const std::string& gbk) {
  std::vector<NameUnit> units;
  AppendNameUnits(gbk, units);
  return units;
}

TEST(PinyinMatch, AgreesWithThePlainRulesOnRandomNamesAndTexts) {
  // Characters with one reading and several, initials zh/ch/sh, readings that split others
  // (西安 and 先), ü, Latin letters and digits, a space and a middle dot, one without a reading.
  const std::vector<std::string> pool = {"张", "三", "长", "曾", "单", "西", "安", "先", "吕", "卢",
                                         "略", "女", "行", "乐", "重", "啊", "阿", "船", "上", "诗",
                                         "句", "Li", "a",  "N",  "7",  " ",  "·",  "あ"};
  std::mt19937 random(20261213);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  int matched = 0, wide = 0, wideMatched = 0;
  for (int round = 0; round < 8000; ++round) {
    // Long names now and then, so that texts written from them pass 64 characters.
    const std::size_t length = round % 5 == 0 ? 20 + pick(40) : pick(7);
    std::string name;
    for (std::size_t k = 0; k < length; ++k) name += ToGbk(pool[pick(pool.size())]);
    const std::vector<NameUnit> units = Units(name);
    // A text written from the name (a reading, an initial or the character itself for each
    // unit, a space now and then), then cut, changed or left.
    std::string text;
    for (const NameUnit& u : units) {
      const auto readings = Readings(u);
      const std::size_t how = pick(8);
      if (!readings.empty() && how < 4) {
        const std::string& r = readings[pick(readings.size())];
        text += how == 0 ? r.substr(0, 1) : how == 1 && r.size() > 2 ? r.substr(0, 2) : r;
      } else if (how == 4) {
        text += "?";
      } else if (how == 5 && u.optional) {
        // left out
      } else if (u.code < 0x80) {
        text += static_cast<char>(u.code);
      } else if (u.code < 0x10000) {
        text += static_cast<char>(u.code >> 8);
        text += static_cast<char>(u.code & 0xFF);
      }
      if (pick(6) == 0) text += pick(2) ? " " : "'";
    }
    switch (pick(4)) {
      case 0:
        text = text.substr(0, pick(text.size() + 1));
        break;
      case 1:
        if (!text.empty()) text[pick(text.size())] = "aeiouzhngsx"[pick(11)];
        break;
      case 2:
        text.insert(pick(text.size() + 1), 1, "anhgiu"[pick(6)]);
        break;
      default:
        break;
    }
    const Pattern pattern(text);
    const bool expected = Reference(pattern.codes(), units);
    ASSERT_EQ(pattern.Matches(units), expected) << FromGbk(name) << " / " << FromGbk(text);
    if (expected) {
      ++matched;
      EXPECT_TRUE(pattern.MayBeginWith(StartOf(units.data(), units.size())))
          << FromGbk(name) << " / " << FromGbk(text);
    }
    if (pattern.codes().size() >= 64) {
      ++wide;
      wideMatched += expected;
    }
  }
  // Both outcomes, and the texts of several words, were tried often.
  EXPECT_GT(matched, 1500) << matched;
  EXPECT_LT(matched, 6500) << matched;
  EXPECT_GT(wide, 300) << wide;
  EXPECT_GT(wideMatched, 30) << wideMatched;
}

TEST(PinyinMatch, TextIsReadWithoutTonesCaseOrRepeatedSpaces) {
  struct Case {
    const char* text;
    const char* codes;  // what the matcher reads, ASCII
  };
  const Case cases[] = {
      {"  Zhang   San  ", "zhang san"},
      {"xi'an", "xi an"},
      {"lü", "lv"},
      {"lu:", "lv"},
      {"ｚｈａｎｇ", "zhang"},
      {"zhāng　sān", "zhang san"},
      {"a:b", "a:b"},
      {"   ", ""},
      {"?", "?"},
  };
  for (const Case& c : cases) {
    std::string read;
    const Pattern pattern(ToGbk(c.text));
    for (std::uint32_t code : pattern.codes()) read += static_cast<char>(code);
    EXPECT_EQ(read, c.codes) << c.text;
  }
}

// A matcher that tried the ways of cutting "xianxian..." into xi-an and xian one by one would
// take 2^40 steps on these before finding that the last letter fits nowhere.
TEST(PinyinMatch, HostileTextsTakeLinearTime) {
  std::string splits;
  for (int k = 0; k < 40; ++k) splits += "xian";
  std::string names;
  for (int k = 0; k < 40; ++k) names += ToGbk(k % 2 ? "西安" : "先");
  const struct {
    std::string text, name;
    bool matches;
  } cases[] = {
      {splits + "q", names, false},
      {splits, names, true},
      {std::string(200, 'a'), ToGbk("啊啊啊啊阿阿"), false},
      {std::string(200, '?'), std::string(300, 'x'), true},
      {std::string(200, ' ') + "zs", ToGbk("张三"), true},
  };
  std::vector<ContactRecord> contacts;
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Pattern(c.text).Matches(Units(c.name)), c.matches) << c.text.size();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
  // The same texts over 10,000 contacts of those names, through the search box's path.
  for (int k = 0; k < 10000; ++k) {
    ContactRecord r(14);
    r[kMemberNameColumn] = k % 2 ? names : ToGbk("西安先啊阿");
    r[kMemberIsdnColumn] = "138" + std::to_string(k);
    contacts.push_back(r);
  }
  const ContactSearchIndex index(contacts);
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    index.Matching(c.text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.text.size();
  }
}

}  // namespace
}  // namespace vedra::pinyin

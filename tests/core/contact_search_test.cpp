#include "contacts/contact_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/codec.h"

namespace vedra {
namespace {

ContactRecord Contact(const std::string& isdn, const char* nameUtf8) {
  ContactRecord r(14);
  r[0] = "sn" + isdn;
  r[1] = "g1";
  r[2] = "13900000000";
  r[kMemberIsdnColumn] = isdn;
  r[kMemberNameColumn] = ToGbk(nameUtf8);
  r[13] = "fax" + isdn;
  return r;
}

// In the store's order (by name); the search keeps whatever order it is given.
const std::vector<ContactRecord>& Contacts() {
  static const std::vector<ContactRecord> contacts = {
      Contact("13800001111", "Li小明"),
      Contact("13500000000", "z"),
      Contact("13812345678", "佛山老王"),
      Contact("13900002222", "李小明"),
      Contact("13801234567", "张三"),
      Contact("13666660000", "张三丰"),
      Contact("1380", "张四"),
      Contact("15000003333", "赵四"),
      Contact("13711112222", "周"),
      Contact("13822223333", ""),
  };
  return contacts;
}

std::vector<std::string> NamesFound(const char* textUtf8) {
  std::vector<std::string> names;
  for (const ContactRecord& hit : SearchContacts(Contacts(), ToGbk(textUtf8)))
    names.push_back(FromGbk(hit[kMemberNameColumn]));
  return names;
}

using Names = std::vector<std::string>;

TEST(ContactSearch, FindsByNumberInitialsOrName) {
  struct Case {
    const char* text;
    Names expected;
  };
  const Case cases[] = {
      {"zs", {"张三", "张三丰", "张四", "赵四"}},
      {"ZS", {"张三", "张三丰", "张四", "赵四"}},
      {"zsf", {"张三丰"}},
      {"zsf?", {"张三丰"}},  // "?" passes beyond the end of the name
      {"zsfx", {}},
      {"z?", {"z", "张三", "张三丰", "张四", "赵四", "周"}},
      {"?", {"Li小明", "z", "佛山老王", "李小明", "张三", "张三丰", "张四", "赵四", "周", ""}},
      {"z", {"z", "张三", "张三丰", "张四", "赵四", "周"}},
      {"zz", {}},  // "z" has no second byte to compare
      {"lx", {"Li小明", "李小明"}},
      {"?slw", {"佛山老王"}},  // 佛 has no reading; "?" steps over it
      {"f", {"佛山老王"}},     // no initial, but its readings fu and fo
      {"138", {"Li小明", "佛山老王", "张三", "张四", ""}},
      {"1380", {"Li小明", "张三", "张四"}},
      {"138a", {}},  // not digits only: a name search
      {"张三", {"张三", "张三丰"}},
      {"张", {"张三", "张三丰", "张四"}},  // the lead byte alone matches byte for byte
      {"张三丰老", {}},
      {"", {}},
  };
  // The empty name's number for "138".
  ASSERT_EQ(Contacts()[9][kMemberIsdnColumn].substr(0, 3), "138");
  for (const Case& c : cases) EXPECT_EQ(NamesFound(c.text), c.expected) << c.text;
}

TEST(ContactSearch, HitsKeepAllFourteenColumns) {
  auto hits = SearchContacts(Contacts(), "zsf");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], Contacts()[5]);
  std::vector<ContactRecord> reply = Contacts();
  EXPECT_EQ(SearchContacts(std::move(reply), "zsf"), hits);
  EXPECT_EQ(MatchingContacts(Contacts(), "zs"), (std::vector<std::size_t>{4, 5, 6, 7}));
}

TEST(ContactSearch, ShortRecordsCountAsEmptyColumns) {
  const std::vector<ContactRecord> records = {{"sn", "g", "owner"}, {}, Contact("1381", "张三")};
  EXPECT_EQ(MatchingContacts(records, "138"), (std::vector<std::size_t>{2}));
  EXPECT_EQ(MatchingContacts(records, "?"), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(MatchingContacts(records, "z"), (std::vector<std::size_t>{2}));
}

TEST(ContactSearch, NumberSearchIsDigitsOnly) {
  struct Case {
    const char* text;
    bool number;
  };
  const Case cases[] = {{"0123456789", true}, {"1", true},     {"", false},
                        {"138a", false},      {"1 38", false}, {"１３８", false}};
  for (const Case& c : cases) EXPECT_EQ(IsNumberSearch(ToGbk(c.text)), c.number) << c.text;
}

// Names in the order a store would give them; the search keeps it within each rank.
const std::vector<ContactRecord>& PinyinContacts() {
  static const std::vector<ContactRecord> contacts = [] {
    std::vector<ContactRecord> list;
    const char* const names[] = {"张三",      "张三丰",  "张珊",     "赵四",      "曾小贤",
                                 "单田芳",    "吕布",    "卢布",     "张三1380",  "西安",
                                 "先",        "Li Lei",  "佛山老王", "长孙无忌",  "あ子",
                                 "Zhang Wei", "王·小明", "乐乐",     "ＺＨＡＮＧ"};
    for (std::size_t k = 0; k < std::size(names); ++k)
      list.push_back(Contact("1380000" + std::to_string(1000 + k), names[k]));
    return list;
  }();
  return contacts;
}

Names Found(const std::vector<std::size_t>& found) {
  Names names;
  for (std::size_t i : found) names.push_back(FromGbk(PinyinContacts()[i][kMemberNameColumn]));
  return names;
}

// Full pinyin and mixed input, beside the initials. Each row gives the hits in their order: those
// the initials find first, then those only full pinyin finds.
TEST(ContactSearch, FindsByFullPinyin) {
  struct Case {
    const char* text;
    Names expected;
  };
  const Case cases[] = {
      // Whole readings, in any case, with spaces, mixed with initials, the last one cut.
      {"zhangsan", {"张三", "张三丰", "张三1380"}},
      {"ZhangSan", {"张三", "张三丰", "张三1380"}},
      {"zhang san", {"张三", "张三丰", "张三1380"}},
      {" zhang  san ", {"张三", "张三丰", "张三1380"}},
      {"zsan", {"张三", "张三丰", "张三1380"}},
      {"zhangs", {"张三", "张三丰", "张珊", "张三1380", "长孙无忌"}},
      {"zhangsa", {"张三", "张三丰", "张三1380"}},
      {"zhangsanf", {"张三丰"}},
      {"zhangsanfeng", {"张三丰"}},
      {"zhs", {"张三", "张三丰", "张珊", "赵四", "张三1380", "长孙无忌"}},
      // The Latin names are found by the initials (their letters, byte for byte), so first.
      {"zh", {"Zhang Wei", "ＺＨＡＮＧ", "张三", "张三丰", "张珊", "赵四", "张三1380", "长孙无忌"}},
      {"张san", {"张三", "张三丰", "张三1380"}},
      // The initials keep their hits, first: 长 gives Z, 曾 C and 单 D to them.
      {"zs", {"张三", "张三丰", "张珊", "赵四", "张三1380", "长孙无忌"}},
      {"z",
       {"张三", "张三丰", "张珊", "赵四", "张三1380", "长孙无忌", "Zhang Wei", "ＺＨＡＮＧ",
        "曾小贤"}},
      {"zxx", {"曾小贤"}},
      {"cxx", {"曾小贤"}},
      // Polyphonic names take any of their readings.
      {"zengxiaoxian", {"曾小贤"}},
      {"cengxiaoxian", {"曾小贤"}},
      {"shantianfang", {"单田芳"}},
      {"dantianfang", {"单田芳"}},
      {"dtf", {"单田芳"}},
      {"stf", {"单田芳"}},
      {"changsunwuji", {"长孙无忌"}},
      {"zhangsunwuji", {"长孙无忌"}},
      {"yueyue", {"乐乐"}},
      {"lele", {"乐乐"}},
      {"leyue", {"乐乐"}},
      {"fo", {"佛山老王"}},
      {"fushan", {"佛山老王"}},
      // ü: v, ü, u: (toned letters too); u is another vowel.
      {"lv", {"吕布"}},
      {"lü", {"吕布"}},
      {"LV", {"吕布"}},
      {"lu:", {"吕布"}},
      {"lǚbù", {"吕布"}},
      {"lvbu", {"吕布"}},
      {"lubu", {"卢布"}},
      {"lb", {"吕布", "卢布"}},
      // Where a reading is cut short only the last one may be: no hits on partial syllables.
      {"zhasan", {}},
      {"zhansan", {}},
      {"zhangsanx", {}},
      {"xian", {"西安", "先"}},
      {"xi'an", {"西安"}},
      {"xi an", {"西安"}},
      {"xia", {"西安", "先"}},
      {"xiana", {}},
      // Digits in a name search are the name's, never the number's.
      {"zhangsan1380", {"张三1380"}},
      {"zs1380", {"张三1380"}},
      {"zhangsan13800", {}},
      // Latin names, spaces and punctuation in names, full-width letters.
      {"lilei", {"Li Lei"}},
      {"li lei", {"Li Lei"}},
      {"zhangwei", {"Zhang Wei"}},
      {"wangxiaoming", {"王·小明"}},
      {"wxm", {"王·小明"}},
      {"zhang", {"Zhang Wei", "ＺＨＡＮＧ", "张三", "张三丰", "张珊", "张三1380", "长孙无忌"}},
      // A character the table has no reading for matches only itself; "?" takes any character.
      {"zi", {}},
      {"あzi", {"あ子"}},
      {"?zi", {"あ子"}},
      {"zhang?", {"Zhang Wei", "ＺＨＡＮＧ", "张三", "张三丰", "张珊", "张三1380", "长孙无忌"}},
  };
  ContactSearchIndex index(PinyinContacts());
  for (const Case& c : cases) {
    const std::string text = ToGbk(c.text);
    EXPECT_EQ(Found(MatchingContacts(PinyinContacts(), text)), c.expected) << c.text;
    // The index a stored search keeps finds the same, in the same order.
    EXPECT_EQ(Found(index.Matching(text)), c.expected) << c.text << " (index)";
    for (std::size_t i = 0; i < PinyinContacts().size(); ++i) {
      const std::string name = FromGbk(PinyinContacts()[i][kMemberNameColumn]);
      const bool hit = std::find(c.expected.begin(), c.expected.end(), name) != c.expected.end();
      EXPECT_EQ(ContactMatches(PinyinContacts()[i], text), hit) << c.text << " " << name;
    }
  }
}

// The index answers every text as the plain search does, the number search and the old rows
// included.
TEST(ContactSearch, IndexFindsWhatTheListSearchFinds) {
  const char* const texts[] = {"zs",   "ZS", "zsf?", "z?",   "?",    "z",    "zz", "lx",
                               "?slw", "f",  "138",  "1380", "138a", "张三", "张", "张三丰老",
                               "",     "li", "xiao", "小",   "?",    "??",   "l?m"};
  ContactSearchIndex index(Contacts());
  for (const char* text : texts)
    EXPECT_EQ(index.Matching(ToGbk(text)), MatchingContacts(Contacts(), ToGbk(text))) << text;
  // "?" passes past the name's end, however many.
  EXPECT_EQ(index.Matching("zsf" + std::string(100, '?')), (std::vector<std::size_t>{5}));
  EXPECT_EQ(MatchingContacts(Contacts(), "zsf" + std::string(100, '?')),
            (std::vector<std::size_t>{5}));
  EXPECT_EQ(index.Matching(std::string(100, '?')).size(), Contacts().size());
  EXPECT_EQ(index.Matching(std::string(100, '?') + "z"), std::vector<std::size_t>{});
  EXPECT_EQ(ContactSearchIndex({}).Matching("z"), std::vector<std::size_t>{});
}

}  // namespace
}  // namespace vedra

#include "contacts/contact_search.h"

#include <gtest/gtest.h>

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
      {"f", {}},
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

}  // namespace
}  // namespace vedra

// Query replies taken apart into records, and the contact search fed from the store.
#include "contacts/contact_search.h"
#include "localdata/local_op_codes.h"
#include "localdata/query_records.h"
#include "localdata/store_fixture.h"

using namespace vedra;

// A record keeps an empty last column ("a#b#" gives a, b and ""), while the bar after the last
// record only ends it. Each failure text here gives no records at all, which is not the same as an
// empty list.
TEST(QueryRecords, SplitsSuccessfulRepliesOnly) {
  auto records = QueryRecords("00000000|2|a#b#|c#d#e|");
  ASSERT_TRUE(records);
  EXPECT_EQ(*records, (std::vector<Record>{{"a", "b", ""}, {"c", "d", "e"}}));
  EXPECT_EQ(QueryRecords("00000000|0|")->size(), 0u);
  for (const char* failure : {"", "0002", "参数错误", "00001017|"})
    EXPECT_FALSE(QueryRecords(ToGbk(failure))) << failure;
}

TEST_F(LocalStoreTest, SearchReadsOnlyTheSubscribersContactsInNameOrder) {
  AddContact("1", "g1", "13800138000", "13912345678", "张三");
  AddContact("2", "g1", "13800138000", "13800000001", "赵四");
  AddContact("3", "g9", "13700000000", "13700000009", "张三丰");  // another subscriber's
  AddContact("4", "g2", "13800138000", "13600000002", "李小明");
  auto names = [&](const char* text) {
    std::vector<std::string> out;
    // Only subscriber 13800138000 is searched, so contact 3 is not returned. Each hit is a whole
    // 14-column record with the name at index 4; "zs" returns two names in name order, and an
    // empty text returns nothing.
    for (const auto& hit : SearchStoredContacts(*store, "13800138000", ToGbk(text))) {
      EXPECT_EQ(hit.size(), 14u);
      out.push_back(FromGbk(hit[4]));
    }
    return out;
  };
  EXPECT_EQ(names("zs"), (std::vector<std::string>{"张三", "赵四"}));
  EXPECT_EQ(names("139"), (std::vector<std::string>{"张三"}));
  EXPECT_EQ(names("?").size(), 3u);
  EXPECT_TRUE(names("").empty());
}

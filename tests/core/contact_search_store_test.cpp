// The search box over the local store: it reads the subscriber's contacts once and keeps them
// until the contacts table changes, so a stale list must never be searched.
#include <filesystem>

#include "contacts/contact_search.h"
#include "localdata/store_fixture.h"

namespace {

using vedra::FromGbk;
using vedra::ToGbk;

class StoredSearchTest : public LocalStoreTest {
 protected:
  static constexpr const char* kOwner = "13900000000";

  // The names the search finds for the subscriber, in UTF-8.
  Strings Found(const char* textUtf8, vedra::TFrameLocalDataSmsGw* on = nullptr) {
    Strings names;
    for (const auto& hit : vedra::SearchStoredContacts(on ? *on : *store, kOwner, ToGbk(textUtf8)))
      names.push_back(FromGbk(hit[vedra::kMemberNameColumn]));
    return names;
  }
};

TEST_F(StoredSearchTest, ListsWhatQueryContactListsForTheSubscriberOnly) {
  AddContact("1", "g1", kOwner, "13800001111", "张三");
  AddContact("2", "g1", "13700000000", "13800002222", "张四");  // another subscriber's
  AddContact("3", "g2", kOwner, "13800003333", "Li#小明");      // a "#" the reply text cannot hold
  AddContact("4", "g2", kOwner, "13600004444", "赵四");

  const auto contacts = store->OwnerContacts(ToGbk(kOwner));
  ASSERT_TRUE(contacts);
  ASSERT_EQ(contacts->size(), 3u);
  EXPECT_EQ(FromGbk((*contacts)[0][4]), "Li#小明");
  EXPECT_EQ((*contacts)[0].size(), 14u);
  // Apart from the name split at "#", the records are those of QueryContact's reply.
  const auto replied = Records(Op(vedra::localop::kQueryContact, std::string(kOwner) + "|||"));
  ASSERT_EQ(replied.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    std::vector<std::string> utf8;
    for (const auto& column : (*contacts)[i]) utf8.push_back(FromGbk(column));
    EXPECT_EQ(utf8, replied[i]);
  }

  EXPECT_EQ(Found("zs"), (Strings{"张三", "赵四"}));
  EXPECT_EQ(Found("138"), (Strings{"Li#小明", "张三"}));
  EXPECT_EQ(Found(""), Strings{});
}

// The list is read in the table's stored order and put in name order afterwards: it must be
// exactly QueryContact's order, whatever order the contacts were stored in. Equal names keep their
// stored order, a name sorts before the longer names it begins, bytes compare unsigned (Latin
// before GBK), and a renamed contact moves.
TEST_F(StoredSearchTest, ListsInQueryContactsOrderWhateverOrderTheContactsWereStoredIn) {
  const char* names[] = {"赵四",   "张三", "Zoe", "张",   "张三",   "阿",  "李",
                         "张三丰", "007",  "abc", "张三", "Li Lei", "赵四"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const std::string serial = std::to_string(100 - i);  // serials in no order either
    AddContact(serial.c_str(), i % 2 ? "g1" : "g2", kOwner, "13800001111", names[i]);
    if (i == 5) AddContact("500", "g1", "13700000000", "13800002222", "张三");  // not ours
  }
  ASSERT_EQ(Op(vedra::localop::kUpdateContact, "99||||阿一|||||||||"), "00000000");  // was 张三

  auto serials = [](const std::vector<std::vector<std::string>>& records) {
    Strings out;
    for (const auto& r : records) out.push_back(r[0]);
    return out;
  };
  const auto replied = Records(Op(vedra::localop::kQueryContact, std::string(kOwner) + "|||"));
  const auto contacts = store->OwnerContacts(kOwner);
  ASSERT_TRUE(contacts);
  EXPECT_EQ(serials(*contacts), serials(replied));
  EXPECT_EQ(serials(*contacts), (Strings{"92", "89", "98", "91", "95", "99", "94", "97", "96", "90",
                                         "93", "100", "88"}))
      << "by GBK bytes: digits, Latin, 阿 (B0A2), 阿一, 李 (C0EE), 张 (D5C5), 张三 twice in "
         "stored order, 张三丰, 赵四 (D5D4) twice in stored order";
}

TEST_F(StoredSearchTest, SeesEveryChangeMadeSinceTheLastSearch) {
  AddContact("1", "g1", kOwner, "13800001111", "张三");
  EXPECT_EQ(Found("z"), Strings{"张三"});
  const auto before = store->OwnerContacts(kOwner);
  EXPECT_EQ(store->OwnerContacts(kOwner), before) << "unchanged: the same list again";
  // Hits still shown while the table changes keep reading the list they were found in.
  const auto shown = vedra::SearchStoredContacts(*store, kOwner, "z");

  // Each change through this store.
  AddContact("2", "g1", kOwner, "13800002222", "赵四");
  EXPECT_EQ(Found("z"), (Strings{"张三", "赵四"}));
  ASSERT_EQ(Op(vedra::localop::kUpdateContact, "2||||周四|||||||||"), "00000000");
  EXPECT_EQ(Found("z"), (Strings{"张三", "周四"}));
  ASSERT_EQ(Op(vedra::localop::kDeleteContact, std::string(kOwner) + "|1||"), "00000000");
  EXPECT_EQ(Found("z"), Strings{"周四"});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(FromGbk(shown[0][vedra::kMemberNameColumn]), "张三");

  // A change by another program on the same files.
  vedra::TFrameLocalDataSmsGw other(home.folder());
  std::string reply;
  other.InsertContact("3", "g1", kOwner, "13800003333", ToGbk("郑五"), "", "", "", "", "", "", "",
                      "", "", reply);
  ASSERT_EQ(reply, "00000000");
  EXPECT_EQ(Found("z"), (Strings{"郑五", "周四"}));
  EXPECT_EQ(Found("z", &other), (Strings{"郑五", "周四"}));

  // Another subscriber's list is not this one's.
  EXPECT_EQ(store->OwnerContacts("13700000000")->size(), 0u);
  EXPECT_EQ(Found("z"), (Strings{"郑五", "周四"}));
}

TEST_F(StoredSearchTest, FindsNothingOnceATableFileIsGone) {
  AddContact("1", "g1", kOwner, "13800001111", "张三");
  EXPECT_EQ(Found("zs"), Strings{"张三"});
  std::filesystem::remove(File("Contacts"));
  EXPECT_FALSE(store->OwnerContacts(kOwner));
  EXPECT_EQ(Found("zs"), Strings{});
}

}  // namespace

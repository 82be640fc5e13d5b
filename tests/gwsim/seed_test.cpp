// The seeded data: what the demo shows and what benchmarks list.
#include <set>

#include "ops_fixture.h"

namespace gwtest {
namespace {
using vedra::gwsim::ApplySeed;
using SeedTest = OpsTest;

TEST_F(SeedTest, DemoSubscriberWithGroupsContactsMessagesAndPhrases) {
  // The demo logs in with password 123456, and the signer number is left empty.
  EXPECT_EQ(Code("Login", "", std::string(kDemo) + "|123456|AA"), "00000000");
  std::set<std::string> groups;
  for (const auto& row :
       db.Query("SELECT group_name FROM contact_groups WHERE owner_isdn = ?", {kDemo}))
    groups.insert(vedra::FromGbk(row[0]));
  for (const char* name : {"家人", "同事", "同学", "朋友"}) EXPECT_TRUE(groups.count(name)) << name;

  auto contacts = db.Query("SELECT member_isdn, member_name, group_id FROM contacts");
  EXPECT_GE(contacts.size(), 24u);
  std::set<std::string> numbers;
  for (const auto& c : contacts) {
    // Each number has 11 digits and starts with 1.
    EXPECT_TRUE(c[0].size() == 11 && c[0][0] == '1' &&
                c[0].find_first_not_of("0123456789") == std::string::npos)
        << c[0];
    numbers.insert(c[0]);
    // Two or three Chinese characters: two GBK bytes each, high bit set.
    EXPECT_TRUE(c[1].size() == 4 || c[1].size() == 6) << vedra::FromGbk(c[1]);
    // Only the first byte is checked for the high bit.
    EXPECT_TRUE(static_cast<unsigned char>(c[1][0]) >= 0x81) << vedra::FromGbk(c[1]);
    EXPECT_LE(c[1].size(), 20u) << "fits the client's column";
  }
  // The set is as large as the list of rows only if no number repeats, across all groups.
  EXPECT_EQ(numbers.size(), contacts.size()) << "every number once";
  EXPECT_GT(Count("SELECT count(*) FROM messages WHERE folder = 'inbox' AND month = '202401'"), 0);
  EXPECT_GT(Count("SELECT count(*) FROM phrases"), 0);
}

TEST_F(SeedTest, SeedingTwiceAddsNothing) {
  auto contacts = Count("SELECT count(*) FROM contacts");
  // Seeding demo a second time adds nothing. The first bulk:3:4 adds 3 groups of 4 contacts, which
  // is 12, and the second adds none.
  ApplySeed(db, "demo", kNow);
  EXPECT_EQ(Count("SELECT count(*) FROM contacts"), contacts);
  ApplySeed(db, "bulk:3:4", kNow);
  ApplySeed(db, "bulk:3:4", kNow);
  EXPECT_EQ(Count("SELECT count(*) FROM contacts"), contacts + 12);
}

TEST(BulkSeed, GroupsOfContactsWithDistinctNumbers) {
  vedra::gwsim::Db db(":memory:");
  vedra::gwsim::CreateSchema(db);
  // 12 groups of 250 make 3000 distinct numbers, and the largest group holds exactly 250.
  ApplySeed(db, "bulk:12:250", kNow);
  EXPECT_EQ(db.Count("SELECT count(*) FROM contact_groups WHERE owner_isdn = ?", {kDemo}), 12);
  EXPECT_EQ(db.Count("SELECT count(DISTINCT member_isdn) FROM contacts"), 3000);
  EXPECT_EQ(db.Count("SELECT max(n) FROM (SELECT count(*) n FROM contacts GROUP BY group_id)"),
            250);
}

TEST(BulkSeed, UnknownOrMalformedSeedsAreRefused) {
  vedra::gwsim::Db db(":memory:");
  vedra::gwsim::CreateSchema(db);
  // Each seed must throw invalid_argument: an unknown name, a missing count, a count that is not a
  // number, a negative count, and bulk:1000:1.
  for (const char* seed : {"demo2", "bulk:3", "bulk:x:3", "bulk:3:-1", "bulk:1000:1"})
    EXPECT_THROW(ApplySeed(db, seed, kNow), std::invalid_argument) << seed;
  // A refused seed leaves no subscriber behind.
  EXPECT_EQ(db.Count("SELECT count(*) FROM subscribers"), 0);
}

}  // namespace
}  // namespace gwtest

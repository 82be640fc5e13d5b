// Contact groups on the server: names unique per subscriber, at most 100, both delete modes.
#include "../core/localdata/gbk_names.h"
#include "ops_fixture.h"

namespace gwtest {
namespace {
// A second subscriber with no groups, used to check that names, the limit and deletions stay
// within one owner.
const std::string kOther = "13900000001";

// Adds that subscriber to the demo seed; Groups and Members count rows in the tables directly
// rather than through the operations under test.
class GroupsTest : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    // This runs after OpsTest::SetUp, because the table must exist first. Without this row,
    // requests signed by kOther would be treated like the unregistered 13700000000 and get
    // 00001776.
    db.Query("INSERT INTO subscribers (user_isdn, password) VALUES (?, 'pw')", {kOther});
  }
  long long Groups(const std::string& owner = kDemo) {
    return Count("SELECT count(*) FROM contact_groups WHERE owner_isdn = ?", {owner});
  }
  long long Members(const std::string& groupId) {
    return Count("SELECT count(*) FROM contacts WHERE group_id = ?", {groupId});
  }
};

// All steps share one database, so the second "球友" finds the first one in place.
TEST_F(GroupsTest, AddGroupResultCodes) {
  const std::string d = kDemo;
  RunSteps({
      {"a new name", "AddGroup", d, d + "|球友", "00000000"},
      {"the same name again", "AddGroup", d, d + "|球友", "00000001"},
      {"a seeded name", "AddGroup", d, d + "|家人", "00000001"},
      {"another subscriber's names do not count", "AddGroup", kOther, kOther + "|家人", "00000000"},
      {"an empty name", "AddGroup", d, d + "|", "00000003"},
      {"a name that would break the record", "AddGroup", d, d + "|a#b", "00000003"},
      {"a number that is not the signer's", "AddGroup", d, kOther + "|x", "00000096"},
      {"a signer who has not signed up", "AddGroup", "13700000000", "13700000000|x", "00001776"},
      {"a field missing", "AddGroup", d, d, "00000096"},
  });
  // The seed gives the demo 5 groups (ListGroups reports a total of 5), and only the first step
  // adds one: 5 + 1 = 6.
  EXPECT_EQ(Groups(), 6);
}

// Names whose characters hold the "|" byte (珅 is AB 7C) are one field of the request and one
// column of the list reply; renaming to one works the same.
TEST_F(GroupsTest, NamesHoldingTheBarByteAreAddedAndListedWhole) {
  const std::vector<std::string> names = gbktest::NamesWithBarBytes(9);
  // kOther starts with no groups, so at most 90 names stay under the 100-group limit.
  ASSERT_LE(names.size(), 90u);
  for (const std::string& name : names) {
    SCOPED_TRACE(vedra::FromGbk(name));
    ASSERT_EQ(RunGbk("AddGroup", kOther, kOther + "|" + name).code, "00000000");
    const std::string id =
        db.Value("SELECT group_id FROM contact_groups WHERE owner_isdn = ? AND group_name = ?",
                 {kOther, name});
    ASSERT_NE(id, "");
    // Filtering by the name itself gives the head 1#1#1#1 (page, size, records sent, total). The
    // record's third column must be the raw GBK bytes, kNow fills the fourth, and the new group
    // has 0 members.
    EXPECT_EQ(TextGbk("ListGroups", kOther, "1|1|" + kOther + "|" + name),
              "00000000|1#1#1#1|" + id + "#" + kOther + "#" + name + "#" + kNow + "#0|");
  }
  const std::string first = GroupId("同学");
  // The demo's 同学 group takes a name that kOther already uses, which works because names are
  // unique only per subscriber.
  ASSERT_EQ(RunGbk("RenameGroup", kDemo, first + "|" + names[0]).code, "00000000");
  EXPECT_EQ(GroupId("同学"), "");
  EXPECT_EQ(db.Value("SELECT group_name FROM contact_groups WHERE group_id = ?", {first}),
            names[0]);
}

// A value stands in a record when it comes back whole from between separators.
TEST(GroupsRecord, WhatFitsInARecord) {
  // Taken together, the cases show the rule: a "#" or "|" byte standing alone refuses a value, a
  // "|" inside a two-byte character does not, and a lead byte at the very end refuses it.
  const struct {
    std::string value;
    bool fits;
  } cases[] = {
      {vedra::ToGbk("和珅"), true},
      {vedra::ToGbk("東方億"), true},
      {"a#b", false},
      {"a|b", false},
      {vedra::ToGbk("和|"), false},  // 和 is BA CD; the "|" after it stands alone
      {"ab\x81", false},             // would take the "|" behind it in a reply
      {"ab\x81\x30", true},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(vedra::gwsim::FitsInRecord(c.value), c.fits) << c.value;
}

TEST_F(GroupsTest, TheHundredAndFirstGroupIsRefused) {
  // Fills up to exactly 100 from the seeded count; 5 seeded groups mean 95 new ones, g5 to g99.
  for (long long n = Groups(); n < 100; ++n)
    ASSERT_EQ(Code("AddGroup", kDemo, std::string(kDemo) + "|g" + std::to_string(n)), "00000000");
  EXPECT_EQ(Code("AddGroup", kDemo, std::string(kDemo) + "|one more"), "00000015");
  // A duplicate name still reports 00000001 when the list is full, so the name check wins over the
  // limit.
  EXPECT_EQ(Code("AddGroup", kDemo, std::string(kDemo) + "|家人"), "00000001");
  // Adding a contact under a group name that does not exist yet meets the same limit, and the
  // count below shows no group was made.
  EXPECT_EQ(Code("AddContactWithGroup", kDemo,
                 "one more|" + std::string(kDemo) + "|13912345678|n||||||||"),
            "00000015");
  EXPECT_EQ(Groups(), 100);
  EXPECT_EQ(Code("AddGroup", kOther, kOther + "|g"), "00000000") << "the limit is per subscriber";
}

TEST_F(GroupsTest, RenameGroup) {
  const std::string d = kDemo;
  // The GroupId calls run while the list is built, before any step, so every id comes from the
  // seeded state.
  RunSteps({
      {"a free name", "RenameGroup", d, GroupId("朋友") + "|好友", "00000000"},
      {"the name of another group", "RenameGroup", d, GroupId("同学") + "|家人", "00000001"},
      {"its own name", "RenameGroup", d, GroupId("同学") + "|同学", "00000000"},
      {"an empty name", "RenameGroup", d, GroupId("同学") + "|", "00000003"},
      {"no such group", "RenameGroup", d, "99999|x", "00000002"},
      {"another subscriber's group", "RenameGroup", kOther, GroupId("同学") + "|x", "00000002"},
  });
  EXPECT_NE(GroupId("好友"), "");
  EXPECT_EQ(GroupId("朋友"), "");
}

TEST_F(GroupsTest, RemoveGroupWithItsContacts) {
  std::string family = GroupId("家人");
  // Data is group|owner|mode|target; mode 1 deletes the group's contacts along with it.
  EXPECT_EQ(Code("RemoveGroup", kDemo, family + "|" + kDemo + "|1|"), "00000000");
  EXPECT_EQ(GroupId("家人"), "");
  EXPECT_EQ(Members(family), 0);
  // The seed holds 37 contacts (ListContacts reports that total), and the family group's 6 go with
  // it: 37 − 6 = 31.
  EXPECT_EQ(Count("SELECT count(*) FROM contacts"), 31);
}

TEST_F(GroupsTest, RemoveGroupMovingItsContactsDropsNumbersTheTargetHas) {
  std::string from = GroupId("同学"), to = GroupId("朋友");
  // One classmate's number is a friend's number too.
  std::string shared =
      db.Value("SELECT member_isdn FROM contacts WHERE group_id = ? LIMIT 1", {to});
  // The classmate with the lowest record_sn gets the same number as a friend.
  db.Query(
      "UPDATE contacts SET member_isdn = ? WHERE record_sn = "
      "(SELECT min(record_sn) FROM contacts WHERE group_id = ?)",
      {shared, from});
  // Mode 0 moves the contacts into the target group given as the fourth field.
  EXPECT_EQ(Code("RemoveGroup", kDemo, from + "|" + kDemo + "|0|" + to), "00000000");
  EXPECT_EQ(GroupId("同学"), "");
  // 8 classmates plus 8 friends, minus the one number the target group already had: 15.
  EXPECT_EQ(Members(to), 8 + 8 - 1);
  EXPECT_EQ(
      Count("SELECT count(*) FROM contacts WHERE group_id = ? AND member_isdn = ?", {to, shared}),
      1);
}

TEST_F(GroupsTest, RemoveGroupRefusals) {
  const std::string d = kDemo;
  std::string g = GroupId("同学");
  ASSERT_EQ(Code("AddGroup", kOther, kOther + "|x"), "00000000");
  std::string foreign = GroupId("x", kOther);
  // Mode 2 and a target equal to the group itself get 00000003; a target that is missing or
  // foreign, and a group of another owner, get 00000002.
  RunSteps({
      {"an unknown mode", "RemoveGroup", d, g + "|" + d + "|2|", "00000003"},
      {"moving into itself", "RemoveGroup", d, g + "|" + d + "|0|" + g, "00000003"},
      {"moving into another subscriber's group", "RemoveGroup", d, g + "|" + d + "|0|" + foreign,
       "00000002"},
      {"moving into no group", "RemoveGroup", d, g + "|" + d + "|0|", "00000002"},
      {"another subscriber's group", "RemoveGroup", d, foreign + "|" + d + "|1|", "00000002"},
  });
  // None of the refused steps moved or deleted anything.
  EXPECT_EQ(Members(g), 8);
  EXPECT_EQ(Groups(kOther), 1);
}

TEST_F(GroupsTest, RemoveAllGroupsTouchesOnlyTheSubscriber) {
  ASSERT_EQ(Code("AddGroup", kOther, kOther + "|x"), "00000000");
  EXPECT_EQ(Code("RemoveAllGroups", kDemo, kDemo), "00000000");
  EXPECT_EQ(Groups(), 0);
  // The demo's contacts go with its groups.
  EXPECT_EQ(Count("SELECT count(*) FROM contacts WHERE owner_isdn = ?", {kDemo}), 0);
  EXPECT_EQ(Groups(kOther), 1);
}

TEST_F(GroupsTest, ListGroupsPagesWithTheTotalInTheHead) {
  const std::string d = kDemo;
  auto family = GroupId("家人"), classmates = GroupId("同学"), friends = GroupId("朋友");
  struct Case {
    std::string data, reply;
  } cases[] = {
      {"1|1|" + d + "|", "00000000|1#1#1#5|" + family + "#" + d + "#家人#" + kNow + "#6|"},
      {"2|2|" + d + "|", "00000000|2#2#2#5|" + classmates + "#" + d + "#同学#" + kNow + "#8|" +
                             friends + "#" + d + "#朋友#" + kNow + "#8|"},
      {"4|2|" + d + "|", "00000000|4#2#0#5|"},
      {"1|1|" + d + "|朋友", "00000000|1#1#1#1|" + friends + "#" + d + "#朋友#" + kNow + "#8|"},
      {"1|1|" + d + "|没有", "00000000|1#1#0#0|"},
      {"0|1|" + d + "|", "00000003|"},
      {"1|x|" + d + "|", "00000003|"},
  };
  // Text cuts the reply down to code|head|records, so the expected strings can be written the way
  // a client reads them.
  for (const auto& c : cases) EXPECT_EQ(Text("ListGroups", d, c.data), c.reply) << c.data;
}

}  // namespace
}  // namespace gwtest

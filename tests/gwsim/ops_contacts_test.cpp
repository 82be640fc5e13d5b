// Contacts on the server: a number once per group, records of exactly 14 columns, filters.
#include "ops_fixture.h"

namespace gwtest {
namespace {
// Tests run the contact operations on the seeded database through OpsTest; SetUp adds a second
// subscriber, kOther, with no groups or contacts, to show that the demo subscriber's records are
// out of its reach. Details builds the ten fields from member_isdn on. The steps check the codes:
// "00000001" for a number its group already has, "00000002" for a missing or foreign group or
// contact, "00000003" for an empty number or a value holding '#'. After the steps the stored row
// is read back. Further tests cover adding with a group name, removal and ListContacts paging and
// filters.
const std::string kOther = "13900000001";
// The ten fields from member_isdn on.
std::string Details(const std::string& number, const std::string& name = "张三") {
  // Ten fields: number, name, remark, sex, email, then home address and phone, company address,
  // phone and fax.
  return number + "|" + name + "|备注|1|zs@example.com|北京|010-1|公司|010-2|010-3";
}

class ContactsTest : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    db.Query("INSERT INTO subscribers (user_isdn, password) VALUES (?, 'pw')", {kOther});
  }
  std::string AnyNumberIn(const std::string& groupId) {
    // LIMIT 1 picks any one of the group's seeded numbers.
    return db.Value("SELECT member_isdn FROM contacts WHERE group_id = ? LIMIT 1", {groupId});
  }
};

TEST_F(ContactsTest, AddContact) {
  const std::string d = kDemo;
  const std::string family = GroupId("家人"), friends = GroupId("朋友");
  const std::string taken = AnyNumberIn(family);
  RunSteps({
      {"a new number", "AddContact", d, family + "|" + d + "|" + Details("13912345678"),
       "00000000"},
      {"the same number in the same group", "AddContact", d,
       family + "|" + d + "|" + Details("13912345678", "李四"), "00000001"},
      {"a seeded number in its group", "AddContact", d, family + "|" + d + "|" + Details(taken),
       "00000001"},
      {"the same number in another group", "AddContact", d,
       friends + "|" + d + "|" + Details("13912345678"), "00000000"},
      {"no such group", "AddContact", d, "99999|" + d + "|" + Details("13912345670"), "00000002"},
      {"another subscriber's group", "AddContact", kOther,
       family + "|" + kOther + "|" + Details("13912345670"), "00000002"},
      {"an empty number", "AddContact", d, family + "|" + d + "|" + Details(""), "00000003"},
      {"a value that would break the record", "AddContact", d,
       family + "|" + d + "|" + Details("13912345670", "a#b"), "00000003"},
  });
  auto rows = db.Query(
      "SELECT owner_isdn, member_name, remark, sex, email, home_addr, home_phone, corp_addr, "
      "corp_phone, corp_fax, record_time FROM contacts WHERE group_id = ? AND member_isdn = ?",
      {family, "13912345678"});
  ASSERT_EQ(rows.size(), 1u);
  // Stored columns are GBK, so they are converted back before comparing; record_time is the kNow
  // passed to the operation.
  EXPECT_EQ(vedra::FromGbk(vedra::gwsim::JoinColumns(rows[0])),
            d + "#张三#备注#1#zs@example.com#北京#010-1#公司#010-2#010-3#" + kNow);
}

TEST_F(ContactsTest, AddContactWithGroupFindsOrCreatesTheGroup) {
  const std::string d = kDemo;
  auto r = Run("AddContactWithGroup", d, "家人|" + d + "|" + Details("13912345678"));
  ASSERT_EQ(r.code, "00000000");
  // The head is record_sn#group_id: the new contact's record and the group it went into.
  auto head = vedra::gwsim::SplitKeepEmpty(r.head.value_or(""), '#');
  ASSERT_EQ(head.size(), 2u);
  EXPECT_EQ(head[1], GroupId("家人"));
  EXPECT_EQ(Count("SELECT count(*) FROM contacts WHERE record_sn = ? AND group_id = ?",
                  {head[0], head[1]}),
            1);

  // A group name not yet in use creates that group; resending the same number to it then gets
  // "00000001".
  r = Run("AddContactWithGroup", d, "新朋友|" + d + "|" + Details("13912345678"));
  ASSERT_EQ(r.code, "00000000");
  head = vedra::gwsim::SplitKeepEmpty(r.head.value_or(""), '#');
  ASSERT_EQ(head.size(), 2u);
  EXPECT_EQ(head[1], GroupId("新朋友"));

  EXPECT_EQ(Code("AddContactWithGroup", d, "新朋友|" + d + "|" + Details("13912345678")),
            "00000001");
  // A refused contact leaves no new group behind.
  EXPECT_EQ(Code("AddContactWithGroup", d, "又一组|" + d + "|" + Details("139", "a#b")),
            "00000003");
  EXPECT_EQ(GroupId("又一组"), "");
}

TEST_F(ContactsTest, EditContact) {
  const std::string d = kDemo;
  const std::string family = GroupId("家人"), friends = GroupId("朋友");
  const std::string sn =
      db.Value("SELECT min(record_sn) FROM contacts WHERE group_id = ?", {family});
  const std::string friendsNumber = AnyNumberIn(friends);
  auto edit = [&](const std::string& record, const std::string& number, const std::string& group) {
    // record_sn, member_isdn, member_name, remark, group_id, then sex to corp_fax.
    return record + "|" + number + "|王五|新备注|" + group + "|2||||||";
  };
  RunSteps({
      {"new values and another group", "EditContact", d, edit(sn, "13612345678", friends),
       "00000000"},
      {"its own number again", "EditContact", d, edit(sn, "13612345678", friends), "00000000"},
      {"a number the group has", "EditContact", d, edit(sn, friendsNumber, friends), "00000001"},
      {"into no group", "EditContact", d, edit(sn, "13612345678", "99999"), "00000002"},
      {"no such contact", "EditContact", d, edit("99999", "13612345678", friends), "00000002"},
      {"another subscriber's contact", "EditContact", kOther, edit(sn, "1", friends), "00000002"},
      {"an empty number", "EditContact", d, edit(sn, "", friends), "00000003"},
  });
  // The row holds the successful edit's values: the refused edits that followed left it unchanged.
  EXPECT_EQ(vedra::FromGbk(vedra::gwsim::JoinColumns(
                db.Query("SELECT group_id, member_isdn, member_name, remark, sex FROM contacts "
                         "WHERE record_sn = ?",
                         {sn})[0])),
            friends + "#13612345678#王五#新备注#2");
}

TEST_F(ContactsTest, RemoveContact) {
  const std::string sn = db.Value("SELECT min(record_sn) FROM contacts");
  // kOther cannot remove the demo's contact, the demo can once, and a second removal finds
  // nothing: 37 seeded contacts minus 1 leaves 36.
  EXPECT_EQ(Code("RemoveContact", kOther, sn), "00000002");
  EXPECT_EQ(Code("RemoveContact", kDemo, sn), "00000000");
  EXPECT_EQ(Code("RemoveContact", kDemo, sn), "00000002");
  EXPECT_EQ(Count("SELECT count(*) FROM contacts"), 36);
}

TEST_F(ContactsTest, ListContactsFiltersAndPages) {
  const std::string d = kDemo;
  const std::string family = GroupId("家人");
  const std::string number = AnyNumberIn(family);
  struct Case {
    std::string data;  // page|size|group_id|isdn||member_isdn||
    std::string head;
    std::size_t records;
  } cases[] = {
      {"1|1||" + d + "||||", "1#1#1#37", 1},
      {"4|10||" + d + "||||", "4#10#7#37", 7},
      {"1|20|" + family + "|" + d + "||||", "1#20#6#6", 6},
      {"1|1||" + d + "||" + number + "||", "1#1#1#1", 1},
      {"1|1|" + family + "|" + d + "||" + number + "||", "1#1#1#1", 1},
      {"1|1|" + GroupId("朋友") + "|" + d + "||" + number + "||", "1#1#0#0", 0},
  };
  for (const auto& c : cases) {
    auto r = Run("ListContacts", d, c.data);
    ASSERT_EQ(r.code, "00000000") << c.data;
    ASSERT_TRUE(r.paging) << c.data;
    // The head is rebuilt from paging and the record count, in the wire order
    // page#size#count#total.
    EXPECT_EQ(std::to_string(r.paging->page) + "#" + std::to_string(r.paging->size) + "#" +
                  std::to_string(r.records.size()) + "#" + std::to_string(r.paging->total),
              c.head)
        << c.data;
    EXPECT_EQ(r.records.size(), c.records) << c.data;
    for (const auto& record : r.records)
      EXPECT_EQ(vedra::gwsim::SplitKeepEmpty(record, '#').size(), 14u) << record;
  }
  EXPECT_EQ(Code("ListContacts", kOther, "1|1|" + family + "|" + kOther + "||||"), "00000000");
  // Listing another subscriber's group succeeds with total 0 rather than being refused.
  EXPECT_EQ(Run("ListContacts", kOther, "1|1|" + family + "|" + kOther + "||||").paging->total, 0)
      << "another subscriber sees none of the demo's contacts";
}

}  // namespace
}  // namespace gwtest

// The twelve operations as callers see them: argument counting, reply shapes, filters, orders,
// column widths and failure texts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "localdata/gbk_names.h"
#include "localdata/store_fixture.h"

using namespace vedra;

namespace {

// One row per operation: its code, how many "|"-separated arguments it takes, and whether it
// answers with records (query) or with the bare success code.
struct OpCount {
  std::uint32_t code;
  int count;
  bool query;
};
const OpCount kOps[] = {
    {localop::kInsertUser, 24, false},    {localop::kQueryUser, 4, true},
    {localop::kUpdateUser, 24, false},    {localop::kDeleteUser, 1, false},
    {localop::kInsertGroup, 5, false},    {localop::kQueryGroup, 3, true},
    {localop::kUpdateGroup, 5, false},    {localop::kDeleteGroup, 2, false},
    {localop::kInsertContact, 14, false}, {localop::kQueryContact, 4, true},
    {localop::kUpdateContact, 14, false}, {localop::kDeleteContact, 4, false},
};

// `items` arguments, each "x".
std::string Args(int items) {
  // Args(3) is "x|x|x" and Args(1) is "x". Args(0) is the empty string, which the store still
  // reads as one empty argument.
  std::string s;
  for (int i = 0; i < items; ++i) s += i ? "|x" : "x";
  return s;
}

}  // namespace

TEST_F(LocalStoreTest, EachOperationCountsItsArgumentsAndAnswersInItsShape) {
  for (const OpCount& op : kOps) {
    SCOPED_TRACE(testing::Message() << std::hex << op.code);
    // Taken before the refused calls, so the test can show that a wrong count changes nothing in
    // any table.
    const std::string before = Snapshot();
    EXPECT_EQ(Op(op.code, Args(op.count + 1)), "参数错误");
    // Skipped for one-argument operations: Args(0) is "", which is one empty argument, so it would
    // be the right count and not one too few.
    if (op.count > 1) {
      EXPECT_EQ(Op(op.code, Args(op.count - 1)), "参数错误");
    }
    EXPECT_EQ(Snapshot(), before);

    const std::string reply = Op(op.code, Args(op.count));
    if (!op.query) {
      EXPECT_EQ(reply, "00000000");
      continue;
    }
    // A query reply is the success code, the record count and the records, each ended by "|".
    // SplitFields drops the empty item after the last bar, so with no records "00000000|0|" gives
    // two fields and a count of 0 = 2 - 2.
    const Strings fields = SplitFields(reply);
    ASSERT_GE(fields.size(), 2u) << reply;
    EXPECT_EQ(fields[0], "00000000");
    EXPECT_EQ(fields[1], std::to_string(fields.size() - 2));
    EXPECT_EQ(reply.back(), '|');
  }
}

TEST_F(LocalStoreTest, AnArgumentHoldingABarIsOneArgumentTooMany) {
  // The argument count is one more than the number of bars, a trailing empty item included: this
  // text has five bars, so six arguments against InsertGroup's five. For DeleteUser, "" is one
  // empty argument and "|" is two against its one.
  EXPECT_EQ(Op(localop::kInsertGroup, "g1|138|a|b||"), "参数错误");
  EXPECT_EQ(Op(localop::kDeleteUser, ""), "00000000");  // one empty argument
  EXPECT_EQ(Op(localop::kDeleteUser, "|"), "参数错误");
}

// The "|" byte inside a character (珅 is AB 7C) is part of the name, not a separator: the names
// are stored, found by name and listed whole, in groups and contacts alike.
TEST_F(LocalStoreTest, NamesWhoseCharactersHoldTheBarByteAreStoredWhole) {
  // The names are GBK bytes, so they go through Raw, and the trace converts them with FromGbk.
  // Each round uses its own group id "g<i>" and contact serial <i> under owner 139.
  const Strings names = gbktest::NamesWithBarBytes();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string id = std::to_string(i);
    SCOPED_TRACE(FromGbk(name));
    ASSERT_EQ(Raw(localop::kInsertGroup, "g" + id + "|139|" + name + "|t|0"), "00000000");
    // Filtering by the name alone must find exactly this group, and the listing must hold the
    // name's bytes whole between the "#" column separators.
    EXPECT_EQ(Raw(localop::kQueryGroup, "139||" + name),
              "00000000|1|g" + id + "#139#" + name + "#t#0|");
    ASSERT_EQ(Raw(localop::kInsertContact,
                  id + "|g" + id + "|139|139000|" + name + "|" + name + "|t|1|e|ha|hp|ca|cp|cf"),
              "00000000");
    // The next name replaces this one; an empty argument after it leaves its column as it was.
    const std::string& next = names[(i + 1) % names.size()];
    // Thirteen bars make fourteen arguments: the serial, three empty ones, the new name fifth,
    // then nine empty ones. The sixth column, which also held the old name, keeps it.
    ASSERT_EQ(Raw(localop::kUpdateContact, id + "||||" + next + "|||||||||"), "00000000");
    EXPECT_EQ(Raw(localop::kQueryContact, "139|||" + id), "00000000|1|" + id + "#g" + id +
                                                              "#139#139000#" + next + "#" + name +
                                                              "#t#1#e#ha#hp#ca#cp#cf|");
  }
  // All groups of owner 139 come in the order they were inserted, so group i carries names[i] in
  // its name column, index 2.
  const auto groups = Records(Raw(localop::kQueryGroup, "139||"));
  ASSERT_EQ(groups.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(groups[i][2], names[i]);
}

// A byte that cannot start a whole character where it stands. At the end of the argument string
// it is kept as it is; before a "|" it takes that "|" as its second byte, so the arguments come
// one short and are refused, and nothing is stored.
TEST_F(LocalStoreTest, ALoneLeadByteNeverShiftsTheArguments) {
  // The lead byte 0x81 takes the bar after it, so the text reads as g1, 139, a\x81|t and 0. That
  // is four arguments against five.
  EXPECT_EQ(Raw(localop::kInsertGroup, "g1|139|a\x81|t|0"), Text("参数错误"));
  EXPECT_EQ(Raw(localop::kQueryGroup, "139||"), "00000000|0|");
  // Here the lead byte ends the string, so there are five arguments, and the byte is stored as the
  // last byte of the fifth column.
  EXPECT_EQ(Raw(localop::kInsertGroup, "g1|139|a|t|0\x81"), "00000000");
  EXPECT_EQ(Raw(localop::kQueryGroup, "139||"), "00000000|1|g1#139#a#t#0\x81|");
}

TEST_F(LocalStoreTest, QueryRepliesCountAndListTheirRecords) {
  // Only id, owner and name are given. The listing shows the group's other two columns as "t" and
  // "0", and an empty name as nothing between two "#".
  AddGroup("g1", "138", "家人");
  AddGroup("g2", "138", "");
  EXPECT_EQ(Op(localop::kQueryGroup, "138||"), "00000000|2|g1#138#家人#t#0|g2#138##t#0|");
  // A filter that matches nothing still answers with the success code and a count of 0.
  EXPECT_EQ(Op(localop::kQueryGroup, "138|g3|"), "00000000|0|");
}

TEST_F(LocalStoreTest, AUserRecordListsMosaveAndMtsaveLast) {
  // Each value is its column's name, in the order InsertUser takes them.
  ASSERT_EQ(Op(localop::kInsertUser,
               "user_isdn|user_name|email|link_phone|record_time|trans_flag_isdn|trans_flag_email|"
               "user_type|recent_login|login_mac|heart_time|signature|mosave|mtsave|user_pwd|"
               "user_flag|Mainform_width|Mainform_height|Mainform_top|Mainform_left|Msgnew_width|"
               "Msgnew_height|Msgnew_top|Msgnew_left"),
            "00000000");
  // Queried by number alone. The reply puts mosave and mtsave, the 13th and 14th insert arguments,
  // after Msgnew_left, so every column after them moves up two places.
  const auto records = Records(Op(localop::kQueryUser, "user_isdn|||"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(
      records[0],
      (Strings{
          "user_isdn",       "user_name",        "email",         "link_phone",   "record_time",
          "trans_flag_isdn", "trans_flag_email", "user_type",     "recent_login", "login_mac",
          "heart_time",      "signature",        "user_pwd",      "user_flag",    "Mainform_width",
          "Mainform_height", "Mainform_top",     "Mainform_left", "Msgnew_width", "Msgnew_height",
          "Msgnew_top",      "Msgnew_left",      "mosave",        "mtsave"}));
}

// The query arguments are number, user_flag, Mainform_width and a fourth column; an empty one does
// not filter.
TEST_F(LocalStoreTest, QueryFiltersAreExactEqualitiesOfTheGivenArguments) {
  // user_isdn, ..., user_pwd, user_flag, Mainform_width, ..., Msgnew_width, ...
  for (const char* user : {"138|||||||||||||||1|800|||||||", "139|||||||||||||||2|800|||||||",
                           "137|||||||||||||||1||||||||", "Abc|||||||||||||||||||||||"})
    ASSERT_EQ(Op(localop::kInsertUser, user), "00000000");
  // Each case lists the numbers expected, in stored order. The "-" listed first with no filters is
  // the record the table already holds, as the final Snapshot of
  // AFailedOperationAnswersItsFailureText shows. "abc" and "138 " find nothing: matching is exact
  // and case-sensitive, with no trimming.
  const struct {
    const char* args;
    Strings numbers;
  } users[] = {
      {"138|||", {"138"}},
      {"|1||", {"138", "137"}},
      {"|1|800|", {"138"}},
      {"||800|", {"138", "139"}},
      {"|||", {"-", "138", "139", "137", "Abc"}},
      {"abc|||", {}},
      {"138 |||", {}},
      {"138|2||", {}},
      {"|||800", {}},
  };
  for (const auto& c : users)
    EXPECT_EQ(Column(localop::kQueryUser, c.args, 0), c.numbers) << c.args;

  // Group filters are owner, id and name. "Friends" and "friends" are different names, and owner
  // 138 with id g3 finds nothing because g3 belongs to 139.
  AddGroup("g1", "138", "Friends");
  AddGroup("g2", "138", "friends");
  AddGroup("g3", "139", "friends");
  const struct {
    const char* args;
    Strings ids;
  } groups[] = {
      {"138||friends", {"g2"}}, {"138||Friends", {"g1"}},    {"138|g3|", {}},
      {"|g3|", {"g3"}},         {"||friends", {"g2", "g3"}}, {"||", {"-", "g1", "g2", "g3"}},
  };
  for (const auto& c : groups) EXPECT_EQ(Column(localop::kQueryGroup, c.args, 0), c.ids) << c.args;
}

TEST_F(LocalStoreTest, TwoSubscribersNeverSeeEachOthersRecords) {
  // Both owners get a group with the same id g1, and a contact whose serial ends in the owner's
  // last digit, c1 or c2.
  for (const char* owner : {"13800000001", "13800000002"}) {
    AddGroup("g1", owner, "同事");
    AddContact(std::string("c") + owner[10], "g1", owner, "13900000000");
  }
  // Column index 1 of a group is its owner. Contact query arguments are owner, group, member
  // number and serial.
  EXPECT_EQ(Column(localop::kQueryGroup, "13800000001||", 1), Strings{"13800000001"});
  EXPECT_EQ(Column(localop::kQueryContact, "13800000002|g1||", 0), Strings{"c2"});
  EXPECT_EQ(Column(localop::kQueryContact, "13800000001||13900000000|", 0), Strings{"c1"});
  // Serial c2 exists, but only under the other owner.
  EXPECT_EQ(Column(localop::kQueryContact, "13800000001|||c2", 0), Strings{});

  // An owner with every other argument empty removes all of that owner's groups and contacts, and
  // only those.
  EXPECT_EQ(Op(localop::kDeleteGroup, "13800000001|"), "00000000");
  EXPECT_EQ(Op(localop::kDeleteContact, "13800000001|||"), "00000000");
  // AllGroups lists id:owner:name and AllContacts lists serial:group:member.
  EXPECT_EQ(AllGroups(), Strings{"g1:13800000002:同事"});
  EXPECT_EQ(AllContacts(), Strings{"c2:g1:13900000000"});
}

TEST_F(LocalStoreTest, ContactsComeByNameInGbkOrderAndGroupsAsStored) {
  const std::pair<const char*, const char*> contacts[] = {
      {"1", "张三"}, {"2", "李四"},  {"3", "王五"}, {"4", "阿姨"},
      {"5", "Bob"},  {"6", "alice"}, {"7", "李四"}, {"8", ""},
  };
  // Each contact is in group g1 of owner 138 with member number 139, so only the name decides the
  // order.
  for (auto [sn, name] : contacts) AddContact(sn, "g1", "138", "139", name);
  // ASCII by byte value, then first-level characters in pinyin order; equal names as stored.
  const Strings byName{"8", "5", "6", "4", "2", "7", "3", "1"};
  // The same order holds whichever filters are given, and again after the store is reopened.
  EXPECT_EQ(Column(localop::kQueryContact, "138|g1||", 0), byName);
  EXPECT_EQ(Column(localop::kQueryContact, "138|||", 0), byName);
  Reopen();
  EXPECT_EQ(Column(localop::kQueryContact, "138|g1|139|", 0), byName);

  // Groups are listed in insertion order b, c, a, not sorted by id.
  for (const char* id : {"b", "c", "a"}) AddGroup(id, "138", "z");
  EXPECT_EQ(Column(localop::kQueryGroup, "138||", 0), (Strings{"b", "c", "a"}));
}

TEST_F(LocalStoreTest, AValueWithAQuoteIsStoredAndFoundLikeAnyOther) {
  // Quotes in the group id and in the names are stored and found by exact equality.
  AddGroup("g'1", "138", "O'Brien");
  AddContact("1", "g'1", "138", "139", "O'Brien");
  EXPECT_EQ(Column(localop::kQueryGroup, "138||O'Brien", 0), Strings{"g'1"});
  EXPECT_EQ(Column(localop::kQueryContact, "138|g'1||", 4), Strings{"O'Brien"});
  // Nor does a quote widen a filter or a delete.
  EXPECT_EQ(Column(localop::kQueryGroup, "138||' or '1'='1", 0), Strings{});
  // A serial holding quotes matches no record, so nothing is deleted.
  EXPECT_EQ(Op(localop::kDeleteContact, "138|1' or '1'='1||"), "00000000");
  // The update then moves contact 1 to group g2 with a name that holds a quote, and the contact is
  // still there afterwards.
  EXPECT_EQ(Op(localop::kUpdateContact, "1|g2|||D'Arcy|||||||||"), "00000000");
  EXPECT_EQ(AllContacts(), Strings{"1:g2:139"});
  EXPECT_EQ(Column(localop::kQueryContact, "138|||1", 4), Strings{"D'Arcy"});
}

// The name column holds 20 GBK bytes, two per Chinese character. Twelve characters keep ten. "a"
// and ten characters are 21 bytes, and cutting at 20 would split the tenth, so nine are kept.
// After seventeen letters, the four-byte character would end at byte 21 and is dropped whole.
TEST_F(LocalStoreTest, AValueLongerThanItsColumnIsCutAtAWholeCharacter) {
  const struct {
    const char* what;
    std::string value;
    std::string stored;
  } cases[] = {
      {"12 Chinese characters", "一二三四五六七八九十百千", "一二三四五六七八九十"},
      {"odd byte boundary", "a一二三四五六七八九十", "a一二三四五六七八九"},
      {"ASCII", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      {"exactly the width", "一二三四五六七八九十", "一二三四五六七八九十"},
      {"four-byte character at the edge", "abcdefghijklmnopq𠀀", "abcdefghijklmnopq"},
  };
  int sn = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = std::to_string(++sn);
    AddContact(id, "g1", "138", "139", c.value);
    EXPECT_EQ(Column(localop::kQueryContact, "138|||" + id, 4), Strings{c.stored});
    // The 13th argument, "x" followed by the value, lands in column index 12. The stored value
    // must fit in 20 GBK bytes and read back without the UTF-8 replacement character.
    EXPECT_EQ(Op(localop::kUpdateContact, id + "||||||||||||x" + c.value + "|"), "00000000");
    const std::string updated = Column(localop::kQueryContact, "138|||" + id, 12).at(0);
    EXPECT_LE(ToGbk(updated).size(), 20u);
    EXPECT_EQ(updated.find("\xEF\xBF\xBD"), std::string::npos) << updated;  // no half character
  }
  // The signature holds 100 bytes: 50 Chinese characters.
  std::string signature;
  // Sixty characters are 120 GBK bytes; a 100-byte limit keeps fifty, which read back as the first
  // 150 bytes of the UTF-8 text, at three bytes per character. The signature is the 12th argument,
  // column index 11.
  for (int i = 0; i < 60; ++i) signature += "签";
  ASSERT_EQ(Op(localop::kInsertUser, "138|||||||||||" + signature + "||||||||||||"), "00000000");
  EXPECT_EQ(Column(localop::kQueryUser, "138|||", 11), Strings{signature.substr(0, 50 * 3)});
}

// The work of an operation fails (here: its table is gone from the file); the reply is the
// operation's failure text and nothing is changed.
TEST_F(LocalStoreTest, AFailedOperationAnswersItsFailureText) {
  // Each case names the store file, the table inside it, the operation with a correct argument
  // count and the expected text. The Contacts operations answer with two texts that differ from
  // the others.
  const struct {
    const char* file;
    const char* table;
    std::uint32_t code;
    const char* args;
    const char* text;
  } cases[] = {
      {"Users", "Users_DS", localop::kInsertUser, "|||||||||||||||||||||||", "操作异常"},
      {"Users", "Users_DS", localop::kQueryUser, "138|||", "操作异常"},
      {"Users", "Users_DS", localop::kUpdateUser, "138|||||||||||||||||||||||", "操作异常"},
      {"Users", "Users_DS", localop::kDeleteUser, "138", "操作异常"},
      {"Groups", "Groups_DS", localop::kInsertGroup, "g|138|||", "操作异常"},
      {"Groups", "Groups_DS", localop::kQueryGroup, "138||", "操作异常"},
      {"Groups", "Groups_DS", localop::kUpdateGroup, "g||||", "操作异常"},
      {"Groups", "Groups_DS", localop::kDeleteGroup, "138|", "操作异常"},
      {"Contacts", "Contacts_DS", localop::kInsertContact, "|||||||||||||", "操作错误"},
      {"Contacts", "Contacts_DS", localop::kQueryContact, "138|||", "操作错误"},
      {"Contacts", "Contacts_DS", localop::kUpdateContact, "1|||||||||||||", "操作出错"},
      {"Contacts", "Contacts_DS", localop::kDeleteContact, "138|||", "操作出错"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    sqlite3* db = nullptr;
    // A second connection to the store's file renames the table, so the operation's statement
    // finds no such table.
    ASSERT_EQ(sqlite3_open(File(c.file).c_str(), &db), SQLITE_OK);
    const std::string rename = std::string("ALTER TABLE ") + c.table + " RENAME TO gone";
    ASSERT_EQ(sqlite3_exec(db, rename.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Op(c.code, c.args), c.text);
    // The table is renamed back before the next case, so that only this operation fails and the
    // Snapshot below can read all three tables.
    const std::string back = std::string("ALTER TABLE gone RENAME TO ") + c.table;
    ASSERT_EQ(sqlite3_exec(db, back.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // A code outside the operation table answers with the general failure text.
  EXPECT_EQ(Op(0x126C0000, ""), "操作异常");  // no such operation
  // Afterwards each table still holds only its one record of "-" in every column (24, 5 and 14 of
  // them), so no failed insert or update left anything behind.
  EXPECT_EQ(Snapshot(),
            "00000000|1|-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-|"
            "00000000|1|-#-#-#-#-|00000000|1|-#-#-#-#-#-#-#-#-#-#-#-#-#-|");
}

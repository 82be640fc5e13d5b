// Updates set only what they are given; deletes remove exactly their pattern.
#include <gtest/gtest.h>

#include "localdata/store_fixture.h"

using namespace vedra;

// The arguments are the serial, then the thirteen columns after it. An empty argument leaves its
// column as it is, and contact 2 must stay in g1 through every case.
TEST_F(LocalStoreTest, UpdateContactSetsOnlyTheGivenColumnsOfTheFirstMatch) {
  AddContact("1", "g1", "138", "139", "Ann", "old");
  AddContact("2", "g1", "138", "137", "Bob", "old");
  const struct {
    const char* what;
    const char* args;
    Strings contact1;  // record 1 afterwards
  } cases[] = {
      {"move",
       "1|g2||||||||||||",
       {"1", "g2", "138", "139", "Ann", "old", "t", "1", "e", "ha", "hp", "ca", "cp", "cf"}},
      {"all columns",
       "1|g3|138|131|Cy|new|t2|2|e2|ha2|hp2|ca2|cp2|cf2",
       {"1", "g3", "138", "131", "Cy", "new", "t2", "2", "e2", "ha2", "hp2", "ca2", "cp2", "cf2"}},
      {"an update cannot empty a column",
       "1|||||||||||||",
       {"1", "g3", "138", "131", "Cy", "new", "t2", "2", "e2", "ha2", "hp2", "ca2", "cp2", "cf2"}},
      {"no such serial",
       "9|g9|||||||||||x|",
       {"1", "g3", "138", "131", "Cy", "new", "t2", "2", "e2", "ha2", "hp2", "ca2", "cp2", "cf2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Op(localop::kUpdateContact, c.args), "00000000");
    // The cases run in order on the same record, so each expected record starts from the one
    // before it.
    EXPECT_EQ(Records(Op(localop::kQueryContact, "138|||1")).at(0), c.contact1);
    EXPECT_EQ(Column(localop::kQueryContact, "138|||2", 1), Strings{"g1"});
  }

  // Two records with one serial: only the first, in the table's order, changes.
  AddContact("5", "g1", "138", "139", "Zed");
  AddContact("5", "g1", "138", "139", "Amy");
  EXPECT_EQ(Op(localop::kUpdateContact, "5|g4||||||||||||"), "00000000");
  EXPECT_EQ(Column(localop::kQueryContact, "138|||5", 1), (Strings{"g4", "g1"}));
}

TEST_F(LocalStoreTest, UpdateGroupMatchesTheIdWhateverTheOwner) {
  AddGroup("g1", "138", "a");
  AddGroup("g1", "139", "b");
  // Only id, name and last column are given. Of the two groups with id g1, only owner 138's,
  // stored first, is renamed, and its last column becomes 9.
  EXPECT_EQ(Op(localop::kUpdateGroup, "g1||renamed||9"), "00000000");
  EXPECT_EQ(AllGroups(), (Strings{"g1:138:renamed", "g1:139:b"}));
  EXPECT_EQ(Column(localop::kQueryGroup, "138||", 4), Strings{"9"});
}

TEST_F(LocalStoreTest, UpdateUserKeepsUnsetColumnsAndEmptiesTheSignatureOnlyOnRequest) {
  // user_isdn, user_name, ..., signature (11), ..., user_pwd (14), user_flag (15), ...
  ASSERT_EQ(Op(localop::kInsertUser, "138|Ann||||||||||sig|||pw|1||||||||"), "00000000");
  // The cases run in order on user 138. An empty argument keeps the signature, the single byte
  // \x1C empties it, and two such bytes are stored as they are. Once the signature is emptied, an
  // empty argument keeps it empty.
  const struct {
    std::string signature;  // the argument
    const char* stored;     // afterwards
  } cases[] = {
      {"", "sig"}, {"new", "new"},   {"\x1C", ""},
      {"", ""},    {"back", "back"}, {"\x1C\x1C", "\x1C\x1C"},  // only the single character empties
  };
  for (const auto& c : cases) {
    // The signature is the 12th of 24 arguments.
    EXPECT_EQ(Op(localop::kUpdateUser, "138|||||||||||" + c.signature + "||||||||||||"),
              "00000000");
    // The name and the password (column index 12, once mosave and mtsave are listed last) stay as
    // inserted.
    const auto user = Records(Op(localop::kQueryUser, "138|||")).at(0);
    EXPECT_EQ(user[11], c.stored) << c.signature;
    EXPECT_EQ(user[1], "Ann");
    EXPECT_EQ(user[12], "pw");
  }
  // The password change and the window geometry at close, as the shell writes them.
  EXPECT_EQ(Op(localop::kUpdateUser, "138||||||||||||||new-pw|||||||||"), "00000000");
  // Arguments 17 to 20 are Mainform_width, height, top and left.
  EXPECT_EQ(Op(localop::kUpdateUser, "138||||||||||||||||800|600|10|20||||"), "00000000");
  EXPECT_EQ(Records(Op(localop::kQueryUser, "138|||")).at(0),
            (Strings{"138",    "Ann", "",    "",    "",   "",   "", "", "", "", "", "\x1C\x1C",
                     "new-pw", "1",   "800", "600", "10", "20", "", "", "", "", "", ""}));

  // An update for a number with no record neither changes nor adds anything.
  const std::string before = Snapshot();
  EXPECT_EQ(Op(localop::kUpdateUser, "139|x||||||||||||||||||||||"), "00000000");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(LocalStoreTest, DeleteContactRemovesExactlyItsPattern) {
  // owner 138: group g1 holds 1 and its duplicates 2, 3 (same number); g2 holds 4 (same number)
  // and 5. Owner 139 holds 6 in g1 with the same number and serial 1's twin 7.
  const auto fill = [&] {
    AddContact("1", "g1", "138", "139");
    AddContact("2", "g1", "138", "139");
    AddContact("3", "g1", "138", "139");
    AddContact("4", "g2", "138", "139");
    AddContact("5", "g2", "138", "137");
    AddContact("6", "g1", "139", "139");
    AddContact("1", "g1", "139", "136");
  };
  // Only four argument patterns delete: owner alone, owner and serial, owner and group, or all
  // four. Owner 139's records survive every case.
  const struct {
    const char* args;  // owner, serial, group, member
    Strings left;      // serials, by owner 138 then 139
  } cases[] = {
      {"138|||", {"6", "1"}},
      {"138|1||", {"2", "3", "4", "5", "6", "1"}},
      {"138||g1|", {"4", "5", "6", "1"}},
      {"138|1|g1|139", {"1", "4", "5", "6", "1"}},
      // Any other combination removes nothing.
      {"|1||", {"1", "2", "3", "4", "5", "6", "1"}},
      {"|||", {"1", "2", "3", "4", "5", "6", "1"}},
      {"138|||139", {"1", "2", "3", "4", "5", "6", "1"}},
      {"138|1|g1|", {"1", "2", "3", "4", "5", "6", "1"}},
      {"138||g1|139", {"1", "2", "3", "4", "5", "6", "1"}},
      {"138|1||139", {"1", "2", "3", "4", "5", "6", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The store is released before its Contacts file is deleted and reopened, so each case fills a
    // fresh table.
    store.reset();
    std::filesystem::remove(File("Contacts"));
    Reopen();
    fill();
    EXPECT_EQ(Op(localop::kDeleteContact, c.args), "00000000");
    // Survivors are listed for owner 138, then those of 139 are appended.
    Strings left = Column(localop::kQueryContact, "138|||", 0);
    for (const auto& sn : Column(localop::kQueryContact, "139|||", 0)) left.push_back(sn);
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(LocalStoreTest, DeleteGroupNeedsAnOwnerAndDeleteUserItsNumber) {
  AddGroup("g1", "138", "a");
  AddGroup("g2", "138", "b");
  AddGroup("g1", "139", "c");
  // Without an owner, DeleteGroup deletes nothing, whatever the id.
  EXPECT_EQ(Op(localop::kDeleteGroup, "|g1"), "00000000");
  EXPECT_EQ(Op(localop::kDeleteGroup, "|"), "00000000");
  EXPECT_EQ(AllGroups().size(), 3u);
  EXPECT_EQ(Op(localop::kDeleteGroup, "138|g1"), "00000000");
  EXPECT_EQ(AllGroups(), (Strings{"g2:138:b", "g1:139:c"}));
  EXPECT_EQ(Op(localop::kDeleteGroup, "138|"), "00000000");
  EXPECT_EQ(AllGroups(), Strings{"g1:139:c"});

  // Four users are inserted: 138 twice, an empty number, and 139.
  for (const char* user : {"138", "", "138", "139"})
    ASSERT_EQ(Op(localop::kInsertUser, std::string(user) + "|||||||||||||||||||||||"), "00000000");
  EXPECT_EQ(Op(localop::kDeleteUser, "138"), "00000000");  // both records of the number
  // The "-" record the table already holds is listed first, and deleting the empty number leaves
  // it in place.
  EXPECT_EQ(Column(localop::kQueryUser, "|||", 0), (Strings{"-", "", "139"}));
  EXPECT_EQ(Op(localop::kDeleteUser, ""), "00000000");  // an empty number is a number too
  EXPECT_EQ(Column(localop::kQueryUser, "|||", 0), (Strings{"-", "139"}));
}

TEST_F(LocalStoreTest, InsertsMakeNoDuplicateCheck) {
  AddGroup("g1", "138", "a");
  AddGroup("g1", "138", "a");
  // Inserting the same group twice stores two records.
  EXPECT_EQ(Column(localop::kQueryGroup, "138|g1|", 0), (Strings{"g1", "g1"}));
}

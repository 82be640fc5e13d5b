// The local-store mirror of notification 1048.
#include <gtest/gtest.h>

#include "localdata/gbk_names.h"
#include "localdata/local_mirror.h"
#include "localdata/store_fixture.h"

using namespace vedra;

namespace {

class LocalMirrorTest : public LocalStoreTest {
 protected:
  LocalMirrorTest() { Fill(); }
  void Fill() {
    AddGroup("g1", "138", "家人");
    AddGroup("g2", "138", "同事");
    AddGroup("g9", "139", "家人");
    AddContact("1", "g1", "138", "13900000001", "Ann");
    AddContact("2", "g1", "138", "13900000002", "Bob");
    AddContact("3", "g2", "138", "13900000001", "Ann2");  // Ann's number again, in g2
    AddContact("4", "g9", "139", "13900000001", "Zoe");   // another subscriber's
  }
  // Mirrors for the signed-in subscriber 138; texts in UTF-8.
  std::string Mirror(const std::string& operation, const std::string& values) {
    return FromGbk(MirrorLocalChange(*store, "138", operation, ToGbk(values)));
  }
};

const Strings kGroups{"g1:138:家人", "g2:138:同事", "g9:139:家人"};
const Strings kContacts{"1:g1:13900000001", "3:g2:13900000001", "2:g1:13900000002",
                        "4:g9:13900000001"};

}  // namespace

TEST_F(LocalMirrorTest, EachOperationRepeatsTheChangeInTheStore) {
  const struct {
    const char* operation;
    const char* values;
    Strings groups;
    Strings contacts;
  } cases[] = {
      {"GroupAdd",
       "g3|138|朋友|t|0|",
       {"g1:138:家人", "g2:138:同事", "g9:139:家人", "g3:138:朋友"},
       kContacts},
      {"GroupEdit", "g1|138|亲人|t|2|", {"g1:138:亲人", "g2:138:同事", "g9:139:家人"}, kContacts},
      {"GroupDel", "g1|", {"g2:138:同事", "g9:139:家人"}, kContacts},
      {"GroupDelA", "g1", {"g2:138:同事", "g9:139:家人"}, {"3:g2:13900000001", "4:g9:13900000001"}},
      // Ann's number already was in g2: the moved record stays, the one that was there goes.
      {"GroupDelT",
       "g1|g2|",
       {"g2:138:同事", "g9:139:家人"},
       {"1:g2:13900000001", "2:g2:13900000002", "4:g9:13900000001"}},
      {"ContactGEdit",
       "1|g2|",
       kGroups,
       {"1:g2:13900000001", "2:g1:13900000002", "4:g9:13900000001"}},
      {"ContactAdd",
       "8|g2|138|13900000008|Dan||t|1|e|ha|hp|ca|cp|cf|",
       kGroups,
       {"1:g1:13900000001", "3:g2:13900000001", "2:g1:13900000002", "8:g2:13900000008",
        "4:g9:13900000001"}},
      // Bob takes Ann's number in g1: Ann's record there is dropped.
      {"ContactEdit",
       "2|g1|138|13900000001|Bob||||||||||",
       kGroups,
       {"3:g2:13900000001", "2:g1:13900000001", "4:g9:13900000001"}},
      {"ContactDel", "2|", kGroups, {"1:g1:13900000001", "3:g2:13900000001", "4:g9:13900000001"}},
      {"NoSuchOperation", "g1|", kGroups, kContacts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    store.reset();
    for (const char* f : {"Groups", "Contacts"}) std::filesystem::remove(File(f));
    Reopen();
    Fill();

    EXPECT_EQ(Mirror(c.operation, c.values), "");
    EXPECT_EQ(AllGroups(), c.groups);
    EXPECT_EQ(AllContacts(), c.contacts);
  }
}

// An edit naming the whole contact (serial, group, owner, number) is the record as the gateway
// holds it after the change: a column it leaves empty was emptied by the user and is emptied
// here too, also after the program starts again; an empty record_time keeps the stored time.
// An edit that lacks one of the four changes only the columns it gives.
TEST_F(LocalMirrorTest, ContactEditOfAWholeRecordEmptiesWhatItLeavesEmpty) {
  const struct {
    const char* values;
    Strings record;
  } cases[] = {
      {"1|g1|138|13900000001|Anna||||||||||",
       {"1", "g1", "138", "13900000001", "Anna", "", "t", "", "", "", "", "", "", ""}},
      {"1|g1|138|13900000001|Anna|r2|t2|2|e2|||||cf2|",
       {"1", "g1", "138", "13900000001", "Anna", "r2", "t2", "2", "e2", "", "", "", "", "cf2"}},
      // moved to g2 where Ann2 has the number: Ann2's record goes
      {"1|g2|138|13900000001|Ann|r||1|e|ha|hp|ca|cp|cf|",
       {"1", "g2", "138", "13900000001", "Ann", "r", "t", "1", "e", "ha", "hp", "ca", "cp", "cf"}},
      {"1||||Anna||||||||||",
       {"1", "g1", "138", "13900000001", "Anna", "r", "t", "1", "e", "ha", "hp", "ca", "cp", "cf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    store.reset();
    for (const char* f : {"Groups", "Contacts"}) std::filesystem::remove(File(f));
    Reopen();
    Fill();
    EXPECT_EQ(Mirror("ContactEdit", c.values), "");
    Reopen();  // the next start
    EXPECT_EQ(Records(Op(localop::kQueryContact, "138|||1")).at(0), c.record);
    EXPECT_EQ(AllContacts().size(),
              std::string(c.values).find("g2") != std::string::npos ? 3u : 4u);
  }
}

// An edit without a group or a number changes the columns it gives and keeps the contact: the
// duplicate clean-up after it would otherwise match on the serial alone.
TEST_F(LocalMirrorTest, ContactEditWithoutGroupOrNumberKeepsTheEditedContact) {
  // serial, group, owner, number; the name; the other nine columns empty
  for (std::string head : {"1|||", "1|g1||", "1||138|13900000001"}) {
    const std::string values = head + "|Anny" + std::string(10, '|');
    SCOPED_TRACE(values);
    EXPECT_EQ(Mirror("ContactEdit", values), "");
    // all four still there, Ann now listed by her new name after Ann2
    EXPECT_EQ(AllContacts(), (Strings{"3:g2:13900000001", "1:g1:13900000001", "2:g1:13900000002",
                                      "4:g9:13900000001"}));
    EXPECT_EQ(Records(Op(localop::kQueryContact, "138|||1")).at(0).at(4), "Anny");
  }
}

TEST_F(LocalMirrorTest, MovingTwoRecordsOfOneNumberKeepsOneOfThem) {
  AddContact("5", "g1", "138", "13900000001", "Amy");  // Ann's number twice in g1, once in g2
  EXPECT_EQ(Mirror("GroupDelT", "g1|g2|"), "");
  EXPECT_EQ(AllContacts(), (Strings{"5:g2:13900000001", "2:g2:13900000002", "4:g9:13900000001"}));
}

// Names whose characters hold the "|" byte (珅 is AB 7C) arrive whole in the store, as groups,
// as contacts and as a contact's new name.
TEST_F(LocalMirrorTest, NamesHoldingTheBarByteAreMirroredWhole) {
  const Strings names = gbktest::NamesWithBarBytes(3);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string id = std::to_string(100 + i);
    SCOPED_TRACE(FromGbk(name));
    ASSERT_EQ(MirrorLocalChange(*store, "138", "GroupAdd", "g" + id + "|138|" + name + "|t|0|"),
              "");
    ASSERT_EQ(MirrorLocalChange(*store, "138", "ContactAdd",
                                id + "|g" + id + "|138|139" + id + "|" + name + "|" + name +
                                    "|t|1|e|ha|hp|ca|cp|cf|"),
              "");
    EXPECT_EQ(Records(Raw(localop::kQueryGroup, "138|g" + id + "|")).at(0).at(2), name);
    const Strings contact = Records(Raw(localop::kQueryContact, "138|||" + id)).at(0);
    EXPECT_EQ(contact.at(4), name);
    EXPECT_EQ(contact.at(5), name);
    EXPECT_EQ(contact.at(13), "cf");
  }
  const std::string& last = names.back();
  ASSERT_EQ(MirrorLocalChange(*store, "138", "ContactEdit",
                              "1|g1|138|13900000001|" + last + "||||||||||"),
            "");
  EXPECT_EQ(Records(Raw(localop::kQueryContact, "138|||1")).at(0).at(4), last);
}

TEST_F(LocalMirrorTest, ValuesThatDoNotFitShowTheOperationsNoticeAndChangeNothing) {
  const struct {
    const char* operation;
    const char* values;
    const char* notice;
  } cases[] = {
      {"GroupAdd", "g3|138|x|t|", "写本地组数据出现异常"},
      {"GroupEdit", "g1|138|x|t|2|3|", "Error,local data,GroupEdit"},
      {"GroupDel", "", "Error, local data, GroupDel"},
      {"GroupDel", "g1|g2|", "Error, local data, GroupDel"},
      {"GroupDelA", "g1|g2", "Error, local data, GroupDelA"},
      {"GroupDelT", "g1|", "Error, local data, CroupDelT"},
      {"ContactGEdit", "1|g2|x|", "Error, local data, ContactGEdit"},
      {"ContactAdd", "8|g2|138|13900000008|Dan||t|1|e|ha|hp|ca|cp|",
       "Error, local data, ContactAdd"},
      {"ContactEdit", "2|g1|138|13900000001|Bob|||||||||", "Error, local data, ContactEdit"},
      {"ContactDel", "1|2|", "Error, local data, ContactDel"},
      // An empty id would widen the delete to every group or contact of the subscriber.
      {"GroupDel", "|", "Error, local data, GroupDel"},
      {"GroupDelA", "|", "Error, local data, GroupDelA"},
      {"GroupDelT", "|g2|", "Error, local data, CroupDelT"},
      {"GroupDelT", "g1||", "Error, local data, CroupDelT"},
      {"ContactGEdit", "|g2|", "Error, local data, ContactGEdit"},
      {"ContactDel", "|", "Error, local data, ContactDel"},
  };
  const std::string before = Snapshot();
  for (const auto& c : cases) {
    EXPECT_EQ(Mirror(c.operation, c.values), c.notice) << c.operation << " " << c.values;
    EXPECT_EQ(Snapshot(), before) << c.operation << " " << c.values;
  }
}

// A change of several steps reaches the contacts file as one: another program sees all of it or
// none of it, and work that fails on the way keeps none of its steps.
TEST_F(LocalMirrorTest, AChangeOfSeveralStepsReachesTheFileAsOne) {
  TFrameLocalDataSmsGw other(home.folder());
  auto contactsSeenBy = [](TFrameLocalDataSmsGw& s) {
    std::string reply;
    s.QueryContact("138", "", "", "", reply);
    return reply;
  };
  const std::string before = contactsSeenBy(other);
  const Strings moved{"1:g2:13900000001", "2:g2:13900000002", "4:g9:13900000001"};
  bool committed = store->ContactsInOneTransaction([&] {
    EXPECT_EQ(Mirror("GroupDelT", "g1|g2|"), "");  // a batch of its own inside this one
    EXPECT_EQ(AllContacts(), moved) << "this program sees its own steps";
    EXPECT_EQ(contactsSeenBy(other), before) << "another program sees none of them yet";
  });
  EXPECT_TRUE(committed);
  EXPECT_NE(contactsSeenBy(other), before);
  EXPECT_EQ(contactsSeenBy(other), contactsSeenBy(*store));

  committed = store->ContactsInOneTransaction([&] {
    EXPECT_EQ(Mirror("ContactDel", "2|"), "");
    throw std::runtime_error("the work failed half way");
  });
  EXPECT_FALSE(committed);
  EXPECT_EQ(AllContacts(), moved);
  EXPECT_EQ(contactsSeenBy(other), contactsSeenBy(*store));
  // The store goes on with one transaction an operation.
  EXPECT_EQ(Mirror("ContactDel", "2|"), "");
  EXPECT_EQ(AllContacts(), (Strings{"1:g2:13900000001", "4:g9:13900000001"}));
  EXPECT_EQ(contactsSeenBy(other), contactsSeenBy(*store));
}

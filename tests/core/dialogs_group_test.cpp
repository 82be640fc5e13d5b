// The group dialogs' controllers against the simulator.
#if __has_include("gateway_simulator.h")

#include "contacts/dialogs/group_dialogs.h"
#include "dialogs_fixture.h"

using namespace vedra;
using namespace dialogtest;

namespace {

class GroupDialogs : public DialogsFixture {};

// 珅 is AB 7C in GBK: its second byte is the "|" byte, but the name holds no separator.
const std::string kBarByteName = "珅";

}  // namespace

// Each case runs in a fresh FakeWindow, and a refused name must return false, show exactly one
// message and leave the window open. After all cases, only the two groups made here exist, both
// locally and at the simulator, and no refresh was asked for.
TEST_F(GroupDialogs, AddAndRenameRefuseNamesBeforeAskingTheGateway) {
  Group("家人");
  Group("同事");
  // `rename` selects GroupEditController over GroupAddController. Duplicates are judged against
  // the two groups made above: the add case repeats the first group and the rename case uses the
  // second group's name.
  const struct {
    bool rename;
    std::string name;
    std::string error;
  } cases[] = {
      {false, "", "组名称不能为空"},
      {false, "a|b", "组名称不能含有“|”或“#”字符"},
      {false, "a#b", "组名称不能含有“|”或“#”字符"},
      {false, "家人", "添加错误，组名重复"},
      {true, "", "更改组名称不能为空"},
      {true, "x#", "组名称不能含有“|”或“#”字符"},
      {true, "同事", "更改组名出错，组名重复"},
  };
  // The edit controller acts on the group whose id is in kContactGroupId, so it is set to the
  // first group before any rename case runs; renaming that group to the second one's name is then
  // a duplicate.
  world->globals.setvalue(gv::kContactGroupId, ServerGroupId("家人"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    if (c.rename)
      EXPECT_FALSE(GroupEditController(Services(), window).Submit(ToGbk(c.name)));
    else
      EXPECT_FALSE(GroupAddController(Services(), window).Submit(ToGbk(c.name)));
    // Strings{c.error} demands exactly one message, so a check that also reported a later failure
    // would break this.
    EXPECT_EQ(window.errors, Strings{c.error});
    EXPECT_FALSE(window.closed);
  }
  EXPECT_EQ(LocalGroups(), (Strings{"家人", "同事"}));
  // The simulator's table still has two rows, which shows that no refused name reached the
  // gateway.
  EXPECT_EQ(world->sim->Sql("SELECT count(*) FROM contact_groups")[0][0], "2");
  EXPECT_FALSE(RefreshRequested());
}

// The name's GBK bytes contain the separator byte only inside a character, yet it is accepted. The
// group is read back from the gateway, so `mirrored` records one GroupAdd, and the dialog closes
// and asks for a refresh.
TEST_F(GroupDialogs, AddedGroupIsReadBackIntoTheStoreAndTheDialogCloses) {
  FakeWindow window;
  EXPECT_TRUE(GroupAddController(Services(), window).Submit(ToGbk(kBarByteName)));
  EXPECT_TRUE(window.closed);
  EXPECT_TRUE(window.errors.empty());
  EXPECT_EQ(LocalGroups(), Strings{kBarByteName});
  EXPECT_EQ(world->mirrored, Strings{"GroupAdd"});
  EXPECT_TRUE(world->notices.empty());
  EXPECT_TRUE(RefreshRequested());
}

// The 100 groups are written straight into the simulator's table and never into the local store.
// The refusal therefore rests on what the gateway holds, and the local store stays empty.
TEST_F(GroupDialogs, TheHundredAndFirstGroupIsRefused) {
  for (int i = 1; i <= 100; ++i)
    world->sim->Sql("INSERT INTO contact_groups (owner_isdn, group_name) VALUES ('" +
                    std::string(kNumber) + "', 'g" + std::to_string(i) + "')");
  FakeWindow window;
  // "g101" is plain ASCII, so its bytes are the same in GBK and no ToGbk is needed.
  EXPECT_FALSE(GroupAddController(Services(), window).Submit("g101"));
  EXPECT_EQ(window.errors, Strings{"组数超限，最高限为100组"});
  EXPECT_TRUE(LocalGroups().empty());
}

// The controller takes the group from kContactGroupId and its starting name, in GBK, from
// kContactGroupName; Group returns the id used for the first of these.
TEST_F(GroupDialogs, RenameReadsTheGroupBackUnderItsNewName) {
  world->globals.setvalue(gv::kContactGroupId, Group("家人"));
  world->globals.setvalue(gv::kContactGroupName, ToGbk("家人"));
  FakeWindow window;
  GroupEditController edit(Services(), window);
  EXPECT_EQ(FromGbk(edit.InitialName()), "家人");
  EXPECT_TRUE(edit.Submit(ToGbk("亲人")));
  EXPECT_TRUE(window.closed);
  EXPECT_EQ(LocalGroups(), Strings{"亲人"});
  EXPECT_TRUE(RefreshRequested());
}

// Both ways of deleting a group with contacts, where the target group already holds one of the
// numbers: the server and the store end with one record of it.
class GroupDeleteModes : public DialogsFixture, public ::testing::WithParamInterface<bool> {};

// With the parameter true, contacts move to the chosen target; with false, they are deleted with
// the group. Ann's number is in both groups, so after a move the target's record of it is the
// moved "Ann", while after a plain delete only the target's own "Ann at work" is left.
TEST_P(GroupDeleteModes, DeleteDialogRemovesOrMovesTheContacts) {
  const bool move = GetParam();
  {
    const std::string family = Group("家人");
    const std::string work = Group("同事");
    Contact(family, "13900000001", "Ann");
    Contact(family, "13900000002", "Bob");
    Contact(work, "13900000001", "Ann at work");

    // A group that still has contacts opens the dialog without asking the question, and the
    // command leaves the group's id in kContactGroupId for the controller.
    FakeQuestion question(true);
    ASSERT_EQ(DeleteGroupCommand(Services(), question, family, ToGbk("家人")),
              GroupDelOutcome::OpenDialog);
    EXPECT_TRUE(question.asked.empty());
    EXPECT_EQ(world->globals.getvalue(gv::kContactGroupId), family);

    FakeWindow window;
    GroupDelController del(Services(), window);
    // The targets are every group except the one being deleted, so index 0 is the second group and
    // index 1 is out of range.
    EXPECT_EQ(del.TargetNames(), Strings{ToGbk("同事")});
    // No choice (the prompt "--选择分组--") or none of the list: nothing happens.
    EXPECT_FALSE(del.DeleteMovingContacts(-1));
    EXPECT_FALSE(del.DeleteMovingContacts(1));
    EXPECT_EQ(LocalGroups(), (Strings{"家人", "同事"}));

    EXPECT_TRUE(move ? del.DeleteMovingContacts(0) : del.DeleteWithContacts());
    EXPECT_TRUE(window.closed);
    EXPECT_TRUE(RefreshRequested());
    EXPECT_TRUE(world->notices.empty());
    EXPECT_EQ(LocalGroups(), Strings{"同事"});
    const Strings expected = move ? Strings{"同事:13900000001:Ann", "同事:13900000002:Bob"}
                                  : Strings{"同事:13900000001:Ann at work"};
    EXPECT_EQ(LocalContacts(), expected);
    EXPECT_EQ(ServerContacts(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GroupDeleteModes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Move" : "WithContacts"; });

// The same command runs three times: declined, accepted, and then again once the group is gone.
TEST_F(GroupDialogs, AnEmptyGroupIsDeletedAfterTheQuestionOnly) {
  const std::string id = Group("空组");
  FakeQuestion no(false);
  EXPECT_EQ(DeleteGroupCommand(Services(), no, id, ToGbk("空组")), GroupDelOutcome::Nothing);
  EXPECT_EQ(no.asked, Strings{"提醒:确定要删除组名为：空组 的信息吗?"});
  EXPECT_EQ(LocalGroups(), Strings{"空组"});

  FakeQuestion yes(true);
  EXPECT_EQ(DeleteGroupCommand(Services(), yes, id, ToGbk("空组")), GroupDelOutcome::Deleted);
  EXPECT_TRUE(LocalGroups().empty());
  EXPECT_EQ(world->sim->Sql("SELECT count(*) FROM contact_groups")[0][0], "0");
  // No longer in the local store: nothing is asked or sent, and the caller says so.
  world->sim->ClearRequests();
  EXPECT_EQ(DeleteGroupCommand(Services(), yes, id, ToGbk("空组")), GroupDelOutcome::NotFound);
  // Still one entry: the third call asked nothing new.
  EXPECT_EQ(yes.asked.size(), 1u);
  EXPECT_TRUE(world->sim->Requests().empty());
}

// The group is removed only at the simulator, so the local store still holds it and its contact.
// The gateway's refusal makes the controller return false without a message, and nothing local
// changes.
TEST_F(GroupDialogs, ARefusedDeleteKeepsTheDialogOpenAndTheStoreAsItWas) {
  const std::string family = Group("家人");
  Contact(family, "13900000001", "Ann");
  world->sim->Sql("DELETE FROM contact_groups");  // gone at the server: it answers "not found"
  world->globals.setvalue(gv::kContactGroupId, family);
  FakeWindow window;
  EXPECT_FALSE(GroupDelController(Services(), window).DeleteWithContacts());
  EXPECT_FALSE(window.closed);
  EXPECT_TRUE(window.errors.empty());
  EXPECT_EQ(LocalContacts(), Strings{"家人:13900000001:Ann"});
}

#endif

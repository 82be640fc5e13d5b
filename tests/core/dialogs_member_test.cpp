// The contact dialogs' controllers against the simulator.
#if __has_include("gateway_simulator.h")

#include "contacts/dialogs/member_dialogs.h"
#include "dialogs_fixture.h"

using namespace vedra;
using namespace dialogtest;

namespace {

// Two groups are made before each test, and the first is made current so that the dialogs without
// a group choice add into it.
class MemberDialogs : public DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    family = Group("家人");
    work = Group("同事");
    world->globals.setvalue(gv::kContactGroupId, family);
  }
  std::string family, work;
};

// The sex and e-mail fields are given valid values so that only the name and number decide
// validation. The name is converted to GBK, and the number is kept as given.
ContactForm Form(const std::string& name, const std::string& number) {
  ContactForm f;
  f.name = ToGbk(name);
  f.number = number;
  f.sex = SexColumn(0);
  f.email = "ann@example.cn";
  return f;
}

// AddToGroup takes its group from the globals, AddWithChoice takes a list index, and Edit edits
// the contact with a list index for its group.
enum class Dialog { AddToGroup, AddWithChoice, Edit };

// The index of a group in the dialogs' group lists ("家人", "同事" in stored order); -1 for
// any other text, as for no choice.
int Choice(const std::string& group) { return group == "家人" ? 0 : group == "同事" ? 1 : -1; }

}  // namespace

// Every dialog checks in the same order; the first failing check is the one shown, and nothing
// reaches the gateway.
TEST_F(MemberDialogs, ValidationMessagesInTheirOrder) {
  const std::string kDigits = "您输入的号码只能为数字";
  const std::string kSeparator = "联系人资料不能含有“|”或“#”字符";
  // The order of checks can be read from the cases. An empty field wins over bad digits: "" with
  // "12a" gives the empty-field message. Bad digits win over separators: "Ann|Bob" with "x" gives
  // kDigits, while with "139" it gives kSeparator. A group outside the list gets Choice -1 and
  // counts as empty.
  const struct {
    Dialog dialog;
    std::string name, number, group;
    std::string error;
  } cases[] = {
      {Dialog::AddToGroup, "", "13900000001", "", "联系人名称或者联系人电话不能为空"},
      {Dialog::AddToGroup, "Ann", "", "", "联系人名称或者联系人电话不能为空"},
      {Dialog::AddToGroup, "", "12a", "", "联系人名称或者联系人电话不能为空"},
      {Dialog::AddToGroup, "Ann", "139 0000", "", kDigits},
      {Dialog::AddToGroup, "Ann", "+8613900000001", "", kDigits},
      {Dialog::AddToGroup, "Ann|Bob", "x", "", kDigits},
      {Dialog::AddToGroup, "Ann|Bob", "139", "", kSeparator},
      {Dialog::AddToGroup, "Ann#1", "139", "", kSeparator},
      {Dialog::AddWithChoice, "Ann", "139", "", "联系人组、名称或者电话不能为空"},
      {Dialog::AddWithChoice, "", "139", "家人", "联系人组、名称或者电话不能为空"},
      {Dialog::AddWithChoice, "Ann", "1-39", "家人", kDigits},
      {Dialog::AddWithChoice, "Ann", "139", "不在列表里的组", "联系人组、名称或者电话不能为空"},
      {Dialog::Edit, "Ann", "139", "没有这个组", "联系人姓名，电话或者组号均不能为空"},
      {Dialog::Edit, "", "139", "家人", "联系人姓名，电话或者组号均不能为空"},
      {Dialog::Edit, "Ann", "139x", "家人", kDigits},
      {Dialog::Edit, "A#", "139", "家人", kSeparator},
  };
  // Requests are cleared after SetUp made the groups, so the final check shows that no case sent
  // anything.
  world->sim->ClearRequests();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.number + " / " + c.group);
    FakeWindow window;
    const ContactForm form = Form(c.name, c.number);
    // The choice dialogs get the group as an index into their lists, which Choice gives.
    bool done = c.dialog == Dialog::AddToGroup
                    ? ContactMemberAddController(Services(), window).Submit(form)
                : c.dialog == Dialog::AddWithChoice
                    ? MemberAddController(Services(), window).Submit(form, Choice(c.group))
                    : ContactMemberEditController(Services(), window).Submit(form, Choice(c.group));
    EXPECT_FALSE(done);
    EXPECT_EQ(window.errors, Strings{c.error});
    EXPECT_FALSE(window.closed);
  }
  EXPECT_TRUE(world->sim->Requests().empty());
}

// The remark and fax are set so the read-back can be checked column by column: record[5] is the
// remark, record[7] is the sex ("1" for SexColumn(0)), and record[13] is the corporate fax.
TEST_F(MemberDialogs, AddedContactIsReadBackAndASecondAddOfTheNumberIsRefused) {
  ContactForm form = Form("王小明", "13900000001");
  form.remark = ToGbk("老同学");
  form.corp_fax = "010-1234";
  FakeWindow first;
  EXPECT_TRUE(ContactMemberAddController(Services(), first).Submit(form));
  EXPECT_TRUE(first.closed);
  EXPECT_TRUE(RefreshRequested());
  EXPECT_EQ(LocalContacts(), Strings{"家人:13900000001:王小明"});
  std::string reply;
  // QueryContact fills `reply` with the records for owner, group and number; QueryRecords parses
  // it, and at(0) takes the first record.
  world->store->QueryContact(kNumber, family, "13900000001", "", reply);
  const auto record = QueryRecords(reply)->at(0);
  EXPECT_EQ(FromGbk(record[5]), "老同学");
  EXPECT_EQ(record[7], "1");
  EXPECT_EQ(record[13], "010-1234");

  FakeWindow second;
  // The same number with another name is refused with the duplicate message, and the first record
  // stays as it was.
  EXPECT_FALSE(ContactMemberAddController(Services(), second).Submit(Form("Ann", "13900000001")));
  EXPECT_EQ(second.errors, Strings{"请不要添加同一重复号码"});
  EXPECT_FALSE(second.closed);
  EXPECT_EQ(LocalContacts(), Strings{"家人:13900000001:王小明"});
}

TEST_F(MemberDialogs, AddFailureOtherThanADuplicateHasTheGeneralMessage) {
  // Port 1 has no listener, so the send fails, and any failure other than a duplicate shows the
  // general add message.
  world->globals.setvalue(gv::kSvrPort, "1");  // nobody listens: "0002"
  FakeWindow window;
  EXPECT_FALSE(ContactMemberAddController(Services(), window).Submit(Form("Ann", "139")));
  EXPECT_EQ(window.errors, Strings{"添加出错，请重新添加"});
}

// TakePresetNumber returns the number left in kPresetContactisdn and clears it, so a later dialog
// does not receive it again.
TEST_F(MemberDialogs, ChoiceDialogAddsToTheChosenGroupAndTakesAModulesNumberOnce) {
  world->globals.setvalue(gv::kPresetContactisdn, "13900000007");
  FakeWindow window;
  MemberAddController add(Services(), window);
  EXPECT_EQ(add.GroupChoices(), (Strings{ToGbk("家人"), ToGbk("同事")}));
  EXPECT_EQ(add.TakePresetNumber(), "13900000007");
  EXPECT_EQ(world->globals.getvalue(gv::kPresetContactisdn), "");
  EXPECT_TRUE(add.Submit(Form("Ann", "13900000007"), Choice("同事")));
  EXPECT_EQ(LocalContacts(), Strings{"同事:13900000007:Ann"});
}

// A subscriber without groups is offered "默认"; the gateway makes the group with the contact,
// and both reach the local store.
TEST_F(DialogsFixture, SubscriberWithoutGroupsGetsTheDefaultGroup) {
  // DialogsFixture is used directly, not MemberDialogs, so the subscriber has no groups and the
  // only choice is the default group.
  FakeWindow window;
  MemberAddController add(Services(), window);
  EXPECT_EQ(add.GroupChoices(), Strings{ToGbk("默认")});
  EXPECT_TRUE(add.Submit(Form("Ann", "13900000001"), 0));  // "默认"
  EXPECT_TRUE(window.closed);
  // The group reaches the local store before the contact, as `mirrored` shows.
  EXPECT_EQ(world->mirrored, (Strings{"GroupAdd", "ContactAdd"}));
  EXPECT_EQ(LocalGroups(), Strings{"默认"});
  EXPECT_EQ(LocalContacts(), Strings{"默认:13900000001:Ann"});
  EXPECT_EQ(ServerContacts(), Strings{"默认:13900000001:Ann"});
  EXPECT_TRUE(RefreshRequested());
}

TEST_F(MemberDialogs, EditMovesTheContactToAnotherGroup) {
  Contact(family, "13900000001", "Ann");
  ASSERT_TRUE(SelectContact(Services(), family, "13900000001"));
  EXPECT_EQ(world->globals.getvalue(gv::kContactGroupId), family);
  // SelectContact copies the selected contact's columns into the globals; the e-mail is the one in
  // the record Contact made.
  EXPECT_EQ(world->globals.getvalue(gv::kContactemail), "a@b.cn");

  FakeWindow window;
  ContactMemberEditController edit(Services(), window);
  // InitialGroupIndex points at the contact's current group within GroupChoices.
  EXPECT_EQ(edit.GroupChoices().at(edit.InitialGroupIndex()), ToGbk("家人"));
  ContactForm form = edit.Initial();
  EXPECT_EQ(form.name, "Ann");
  EXPECT_EQ(SexIndex(form.sex), 0);
  form.name = ToGbk("安");
  form.sex = SexColumn(1);
  // Sex index 1 is stored as "2" in record[7]. The record is then found under the second group,
  // with its e-mail kept and its stored time not emptied.
  EXPECT_TRUE(edit.Submit(form, Choice("同事")));
  EXPECT_TRUE(window.closed);
  EXPECT_TRUE(world->notices.empty());
  EXPECT_EQ(LocalContacts(), Strings{"同事:13900000001:安"});
  EXPECT_EQ(ServerContacts(), Strings{"同事:13900000001:安"});
  std::string reply;
  world->store->QueryContact(kNumber, work, "13900000001", "", reply);
  const auto record = QueryRecords(reply)->at(0);
  EXPECT_EQ(record[7], "2");
  EXPECT_EQ(record[8], "a@b.cn");
  EXPECT_FALSE(record[6].empty());  // the stored time stays
}

TEST_F(MemberDialogs, RefusedEditKeepsTheDialogOpen) {
  Contact(family, "13900000001", "Ann");
  Contact(work, "13900000001", "Ann at work");
  ASSERT_TRUE(SelectContact(Services(), family, "13900000001"));
  FakeWindow window;
  ContactMemberEditController edit(Services(), window);
  // The number already exists in the target group, so the gateway refuses the move, and the
  // edit-failure message is shown.
  EXPECT_FALSE(edit.Submit(edit.Initial(), Choice("同事")));  // the number is there already
  EXPECT_EQ(window.errors, Strings{"更改出错，请重新更改"});
  EXPECT_FALSE(window.closed);
}

TEST_F(MemberDialogs, ViewShowsTheSelectedContactWithItsGroupAndSex) {
  Contact(work, "13900000001", "Ann");
  ASSERT_TRUE(SelectContact(Services(), work, "13900000001"));
  const ContactView view = ViewedContact(Services());
  EXPECT_EQ(view.contact.number, "13900000001");
  EXPECT_EQ(FromGbk(view.groupName), "同事");
  EXPECT_EQ(FromGbk(view.sexText), "男");
  // A number not in the group makes SelectContact return false, and kContactMemberisdn keeps the
  // contact selected before.
  EXPECT_FALSE(SelectContact(Services(), work, "13900000009"));
  EXPECT_EQ(world->globals.getvalue(gv::kContactMemberisdn), "13900000001");
}

TEST_F(MemberDialogs, DeleteAsksFirstAndRemovesAtTheGatewayAndLocally) {
  Contact(family, "13900000001", "Ann");
  Contact(family, "13900000002", "Bob");
  FakeQuestion no(false);
  // The question is asked first, and declining it changes nothing.
  EXPECT_FALSE(DeleteContactCommand(Services(), no, family, "13900000001"));
  EXPECT_EQ(no.asked, Strings{"提醒:确定要删除您选中的资料吗?"});
  FakeQuestion yes(true);
  EXPECT_TRUE(DeleteContactCommand(Services(), yes, family, "13900000001"));
  EXPECT_EQ(LocalContacts(), Strings{"家人:13900000002:Bob"});
  EXPECT_EQ(ServerContacts(), Strings{"家人:13900000002:Bob"});
  // Gone at the server already: the local copy stays as it is.
  world->sim->Sql("DELETE FROM contacts");
  EXPECT_FALSE(DeleteContactCommand(Services(), yes, family, "13900000002"));
  EXPECT_EQ(LocalContacts(), Strings{"家人:13900000002:Bob"});
}

#endif

// What the group and contact commands send comes from the gateway's copy or from the user's
// typing, never from the local copy, whose columns keep 20 bytes; they act on the group the node
// carries, whatever its name; and what the gateway accepted is what the local copy holds.
#if __has_include("gateway_simulator.h")

#include <algorithm>

#include "contacts/dialogs/group_dialogs.h"
#include "contacts/dialogs/member_dialogs.h"
#include "dialogs_fixture.h"
#include "gateway/command_codes.h"

using namespace vedra;
using namespace dialogtest;

namespace {

constexpr const char* kNumberA = "13900000001";

// Every editable column of a contact at the gateway, in the order of the contact record from
// member_isdn on (sex included), as UTF-8.
const char* kServerColumns =
    "member_isdn, member_name, remark, sex, email, home_addr, home_phone, corp_addr, corp_phone, "
    "corp_fax";

class ServerCopy : public DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    family = Group("家人");
  }

  // A contact made at the gateway with these values (UTF-8) and read back into the local store.
  void AddAtGateway(const std::string& groupId, const ContactDetails& utf8) {
    ContactDetails c = utf8;
    for (std::string* v : {&c.member_name, &c.remark, &c.email, &c.home_addr, &c.home_phone,
                           &c.corp_addr, &c.corp_phone, &c.corp_fax})
      *v = ToGbk(*v);
    ASSERT_EQ(world->gw->AddContact(groupId, kNumber, c).substr(0, 8), "00000000");
    ASSERT_TRUE(MirrorNewContactFromGateway(Services(), groupId, c.member_isdn));
  }
  // The gateway's columns of the contact `number`, as it holds them (GBK) and UTF-8.
  Strings RawAtGateway(const std::string& number) {
    auto rows = world->sim->Sql(std::string("SELECT ") + kServerColumns +
                                " FROM contacts WHERE member_isdn = '" + number + "'");
    return rows.empty() ? Strings{} : rows[0];
  }
  Strings AtGateway(const std::string& number) {
    Strings out;
    for (const std::string& v : RawAtGateway(number)) out.push_back(FromGbk(v));
    return out;
  }
  // The local record of the contact `number` in `groupId`, UTF-8 (all fourteen columns).
  Strings Local(const std::string& groupId, const std::string& number) {
    std::string reply;
    world->store->QueryContact(kNumber, groupId, number, "", reply);
    auto records = QueryRecords(reply);
    if (!records || records->empty()) return {};
    Strings out;
    for (const std::string& v : records->front()) out.push_back(FromGbk(v));
    return out;
  }
  std::size_t Sent(std::uint32_t command) {
    std::size_t n = 0;
    for (const auto& r : world->sim->Requests()) n += r.command == command;
    return n;
  }

  std::string family;
};

ContactDetails LongContact() {
  ContactDetails c;
  c.member_isdn = kNumberA;
  c.member_name = "欧阳小红同学的大学室友";  // 11 characters
  c.remark = "二零二六年十二月认识的朋友";   // 13
  c.sex = "2";
  c.email = "xiaohong.wang@example.com";       // 25
  c.home_addr = "上海市浦东新区世纪大道一号";  // 13
  c.home_phone = "021-12345678";
  c.corp_addr = "深圳市南山区科技园南区十号楼";  // 14
  c.corp_phone = "0755-87654321";
  c.corp_fax = "0755-87654322";
  return c;
}

Strings Columns(const ContactDetails& c) {
  return {c.member_isdn, c.member_name, c.remark,    c.sex,        c.email,
          c.home_addr,   c.home_phone,  c.corp_addr, c.corp_phone, c.corp_fax};
}

// `n` bytes of GBK: Chinese characters, with one "x" when n is odd.
std::string Bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n / 2; ++i) s += ToGbk("汉");
  if (n % 2) s += "x";
  return s;
}

}  // namespace

// Confirming "更改资料" unchanged sends every field as the gateway holds it, however long: the
// form is filled from the gateway's copy, not from the local one (which keeps 20 bytes).
TEST_F(ServerCopy, EditConfirmedUnchangedLeavesTheGatewaysCopyAsItWas) {
  const ContactDetails c = LongContact();
  AddAtGateway(family, c);
  // The local copy keeps 20 bytes of each column.
  EXPECT_EQ(Local(family, kNumberA).at(8), "xiaohong.wang@exampl");
  EXPECT_EQ(Local(family, kNumberA).at(9), "上海市浦东新区世纪大");

  ASSERT_EQ(PrepareContactEdit(Services(), family, kNumberA), "");
  FakeWindow window;
  ContactMemberEditController edit(Services(), window);
  const ContactForm form = edit.Initial();
  EXPECT_EQ(form.email, "xiaohong.wang@example.com");
  EXPECT_EQ(FromGbk(form.home_addr), "上海市浦东新区世纪大道一号");
  EXPECT_TRUE(edit.Submit(form, edit.InitialGroupIndex()));
  EXPECT_TRUE(window.closed);
  EXPECT_EQ(Sent(cmd::kEditContact), 1u);
  EXPECT_EQ(AtGateway(kNumberA), Columns(c));
}

// A field the user changes may be as long as the gateway keeps; one the user leaves alone goes
// back as the gateway holds it, even longer than that.
TEST_F(ServerCopy, OnlyAChangedFieldIsHeldToTheGatewaysLimit) {
  AddAtGateway(family, LongContact());
  const std::string old = std::string(60, 'e') + "@example.com";  // stored before the limit
  world->sim->Sql("UPDATE contacts SET email = '" + old + "'");
  ASSERT_EQ(PrepareContactEdit(Services(), family, kNumberA), "");

  FakeWindow refused;
  ContactMemberEditController edit(Services(), refused);
  ContactForm form = edit.Initial();
  form.email = std::string(51, 'e');
  world->sim->ClearRequests();
  EXPECT_FALSE(edit.Submit(form, edit.InitialGroupIndex()));
  EXPECT_EQ(refused.errors, Strings{"E-Mail不能超过50个字符（一个汉字算两个）"});
  EXPECT_TRUE(world->sim->Requests().empty());

  // Left alone, the e-mail goes back as the gateway holds it: not refused by the dialog, not
  // cut; whether the gateway takes it again is the gateway's answer.
  FakeWindow window;
  ContactMemberEditController again(Services(), window);
  form = again.Initial();
  form.name = ToGbk("小红");
  again.Submit(form, again.InitialGroupIndex());
  EXPECT_NE(window.LastError(), "E-Mail不能超过50个字符（一个汉字算两个）");
  ASSERT_EQ(Sent(cmd::kEditContact), 1u);
  EXPECT_EQ(world->sim->Requests().at(0).fields.at(6), old);  // the e-mail field
}

// Every contact field and the group name at the gateway's limit and one byte over: at the limit
// the dialog sends it and the gateway keeps it whole; over it the dialog refuses it in its red
// label, and the gateway, asked directly, refuses it too.
TEST_F(ServerCopy, FieldsAtTheirLimitAndOneOver) {
  int n = 0;
  for (const ContactFieldRule& rule : ContactFieldRules()) {
    SCOPED_TRACE(rule.label);
    const bool isNumber = rule.field == &ContactForm::number;
    for (std::size_t size : {rule.bytes, rule.bytes + 1}) {
      ContactForm form;
      form.name = "n";
      form.number = "1380000" + std::to_string(1000 + ++n);
      form.*rule.field = isNumber ? std::string(size, '7') : Bytes(size);
      const bool fits = size == rule.bytes;

      world->sim->ClearRequests();
      FakeWindow window;
      world->globals.setvalue(gv::kContactGroupId, family);
      EXPECT_EQ(ContactMemberAddController(Services(), window).Submit(form), fits);
      if (fits) {
        EXPECT_TRUE(window.errors.empty());
        const Strings kept = RawAtGateway(form.number);
        EXPECT_NE(std::find(kept.begin(), kept.end(), form.*rule.field), kept.end());
      } else {
        EXPECT_EQ(window.errors, Strings{std::string(rule.label) + "不能超过" +
                                         std::to_string(rule.bytes) + "个字符（一个汉字算两个）"});
        EXPECT_TRUE(world->sim->Requests().empty());
        // What the dialog keeps from the gateway, the gateway refuses by itself.
        EXPECT_EQ(world->gw->AddContact(family, kNumber, form.Details()).substr(0, 8), "00000003");
      }
    }
  }

  for (bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "rename" : "add");
    for (std::size_t size : {kGroupNameBytes, kGroupNameBytes + 1}) {
      const std::string name = Bytes(size);
      const bool fits = size == kGroupNameBytes;
      world->sim->Sql("DELETE FROM contact_groups WHERE group_id <> " + family);
      world->globals.setvalue(gv::kContactGroupId, family);
      world->globals.setvalue(gv::kContactGroupName, ToGbk("家人"));
      FakeWindow window;
      const bool done = rename ? GroupEditController(Services(), window).Submit(name)
                               : GroupAddController(Services(), window).Submit(name);
      EXPECT_EQ(done, fits);
      if (fits) {
        EXPECT_EQ(world->sim->Sql("SELECT count(*) FROM contact_groups WHERE group_name = '" +
                                  name + "'")[0][0],
                  "1");
      } else {
        EXPECT_EQ(window.errors, Strings{"组名称不能超过40个字符（一个汉字算两个）"});
        EXPECT_EQ(world->gw->AddGroup(kNumber, name).substr(0, 8), "00000003");
        EXPECT_EQ(world->gw->RenameGroup(family, name).substr(0, 8), "00000003");
      }
    }
  }
}

// "|" and "#" shift the fields after them in any field, not only in the name: refused in every
// field by the add and the edit dialogs, before anything is sent. A "|" byte that is only the
// second byte of a character (珅 is AB 7C) is no separator: accepted, and kept whole.
TEST_F(ServerCopy, SeparatorsInEveryContactField) {
  AddAtGateway(family, LongContact());
  int n = 0;
  for (const ContactFieldRule& rule : ContactFieldRules()) {
    if (rule.field == &ContactForm::number) continue;  // digits only, refused as such
    SCOPED_TRACE(rule.label);
    for (const char* value : {"a|b", "a#b", "珅"}) {
      const bool fits = std::string(value) == "珅";
      ContactForm form;
      form.name = "n";
      form.number = "1370000" + std::to_string(1000 + ++n);
      form.*rule.field = ToGbk(value);
      world->sim->ClearRequests();
      FakeWindow add;
      world->globals.setvalue(gv::kContactGroupId, family);
      EXPECT_EQ(ContactMemberAddController(Services(), add).Submit(form), fits) << value;
      if (!fits) {
        EXPECT_EQ(add.errors, Strings{"联系人资料不能含有“|”或“#”字符"});
        EXPECT_TRUE(world->sim->Requests().empty());
        continue;
      }
      EXPECT_EQ(Local(family, form.number).size(), 14u);
      // The local record holds the value whole in its column.
      const Strings local = Local(family, form.number);
      EXPECT_NE(std::find(local.begin(), local.end(), "珅"), local.end());

      // The same field edited on the contact read from the gateway.
      ASSERT_EQ(PrepareContactEdit(Services(), family, kNumberA), "");
      for (const char* bad : {"x|y", "x#y"}) {
        FakeWindow edit;
        ContactMemberEditController controller(Services(), edit);
        ContactForm changed = controller.Initial();
        changed.*rule.field = bad;
        world->sim->ClearRequests();
        EXPECT_FALSE(controller.Submit(changed, controller.InitialGroupIndex()));
        EXPECT_EQ(edit.errors, Strings{"联系人资料不能含有“|”或“#”字符"});
        EXPECT_TRUE(world->sim->Requests().empty());
      }
    }
  }
  EXPECT_EQ(AtGateway(kNumberA), Columns(LongContact()));
}

// After "更改资料" the local record is what the gateway accepted, emptied fields included, and so
// it stays when the program starts again with the same store.
TEST_F(ServerCopy, AClearedFieldStaysClearedAfterARestart) {
  AddAtGateway(family, LongContact());
  ASSERT_EQ(PrepareContactEdit(Services(), family, kNumberA), "");
  FakeWindow window;
  ContactMemberEditController edit(Services(), window);
  ContactForm form = edit.Initial();
  form.email.clear();
  form.remark.clear();
  form.corp_fax.clear();
  form.sex.clear();
  ASSERT_TRUE(edit.Submit(form, edit.InitialGroupIndex()));

  world->store.reset();  // the program ends; the next start opens the same files
  world->store = std::make_unique<TFrameLocalDataSmsGw>(world->home.folder());
  const Strings local = Local(family, kNumberA);
  ASSERT_EQ(local.size(), 14u);
  const Strings server = AtGateway(kNumberA);
  for (std::size_t i : {5u, 7u, 8u, 13u}) EXPECT_EQ(local[i], "") << i;
  EXPECT_EQ(local[4], "欧阳小红同学的大学室");  // the other columns as before, cut to 20 bytes
  EXPECT_FALSE(local[6].empty());               // the gateway's time of the change
  EXPECT_EQ(server.at(2), "");
  EXPECT_EQ(server.at(4), "");

  // The next edit starts from the cleared fields.
  ASSERT_EQ(PrepareContactEdit(Services(), family, kNumberA), "");
  EXPECT_EQ(world->globals.getvalue(gv::kContactemail), "");
  EXPECT_EQ(world->globals.getvalue(gv::kContactMemberremark), "");
}

// Groups whose names share their first 20 bytes show alike in the local copy; every command acts
// on the group of the node the user picked, by its id.
TEST_F(ServerCopy, GroupsAlikeInTheLocalCopyAreToldApartByTheirIds) {
  const std::string first = Group("我的同事和朋友们第一组");
  const std::string second = Group("我的同事和朋友们第一队");
  Contact(first, "13900000011", "Ann");
  Contact(first, "13900000012", "Bob");
  ASSERT_EQ(LocalGroups(), (Strings{"家人", "我的同事和朋友们第一", "我的同事和朋友们第一"}));
  const std::string shown = ToGbk("我的同事和朋友们第一");
  auto serverGroups = [&] {
    Strings out;
    for (const auto& r : world->sim->Sql("SELECT g.group_name, count(c.record_sn) FROM "
                                         "contact_groups g LEFT JOIN contacts c ON c.group_id = "
                                         "g.group_id GROUP BY g.group_id ORDER BY g.group_id"))
      out.push_back(FromGbk(r[0]) + ":" + r[1]);
    return out;
  };

  // "更改该组": opened with the second group's whole name; confirmed unchanged, then renamed.
  ASSERT_EQ(PrepareGroupEdit(Services(), second), "");
  EXPECT_EQ(world->globals.getvalue(gv::kContactGroupId), second);
  {
    FakeWindow window;
    GroupEditController rename(Services(), window);
    EXPECT_EQ(FromGbk(rename.InitialName()), "我的同事和朋友们第一队");
    EXPECT_TRUE(rename.Submit(rename.InitialName()));
  }
  EXPECT_EQ(serverGroups(),
            (Strings{"家人:0", "我的同事和朋友们第一组:2", "我的同事和朋友们第一队:0"}));
  {
    ASSERT_EQ(PrepareGroupEdit(Services(), second), "");
    FakeWindow window;
    EXPECT_TRUE(GroupEditController(Services(), window).Submit(ToGbk("我的同事和朋友们第二队")));
  }
  EXPECT_EQ(serverGroups(),
            (Strings{"家人:0", "我的同事和朋友们第一组:2", "我的同事和朋友们第二队:0"}));
  {
    ASSERT_EQ(PrepareGroupEdit(Services(), second), "");
    FakeWindow window;
    EXPECT_TRUE(GroupEditController(Services(), window).Submit(ToGbk("我的同事和朋友们第一队")));
  }

  // "添加资料": into the second group.
  ASSERT_EQ(PrepareContactAdd(Services(), second), "");
  {
    FakeWindow window;
    ContactForm form;
    form.name = "Cid";
    form.number = "13900000013";
    EXPECT_TRUE(ContactMemberAddController(Services(), window).Submit(form));
  }
  // "新增联系人" choosing the second of the two alike names.
  {
    FakeWindow window;
    MemberAddController add(Services(), window);
    EXPECT_EQ(add.GroupChoices(), (Strings{ToGbk("家人"), shown, shown}));
    ContactForm form;
    form.name = "Dan";
    form.number = "13900000014";
    EXPECT_TRUE(add.Submit(form, 2));
  }
  EXPECT_EQ(serverGroups(),
            (Strings{"家人:0", "我的同事和朋友们第一组:2", "我的同事和朋友们第一队:2"}));

  // "更改资料" moving Ann into the second of the two: chosen by its place in the list.
  ASSERT_EQ(PrepareContactEdit(Services(), first, "13900000011"), "");
  {
    FakeWindow window;
    ContactMemberEditController edit(Services(), window);
    EXPECT_EQ(edit.InitialGroupIndex(), 1);
    EXPECT_TRUE(edit.Submit(edit.Initial(), 2));
  }
  EXPECT_EQ(serverGroups(),
            (Strings{"家人:0", "我的同事和朋友们第一组:1", "我的同事和朋友们第一队:3"}));

  // "删除该组" on the second: with contacts now, the dialog for the second, moving them to the
  // first of the two.
  FakeQuestion yes(true);
  ASSERT_EQ(DeleteGroupCommand(Services(), yes, second, shown), GroupDelOutcome::OpenDialog);
  EXPECT_EQ(world->globals.getvalue(gv::kContactGroupId), second);
  {
    FakeWindow window;
    GroupDelController del(Services(), window);
    EXPECT_EQ(del.TargetNames(), (Strings{ToGbk("家人"), shown}));
    EXPECT_TRUE(del.DeleteMovingContacts(1));
  }
  EXPECT_EQ(serverGroups(), (Strings{"家人:0", "我的同事和朋友们第一组:4"}));
  EXPECT_EQ(
      LocalContacts(),
      (Strings{"我的同事和朋友们第一:13900000011:Ann", "我的同事和朋友们第一:13900000012:Bob",
               "我的同事和朋友们第一:13900000013:Cid", "我的同事和朋友们第一:13900000014:Dan"}));
}

// The empty one of two alike groups is deleted after the question, and only it.
TEST_F(ServerCopy, DeletingTheEmptyOfTwoAlikeGroupsKeepsTheOther) {
  const std::string first = Group("我的同事和朋友们第一组");
  const std::string second = Group("我的同事和朋友们第一队");
  Contact(first, "13900000011", "Ann");
  Contact(first, "13900000012", "Bob");
  FakeQuestion yes(true);
  EXPECT_EQ(DeleteGroupCommand(Services(), yes, second, ToGbk("我的同事和朋友们第一")),
            GroupDelOutcome::Deleted);
  EXPECT_EQ(yes.asked.size(), 1u);
  EXPECT_EQ(world->sim->Sql("SELECT group_id FROM contact_groups ORDER BY group_id"),
            (std::vector<Strings>{{family}, {first}}));
  EXPECT_EQ(ServerContacts(), (Strings{"我的同事和朋友们第一组:13900000011:Ann",
                                       "我的同事和朋友们第一组:13900000012:Bob"}));
  EXPECT_EQ(LocalContacts(), (Strings{"我的同事和朋友们第一:13900000011:Ann",
                                      "我的同事和朋友们第一:13900000012:Bob"}));
}

// A contact or group that is not where the node says, locally or at the gateway, or a gateway
// that cannot answer: no dialog opens, a notice says why, and the globals keep what they held.
TEST_F(ServerCopy, CommandsRefuseWhatTheyCannotFind) {
  Contact(family, kNumberA, "Ann");
  Contact(family, "13900000002", "Bob");
  const std::string gone = Group("已删除");
  ASSERT_TRUE(SelectContact(Services(), family, "13900000002"));  // the previous contact
  const std::string noConnection = "无法从服务器读取资料，请稍后再试";
  const struct {
    const char* command;
    std::string groupId, number;
    std::string setup;  // SQL at the gateway, or "offline"
    std::string notice;
  } cases[] = {
      {"view", family, "13900000009", "", "没有找到该联系人的资料"},
      {"view", "999", kNumberA, "", "没有找到该联系人的资料"},
      {"edit", family, "13900000009", "", "没有找到该联系人的资料"},
      {"edit", "", kNumberA, "", "没有找到该联系人的资料"},
      {"edit", family, kNumberA, "offline", noConnection},
      {"edit", family, kNumberA, "DELETE FROM contacts WHERE member_isdn = '13900000001'",
       "服务器上没有该联系人，请重新登录后再试"},
      {"group", "999", "", "", "没有找到该组的资料"},
      {"group", family, "", "offline", noConnection},
      {"group", gone, "", "DELETE FROM contact_groups WHERE group_name <> '" + ToGbk("家人") + "'",
       "服务器上没有该组，请重新登录后再试"},
      {"add", "", "", "", "请选择组号"},
      {"add", "999", "", "", "没有找到该组的资料"},
  };
  const std::string port = world->globals.getvalue(gv::kSvrPort);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.groupId + " " + c.number + " " + c.setup);
    const std::string& setup = c.setup;
    if (setup == "offline")
      world->globals.setvalue(gv::kSvrPort, "1");
    else if (!setup.empty())
      world->sim->Sql(setup);
    const std::string command = c.command;
    const std::string notice =
        command == "view"   ? PrepareContactView(Services(), c.groupId, c.number)
        : command == "edit" ? PrepareContactEdit(Services(), c.groupId, c.number)
        : command == "add"  ? PrepareContactAdd(Services(), c.groupId)
                            : PrepareGroupEdit(Services(), c.groupId);
    EXPECT_EQ(FromGbk(notice), c.notice);
    world->globals.setvalue(gv::kSvrPort, port);
    EXPECT_EQ(world->globals.getvalue(gv::kContactMemberisdn), "13900000002");
    EXPECT_EQ(world->globals.getvalue(gv::kContactGroupId), family);
  }
}

// The gateway accepted the change but its list does not give the record back (a trigger at the
// simulator removes it at once): the dialog closes and asks for the tree; an added or renamed
// group or an added contact is not in the local copy until the next login; an edited contact is
// there as it was sent.
TEST_F(ServerCopy, AcceptedButNotReadBack) {
  Contact(family, kNumberA, "Ann");
  const std::string ann = Local(family, kNumberA).at(0);
  const struct {
    const char* dialog;
    const char* trigger;
    Strings groups, contacts;
  } cases[] = {
      {"add group", "AFTER INSERT ON contact_groups", {"家人"}, {"家人:13900000001:Ann"}},
      {"add contact", "AFTER INSERT ON contacts", {"家人"}, {"家人:13900000001:Ann"}},
      {"edit contact", "AFTER UPDATE ON contacts", {"家人"}, {"家人:13900000001:Anna"}},
      // last: the group is gone at the gateway afterwards
      {"rename group", "AFTER UPDATE ON contact_groups", {"家人"}, {"家人:13900000001:Anna"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    const std::string table = std::string(c.trigger).find("contacts") != std::string::npos
                                  ? "contacts WHERE record_sn = NEW.record_sn"
                                  : "contact_groups WHERE group_id = NEW.group_id";
    world->sim->Sql(std::string("CREATE TRIGGER vanish ") + c.trigger + " BEGIN DELETE FROM " +
                    table + "; END");
    world->globals.setvalue(gv::kRefreshList, "");
    world->mirrored.clear();
    const std::string dialog = c.dialog;
    FakeWindow window;
    bool done = false;
    if (dialog == "add group") {
      done = GroupAddController(Services(), window).Submit(ToGbk("朋友"));
    } else if (dialog == "rename group") {
      world->globals.setvalue(gv::kContactGroupId, family);
      world->globals.setvalue(gv::kContactGroupName, ToGbk("家人"));
      done = GroupEditController(Services(), window).Submit(ToGbk("亲人"));
    } else if (dialog == "add contact") {
      world->globals.setvalue(gv::kContactGroupId, family);
      ContactForm form;
      form.name = "Bob";
      form.number = "13900000002";
      done = ContactMemberAddController(Services(), window).Submit(form);
    } else {
      EXPECT_EQ(PrepareContactEdit(Services(), family, kNumberA), "");
      ContactMemberEditController edit(Services(), window);
      ContactForm form = edit.Initial();
      form.name = "Anna";
      form.email.clear();
      done = edit.Submit(form, edit.InitialGroupIndex());
    }
    world->sim->Sql("DROP TRIGGER vanish");
    EXPECT_TRUE(done);
    EXPECT_TRUE(window.closed);
    EXPECT_TRUE(window.errors.empty());
    EXPECT_TRUE(RefreshRequested());
    EXPECT_EQ(LocalGroups(), c.groups);
    EXPECT_EQ(LocalContacts(), c.contacts);
    EXPECT_TRUE(world->notices.empty());
    if (dialog == "edit contact") {
      EXPECT_EQ(world->mirrored, Strings{"ContactEdit"});
      const Strings local = Local(family, kNumberA);
      EXPECT_EQ(local.at(0), ann);
      EXPECT_EQ(local.at(8), "");  // the cleared e-mail
    } else {
      EXPECT_TRUE(world->mirrored.empty());
    }
  }
}

#endif

// The group and contact dialogs, driven through their controls against the simulator.
#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QTreeView>

#include "app/mydmloader.h"
#include "contacts/contact_tree_model.h"
#include "contacts/contact_tree_view.h"
#include "contacts/contacts_tab.h"
#include "dialogs/dialog_commands.h"
#include "dialogs/group_forms.h"
#include "dialogs/member_forms.h"
#include "dialogs_fixture.h"

using namespace vedra;
using namespace dialogtest;

namespace {

// The tree's menu as the main window wires it: a contacts page over the world's store, the
// dialog commands, and the world's gateway and store registered where the commands find them.
struct MenuRig {
  // Registers the world's gateway and store under the names the commands look them up by, then
  // installs the globals and this list into Mydmloader before the tab and commands are built and
  // the tree is loaded. The window is the parent of the tab and of the DialogCommands, so
  // resetting it deletes all three.
  explicit MenuRig(DialogsWorld& w) {
    // The deleters do nothing because the world keeps ownership; the list only points at the
    // gateway and store, which go away with the world in cleanup().
    objects.Add<TFrameTcpSmsGw>(names::kFrameTcpSmsGw, w.gw.get(), [](TFrameTcpSmsGw*) {});
    objects.Add<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw, w.store.get(),
                                      [](TFrameLocalDataSmsGw*) {});
    Mydmloader::Install(&w.globals);
    Mydmloader::Install(&objects);
    window = std::make_unique<QWidget>();
    tab = new ContactsTab(window.get());
    // Kept only through its QObject parent, so nothing here needs to hold the pointer; it wires
    // the tab's menu items to the dialogs.
    new DialogCommands(window.get(), tab, QString());
    tab->ReloadContactTree();
    window->show();
  }
  // The window is reset first so the tab and commands are destroyed while Mydmloader still points
  // at live objects. Then both registrations are cleared, so nothing after this rig reaches the
  // world's globals or this list once they are freed.
  ~MenuRig() {
    window.reset();
    // The casts pick between Install's two pointer overloads, the ones taking the list and the
    // globals; a bare nullptr would match both.
    Mydmloader::Install(static_cast<TNamedObjectList*>(nullptr));
    Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
  }
  // Selects group `g`, or its contact `c`.
  void Select(int g, int c = -1) {
    // Row `g` of the model's top level is a group, and rows under it are its contacts.
    QAbstractItemModel* model = tab->treeView()->model();
    QModelIndex index = model->index(g, 0);
    if (c >= 0) {
      // The group is opened first so the contact row is shown in the view before it is selected.
      tab->treeView()->expand(index);
      index = model->index(c, 0, index);
    }
    // ClearAndSelect with Rows replaces any earlier selection with this one whole row, so each
    // call leaves exactly one node selected.
    tab->treeView()->selectionModel()->select(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Triggers the menu item `item`, answering each modal window with `answer`; false when one
  // was still open after 10 s.
  bool Trigger(const char* item, const std::function<void(QWidget*)>& answer) {
    QAction* action = tab->contextMenu()->findChild<QAction*>(item);
    // A misspelt object name ends the run here with the name in the message, rather than crashing
    // on a null action.
    if (!action) qFatal("no menu item %s", item);
    // The trigger runs inside AnswerModals, so a modal dialog it opens gets `answer` and does not
    // block the test.
    return AnswerModals(answer, [&] { action->trigger(); });
  }
  QStringList GroupTexts() {
    QStringList out;
    QAbstractItemModel* model = tab->treeView()->model();
    // The names: the nodes show each with its contact count.
    for (int g = 0; g < model->rowCount(); ++g)
      out << model->index(g, 0).data(ContactTreeModel::NameRole).toString();
    return out;
  }

  TNamedObjectList objects;
  std::unique_ptr<QWidget> window;
  ContactsTab* tab = nullptr;
};

// The gateway's groups as "name:contacts", in the order they were made.
QStringList ServerGroups(DialogsWorld& world) {
  QStringList out;
  for (const auto& r : world.sim->Sql(
           "SELECT g.group_name, count(c.record_sn) FROM contact_groups g LEFT JOIN contacts c "
           "ON c.group_id = g.group_id GROUP BY g.group_id ORDER BY g.group_id"))
    out << QString::fromStdString(FromGbk(r[0]) + ":" + r[1]);
  return out;
}

}  // namespace

// Drives each dialog through its named controls and checks the local copy and, where it matters,
// the gateway afterwards.
class ContactDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs init before every test function and every data row, and cleanup after, so no state
  // carries from one row to the next.
  void init() { world = std::make_unique<DialogsWorld>(); }
  void cleanup() { world.reset(); }

  // Each row is one refused name, either for the add dialog or the rename dialog, with the exact
  // message expected. "家人" and "同事" exist in every row, so the duplicate rows collide with them.
  void groupNameMessages_data() {
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("add empty") << false << ""
                               << "组名称不能为空";
    QTest::newRow("add bar") << false << "朋友|同学"
                             << "组名称不能含有“|”或“#”字符";
    QTest::newRow("add hash") << false << "#1"
                              << "组名称不能含有“|”或“#”字符";
    QTest::newRow("add duplicate") << false << "家人"
                                   << "添加错误，组名重复";
    QTest::newRow("rename empty") << true << ""
                                  << "更改组名称不能为空";
    QTest::newRow("rename hash") << true << "家#人"
                                 << "组名称不能含有“|”或“#”字符";
    QTest::newRow("rename duplicate") << true << "同事"
                                      << "更改组名出错，组名重复";
  }
  void groupNameMessages() {
    QFETCH(bool, rename);
    QFETCH(QString, name);
    QFETCH(QString, error);
    // The rename dialog works on the group named by these two globals. The name is stored in GBK,
    // as the gateway holds it.
    world->globals.setvalue(gv::kContactGroupId, world->Group("家人"));
    world->globals.setvalue(gv::kContactGroupName, ToGbk("家人"));
    world->Group("同事");
    std::unique_ptr<QDialog> dialog;
    if (rename)
      dialog = std::make_unique<TFormContactGroupEdit>(world->Services());
    else
      dialog = std::make_unique<TFormContactGroupAdd>(world->Services());
    dialog->show();
    Type(dialog.get(), "RzEditGroupName", name);
    // The add and rename dialogs name their submit buttons differently.
    Click(dialog.get(), rename ? "RzButtonGroupSubmit" : "RzButtonGroupAdd");
    QCOMPARE(Error(dialog.get()), error);
    QVERIFY(dialog->isVisible());
    // The groups are the same in every row, so a refused name writes nothing locally and the
    // dialog stays open for another try.
    QCOMPARE(Q(world->LocalGroups()), QStringList({"家人", "同事"}));
  }

  void theHundredAndFirstGroupIsRefused() {
    // The 99 groups are written straight into the gateway, not into the local copy. The later
    // refusal therefore shows that the limit is counted against the gateway's groups, since the
    // local copy then holds a single group.
    for (int i = 1; i <= 99; ++i)
      world->sim->Sql("INSERT INTO contact_groups (owner_isdn, group_name) VALUES ('" +
                      std::string(kNumber) + "', 'g" + std::to_string(i) + "')");
    TFormContactGroupAdd add(world->Services());
    add.show();
    Type(&add, "RzEditGroupName", "第一百组");
    Click(&add, "RzButtonGroupAdd");  // the 100th is still taken
    QCOMPARE(add.result(), int(QDialog::Accepted));
    QCOMPARE(Q(world->LocalGroups()), QStringList{"第一百组"});
    // A successful add accepts the dialog and empties the name box for the next group.
    QCOMPARE(Child<QLineEdit>(&add, "RzEditGroupName")->text(), QString());

    TFormContactGroupAdd again(world->Services());
    again.show();
    Type(&again, "RzEditGroupName", "第一百零一组");
    Click(&again, "RzButtonGroupAdd");
    // 99 inserted plus 第一百组 make 100, so the 101st is refused and nothing is added.
    QCOMPARE(Error(&again), QStringLiteral("组数超限，最高限为100组"));
    QVERIFY(again.isVisible());
    QCOMPARE(Q(world->LocalGroups()), QStringList{"第一百组"});
  }

  void renameOpensWithTheNameAndStoresTheNewOne() {
    world->globals.setvalue(gv::kContactGroupId, world->Group("家人"));
    world->globals.setvalue(gv::kContactGroupName, ToGbk("家人"));
    TFormContactGroupEdit edit(world->Services());
    edit.show();
    // The box starts from kContactGroupName, decoded from GBK.
    QCOMPARE(Child<QLineEdit>(&edit, "RzEditGroupName")->text(), QStringLiteral("家人"));
    Type(&edit, "RzEditGroupName", "亲人");
    Click(&edit, "RzButtonGroupSubmit");
    QCOMPARE(edit.result(), int(QDialog::Accepted));
    QCOMPARE(Q(world->LocalGroups()), QStringList{"亲人"});
    // A successful rename sets kRefreshList, which asks for the tree to be rebuilt.
    QVERIFY(world->globals.equals(gv::kRefreshList, gv::kRefreshListSet));
  }

  // The row without a move deletes 家人 with its contacts, so only 同事's own "Ann at work" remains.
  // The moving row carries Ann and Bob into 同事. There the moved Ann ends as the only 13900000001,
  // replacing "Ann at work", so one record per number is left.
  void deleteModes_data() {
    QTest::addColumn<bool>("move");
    QTest::addColumn<QStringList>("contacts");
    QTest::newRow("with contacts") << false << QStringList{"同事:13900000001:Ann at work"};
    QTest::newRow("moving them") << true
                                 << QStringList{"同事:13900000001:Ann", "同事:13900000002:Bob"};
  }
  void deleteModes() {
    QFETCH(bool, move);
    QFETCH(QStringList, contacts);
    const std::string family = world->Group("家人");
    const std::string work = world->Group("同事");
    world->Contact(family, "13900000001", "Ann");
    world->Contact(family, "13900000002", "Bob");
    world->Contact(work, "13900000001", "Ann at work");  // the same number in the target
    world->globals.setvalue(gv::kContactGroupId, family);

    TFormContactGroupDel del(world->Services());
    del.show();
    auto* list = Child<QComboBox>(&del, "RzComboBoxGroup");
    // The dialog opens in delete-with-contacts mode, with the target list disabled, and the list
    // offers only the other groups.
    QVERIFY(Child<QRadioButton>(&del, "RzRadioButtonYes")->isChecked());
    QVERIFY(!list->isEnabled());
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QStringLiteral("同事"));
    if (move) {
      Click(&del, "RzRadioButtonNo");
      QVERIFY(list->isEnabled());
      // The list has an item but no current one until an index is set, so submitting here writes
      // nothing.
      Click(&del, "RzButtonGroupSubmit");  // no target chosen yet: nothing happens
      QVERIFY(del.isVisible());
      QCOMPARE(Q(world->LocalGroups()), QStringList({"家人", "同事"}));
      list->setCurrentIndex(0);
    }
    Click(&del, "RzButtonGroupSubmit");
    QCOMPARE(del.result(), int(QDialog::Accepted));
    QCOMPARE(Q(world->LocalGroups()), QStringList{"同事"});
    QCOMPARE(Q(world->LocalContacts()), contacts);
    // Local and gateway copies must agree after either mode.
    QCOMPARE(Q(world->ServerContacts()), contacts);
  }

  // The add, new and edit dialogs each word the empty-field message differently, while the
  // digits-only rule (space, plus, letters, dash) and the "|"/"#" rule share one text. The
  // duplicate rows reuse the number of the Ann made in contactMessages.
  void contactMessages_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("error");
    const QString digits = "您输入的号码只能为数字";
    const QString separator = "联系人资料不能含有“|”或“#”字符";
    QTest::newRow("add: no name") << "add"
                                  << ""
                                  << "139"
                                  << "联系人名称或者联系人电话不能为空";
    QTest::newRow("add: no number") << "add"
                                    << "Ann"
                                    << ""
                                    << "联系人名称或者联系人电话不能为空";
    QTest::newRow("add: space") << "add"
                                << "Ann"
                                << "139 1" << digits;
    QTest::newRow("add: plus") << "add"
                               << "Ann"
                               << "+86139" << digits;
    QTest::newRow("add: bar") << "add"
                              << "A|nn"
                              << "139" << separator;
    QTest::newRow("add: duplicate") << "add"
                                    << "Ann"
                                    << "13900000001"
                                    << "请不要添加同一重复号码";
    QTest::newRow("new: no name") << "new"
                                  << ""
                                  << "139"
                                  << "联系人组、名称或者电话不能为空";
    QTest::newRow("new: letters") << "new"
                                  << "Ann"
                                  << "139abc" << digits;
    QTest::newRow("new: hash") << "new"
                               << "Ann#2"
                               << "139" << separator;
    QTest::newRow("new: duplicate") << "new"
                                    << "Ann"
                                    << "13900000001"
                                    << "请不要添加同一重复号码";
    QTest::newRow("edit: no number") << "edit"
                                     << "Ann"
                                     << ""
                                     << "联系人姓名，电话或者组号均不能为空";
    QTest::newRow("edit: dash") << "edit"
                                << "Ann"
                                << "139-1" << digits;
    QTest::newRow("edit: bar") << "edit"
                               << "Ann|"
                               << "139" << separator;
  }
  void contactMessages() {
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, error);
    const std::string family = world->Group("家人");
    world->Contact(family, "13900000001", "Ann");
    world->globals.setvalue(gv::kContactGroupId, family);
    // The edit dialog opens on the selected contact, so a contact is selected even for the add
    // rows.
    SelectContact(world->Services(), family, "13900000001");
    std::unique_ptr<QDialog> form;
    if (dialog == "add") form = std::make_unique<TFormContactMemberAdd>(world->Services());
    if (dialog == "new") form = std::make_unique<TFormMemberAdd>(world->Services());
    if (dialog == "edit") form = std::make_unique<TFormContactMemberEdit>(world->Services());
    form->show();
    Type(form.get(), "RzEditMemberName", name);
    Type(form.get(), "RzEditMemberTel", number);
    Click(form.get(), "RzButtonGroupSubmit");
    QCOMPARE(Error(form.get()), error);
    QVERIFY(form->isVisible());
    // Ann is untouched in every row, so a refused submit writes nothing and the form stays open.
    QCOMPARE(Q(world->LocalContacts()), QStringList{"家人:13900000001:Ann"});
  }

  void addToTheSelectedGroup() {
    world->globals.setvalue(gv::kContactGroupId, world->Group("家人"));
    TFormContactMemberAdd add(world->Services());
    add.show();
    // A new contact's sex starts at 男.
    QCOMPARE(Child<QComboBox>(&add, "RzComboBoxGroupSex")->currentText(), QStringLiteral("男"));
    Type(&add, "RzEditMemberName", "王小明");
    Type(&add, "RzEditMemberTel", "13900000001");
    Type(&add, "RzEditEmail", "wxm@example.cn");
    Click(&add, "RzButtonGroupSubmit");
    QCOMPARE(add.result(), int(QDialog::Accepted));
    // After a successful add the name box is emptied, ready for the next contact.
    QCOMPARE(Child<QLineEdit>(&add, "RzEditMemberName")->text(), QString());
    QCOMPARE(Q(world->LocalContacts()), QStringList{"家人:13900000001:王小明"});
  }

  // A subscriber without groups, and a number a module handed over: "默认" is offered and made.
  void newContactWithoutGroupsGetsTheDefaultGroup() {
    // The number a module hands over: the form takes it and empties the global, so it is used only
    // once.
    world->globals.setvalue(gv::kPresetContactisdn, "13900000005");
    TFormMemberAdd add(world->Services());
    add.show();
    auto* groups = Child<QComboBox>(&add, "RzComboBoxGroup");
    QCOMPARE(groups->count(), 1);
    // With no groups, the only choice offered is 默认, which is created when the contact is saved.
    QCOMPARE(groups->currentText(), QStringLiteral("默认"));
    QCOMPARE(Child<QLineEdit>(&add, "RzEditMemberTel")->text(), QStringLiteral("13900000005"));
    QCOMPARE(world->globals.getvalue(gv::kPresetContactisdn), std::string());
    Type(&add, "RzEditMemberName", "Ann");
    Click(&add, "RzButtonGroupSubmit");
    QCOMPARE(add.result(), int(QDialog::Accepted));
    QCOMPARE(Q(world->LocalGroups()), QStringList{"默认"});
    QCOMPARE(Q(world->LocalContacts()), QStringList{"默认:13900000005:Ann"});
  }

  void editMovesTheContactToAnotherGroup() {
    const std::string family = world->Group("家人");
    world->Group("同事");
    world->Contact(family, "13900000001", "Ann");
    QVERIFY(SelectContact(world->Services(), family, "13900000001"));
    TFormContactMemberEdit edit(world->Services());
    edit.show();
    auto* groups = Child<QComboBox>(&edit, "RzComboBoxGroup");
    QCOMPARE(groups->currentText(), QStringLiteral("家人"));
    QCOMPARE(Child<QLineEdit>(&edit, "RzEditMemberName")->text(), QStringLiteral("Ann"));
    groups->setCurrentIndex(groups->findText(QStringLiteral("同事")));
    // Changes the sex too, so the submit carries more than the group move.
    Child<QComboBox>(&edit, "RzComboBoxGroupSex")->setCurrentIndex(1);
    Click(&edit, "RzButtonGroupSubmit");
    QCOMPARE(edit.result(), int(QDialog::Accepted));
    QCOMPARE(Q(world->LocalContacts()), QStringList{"同事:13900000001:Ann"});
    // The move reaches both the local copy and the gateway.
    QCOMPARE(Q(world->ServerContacts()), QStringList{"同事:13900000001:Ann"});
  }

  // Two groups whose names share their first 20 bytes show alike in the tree; each command from
  // the tree's menu on the second acts on the second, by the id its node carries.
  void menuCommandsActOnTheGroupOfTheNode_data() {
    // Deleting the empty second group leaves only the first. Renaming changes only the second.
    // Adding puts Cid into the second, which then counts 1. In each row the first group keeps its
    // 2 contacts.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("server");
    QTest::newRow("删除该组") << "GroupDel" << QStringList{"我的同事和朋友们第一组:2"};
    QTest::newRow("更改该组") << "GroupEdit"
                              << QStringList{"我的同事和朋友们第一组:2",
                                             "我的同事和朋友们第二队:0"};
    QTest::newRow("添加资料") << "MemberAdd"
                              << QStringList{"我的同事和朋友们第一组:2",
                                             "我的同事和朋友们第一队:1"};
  }
  void menuCommandsActOnTheGroupOfTheNode() {
    QFETCH(QString, item);
    QFETCH(QStringList, server);
    const std::string first = world->Group("我的同事和朋友们第一组");
    world->Group("我的同事和朋友们第一队");
    world->Contact(first, "13900000011", "Ann");
    world->Contact(first, "13900000012", "Bob");
    MenuRig rig(*world);
    // Both names are cut to the same ten characters in the tree.
    QCOMPARE(rig.GroupTexts(), QStringList({"我的同事和朋友们第一", "我的同事和朋友们第一"}));
    rig.Select(1);
    QString opened;
    // The answer records what opened. A message box is the delete question for a group without
    // contacts, and it is confirmed with Yes.
    QVERIFY(rig.Trigger(item.toLatin1().constData(), [&](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        opened = box->text();
        box->button(QMessageBox::Yes)->click();
      } else if (modal->objectName() == "TFormContactGroupEdit") {
        opened = Child<QLineEdit>(modal, "RzEditGroupName")->text();
        Type(modal, "RzEditGroupName", QStringLiteral("我的同事和朋友们第二队"));
        Click(modal, "RzButtonGroupSubmit");
      } else if (modal->objectName() == "TFormContactMemberAdd") {
        opened = modal->objectName();
        Type(modal, "RzEditMemberName", "Cid");
        Type(modal, "RzEditMemberTel", "13900000013");
        Click(modal, "RzButtonGroupSubmit");
      }
    }));
    // The rename dialog shows the second group's full name, not the cut text, which shows it found
    // the group by its id.
    if (item == "GroupEdit") QCOMPARE(opened, QStringLiteral("我的同事和朋友们第一队"));
    if (item == "GroupDel")
      QCOMPARE(opened, QStringLiteral("确定要删除组名为：我的同事和朋友们第一 的信息吗?"));
    if (item == "MemberAdd") QCOMPARE(opened, QStringLiteral("TFormContactMemberAdd"));
    QCOMPARE(ServerGroups(*world), server);
    // The tree is rebuilt to as many groups as the gateway now holds.
    QCOMPARE(rig.GroupTexts().size(), server.size());
  }

  // "更改资料" from the menu opens with the gateway's whole values; confirmed unchanged, the
  // gateway keeps them.
  void menuEditOpensWithTheGatewaysCopy() {
    const std::string family = world->Group("家人");
    ContactDetails c;
    c.member_isdn = "13900000001";
    c.member_name = ToGbk("王小红");
    c.email = "xiaohong.wang@example.com";
    c.home_addr = ToGbk("上海市浦东新区世纪大道一号");
    // The contact goes into the gateway with an email and an address, and is then mirrored
    // locally, so both copies hold the full values.
    world->gw->AddContact(family, kNumber, c);
    MirrorNewContactFromGateway(world->Services(), family, c.member_isdn);
    const auto before = world->sim->Sql("SELECT * FROM contacts");
    MenuRig rig(*world);
    rig.Select(0, 0);
    QString email, address;
    QVERIFY(rig.Trigger("MemberEdit", [&](QWidget* modal) {
      if (modal->objectName() != "TFormContactMemberEdit") return;
      email = Child<QLineEdit>(modal, "RzEditEmail")->text();
      // The dialog shows home_addr in the RzEditDistrict box.
      address = Child<QLineEdit>(modal, "RzEditDistrict")->text();
      Click(modal, "RzButtonGroupSubmit");
    }));
    QCOMPARE(email, QStringLiteral("xiaohong.wang@example.com"));
    QCOMPARE(address, QStringLiteral("上海市浦东新区世纪大道一号"));
    auto after = world->sim->Sql("SELECT * FROM contacts");
    QCOMPARE(after.size(), std::size_t(1));
    after[0][6] = before[0][6];  // record_time: the time of the change
    // Apart from record_time, the single row must be identical, field by field, to the one before
    // the confirm.
    QVERIFY(after == before);
  }

  // A contact gone from the local copy behind the tree's back: the view and edit commands say so
  // and open nothing.
  void menuCommandsRefuseAContactNotInTheStore() {
    const std::string family = world->Group("家人");
    world->Contact(family, "13900000001", "Ann");
    world->Contact(family, "13900000002", "Bob");
    MenuRig rig(*world);
    QVERIFY(SelectContact(world->Services(), family, "13900000002"));
    std::string reply;
    // Removes the contacts from the local copy only, without rebuilding the tree, so the tree
    // still shows nodes the store no longer has.
    world->store->DeleteContact(kNumber, "", family, "", reply);
    for (const char* item : {"MemberCheck", "MemberEdit"}) {
      // Any earlier notice is closed, and the loop waits until it is gone, so the text read below
      // belongs to this command.
      if (TfrmRiser* notice = CurrentNotice()) notice->close();
      QTRY_VERIFY_WITH_TIMEOUT(!CurrentNotice(), 5000);
      rig.Select(0, 0);
      QString opened;
      QVERIFY(rig.Trigger(item, [&](QWidget* modal) {
        opened = modal->objectName();
        modal->close();
      }));
      QCOMPARE(opened, QString());
      QCOMPARE(NoticeText(), QStringLiteral("没有找到该联系人的资料"));
      // The previous contact's globals are left as they were.
      QCOMPARE(world->globals.getvalue(gv::kContactMemberisdn), std::string("13900000002"));
    }
  }

  void viewShowsTheContact() {
    const std::string work = world->Group("同事");
    world->Contact(work, "13900000001", "Ann");
    QVERIFY(SelectContact(world->Services(), work, "13900000001"));
    TFormMemberCheck view(world->Services());
    view.show();
    // The view dialog uses labels under the same object names as the edit dialog's controls.
    QCOMPARE(Child<QLabel>(&view, "RzEditMemberTel")->text(), QStringLiteral("13900000001"));
    QCOMPARE(Child<QLabel>(&view, "RzComboBoxGroup")->text(), QStringLiteral("同事"));
    QCOMPARE(Child<QLabel>(&view, "RzComboBoxGroupSex")->text(), QStringLiteral("男"));
  }

 private:
  // Recreated by init() for every test function and data row.
  std::unique_ptr<DialogsWorld> world;
};

// The .moc include below is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ContactDialogsTest)
#include "contact_dialogs_test.moc"

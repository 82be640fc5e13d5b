// The group and contact dialogs, driven through their controls against the simulator.
#include <QRadioButton>

#include "dialogs/group_forms.h"
#include "dialogs/member_forms.h"
#include "dialogs_fixture.h"

using namespace vedra;
using namespace dialogtest;

class ContactDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { world = std::make_unique<DialogsWorld>(); }
  void cleanup() { world.reset(); }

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
    Click(dialog.get(), rename ? "RzButtonGroupSubmit" : "RzButtonGroupAdd");
    QCOMPARE(Error(dialog.get()), error);
    QVERIFY(dialog->isVisible());
    QCOMPARE(Q(world->LocalGroups()), QStringList({"家人", "同事"}));
  }

  void theHundredAndFirstGroupIsRefused() {
    for (int i = 1; i <= 99; ++i)
      world->sim->Sql("INSERT INTO contact_groups (owner_isdn, group_name) VALUES ('" +
                      std::string(kNumber) + "', 'g" + std::to_string(i) + "')");
    TFormContactGroupAdd add(world->Services());
    add.show();
    Type(&add, "RzEditGroupName", "第一百组");
    Click(&add, "RzButtonGroupAdd");  // the 100th is still taken
    QCOMPARE(add.result(), int(QDialog::Accepted));
    QCOMPARE(Q(world->LocalGroups()), QStringList{"第一百组"});
    QCOMPARE(Child<QLineEdit>(&add, "RzEditGroupName")->text(), QString());

    TFormContactGroupAdd again(world->Services());
    again.show();
    Type(&again, "RzEditGroupName", "第一百零一组");
    Click(&again, "RzButtonGroupAdd");
    QCOMPARE(Error(&again), QStringLiteral("组数超限，最高限为100组"));
    QVERIFY(again.isVisible());
    QCOMPARE(Q(world->LocalGroups()), QStringList{"第一百组"});
  }

  void renameOpensWithTheNameAndStoresTheNewOne() {
    world->globals.setvalue(gv::kContactGroupId, world->Group("家人"));
    world->globals.setvalue(gv::kContactGroupName, ToGbk("家人"));
    TFormContactGroupEdit edit(world->Services());
    edit.show();
    QCOMPARE(Child<QLineEdit>(&edit, "RzEditGroupName")->text(), QStringLiteral("家人"));
    Type(&edit, "RzEditGroupName", "亲人");
    Click(&edit, "RzButtonGroupSubmit");
    QCOMPARE(edit.result(), int(QDialog::Accepted));
    QCOMPARE(Q(world->LocalGroups()), QStringList{"亲人"});
    QVERIFY(world->globals.equals(gv::kRefreshList, gv::kRefreshListSet));
  }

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
    QVERIFY(Child<QRadioButton>(&del, "RzRadioButtonYes")->isChecked());
    QVERIFY(!list->isEnabled());
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QStringLiteral("同事"));
    if (move) {
      Click(&del, "RzRadioButtonNo");
      QVERIFY(list->isEnabled());
      Click(&del, "RzButtonGroupSubmit");  // no target chosen yet: nothing happens
      QVERIFY(del.isVisible());
      QCOMPARE(Q(world->LocalGroups()), QStringList({"家人", "同事"}));
      list->setCurrentIndex(0);
    }
    Click(&del, "RzButtonGroupSubmit");
    QCOMPARE(del.result(), int(QDialog::Accepted));
    QCOMPARE(Q(world->LocalGroups()), QStringList{"同事"});
    QCOMPARE(Q(world->LocalContacts()), contacts);
    QCOMPARE(Q(world->ServerContacts()), contacts);
  }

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
    SelectContact(world->Services(), ToGbk("家人"), "13900000001");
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
    QCOMPARE(Q(world->LocalContacts()), QStringList{"家人:13900000001:Ann"});
  }

  void addToTheSelectedGroup() {
    world->globals.setvalue(gv::kContactGroupId, world->Group("家人"));
    TFormContactMemberAdd add(world->Services());
    add.show();
    QCOMPARE(Child<QComboBox>(&add, "RzComboBoxGroupSex")->currentText(), QStringLiteral("男"));
    Type(&add, "RzEditMemberName", "王小明");
    Type(&add, "RzEditMemberTel", "13900000001");
    Type(&add, "RzEditEmail", "wxm@example.cn");
    Click(&add, "RzButtonGroupSubmit");
    QCOMPARE(add.result(), int(QDialog::Accepted));
    QCOMPARE(Child<QLineEdit>(&add, "RzEditMemberName")->text(), QString());
    QCOMPARE(Q(world->LocalContacts()), QStringList{"家人:13900000001:王小明"});
  }

  // A subscriber without groups, and a number a module handed over: "默认" is offered and made.
  void newContactWithoutGroupsGetsTheDefaultGroup() {
    world->globals.setvalue(gv::kPresetContactisdn, "13900000005");
    TFormMemberAdd add(world->Services());
    add.show();
    auto* groups = Child<QComboBox>(&add, "RzComboBoxGroup");
    QCOMPARE(groups->count(), 1);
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
    QVERIFY(SelectContact(world->Services(), ToGbk("家人"), "13900000001"));
    TFormContactMemberEdit edit(world->Services());
    edit.show();
    auto* groups = Child<QComboBox>(&edit, "RzComboBoxGroup");
    QCOMPARE(groups->currentText(), QStringLiteral("家人"));
    QCOMPARE(Child<QLineEdit>(&edit, "RzEditMemberName")->text(), QStringLiteral("Ann"));
    groups->setCurrentIndex(groups->findText(QStringLiteral("同事")));
    Child<QComboBox>(&edit, "RzComboBoxGroupSex")->setCurrentIndex(1);
    Click(&edit, "RzButtonGroupSubmit");
    QCOMPARE(edit.result(), int(QDialog::Accepted));
    QCOMPARE(Q(world->LocalContacts()), QStringList{"同事:13900000001:Ann"});
    QCOMPARE(Q(world->ServerContacts()), QStringList{"同事:13900000001:Ann"});
  }

  void viewShowsTheContact() {
    const std::string work = world->Group("同事");
    world->Contact(work, "13900000001", "Ann");
    QVERIFY(SelectContact(world->Services(), ToGbk("同事"), "13900000001"));
    TFormMemberCheck view(world->Services());
    view.show();
    QCOMPARE(Child<QLabel>(&view, "RzEditMemberTel")->text(), QStringLiteral("13900000001"));
    QCOMPARE(Child<QLabel>(&view, "RzComboBoxGroup")->text(), QStringLiteral("同事"));
    QCOMPARE(Child<QLabel>(&view, "RzComboBoxGroupSex")->text(), QStringLiteral("男"));
  }

 private:
  std::unique_ptr<DialogsWorld> world;
};

QTEST_MAIN(ContactDialogsTest)
#include "contact_dialogs_test.moc"

// The dialogs from the keyboard: Tab walks each dialog's controls in the order they are laid out
// (top to bottom, left to right), Esc closes it, Enter submits where there is a default button;
// and a red error label goes at the next edit of the form's inputs.
#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>

#include "account/password_form.h"
#include "account/register_form.h"
#include "contacts/dialogs/member_dialogs.h"
#include "dialogs/group_forms.h"
#include "dialogs/member_forms.h"
#include "dialogs_fixture.h"
#include "gbk.h"
#include "netset/form_pro_set.h"
#include "shell/about_form.h"
#include "shell/hotkey_form.h"

using namespace vedra;
using namespace dialogtest;

namespace {

using Make = std::function<std::unique_ptr<QDialog>(DialogsWorld&)>;

}  // namespace

Q_DECLARE_METATYPE(Make)

namespace {

// A world with the group "家人" selected and its contact Ann chosen, as the main window hands
// them to the group and contact dialogs.
void SelectAnn(DialogsWorld& w) {
  const std::string family = w.Group("家人");
  w.Group("同事");
  w.Contact(family, "13900000001", "Ann");
  w.globals.setvalue(gv::kContactGroupId, family);
  w.globals.setvalue(gv::kContactGroupName, ToGbk("家人"));
  SelectContact(w.Services(), family, "13900000001");
}

template <typename Form>
Make Contact() {
  return [](DialogsWorld& w) -> std::unique_ptr<QDialog> {
    SelectAnn(w);
    return std::make_unique<Form>(w.Services());
  };
}

HotKeyApplyResult NotAHotKey(const char*, const std::string&) {
  return HotKeyApplyResult::NotAHotKey;
}

std::unique_ptr<QDialog> SignUp(DialogsWorld& w, int page) {
  auto wizard = std::make_unique<TFormRegister>(*w.gw, QString());
  if (page == 2) {
    Child<QCheckBox>(wizard.get(), "CheckBoxAccept")->setChecked(true);
    Click(wizard.get(), "BitBtnNext");
  }
  return wizard;
}

// Where `w` is on the screen.
QRect ScreenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// True when `b` comes after `a` in reading order: on a later row, or on the same row (their
// heights overlap) further right.
bool ReadsAfter(const QRect& a, const QRect& b) {
  const int slack = 2;
  if (b.top() >= a.bottom() - slack) return true;
  if (a.top() >= b.bottom() - slack) return false;
  return b.center().x() > a.center().x();
}

QString Describe(const QWidget* w) {
  const QRect r = ScreenRect(w);
  return QStringLiteral("%1(%2) at %3,%4")
      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
      .arg(r.x())
      .arg(r.y());
}

}  // namespace

class DialogKeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { world = std::make_unique<DialogsWorld>(); }
  void cleanup() {
    world.reset();
    DestroyNotice();
  }

  void tabFollowsTheLayout_data() {
    QTest::addColumn<Make>("make");
    QTest::addColumn<int>("stops");  // controls Tab reaches
    QTest::newRow("添加联系人") << Contact<TFormContactMemberAdd>() << 12;
    QTest::newRow("新增联系人") << Contact<TFormMemberAdd>() << 13;
    QTest::newRow("更改资料") << Contact<TFormContactMemberEdit>() << 13;
    QTest::newRow("查看资料") << Contact<TFormMemberCheck>() << 1;
    QTest::newRow("添加分组") << Contact<TFormContactGroupAdd>() << 3;
    QTest::newRow("更改分组") << Contact<TFormContactGroupEdit>() << 3;
    QTest::newRow("删除分组") << Contact<TFormContactGroupDel>() << 3;
    QTest::newRow("修改密码") << Make([](DialogsWorld& w) -> std::unique_ptr<QDialog> {
      return std::make_unique<TFormUpdatepdVedra>(*w.gw, *w.store, w.globals);
    }) << 5;
    QTest::newRow("注册向导 条款") << Make([](DialogsWorld& w) { return SignUp(w, 1); }) << 3;
    QTest::newRow("注册向导 号码") << Make([](DialogsWorld& w) { return SignUp(w, 2); }) << 3;
    QTest::newRow("热键设置") << Make([](DialogsWorld&) -> std::unique_ptr<QDialog> {
      return std::make_unique<TFormHotKeySet>(NotAHotKey);
    }) << 4;
    QTest::newRow("网络设置") << Make([](DialogsWorld&) -> std::unique_ptr<QDialog> {
      return std::make_unique<TFormProSetVedra>(
          [](const TransferRequest&) { return std::string("01"); });
    }) << 7;
    QTest::newRow("关于") << Make([](DialogsWorld&) -> std::unique_ptr<QDialog> {
      return std::make_unique<TFormReferenceVedra>(QStringLiteral("2.10"), [](const QUrl&) {});
    }) << 1;
  }
  void tabFollowsTheLayout() {
    QFETCH(Make, make);
    QFETCH(int, stops);
    std::unique_ptr<QDialog> dialog = make(*world);
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    if (!dialog->focusWidget()) QTest::keyClick(dialog.get(), Qt::Key_Tab);
    QWidget* start = QApplication::focusWidget();
    QVERIFY(start);
    if (!qEnvironmentVariableIsEmpty("VEDRA_SCREENSHOTS"))
      dialog->grab().save(qEnvironmentVariable("VEDRA_SCREENSHOTS") + "/dialogs-tab-" +
                          QString::fromUtf8(QTest::currentDataTag()) + ".png");

    // Tab round the dialog until the focus comes back.
    QList<QWidget*> chain{start};
    for (int i = 0; i < 40; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (QApplication::focusWidget() == start) break;
      QVERIFY2(!chain.contains(QApplication::focusWidget()),
               qPrintable("Tab circles without coming back to " + Describe(start)));
      chain << QApplication::focusWidget();
    }
    QCOMPARE(QApplication::focusWidget(), start);
    QStringList walked;
    for (QWidget* w : chain) walked << Describe(w);
    QVERIFY2(chain.size() == stops, qPrintable(walked.join(" -> ")));

    // The round read from its first control in reading order is in reading order throughout.
    qsizetype first = 0;
    for (qsizetype i = 1; i < chain.size(); ++i)
      if (ReadsAfter(ScreenRect(chain[i]), ScreenRect(chain[first]))) first = i;
    std::rotate(chain.begin(), chain.begin() + first, chain.end());
    for (qsizetype i = 1; i < chain.size(); ++i)
      QVERIFY2(ReadsAfter(ScreenRect(chain[i - 1]), ScreenRect(chain[i])),
               qPrintable(Describe(chain[i - 1]) + " then " + Describe(chain[i]) + " in " +
                          walked.join(" -> ")));
    // A dialog that puts the focus somewhere puts it on its first control.
    QCOMPARE(Describe(start), Describe(chain.first()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
  }

  // Each form's error is brought up with Enter in one of its inputs, then that input is edited
  // once: the message goes (the next submit judges the input afresh).
  void errorGoesAtTheNextEdit_data() {
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typed");  // into the input before Enter
    QTest::addColumn<QString>("error");
    const QString separator = QStringLiteral("组名称不能含有“|”或“#”字符");
    QTest::newRow("添加分组") << Contact<TFormContactGroupAdd>() << "RzEditGroupName"
                              << "朋友|" << separator;
    QTest::newRow("更改分组") << Contact<TFormContactGroupEdit>() << "RzEditGroupName"
                              << "#" << separator;
    QTest::newRow("添加联系人") << Contact<TFormContactMemberAdd>() << "RzEditMemberName"
                                << ""
                                << "";
    QTest::newRow("新增联系人") << Contact<TFormMemberAdd>() << "RzEditMemberName"
                                << "Ann|"
                                << "";
    QTest::newRow("更改资料") << Contact<TFormContactMemberEdit>() << "RzEditMemberTel"
                              << "139-1"
                              << "";
    QTest::newRow("修改密码") << Make([](DialogsWorld& w) -> std::unique_ptr<QDialog> {
      auto form = std::make_unique<TFormUpdatepdVedra>(*w.gw, *w.store, w.globals);
      Type(form.get(), "EditOldPassword", "123456");
      Type(form.get(), "EditConfirmPassword", QString(21, 'a'));
      return form;
    }) << "EditNewPassword" << QString(21, 'a')
                              << "新密码太长：最多20个字母或数字，或10个汉字";
    QTest::newRow("热键设置") << Make([](DialogsWorld&) -> std::unique_ptr<QDialog> {
      auto form = std::make_unique<TFormHotKeySet>(NotAHotKey);
      Child<QRadioButton>(form.get(), "RzRadioButton1")->click();
      return form;
    }) << "EditMain"
                              << ""
                              << "请在输入框中按下组合键：Ctrl、Alt 或 Shift 加一个字母或数字";
  }
  void errorGoesAtTheNextEdit() {
    QFETCH(Make, make);
    QFETCH(QString, input);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    std::unique_ptr<QDialog> dialog = make(*world);
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto* box = Child<QLineEdit>(dialog.get(), input.toLatin1().constData());
    box->setFocus();
    if (!box->isReadOnly()) box->setText(typed);
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    const QString shown = Error(dialog.get());
    if (!qEnvironmentVariableIsEmpty("VEDRA_SCREENSHOTS"))
      dialog->grab().save(qEnvironmentVariable("VEDRA_SCREENSHOTS") + "/dialogs-error-" +
                          QString::fromUtf8(QTest::currentDataTag()) + ".png");
    QVERIFY2(!shown.isEmpty(), "Enter brought up no error");
    if (!error.isEmpty()) QCOMPARE(shown, error);

    // Another submit with the input unchanged keeps saying it.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(Error(dialog.get()), shown);
    // One key in the input: the message goes.
    QTest::keyClick(box, Qt::Key_G, box->isReadOnly() ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(Error(dialog.get()), QString());
  }

  // Enter takes the step forward of the page shown.
  void signUpEnterTakesEachStep() {
    auto wizard = SignUp(*world, 1);
    auto* form = static_cast<TFormRegister*>(wizard.get());
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* accept = Child<QCheckBox>(form, "CheckBoxAccept");
    accept->setFocus();
    QTest::keyClick(accept, Qt::Key_Space);
    QTest::keyClick(accept, Qt::Key_Return);
    QCOMPARE(form->CurrentPage(), 2);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("e_risdn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(NoticeText(), QStringLiteral("电话号码不能为空"));
  }

  // A message about the desktop, not about an input, stays.
  void hotKeysUnavailableStaysSaid() {
    TFormHotKeySet form(NotAHotKey, QStringLiteral("当前桌面不支持系统热键"));
    form.show();
    Child<QRadioButton>(&form, "sm_normal")->click();
    QCOMPARE(Error(&form), QStringLiteral("当前桌面不支持系统热键"));
  }

 private:
  std::unique_ptr<DialogsWorld> world;
};

QTEST_MAIN(DialogKeyboardTest)
#include "dialog_keyboard_test.moc"

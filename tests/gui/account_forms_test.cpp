// The sign-up wizard, the change-password form and the user pop-up, offscreen.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QToolButton>

#include "account/password_form.h"
#include "account/register_form.h"
#include "account/user_info_popup.h"
#include "dialogs_fixture.h"
#include "gbk.h"

using namespace vedra;
using namespace dialogtest;

// Each private slot is one test; Qt Test runs init before and cleanup after every test and every
// data row, so each gets its own DialogsWorld.
class AccountFormsTest : public QObject {
  Q_OBJECT

 private slots:
  // A fresh world for every test and data row, so stored users, simulator requests and the
  // opened-function list never carry over from one row to the next.
  void init() { world = std::make_unique<DialogsWorld>(); }
  // The world is released first, then DestroyNotice is called, so a notice left by one test is not
  // read by the next test's NoticeText.
  void cleanup() {
    world.reset();
    DestroyNotice();
  }

  // Next stays disabled until the accept box is checked. Next goes to page 2 and Back returns to
  // page 1. The terms are then read from a terms.txt in the program folder.
  void wizardPagesAndTerms() {
    // Built on the world's home folder, which has no terms.txt yet, so MemoTerms shows the shipped
    // terms.
    TFormRegister wizard(*world->gw, QString::fromStdString(world->home.path().string()));
    wizard.show();
    QCOMPARE(wizard.CurrentPage(), 1);
    QVERIFY(Child<QPlainTextEdit>(&wizard, "MemoTerms")->toPlainText().contains("法律管辖"));
    auto* next = Child<QPushButton>(&wizard, "BitBtnNext");
    QVERIFY(!next->isEnabled());
    Child<QCheckBox>(&wizard, "CheckBoxAccept")->setChecked(true);
    QVERIFY(next->isEnabled());
    next->click();
    QCOMPARE(wizard.CurrentPage(), 2);
    Click(&wizard, "BitBtnBack");
    QCOMPARE(wizard.CurrentPage(), 1);

    // A deployment's own terms replace the shipped ones.
    QFile own(QString::fromStdString((world->home.path() / "terms.txt").string()));
    // Written as UTF-8 bytes; ServiceTerms must give back exactly the same text.
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write(QStringLiteral("本地条款").toUtf8());
    own.close();
    QCOMPARE(ServiceTerms(QString::fromStdString(world->home.path().string())),
             QStringLiteral("本地条款"));
  }

  // Each row gives the number typed on page 2, the message-box text (empty when no box is
  // expected), the notice text (empty when none is expected) and the page shown after Register.
  void wizardCodes_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("page");
    QTest::newRow("empty") << ""
                           << ""
                           << "电话号码不能为空" << 2;
    QTest::newRow("ten digits") << "1391111000"
                                << "信息:手机号码错误"
                                << "" << 2;
    QTest::newRow("a letter") << "1391111000a"
                              << "信息:手机号码必须是数字"
                              << "" << 2;
    // kNumber is the number the world already has registered, so the reply is the
    // already-registered notice.
    QTest::newRow("registered") << kNumber << ""
                                << "该用户已经注册" << 2;
    QTest::newRow("not ours") << "23911110000"
                              << ""
                              << "该用户非Korvan用户" << 2;
    // This row and the next three use numbers that wizardCodes puts into signup_refusals, each
    // with its own refusal code.
    QTest::newRow("other plan") << "13911110026"
                                << ""
                                << "该用户非LessaKorvan用户" << 2;
    QTest::newRow("expired") << "13911111013"
                             << ""
                             << "该请求过期" << 2;
    QTest::newRow("illegal") << "13911110096"
                             << ""
                             << "该请求非法" << 2;
    QTest::newRow("server fault") << "13911110099"
                                  << ""
                                  << "注册失败，请稍后再试" << 2;
    // Only a successful sign-up moves the wizard to page 3.
    QTest::newRow("signed up") << "13911110000"
                               << ""
                               << "注册成功，您的初始密码已通过短信发送到您的手机" << 3;
  }
  void wizardCodes() {
    QFETCH(QString, number);
    QFETCH(QString, box);
    QFETCH(QString, notice);
    QFETCH(int, page);
    // Pairs each number with a refusal code in the simulator; for example, 13911110099 with
    // 00000099 is the row that expects the server-fault notice.
    world->sim->Sql(
        "INSERT INTO signup_refusals VALUES ('13911110026', '00000026'), "
        "('13911111013', '00001013'), ('13911110096', '00000096'), ('13911110099', '00000099')");
    // An empty folder is enough here, since this test does not look at the terms.
    TFormRegister wizard(*world->gw, QString());
    wizard.show();
    Child<QCheckBox>(&wizard, "CheckBoxAccept")->setChecked(true);
    Click(&wizard, "BitBtnNext");
    Type(&wizard, "e_risdn", number);
    // Cleared just before Register, so the check below counts only the requests that Register
    // sent.
    world->sim->ClearRequests();
    // AnswerMessageBox runs the click and returns the text of the box it answered, or an empty
    // string when no box appeared.
    QCOMPARE(AnswerMessageBox([&] { Click(&wizard, "BitBtnRegister"); }), box);
    QCOMPARE(NoticeText(), notice);
    QCOMPARE(wizard.CurrentPage(), page);
    // A request goes out only when no box was shown and a number was typed. The "empty" row has no
    // box but an empty number, so nothing is sent. "ten digits" shows a box and sends nothing.
    // "registered" sends a request.
    QCOMPARE(world->sim->Requests().empty(), !box.isEmpty() || number.isEmpty());
    if (page == 3) {
      QCOMPARE(Child<QGroupBox>(&wizard, "GroupBoxResult")->title(), QStringLiteral("注册成功"));
      QCOMPARE(Child<QLabel>(&wizard, "LabelResult")->text(), "您注册的号码为" + number + "!");
      Click(&wizard, "BitBtnFinish");
      QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }
  }

  // No local user record exists, so "111111" is refused as the old password. The form stays open
  // with all three boxes as typed.
  void wrongOldPasswordKeepsTheBoxes() {
    TFormUpdatepdVedra form(*world->gw, *world->store, world->globals);
    form.show();
    Type(&form, "EditOldPassword", "111111");
    Type(&form, "EditNewPassword", "654321");
    Type(&form, "EditConfirmPassword", "654321");
    Click(&form, "BitBtnUpdate");
    QCOMPARE(NoticeText(), QStringLiteral("现有密码不正确"));
    QVERIFY(form.isVisible());
    QCOMPARE(form.EditOldPassword->text(), QStringLiteral("111111"));
    QCOMPARE(form.EditNewPassword->text(), QStringLiteral("654321"));
    QCOMPARE(form.EditConfirmPassword->text(), QStringLiteral("654321"));
  }

  void changedPasswordReachesTheLocalRecord() {
    std::string reply;
    // Stores kNumber with password "123456" and "1" in the next field; the query below finds this
    // record through that "1".
    world->store->InsertUser(kNumber, "", "", "", "", "", "", "", "", "", "", "", "", "", "123456",
                             "1", "", "", "", "", "", "", "", "", reply);
    TFormUpdatepdVedra form(*world->gw, *world->store, world->globals);
    form.show();
    Type(&form, "EditOldPassword", "123456");
    Type(&form, "EditNewPassword", "654321");
    Type(&form, "EditConfirmPassword", "654321");
    Click(&form, "BitBtnUpdate");
    QCOMPARE(NoticeText(), QStringLiteral("密码修改成功"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(form.EditOldPassword->text().isEmpty());
    // the record an automatic login reads: the one whose login flag is set
    world->store->QueryUser("", "1", "", "", reply);
    QCOMPARE(QString::fromStdString(QueryRecords(reply)->at(0).at(12)), QStringLiteral("654321"));
  }

  // The local record keeps 20 bytes of password: a longer new one is refused in the red label
  // before anything is sent (it used to be reported changed and stored cut).
  void newPasswordLongerThanTheRecordKeeps_data() {
    // The limit counts bytes. Each Chinese character counts as two, so 19 ASCII characters plus
    // one Chinese character make 21 bytes and the password is refused.
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("20 ASCII") << "abcdefghij0123456789" << true;
    QTest::newRow("21 ASCII") << "abcdefghij0123456789x" << false;
    QTest::newRow("10 Chinese, 20 bytes") << "一二三四五六七八九十" << true;
    QTest::newRow("11 Chinese, 22 bytes") << "一二三四五六七八九十零" << false;
    QTest::newRow("19 ASCII and 1 Chinese") << "bcdefghij0123456789汉" << false;
  }
  void newPasswordLongerThanTheRecordKeeps() {
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    std::string reply;
    world->store->InsertUser(kNumber, "", "", "", "", "", "", "", "", "", "", "", "", "", "123456",
                             "1", "", "", "", "", "", "", "", "", reply);
    TFormUpdatepdVedra form(*world->gw, *world->store, world->globals);
    form.show();
    Type(&form, "EditOldPassword", "123456");
    Type(&form, "EditNewPassword", password);
    Type(&form, "EditConfirmPassword", password);
    // Cleared so that, on a refused row, the check below proves nothing was sent.
    world->sim->ClearRequests();
    Click(&form, "BitBtnUpdate");
    // Read back by number after the click: an accepted row must find the whole new password, a
    // refused row the old "123456".
    world->store->QueryUser(kNumber, "", "", "", reply);
    const QString stored = vedra::Q(QueryRecords(reply)->at(0).at(12));
    if (accepted) {
      QCOMPARE(NoticeText(), QStringLiteral("密码修改成功"));
      QCOMPARE(Error(&form), QString());
      QVERIFY(!form.isVisible());
      QCOMPARE(stored, password);  // whole
    } else {
      QCOMPARE(Error(&form), QStringLiteral("新密码太长：最多20个字母或数字，或10个汉字"));
      QVERIFY(Child<QLabel>(&form, "LabelError")->isVisible());
      QCOMPARE(NoticeText(), QString());
      QVERIFY(form.isVisible());
      QVERIFY(world->sim->Requests().empty());
      QCOMPARE(stored, QStringLiteral("123456"));
      QCOMPARE(form.EditNewPassword->text(), password);  // kept for correcting
      // A shorter one then goes through, and the label is cleared.
      Type(&form, "EditNewPassword", "654321");
      Type(&form, "EditConfirmPassword", "654321");
      Click(&form, "BitBtnUpdate");
      QCOMPARE(NoticeText(), QStringLiteral("密码修改成功"));
      QCOMPARE(Error(&form), QString());
    }
  }

  // However the form is closed, the typed passwords and the red label go; the form lives for the
  // whole run and the next opening must not show them.
  void closingTheFormClearsThePasswords_data() {
    // "refused" first causes the length refusal, so the red label is set before Esc closes the
    // form.
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
    QTest::newRow("取    消") << "cancel";
    QTest::newRow("Esc after a refusal") << "refused";
  }
  void closingTheFormClearsThePasswords() {
    QFETCH(QString, how);
    TFormUpdatepdVedra form(*world->gw, *world->store, world->globals);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Type(&form, "EditOldPassword", "123456");
    // Twenty-one ASCII bytes, one more than the record keeps, so the "refused" row's Update is
    // turned down.
    Type(&form, "EditNewPassword", how == "refused" ? "abcdefghij0123456789x" : "654321");
    Type(&form, "EditConfirmPassword", how == "refused" ? "abcdefghij0123456789x" : "654321");
    if (how == "refused") {
      Click(&form, "BitBtnUpdate");
      QVERIFY(!Error(&form).isEmpty());
    }
    if (how == "esc" || how == "refused") {
      // Esc is sent to a line edit, which does not handle it, so it reaches the dialog and rejects
      // it.
      QTest::keyClick(form.EditNewPassword, Qt::Key_Escape);
    } else if (how == "close") {
      form.close();
    } else {
      Click(&form, "BitBtnCancel");
    }
    QVERIFY(!form.isVisible());
    // Every way of closing counts as Rejected.
    QCOMPARE(form.result(), int(QDialog::Rejected));
    // The same form object is shown again, as on a later opening; its boxes and red label must be
    // empty.
    form.show();
    QCOMPARE(form.EditOldPassword->text(), QString());
    QCOMPARE(form.EditNewPassword->text(), QString());
    QCOMPARE(form.EditConfirmPassword->text(), QString());
    QCOMPARE(Error(&form), QString());
  }

  void popupButtonsOpenTheirFunctions() {
    // The name is given in GBK, and LabelName must show it decoded.
    TFormUserInfo popup(UserInfoText{kNumber, ToGbk("王小明"), "010-1", "w@x.cn"});
    QCOMPARE(Child<QLabel>(&popup, "LabelName")->text(), QStringLiteral("王小明"));
    QVERIFY(!Child<QToolButton>(&popup, "SpeedButton2")->isVisibleTo(&popup));
    // Each button opens a module function, and world->opened records them in click order.
    Click(&popup, "SpeedButton1");
    Click(&popup, "SpeedButton7");
    QCOMPARE(world->opened,
             (std::vector<std::string>{"Module1.Func_msgnew", "Module6.Func_Funpwdupdate"}));
  }

  void popupFollowsThePointer() {
    QWidget window;
    window.setGeometry(600, 100, 260, 545);
    auto* picture = new QLabel(&window);
    picture->setObjectName("Label2");
    picture->setGeometry(10, 40, 60, 60);
    window.show();
    bool pointerOnPopup = false;
    UserPopupHover hover(picture, [] { return UserInfoText{kNumber, "", "", ""}; });
    // The probe stands in for the real pointer position, so the test decides whether the pointer
    // is over the pop-up.
    hover.SetPointerProbe([&](QWidget*) { return pointerOnPopup; });

    // Less than a second on the picture shows nothing: the pop-up waits for a one-second timer
    // that leaving stops.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // Both timers belong to hover: the one-second single-shot delay before showing, and
    // TimerUserInfo.
    auto* exist = hover.findChild<QTimer*>("TimerUserInfoExist");
    auto* tick = hover.findChild<QTimer*>("TimerUserInfo");
    QApplication::sendEvent(picture, &enter);
    QVERIFY(exist->isActive());
    QCOMPARE(exist->interval(), 1000);
    QVERIFY(exist->isSingleShot());
    QApplication::sendEvent(picture, &leave);
    QVERIFY(!exist->isActive());
    QVERIFY(!tick->isActive());
    QVERIFY(!hover.popup());

    // This time the pointer stays, so the one-second timer fires and the pop-up appears; QTRY
    // polls until it does.
    QApplication::sendEvent(picture, &enter);
    QTRY_VERIFY(hover.popup() && hover.popup()->isVisible());
    // A QPointer becomes null once the pop-up is destroyed, which the final wait relies on.
    QPointer<TFormUserInfo> popup = hover.popup();
    // The pop-up stands 280 pixels left of the picture's top-left corner on screen, at the same
    // height.
    QCOMPARE(popup->pos(), picture->mapToGlobal(QPoint(0, 0)) - QPoint(280, 0));

    // The pointer moves from the picture onto the pop-up: its pointer check keeps it.
    auto* check = popup->findChild<QTimer*>("TimerCheck");
    auto* close = popup->findChild<QTimer*>("TimerClose");
    pointerOnPopup = true;
    QApplication::sendEvent(picture, &leave);
    QVERIFY(!tick->isActive());
    // Leaving the picture stops TimerUserInfo; the pop-up's own TimerCheck now watches the
    // pointer.
    QVERIFY(check->isActive());
    // The timeout is fired by hand rather than waited for. With the probe answering true, the
    // pop-up stays and is not closing.
    QMetaObject::invokeMethod(check, "timeout");
    QVERIFY(popup);
    QVERIFY(!popup->Closing());

    // ... and leaves it: the check starts the half-second close, which closes it.
    pointerOnPopup = false;
    // With the probe answering false, the check starts closing: Closing() turns true and the
    // half-second single-shot close timer starts, but the pop-up stays visible until that timer
    // fires.
    QMetaObject::invokeMethod(check, "timeout");
    QVERIFY(popup && popup->Closing());
    QCOMPARE(close->interval(), 500);
    QVERIFY(close->isSingleShot());
    QVERIFY(popup->isVisible());  // not at once
    // Waits up to ten seconds for the pop-up to be destroyed, which clears the QPointer.
    QTRY_VERIFY_WITH_TIMEOUT(!popup, 10000);
  }

 private:
  // Owned by the test class, created in init and released in cleanup.
  std::unique_ptr<DialogsWorld> world;
};

// Creates the application and runs every private slot; the moc include is needed because Q_OBJECT
// is declared in this .cpp.
QTEST_MAIN(AccountFormsTest)
#include "account_forms_test.moc"

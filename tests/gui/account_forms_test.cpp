// The sign-up wizard, the change-password form and the user pop-up, offscreen.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QToolButton>

#include "account/password_form.h"
#include "account/register_form.h"
#include "account/user_info_popup.h"
#include "dialogs_fixture.h"

using namespace vedra;
using namespace dialogtest;

class AccountFormsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { world = std::make_unique<DialogsWorld>(); }
  void cleanup() {
    world.reset();
    DestroyNotice();
  }

  void wizardPagesAndTerms() {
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
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write(QStringLiteral("本地条款").toUtf8());
    own.close();
    QCOMPARE(ServiceTerms(QString::fromStdString(world->home.path().string())),
             QStringLiteral("本地条款"));
  }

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
    QTest::newRow("registered") << kNumber << ""
                                << "该用户已经注册" << 2;
    QTest::newRow("not ours") << "23911110000"
                              << ""
                              << "该用户非Korvan用户" << 2;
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
    QTest::newRow("signed up") << "13911110000"
                               << ""
                               << "注册成功，您的初始密码已通过短信发送到您的手机" << 3;
  }
  void wizardCodes() {
    QFETCH(QString, number);
    QFETCH(QString, box);
    QFETCH(QString, notice);
    QFETCH(int, page);
    world->sim->Sql(
        "INSERT INTO signup_refusals VALUES ('13911110026', '00000026'), "
        "('13911111013', '00001013'), ('13911110096', '00000096'), ('13911110099', '00000099')");
    TFormRegister wizard(*world->gw, QString());
    wizard.show();
    Child<QCheckBox>(&wizard, "CheckBoxAccept")->setChecked(true);
    Click(&wizard, "BitBtnNext");
    Type(&wizard, "e_risdn", number);
    world->sim->ClearRequests();
    QCOMPARE(AnswerMessageBox([&] { Click(&wizard, "BitBtnRegister"); }), box);
    QCOMPARE(NoticeText(), notice);
    QCOMPARE(wizard.CurrentPage(), page);
    QCOMPARE(world->sim->Requests().empty(), !box.isEmpty() || number.isEmpty());
    if (page == 3) {
      QCOMPARE(Child<QGroupBox>(&wizard, "GroupBoxResult")->title(), QStringLiteral("注册成功"));
      QCOMPARE(Child<QLabel>(&wizard, "LabelResult")->text(), "您注册的号码为" + number + "!");
      Click(&wizard, "BitBtnFinish");
      QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }
  }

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

  void popupButtonsOpenTheirFunctions() {
    TFormUserInfo popup(UserInfoText{kNumber, ToGbk("王小明"), "010-1", "w@x.cn"});
    QCOMPARE(Child<QLabel>(&popup, "LabelName")->text(), QStringLiteral("王小明"));
    QVERIFY(!Child<QToolButton>(&popup, "SpeedButton2")->isVisibleTo(&popup));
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
    hover.SetPointerProbe([&](QWidget*) { return pointerOnPopup; });

    // Less than a second on the picture shows nothing.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(picture, &enter);
    QApplication::sendEvent(picture, &leave);
    QTest::qWait(1300);
    QVERIFY(!hover.popup());

    QApplication::sendEvent(picture, &enter);
    QTRY_VERIFY(hover.popup() && hover.popup()->isVisible());
    QPointer<TFormUserInfo> popup = hover.popup();
    QCOMPARE(popup->pos(), picture->mapToGlobal(QPoint(0, 0)) - QPoint(280, 0));

    // The pointer moves from the picture onto the pop-up: it stays.
    pointerOnPopup = true;
    QApplication::sendEvent(picture, &leave);
    QTest::qWait(900);
    QVERIFY(popup);
    QVERIFY(!popup->Closing());

    // ... and leaves it: closed half a second later.
    pointerOnPopup = false;
    QTRY_VERIFY(popup && popup->Closing());
    QElapsedTimer closing;
    closing.start();
    QTRY_VERIFY(!popup);
    QVERIFY(closing.elapsed() >= 400);
  }

 private:
  std::unique_ptr<DialogsWorld> world;
};

QTEST_MAIN(AccountFormsTest)
#include "account_forms_test.moc"

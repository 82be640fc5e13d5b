// Signing in with the real main window against the simulator, as a subscriber does it day to day:
// the failed logins, the first login that copies everything, the next ones that trust the local
// copy or refetch it, the automatic login, logout and re-login across restarts, and the
// heartbeat's forced sign-outs.
#include <QApplication>
#include <QCheckBox>
#include <QSystemTrayIcon>

#include "shell/shell_behaviour.h"

#include "signin_e2e_rig.h"

using namespace signine2e;

namespace {

QString RememberedFile(const Rig& rig) {
  QFile file(QString::fromStdString(rig.Folder() + "e_isdn"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("(none)");
}

// Lets the timers due now run (the automatic login's click is one), without waiting for any.
void RunDueEvents() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

class SigninE2eTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { DestroyNotice(); }

  void failedLoginsSayWhyAndKeepNothing_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("notice");
    const int none = static_cast<int>(gwsim::Fault::None);
    QTest::newRow("wrong password") << kDemo << "654321" << none << "现有密码不正确";
    QTest::newRow("unknown number")
        << "13911112222" << kDemoPassword << none << "号码末注册，请先注册";
    QTest::newRow("connection closed")
        << kDemo << kDemoPassword << static_cast<int>(gwsim::Fault::CloseWithoutReply)
        << "Vedra登录失败";
    QTest::newRow("garbage reply")
        << kDemo << kDemoPassword << static_cast<int>(gwsim::Fault::GarbageBody) << "Vedra登录失败";
  }
  void failedLoginsSayWhyAndKeepNothing() {
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(int, fault);
    QFETCH(QString, notice);
    Rig rig;
    rig.sim->SetFault(static_cast<gwsim::Fault>(fault));
    rig.Start();
    rig.ClickLogin(number, password);
    QTRY_COMPARE_WITH_TIMEOUT(Rig::Notice(), notice, kPatienceMs);
    QCOMPARE(rig.panel()->state(), LoginPanel::State::Idle);
    QVERIFY(rig.panel()->loginButton()->isVisible());
    QCOMPARE(rig.panel()->numberBox()->currentText(), number);  // both stay for another try
    QCOMPARE(rig.panel()->passwordBox()->text(), password);
    QVERIFY(!rig.w->WorkingLayoutShown());
    QVERIFY(!rig.Timer("TimerHeart")->isActive());
    QCOMPARE(rig.Operations(), QStringList{"Login"});
    QCOMPARE(Mydmloader::g(gv::kIsdn), std::string());
    QCOMPARE(RememberedFile(rig), QString("(none)"));
    QVERIFY(rig.LocalUsers(number.toStdString()).empty());

    // Another try with the right number and password, the gateway answering again, goes through.
    rig.sim->SetFault(gwsim::Fault::None);
    QVERIFY(rig.SignIn());
    rig.Stop();
    QCOMPARE(rig.StoredFlag(), std::string("0"));
  }

  void numberTypedWithSpacesIsSentAndRememberedWithout() {
    Rig rig;
    rig.Start();
    QCOMPARE(RememberedFile(rig), QString("(none)"));
    rig.panel()->numberBox()->setFocus();
    QTest::keyClicks(rig.panel()->numberBox(), " 138 0013 8000 ");
    QCOMPARE(rig.panel()->numberBox()->currentText(), QString(" 138 0013 8000 "));  // not cut
    rig.panel()->passwordBox()->setText(kDemoPassword);
    QTest::keyClick(rig.panel()->passwordBox(), Qt::Key_Return);  // Enter logs in as well
    QVERIFY(rig.WaitSignedIn());
    const auto logins = signintest::OfOperation(rig.Logged(), "Login");
    QCOMPARE(logins.size(), std::size_t(1));
    QCOMPARE(logins[0].fields, (std::vector<std::string>{kDemo, kDemoPassword, kMac}));
    QCOMPARE(RememberedFile(rig).trimmed(), QString(kDemo));
    QCOMPARE(rig.w->findChild<QLabel*>("Labelisdn")->text(), QString(kDemo));
    QCOMPARE(Mydmloader::g(gv::kIsdn), std::string(kDemo));

    // The next start offers it, preselected.
    rig.Restart();
    QCOMPARE(rig.panel()->numberBox()->currentText(), QString(kDemo));
  }

  void firstLoginCopiesEverythingAndTheNextTrustsTheLocalCopy() {
    Rig rig;
    rig.Start();
    QVERIFY(rig.SignIn());
    // The working window: its caption, the colour of a normal window, the timers running.
    QCOMPARE(rig.w->windowTitle(), QString("Vedra1.00"));
    QVERIFY(!(rig.w->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(rig.Timer("TimerHeart")->isActive());
    QVERIFY(rig.Timer("TimerUpdate")->isActive());
    QVERIFY(!rig.Timer("TimerClose")->isActive());
    QCOMPARE(Mydmloader::g(gv::kCloseflag), std::string());
    QCOMPARE(rig.recorder->Keywords(), (QStringList{"loginSuccessServer", "loginSuccessLocal"}));

    // The copy starts the user record, the contacts' total and the first groups page at once.
    const QStringList asked = rig.Operations();
    QVERIFY2(asked.value(0) == "Login" && asked.mid(1, 3).contains("FetchUserInfo") &&
                 asked.mid(1, 3).contains("ListGroups"),
             qPrintable(asked.join(",")));
    const int serverContacts = static_cast<int>(rig.ServerCount(
        "SELECT count(*) FROM contacts WHERE owner_isdn = '" + std::string(kDemo) + "'"));
    QCOMPARE(static_cast<int>(rig.LocalContacts().size()), serverContacts);
    QCOMPARE(rig.LocalGroupCount(), 5);
    const QStringList tree = rig.TreeLines();
    QCOMPARE(tree.size(), 5 + serverContacts);
    QCOMPARE(tree.first(), QStringLiteral("家人"));
    QVERIFY(tree.contains(QStringLiteral("  ") +
                          QString::fromStdString(rig.sim->Sql("SELECT member_isdn FROM "
                                                              "contacts WHERE member_name = '" +
                                                              ToGbk("王建国") + "'")[0][0]) +
                          QStringLiteral("(王建国)")));

    // Second start: only the check and the server's total; the same tree from the local copy.
    rig.Restart();
    rig.ClearLog();
    QVERIFY(rig.SignIn());
    QCOMPARE(rig.Operations(), (QStringList{"Login", "ListContacts"}));
    QCOMPARE(rig.Logged()[1].fields,
             (std::vector<std::string>{"1", "1", "", kDemo, "", "", "", ""}));
    QCOMPARE(rig.TreeLines(), tree);
    QCOMPARE(rig.recorder->Keywords(), QStringList{"loginSuccessLocal"});

    // A contact added elsewhere changes the server's total: the next login fetches it all again.
    rig.Stop();
    rig.sim->Sql(
        "INSERT INTO contacts (group_id, owner_isdn, member_isdn, member_name) SELECT "
        "group_id, owner_isdn, '13700000001', '" +
        ToGbk("新同事") + "' FROM contact_groups WHERE group_name = '" + ToGbk("同事") + "'");
    rig.Start();
    rig.ClearLog();
    QVERIFY(rig.SignIn());
    QVERIFY(rig.Operations().contains("FetchUserInfo"));
    QCOMPARE(static_cast<int>(rig.LocalContacts().size()), serverContacts + 1);
    QCOMPARE(rig.TreeLines().size(), tree.size() + 1);
    QVERIFY(rig.TreeLines().contains(QStringLiteral("  13700000001(新同事)")));
  }

  void automaticLoginFromFlagOneUntilUnticked() {
    Rig rig;
    rig.Start();
    QVERIFY(rig.SignIn());
    rig.Action("N39")->setChecked(true);  // "自动登录"
    rig.Stop();
    QCOMPARE(rig.StoredFlag(), std::string("1"));

    rig.ClearLog();
    rig.Start();  // nobody clicks
    QVERIFY(rig.WaitSignedIn());
    QCOMPARE(signintest::OfOperation(rig.Logged(), "Login").size(), std::size_t(1));
    QVERIFY(rig.Action("N39")->isChecked());
    QCOMPARE(Mydmloader::g(gv::kUserFlag), std::string("1"));

    rig.Action("N39")->setChecked(false);
    rig.Stop();
    QCOMPARE(rig.StoredFlag(), std::string("0"));
    rig.ClearLog();
    rig.Start();
    RunDueEvents();
    QCOMPARE(rig.Operations(), QStringList());
    QCOMPARE(rig.panel()->state(), LoginPanel::State::Idle);
  }

  void reloginLeavesFlagTwoAndTheNextStartSignsInOnce() {
    Rig rig;
    rig.Start();
    QVERIFY(rig.SignIn());
    rig.ClearLog();
    rig.Action("N2")->trigger();  // "重新登录(&R)"
    QVERIFY(rig.shell->RestartRequested());
    QVERIFY(rig.shell->ShutdownDone());
    QCOMPARE(rig.Operations(), QStringList{"Logout"});
    rig.Stop();
    QCOMPARE(rig.StoredFlag(), std::string("2"));

    rig.ClearLog();
    rig.Start();  // the new process
    QVERIFY(rig.WaitSignedIn());
    RunDueEvents();
    QCOMPARE(rig.Operations(), (QStringList{"Login", "ListContacts"}));
    QVERIFY(!rig.Action("N39")->isChecked());  // a one-time wish, not "every start"
    rig.Stop();
    QCOMPARE(rig.StoredFlag(), std::string("0"));

    rig.ClearLog();
    rig.Start();
    RunDueEvents();
    QCOMPARE(rig.Operations(), QStringList());
    QVERIFY(!rig.w->WorkingLayoutShown());
  }

  void logoutUnticksAutomaticLoginAndStoresZero() {
    Rig rig;
    rig.Start();
    QVERIFY(rig.SignIn());
    rig.Action("N39")->setChecked(true);
    rig.ClearLog();
    rig.Action("N35")->trigger();  // "注销(&E)"
    QVERIFY(rig.shell->RestartRequested());
    QVERIFY(rig.shell->ShutdownDone());
    const auto logouts = signintest::OfOperation(rig.Logged(), "Logout");
    QCOMPARE(logouts.size(), std::size_t(1));
    QCOMPARE(logouts[0].fields, (std::vector<std::string>{kDemo, kMac}));
    rig.Stop();
    QCOMPARE(rig.StoredFlag(), std::string("0"));

    rig.ClearLog();
    rig.Start();
    RunDueEvents();
    QCOMPARE(rig.Operations(), QStringList());  // the login panel waits for the subscriber
    QCOMPARE(rig.panel()->numberBox()->currentText(), QString(kDemo));
  }

  // After the verdict the program ends five seconds later, whatever the user does meanwhile. The
  // show/hide hot key used to send the window to the tray for good: the close timer then only
  // hid it again, and the client stayed up without heartbeats, signed out by the server.
  void heartbeatVerdictsEndTheProgramWithoutLogout_data() {
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("action");
    // The others fire the close timer at once instead (the same call, five seconds sooner).
    QTest::addColumn<bool>("waitForTheTimer");
    const QString elsewhere = "此用户在异地登录，请确认是否为本人登录";
    const QString noSuchUser = "无此用户";
    QTest::newRow("signed in elsewhere") << true << elsewhere << "" << true;
    QTest::newRow("no such user") << false << noSuchUser << "" << false;
    QTest::newRow("signed in elsewhere, hot key hides the window")
        << true << elsewhere << "hotkey" << true;
    QTest::newRow("no such user, hot key hides and shows it again")
        << false << noSuchUser << "hotkey twice" << false;
    QTest::newRow("signed in elsewhere, close box") << true << elsewhere << "close" << false;
    QTest::newRow("signed in elsewhere, tray click") << true << elsewhere << "tray" << false;
    QTest::newRow("no such user, logout") << false << noSuchUser << "logout" << false;
  }
  void heartbeatVerdictsEndTheProgramWithoutLogout() {
    QFETCH(bool, elsewhere);
    QFETCH(QString, notice);
    QFETCH(QString, action);
    QFETCH(bool, waitForTheTimer);
    Rig rig;
    rig.Start();
    QVERIFY(rig.SignIn());
    QCOMPARE(rig.Timer("TimerHeart")->interval(), 60000);

    // A heartbeat the gateway accepts, and one it never answers, change nothing.
    rig.Fire("TimerHeart");
    rig.sim->SetFault(gwsim::Fault::CloseWithoutReply);
    rig.Fire("TimerHeart");
    rig.sim->SetFault(gwsim::Fault::None);
    QCOMPARE(Rig::Notice(), QString());
    QVERIFY(!rig.Timer("TimerClose")->isActive());

    if (elsewhere) {
      TGlobalVar other;
      other.setvalue(gv::kSvrURL, "127.0.0.1");
      other.setvalue(gv::kSvrPort, std::to_string(rig.sim->GatewayPort()));
      TFrameTcpSmsGw(&other).Login(kDemo, kDemoPassword, "00-00-00-00-00-02");
    } else {
      rig.sim->RemoveSubscriber(kDemo);
    }
    rig.ClearLog();
    rig.Fire("TimerHeart");
    QCOMPARE(Rig::Notice(), notice);
    QVERIFY(rig.Timer("TimerClose")->isActive());
    QCOMPARE(rig.Timer("TimerClose")->interval(), 5000);
    QCOMPARE(Mydmloader::g(gv::kCloseflag), std::string(gv::kCloseflagSet));
    QVERIFY(rig.Timer("TimerHeart")->isActive());  // left running; the close comes first

    // What the user does within the five seconds.
    ShellBehaviour* shell = rig.w->shell();
    if (action.startsWith("hotkey")) {
      emit shell->hotKeys().activated(HotKeyAction::ShowHideMain);
      QVERIFY(!rig.shell->ShutdownDone());
      QTRY_VERIFY_WITH_TIMEOUT(!rig.w->isVisible() || rig.w->isMinimized(), 5000);  // to the tray
      QCOMPARE(Mydmloader::g(gv::kCloseflag), std::string());
      if (action == "hotkey twice") {
        emit shell->hotKeys().activated(HotKeyAction::ShowHideMain);
        QTRY_VERIFY_WITH_TIMEOUT(rig.w->isVisible() && !rig.w->isMinimized(), 5000);
      }
    } else if (action == "close") {
      rig.w->close();
      QVERIFY(rig.shell->ShutdownDone());  // at once
    } else if (action == "tray") {
      shell->TrayActivated(QSystemTrayIcon::Trigger);
    } else if (action == "logout") {
      rig.Action("N35")->trigger();
    }

    // The program ends, without Logout, and starts no new process.
    if (!waitForTheTimer && !rig.shell->ShutdownDone()) rig.Fire("TimerClose");
    QTRY_VERIFY_WITH_TIMEOUT(rig.shell->ShutdownDone(), 15000);
    QVERIFY(!rig.shell->RestartRequested());
    QCOMPARE(rig.Operations(), QStringList{"Heartbeat"});  // no Logout
    rig.Stop();
    QCOMPARE(rig.StoredFlag(), std::string("0"));
  }

  // The login button, Enter in a box and the automatic login's click can all arrive while a login
  // runs; only one login may come of them (one Login, one copy, one tree).
  void loginPressedAgainWhileALoginRunsStartsNoSecondOne() {
    Rig rig;
    rig.Start();
    QVERIFY(rig.SignIn());
    rig.Action("N39")->setChecked(true);  // the next start signs in by itself
    rig.Stop();
    // A contact added elsewhere: the next login copies everything again, slowly.
    rig.sim->Sql(
        "INSERT INTO contacts (group_id, owner_isdn, member_isdn, member_name) SELECT "
        "group_id, owner_isdn, '13700000001', 'x' FROM contact_groups LIMIT 1");
    rig.sim->SetFault(gwsim::Fault::Delay, 30);
    rig.ClearLog();

    // The automatic login's click runs as the window comes up; the user presses Enter as well.
    rig.Start();
    QCOMPARE(rig.panel()->passwordBox()->text(), QString(kDemoPassword));
    QTest::keyClick(rig.panel()->passwordBox(), Qt::Key_Return);
    QVERIFY(rig.panel()->state() != LoginPanel::State::Idle);
    QTRY_COMPARE_WITH_TIMEOUT(rig.panel()->state(), LoginPanel::State::Loading, 20000);
    // During the copy: the button (hidden behind the progress panel) and Enter again.
    rig.panel()->loginButton()->click();
    QTest::keyClick(rig.panel()->passwordBox(), Qt::Key_Return);
    QVERIFY(rig.WaitSignedIn());
    rig.sim->SetFault(gwsim::Fault::None);
    rig.panel()->loginButton()->click();  // signed in: nothing

    RunDueEvents();
    const QStringList asked = rig.Operations();
    QCOMPARE(asked.count("Login"), 1);
    QCOMPARE(asked.count("FetchUserInfo"), 1);
    QCOMPARE(rig.recorder->Keywords(), (QStringList{"loginSuccessServer", "loginSuccessLocal"}));
    const int serverContacts = static_cast<int>(rig.ServerCount(
        "SELECT count(*) FROM contacts WHERE owner_isdn = '" + std::string(kDemo) + "'"));
    QCOMPARE(static_cast<int>(rig.LocalContacts().size()), serverContacts);
    QCOMPARE(rig.TreeLines().size(), rig.LocalGroupCount() + serverContacts);
  }

  // The window's place and size are saved at the end of a run and come back at the next login;
  // top and left differ, so a swap between them cannot pass.
  void savedWindowPlaceComesBackAfterARestart_data() {
    QTest::addColumn<QRect>("place");  // the frame's left and top, the client area's size
    QTest::newRow("right") << QRect(333, 21, 290, 560);
    QTest::newRow("left") << QRect(57, 34, 270, 575);
  }
  void savedWindowPlaceComesBackAfterARestart() {
    QFETCH(QRect, place);
    Rig rig;
    rig.Start();
    QVERIFY(rig.SignIn());
    rig.w->resize(place.size());
    rig.w->move(place.topLeft());
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->frameGeometry().topLeft(), place.topLeft(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->size(), place.size(), 5000);
    rig.Stop();
    const auto user = rig.LocalUsers().at(0);
    QCOMPARE(
        std::vector<std::string>(user.begin() + 14, user.begin() + 18),
        (std::vector<std::string>{std::to_string(place.width()), std::to_string(place.height()),
                                  std::to_string(place.top()), std::to_string(place.left())}));

    rig.Start();
    QVERIFY(rig.SignIn());
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->frameGeometry().topLeft(), place.topLeft(), 5000);
    QCOMPARE(rig.w->size(), place.size());
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SigninE2eTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "signin_e2e_test.moc"

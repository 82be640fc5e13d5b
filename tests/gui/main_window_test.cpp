// The main window's wiring: the login panel as the start-up leaves it, the close query, exit,
// notifications from other threads, status icons and the exception handler.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <source_location>
#include <thread>

#include "app/mydmloader.h"
#include "app/notifications.h"
#include "gbk.h"
#include "main_window.h"
#include "modal_answer.h"
#include "module_loader.h"
#include "netset/form_pro_set.h"
#include "shell/entry_points.h"
#include "signin/signin_presenter.h"
#include "vedra_application.h"
#include "wait_bound.h"

using namespace vedra;

namespace {
// Returns the temporary folder as an absolute path ending in a slash, because callers append file
// names straight onto it, as in Folder(dir) + "e_isdn", and ShellController is handed the same
// form.
std::string Folder(const QTemporaryDir& d) {
  return QDir(d.path()).absolutePath().toStdString() + "/";
}

// Answers the next message box with `button` and records its caption, text and button texts.
std::unique_ptr<modaltest::ModalAnswer> AnswerNextMessageBox(
    QMessageBox::StandardButton button, QString* text,
    std::source_location where = std::source_location::current()) {
  // The lambda copies `text` (a pointer) and `button` by value, so the QString the caller passes
  // must outlive the returned answer. The recorded form is caption|text|each button|"default "
  // plus the default button's text, for example "Vedra|<question>|<yes>|<no>|default <yes>". Any
  // modal that is not a QMessageBox makes the lambda return false without touching it. Once and
  // the bound are passed to ModalAnswer along with the caller's source location.
  return std::make_unique<modaltest::ModalAnswer>(
      [=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        *text = box->windowTitle() + "|" + box->text();
        for (QAbstractButton* b : box->buttons()) *text += "|" + b->text();
        if (box->defaultButton()) *text += "|default " + box->defaultButton()->text();
        box->button(button)->click();
        return true;
      },
      modaltest::ModalAnswer::Once, modaltest::kModalBoundMs, where);
}

// Writes a 16×16 icon of one solid colour, so sampling any pixel, such as the centre pixel (8,8)
// used below, gives back `colour`. QVERIFY inside a void helper only returns from the helper, so a
// failed save is reported but the calling test goes on.
void WriteIcon(const QString& path, QColor colour) {
  QPixmap pm(16, 16);
  pm.fill(colour);
  QVERIFY(pm.save(path, "ICO"));
}
}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // No e_isdn file and no Images folder exist in the fresh folder, so the number list is empty and
  // nothing is loaded beyond what the start-up builds by itself.
  void loginPanelAfterStartupInAnEmptyFolder() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    // The login panel fixes this size. The working layout keeps it as its minimum size, as checked
    // in workingLayoutAfterLogin.
    QCOMPARE(w.size(), QSize(260, 545));
    QCOMPARE(w.windowTitle(), QStringLiteral("用户登录"));
    QCOMPARE(w.palette().color(QPalette::Window), QColor(240, 131, 0));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    for (const char* name : {"PanLogin", "e_isdn", "e_passwd", "mem_isdn", "BitBtn1"})
      QVERIFY2(w.findChild<QWidget*>(name) && w.findChild<QWidget*>(name)->isVisible(), name);
    for (const char* name : {"MainPanel", "Label1", "RzButtonCancel", "sbrMain"})
      QVERIFY2(w.findChild<QWidget*>(name) && !w.findChild<QWidget*>(name)->isVisible(), name);
    // The working pane is built when the working layout is first shown, never shown before.
    auto* pane = w.findChild<QWidget*>("pan_left");
    QVERIFY(!pane || !pane->isVisible());
    QCOMPARE(w.findChild<QPushButton*>("BitBtn1")->text(), QStringLiteral("登   录"));
    QVERIFY(w.findChild<QPushButton*>("BitBtn1")->isDefault());
    QVERIFY(w.findChild<QCheckBox*>("mem_isdn")->isChecked());
    QCOMPARE(w.findChild<QLineEdit*>("e_passwd")->echoMode(), QLineEdit::Password);
    QCOMPARE(w.findChild<QLabel*>("Label1")->text(), QStringLiteral("正在加载数据..."));
    QCOMPARE(w.findChild<QComboBox*>("e_isdn")->count(), 0);
    QStringList links;
    for (auto* l : w.findChildren<QLabel*>()) links << l->text();
    QVERIFY(links.contains(QStringLiteral("用户注册")) &&
            links.contains(QStringLiteral("获取密码")));

    QStringList disabled;
    for (QAction* a : w.menuBar()->actions())
      if (!a->isEnabled()) disabled << a->text();
    // Exactly these two menus are disabled, in menu-bar order, so any other top-level menu being
    // disabled before login also fails.
    QCOMPARE(disabled, (QStringList{QStringLiteral("联系人(&C)"), QStringLiteral("工具(&T)")}));
    // Intervals are in milliseconds. All three timers exist with their intervals set but none runs
    // before login. TimerUpdate only starts with the working layout, as
    // networkFormAndTheUpdateTimer checks.
    const std::pair<const char*, int> timers[] = {
        {"TimerHeart", 60000}, {"TimerUpdate", 10000}, {"TimerClose", 5000}};
    for (auto [name, interval] : timers) {
      auto* t = w.findChild<QTimer*>(name);
      QVERIFY2(t && t->interval() == interval && !t->isActive(), name);
    }
    // Before login the flag holds its own name. The close tests clear "Closeflag" to stand for a
    // login, and that turns close from ending the program into hiding the window.
    QCOMPARE(QString::fromStdString(Mydmloader::g("closeflag")), QStringLiteral("closeflag"));
  }

  void rememberedNumbersAndStatusIcons() {
    QTemporaryDir dir;
    // Two numbers separated by CRLF line ends. The combo box must drop the "\r", or the texts
    // compared below would not match.
    std::ofstream(Folder(dir) + "e_isdn") << "13800138000\r\n13912345678\r\n";
    QDir(dir.path()).mkdir("Images");
    // b3.ico supplies the colour icon and b3b.ico the black one. The window starts with the black
    // one, as the check two lines below shows.
    WriteIcon(dir.filePath("Images/b3.ico"), Qt::red);
    WriteIcon(dir.filePath("Images/b3b.ico"), Qt::black);
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    auto* box = w.findChild<QComboBox*>("e_isdn");
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QStringLiteral("13912345678"));  // the last line is selected
    QVERIFY(!w.colourIcon().isNull() && !w.blackIcon().isNull());
    // The pixmap is rendered at 16×16 and its centre pixel is read, which is the fill colour
    // WriteIcon used.
    auto colourOf = [](const QIcon& i) { return i.pixmap(16, 16).toImage().pixelColor(8, 8); };
    QCOMPARE(colourOf(w.windowIcon()), QColor(Qt::black));

    // A sender on another thread waits until the main window has switched the icon.
    // Bounded: a window that never switches fails here instead of hanging the run. On failure
    // the sender is left to the window's end, which lets it go.
    std::thread sender([] { Notify(notify::kState, notify::kIconColor); });
    // qWaitFor keeps running the main thread's event loop, and that loop is what lets the window
    // handle the sender's notification. If the icon never switches, joining would block on a
    // sender that is still waiting, so it is detached instead.
    const bool switched = QTest::qWaitFor(
        [&] { return colourOf(w.windowIcon()) == QColor(Qt::red); }, waittest::Bound(30000));
    switched ? sender.join() : sender.detach();
    QVERIFY(switched);
    // From the main thread the notification is handled before Notify returns, so the icon is
    // checked at once with no wait.
    Notify(notify::kState, "iconBlack");
    QCOMPARE(colourOf(w.windowIcon()), QColor(Qt::black));
    Notify(notify::kState, "somethingElse");  // ignored
    Notify(4242, "iconColor");                // unknown code: ignored
    QCOMPARE(colourOf(w.windowIcon()), QColor(Qt::black));
  }

  void modulesBuildTheirFramesAtStartup() {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Modules");
    // The built module libraries are expected under the folder named by VEDRA_TEST_MODULES. An
    // empty list fails at once instead of testing nothing.
    QDir built(qEnvironmentVariable("VEDRA_TEST_MODULES") + "/Modules");
    const QStringList files = built.entryList(QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString& f : files)
      QVERIFY(QFile::copy(built.filePath(f), dir.filePath("Modules/" + f)));
    QFile junk(dir.filePath("Modules/libjunk.so"));  // a broken library beside it
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    // One module counts and the junk file neither counts nor stops start-up. This only holds while
    // the built folder yields exactly one loadable module, named TestModule1.
    QCOMPARE(w.moduleLoader()->count(), 1);
    QVERIFY(w.moduleLoader()->frame("TestModule1") != nullptr);
    // Close succeeds here because no login has cleared the close flag. Shutting down releases the
    // loader.
    QVERIFY(w.close());
    QCOMPARE(w.moduleLoader(), nullptr);  // unloaded at shutdown
  }

  void closeBeforeLoginEndsAndWritesTheConfiguration() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    // With the flag as start-up leaves it, close ends the program. It runs the shell's shutdown,
    // writes cdata.cfg into the folder and leaves no global object behind.
    QVERIFY(w.close());
    QVERIFY(shell.ShutdownDone());
    QVERIFY(QFile::exists(dir.filePath("cdata.cfg")));
    QCOMPARE(Mydmloader::GlobalVar(), nullptr);
  }

  void closeAfterLoginHidesAndNotificationCloseToo() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    Mydmloader::setvalue("Closeflag", "");  // what showing the working panes does
    // With the flag cleared, close is refused and the shell keeps running.
    QVERIFY(!w.close());
    QVERIFY(!shell.ShutdownDone());
    Notify(notify::kClose);  // modules may ask; the close query still decides
    QVERIFY(!shell.ShutdownDone());
    // A refused close either minimises or hides the window. Either counts as a pass.
    QVERIFY(w.isMinimized() || !w.isVisible());
  }

  void exitAsksAndNoKeepsEverything() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    Mydmloader::setvalue("Closeflag", "");
    QString asked;
    // The answer must exist before N5Click, because the box is modal and N5Click does not return
    // until it is answered.
    auto answer = AnswerNextMessageBox(QMessageBox::No, &asked);
    w.N5Click();
    QCOMPARE(asked, QStringLiteral("Vedra|确定要退出系统？|是(&Y)|否(&N)|default 是(&Y)"));
    QVERIFY(!shell.ShutdownDone());
    QVERIFY(w.isVisible());
    // Assigning a new answer destroys the first one. The first has already been used, since it was
    // created with Once.
    answer = AnswerNextMessageBox(QMessageBox::Yes, &asked);
    w.N5Click();
    QVERIFY(shell.ShutdownDone());
  }

  void exceptionInASlotLeavesTheProgramRunning() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    auto* app = static_cast<VedraApplication*>(qApp);
    // The application's exception handler is given this window, so it can act on it after a
    // failure. The check on isEnabled below depends on that.
    app->setMainWindow(&w);
    w.show();
    w.setEnabled(false);  // as a handler might leave it before failing
    int before = app->droppedExceptions();
    QTimer::singleShot(0, &w, [] { throw std::runtime_error("handler failed"); });
    QTimer timer;
    timer.setInterval(1);
    // The timer throws on every 1 ms tick, so exceptions keep arriving while QTRY_VERIFY spins the
    // loop. At least three must be dropped: the single shot's exception plus repeated ones from
    // the timer.
    connect(&timer, &QTimer::timeout, &w, [] { throw 42; });
    timer.start();
    QTRY_VERIFY(app->droppedExceptions() >= before + 3);
    timer.stop();
    // The window was disabled before the failures, and the handler has enabled it again.
    QVERIFY(w.isEnabled());
    // The loop is still alive and serves events.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QTRY_VERIFY(ran);
  }

  void networkFormAndTheUpdateTimer() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    // The factory has to be registered before the window is built, because the form is looked up
    // as soon as the window exists.
    shell.SetServiceFactory(names::kFormProSetVedra, ProSetFormFactory());
    TFrmMainVedra w(shell);
    w.show();
    auto* form = Mydmloader::m<TFormProSetVedra>(names::kFormProSetVedra);
    QVERIFY(form);
    QString shown;
    modaltest::ModalAnswer answer([&](QWidget* modal) {
      shown = modal->windowTitle();
      // Closing the modal ends its event loop, so trigger() below returns with the title recorded.
      return modal->close();
    });
    w.findChild<QAction*>("ProSet")->trigger();
    QCOMPARE(shown, QStringLiteral("网络设置"));

    // The silent check waits for the working panes.
    auto* timer = w.findChild<QTimer*>("TimerUpdate");
    QVERIFY(!timer->isActive());
    // An empty QRect is enough to start the update timer. The geometry is not what this test
    // checks.
    w.ShowWorkingLayout(QStringLiteral("Vedra 1.00"), QRect(), QStringLiteral("13800138000"));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 10000);
  }

  void menusBeforeLoginAndTheLoginPanelStates() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << a->text();
    QCOMPARE(titles, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("联系人(&C)"),
                                  QStringLiteral("工具(&T)"), QStringLiteral("帮助(&H)")}));
    auto action = [&](const char* name) {
      QAction* a = w.findChild<QAction*>(name);
      // qFatal aborts the whole run instead of returning null, since every caller dereferences the
      // result straight away.
      if (!a) qFatal("no action %s", name);
      return a;
    };
    for (const char* hidden : {"N35", "N2", "TraySend", "TrayN35", "TrayN2"})
      QVERIFY2(!action(hidden)->isVisible(), hidden);
    QVERIFY(action("N5")->isVisible() && action("N30")->isEnabled());
    QVERIFY(action("N39")->isCheckable() && !action("N39")->isChecked());
    QCOMPARE(w.AutoLoginAction(), action("N39"));
    // Forms and commands that come later: present, not usable yet.
    // The commands are wired (their menus open only after login).
    for (const char* wired : {"A3", "N56", "N13", "N14", "N15", "N25", "N28", "C2", "N52", "N43",
                              "E2", "I1", "N42", "N20"})
      QVERIFY2(action(wired)->isEnabled(), wired);
    QVERIFY(!w.findChild<QMenu*>("MenuContacts")->isEnabled());
    // Updates and the network settings form are there before login; the version form is hidden.
    QVERIFY(action("N22")->isVisible() && action("N22")->isEnabled());
    QVERIFY(action("ProSet")->isVisible() && action("ProSet")->isEnabled());
    QVERIFY(!action("N23")->isVisible());
    QVERIFY(!w.findChild<QMenu*>("MenuInbox")->menuAction()->isVisible());
    QVERIFY(!w.findChild<QMenu*>("MenuPhrases")->menuAction()->isVisible());

    // A number typed with spaces is kept whole for the login to clean.
    auto* number = w.findChild<QComboBox*>("e_isdn");
    QTest::keyClicks(number->lineEdit(), "138 0013 8000");
    QCOMPARE(number->currentText(), QString("138 0013 8000"));

    LoginPanel* panel = w.loginPanel();
    // The panel's signals alone: what the sign-in does with them is tested against the simulator.
    QObject::disconnect(panel, nullptr, w.signin(), nullptr);
    QSignalSpy login(panel, &LoginPanel::loginClicked), cancel(panel, &LoginPanel::cancelClicked),
        password(panel, &LoginPanel::getPasswordClicked),
        signup(panel, &LoginPanel::registerClicked);
    QTest::mouseClick(w.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    QTest::keyClick(w.findChild<QLineEdit*>("e_passwd"), Qt::Key_Return);
    // Both the login button and Return in the password field emit loginClicked, which makes two.
    QCOMPARE(login.count(), 2);
    QTest::mouseClick(w.findChild<QLabel*>("LabelGetPassword"), Qt::LeftButton);
    QTest::mouseClick(w.findChild<QLabel*>("LabelRegister"), Qt::LeftButton);
    QCOMPARE(password.count(), 1);
    QCOMPARE(signup.count(), 1);

    auto shown = [&](const char* name) { return w.findChild<QWidget*>(name)->isVisible(); };
    // Checking shows the animation over the hidden fields, without the loading text or cancel.
    // Loading adds the text and cancel. Idle brings back the fields with the typed number
    // untouched.
    panel->SetState(LoginPanel::State::Checking);
    QVERIFY(shown("MainPanel") && shown("LoadingAnimation") && !shown("e_isdn"));
    QVERIFY(!shown("Label1") && !shown("RzButtonCancel"));
    panel->SetState(LoginPanel::State::Loading);
    QVERIFY(shown("MainPanel") && shown("Label1") && shown("RzButtonCancel"));
    // The cancel button reacts to Return as well as to a click.
    QTest::keyClick(w.findChild<QPushButton*>("RzButtonCancel"), Qt::Key_Return);
    QCOMPARE(cancel.count(), 1);
    panel->SetState(LoginPanel::State::Idle);
    QVERIFY(!shown("MainPanel") && shown("e_isdn") && shown("BitBtn1"));
    QCOMPARE(number->currentText(), QString("138 0013 8000"));
  }

  void workingLayoutAfterLogin() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    QVERIFY(!w.WorkingLayoutShown());
    QSignalSpy logout(&w, &TFrmMainVedra::logoutRequested),
        relogin(&w, &TFrmMainVedra::reloginRequested);
    // The QRect sets the window's size (300×600). The caption and the number shown in Labelisdn
    // come from the first and third arguments.
    w.ShowWorkingLayout("Vedra2.0", QRect(400, 50, 300, 600), "13800138000");
    QVERIFY(w.WorkingLayoutShown());
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), QString("Vedra2.0"));
    QCOMPARE(w.size(), QSize(300, 600));
    // The working layout drops the stay-on-top hint that the login panel set. It keeps the login
    // size only as a lower bound.
    QVERIFY(!(w.windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(w.minimumSize(), QSize(260, 545));
    QVERIFY(w.maximumWidth() > 2000);  // sizeable now
    for (const char* name : {"pan_left", "sbrMain", "RzPanel2", "pgcPreview", "AdvPanel",
                             "TreeView1", "CheckIsdn", "Image4", "Labelisdn"})
      QVERIFY2(w.findChild<QWidget*>(name)->isVisible(), name);
    for (const char* name : {"PanLogin", "PanelCheck", "btn_msg"})
      QVERIFY2(!w.findChild<QWidget*>(name)->isVisible(), name);
    QCOMPARE(w.findChild<QLabel*>("Labelisdn")->text(), QString("13800138000"));
    QCOMPARE(w.findChild<QWidget*>("RzPanel2")->height(), 81);
    QCOMPARE(w.findChild<QWidget*>("AdvPanel")->height(), 57);
    QCOMPARE(w.findChild<QWidget*>("WebBrowserAdv")->size(), QSize(250, 57));
    QCOMPARE(w.findChild<QWidget*>("Image2")->size(), QSize(41, 41));
    QCOMPARE(w.findChild<QWidget*>("Label2")->toolTip(), QStringLiteral("个人资料"));
    auto* pages = w.findChild<QTabWidget*>("pgcPreview");
    QCOMPARE(pages->currentIndex(), 0);
    QStringList hints;
    for (int i = 0; i < pages->count(); ++i) hints << pages->tabToolTip(i);
    QCOMPARE(hints, (QStringList{QStringLiteral("联系人"), QStringLiteral("功能区"),
                                 QStringLiteral("功能设置"), QStringLiteral("经典短信"),
                                 QStringLiteral("用户手册")}));
    // After login every top-level menu is enabled, including the two that were disabled before.
    for (QAction* a : w.menuBar()->actions()) QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    for (const char* shown : {"N35", "N2", "TraySend", "TrayN35", "TrayN2"})
      QVERIFY2(w.findChild<QAction*>(shown)->isVisible(), shown);
    // N35 emits logoutRequested and the tray's TrayN2 emits reloginRequested, once each.
    w.findChild<QAction*>("N35")->trigger();
    w.findChild<QAction*>("TrayN2")->trigger();
    QCOMPARE(logout.count(), 1);
    QCOMPARE(relogin.count(), 1);
  }

  // The login panel is all a start shows: the working pane comes with the working layout, and
  // a theme chosen before that reaches the pane when it is built.
  void workingPaneBuiltWithTheWorkingLayoutInTheThemeChosenBefore() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    QVERIFY(!w.builtWorkingPane());
    QVERIFY(!w.findChild<QWidget*>("TabContacts"));
    // The colour arrives as "r|g|b|" text. It is applied when the pane is built, not when it
    // arrives, since the pane still does not exist after the notification.
    Notify(notify::kSettings, "backgroundcolor", "0|0|255|");
    QVERIFY(!w.builtWorkingPane());
    w.ShowWorkingLayout("Vedra", QRect(), "13800138000");
    QVERIFY(w.builtWorkingPane());
    for (const char* name : {"pan_left", "RzPanel2", "pgcPreview", "TabContacts", "AdvPanel"})
      QVERIFY2(w.findChild<QWidget*>(name) && w.findChild<QWidget*>(name)->isVisible(), name);
    const QColor blue(0, 0, 255);
    // QColor::name() gives "#0000ff", which is the form the colour takes in the style sheets.
    QVERIFY(w.findChild<QTabWidget*>("pgcPreview")->styleSheet().contains(blue.name()));
    QVERIFY(w.findChild<QWidget*>("RzPanel2")->styleSheet().contains(blue.name()));
    QCOMPARE(w.findChild<QWidget*>("pan_left")->palette().color(QPalette::Window), blue);
  }

  void everyEntryPointOpensItsFunction() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    // The working layout is set up without show(), so the entry points are triggered on a window
    // that is not visible.
    w.ShowWorkingLayout("Vedra", QRect(), "13800138000");
    struct Recorder : INotificationSink {
      void Notify(int code, const std::string& m, const std::string& f) override {
        // Only requests to open a function are recorded, as "module function". Any other
        // notification is ignored.
        if (code == notify::kOpenFunction) opened << QString::fromStdString(m + " " + f);
      }
      QStringList opened;
    } recorder;
    // The recorder takes the window's place as the notification sink while every entry point
    // fires, in the order EntryPoints() lists them.
    SetNotificationSink(&recorder);
    QStringList expected;
    for (const EntryPoint& e : EntryPoints()) {
      expected << QString("%1 %2").arg(e.module, e.function);
      // Each entry point is either an action or a clickable button found by name. A name matching
      // neither fails the test.
      if (auto* a = w.findChild<QAction*>(e.name))
        a->trigger();
      else if (auto* b = w.findChild<QAbstractButton*>(e.name))
        QTest::mouseClick(b, Qt::LeftButton);
      else
        QFAIL(e.name);
    }
    // The window is put back as the sink before comparing, so a failing compare does not leave the
    // sink pointing at the recorder after it goes out of scope.
    SetNotificationSink(&w);
    QCOMPARE(recorder.opened, expected);
    for (const char* shown : {"actmsgnew", "actmsgsend", "actmsgdraft", "actmsgappointment",
                              "actsetpd", "actsetuser", "actclssys", "actclsprt", "actsmshelp"})
      QVERIFY2(w.findChild<QAction*>(shown)->isVisible(), shown);
    for (const char* hidden : {"actmsgrecv", "actmsgrecycle", "actgrpset", "actgrpmsg", "actconlst",
                               "actvote", "actshare"})
      QVERIFY2(!w.findChild<QAction*>(hidden)->isVisible(), hidden);
    QCOMPARE(w.findChild<QAction*>("actmsgnew")->text(), QStringLiteral("新建短信"));
  }
};

int main(int argc, char** argv) {
  // A VedraApplication is built instead of using QTEST_MAIN, because
  // exceptionInASlotLeavesTheProgramRunning casts qApp to it.
  VedraApplication app(argc, argv);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"

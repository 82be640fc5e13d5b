// Function windows against the real main window and the test module: one window per function,
// its caption, size, colour and place, the module frame moving between windows, the failures,
// notification 1046, the shutdown, and the requests of later starts served by the socket.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <future>
#include <thread>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/notifications.h"
#include "dispatch/form_loader.h"
#include "dispatch/function_windows.h"
#include "dispatch/single_instance.h"
#include "localdata/local_op_codes.h"
#include "localdata/local_store.h"
#include "localdata/local_store_service.h"
#include "main_window.h"
#include "module_loader.h"
#include "riser_window.h"
#include "shell/header_panel.h"
#include "shell/shell_behaviour.h"
#include "shell/working_pane.h"

using namespace vedra;

namespace {

const QString kModule = QStringLiteral("TestModule1");

// Runs `work` on another thread while this one serves events, and gives its result.
template <typename F>
auto WhileServing(F work) {
  auto result = std::async(std::launch::async, std::move(work));
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return result.get();
}

// Sends raw bytes to a socket and reads until it is closed.
std::string RawExchange(const std::string& path, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return "(no connection)";
  }
  (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[256];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
  ::close(fd);
  return answer;
}

}  // namespace

class DispatchTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void secondOpeningShowsTheSameWindow();
  void windowLooksAsAFunctionWindowShould();
  void frameSitsInTheWindowOpenedLast();
  void missingModuleOpensNothing();
  void newMessageWindowTakesTheSavedGeometry();
  void systemExitHidesWhileSignedIn();
  void systemExitEndsBeforeLogin();
  void notification1046OpensTheFunction();
  void shutdownClosesTheWindowsAndKeepsTheFrames();
  void laterStartsAreServed();
  void garbageOnTheSocketIsRefused();
  void everyEntryPointOpensItsOwnFunction();

 private:
  int Runs() const { return QString::fromStdString(Mydmloader::g("TestModuleRuns")).toInt(); }
  QList<QWidget*> VisibleFunctionWindows() const {
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "FormLoader" && w->isVisible()) shown << w;
    return shown;
  }

  // The running client's side of the socket, listening at `path`.
  std::unique_ptr<SingleInstanceServer> Serve(const QString& path) {
    TFrmMainVedra& window = *main_;
    auto server = std::make_unique<SingleInstanceServer>(
        path, [&window](const TriggerRequest& r) { return AnswerTrigger(window, r); });
    server->Listen();
    return server;
  }

  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<ShellController> shell_;
  std::unique_ptr<TFrmMainVedra> main_;
};

void DispatchTest::init() {
  home_ = std::make_unique<QTemporaryDir>();
  QDir(home_->path()).mkpath("Modules");
  QDir(home_->path()).mkpath("datas");
  const QString built = qEnvironmentVariable("VEDRA_TEST_MODULES") + "/Modules/libtestmodule.so";
  QVERIFY(QFile::copy(built, home_->filePath("Modules/libtestmodule.so")));
  shell_ = std::make_unique<ShellController>(home_->path().toStdString() + "/");
  shell_->SetServiceFactory(names::kFrameLocalDataSmsGw,
                            LocalDataStoreFactory(shell_->ProgramFolder()));
  main_ = std::make_unique<TFrmMainVedra>(*shell_);
  QPalette pal = main_->palette();
  pal.setColor(QPalette::Window, QColor(10, 120, 200));  // a theme the user picked
  main_->setPalette(pal);
  main_->move(900, 200);
  main_->show();
  QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
}

void DispatchTest::cleanup() {
  Mydmloader::setvalue("Closeflag", "closeflag");
  if (main_) main_->close();
  main_.reset();
  shell_.reset();
  home_.reset();
}

void DispatchTest::secondOpeningShowsTheSameWindow() {
  QCOMPARE(main_->Dispatch(kModule, "Func_count"), DispatchResult::Opened);
  TFormLoader* first = main_->functionWindows()->window("Func_count");
  QVERIFY(first && first->isVisible());
  QCOMPARE(Runs(), 1);
  // Directly left of the main window, tops aligned.
  QCOMPARE(first->frameGeometry().right() + 1, main_->frameGeometry().left());
  QCOMPARE(first->frameGeometry().top(), main_->frameGeometry().top());

  first->close();  // only hides it
  QVERIFY(!first->isVisible());
  first->move(50, 60);
  QCOMPARE(main_->Dispatch(kModule, "Func_count"), DispatchResult::Opened);
  QCOMPARE(main_->functionWindows()->window("Func_count"), first);
  QVERIFY(first->isVisible());
  QCOMPARE(first->pos(), QPoint(50, 60));  // placed only when new
  QCOMPARE(Runs(), 2);

  first->showMinimized();
  QCOMPARE(main_->Dispatch(kModule, "Func_count"), DispatchResult::Opened);
  QVERIFY(!first->isMinimized());
  QCOMPARE(Runs(), 3);
  QCOMPARE(main_->functionWindows()->functions(), QStringList{"Func_count"});
}

void DispatchTest::windowLooksAsAFunctionWindowShould() {
  const std::pair<const char*, QString> cases[] = {
      {"Func_count", "FormLoader"},
      {"Func_SmsHelp", QStringLiteral("使用帮助")},
      {"Func_msgsend", QStringLiteral("已发信息")},
  };
  for (const auto& [function, caption] : cases) {
    QCOMPARE(main_->Dispatch(kModule, function), DispatchResult::Opened);
    TFormLoader* w = main_->functionWindows()->window(function);
    QCOMPARE(w->objectName(), QStringLiteral("FormLoader"));
    QCOMPARE(w->windowTitle(), caption);
    QVERIFY2(!w->parentWidget() && w->isWindow(), "a window of its own, with a task-bar entry");
    QCOMPARE(w->size(), QSize(688, 545));  // made 688 x 500, raised by the limit
    w->resize(300, 200);
    QCOMPARE(w->size(), QSize(688, 545));
    QCOMPARE(w->palette().color(QPalette::Window), QColor(10, 120, 200));
    QVERIFY(!w->isModal());
  }
  QCOMPARE(main_->functionWindows()->functions(),
           (QStringList{"Func_count", "Func_SmsHelp", "Func_msgsend"}));
  // A new theme reaches every one of them, hidden ones too.
  main_->functionWindows()->window("Func_SmsHelp")->close();
  main_->functionWindows()->SetColour(Qt::black);
  for (const QString& f : main_->functionWindows()->functions())
    QCOMPARE(main_->functionWindows()->window(f)->palette().color(QPalette::Window),
             QColor(Qt::black));
}

void DispatchTest::frameSitsInTheWindowOpenedLast() {
  QWidget* frame = main_->moduleLoader()->frame(kModule);
  QVERIFY(frame);
  main_->Dispatch(kModule, "Func_count");
  main_->Dispatch(kModule, "Func_echo");
  TFormLoader* count = main_->functionWindows()->window("Func_count");
  TFormLoader* echo = main_->functionWindows()->window("Func_echo");
  QCOMPARE(frame->parentWidget(), echo);
  QVERIFY(frame->isVisible());
  QCOMPARE(count->hostedFrame(), nullptr);
  QCOMPARE(frame->size(), echo->size());  // it fills the window
  main_->Dispatch(kModule, "Func_count");
  QCOMPARE(frame->parentWidget(), count);
  QCOMPARE(echo->hostedFrame(), nullptr);
}

void DispatchTest::missingModuleOpensNothing() {
  QList<QWidget*> before = QApplication::topLevelWidgets();
  if (TfrmRiser* old = CurrentNotice()) old->close();
  for (int i = 0; i < 2; ++i) {
    QCOMPARE(main_->Dispatch("Module12", "Func_msgsend"), DispatchResult::ModuleMissing);
    QVERIFY(VisibleFunctionWindows().isEmpty());
    // Only the notice that the module is missing, and only the first time.
    TfrmRiser* notice = CurrentNotice();
    QCOMPARE(notice != nullptr, i == 0);
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY2(!w->isVisible() || w == main_.get() || w == notice, qPrintable(w->objectName()));
    if (notice) notice->close();
  }
  // No window is made for it, so nothing is kept for the rest of the run or saved.
  QCOMPARE(main_->functionWindows()->functions(), QStringList());
  QCOMPARE(main_->FunctionWindowGeometry("Func_msgsend"), std::nullopt);
  QCOMPARE(main_->Dispatch("", "Func_count"), DispatchResult::NoModuleName);
  QCOMPARE(Runs(), 0);
  // A module that fails while running its function: the window stays shown.
  QCOMPARE(main_->Dispatch(kModule, "Func_throw"), DispatchResult::FunctionFailed);
  QVERIFY(main_->functionWindows()->window("Func_throw")->isVisible());
}

void DispatchTest::newMessageWindowTakesTheSavedGeometry() {
  // Nobody signed in: left of the main window.
  QCOMPARE(main_->Dispatch(kModule, "Func_msgnew"), DispatchResult::Opened);
  TFormLoader* w = main_->functionWindows()->window("Func_msgnew");
  QCOMPARE(w->frameGeometry().right() + 1, main_->frameGeometry().left());

  // A fresh run, signed in with a saved geometry: that one, which is also what is saved again at
  // shutdown.
  cleanup();
  init();
  auto* store = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  QVERIFY(store);
  std::string reply;
  store->ExecuteLocalOp(localop::kInsertUser, "13800138000|u|||||||||||||pw|0|||||710|580|42|31",
                        reply);
  QCOMPARE(reply, std::string("00000000"));
  Mydmloader::setvalue("isdn", "13800138000");
  QCOMPARE(main_->Dispatch(kModule, "Func_msgnew"), DispatchResult::Opened);
  QCOMPARE(main_->FunctionWindowGeometry("Func_msgnew"), QRect(31, 42, 710, 580));
  QCOMPARE(main_->FunctionWindowGeometry("Func_none"), std::nullopt);
}

void DispatchTest::systemExitHidesWhileSignedIn() {
  Mydmloader::setvalue("Closeflag", "");  // signed in
  QCOMPARE(main_->Dispatch("system", "SysExit"), DispatchResult::ClosedMain);
  QVERIFY(!shell_->ShutdownDone());
  if (main_->trayIcon()->isVisible())
    QVERIFY(!main_->isVisible());
  else
    QVERIFY(main_->isMinimized());  // no notification area: minimised, still reachable
  QVERIFY(main_->functionWindows()->functions().isEmpty());
}

void DispatchTest::systemExitEndsBeforeLogin() {
  QCOMPARE(main_->Dispatch(kModule, "Func_count"), DispatchResult::Opened);
  QCOMPARE(main_->Dispatch("system", "SysExit"), DispatchResult::ClosedMain);
  QVERIFY(shell_->ShutdownDone());
  QVERIFY(VisibleFunctionWindows().isEmpty());
}

void DispatchTest::notification1046OpensTheFunction() {
  QVERIFY(Notify(notify::kOpenFunction, "TestModule1", "Func_count"));
  QVERIFY(main_->functionWindows()->window("Func_count")->isVisible());
  // From a worker thread the sender waits until the window is open.
  const bool handled =
      WhileServing([] { return Notify(notify::kOpenFunction, "TestModule1", "Func_echo"); });
  QVERIFY(handled);
  QVERIFY(main_->functionWindows()->window("Func_echo")->isVisible());
  // A module asking for another of its functions.
  QStringList output;
  QVERIFY(main_->moduleLoader()->module(kModule)->exec_Func_trigerFunc(
      "Func_notify", {"1046", kModule, "Func_SmsHelp"}, output));
  QVERIFY(main_->functionWindows()->window("Func_SmsHelp")->isVisible());
  // An empty module name opens nothing.
  Notify(notify::kOpenFunction, "", "Func_literal");
  QCOMPARE(main_->functionWindows()->functions(),
           (QStringList{"Func_count", "Func_echo", "Func_SmsHelp"}));
  QCOMPARE(Runs(), 1);
}

void DispatchTest::shutdownClosesTheWindowsAndKeepsTheFrames() {
  main_->Dispatch(kModule, "Func_count");
  QPointer<TFormLoader> w = main_->functionWindows()->window("Func_count");
  QPointer<QWidget> frame = main_->moduleLoader()->frame(kModule);
  QCOMPARE(frame->parentWidget(), w.data());
  Mydmloader::setvalue("Closeflag", "closeflag");
  QVERIFY(main_->close());
  QVERIFY(w.isNull());      // the windows are gone
  QVERIFY(frame.isNull());  // the frame went with its module, not with the window
  // The modules went with the shutdown: nothing is opened and no window is made.
  QCOMPARE(main_->Dispatch(kModule, "Func_count"), DispatchResult::ModuleMissing);
  QCOMPARE(main_->functionWindows()->functions(), QStringList());
}

void DispatchTest::laterStartsAreServed() {
  const QString path = home_->filePath("instance.sock");
  auto server = Serve(path);
  QVERIFY(server->isListening());
  const std::string socket = path.toStdString();
  auto send = [&](const TriggerRequest& r) {
    return WhileServing([&] { return SendToInstance(socket, r, std::chrono::seconds(30)); });
  };

  InstanceReply reply = send(OpenFunctionRequest{"TestModule1", "Func_count"});
  QCOMPARE(reply.kind, InstanceReply::Kind::Answered);
  QCOMPARE(reply.answer.kind, TriggerAnswer::Kind::Ok);
  QVERIFY(main_->functionWindows()->window("Func_count")->isVisible());
  QCOMPARE(Runs(), 1);

  // Names nobody loaded, however many: each is answered as such and leaves no window behind.
  const QList<QWidget*> before = QApplication::topLevelWidgets();
  const std::pair<std::string, std::string> unknown[] = {
      {"Module99", "Func_x"}, {"Module12", "Func_msgsend"}, {"system", "Func_count"}};
  for (int i = 0; i < 50; ++i)
    for (const auto& [module, function] : unknown) {
      reply = send(OpenFunctionRequest{module, function + std::to_string(i)});
      QCOMPARE(reply.answer.kind, TriggerAnswer::Kind::Error);
      QCOMPARE(reply.answer.reason, "module " + module + " is not loaded");
    }
  QCOMPARE(main_->functionWindows()->functions(), QStringList{"Func_count"});
  QCOMPARE(QApplication::topLevelWidgets().size(), before.size());
  QCOMPARE(Runs(), 1);

  main_->showMinimized();
  reply = send(BringForwardRequest{});
  QCOMPARE(reply.answer.kind, TriggerAnswer::Kind::Ok);
  QVERIFY(main_->isVisible() && !main_->isMinimized());

  // Closed before a restart starts the program anew: the new process finds nobody here.
  server->Close();
  QVERIFY(!QFile::exists(path));
  QCOMPARE(SendToInstance(socket, BringForwardRequest{}, std::chrono::seconds(1)).kind,
           InstanceReply::Kind::NoInstance);

  // While the shutdown runs, a later start is told to wait.
  auto again = Serve(path);
  QVERIFY(again->isListening());
  Mydmloader::setvalue("Closeflag", "closeflag");
  QVERIFY(main_->close());
  reply = send(BringForwardRequest{});
  QCOMPARE(reply.answer.kind, TriggerAnswer::Kind::Closing);
}

void DispatchTest::garbageOnTheSocketIsRefused() {
  const QString path = home_->filePath("instance.sock");
  auto server = Serve(path);
  QVERIFY(server->isListening());
  const std::string socket = path.toStdString();
  const std::pair<std::string, std::string> cases[] = {
      {"hello\n", "error\tmalformed request\n"},
      {"open\tTestModule1\n", "error\tmalformed request\n"},
      {std::string("open\tTestModule1\0\tFunc_count\n", 29), "error\tmalformed request\n"},
      {std::string(100000, 'x'), "error\trequest too long\n"},
      {"show\nopen\tTestModule1\tFunc_count\n", "ok\n"},  // one request per connection
  };
  for (const auto& [bytes, answer] : cases)
    QCOMPARE(WhileServing([&, b = bytes] { return RawExchange(socket, b); }), answer);
  QCOMPARE(Runs(), 0);
  QVERIFY(main_->functionWindows()->functions().isEmpty());
}

namespace {

// The entry in `menu` whose text is `text`, or null.
QAction* MenuEntry(QMenu* menu, const QString& text) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// The entry reached from the menu bar by its captions: "工具(&T)" › "已发短信" › "查看".
QAction* MenuPath(QMenuBar* bar, const QStringList& path) {
  QAction* at = nullptr;
  for (QAction* top : bar->actions())
    if (top->text() == path.first()) at = top;
  for (int i = 1; at && i < path.size(); ++i) at = MenuEntry(at->menu(), path[i]);
  return at;
}

}  // namespace

void DispatchTest::everyEntryPointOpensItsOwnFunction() {
  // Written out from what each entry point is meant to open, not read back from the program's
  // own table: a wrong module or function name, an entry wired to another's name, or a caption
  // that no longer leads to its entry each show up here.
  main_->ShowWorkingLayout("Vedra", QRect(), "13800138000");
  Mydmloader::setvalue("isdn", "13800138000");  // signed in

  struct Recorder : INotificationSink {
    void Notify(int code, const std::string& m, const std::string& f) override {
      if (code == notify::kOpenFunction) opened << QString::fromStdString(m + " " + f);
    }
    QStringList opened;
  } recorder;

  QMenuBar* bar = main_->menuBar();
  HeaderPanel* header = main_->workingPane()->header();
  QMenu* tray = main_->trayIcon()->contextMenu();
  // A function-bar action: its component name and its caption.
  auto action = [&](const char* name, const QString& caption) {
    return std::function<QString()>([=, this] {
      QAction* a = main_->findChild<QAction*>(name);
      if (!a) return QStringLiteral("no action ") + name;
      if (a->text() != caption) return QStringLiteral("%1 reads \"%2\"").arg(name, a->text());
      a->trigger();
      return QString();
    });
  };
  // A menu entry found by its captions, which must also carry its component name.
  auto menu = [&](const QStringList& path, const char* name) {
    return std::function<QString()>([=] {
      QAction* a = MenuPath(bar, path);
      if (!a) return QStringLiteral("no entry ") + path.join(" › ");
      if (a->objectName() != QLatin1String(name))
        return QStringLiteral("%1 is named %2").arg(path.join(" › "), a->objectName());
      a->trigger();
      return QString();
    });
  };
  struct Case {
    const char* entry;
    std::function<QString()> use;  // an empty text when it was used
    const char* opens;             // module and function; empty: no module function
  } cases[] = {
      {"actmsgnew", action("actmsgnew", QStringLiteral("新建短信")), "Module1 Func_msgnew"},
      {"tray \"发送(&S)...\"",
       [&] {
         QAction* a = MenuEntry(tray, QStringLiteral("发送(&S)..."));
         if (!a) return QStringLiteral("no tray entry");
         a->trigger();
         return QString();
       },
       "Module1 Func_msgnew"},
      {"new-message picture button",
       [&] {
         auto* b = header->findChild<QToolButton*>("Image4");
         if (!b) return QStringLiteral("no Image4");
         QTest::mouseClick(b, Qt::LeftButton);
         return QString();
       },
       "Module1 Func_msgnew"},
      {"tray double-click",
       [&] {
         main_->shell()->TrayActivated(QSystemTrayIcon::DoubleClick);
         return QString();
       },
       "Module1 Func_msgnew"},
      {"actmsgrecv", action("actmsgrecv", QStringLiteral("收 件  箱")), "Module11 Func_msgrecv"},
      {"Tools 收 件 箱 › 查看", menu({"工具(&T)", "收 件 箱", "查看"}, "N58"),
       "Module11 Func_msgrecv"},
      {"actmsgsend", action("actmsgsend", QStringLiteral("已发短信")), "Module12 Func_msgsend"},
      {"Tools 已发短信 › 查看", menu({"工具(&T)", "已发短信", "查看"}, "N59"),
       "Module12 Func_msgsend"},
      {"actmsgdraft", action("actmsgdraft", QStringLiteral("草 稿  箱")), "Module13 Func_msgdraft"},
      {"Tools 草 稿 箱 › 查看", menu({"工具(&T)", "草 稿 箱", "查看"}, "N60"),
       "Module13 Func_msgdraft"},
      {"actmsgappointment", action("actmsgappointment", QStringLiteral("预约短信")),
       "Module14 Func_msgapointment"},
      {"Tools 预约短信 › 查看", menu({"工具(&T)", "预约短信", "查看"}, "N61"),
       "Module14 Func_msgapointment"},
      {"actmsgrecycle", action("actmsgrecycle", QStringLiteral("回 收  站")),
       "Module15 Func_msgrecycle"},
      {"actgrpset", action("actgrpset", QString()), "Module2 Func_groupsetup"},
      {"actgrpmsg", action("actgrpmsg", QString()), "Module2 Func_groupmsg"},
      {"actconlst", action("actconlst", QStringLiteral("联系人列表")), "Module3 Func_contact"},
      {"actsetpd", action("actsetpd", QStringLiteral("修改密码")), "Module6 Func_Funpwdupdate"},
      {"actsetuser", action("actsetuser", QStringLiteral("用户资料")), "Module61 Func_Funuserinfo"},
      {"actclssys", action("actclssys", QStringLiteral("系统推荐")), "Module4 Func_Clssys"},
      {"actclsprt", action("actclsprt", QStringLiteral("常用短语")), "Module41 Func_Clsprt"},
      {"Tools 常用短语 › 查看", menu({"工具(&T)", "常用短语", "查看"}, "N57"),
       "Module41 Func_Clsprt"},
      {"actsmshelp", action("actsmshelp", QStringLiteral("使用帮助")), "Module7 Func_SmsHelp"},
      {"Help 使用帮助(&M)", menu({"帮助(&H)", "使用帮助(&M)"}, "N30"), "Module7 Func_SmsHelp"},
      {"actvote", action("actvote", QStringLiteral("意见反馈")), "Module8 Func_Vote"},
      {"actshare", action("actshare", QStringLiteral("精彩共享")), "Module9 Func_Share"},
      // The Tools menu's "修改密码" is the program's own form, not a module function.
      {"Tools 修改密码", menu({"工具(&T)", "修改密码"}, "N20"), ""},
  };
  for (const Case& c : cases) {
    recorder.opened.clear();
    SetNotificationSink(&recorder);
    const QString problem = c.use();
    SetNotificationSink(main_.get());
    QVERIFY2(problem.isEmpty(), qPrintable(QString::fromUtf8(c.entry) + ": " + problem));
    const QStringList expected = *c.opens ? QStringList{QString::fromUtf8(c.opens)} : QStringList();
    QVERIFY2(recorder.opened == expected,
             qPrintable(QString::fromUtf8(c.entry) + " opened: " + recorder.opened.join(", ")));
  }
  Mydmloader::setvalue("isdn", "");
}

QTEST_MAIN(DispatchTest)
#include "dispatch_test.moc"

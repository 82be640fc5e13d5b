// Function windows against the real main window and the test module: one window per function,
// its caption, size, colour and place, the module frame moving between windows, the failures,
// notification 1046, the shutdown, and the requests of later starts served by the socket.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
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
  for (int i = 0; i < 2; ++i) {
    QCOMPARE(main_->Dispatch("Module12", "Func_msgsend"), DispatchResult::ModuleMissing);
    QVERIFY(VisibleFunctionWindows().isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY2(!w->isVisible() || w == main_.get(), qPrintable(w->objectName()));
  }
  // The window made for it stays listed, unshown, and has no geometry to save.
  QCOMPARE(main_->functionWindows()->functions(), QStringList{"Func_msgsend"});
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
  QCOMPARE(main_->Dispatch(kModule, "Func_count"), DispatchResult::NoWindow);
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

  reply = send(OpenFunctionRequest{"Module99", "Func_x"});
  QCOMPARE(reply.answer.kind, TriggerAnswer::Kind::Error);
  QCOMPARE(reply.answer.reason, std::string("module Module99 is not loaded"));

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

QTEST_MAIN(DispatchTest)
#include "dispatch_test.moc"

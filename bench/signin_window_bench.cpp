// Sign-in with the real main window (offscreen) against the simulator in-process, 10,000 contacts
// in 100 groups (bulk:100:100):
//  - a second login, the local copy current: from the click on "登   录" to the tree painted;
//  - the main thread during a first login's synchronisation: its longest pause between two ticks
//    of a 10 ms timer and how often it painted (the worker makes the requests and store writes);
//  - the resident memory of the real `vedra` program signed in with those 10,000 contacts.
#if __has_include("gateway_simulator.h")

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/mydmloader.h"
#include "app/notifications.h"
#include "bench_ratio.h"
#include "contacts/contact_tree_model.h"
#include "contacts/contact_tree_view.h"
#include "contacts/contacts_tab.h"
#include "gateway/gateway_services.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "localdata/local_store.h"
#include "localdata/local_store_service.h"
#include "login_panel.h"
#include "main_window.h"
#include "vedra_application.h"

namespace {

using namespace vedra;

constexpr const char* kNumber = "13800138000";
constexpr const char* kPassword = "123456";
constexpr int kGroups = 100;
constexpr const char* kSecondLogin = "second login to the painted tree, 10,000 contacts";
constexpr double kLongestPauseLimitMs = 100;
constexpr double kResidentLimitMb = 80;

[[maybe_unused]] const bool kLimits[] = {
    vedra::bench::SetTimeLimit(kSecondLogin, 0.300),
};

// The program's application: main makes it (bench_main.cpp), offscreen unless QT_QPA_PLATFORM
// says otherwise, and it goes when main returns.
QApplication& App() { return *qApp; }

gwsim::Simulator& Sim() {
  static gwsim::Simulator* sim = [] {
    gwsim::Options options;
    options.seed = "bulk:100:100";
    auto* s = new gwsim::Simulator(options);
    if (!s->Start()) throw std::runtime_error(s->LastError());
    return s;
  }();
  return *sim;
}

// Runs events until `done`, false after a minute.
template <typename Done>
bool RunUntil(Done done) {
  QElapsedTimer patience;
  patience.start();
  while (!done()) {
    if (patience.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A program folder pointing at the simulator, and one run of the client on it.
class Client {
 public:
  Client() {
    QDir(home_.path()).mkdir("datas");
    std::ofstream(Folder() + "cdata.cfg", std::ios::binary)
        << "[VedraSvr]\r\nSvrURL=127.0.0.1\r\nSvrPort=" << Sim().GatewayPort() << "\r\n";
  }
  std::string Folder() const { return QDir(home_.path()).absolutePath().toStdString() + "/"; }
  QString Home() const { return home_.path(); }

  void Start() {
    shell_ = std::make_unique<ShellController>(Folder());
    shell_->SetServiceFactory(names::kFrameTcpSmsGw, TcpGatewayFactory());
    shell_->SetServiceFactory(names::kFrameLocalDataSmsGw, LocalDataStoreFactory(Folder()));
    window_ = std::make_unique<TFrmMainVedra>(*shell_);
    ConnectGatewayToTheWindow();  // the client's own hook: requests only let the window paint
    window_->show();
    RunUntil([&] { return window_->isVisible(); });
  }
  void Stop() {
    if (window_ && !shell_->ShutdownDone()) shell_->EndSession(*window_);
    window_.reset();
    shell_.reset();
  }
  void ClickLogin() {
    LoginPanel* panel = window_->loginPanel();
    panel->numberBox()->setCurrentText(kNumber);
    panel->passwordBox()->setText(kPassword);
    panel->loginButton()->click();
  }
  bool SignedIn() const {
    return window_->WorkingLayoutShown() &&
           window_->contactsTab()->treeModel()->rowCount() == kGroups;
  }
  TFrmMainVedra& window() { return *window_; }

 private:
  QTemporaryDir home_;
  std::unique_ptr<ShellController> shell_;
  std::unique_ptr<TFrmMainVedra> window_;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void SecondLogin(benchmark::State& state) {
  App();
  static Client* client = [] {
    auto* c = new Client;
    c->Start();  // the first login fills the local copy
    c->ClickLogin();
    if (!RunUntil([&] { return c->SignedIn(); })) throw std::runtime_error("first login");
    c->Stop();
    return c;
  }();
  for (auto _ : state) {
    state.PauseTiming();
    client->Start();
    PaintCounter painted;
    QWidget* viewport = client->window().contactsTab()->treeView()->viewport();
    viewport->installEventFilter(&painted);
    state.ResumeTiming();
    client->ClickLogin();
    const bool done = RunUntil([&] {
      if (!client->SignedIn()) {
        painted.paints = 0;  // only a paint of the filled tree in the working window counts
        return false;
      }
      return painted.paints > 0;
    });
    state.PauseTiming();
    viewport->removeEventFilter(&painted);
    client->Stop();
    state.ResumeTiming();
    if (!done) state.SkipWithError("no painted tree within a minute");
  }
}
BENCHMARK(SecondLogin)
    ->Name(kSecondLogin)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void MainThreadDuringSynchronisation(benchmark::State& state) {
  App();
  double longestMs = 0, paintsPerSecond = 0;
  for (auto _ : state) {
    Client client;
    client.Start();
    PaintCounter painted;
    client.window().installEventFilter(&painted);
    for (QWidget* child : client.window().findChildren<QWidget*>())
      child->installEventFilter(&painted);
    QElapsedTimer loading, sinceTick;
    qint64 longest = 0;
    bool inLoading = false;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const bool now = client.window().loginPanel()->state() == LoginPanel::State::Loading;
      if (now && inLoading) longest = std::max(longest, sinceTick.elapsed());
      if (now && !inLoading) {
        loading.start();
        painted.paints = 0;
      }
      inLoading = now;
      sinceTick.start();
      client.window().loginPanel()->update();  // something to paint, as the animation does
    });
    tick.start();
    client.ClickLogin();
    const bool done = RunUntil([&] { return client.SignedIn(); });
    const double seconds = loading.isValid() ? loading.elapsed() / 1000.0 : 0;
    tick.stop();
    client.Stop();
    if (!done) state.SkipWithError("no sign-in within a minute");
    longestMs = static_cast<double>(longest);
    paintsPerSecond = seconds > 0 ? painted.paints / seconds : 0;
  }
  state.counters["longest_pause_ms"] = longestMs;
  state.counters["paints_per_s"] = paintsPerSecond;
  if (longestMs > kLongestPauseLimitMs) state.SkipWithError("the main thread paused too long");
}
BENCHMARK(MainThreadDuringSynchronisation)
    ->Name("main thread during a first login's synchronisation, 10,000 contacts")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// VmRSS of a process in MB, 0 when it cannot be read.
double ResidentMb(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void ResidentMemorySignedIn(benchmark::State& state) {
  App();
  const QString program = QCoreApplication::applicationDirPath() + "/vedra";
  double mb = 0;
  for (auto _ : state) {
    Client folder;
    {
      // A user record asking for the automatic login: the program signs in by itself.
      TFrameLocalDataSmsGw store(folder.Folder());
      std::string reply;
      store.InsertUser(kNumber, "", "", "", "", "", "", "", "", "", "", "", "", "", kPassword, "1",
                       "", "", "", "", "", "", "", "", reply);
    }
    QProcess vedra;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    vedra.setProcessEnvironment(env);
    vedra.start(program, {"--home", folder.Home()});
    if (!vedra.waitForStarted()) {
      state.SkipWithError("cannot start vedra next to the benchmark");
      break;
    }
    // The remembered numbers are written as the working panes appear; the tree follows at once.
    const QString remembered = folder.Home() + "/e_isdn";
    bool signedIn = RunUntil([&] { return QFile::exists(remembered); });
    // Then until the resident size settles.
    double last = -1;
    RunUntil([&] {
      QElapsedTimer wait;
      wait.start();
      while (wait.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      const double now = ResidentMb(vedra.processId());
      const bool settled = now == last;
      last = now;
      return settled;
    });
    mb = last;
    vedra.terminate();  // the full shutdown, as at the end of a session
    vedra.waitForFinished(60000);
    if (!signedIn) state.SkipWithError("vedra did not sign in");
  }
  state.counters["VmRSS_MB"] = mb;
  std::printf("vedra signed in with 10,000 contacts: VmRSS %.1f MB (limit %.0f MB)%s\n", mb,
              kResidentLimitMb, mb > kResidentLimitMb ? " OVER THE LIMIT" : "");
  if (mb > kResidentLimitMb) state.SkipWithError("resident memory over the limit");
}
BENCHMARK(ResidentMemorySignedIn)
    ->Name("vedra resident memory signed in, 10,000 contacts")
    ->Iterations(1)
    ->Repetitions(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

#endif

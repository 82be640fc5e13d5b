#pragma once
// What the sign-in tests share: the simulator in-process with its request log, a program folder
// with its local store, the gateway client, a main window that records what it was asked to do,
// and a notification sink that runs the window's work on the test's thread, as the real one
// runs it on the main thread.
#if __has_include("gateway_simulator.h")
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/global_var.h"
#include "app/notifications.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "signin/login_controller.h"
#include "signin/server_sync.h"
#include "signin_request_log.h"
#include "temp_folder.h"

namespace signintest {

using namespace std::chrono_literals;

inline constexpr const char* kDemo = "13800138000";
inline constexpr const char* kDemoPassword = "123456";
inline constexpr const char* kMac = "00-1A-2B-3C-4D-5E";
// Long enough never to end a test that works; it only keeps a broken one from hanging, well
// below the 120 s a test case may take, so a failing wait is reported rather than killed.
inline constexpr auto kPatience = 20s;

// The main window's thread: notifications from other threads queue here until Pump runs them.
class QueueSink : public vedra::INotificationSink {
 public:
  std::function<void(int, const std::string&)> onNotify;

  void Notify(int code, const std::string& first, const std::string&) override {
    if (onNotify) onNotify(code, first);
  }
  bool OnOwnThread() const override { return std::this_thread::get_id() == owner_; }
  void Post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    arrived_.notify_all();
  }
  // Runs queued work until `done` holds; false when it did not within kPatience.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::unique_lock lock(mutex_);
      // `done` may turn true without new work: look again now and then.
      if (!arrived_.wait_for(lock, 5ms, [&] { return !queue_.empty(); })) continue;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
    }
    return true;
  }
  // Runs what is queued now.
  void RunQueued() {
    PumpUntil([this] {
      std::lock_guard lock(mutex_);
      return queue_.empty();
    });
  }
  // The window goes away: queued work is dropped unrun, which lets its senders go.
  void DropQueued() {
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(queue_);
    }
  }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> queue_;
};

class FakeWindow : public vedra::ISigninWindow {
 public:
  std::vector<std::string> notices;
  std::vector<vedra::LoginPanelState> states;
  std::string numberText, passwordText;
  bool autoLogin = false, remember = true;
  int clicks = 0, treeBuilds = 0, timers = 0, closeTimers = 0, restarts = 0, closes = 0;
  vedra::ScreenSize screen{1920, 1080};
  std::optional<vedra::WindowGeometry> panes;
  std::string caption;
  vedra::WindowGeometry mainGeometry{300, 600, 40, 1000};
  std::optional<vedra::WindowGeometry> messageGeometry;
  // What building the tree does when done: the real window sends "loginSuccessLocal".
  std::function<void()> treeBuilt;
  // Called as the panel changes state (a test presses buttons from here, mid-login).
  std::function<void(vedra::LoginPanelState)> onState;

  void ShowNotice(const std::string& text) override { notices.push_back(text); }
  void ShowLoginState(vedra::LoginPanelState state) override {
    states.push_back(state);
    if (onState) onState(state);
  }
  void SetNumberText(const std::string& number) override { numberText = number; }
  void SetPasswordText(const std::string& password) override { passwordText = password; }
  bool AutoLoginTicked() const override { return autoLogin; }
  void SetAutoLoginTicked(bool ticked) override { autoLogin = ticked; }
  bool RememberNumberTicked() const override { return remember; }
  void ClickLoginButtonLater() override { ++clicks; }
  void StartLocalTreeBuilder() override {
    ++treeBuilds;
    if (treeBuilt) treeBuilt();
  }
  vedra::ScreenSize Screen() const override { return screen; }
  void ShowWorkingPanes(const vedra::WindowGeometry& g, const std::string& c) override {
    panes = g;
    caption = c;
  }
  void StartSignedInTimers() override { ++timers; }
  void StartCloseTimer() override { ++closeTimers; }
  void CloseMainWindow() override { ++closes; }
  vedra::WindowGeometry MainWindowGeometry() const override { return mainGeometry; }
  std::optional<vedra::WindowGeometry> MessageWindowGeometry() const override {
    return messageGeometry;
  }
  void ProcessPendingNotifications() override {
    if (pump) pump();
  }
  void RestartProgram() override { ++restarts; }
  std::function<void()> pump;
};

class SigninFixture : public ::testing::Test {
 protected:
  // The simulator with these seeds, and a program folder with an empty local store.
  // `adjust` sets the simulator's other options (a capped page size, one connection at a time).
  void StartServer(const std::string& seed,
                   const std::function<void(vedra::gwsim::Options&)>& adjust = {}) {
    std::filesystem::create_directories(home.path() / "datas");
    vedra::gwsim::Options options;
    options.seed = seed;
    options.requestLog = LogPath();
    if (adjust) adjust(options);
    sim = std::make_unique<vedra::gwsim::Simulator>(options);
    ASSERT_TRUE(sim->Start()) << sim->LastError();
    globals.setvalue(vedra::gv::kSvrURL, "127.0.0.1");
    globals.setvalue(vedra::gv::kSvrPort, std::to_string(sim->GatewayPort()));
    globals.setvalue(vedra::gv::kLoginMac, kMac);
    gateway = std::make_unique<vedra::TFrameTcpSmsGw>(&globals);
    store = std::make_unique<vedra::TFrameLocalDataSmsGw>(home.folder());
    vedra::SetNotificationSink(&sink);
    NewController();
  }
  void TearDown() override {
    vedra::SetNotificationSink(nullptr);
    sink.DropQueued();
    controller.reset();
    sim.reset();
  }

  // A controller as a new process has it (the store and the server stay).
  void NewController() {
    controller.reset();
    sink.DropQueued();
    window = FakeWindow{};
    window.pump = [this] { sink.RunQueued(); };
    window.treeBuilt = [this] {
      sink.Post(
          [this] { vedra::Notify(vedra::notify::kState, vedra::notify::kLoginSuccessLocal); });
    };
    sink.onNotify = [this](int code, const std::string& keyword) {
      if (code != vedra::notify::kState) return;
      if (keyword == vedra::notify::kLoginSuccessServer) controller->OnLoginSuccessServer();
      if (keyword == vedra::notify::kLoginSuccessLocal) controller->OnLoginSuccessLocal();
    };
    controller = std::make_unique<vedra::LoginController>(
        [this] {
          vedra::SigninServices s;
          s.globals = &globals;
          s.gateway = gateway.get();
          s.store = store.get();
          s.programFolder = home.folder();
          s.caption = "Vedra1.00";
          return s;
        },
        window);
    controller->SetSyncFactory([](vedra::TFrameTcpSmsGw& g, vedra::TFrameLocalDataSmsGw& st,
                                  const vedra::SyncAccount& account) {
      vedra::TB::Options options;
      options.startDelay = 0ms;
      return std::make_unique<vedra::TB>(g, st, account, options);
    });
  }

  // Clicks the login button and runs the window until the panes are shown or the panel is idle.
  void SignIn(const std::string& number, const std::string& password) {
    controller->Login(number, password);
    ASSERT_TRUE(sink.PumpUntil([&] {
      return controller->PanesShown() || controller->State() == vedra::LoginPanelState::Idle;
    }));
  }

  std::string LogPath() const { return (home.path() / "requests.log").string(); }
  std::vector<LoggedRequest> Logged() const {
    auto log = ReadRequestLog(LogPath());
    EXPECT_TRUE(log) << "the request log does not parse";
    return log ? *log : std::vector<LoggedRequest>{};
  }
  void ClearLog() const { std::filesystem::resize_file(LogPath(), 0); }

  long long ServerCount(const std::string& sql) { return std::stoll(sim->Sql(sql).at(0).at(0)); }
  std::size_t LocalContacts(const std::string& owner) {
    std::string reply;
    store->QueryContact(owner, "", "", "", reply);
    return vedra::QueryRecords(reply).value().size();
  }
  std::size_t LocalGroups(const std::string& owner) {
    std::string reply;
    store->QueryGroup(owner, "", "", reply);
    return vedra::QueryRecords(reply).value().size();
  }
  std::vector<vedra::Record> LocalUsers(const std::string& number) {
    std::string reply;
    store->QueryUser(number, "", "", "", reply);
    return vedra::QueryRecords(reply).value();
  }

  TempFolder home;
  std::unique_ptr<vedra::gwsim::Simulator> sim;
  vedra::TGlobalVar globals;
  std::unique_ptr<vedra::TFrameTcpSmsGw> gateway;
  std::unique_ptr<vedra::TFrameLocalDataSmsGw> store;
  QueueSink sink;
  FakeWindow window;
  std::unique_ptr<vedra::LoginController> controller;
};

}  // namespace signintest
#endif

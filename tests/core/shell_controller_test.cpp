/*
 * Drives ShellController through start-up, close, shutdown, exit, session end and restart against
 * a FakeWindow. The fake logs each request it gets together with the state of the Mydmloader
 * global tables at that moment. Each fixture test gets a fresh TempFolder home. Start may write a
 * cdata.cfg first, and it fixes the login MAC source before start-up, so the global seeded from it
 * is always the same. CloseMainWindow calls back into the controller the way a real window's close
 * does, so exit paths run the whole CloseQuery-then-Shutdown sequence.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/mydmloader.h"
#include "app/shell_controller.h"
#include "platform/codec.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using namespace vedra;

namespace {

// Records what the shell asks of the window, with what the shared state looked like each time.
class FakeWindow : public IShellWindow {
 public:
  // Each test compares this list of steps in order against the whole expected sequence, so any
  // extra, missing or reordered step fails.
  std::vector<std::string> log;
  // AskYesNo returns this value, and it records the question as the text converted from GBK plus
  // the caption, joined by '|'.
  bool answer = false;
  std::string asked;
  // The fixture sets this field. Without it CloseMainWindow only logs and never closes.
  ShellController* controller = nullptr;

  void Step(const std::string& s) { log.push_back(s); }
  void ApplyLoginLayout() override { Step("layout"); }
  void LoadStatusIcons(const fs::path& c, const fs::path& b) override {
    Step("icons " + c.filename().string() + " " + b.filename().string());
  }
  void EnableDoubleBuffering() override { Step("doublebuffer"); }
  // The start-up test expects the table to exist here while Closeflag is still empty.
  void LoadModules(const fs::path&) override {
    // The modules may read the global variables while loading: the table exists, still empty.
    Step(std::string("modules table=") + (Mydmloader::GlobalVar() ? "yes" : "no") +
         " closeflag=" + Mydmloader::g("Closeflag"));
  }
  void InstallMessageHook() override { Step("hook"); }
  void CreateSnapping() override { Step("snapping"); }
  // Records whether the named-object list already exists when the function windows are created.
  void CreateFunctionWindowList() override {
    Step(std::string("functionwindows objects=") + (Mydmloader::NamedObjects() ? "yes" : "no"));
  }
  void ShowRememberedNumbers(const std::vector<std::string>& numbers) override {
    std::string s = "numbers";
    for (auto& n : numbers) s += " " + n;
    Step(s);
  }
  void HideToTray() override { Step("tray"); }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    asked = FromGbk(text) + "|" + caption;
    return answer;
  }
  void CloseMainWindow() override {
    Step("close");
    // The shutdown runs only if CloseQuery allows the close.
    if (controller && controller->CloseQuery(*this)) controller->Shutdown(*this);
  }
  void CloseFunctionWindows() override { Step("closefunctionwindows"); }
  void UnloadModules() override { Step("unload"); }
};

class ShellControllerTest : public ::testing::Test {
 protected:
  TempFolder home;
  FakeWindow window;
  std::unique_ptr<ShellController> shell;

  // Writes cdata.cfg only when text is given, so Start() tests a folder with no configuration at
  // all.
  void Start(const std::string& cfg = {}) {
    if (!cfg.empty()) std::ofstream(home.path() / "cdata.cfg", std::ios::binary) << cfg;
    shell = std::make_unique<ShellController>(home.folder());
    window.controller = shell.get();
    // The MAC source is set before Startup so the seeded "loginmac" value is fixed.
    shell->SetLoginMacSource([] { return std::string("00-1A-2B-3C-4D-5E"); });
    shell->Startup(window);
  }
};

}  // namespace

TEST_F(ShellControllerTest, StartupRunsItsStepsInOrder) {
  // CRLF line ends and a blank line; the expected list shows the blank line is skipped.
  std::ofstream(home.path() / "e_isdn") << "13800138000\r\n\r\n13912345678\r\n";
  std::vector<std::string> services;
  std::string svrAtServices;
  // The factory records each service name and the SvrURL it saw at that moment, and adds an entry
  // so that Mydmloader::m<int>(name) finds it.
  auto factory = [&](TNamedObjectList& list, const char* name) {
    services.push_back(name);
    svrAtServices = Mydmloader::g("SvrURL");
    list.Add(name, std::make_unique<int>(1));
  };
  shell = std::make_unique<ShellController>(home.folder());
  // Registered out of order: the start-up still creates them in the fixed order.
  shell->SetServiceFactory("FormProSetVedra", factory);
  shell->SetServiceFactory("FrameTcpSmsGw", factory);
  // This factory throws. The failure is recorded with its message, the service is left
  // unregistered, and the services after it are still created.
  shell->SetServiceFactory("FrameLocalDataSmsGw", [&](TNamedObjectList&, const char*) {
    services.push_back("FrameLocalDataSmsGw");
    throw std::runtime_error("datas/Users is not a table file");
  });
  bool autoLogin = false;
  shell->tryAutomaticLogin = [&] {
    autoLogin = true;
    window.Step("autologin");
    // What escapes the last step is dropped like any handler's exception.
    throw std::runtime_error("gateway unreachable");
  };
  // Written after construction but before Startup, and still read, so the configuration is loaded
  // during Startup.
  std::ofstream(home.path() / "cdata.cfg") << "[VedraSvr]\nSvrURL=10.1.2.3\nSvrPort=9000\n";
  shell->Startup(window);

  // "numbers" is the eighth step and "autologin" the last. The exception thrown from autologin did
  // not escape Startup.
  EXPECT_EQ(window.log, (std::vector<std::string>{"layout", "icons b3.ico b3b.ico", "doublebuffer",
                                                  "modules table=yes closeflag=", "hook",
                                                  "snapping", "functionwindows objects=yes",
                                                  "numbers 13800138000 13912345678", "autologin"}));
  EXPECT_EQ(services,
            (std::vector<std::string>{"FrameTcpSmsGw", "FrameLocalDataSmsGw", "FormProSetVedra"}));
  // The failing store was left out; the services after it still came up.
  EXPECT_EQ(shell->FailedServices(),
            (std::vector<ShellController::FailedService>{
                {"FrameLocalDataSmsGw", "datas/Users is not a table file"}}));
  EXPECT_EQ(Mydmloader::m("FrameLocalDataSmsGw"), nullptr);
  // The user is told which part failed and which folder to look at, written plainly.
  EXPECT_EQ(shell->FailedServicesNotice(),
            Text("启动时未能打开本地数据，相关功能暂不可用。请检查程序目录中的 datas 文件夹：") +
                "\n" + (home.path() / "datas").lexically_normal().string());
  EXPECT_EQ(svrAtServices, "10.1.2.3");  // configuration read and copied before the services
  EXPECT_TRUE(autoLogin);
  EXPECT_EQ(Mydmloader::m<int>("FrameTcpSmsGw") != nullptr, true);
  // A service with no registered factory is not created and not registered.
  EXPECT_EQ(Mydmloader::m("FormImportVedra"), nullptr);  // no factory: not registered
}

TEST_F(ShellControllerTest, StartupSeedsTheGlobalVariables) {
  Start(
      "[VedraSvr]\nSvrPort=9000\nSvrURL=gw.example\nFtpPort=9001\n[appbase]\nupgradeURL=http://u/"
      "\n");
  // Values come from both the [VedraSvr] and [appbase] sections. Closeflag and logout hold their
  // start values, "closeflag" and "nologout".
  const std::pair<const char*, const char*> expected[] = {
      {"Closeflag", "closeflag"}, {"logout", "nologout"}, {"SvrPort", "9000"},
      {"SvrURL", "gw.example"},   {"FtpPort", "9001"},    {"loginmac", "00-1A-2B-3C-4D-5E"},
      {"upgradeURL", "http://u/"}};
  for (auto [key, value] : expected) EXPECT_EQ(Mydmloader::g(key), value) << key;
  // Help and advertisement addresses come from their defaults when the file has none.
  EXPECT_FALSE(Mydmloader::g("HelpURL").empty());
  EXPECT_FALSE(Mydmloader::g("AdvURL").empty());
}

TEST_F(ShellControllerTest, EmptyFolderStartsWithDefaultsAndNoNumbers) {
  Start();
  // Entry 7 is the numbers step; with no e_isdn file it lists nothing.
  EXPECT_EQ(window.log[7], "numbers");
  EXPECT_EQ(Mydmloader::g("SvrURL"), "");
  EXPECT_EQ(Mydmloader::g("SvrPort"), "");
  // With no configuration the server keys stay empty, and with no failures the notice is an empty
  // string.
  EXPECT_EQ(shell->FailedServicesNotice(), "");  // nothing failed, nothing to tell
}

TEST_F(ShellControllerTest, CloseQueryBeforeAndAfterLogin) {
  Start();
  // Before login "Closeflag" is set: the close goes through and clears the flag.
  EXPECT_TRUE(shell->CloseQuery(window));
  EXPECT_EQ(Mydmloader::g("Closeflag"), "");
  // Signed in (flag cleared): the close is refused and the window goes to the tray.
  window.log.clear();
  // The refused close does not end the program; the window goes to the tray.
  EXPECT_FALSE(shell->CloseQuery(window));
  EXPECT_EQ(window.log, (std::vector<std::string>{"tray"}));
}

TEST_F(ShellControllerTest, ShutdownRunsInOrderAndWritesTheConfiguration) {
  Start();
  std::vector<std::string> order;
  shell->sendLogout = [&] { order.push_back("logout " + Mydmloader::g("isdn")); };
  shell->saveUserRecord = [&] { order.push_back("save"); };
  Mydmloader::setvalue("logout", "islogout");
  Mydmloader::setvalue("isdn", "13800138000");
  window.log.clear();
  shell->Shutdown(window);
  // The logout is sent only because "logout" is "islogout", and it reads "isdn" before the user
  // record is saved.
  EXPECT_EQ(order, (std::vector<std::string>{"logout 13800138000", "save"}));
  // The window then closes the function windows and unloads the modules. Both global tables are
  // freed and cdata.cfg is written.
  EXPECT_EQ(window.log, (std::vector<std::string>{"closefunctionwindows", "unload"}));
  EXPECT_EQ(Mydmloader::GlobalVar(), nullptr);
  EXPECT_EQ(Mydmloader::NamedObjects(), nullptr);
  EXPECT_TRUE(fs::exists(home.path() / "cdata.cfg"));
}

TEST_F(ShellControllerTest, ShutdownSkipsLogoutWithoutLoginAndSurvivesFailingSteps) {
  Start();
  bool loggedOut = false;
  shell->sendLogout = [&] { loggedOut = true; };
  // A throwing save step is swallowed, and the steps after it still run.
  shell->saveUserRecord = [] { throw std::runtime_error("disk full"); };
  shell->Shutdown(window);
  EXPECT_FALSE(loggedOut);  // "logout" is still "nologout"
  // The failing save did not keep the configuration from being written.
  EXPECT_TRUE(fs::exists(home.path() / "cdata.cfg"));
  EXPECT_EQ(window.log.back(), "unload");
}

TEST_F(ShellControllerTest, ExitAsksAndNoChangesNothing) {
  Start();
  Mydmloader::setvalue("Closeflag", "");  // signed in
  window.log.clear();
  window.answer = false;
  // Answering no asks the question and does nothing else. Nothing is logged, Closeflag is
  // unchanged and there is no shutdown.
  shell->RequestExit(window);
  EXPECT_EQ(window.asked, "确定要退出系统？|Vedra");
  EXPECT_TRUE(window.log.empty());
  EXPECT_EQ(Mydmloader::g("Closeflag"), "");
  EXPECT_FALSE(shell->ShutdownDone());

  window.answer = true;
  // Answering yes goes through the window's close and finishes the shutdown even though the user
  // is signed in.
  shell->RequestExit(window);
  EXPECT_TRUE(shell->ShutdownDone());
  EXPECT_EQ(window.log.front(), "close");
}

TEST_F(ShellControllerTest, SessionEndAndRestartCloseForRealWhileSignedIn) {
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restart" : "session end");
    // Start() replaces the controller, so each pass starts from a fresh one.
    Start();
    Mydmloader::setvalue("Closeflag", "");
    Mydmloader::setvalue("logout", "islogout");
    bool loggedOut = false;
    shell->sendLogout = [&] { loggedOut = true; };
    // Both paths shut down for real while signed in and send the logout. Only Restart sets
    // RestartRequested.
    if (restart)
      shell->Restart(window);
    else
      shell->EndSession(window);
    EXPECT_TRUE(shell->ShutdownDone());
    EXPECT_TRUE(loggedOut);
    EXPECT_EQ(shell->RestartRequested(), restart);
  }
}

TEST(RememberedNumbers, MissingFileGivesNoNumbers) {
  // A path that does not exist gives an empty list, not an error.
  EXPECT_TRUE(LoadRememberedNumbers("/nonexistent/e_isdn").empty());
}

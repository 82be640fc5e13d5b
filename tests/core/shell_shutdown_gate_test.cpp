// The shell's shutdown gate: a shutdown asked for where it may not run (inside a dialog's loop)
// runs no step, keeps the close allowed, and runs once, in full, when asked again where it may.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/global_var.h"
#include "app/shell_controller.h"
#include "temp_folder.h"

using namespace vedra;

namespace {

class StepWindow : public IShellWindow {
 public:
  std::vector<std::string> log;
  void ApplyLoginLayout() override {}
  void LoadStatusIcons(const std::filesystem::path&, const std::filesystem::path&) override {}
  void EnableDoubleBuffering() override {}
  void LoadModules(const std::filesystem::path&) override {}
  void InstallMessageHook() override {}
  void CreateSnapping() override {}
  void CreateFunctionWindowList() override {}
  void ShowRememberedNumbers(const std::vector<std::string>&) override {}
  void HideToTray() override { log.push_back("tray"); }
  bool AskYesNo(const std::string&, const std::string&) override { return true; }
  void CloseMainWindow() override { log.push_back("close"); }
  void CloseFunctionWindows() override { log.push_back("closefunctionwindows"); }
  void UnloadModules() override { log.push_back("unload"); }
};

}  // namespace

TEST(ShellShutdownGate, AShutdownPutOffRunsOnceWhereItMay) {
  TempFolder home;
  StepWindow window;
  ShellController shell(home.folder());
  shell.Startup(window);
  bool mayRun = false;
  int deferred = 0;
  std::vector<std::string> steps;
  shell.shutdownMayRunNow = [&] { return mayRun; };
  shell.shutdownDeferred = [&] { ++deferred; };
  shell.sendLogout = [&] { steps.push_back("logout"); };
  shell.saveUserRecord = [&] { steps.push_back("save"); };
  shell.GlobalVar()->setvalue(gv::kLogout, gv::kIsLogout);

  // Asked twice inside the dialog: nothing runs, the deferral is told once.
  ASSERT_TRUE(shell.CloseQuery(window));  // the close flag is set before login
  shell.Shutdown(window);
  EXPECT_TRUE(shell.ShutdownPending());
  shell.Shutdown(window);
  EXPECT_EQ(deferred, 1);
  EXPECT_TRUE(steps.empty());
  EXPECT_TRUE(window.log.empty());
  EXPECT_FALSE(shell.ShutdownDone());
  ASSERT_NE(shell.GlobalVar(), nullptr);
  // The close was allowed once: another close (TimerClose, say) is allowed too, never the tray.
  shell.GlobalVar()->setvalue(gv::kCloseflag, "");
  EXPECT_TRUE(shell.CloseQuery(window));

  // Back in the main loop: every step, once.
  mayRun = true;
  shell.Shutdown(window);
  shell.Shutdown(window);
  EXPECT_TRUE(shell.ShutdownDone());
  EXPECT_FALSE(shell.ShutdownPending());
  EXPECT_EQ(steps, (std::vector<std::string>{"logout", "save"}));
  EXPECT_EQ(window.log, (std::vector<std::string>{"closefunctionwindows", "unload"}));
  EXPECT_EQ(deferred, 1);
}

#pragma once
// What sign-in needs from the main window: the few things only a window can do. Every decision
// (which request, which notice, what is stored) is made by the sign-in controllers; the window
// renders and forwards. All calls come on the main thread; texts are GBK.
#include <optional>
#include <string>

namespace vedra {

// The login panel: idle (boxes usable), checking (progress panel and its animation, the login
// request under way), loading (check passed; "正在加载数据..." and the "取消登录" button).
enum class LoginPanelState { Idle, Checking, Loading };

struct WindowGeometry {
  int width = 0, height = 0, top = 0, left = 0;
  bool operator==(const WindowGeometry&) const = default;
};

struct ScreenSize {
  int width = 0, height = 0;
};

class ISigninWindow {
 public:
  virtual ~ISigninWindow() = default;

  virtual void ShowNotice(const std::string& text) = 0;
  virtual void ShowLoginState(LoginPanelState state) = 0;
  // The number box and the password box.
  virtual void SetNumberText(const std::string& number) = 0;
  virtual void SetPasswordText(const std::string& password) = 0;
  // The tick items "自动登录" (`N39`) and "记住用户手机号".
  virtual bool AutoLoginTicked() const = 0;
  virtual void SetAutoLoginTicked(bool ticked) = 0;
  virtual bool RememberNumberTicked() const = 0;
  // Clicks the login button once the event loop runs (the automatic login at start-up).
  virtual void ClickLoginButtonLater() = 0;
  // Fills the contacts tree from the local store on the main thread; when done, sends the
  // notification 1049 "loginSuccessLocal" (or calls LoginController::OnLoginSuccessLocal).
  virtual void StartLocalTreeBuilder() = 0;
  // The screen the main window is on, for the default position of the working panes.
  virtual ScreenSize Screen() const = 0;
  // Switches from the login panel to the working panes: this geometry and caption, a normal
  // sizeable window, menus and the logout/re-login entries enabled, the number shown, the tree
  // collapsed, the colour icon, the hot keys registered.
  virtual void ShowWorkingPanes(const WindowGeometry& geometry, const std::string& caption) = 0;
  // The heartbeat timer (60 s) and the one-shot update timer (10 s).
  virtual void StartSignedInTimers() = 0;
  // Calls LoginController::CloseAfterSignOut five seconds from now (after a forced sign-out
  // notice).
  virtual void StartCloseTimer() = 0;
  // Closes the main window; with "Closeflag" set the program ends (without it the window goes
  // to the tray).
  virtual void CloseMainWindow() = 0;
  // The main window's geometry now, and that of the "Func_msgnew" window when one exists.
  virtual WindowGeometry MainWindowGeometry() const = 0;
  virtual std::optional<WindowGeometry> MessageWindowGeometry() const = 0;
  // Runs the notifications that other threads have queued for the window (their senders wait
  // for them), and nothing else; called while the main thread waits for the synchroniser's
  // last gateway request at shutdown. In Qt: the window's posted queued calls only.
  virtual void ProcessPendingNotifications() = 0;
  // Ends this process and starts the program anew (ShellController::Restart).
  virtual void RestartProgram() = 0;
};

}  // namespace vedra

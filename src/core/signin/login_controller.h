#pragma once
// Sign-in as the main window drives it: the login button, the password request, the automatic
// login at start-up, the switch to the working panes, logout, re-login and cancelling, the
// heartbeat, and what the shutdown sends and saves. Everything runs on the main thread except
// the server synchroniser, which this controller owns (see server_sync.h for its contract).
//
// Wiring: the window forwards its clicks and the 1049 keywords "loginSuccessServer" and
// "loginSuccessLocal" here; InstallShellHooks fills the shell's three hooks. Destroy the
// controller after the window's notification sink is gone (see TB's destructor).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "signin/signin_window.h"

namespace vedra {

class ShellController;
class TGlobalVar;
class TFrameTcpSmsGw;
class TFrameLocalDataSmsGw;
class TB;
struct SyncAccount;

// What sign-in works with. A service missing (it failed at start-up) is null.
struct SigninServices {
  TGlobalVar* globals = nullptr;
  TFrameTcpSmsGw* gateway = nullptr;
  TFrameLocalDataSmsGw* store = nullptr;
  std::string programFolder;  // ends with a separator; "e_isdn" lives here
  std::string caption;        // appname followed by appver
  // Requests a first login's copy keeps in flight (cdata.cfg [VedraSvr] SyncConnections).
  int syncConnections = 1;
};

// The shell's table, services and configuration once its start-up has run.
SigninServices ServicesOf(ShellController& shell);

// What the automatic login found in the local user records.
struct AutomaticLogin {
  bool attempt = false;  // whether the login button is clicked
  std::string number, password;
  bool tickAutoLogin = false;
};

// The number as sent and remembered: without ASCII spaces and without full-width (GBK A1 A1)
// spaces, wherever they stand.
std::string WithoutSpaces(const std::string& number);

class LoginController {
 public:
  // The synchroniser a login starts; tests replace its pause and its final notification.
  using SyncFactory = std::function<std::unique_ptr<TB>(TFrameTcpSmsGw&, TFrameLocalDataSmsGw&,
                                                        const SyncAccount&)>;

  LoginController(std::function<SigninServices()> services, ISigninWindow& window);
  LoginController(ShellController& shell, ISigninWindow& window);
  ~LoginController();
  LoginController(const LoginController&) = delete;
  LoginController& operator=(const LoginController&) = delete;

  void SetSyncFactory(SyncFactory factory);
  // Sets the shell's tryAutomaticLogin, sendLogout and saveUserRecord.
  void InstallShellHooks(ShellController& shell);

  // The login button `BitBtn1` with the boxes' texts. Ignored while a login is under way.
  void Login(const std::string& numberText, const std::string& password);
  // The link "获取密码".
  void RequestPassword(const std::string& numberText);
  // The automatic login at the end of start-up: fills the boxes, ticks "自动登录" and asks the
  // window to click the login button, as the local user records say.
  AutomaticLogin TryAutomaticLogin();

  // The 1049 keywords.
  void OnLoginSuccessServer();
  void OnLoginSuccessLocal();
  bool PanesShown() const { return panesShown_; }
  LoginPanelState State() const { return state_; }
  // The loading panel's label while the panel loads (GBK): how far the server copy is, as
  // "正在加载数据... 3,200 / 10,000"; the window shows it again at least every half second.
  std::string LoadingText() const;
  // The loading panel's bar beside it: thousandths of the total stored, nullopt while the total
  // is unknown (see LoadingPermille).
  std::optional<int> LoadingPermille() const;

  // "注销(&E)", "重新登录(&R)", "取消登录".
  void Logout();
  void Relogin();
  void CancelLogin();

  // The heartbeat timer's tick (every 60 s once signed in). The gateway's verdict "signed in
  // elsewhere" or "no such user" shows its notice and starts the five-second close timer.
  void HeartbeatTick();
  // The close timer after such a verdict: the program ends, whatever the user did in the five
  // seconds (the show/hide hot key clears "Closeflag" to send the window to the tray). Logout,
  // re-login and cancel after the verdict end it at once, without the restart.
  void CloseAfterSignOut();
  bool SignedOut() const { return signedOut_; }

  // Shutdown: the `Logout` request (the shell sends it only after a successful login), then the
  // login flag and the window geometry. The save first stops a synchroniser still running.
  void SendLogout();
  void SaveUserRecord();

  // Stops a synchroniser still running and waits until it has let go of the local store.
  void StopSynchronisation();

 private:
  // After a successful check: the local copy or the server synchroniser.
  void ChooseSynchronisation(const SigninServices& s, const std::string& number);
  void StartServerSynchronisation(const SigninServices& s, const std::string& number);
  void StartLocalTreeBuilder();
  void ShowWorkingPanes();
  void Leave();

  std::function<SigninServices()> services_;
  ISigninWindow& window_;
  SyncFactory syncFactory_;
  std::unique_ptr<TB> sync_;
  int syncConnections_ = 1;  // for the default factory, from the services of the login
  LoginPanelState state_ = LoginPanelState::Idle;
  bool panesShown_ = false;
  bool treeRequested_ = false;  // a local tree builder was started by this login
  bool leaving_ = false;        // logout, re-login or cancel under way: no more switching
  bool signedOut_ = false;      // a heartbeat verdict ended the session
};

}  // namespace vedra

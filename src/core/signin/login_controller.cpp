#include "signin/login_controller.h"

#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "account/change_password.h"
#include "app/config.h"
#include "app/global_var.h"
#include "app/shell_controller.h"
#include "gateway/command_codes.h"
#include "gateway/result_messages.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "platform/codec.h"
#include "signin/heartbeat.h"
#include "signin/login_memory.h"
#include "signin/server_sync.h"
#include "signin/working_panes.h"

namespace vedra {
namespace {

// The number of records a local query reply announces in its second field.
std::optional<long long> LocalCount(const std::string& reply) {
  const std::size_t first = reply.find('|');
  if (reply.compare(0, first, kResultSuccess) != 0) return std::nullopt;
  const std::size_t second = reply.find('|', first + 1);
  if (second == std::string::npos) return std::nullopt;
  try {
    return std::stoll(reply.substr(first + 1, second - first - 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

SigninServices ServicesOf(ShellController& shell) {
  SigninServices s;
  s.globals = shell.GlobalVar();
  if (TNamedObjectList* objects = shell.NamedObjects()) {
    s.gateway = objects->Get<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
    s.store = objects->Get<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  }
  s.syncConnections = SyncConnectionsSetting(
      shell.Config() ? std::string_view(shell.Config()->record().SyncConnections) : "");
  s.programFolder = shell.ProgramFolder();
  if (TINIObject* config = shell.Config())
    s.caption = config->record().appname + config->record().appver;
  return s;
}

std::string WithoutSpaces(const std::string& number) {
  static const std::string& fullWidth = Text("　");
  std::string out;
  for (std::size_t i = 0; i < number.size();) {
    const std::size_t length = GbkCharLength(number, i);
    const std::string_view c(number.data() + i, length);
    if (c != " " && c != fullWidth) out.append(c);
    i += length;
  }
  return out;
}

LoginController::LoginController(std::function<SigninServices()> services, ISigninWindow& window)
    : services_(std::move(services)), window_(window) {
  syncFactory_ = [this](TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store,
                        const SyncAccount& account) {
    TB::Options options;
    options.connections = syncConnections_;
    return std::make_unique<TB>(gateway, store, account, options);
  };
}

LoginController::LoginController(ShellController& shell, ISigninWindow& window)
    : LoginController([&shell] { return ServicesOf(shell); }, window) {}

LoginController::~LoginController() = default;

void LoginController::SetSyncFactory(SyncFactory factory) { syncFactory_ = std::move(factory); }

void LoginController::InstallShellHooks(ShellController& shell) {
  shell.tryAutomaticLogin = [this] { TryAutomaticLogin(); };
  shell.sendLogout = [this] { SendLogout(); };
  shell.saveUserRecord = [this] { SaveUserRecord(); };
}

void LoginController::Login(const std::string& numberText, const std::string& password) {
  if (state_ != LoginPanelState::Idle || panesShown_ || leaving_) return;
  const std::string number = WithoutSpaces(numberText);
  // A number of spaces alone is no number either.
  if (number.empty() || password.empty()) {
    window_.ShowNotice(Text("请输入您的手机号或者密码"));
    return;
  }
  const SigninServices s = services_();
  if (!s.globals) return;
  state_ = LoginPanelState::Checking;
  window_.ShowLoginState(state_);
  if (number != numberText) window_.SetNumberText(number);

  const std::string reply =
      s.gateway ? s.gateway->Login(number, password, s.globals->getvalue(gv::kLoginMac))
                : std::string(transport::kNoConnection);
  if (std::string notice = ReplyMessage(cmd::kLogin, reply); !notice.empty()) {
    state_ = LoginPanelState::Idle;
    window_.ShowLoginState(state_);
    window_.ShowNotice(notice);
    return;
  }
  s.globals->setvalue(gv::kLogout, gv::kIsLogout);
  s.globals->setvalue(gv::kIsdn, number);
  s.globals->setvalue(gv::kUserPwd, password);
  // The cancel button is there before any synchronisation can report back.
  state_ = LoginPanelState::Loading;
  window_.ShowLoginState(state_);
  ChooseSynchronisation(s, number);
}

void LoginController::ChooseSynchronisation(const SigninServices& s, const std::string& number) {
  if (!s.store) {
    OnLoginSuccessServer();  // nothing to copy into: the panes, with an empty tree
    return;
  }
  const std::optional<Record> user = UserRecord(*s.store, number);
  if (!user) {
    StartServerSynchronisation(s, number);
    return;
  }
  // The password just accepted is the one the next automatic login must send, also when it was
  // changed elsewhere and the local copy is otherwise current.
  StoreLoginPassword(*s.store, *user, s.globals->getvalue(gv::kUserPwd));
  const std::optional<long long> serverTotal =
      s.gateway ? ListTotal(s.gateway->ListContacts("1", "1", "", number, "")) : std::nullopt;
  std::string reply;
  s.store->QueryContact(number, "", "", "", reply);
  const std::optional<long long> localTotal = LocalCount(reply);
  // The gateway just accepted the password, so a total it cannot give now says nothing about
  // the local copy: that copy is kept and shown rather than deleted for a refetch that would
  // most likely fail too. The next login compares again.
  if (!serverTotal || (localTotal && *localTotal == *serverTotal)) {
    StartLocalTreeBuilder();
    return;
  }
  StartServerSynchronisation(s, number);
}

void LoginController::StartServerSynchronisation(const SigninServices& s,
                                                 const std::string& number) {
  // Also when no user record was found: groups or contacts of the number left without one would
  // otherwise be doubled by the copy.
  std::string reply;
  s.store->DeleteUser(number, reply);
  s.store->DeleteGroup(number, "", reply);
  s.store->DeleteContact(number, "", "", "", reply);
  if (!s.gateway) {
    OnLoginSuccessServer();
    return;
  }
  // The copy stores the password with the user record; one the record cannot keep whole is left
  // out rather than cut (the automatic login then asks for it instead of sending a wrong one).
  const std::string password = s.globals->getvalue(gv::kUserPwd);
  const SyncAccount account{number, PasswordFitsLocalRecord(password) ? password : std::string(),
                            s.globals->getvalue(gv::kUserFlag)};
  syncConnections_ = s.syncConnections;
  try {
    sync_ = syncFactory_(*s.gateway, *s.store, account);
    sync_->Start();
  } catch (const std::system_error&) {
    sync_.reset();
    OnLoginSuccessServer();
  }
}

void LoginController::OnLoginSuccessServer() {
  if (leaving_ || panesShown_ || state_ != LoginPanelState::Loading) return;
  StartLocalTreeBuilder();
  ShowWorkingPanes();
  // What arrived is shown, and the user is told that it is not everything (a page failed or the
  // gateway's lists contradicted themselves); the next login compares the counts again.
  if (sync_ && !sync_->CopyComplete())
    window_.ShowNotice(Text("联系人未能全部下载，请稍后重新登录"));
}

std::string LoginController::LoadingText() const {
  if (state_ != LoginPanelState::Loading || !sync_) return Text("正在加载数据...");
  return vedra::LoadingText(sync_->Progress());
}

std::optional<int> LoginController::LoadingPermille() const {
  if (state_ != LoginPanelState::Loading || !sync_) return std::nullopt;
  return vedra::LoadingPermille(sync_->Progress());
}

void LoginController::StartLocalTreeBuilder() {
  treeRequested_ = true;
  window_.StartLocalTreeBuilder();
}

void LoginController::OnLoginSuccessLocal() {
  // Only the tree builder this login started may show the panes, whoever sends the keyword: one
  // sent during a server synchronisation would leave the tree unbuilt.
  if (leaving_ || panesShown_ || !treeRequested_) return;
  ShowWorkingPanes();
}

void LoginController::ShowWorkingPanes() {
  const SigninServices s = services_();
  const std::string isdn = s.globals->getvalue(gv::kIsdn);
  // A user record that cannot be read gives the default geometry; the panes come all the same.
  const std::optional<Record> user = s.store ? UserRecord(*s.store, isdn) : std::nullopt;
  window_.ShowWorkingPanes(PanesGeometry(user, window_.Screen()), s.caption);
  panesShown_ = true;
  s.globals->setvalue(gv::kCloseflag, "");
  if (!isdn.empty()) {
    const std::filesystem::path file = std::filesystem::path(s.programFolder) / "e_isdn";
    SaveRememberedNumbers(
        file, RememberNumber(LoadRememberedNumbers(file), isdn, window_.RememberNumberTicked()));
  }
  window_.StartSignedInTimers();
}

void LoginController::RequestPassword(const std::string& numberText) {
  const std::string number = WithoutSpaces(numberText);
  if (number.empty()) {
    window_.ShowNotice(Text("请输入您的手机号"));
    return;
  }
  const SigninServices s = services_();
  if (!s.gateway) return;
  const std::string reply = s.gateway->RequestPassword(number);
  const std::string_view code = std::string_view(reply).substr(0, reply.find('|'));
  if (code == kResultSuccess)
    window_.ShowNotice(Text("您的密码稍后会发送到您的手机"));
  else if (std::string notice = ResultMessage(cmd::kRequestPassword, code); !notice.empty())
    window_.ShowNotice(notice);
}

AutomaticLogin LoginController::TryAutomaticLogin() {
  const SigninServices s = services_();
  if (!s.store || !s.globals) return {};
  const AutomaticLogin login = FindAutomaticLogin(*s.store);
  if (!login.attempt) return login;
  if (login.tickAutoLogin) {
    s.globals->setvalue(gv::kUserFlag, loginflag::kAlways);
    window_.SetAutoLoginTicked(true);
  }
  window_.SetNumberText(login.number);
  window_.SetPasswordText(login.password);
  window_.ClickLoginButtonLater();
  return login;
}

void LoginController::Logout() {
  window_.SetAutoLoginTicked(false);
  Leave();
}

void LoginController::Relogin() {
  // After a forced sign-out no login of the next start is asked for.
  if (const SigninServices s = services_(); s.globals && !signedOut_)
    s.globals->setvalue(gv::kReglogin, "reglogin");
  Leave();
}

void LoginController::CancelLogin() {
  window_.SetAutoLoginTicked(false);
  Leave();
}

void LoginController::Leave() {
  if (signedOut_) {
    // The server has signed this client out: a new process would only sign in again (and,
    // signed in elsewhere, push the other session out), so the program simply ends.
    CloseAfterSignOut();
    return;
  }
  leaving_ = true;
  StopSynchronisation();
  window_.RestartProgram();
}

void LoginController::HeartbeatTick() {
  if (signedOut_) return;  // the close is under way; a second notice would say nothing new
  const SigninServices s = services_();
  if (!s.gateway || !s.globals) return;
  const std::string isdn = s.globals->getvalue(gv::kIsdn);
  if (isdn.empty()) return;
  const HeartbeatVerdict verdict =
      JudgeHeartbeat(s.gateway->Heartbeat(isdn, s.globals->getvalue(gv::kLoginMac)));
  if (!verdict.signOut) return;
  signedOut_ = true;
  window_.ShowNotice(verdict.notice);
  s.globals->setvalue(gv::kCloseflag, gv::kCloseflagSet);
  s.globals->setvalue(gv::kLogout, gv::kNoLogout);
  window_.StartCloseTimer();
}

void LoginController::CloseAfterSignOut() {
  if (!signedOut_) return;
  // Set again: the five seconds may have cleared them (the hot key that hides the window clears
  // "Closeflag"), and the close must end the program without `Logout`.
  if (const SigninServices s = services_(); s.globals) {
    s.globals->setvalue(gv::kCloseflag, gv::kCloseflagSet);
    s.globals->setvalue(gv::kLogout, gv::kNoLogout);
  }
  leaving_ = true;
  StopSynchronisation();
  window_.CloseMainWindow();
}

void LoginController::SendLogout() {
  if (sync_) {
    // No request of the synchroniser after the logout, nor beside it: its requests under way
    // (a few, on connections of their own) end first. The one in flight may wait for its icon
    // notification on this thread.
    sync_->RequestStop();
    while (!sync_->WaitUntilGatewayReleased(std::chrono::milliseconds(10)))
      window_.ProcessPendingNotifications();
  }
  const SigninServices s = services_();
  if (!s.gateway || !s.globals) return;
  s.gateway->Logout(s.globals->getvalue(gv::kIsdn), s.globals->getvalue(gv::kLoginMac));
}

void LoginController::SaveUserRecord() {
  StopSynchronisation();
  // The shutdown destroys the gateway client right after this, so the synchroniser must have let
  // go of it however the saving below ends. The request in flight may wait for its icon
  // notification on this thread.
  struct AwaitGateway {
    LoginController& self;
    ~AwaitGateway() {
      if (self.sync_)
        while (!self.sync_->WaitUntilGatewayReleased(std::chrono::milliseconds(10)))
          self.window_.ProcessPendingNotifications();
    }
  } awaitGateway{*this};
  const SigninServices s = services_();
  if (s.globals && s.store) {
    const std::string isdn = s.globals->getvalue(gv::kIsdn);
    if (!isdn.empty()) {
      StoreLoginFlag(*s.store, isdn, FlagToStore(window_.AutoLoginTicked(), *s.globals));
      StoreGeometry(*s.store, isdn, window_.MainWindowGeometry(), window_.MessageWindowGeometry());
    }
  }
}

void LoginController::StopSynchronisation() {
  leaving_ = true;  // a "loginSuccessServer" still queued must not switch to the panes now
  if (!sync_) return;
  sync_->RequestStop();
  sync_->WaitUntilStoreReleased();
}

}  // namespace vedra

// What happens around a login: the automatic login at start-up, the flag and geometry saved at
// shutdown, logout, re-login and cancel, the password request and the heartbeat's verdicts.
#include "signin_fixture.h"
#if __has_include("gateway_simulator.h")

#include <array>

#include "platform/codec.h"
#include "signin/heartbeat.h"
#include "signin/login_memory.h"

using namespace vedra;
using namespace signintest;

namespace {

class SigninSession : public SigninFixture {
 protected:
  void SetUp() override { StartServer("demo"); }

  void InsertUser(const std::string& number, const std::string& password, const std::string& flag) {
    std::string reply;
    store->InsertUser(number, "", "", "", "", "", "", "", "", "", "", "", "", "", password, flag,
                      "", "", "", "", "", "", "", "", reply);
    ASSERT_EQ(reply, "00000000");
  }
  std::string StoredFlag(const std::string& number) { return LocalUsers(number).at(0).at(13); }
};

TEST_F(SigninSession, AutomaticLoginFollowsTheStoredFlags) {
  struct Case {
    const char* what;
    std::vector<std::array<const char*, 3>> users;  // number, password, flag
    bool attempt;
    const char* number;
    bool tick;
  };
  const Case cases[] = {
      {"no flag", {{"13900000001", "a", "0"}}, false, "", false},
      {"flag 1", {{"13900000001", "a", "1"}}, true, "13900000001", true},
      {"flag 2", {{"13900000001", "a", "2"}}, true, "13900000001", false},
      {"both: the re-login's number, once, untouched tick",
       {{"13900000001", "a", "1"}, {"13900000002", "b", "2"}},
       true,
       "13900000002",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reply;
    for (const char* n : {"13900000001", "13900000002"}) store->DeleteUser(n, reply);
    for (const auto& u : c.users) InsertUser(u[0], u[1], u[2]);
    globals.setvalue(gv::kUserFlag, "");
    NewController();

    const AutomaticLogin login = controller->TryAutomaticLogin();
    EXPECT_EQ(login.attempt, c.attempt);
    EXPECT_EQ(window.clicks, c.attempt ? 1 : 0);
    EXPECT_EQ(window.numberText, c.number);
    EXPECT_EQ(window.autoLogin, c.tick);
    EXPECT_EQ(globals.getvalue(gv::kUserFlag), c.tick ? "1" : "");
  }
}

TEST_F(SigninSession, ReloginLogsInOnceAndLogoutStoresNoAutomaticLogin) {
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  controller->Relogin();
  EXPECT_EQ(window.restarts, 1);
  controller->SendLogout();
  controller->SaveUserRecord();
  EXPECT_EQ(StoredFlag(kDemo), "2");
  EXPECT_EQ(globals.getvalue(gv::kReglogin), "");

  // The next start signs in by itself, once; closing it normally stores "0".
  NewController();
  ASSERT_TRUE(controller->TryAutomaticLogin().attempt);
  SignIn(window.numberText, window.passwordText);
  ASSERT_TRUE(controller->PanesShown());
  controller->SaveUserRecord();
  EXPECT_EQ(StoredFlag(kDemo), "0");
  NewController();
  EXPECT_FALSE(controller->TryAutomaticLogin().attempt);

  // Ticked, the number logs in at every start; logout unticks it.
  window.autoLogin = true;
  SignIn(kDemo, kDemoPassword);
  controller->SaveUserRecord();
  EXPECT_EQ(StoredFlag(kDemo), "1");
  NewController();
  ASSERT_TRUE(controller->TryAutomaticLogin().attempt);
  SignIn(window.numberText, window.passwordText);
  controller->Logout();
  EXPECT_FALSE(window.autoLogin);
  controller->SaveUserRecord();
  EXPECT_EQ(StoredFlag(kDemo), "0");
  EXPECT_EQ(OfOperation(Logged(), "Logout").size(), 1u);
}

TEST_F(SigninSession, GeometryOfBothWindowsIsSavedOnlyWhereThereIsOne) {
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  window.messageGeometry = WindowGeometry{688, 545, 30, 300};
  controller->SaveUserRecord();
  auto user = LocalUsers(kDemo).at(0);
  EXPECT_EQ(std::vector<std::string>(user.begin() + 14, user.begin() + 22),
            (std::vector<std::string>{"300", "600", "40", "1000", "688", "545", "30", "300"}));

  window.mainGeometry = {280, 500, 0, 0};
  window.messageGeometry.reset();
  controller->SaveUserRecord();
  user = LocalUsers(kDemo).at(0);
  EXPECT_EQ(std::vector<std::string>(user.begin() + 14, user.begin() + 22),
            (std::vector<std::string>{"280", "500", "0", "0", "688", "545", "30", "300"}));
}

TEST_F(SigninSession, CancelDuringTheCopyStopsItBeforeTheShutdownWrites) {
  sim->SetFault(gwsim::Fault::Delay, 20);  // keeps the copy running while the user cancels
  controller->Login(kDemo, kDemoPassword);
  ASSERT_EQ(window.states.back(), LoginPanelState::Loading);
  controller->CancelLogin();
  EXPECT_EQ(window.restarts, 1);
  EXPECT_FALSE(window.autoLogin);
  // What the shutdown does next, on this thread.
  controller->SendLogout();
  controller->SaveUserRecord();
  // A notification that was already under way changes nothing any more.
  sink.PumpUntil([] { return true; });
  controller->OnLoginSuccessServer();
  EXPECT_FALSE(controller->PanesShown());
}

TEST_F(SigninSession, PasswordRequest) {
  struct Case {
    std::string number;
    bool serverDown;
    const char* notice;  // nullptr: none
  };
  const Case cases[] = {
      {"", false, "请输入您的手机号"},
      {"138 0013 8000", false, "您的密码稍后会发送到您的手机"},
      {"13912345678", false, "用户未注册"},
      {kDemo, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    window.notices.clear();
    if (c.serverDown) sim->Stop();
    controller->RequestPassword(c.number);
    if (c.notice) {
      ASSERT_EQ(window.notices.size(), 1u);
      EXPECT_EQ(FromGbk(window.notices[0]), c.notice);
    } else {
      EXPECT_TRUE(window.notices.empty());
    }
  }
}

TEST(SigninHeartbeat, OnlyTheGatewaysTwoVerdictsEndTheSession) {
  struct Case {
    const char* reply;
    bool signOut;
    const char* notice;
  };
  const Case cases[] = {
      {"00000029|", true, "此用户在异地登录，请确认是否为本人登录"},
      {"00001776|", true, "无此用户"},
      {"00000000|", false, ""},
      {"00001017|", false, ""},
      {"0002", false, ""},
      {"0003", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const HeartbeatVerdict v = JudgeHeartbeat(c.reply);
    EXPECT_EQ(v.signOut, c.signOut);
    EXPECT_EQ(FromGbk(v.notice), c.notice);
  }
}

TEST_F(SigninSession, SigningInElsewhereEndsThisSessionWithoutLogout) {
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  controller->HeartbeatTick();
  sim->Stop();  // a gateway out of reach is no verdict
  controller->HeartbeatTick();
  EXPECT_TRUE(window.notices.empty());
  EXPECT_TRUE(globals.equals(gv::kLogout, gv::kIsLogout));

  ASSERT_TRUE(sim->Start());
  globals.setvalue(gv::kSvrPort, std::to_string(sim->GatewayPort()));
  ASSERT_EQ(gateway->Login(kDemo, kDemoPassword, "00-00-00-00-00-01"), "00000000|");
  controller->HeartbeatTick();
  controller->HeartbeatTick();  // the close is under way: told once
  ASSERT_EQ(window.notices.size(), 1u);
  EXPECT_EQ(FromGbk(window.notices[0]), "此用户在异地登录，请确认是否为本人登录");
  EXPECT_EQ(window.closeTimers, 1);
  EXPECT_TRUE(globals.equals(gv::kCloseflag, gv::kCloseflagSet));
  EXPECT_TRUE(globals.equals(gv::kLogout, gv::kNoLogout));
}

// After the verdict the program ends, whatever the user does in the five seconds: the hot key
// that hides the window clears "Closeflag" (the close timer used to close it into the tray, and
// the client stayed up without heartbeats), and logout, re-login or cancel would start a new
// process that signs in again. None sends `Logout`, none restarts, none asks for a login at the
// next start.
TEST_F(SigninSession, AfterTheHeartbeatsVerdictTheProgramEndsWhateverTheUserDoes) {
  const struct {
    const char* what;
    std::function<void()> act;
    int closesBeforeTheTimer;
  } cases[] = {
      {"nothing", [] {}, 0},
      {"the hot key hides the window", [this] { globals.setvalue(gv::kCloseflag, ""); }, 0},
      {"logout", [this] { controller->Logout(); }, 1},
      {"re-login", [this] { controller->Relogin(); }, 1},
      {"cancel", [this] { controller->CancelLogin(); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewController();
    SignIn(kDemo, kDemoPassword);
    ASSERT_TRUE(controller->PanesShown());
    window.autoLogin = false;
    ASSERT_EQ(gateway->Login(kDemo, kDemoPassword, "00-00-00-00-00-01"), "00000000|");
    ClearLog();
    controller->HeartbeatTick();
    ASSERT_EQ(window.closeTimers, 1);
    ASSERT_TRUE(controller->SignedOut());

    c.act();
    EXPECT_EQ(window.closes, c.closesBeforeTheTimer);
    controller->CloseAfterSignOut();  // the close timer, five seconds after the verdict
    EXPECT_GE(window.closes, 1);
    EXPECT_EQ(window.restarts, 0);
    EXPECT_TRUE(globals.equals(gv::kCloseflag, gv::kCloseflagSet));  // the close ends the program
    EXPECT_TRUE(globals.equals(gv::kLogout, gv::kNoLogout));         // without Logout
    // What the shutdown then saves: no login at the next start.
    controller->SaveUserRecord();
    EXPECT_EQ(StoredFlag(kDemo), "0");
    EXPECT_EQ(globals.getvalue(gv::kReglogin), "");
    EXPECT_TRUE(OfOperation(Logged(), "Logout").empty());
  }
}

}  // namespace
#endif

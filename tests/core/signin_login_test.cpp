// The login button against the simulator: refusals, the first login that copies everything,
// the second that trusts the local copy, and a changed server that is copied again.
#include "signin_fixture.h"
#if __has_include("gateway_simulator.h")

#include <fstream>

#include "app/shell_controller.h"
#include "platform/codec.h"

using namespace vedra;
using namespace signintest;

namespace {

class SigninLogin : public SigninFixture {
 protected:
  void SetUp() override { StartServer("demo"); }
};

std::string Utf8(const std::string& gbk) { return FromGbk(gbk); }

TEST_F(SigninLogin, RefusalsLeaveThePanelIdleAndStoreNothing) {
  struct Case {
    const char* what;
    std::string number, password;
    bool serverDown;
    const char* notice;
  };
  const Case cases[] = {
      {"wrong password", kDemo, "654321", false, "现有密码不正确"},
      {"unknown number", "13912345678", "123456", false, "号码末注册，请先注册"},
      {"no password", kDemo, "", false, "请输入您的手机号或者密码"},
      {"spaces alone", "   ", "123456", false, "请输入您的手机号或者密码"},
      {"gateway unreachable", kDemo, kDemoPassword, true, "Vedra登录失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewController();
    if (c.serverDown) sim->Stop();
    SignIn(c.number, c.password);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(Utf8(window.notices[0]), c.notice);
    if (!window.states.empty()) {
      EXPECT_EQ(window.states.back(), LoginPanelState::Idle);
    }
    EXPECT_FALSE(controller->PanesShown());
    EXPECT_EQ(globals.getvalue(gv::kIsdn), "");
    EXPECT_FALSE(globals.equals(gv::kLogout, gv::kIsLogout));
    EXPECT_TRUE(LocalUsers(kDemo).empty());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "e_isdn"));
    if (c.serverDown) {
      ASSERT_TRUE(sim->Start());
    }
  }
}

TEST_F(SigninLogin, FirstLoginWithSpacesCopiesTheServerAndShowsThePanes) {
  SignIn(
      " 138 0013\xA1\xA1"
      "8000",
      kDemoPassword);  // ASCII and full-width spaces
  ASSERT_TRUE(controller->PanesShown()) << (window.notices.empty() ? "" : Utf8(window.notices[0]));
  EXPECT_TRUE(window.notices.empty());
  EXPECT_EQ(window.numberText, kDemo);

  const auto log = Logged();
  const auto logins = OfOperation(log, "Login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].fields, (std::vector<std::string>{kDemo, kDemoPassword, kMac}));

  // Everything the server has for the subscriber is now local.
  EXPECT_EQ(LocalGroups(kDemo),
            ServerCount("SELECT count(*) FROM contact_groups WHERE owner_isdn = '13800138000'"));
  EXPECT_EQ(LocalContacts(kDemo),
            ServerCount("SELECT count(*) FROM contacts WHERE owner_isdn = '13800138000'"));
  const auto users = LocalUsers(kDemo);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0][12], kDemoPassword);  // user_pwd

  EXPECT_EQ(globals.getvalue(gv::kIsdn), kDemo);
  EXPECT_EQ(globals.getvalue(gv::kUserPwd), kDemoPassword);
  EXPECT_TRUE(globals.equals(gv::kLogout, gv::kIsLogout));
  EXPECT_EQ(globals.getvalue(gv::kCloseflag), "");
  EXPECT_EQ(window.treeBuilds, 1);
  EXPECT_EQ(window.timers, 1);
  EXPECT_EQ(window.caption, "Vedra1.00");
  // No geometry saved yet: 260 x 545, centred together with a 688-pixel window to its left.
  EXPECT_EQ(window.panes, (WindowGeometry{260, 545, 267, 1174}));
  EXPECT_EQ(LoadRememberedNumbers(home.path() / "e_isdn"), std::vector<std::string>{kDemo});
}

TEST_F(SigninLogin, SecondLoginBuildsFromTheLocalCopyWithoutAskingForGroupsOrContacts) {
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  const std::size_t contacts = LocalContacts(kDemo);
  NewController();
  ClearLog();

  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  const auto log = Logged();
  EXPECT_TRUE(OfOperation(log, "FetchUserInfo").empty());
  EXPECT_TRUE(OfOperation(log, "ListGroups").empty());
  // Only the total is asked for: page 1 of size 1 over all groups.
  const auto lists = OfOperation(log, "ListContacts");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].fields[0], "1");
  EXPECT_EQ(lists[0].fields[1], "1");
  EXPECT_EQ(lists[0].fields[2], "");
  EXPECT_EQ(window.treeBuilds, 1);
  EXPECT_EQ(LocalContacts(kDemo), contacts);
}

TEST_F(SigninLogin, ChangedServerCountCopiesEverythingAgainWithoutDoubles) {
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  sim->Sql(
      "INSERT INTO contacts (group_id, owner_isdn, member_isdn, member_name, record_time) "
      "SELECT group_id, owner_isdn, '13711112222', 'new', '20240105093000' FROM contact_groups "
      "WHERE owner_isdn = '13800138000' LIMIT 1");
  NewController();
  ClearLog();

  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  EXPECT_EQ(OfOperation(Logged(), "FetchUserInfo").size(), 1u);
  EXPECT_EQ(LocalContacts(kDemo),
            ServerCount("SELECT count(*) FROM contacts WHERE owner_isdn = '13800138000'"));
  EXPECT_EQ(LocalGroups(kDemo),
            ServerCount("SELECT count(*) FROM contact_groups WHERE owner_isdn = '13800138000'"));
  EXPECT_EQ(LocalUsers(kDemo).size(), 1u);
}

TEST_F(SigninLogin, UnreadableServerTotalKeepsTheLocalCopy) {
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  const std::size_t contacts = LocalContacts(kDemo);
  // The password check still works, the contact list does not.
  sim->Sql("DROP TABLE contacts");
  NewController();
  ClearLog();

  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  EXPECT_TRUE(OfOperation(Logged(), "FetchUserInfo").empty());
  EXPECT_EQ(LocalContacts(kDemo), contacts);
  EXPECT_EQ(window.treeBuilds, 1);
}

TEST_F(SigninLogin, SavedGeometryIsUsedAndTheNumberMovesToTheEndOrLeaves) {
  SaveRememberedNumbers(home.path() / "e_isdn", {"13900000001", kDemo, "13900000002"});
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  EXPECT_EQ(LoadRememberedNumbers(home.path() / "e_isdn"),
            (std::vector<std::string>{"13900000001", "13900000002", kDemo}));
  controller->SaveUserRecord();  // at shutdown: the window's 300 x 600 at 1000, 40

  NewController();
  window.remember = false;
  SignIn(kDemo, kDemoPassword);
  ASSERT_TRUE(controller->PanesShown());
  EXPECT_EQ(window.panes, (WindowGeometry{300, 600, 40, 1000}));
  EXPECT_EQ(LoadRememberedNumbers(home.path() / "e_isdn"),
            (std::vector<std::string>{"13900000001", "13900000002"}));
}

// The login button, Enter in a box or the automatic login's queued click can arrive while a
// login runs: during the check, during the local-copy check or the copy, or once signed in. None
// may start a second login (a second Login, a second copy, a second tree).
TEST_F(SigninLogin, PressingLoginAgainWhileALoginRunsStartsNoSecondOne) {
  const struct {
    const char* what;
    bool localCopyCurrent;
  } cases[] = {
      {"first login, the server copied", false},
      {"next login, the local copy current", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reply;
    store->DeleteUser(kDemo, reply);
    store->DeleteGroup(kDemo, "", reply);
    store->DeleteContact(kDemo, "", "", "", reply);
    if (c.localCopyCurrent) {
      NewController();
      SignIn(kDemo, kDemoPassword);
      ASSERT_TRUE(controller->PanesShown());
    }
    NewController();
    ClearLog();
    sim->SetFault(gwsim::Fault::Delay, 20);  // the copy is still running when pressed again
    // Pressed as the panel changes state and at every request's icon notification, the copy's
    // on this thread too.
    int presses = 0;
    bool pressing = false;  // a second login that did start would press again from inside
    const auto press = [&] {
      if (pressing) return;
      pressing = true;
      ++presses;
      controller->Login(kDemo, kDemoPassword);
      pressing = false;
    };
    window.onState = [&](LoginPanelState) { press(); };
    const auto handle = sink.onNotify;
    sink.onNotify = [&, handle](int code, const std::string& keyword) {
      if (keyword == notify::kIconColor || keyword == notify::kIconBlack) press();
      handle(code, keyword);
    };
    SignIn(kDemo, kDemoPassword);
    sim->SetFault(gwsim::Fault::None);
    ASSERT_TRUE(controller->PanesShown());
    window.onState = nullptr;
    controller->Login(kDemo, kDemoPassword);  // signed in: the panel is gone
    // Checking, loading, the check's and the total's requests, and the copy's when it ran.
    EXPECT_GE(presses, c.localCopyCurrent ? 4 : 5);

    const auto log = Logged();
    EXPECT_EQ(OfOperation(log, "Login").size(), 1u);
    EXPECT_EQ(OfOperation(log, "FetchUserInfo").size(), c.localCopyCurrent ? 0u : 1u);
    EXPECT_EQ(window.states,
              (std::vector<LoginPanelState>{LoginPanelState::Checking, LoginPanelState::Loading}));
    EXPECT_EQ(window.treeBuilds, 1);
    EXPECT_EQ(window.timers, 1);
    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(LocalContacts(kDemo),
              ServerCount("SELECT count(*) FROM contacts WHERE owner_isdn = '13800138000'"));
  }
}

// The automatic login sends the password stored in the user record. Each successful login stores
// the password it used, so a password changed elsewhere works again after one manual login, and
// the next start signs in by itself. It used to be stored only when the copy was fetched again.
TEST_F(SigninLogin, EachSuccessfulLoginStoresThePasswordTheAutomaticLoginSends) {
  const std::string long21 = "abcdefghij0123456789x";
  const struct {
    const char* what;
    std::string changedTo;  // elsewhere, on the server
    bool serverTotalChanged;
    std::string stored;  // after the manual login with the new password
    const char* autoLoginNotice;
  } cases[] = {
      {"local copy current", "654321", false, "654321", ""},
      {"local copy fetched again", "777777", true, "777777", ""},
      {"Chinese, 20 bytes", Text("一二三四五六七八九十"), false, Text("一二三四五六七八九十"), ""},
      // The record cannot keep it: never a cut one. The old one stays, and is refused.
      {"21 bytes, local copy current", long21, false, "123456", "现有密码不正确"},
      // The copy leaves the password out: the automatic login asks for it.
      {"21 bytes, local copy fetched again", long21, true, "", "请输入您的手机号或者密码"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Signed in with "123456", "自动登录" ticked, the program closed.
    sim->Sql("UPDATE subscribers SET password = '123456' WHERE user_isdn = '13800138000'");
    std::string reply;
    store->DeleteUser(kDemo, reply);
    NewController();
    SignIn(kDemo, "123456");
    ASSERT_TRUE(controller->PanesShown());
    window.autoLogin = true;
    controller->SaveUserRecord();
    ASSERT_EQ(LocalUsers(kDemo).at(0).at(12), "123456");

    // Changed elsewhere; this start's automatic login is refused, the user types the new one.
    sim->Sql("UPDATE subscribers SET password = '" + c.changedTo +
             "' WHERE user_isdn = '13800138000'");
    if (c.serverTotalChanged)
      sim->Sql(
          "INSERT INTO contacts (group_id, owner_isdn, member_isdn, member_name, record_time) "
          "SELECT group_id, owner_isdn, '13711112222', 'new', '20240105093000' FROM "
          "contact_groups WHERE owner_isdn = '13800138000' LIMIT 1");
    NewController();
    ASSERT_TRUE(controller->TryAutomaticLogin().attempt);
    SignIn(window.numberText, window.passwordText);
    ASSERT_FALSE(controller->PanesShown());
    NewController();
    window.autoLogin = true;
    SignIn(kDemo, c.changedTo);
    ASSERT_TRUE(controller->PanesShown());
    EXPECT_EQ(LocalUsers(kDemo).at(0).at(12), c.stored);
    controller->SaveUserRecord();

    // The next start.
    NewController();
    ASSERT_TRUE(controller->TryAutomaticLogin().attempt);
    EXPECT_EQ(window.passwordText, c.stored);
    SignIn(window.numberText, window.passwordText);
    EXPECT_EQ(controller->PanesShown(), std::string(c.autoLoginNotice).empty());
    std::vector<std::string> notices;
    for (const std::string& n : window.notices) notices.push_back(Utf8(n));
    EXPECT_EQ(notices, c.autoLoginNotice[0] ? std::vector<std::string>{c.autoLoginNotice}
                                            : std::vector<std::string>{});
  }
}

TEST_F(SigninLogin, AKeywordBeforeASuccessfulCheckShowsNothing) {
  controller->OnLoginSuccessLocal();
  controller->OnLoginSuccessServer();
  EXPECT_FALSE(controller->PanesShown());
  EXPECT_FALSE(window.panes);
}

}  // namespace
#endif

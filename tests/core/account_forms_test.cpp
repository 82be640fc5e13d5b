// The sign-up wizard, the change-password form and the user pop-up's data, against the simulator.
#if __has_include("gateway_simulator.h")

#include "account/change_password.h"
#include "account/register_wizard.h"
#include "account/user_popup.h"
#include "dialogs_fixture.h"
#if __has_include("signin/login_memory.h")
#include "signin/login_memory.h"
#endif

using namespace vedra;
using namespace dialogtest;

namespace {

class RecordingWizard : public IRegisterWindow {
 public:
  void ShowNotice(const std::string& gbk) override { shown.push_back("notice:" + FromGbk(gbk)); }
  void ShowMessageBox(const std::string& text, const std::string& caption) override {
    shown.push_back("box:" + FromGbk(caption) + ":" + FromGbk(text));
  }
  void ShowResultPage(const std::string& caption, const std::string& label) override {
    shown.push_back("page3:" + FromGbk(caption) + ":" + FromGbk(label));
  }
  Strings shown;
};

class AccountForms : public DialogsFixture {};

}  // namespace

TEST_F(AccountForms, SignUpAnswersByNumberAndResultCode) {
  world->sim->Sql(
      "INSERT INTO signup_refusals VALUES ('13911110026', '00000026'), "
      "('13911111013', '00001013'), ('13911110096', '00000096'), ('13911110099', '00000099')");
  const struct {
    std::string number;
    Strings shown;
  } cases[] = {
      {"", {"notice:电话号码不能为空"}},
      {"1391111000", {"box:信息:手机号码错误"}},
      {"139111100001", {"box:信息:手机号码错误"}},
      {"1391111000a", {"box:信息:手机号码必须是数字"}},
      {"23911110000", {"notice:该用户非Korvan用户"}},  // not a mobile number of the operator
      {"13911110026", {"notice:该用户非LessaKorvan用户"}},
      {"13911111013", {"notice:该请求过期"}},
      {"13911110096", {"notice:该请求非法"}},
      {kNumber, {"notice:该用户已经注册"}},
      {"13911110099", {"notice:注册失败，请稍后再试"}},
      {"13911110000",
       {"notice:注册成功，您的初始密码已通过短信发送到您的手机",
        "page3:注册成功:您注册的号码为13911110000!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    world->sim->ClearRequests();
    RecordingWizard wizard;
    RegisterController(*world->gw, wizard).Register(c.number);
    EXPECT_EQ(wizard.shown, c.shown);
    const bool checkedLocally = c.shown.front().rfind("box:", 0) == 0 || c.number.empty();
    EXPECT_EQ(world->sim->Requests().size(), checkedLocally ? 0u : 1u);
  }
}

TEST_F(AccountForms, SignUpWithoutAConnectionDoesNotClaimTheNumberIsRegistered) {
  world->globals.setvalue(gv::kSvrPort, "1");
  RecordingWizard wizard;
  EXPECT_FALSE(RegisterController(*world->gw, wizard).Register("13911110000"));
  EXPECT_EQ(wizard.shown, Strings{"notice:注册失败，请稍后再试"});
}

class PasswordChange : public DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    std::string reply;
    world->store->InsertUser(kNumber, ToGbk("王小明"), "w@x.cn", "010-1", "t", "0", "0", "1", "",
                             "", "", "", "0", "0", "123456", "1", "", "", "", "", "", "", "", "",
                             reply);
  }
  std::string LocalPassword() {
    std::string reply;
    world->store->QueryUser(kNumber, "", "", "", reply);
    return QueryRecords(reply)->at(0).at(12);
  }
  PasswordChangeOutcome Change(const std::string& old, const std::string& pwd,
                               const std::string& again) {
    return ChangePasswordController(*world->gw, *world->store, world->globals)
        .Submit(old, pwd, again);
  }
};

TEST_F(PasswordChange, RefusalsKeepTheBoxesAndThePassword) {
  const struct {
    std::string old, pwd, again, notice;
  } cases[] = {
      {"", "654321", "654321", "输入值均不为空"},
      {"123456", "", "654321", "输入值均不为空"},
      {"123456", "654321", "", "输入值均不为空"},
      {"123456", "654321", "654322", "前后两次输入的密码不一致"},
      {"123456", "65|21", "65|21", "密码不能含有“|”字符"},
      {"111111", "654321", "654321", "现有密码不正确"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old + "/" + c.pwd + "/" + c.again);
    const PasswordChangeOutcome outcome = Change(c.old, c.pwd, c.again);
    EXPECT_EQ(FromGbk(outcome.notice), c.notice);
    EXPECT_FALSE(outcome.clearAndClose);
  }
  EXPECT_EQ(LocalPassword(), "123456");
  EXPECT_EQ(world->sim->Sql("SELECT password FROM subscribers")[0][0], "123456");
}

TEST_F(PasswordChange, UnknownNumberAndNoConnection) {
  world->sim->RemoveSubscriber(kNumber);
  EXPECT_EQ(FromGbk(Change("123456", "654321", "654321").notice), "无此用户");
  world->globals.setvalue(gv::kSvrPort, "1");
  const PasswordChangeOutcome offline = Change("123456", "654321", "654321");
  EXPECT_EQ(FromGbk(offline.notice), "密码修改失败，请稍后再试");
  EXPECT_FALSE(offline.clearAndClose);
  EXPECT_EQ(LocalPassword(), "123456");
}

TEST_F(PasswordChange, ChangedPasswordIsWhatTheLocalRecordKeeps) {
  world->globals.setvalue(gv::kUserPwd, "123456");
  const PasswordChangeOutcome outcome = Change("123456", "654321", "654321");
  EXPECT_EQ(FromGbk(outcome.notice), "密码修改成功");
  EXPECT_TRUE(outcome.clearAndClose);
  EXPECT_EQ(LocalPassword(), "654321");
  EXPECT_EQ(world->globals.getvalue(gv::kUserPwd), "654321");
  // the gateway takes the new password for the next sign-in, and only that one
  EXPECT_EQ(world->gw->Login(kNumber, "654321", "00-11-22-33-44-55").substr(0, 8), "00000000");
  EXPECT_EQ(world->gw->Login(kNumber, "123456", "00-11-22-33-44-55").substr(0, 8), "00001017");
  // the other columns of the user record are untouched
  const UserInfoText info = ReadUserInfo(*world->store, kNumber);
  EXPECT_EQ(FromGbk(info.name), "王小明");
  EXPECT_EQ(info.email, "w@x.cn");
  EXPECT_EQ(info.phone, "010-1");
}

// The local record keeps 20 bytes of password. A longer one used to be sent, reported as
// changed and stored cut, and every automatic login after it was refused: it is refused in the
// form before anything is sent, and what is accepted is kept whole on both sides.
TEST_F(PasswordChange, NewPasswordMustFitTheLocalRecord) {
  const std::string ascii20 = "abcdefghij0123456789";
  const std::string chinese10 = ToGbk("一二三四五六七八九十");
  const struct {
    const char* what;
    std::string password;  // GBK
    bool accepted;
  } cases[] = {
      {"20 ASCII characters", ascii20, true},
      {"21 ASCII characters", ascii20 + "x", false},
      {"10 Chinese characters, 20 bytes", chinese10, true},
      {"11 Chinese characters, 22 bytes", chinese10 + ToGbk("零"), false},
      {"19 ASCII and one Chinese character, 21 bytes", ascii20.substr(1) + ToGbk("汉"), false},
  };
  std::string current = "123456";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world->sim->ClearRequests();
    const PasswordChangeOutcome outcome = Change(current, c.password, c.password);
    EXPECT_EQ(outcome.clearAndClose, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(FromGbk(outcome.notice), "密码修改成功");
      EXPECT_EQ(outcome.error, "");
      current = c.password;
    } else {
      EXPECT_EQ(outcome.notice, "");  // no notice that could read as a change
      EXPECT_EQ(FromGbk(outcome.error), "新密码太长：最多20个字母或数字，或10个汉字");
      EXPECT_TRUE(world->sim->Requests().empty());
    }
    // The local copy and the server's agree, whole, and the gateway takes it.
    EXPECT_EQ(LocalPassword(), current);
    EXPECT_EQ(world->sim->Sql("SELECT password FROM subscribers WHERE user_isdn = '" +
                              std::string(kNumber) + "'")[0][0],
              current);
    EXPECT_EQ(world->gw->Login(kNumber, LocalPassword(), "00-11-22-33-44-55").substr(0, 8),
              "00000000");
  }
}

#if __has_include("signin/login_memory.h")
// The next start's automatic login takes the changed password from the local user record.
TEST_F(PasswordChange, NextAutomaticLoginUsesTheChangedPassword) {
  ASSERT_TRUE(Change("123456", "654321", "654321").clearAndClose);
  const AutomaticLogin login = FindAutomaticLogin(*world->store);  // the record flagged "1"
  EXPECT_TRUE(login.attempt);
  EXPECT_EQ(login.number, kNumber);
  EXPECT_EQ(login.password, "654321");
}
#endif

TEST(UserPopup, StandsLeftOfTheUserAreaAndStaysOnTheScreen) {
  const struct {
    ScreenPoint area;
    ScreenPoint expected;
  } cases[] = {
      {{900, 120}, {620, 120}},
      {{100, 120}, {0, 120}},    // docked at the left edge: not off the screen
      {{900, 700}, {620, 599}},  // near the bottom: lifted so that all of it shows
  };
  for (const auto& c : cases) {
    const ScreenPoint p = PopupPosition(c.area, 276, 201, 0, 0, 1280, 800);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
}

#endif

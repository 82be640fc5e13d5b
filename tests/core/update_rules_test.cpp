// The version check's decisions and the sign-off after a download, against the simulator.
#include <gtest/gtest.h>

#include "app/config.h"
#include "app/mydmloader.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_fixture.h"
#include "gateway_simulator.h"
#include "platform/codec.h"
#include "temp_folder.h"
#include "update/update_rules.h"

using namespace vedra;
using namespace vedra::update;

// OfferedVersions takes the versions from the '#'-separated third '|' field of the reply, so
// "00000000|1.02|1.01#1.02|" yields {"1.01", "1.02"}. A reply that stops before that field yields
// an empty list rather than an error.
TEST(UpdateRules, VersionListFromTheReply) {
  EXPECT_EQ(OfferedVersions("00000000|1.02|1.01#1.02|"),
            (std::vector<std::string>{"1.01", "1.02"}));
  // InstallerName puts "update" in front of the version and appends kInstallerSuffix, so "1.01"
  // becomes "update1.01" followed by the suffix.
  EXPECT_EQ(InstallerName("1.01"), std::string("update1.01") + kInstallerSuffix);
  EXPECT_EQ(OfferedVersions("00000000|1.02|"), std::vector<std::string>{});  // no field 2
  EXPECT_EQ(OfferedVersions("00000000|"), std::vector<std::string>{});
  EXPECT_EQ(OfferedVersions(""), std::vector<std::string>{});
  // Texts that would leave the download folder or break the address are not offered.
  EXPECT_EQ(OfferedVersions("00000000|x|10.02##../../x#a\\b#c:d#2.0?x=1#1.2#\x01|"),
            (std::vector<std::string>{"10.02", "1.2"}));
}

// Each reply is decided twice: as a background check (false) and as a check the user asked for
// (true). A "00000000" status with versions opens the form in both modes. "00000070|" stays silent
// in the background but produces the nothing-newer notice on request. A short, different or empty
// status does nothing in either mode.
TEST(UpdateRules, SilentAndManualChecks) {
  struct Case {
    const char* reply;
    CheckAction silent, manual;
  } cases[] = {
      {"00000000|1.02|1.02|", CheckAction::OpenUpdateForm, CheckAction::OpenUpdateForm},
      {"00000070|", CheckAction::Nothing, CheckAction::NotifyNothing},
      {"0002|", CheckAction::Nothing, CheckAction::Nothing},
      {"00000001|", CheckAction::Nothing, CheckAction::Nothing},
      {"", CheckAction::Nothing, CheckAction::Nothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideCheck(c.reply, false), c.silent) << c.reply;
    EXPECT_EQ(DecideCheck(c.reply, true), c.manual) << c.reply;
  }
  // The notice is compared after ToGbk, so NothingNewerNotice returns GBK bytes and not UTF-8.
  EXPECT_EQ(NothingNewerNotice(), ToGbk("无更新版本，不需要升级"));
}

TEST(UpdateRules, SelectionAndAddress) {
  // LastSelected gives the index of the last true flag. It gives nullopt when no flag is set, and
  // also for an empty list.
  EXPECT_EQ(LastSelected({false, false}), std::nullopt);
  EXPECT_EQ(LastSelected({}), std::nullopt);
  EXPECT_EQ(LastSelected({true, false, true, false}), 2u);  // the last one wins
  // DownloadAddress appends InstallerName to the base as given, so the base must already end in
  // '/'.
  EXPECT_EQ(DownloadAddress("http://h/up/", "1.02"),
            std::string("http://h/up/update1.02") + kInstallerSuffix);
}

// A download counts only when there is no error, the status is 200 or 0, a nonzero length was
// announced, and exactly that many bytes arrived. Receiving 500 or 1001 bytes of an announced 1000
// both fail, and so does a 0-of-0 download.
TEST(UpdateRules, OnlyACompleteDownloadCounts) {
  struct Case {
    bool error;
    int status;
    std::optional<std::int64_t> announced;
    std::int64_t received;
    bool complete;
  } cases[] = {
      {false, 200, 1000, 1000, true},
      {false, 200, std::nullopt, 10, false},  // no declared length: a cut would pass
      {false, 0, 5, 5, true},
      {false, 200, 1000, 500, false},
      {false, 200, 1000, 1001, false},
      {true, 200, 1000, 1000, false},
      {false, 404, 9, 9, false},
      {false, 200, 0, 0, false},
      {false, 200, std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(IsCompleteDownload(c.error, c.status, c.announced, c.received, &why), c.complete)
        << c.status << " " << c.received;
    // The reason is filled in exactly when the download is rejected, so an empty reason means the
    // download was accepted.
    EXPECT_EQ(why.empty(), c.complete);
  }
}

namespace {

// SetUp runs the base fixture first, then starts a simulator seeded "demo". It stores the
// signed-in number and MAC in the globals, which the sign-off later sends. Finally it connects a
// client to the simulator's gateway port.
class UpdateSimTest : public gwtest::GatewayFixture {
 protected:
  void SetUp() override {
    GatewayFixture::SetUp();
    gwsim::Options options;
    options.seed = "demo";
    sim = std::make_unique<gwsim::Simulator>(options);
    // If the simulator cannot start, the test stops here and the simulator's own error is printed.
    ASSERT_TRUE(sim->Start()) << sim->LastError();
    globals.setvalue(gv::kIsdn, "13800138000");
    globals.setvalue(gv::kLoginMac, "00-11-22-33-44-55");
    gw = Client(std::to_string(sim->GatewayPort()));
    gw->SetClock({});
    Mydmloader::Install(&globals);
  }
  // Teardown runs in reverse order. The globals are uninstalled from Mydmloader before the base
  // fixture that owns them is torn down, and the simulator stops before the base teardown.
  void TearDown() override {
    Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
    sim.reset();
    GatewayFixture::TearDown();
  }
  TempFolder home;
  std::unique_ptr<gwsim::Simulator> sim;
  std::unique_ptr<TFrameTcpSmsGw> gw;
};

// Recorder keeps every notification as its code and "first/second". A test can then look for one
// exact pair such as {1046, "system/SysExit"}.
struct Recorder : INotificationSink {
  std::vector<std::pair<int, std::string>> seen;
  void Notify(int code, const std::string& first, const std::string& second) override {
    seen.emplace_back(code, first + "/" + second);
  }
};

}  // namespace

// The versions table holds 1.01, 1.02 and 0.9. A check from 1.00 offers only 1.01 and 1.02, so the
// older 0.9 is left out. A check from 1.02 gets the nothing-newer reply.
TEST_F(UpdateSimTest, CheckListsTheNewerVersions) {
  sim->Sql("INSERT INTO versions (version) VALUES ('1.01'), ('1.02'), ('0.9')");
  const std::string reply = gw->CheckVersion("1.00");
  EXPECT_EQ(DecideCheck(reply, false), CheckAction::OpenUpdateForm);
  EXPECT_EQ(OfferedVersions(reply), (std::vector<std::string>{"1.01", "1.02"}));
  EXPECT_EQ(DecideCheck(gw->CheckVersion("1.02"), true), CheckAction::NotifyNothing);
  EXPECT_EQ(DecideCheck(gw->CheckVersion("1.02"), false), CheckAction::Nothing);
}

// Signing off does four things: it writes the picked version into the config's appver, sets the
// close flag to "closeflag", sends exactly one request carrying the number and the MAC, and emits
// notification 1046 "system/SysExit".
TEST_F(UpdateSimTest, SignOffTakesThePickedVersionAndClosesForGood) {
  Recorder recorder;
  SetNotificationSink(&recorder);
  TINIObject config(home.path());
  // The picked text, not four characters cut from the address.
  for (const char* version : {"10.02", "1.2"}) {
    // Requests, notifications and the close flag are reset for each version, so each round's
    // checks see only that round's effects.
    sim->ClearRequests();
    recorder.seen.clear();
    globals.setvalue(gv::kCloseflag, "");
    SignOffForInstaller(version, config, gw.get());
    EXPECT_EQ(config.record().appver, version);
    EXPECT_EQ(globals.getvalue(gv::kCloseflag), "closeflag");
    const auto requests = sim->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].fields, (std::vector<std::string>{"13800138000", "00-11-22-33-44-55"}));
    EXPECT_NE(std::find(recorder.seen.begin(), recorder.seen.end(),
                        std::pair<int, std::string>{1046, "system/SysExit"}),
              recorder.seen.end());
  }
  // The fixture's own sink is put back, so later notifications do not reach the local recorder
  // after it is destroyed.
  SetNotificationSink(&icons);
}

// Empty text gives one message, keeps the form open and sends nothing. Accepted text is sent as
// "text|" and reported in three messages: the text, the raw reply, and the success notice.
TEST_F(UpdateSimTest, VersionFormSendsTheTextAndReportsTheReply) {
  VersionSubmit empty = SubmitVersion("", gw.get());
  EXPECT_EQ(empty.messages, std::vector<std::string>{ToGbk("您输入的版本号不能为空")});
  EXPECT_FALSE(empty.close);
  EXPECT_TRUE(sim->Requests().empty());

  VersionSubmit ok = SubmitVersion("1.02", gw.get());
  ASSERT_EQ(sim->Requests().size(), 1u);
  EXPECT_EQ(sim->Requests()[0].fields, (std::vector<std::string>{"1.02", ""}));  // "1.02|"
  ASSERT_EQ(ok.messages.size(), 3u);
  EXPECT_EQ(ok.messages[0], "1.02");
  // Only the status prefix of the raw reply is fixed, so only the first nine characters are
  // compared.
  EXPECT_EQ(ok.messages[1].substr(0, 9), "00000000|");
  EXPECT_EQ(ok.messages[2], ToGbk("更改成功"));
  EXPECT_TRUE(ok.close);

  VersionSubmit bad = SubmitVersion("a/b", gw.get());  // the server refuses a path
  EXPECT_EQ(bad.messages.back(), ToGbk("返回结果出错"));
  EXPECT_FALSE(bad.close);
}

// "删除所有组(&C)" and the three "清空本月" commands against a scripted gateway.
#include <gtest/gtest.h>

#include "app/global_var.h"
#include "gateway_fixture.h"
#include "gateway_test_server.h"
#include "localdata/store_fixture.h"
#include "shell/menu_commands.h"

using namespace vedra;
using Lines = std::vector<std::string>;

namespace {

// Records each question as "caption: text" and each notice, both passed through FromGbk so they
// compare against the plain literals in the tests. Every question gets the fixed answer given at
// construction.
class Prompt : public ICleanupPrompt {
 public:
  explicit Prompt(bool ok) : ok_(ok) {}
  bool AskOkCancel(const std::string& text, const std::string& caption) override {
    questions.push_back(FromGbk(caption) + ": " + FromGbk(text));
    return ok_;
  }
  void ShowNotice(const std::string& text) override { notices.push_back(FromGbk(text)); }
  Lines questions, notices;

 private:
  bool ok_;
};

class MenuCommandsTest : public LocalStoreTest {
 protected:
  // Two groups and two contacts under different subscriber numbers, alike in group name and phone
  // number, so a command for 138 must pick them out by owner alone.
  MenuCommandsTest() {
    globals.setvalue(gv::kSvrURL, "127.0.0.1");
    globals.setvalue(gv::kIsdn, "138");
    AddGroup("g1", "138", "家人");
    AddGroup("g9", "139", "家人");
    AddContact("1", "g1", "138", "13900000001");
    AddContact("4", "g9", "139", "13900000001");
  }
  // Points the client at the scripted server's port and fixes its clock, so the requests do not
  // depend on when the test runs.
  std::unique_ptr<TFrameTcpSmsGw> Client(const gwtest::ScriptedGateway& server) {
    globals.setvalue(gv::kSvrPort, server.Port());
    auto client = std::make_unique<TFrameTcpSmsGw>(&globals);
    client->SetClock(gwtest::FixedTime);
    return client;
  }
  // Flattens what the server received into "code data" lines, in the order received.
  static Lines Sent(const gwtest::ScriptedGateway& server) {
    Lines lines;
    for (const auto& r : server.Requests()) lines.push_back(r.code + " " + r.data);
    return lines;
  }
  TGlobalVar globals;
};

}  // namespace

TEST_F(MenuCommandsTest, ClearThisMonthAsksSendsTheMonthAndReports) {
  struct Case {
    MonthFolder folder;
    const char* question;
    const char* request;
    const char* success;
    const char* failure;
  } cases[] = {
      {MonthFolder::Sent, "您确实要清空本月已发短信吗？", "126C0217 138|202401", "清空已发短信成功",
       "清空已发短信失败"},
      {MonthFolder::Drafts, "您确实要清空本月草稿箱吗？", "126C0221 138|202401", "清空草稿箱成功",
       "清空草稿箱失败"},
      {MonthFolder::Scheduled, "您确实要清空本月预约信箱吗？", "126C0220 138|202401",
       "清空预约信息成功", "清空预约信息失败"},
  };
  for (const Case& c : cases) {
    // Each folder meets a success reply, a refusal and a four-character reply that the server
    // sends raw instead of wrapped by Reply. Only "00000000" counts as done, and a notice follows
    // in every case.
    for (const char* code : {"00000000", "00000096", "junk"}) {
      const bool ok = std::string(code) == "00000000";
      gwtest::ScriptedGateway server([&](const gwtest::Request&) {
        return std::string(code).size() == 4 ? std::string(code) : gwtest::Reply(code, "");
      });
      auto gw = Client(server);
      Prompt prompt(true);
      EXPECT_EQ(ClearThisMonth(*gw, c.folder, "138", prompt),
                ok ? MenuCommandOutcome::kDone : MenuCommandOutcome::kFailed)
          << c.request << " " << code;
      EXPECT_EQ(prompt.questions, Lines{std::string("提醒: ") + c.question});
      EXPECT_EQ(prompt.notices, Lines{ok ? c.success : c.failure}) << code;
      EXPECT_EQ(Sent(server), Lines{c.request});
    }
    // Answering Cancel must end the command before anything reaches the server or a notice is
    // shown.
    gwtest::ScriptedGateway server([](const gwtest::Request&) { return std::string(); });
    auto gw = Client(server);
    Prompt cancel(false);
    EXPECT_EQ(ClearThisMonth(*gw, c.folder, "138", cancel), MenuCommandOutcome::kCancelled);
    EXPECT_TRUE(cancel.notices.empty());
    EXPECT_TRUE(server.Requests().empty()) << "cancelling sends nothing";
  }
}

TEST_F(MenuCommandsTest, DeleteAllGroupsEmptiesOnlyTheSubscribersLocalCopyAfterTheGateway) {
  struct Case {
    const char* name;
    bool ok;
    std::string reply;
    MenuCommandOutcome outcome;
    Lines notices;
    Lines groups;
    Lines contacts;
  } cases[] = {
      {"cancelled",
       false,
       "",
       MenuCommandOutcome::kCancelled,
       {},
       {"g1:138:家人", "g9:139:家人"},
       {"1:g1:13900000001", "4:g9:13900000001"}},
      {"refused",
       true,
       gwtest::Reply("00000096", ""),
       MenuCommandOutcome::kFailed,
       {"删除失败"},
       {"g1:138:家人", "g9:139:家人"},
       {"1:g1:13900000001", "4:g9:13900000001"}},
      {"unreadable reply",
       true,
       "garbage",
       MenuCommandOutcome::kFailed,
       {"删除失败"},
       {"g1:138:家人", "g9:139:家人"},
       {"1:g1:13900000001", "4:g9:13900000001"}},
      {"done",
       true,
       gwtest::Reply("00000000", ""),
       MenuCommandOutcome::kDone,
       {},
       {"g9:139:家人"},
       {"4:g9:13900000001"}},
  };
  // Only a confirmed request answered "00000000" changes the local store, and then it removes only
  // group g1 and contact 1, which belong to 138. A cancel sends nothing. A refused or unreadable
  // reply leaves the store whole and shows a notice, while success shows none.
  for (const Case& c : cases) {
    // The server hands back each case's reply as given, so "garbage" arrives unframed.
    gwtest::ScriptedGateway server([&](const gwtest::Request&) { return c.reply; });
    auto gw = Client(server);
    Prompt prompt(c.ok);
    EXPECT_EQ(DeleteAllGroups(*gw, *store, "138", prompt), c.outcome) << c.name;
    EXPECT_EQ(prompt.notices, c.notices) << c.name;
    EXPECT_EQ(AllGroups(), c.groups) << c.name;
    EXPECT_EQ(AllContacts(), c.contacts) << c.name;
    EXPECT_EQ(Sent(server), c.ok ? Lines{"126C0411 138"} : Lines{}) << c.name;
  }
}

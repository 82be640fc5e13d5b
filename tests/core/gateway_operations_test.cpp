/*
 * Checks the gateway operation catalogue and the two cleanup commands against a scripted gateway
 * that records every request it receives. One table pairs each operation name and its arguments
 * with the command code and the "|"-joined data expected on the wire. The first test runs every
 * row, compares the recorded requests in order, checks each row's code against GatewayOperations()
 * and requires the rows to cover exactly the catalogued names. Later tests check refused calls,
 * the caller-facing message picked for a command and reply code, and the prompts, notices,
 * outcomes and request sequences of ClearPhrases and ClearInboxThisMonth.
 */
#include <gtest/gtest.h>

#include <set>

#include "gateway/cleanup_commands.h"
#include "gateway/command_codes.h"
#include "gateway/operation_catalogue.h"
#include "gateway/result_messages.h"
#include "gateway_fixture.h"
#include "gateway_test_server.h"
#include "platform/codec.h"

using namespace vedra;
using gwtest::GatewayFixture;

namespace {

// One row: the operation name as passed to CallGatewayOperation, its arguments, the expected
// eight-hex-digit code string and the expected data field of the request.
struct JoinCase {
  const char* operation;
  std::vector<std::string> arguments;
  const char* code;
  std::string data;
};

// Several rows show that the data is not a plain join of the arguments. SetVersion adds a trailing
// empty field, ListInbox pads empty fields between the number and the month, and ListPhraseClasses
// appends "||1". EditContact moves its group id "g7" to sit after the third contact field, and
// ListContacts puts an empty field before its fifth argument.
std::vector<JoinCase> JoinCases() {
  // The ten contact fields shared by AddContact, EditContact and AddContactWithGroup; contactData
  // is their plain "|" join.
  const std::vector<std::string> contact = {"13700000001", "Li", "r",  "1",  "e@x",
                                            "ha",          "hp", "ca", "cp", "cf"};
  const std::string contactData = "13700000001|Li|r|1|e@x|ha|hp|ca|cp|cf";
  // Appends the contact fields after the leading arguments; lead is taken by value, so each row
  // builds its own list.
  const auto with = [&](std::vector<std::string> lead) {
    lead.insert(lead.end(), contact.begin(), contact.end());
    return lead;
  };
  // ListContacts and RemoveGroup each have two rows, so there are 29 rows for 27 distinct names.
  return {
      {"FetchUserInfo", {"13912345678"}, "126C0101", "13912345678"},
      {"SignUp", {"13900000000"}, "126C0103", "13900000000"},
      {"RequestPassword", {"13900000000"}, "126C0104", "13900000000"},
      {"ChangePassword", {"13912345678", "old", "new"}, "126C0107", "13912345678|old|new"},
      {"Login", {"13912345678", "pw", "00-1A"}, "126C0110", "13912345678|pw|00-1A"},
      {"Heartbeat", {"13912345678", "00-1A"}, "126C0111", "13912345678|00-1A"},
      {"Logout", {"13912345678", "00-1A"}, "126C0112", "13912345678|00-1A"},
      {"SetVersion", {"1.02"}, "126C0114", "1.02|"},
      {"ClearSentMonth", {"13912345678", "202401"}, "126C0217", "13912345678|202401"},
      {"ClearScheduledMonth", {"13912345678", "202401"}, "126C0220", "13912345678|202401"},
      {"ClearDraftsMonth", {"13912345678", "202401"}, "126C0221", "13912345678|202401"},
      {"ListInbox",
       {"1", "20", "13912345678", "202401"},
       "126C0301",
       "1|20|13912345678||||||202401||"},
      {"SetInboxState", {"m9", "202401", "4"}, "126C0304", "m9|202401|4"},
      {"ListContacts", {"1", "1", "", "13912345678", ""}, "126C0402", "1|1||13912345678||||"},
      {"ListContacts",
       {"2", "20", "g7", "13912345678", "13700000001"},
       "126C0402",
       "2|20|g7|13912345678||13700000001||"},
      {"AddGroup", {"13912345678", Text("朋友")}, "126C0403", "13912345678|" + Text("朋友")},
      {"RenameGroup", {"g7", "new"}, "126C0404", "g7|new"},
      {"RemoveGroup", {"g7", "13912345678", "1", ""}, "126C0405", "g7|13912345678|1|"},
      {"RemoveGroup", {"g7", "13912345678", "0", "g8"}, "126C0405", "g7|13912345678|0|g8"},
      {"AddContact", with({"g7", "13912345678"}), "126C0406", "g7|13912345678|" + contactData},
      {"EditContact", with({"sn5", "g7"}), "126C0407",
       "sn5|13700000001|Li|r|g7|1|e@x|ha|hp|ca|cp|cf"},
      {"RemoveContact", {"sn5"}, "126C0408", "sn5"},
      {"AddContactWithGroup", with({"work", "13912345678"}), "126C0409",
       "work|13912345678|" + contactData},
      {"ListGroups", {"1", "1", "13912345678", "work"}, "126C0410", "1|1|13912345678|work"},
      {"RemoveAllGroups", {"13912345678"}, "126C0411", "13912345678"},
      {"ListPhraseClasses", {"13912345678"}, "126C0501", "13912345678|||1"},
      {"ListPhrases", {"1", "5", "c3", "13912345678"}, "126C0502", "1|5|c3|13912345678||1"},
      {"RemovePhrase", {"p4"}, "126C0505", "p4"},
      {"CheckVersion", {"1.0"}, "126C0602", "1.0"},
  };
}

}  // namespace

TEST_F(GatewayFixture, EveryOperationJoinsItsFieldsUnderItsCode) {
  // Every request gets code 00000000 with text "h", so every call is expected to return
  // "00000000|h|".
  gwtest::ScriptedGateway server(
      [](const gwtest::Request&) { return gwtest::Reply("00000000", "h"); });
  auto gw = Client(server.Port());
  std::set<std::string> covered;
  const std::vector<JoinCase> cases = JoinCases();
  for (const JoinCase& c : cases) {
    // The operation name is streamed so that a failure points at its row.
    EXPECT_EQ(CallGatewayOperation(*gw, c.operation, c.arguments), "00000000|h|") << c.operation;
    covered.insert(c.operation);
  }
  const auto requests = server.Requests();
  // Requests are matched to rows by index, so the table order must match the call order.
  ASSERT_EQ(requests.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(requests[i].code, cases[i].code) << cases[i].operation;
    EXPECT_EQ(requests[i].data, cases[i].data) << cases[i].operation;
  }
  std::set<std::string> all;
  for (const GatewayOperation& op : GatewayOperations()) {
    all.insert(op.name);
    char code[9];
    // The nine-byte buffer holds eight uppercase hex digits plus the terminator, e.g. 0x126C0110
    // gives "126C0110".
    std::snprintf(code, sizeof code, "%08X", op.code);
    // Each catalogue entry is checked against every row naming it, which covers both ListContacts
    // and both RemoveGroup rows.
    for (const JoinCase& c : cases)
      if (c.operation == std::string(op.name)) {
        EXPECT_EQ(c.code, std::string(code)) << op.name;
      }
  }
  // Equal sets mean no catalogued operation lacks a row and no row names an operation outside the
  // catalogue.
  EXPECT_EQ(covered, all);
  EXPECT_EQ(all.size(), 27u);
}

TEST_F(GatewayFixture, CatalogueRefusesUnknownNamesAndWrongArgumentCounts) {
  // No server is started. Each call is expected to yield nullopt: AddGroup with one argument
  // instead of two, a name that differs only in case, and an unknown name.
  auto gw = Client("1");
  EXPECT_EQ(CallGatewayOperation(*gw, "AddGroup", {"13912345678"}), std::nullopt);
  EXPECT_EQ(CallGatewayOperation(*gw, "addgroup", {"1", "2"}), std::nullopt);
  EXPECT_EQ(CallGatewayOperation(*gw, "NoSuchThing", {}), std::nullopt);
}

TEST(GatewayMessages, EachCallerMessageBelongsToItsOperation) {
  struct Case {
    std::uint32_t command;
    const char* reply;
    const char* shown;  // UTF-8; "" for nothing
  };
  // The same reply code maps to different text depending on the command, e.g. 00000001 for
  // AddGroup versus RenameGroup. The four-digit replies 0002, 0003 and 0004 are also mapped. An
  // empty expected text means no message at all: success, 00000099 for RequestPassword and 0003
  // for Heartbeat.
  const Case cases[] = {
      {cmd::kAddGroup, "00000000|", ""},
      {cmd::kAddGroup, "00000001|", "添加错误，组名重复"},
      {cmd::kRenameGroup, "00000001|", "更改组名出错，组名重复"},
      {cmd::kAddGroup, "00000015|", "组数超限，最高限为100组"},
      {cmd::kRenameGroup, "00000015|", "更改出错，请重新更改"},
      {cmd::kAddGroup, "0002", "添加出错,请重新添加"},
      {cmd::kLogin, "0002", "Vedra登录失败"},
      {cmd::kLogin, "00001776|", "号码末注册，请先注册"},
      {cmd::kRequestPassword, "00001776|", "用户未注册"},
      {cmd::kHeartbeat, "00001776|", "无此用户"},
      {cmd::kHeartbeat, "00000029|", "此用户在异地登录，请确认是否为本人登录"},
      {cmd::kLogin, "00000029|", "用户已在本机登录"},
      {cmd::kChangePassword, "00001017|", "现有密码不正确"},
      {cmd::kAddContactWithGroup, "0004", "请不要添加同一重复号码"},
      {cmd::kRequestPassword, "00000099|", ""},
      {cmd::kHeartbeat, "0003", ""},
      {cmd::kCheckVersion, "00000070|", "无更新版本，不需要升级"},
  };
  // ReplyMessage returns GBK text, so it is converted before comparing with the UTF-8 literals.
  for (const Case& c : cases)
    EXPECT_EQ(FromGbk(ReplyMessage(c.command, c.reply)), c.shown) << c.command << " " << c.reply;
}

namespace {

// Records each question as "caption: text" and each notice, both converted from GBK, and answers
// every question with the value given to the constructor.
class FakePrompt : public ICleanupPrompt {
 public:
  explicit FakePrompt(bool ok) : ok_(ok) {}
  bool AskOkCancel(const std::string& text, const std::string& caption) override {
    questions.push_back(FromGbk(caption) + ": " + FromGbk(text));
    return ok_;
  }
  void ShowNotice(const std::string& text) override { notices.push_back(FromGbk(text)); }
  std::vector<std::string> questions, notices;

 private:
  bool ok_;
};

// The requests a scripted gateway saw, as "code data" lines.
std::vector<std::string> Sent(const gwtest::ScriptedGateway& server) {
  std::vector<std::string> lines;
  for (const auto& r : server.Requests()) lines.push_back(r.code + " " + r.data);
  return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(GatewayFixture, ClearPhrasesRemovesEveryPhraseOfEveryClass) {
  // Scripted replies: the class list names c1 and c2. A ListPhrases request starting "1|1|" is a
  // count request, whose head record's fourth column carries the total.
  gwtest::ScriptedGateway server([](const gwtest::Request& r) -> std::string {
    if (r.code == "126C0501") return gwtest::Reply("00000000", "|c1#x|c2#y");
    // Class c2 has one phrase: its count request already carries it.
    if (r.code == "126C0502" && r.data.find("|c2|") != std::string::npos)
      return gwtest::Reply("00000000", "a#b#c#1|p3#t");
    // rfind at position 0 is a prefix test. The c2 check above must come first because c2's
    // requests also start with "1|1|".
    if (r.code == "126C0502" && r.data.rfind("1|1|", 0) == 0)
      return gwtest::Reply("00000000", "a#b#c#2");
    // Only the full fetch for c1, sized to its total of 2, reaches this branch and gets phrases p1
    // and p2.
    if (r.code == "126C0502") return gwtest::Reply("00000000", "a#b#c#2|p1#t|p2#t");
    return gwtest::Reply("00000000", "");
  });
  auto gw = Client(server.Port());
  FakePrompt prompt(true);
  EXPECT_EQ(ClearPhrases(*gw, "13912345678", prompt), CleanupOutcome::kDone);
  EXPECT_EQ(prompt.questions, Lines{"提醒: 您确实要清空常用短语吗？"});
  EXPECT_EQ(prompt.notices, Lines{"清空常用短语成功"});
  // For each class there is a count request (page 1, size 1), then a fetch whose size is that
  // total, then one RemovePhrase per record's first column. For c2 the total is 1, so the fetch
  // repeats "1|1|".
  EXPECT_EQ(Sent(server), (Lines{
                              "126C0501 13912345678|||1",
                              "126C0502 1|1|c1|13912345678||1",
                              "126C0502 1|2|c1|13912345678||1",
                              "126C0505 p1",
                              "126C0505 p2",
                              "126C0502 1|1|c2|13912345678||1",
                              "126C0502 1|1|c2|13912345678||1",
                              "126C0505 p3",
                          }));
}

TEST_F(GatewayFixture, ClearPhrasesEndsQuietlyOrSaysItIsEmpty) {
  struct Case {
    const char* name;
    bool ok;
    std::string classes;  // reply to ListPhraseClasses
    std::string total;    // reply to every ListPhrases
    CleanupOutcome outcome;
    Lines notices;
    std::size_t requests;
  };
  // A cancelled prompt sends nothing, and an empty class list ends with the already-empty notice
  // after one request. A refused class list stops even though it carries data. A non-numeric or
  // missing fourth head column stops after the count request, and so does a "0003" transport reply
  // to it.
  const Case cases[] = {
      {"cancelled", false, "", "", CleanupOutcome::kCancelled, {}, 0},
      {"no classes",
       true,
       gwtest::Reply("00000000", ""),
       "",
       CleanupOutcome::kAlreadyEmpty,
       {"常用短语已经为空"},
       1},
      {"class list refused",
       true,
       gwtest::Reply("00000096", "|c1"),
       "",
       CleanupOutcome::kStopped,
       {},
       1},
      {"total not a number",
       true,
       gwtest::Reply("00000000", "|c1"),
       gwtest::Reply("00000000", "a#b#c#x"),
       CleanupOutcome::kStopped,
       {},
       2},
      {"head record without column 3",
       true,
       gwtest::Reply("00000000", "|c1"),
       gwtest::Reply("00000000", "a#b#c"),
       CleanupOutcome::kStopped,
       {},
       2},
      {"phrase list refused",
       true,
       gwtest::Reply("00000000", "|c1"),
       "0003",
       CleanupOutcome::kStopped,
       {},
       2},
  };
  for (const Case& c : cases) {
    gwtest::ScriptedGateway server(
        [&](const gwtest::Request& r) { return r.code == "126C0501" ? c.classes : c.total; });
    auto gw = Client(server.Port());
    FakePrompt prompt(c.ok);
    EXPECT_EQ(ClearPhrases(*gw, "13912345678", prompt), c.outcome) << c.name;
    EXPECT_EQ(prompt.notices, c.notices) << c.name;
    EXPECT_EQ(server.Requests().size(), c.requests) << c.name;
  }
}

TEST_F(GatewayFixture, ClearInboxSetsStateFourOnTheRecordsOfThisMonth) {
  struct Case {
    const char* name;
    std::string records;  // the records of the second ListInbox reply
    Lines states;
  };
  // The count reply claims 3 records. With only 2 records present, 2 states are set; with 4
  // present, only the first 3 are set.
  const Case cases[] = {
      {"fewer records than the total",
       "m1#x|m2#x",
       {"126C0304 m1|202401|4", "126C0304 m2|202401|4"}},
      {"more records than the total",
       "m1#x|m2#x|m3#x|m4#x",
       {"126C0304 m1|202401|4", "126C0304 m2|202401|4", "126C0304 m3|202401|4"}},
  };
  for (const Case& c : cases) {
    gwtest::ScriptedGateway server([&](const gwtest::Request& r) {
      if (r.code != "126C0301") return gwtest::Reply("00000000", "");
      // Count requests start with "1|1|"; the fetch that follows asks for page 1 with the reported
      // total as its size.
      const bool count = r.data.rfind("1|1|", 0) == 0;
      return gwtest::Reply("00000000", count ? "h#h#h#3" : "h#h#h#3|" + c.records);
    });
    auto gw = Client(server.Port());
    FakePrompt prompt(true);
    EXPECT_EQ(ClearInboxThisMonth(*gw, "13912345678", prompt), CleanupOutcome::kDone) << c.name;
    EXPECT_EQ(prompt.questions, Lines{"提醒: 您确实要清空收件箱吗？"}) << c.name;
    EXPECT_EQ(prompt.notices, Lines{"清空收件箱成功"}) << c.name;
    Lines expected = {"126C0301 1|1|13912345678||||||202401||",
                      "126C0301 1|3|13912345678||||||202401||"};
    expected.insert(expected.end(), c.states.begin(), c.states.end());
    EXPECT_EQ(Sent(server), expected) << c.name;
  }
}

// The count reply succeeds with total 2 but the fetch is refused with 00000096. Clearing stops
// with no notice after those two requests, and no SetInboxState is sent.
TEST_F(GatewayFixture, ClearInboxStopsSilentlyOnAFailedList) {
  gwtest::ScriptedGateway server([](const gwtest::Request& r) {
    return r.data.rfind("1|1|", 0) == 0 ? gwtest::Reply("00000000", "h#h#h#2")
                                        : gwtest::Reply("00000096", "");
  });
  auto gw = Client(server.Port());
  FakePrompt prompt(true);
  EXPECT_EQ(ClearInboxThisMonth(*gw, "13912345678", prompt), CleanupOutcome::kStopped);
  EXPECT_TRUE(prompt.notices.empty());
  EXPECT_EQ(server.Requests().size(), 2u);
}

// Sign-up, sign-in, the heartbeat's verdicts, the user record and the version operations.
#include "ops_fixture.h"

namespace gwtest {
namespace {
using AccountTest = OpsTest;

// Tests run gateway operations straight against the test database through the OpsTest helpers,
// each step naming an operation, the caller's number, the data fields and the code expected. They
// cover sign-in and the heartbeat's answer after the same number signs in from a second adapter,
// removed accounts, password changes and sign-up, the 14-column user record, the version list, and
// requests that Execute refuses as malformed. Steps in a RunSteps list run in order, so each one
// sees the state the earlier ones left.
TEST_F(AccountTest, SignInAndHeartbeat) {
  const std::string d = kDemo;
  RunSteps({
      {"a heartbeat before any sign-in", "Heartbeat", d, d + "|AA", "00000000"},
      {"the right password", "Login", "", d + "|123456|AA", "00000000"},
      {"a wrong password", "Login", "", d + "|654321|AA", "00001017"},
      {"an unknown number", "Login", "", "13700000000|123456|AA", "00001776"},
      {"an address that would break the user record", "Login", "", d + "|123456|A#A", "00000003"},
      {"the adapter that signed in", "Heartbeat", d, d + "|AA", "00000000"},
      {"the number signs in from another adapter", "Login", d, d + "|123456|BB", "00000000"},
      {"the first adapter's heartbeat", "Heartbeat", d, d + "|AA", "00000029"},
      {"the second adapter's heartbeat", "Heartbeat", d, d + "|BB", "00000000"},
      {"a late logout of the first adapter", "Logout", d, d + "|AA", "00000000"},
      {"does not sign the second out", "Heartbeat", d, d + "|BB", "00000000"},
  });
  // Once removed, the account gets the unknown-number code on both heartbeat and login.
  db.Query("UPDATE subscribers SET removed = 1 WHERE user_isdn = ?", {d});
  RunSteps({
      {"a removed account's heartbeat", "Heartbeat", d, d + "|BB", "00001776"},
      {"a removed account's login", "Login", d, d + "|123456|BB", "00001776"},
  });
}

TEST_F(AccountTest, PasswordsAndSignUp) {
  const std::string d = kDemo;
  const std::string fresh = "13912345678";
  RunSteps({
      {"a wrong old password", "ChangePassword", d, d + "|000000|abc", "00001017"},
      {"an empty new password", "ChangePassword", d, d + "|123456|", "00000003"},
      {"the right old password", "ChangePassword", d, d + "|123456|abc", "00000000"},
      {"signs in with the new one", "Login", d, d + "|abc|AA", "00000000"},
      {"an unknown subscriber", "ChangePassword", "13700000000", "13700000000|a|b", "00001716"},
      {"password for a subscriber", "RequestPassword", "", d, "00000000"},
      {"password for an unknown number", "RequestPassword", "", fresh, "00001776"},
      {"sign-up of a subscriber", "SignUp", "", d, "00000001"},
      {"sign-up of no mobile number", "SignUp", "", "12345", "00000025"},
      {"sign-up of a new number", "SignUp", "", fresh, "00000000"},
      {"signs in with its last six digits", "Login", "", fresh + "|345678|AA", "00000000"},
  });
  // A successful sign-up also answers a non-empty head.
  EXPECT_FALSE(Run("SignUp", "", "13912345670").head.value_or("").empty())
      << "the sign-up answers a text for the wizard";
}

TEST_F(AccountTest, FetchUserInfoGivesTheFourteenColumnRecord) {
  std::string reply = Text("FetchUserInfo", kDemo, kDemo);
  auto fields = vedra::gwsim::SplitKeepEmpty(reply, '|');
  ASSERT_EQ(fields.size(), 4u) << reply;  // code, head, record, the empty piece
  EXPECT_EQ(fields[0], "00000000");
  // SplitKeepEmpty keeps empty columns, so the count is 14 even when some fields are blank.
  auto columns = vedra::gwsim::SplitKeepEmpty(fields[2], '#');
  ASSERT_EQ(columns.size(), 14u);
  EXPECT_EQ(columns[0], kDemo);
  EXPECT_EQ(columns[1], "王小明");
  // An unknown number gets the same code as an unknown login.
  EXPECT_EQ(Code("FetchUserInfo", "13700000000", "13700000000"), "00001776");
}

TEST_F(AccountTest, CheckVersionListsWhatIsNewer) {
  RunSteps({
      {"only the running version", "CheckVersion", "", "1.00", "00000070"},
      {"publish 1.02", "SetVersion", "", "1.02|", "00000000"},
      {"publish 1.01", "SetVersion", "", "1.01|", "00000000"},
      {"publish 1.10", "SetVersion", "", "1.10|", "00000000"},
      {"an empty version", "SetVersion", "", "|", "00000003"},
      {"the newest one", "CheckVersion", "", "1.10", "00000070"},
  });
  // The head holds the newest version; the next field lists every version newer than 1.00 in
  // ascending order, although they were published as 1.02, 1.01, 1.10. "00000070" is the answer
  // when nothing is newer.
  EXPECT_EQ(Text("CheckVersion", "", "1.00"), "00000000|1.10|1.01#1.02#1.10|");
  // Versions compare part by part as numbers, so 10 beats 9, not as decimal fractions.
  EXPECT_EQ(Text("CheckVersion", "", "1.9"), "00000000|1.10|1.10|") << "1.10 is newer than 1.9";
}

TEST_F(AccountTest, MalformedRequestsAreIllegal) {
  // The request is built directly, without wire decoding, so the signature can be marked bad and
  // the fields set to any count.
  auto request = [](unsigned command, std::string data, bool signatureOk) {
    vedra::gwsim::DecodedRequest r;
    r.command = command;
    r.number = kDemo;
    r.data = data;
    r.fields = vedra::gwsim::SplitKeepEmpty(data, '|');
    r.signatureOk = signatureOk;
    return r;
  };
  const std::string d = kDemo;
  struct Case {
    const char* what;
    vedra::gwsim::DecodedRequest request;
  } cases[] = {
      {"a bad signature", request(Op("AddGroup"), d + "|x", false)},
      {"an unknown command", request(0x126C0999, d + "|x", true)},
      {"a field too many", request(Op("AddGroup"), d + "|x|y", true)},
      {"a field too few", request(Op("Login"), d + "|123456", true)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vedra::gwsim::Execute(db, c.request, kNow, nullptr).code, "00000096") << c.what;
  // None of the refused AddGroup requests left a group behind.
  EXPECT_EQ(GroupId("x"), "");
}

}  // namespace
}  // namespace gwtest

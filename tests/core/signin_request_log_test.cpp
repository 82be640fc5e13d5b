// The simulator's request log: every line is JSON that reads back to the request's texts, in
// UTF-8, whatever bytes the fields held.
#if __has_include("request_log.h")
#include <gtest/gtest.h>

#include "platform/codec.h"
#include "request_log.h"
#include "signin_request_log.h"

using namespace vedra;

namespace {

// Each text is stored as GBK in the request and must come back as the same UTF-8 once the line is
// written and parsed. The set covers quotes, a backslash, control characters with an embedded NUL,
// an empty field and DEL.
TEST(SigninRequestLog, LinesReadBackToTheRequestsTexts) {
  gwsim::ReceivedRequest r;
  r.command = 0x126C0403;
  r.serial = 42;
  r.number = "13912345678";
  const std::vector<std::string> texts = {
      "朋友", "say \"hi\"", "back\\slash", "line\nbreak\ttab\rcr", std::string("nul\0bel\x07", 8),
      "",     "\x7f",       "珅|",
  };
  for (const std::string& t : texts) r.fields.push_back(ToGbk(t));
  r.resultCode = "00000000";

  const std::string line = gwsim::RequestLogLine(r, "2024-01-05T09:30:00.000");
  // Control bytes may appear only as escapes, which JsonLine's String also requires.
  for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "raw control byte";
  const auto parsed = signintest::JsonLine(line).Parse();
  ASSERT_TRUE(parsed) << line;
  // The command comes back as eight upper-case hex digits.
  EXPECT_EQ(parsed->command, "126C0403");
  EXPECT_EQ(parsed->operation, "AddGroup");
  EXPECT_EQ(parsed->serial, 42);
  EXPECT_EQ(parsed->number, "13912345678");
  EXPECT_EQ(parsed->time, "2024-01-05T09:30:00.000");
  EXPECT_EQ(parsed->result, "00000000");
  EXPECT_EQ(parsed->fields, texts);
}

// A request with nothing set but its result still gives a line that parses, with the command
// printed as eight zeros.
TEST(SigninRequestLog, AnUndecodableRequestIsLoggedAsUnknown) {
  gwsim::ReceivedRequest r;
  r.resultCode = "00000096";
  const auto parsed = signintest::JsonLine(gwsim::RequestLogLine(r, "t")).Parse();
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->operation, "unknown");
  EXPECT_EQ(parsed->command, "00000000");
  EXPECT_TRUE(parsed->fields.empty());
}

}  // namespace
#endif

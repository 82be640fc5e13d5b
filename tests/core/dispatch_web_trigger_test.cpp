// The web trigger's command line and address forms, and the one-line protocol between a second
// start and the running client.
#include <gtest/gtest.h>

#include "dispatch/web_trigger.h"

using namespace vedra;

namespace {

// Returns the message of the TriggerError that ParseTriggerUrl gives for url, or an empty string
// when the address parses as a request. Since every expected reason below is non-empty, an address
// that is wrongly accepted yields "" and fails the find check.
std::string Refusal(std::string_view url) {
  auto parsed = ParseTriggerUrl(url);
  const auto* error = std::get_if<TriggerError>(&parsed);
  return error ? error->message : std::string();
}

// The accepted forms show that scheme and action match without regard to case, a slash after the
// action and either parameter order are allowed, and escapes decode in either hex case (%31 gives
// "1", %5f gives "_"). Multi-byte escapes decode to the UTF-8 characters, and "+" stays a literal
// plus: "a%2Bb+c" yields "a+b+c", not "a+b c".
TEST(TriggerUrl, AcceptedAddresses) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"vedra://open?module=Module7&function=Func_SmsHelp", "Module7", "Func_SmsHelp"},
      {"VEDRA://Open/?function=Func_msgnew&module=Module1", "Module1", "Func_msgnew"},
      {"vedra://open?module=Module%31&function=Func%5fmsgnew", "Module1", "Func_msgnew"},
      {"vedra://open?module=%E6%A8%A1%E5%9D%97&function=a%2Bb+c", "模块", "a+b+c"},
  };
  for (const auto& [url, module, function] : cases) {
    auto parsed = ParseTriggerUrl(url);
    // ASSERT stops at the first address that does not parse and prints its refusal, so the get
    // below never meets a TriggerError.
    ASSERT_TRUE(std::holds_alternative<OpenFunctionRequest>(parsed)) << url << ": " << Refusal(url);
    EXPECT_EQ(std::get<OpenFunctionRequest>(parsed), (OpenFunctionRequest{module, function}))
        << url;
  }
}

// Each refusal only has to contain its reason as a substring, so messages may carry more text
// around it. A trailing "&" leaves an empty parameter name, which is reported as unknown. Control
// characters are refused whether escaped (%0A, %09, the two-byte C1 form) or raw (the ESC byte).
TEST(TriggerUrl, MalformedAddressesAreRefusedWithTheReason) {
  const std::pair<std::string, const char*> cases[] = {
      {"http://open?module=M&function=F", "does not begin with vedra://"},
      {"vedra:open?module=M&function=F", "does not begin with vedra://"},
      {"vedra://close?module=M&function=F", "only action is \"open\""},
      {"vedra://open", "missing"},
      {"vedra://open?module=M", "function parameter is missing"},
      {"vedra://open?function=F", "module parameter is missing"},
      {"vedra://open?module=&function=F", "module name is empty"},
      {"vedra://open?module&function=F", "\"module\" has no value"},
      {"vedra://open?module=M&module=N&function=F", "\"module\" is given twice"},
      {"vedra://open?module=M&function=F&x=1", "unknown parameter \"x\""},
      {"vedra://open?module=M&function=F&", "unknown parameter \"\""},
      {"vedra://open?module=M%4&function=F", "bad percent escape"},
      {"vedra://open?module=M%&function=F", "bad percent escape"},
      {"vedra://open?module=M%zz&function=F", "bad percent escape"},
      {"vedra://open?module=M%0A&function=F", "control character"},
      {"vedra://open?module=M%09&function=F", "control character"},
      {"vedra://open?module=M%C2%85&function=F", "control character"},  // C1 next line
      {"vedra://open?module=M\x1b[2J&function=F", "control character"},
      {"vedra://open?module=%C0%AF&function=F", "not valid UTF-8"},     // overlong "/"
      {"vedra://open?module=%ED%A0%80&function=F", "not valid UTF-8"},  // a surrogate
      {"vedra://open?module=%FF&function=F", "not valid UTF-8"},
      {"vedra://open?module=M&function=F#top", "fragment"},
      {"vedra://open?module=" + std::string(300, 'm') + "&function=F", "too long"},
      {"vedra://open?module=M&function=" + std::string(3000, 'f'), "too long"},
  };
  for (const auto& [url, reason] : cases) {
    const std::string message = Refusal(url);
    EXPECT_NE(message.find(reason), std::string::npos) << url << " gave: " << message;
    // No refusal may contain a newline, not even when the bad input itself decoded to one, as in
    // the %0A case.
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

// ParseTriggerArguments yields either a TriggerRequest or a TriggerError. The lambda maps every
// error to nullopt, so comparing it with a request fails on any refusal.
TEST(TriggerArguments, FormsOfTheCommandLine) {
  using Args = std::vector<std::string>;
  auto request = [](const Args& args) -> std::optional<TriggerRequest> {
    auto parsed = ParseTriggerArguments(args);
    if (auto* r = std::get_if<TriggerRequest>(&parsed)) return *r;
    return std::nullopt;
  };
  // When no function is asked for, the request is BringForwardRequest. This holds even when other
  // options such as --home (with a separate or joined value), -v, the platform and stylesheet
  // pairs or a bare word are present.
  const TriggerRequest show = BringForwardRequest{};
  const TriggerRequest help = OpenFunctionRequest{"Module7", "Func_SmsHelp"};
  EXPECT_EQ(request({}), show);
  EXPECT_EQ(request({"--home", "/tmp/x"}), show);
  EXPECT_EQ(request({"--home=/tmp/x", "-v"}), show);
  EXPECT_EQ(request({"-platform", "offscreen", "-stylesheet", "file:///a.qss", "word"}), show);
  EXPECT_EQ(request({"--open", "Module7", "Func_SmsHelp"}), help);
  EXPECT_EQ(request({"--home", "/tmp/vedra://x", "--open", "Module7", "Func_SmsHelp"}), help);
  EXPECT_EQ(request({"vedra://open?module=Module7&function=Func_SmsHelp"}), help);

  // With fewer than two values after --open the refusal is a usage text. Values from --open pass
  // the same checks as URL parameters. Asking for a second function, by another --open or by an
  // address, is refused. A standalone non-vedra address is refused rather than ignored.
  const std::pair<Args, const char*> refused[] = {
      {{"--open", "Module7"}, "usage"},
      {{"--open"}, "usage"},
      {{"--open", "", "F"}, "module name is empty"},
      {{"--open", "M", "F\n"}, "control character"},
      {{"--open", "M", "F", "--open", "M", "G"}, "one function"},
      {{"--open", "M", "F", "vedra://open?module=M&function=F"}, "one function"},
      {{"http://example.com/"}, "does not begin with vedra://"},
      {{"vedra:open?module=M&function=F"}, "does not begin with vedra://"},
  };
  for (const auto& [args, reason] : refused) {
    auto parsed = ParseTriggerArguments(args);
    // args.size() is printed because the argument vector has no stream operator and the size tells
    // the cases apart.
    ASSERT_TRUE(std::holds_alternative<TriggerError>(parsed)) << args.size();
    EXPECT_NE(std::get<TriggerError>(parsed).message.find(reason), std::string::npos)
        << std::get<TriggerError>(parsed).message;
  }
}

// Formatting and then parsing must give back the same request, including non-ASCII names. The
// garbage lines show a strict parser. The command word must match exactly, with no changed case or
// trailing space. Fields must be split by single tabs into exactly two non-empty values after
// "open". An embedded NUL, an invalid byte or an over-long field each yield nullopt.
TEST(TriggerProtocol, RequestsRoundTripAndGarbageIsRefused) {
  const TriggerRequest requests[] = {BringForwardRequest{},
                                     OpenFunctionRequest{"Module1", "Func_msgnew"},
                                     OpenFunctionRequest{"模块", "函数"}};
  for (const TriggerRequest& r : requests)
    EXPECT_EQ(ParseTriggerRequest(FormatTriggerRequest(r)), r);

  const std::string garbage[] = {"",
                                 "SHOW",
                                 "show ",
                                 "open",
                                 "open\tM",
                                 "open\t\tF",
                                 "open\tM\t",
                                 "open\tM\tF\textra",
                                 "open M F",
                                 std::string("open\tM\0\tF", 9),
                                 "open\t\xff\tF",
                                 "open\tM\t" + std::string(300, 'f')};
  for (const std::string& line : garbage)
    EXPECT_EQ(ParseTriggerRequest(line), std::nullopt) << line;
}

TEST(TriggerProtocol, AnswersRoundTripOnOneLine) {
  using K = TriggerAnswer::Kind;
  for (const TriggerAnswer& a : {TriggerAnswer{K::Ok, ""}, TriggerAnswer{K::Closing, ""},
                                 TriggerAnswer{K::Error, "module X is not loaded"}})
    EXPECT_EQ(ParseTriggerAnswer(FormatTriggerAnswer(a)), a);
  // A reason never breaks the line, and a long one is cut.
  const std::string line = FormatTriggerAnswer({K::Error, "two\nlines\r" + std::string(5000, 'x')});
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_LT(line.size(), kTriggerLineLimit);
  EXPECT_EQ(ParseTriggerAnswer("okay"), std::nullopt);
  EXPECT_EQ(ParseTriggerAnswer(""), std::nullopt);
  // A control character in a reason does not make the answer unreadable. The ESC byte comes out as
  // a space, so "bad\x1b[1m" becomes "bad [1m".
  EXPECT_EQ(ParseTriggerAnswer("error\tbad\x1b[1m")->reason, "bad [1m");
}

}  // namespace

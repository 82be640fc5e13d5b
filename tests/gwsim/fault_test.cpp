// The fault switches, as they show on the wire.
#include <chrono>
#include <functional>
#include <thread>

#include "gateway/wire_codec.h"
#include "sim_fixture.h"

namespace gwtest {
namespace {
using vedra::gwsim::Fault;
// Tests drive the simulator through each fault switch and check the bytes and timings the client
// sees on the wire. Each table case sets one fault on the shared simulator, sends one kAddGroup
// request with a fresh name, and hands the Received result to its own check. After the table the
// fault is cleared and a normal reply must come back. Two more tests show that a request whose
// reply was dropped has still taken effect, and that stopping the simulator ends a stalled
// connection.
constexpr unsigned kAddGroup = 0x126C0403;
const std::string kDemo = "13800138000";
const std::string kHeaderEnd = "\r\n\r\n";

// The body line after the regular header block, without its CR LF.
std::string BodyAfterHeader(const std::string& bytes) {
  // Cuts at the first CR LF CR LF and removes only the final CR LF, so any earlier CR LF stays in
  // the result. For example, "H\r\n\r\nabc\r\n" gives "abc". A missing header end or final CR LF
  // gives a placeholder text that no check expects.
  auto start = bytes.find(kHeaderEnd);
  if (start == std::string::npos) return "<no header end>";
  std::string rest = bytes.substr(start + 4);
  if (!rest.ends_with("\r\n")) return "<no CR LF>";
  return rest.substr(0, rest.size() - 2);
}

// One switch per case: value goes to SetFault as the fault's parameter, and waitMs is how long the
// client waits for the reply.
struct FaultCase {
  const char* what;
  Fault fault;
  int value;
  int waitMs;
  std::function<void(const Received&)> check;
};

class Faults : public SimulatorTest {
 protected:
  // The name ends the data fields. Resending a name already used gets "00000001" instead of
  // "00000000", as ARequestWhoseReplyIsLostIsStillCarriedOut shows, so callers pass distinct names
  // to keep earlier cases from changing later replies.
  Received Send(int waitMs, const std::string& name = "f") {
    return Exchange(port(), RequestLine(kAddGroup, 1, kDemo, "20240105093000", kDemo + "|" + name),
                    waitMs);
  }
};

TEST_F(Faults, EachSwitchSpoilsTheReplyAsNamed) {
  const FaultCase cases[] = {
      {"delay", Fault::Delay, 400, 30000,
       [](const Received& r) {
         // Allows 20 ms under the 400 ms delay set for this case.
         EXPECT_GE(r.firstByteMs, 380);
         auto parsed = Parse(r.bytes);
         ASSERT_TRUE(parsed);
         EXPECT_EQ(parsed->reply, "00000000|");
       }},
      {"close without reply", Fault::CloseWithoutReply, 0, 30000,
       [](const Received& r) {
         EXPECT_TRUE(r.closedByServer);
         EXPECT_EQ(r.bytes, "");
       }},
      {"garbage body", Fault::GarbageBody, 0, 30000,
       [](const Received& r) { EXPECT_EQ(BodyAfterHeader(r.bytes), "abc"); }},
      {"header without blank line", Fault::HeaderWithoutBlankLine, 0, 30000,
       [](const Received& r) {
         // The first 10240 bytes carry no blank line; after them comes exactly one line that
         // starts like a compressed body.
         ASSERT_GT(r.bytes.size(), 10240u);
         EXPECT_EQ(r.bytes.substr(0, 10240).find(kHeaderEnd), std::string::npos);
         std::string body = r.bytes.substr(10240);
         EXPECT_TRUE(body.starts_with("x:00000000:")) << body.substr(0, 20);
         EXPECT_TRUE(body.ends_with("\r\n"));
         EXPECT_EQ(body.find("\r\n"), body.size() - 2) << "one line";
       }},
      {"oversize body", Fault::OversizeBody, 0, 30000,
       [](const Received& r) {
         // A 16384-byte body still parses here, because Parse is given no size limit.
         EXPECT_EQ(BodyAfterHeader(r.bytes).size(), 16384u);
         auto parsed = Parse(r.bytes);
         ASSERT_TRUE(parsed);
         EXPECT_EQ(parsed->reply, "00000000|") << "a client without the limit would take it";
       }},
      {"body of 10238", Fault::BodyOfLength, 10238, 30000,
       [](const Received& r) {
         // A 10238-byte body still parses; the 10239 case below checks only that the body has that
         // length.
         EXPECT_EQ(BodyAfterHeader(r.bytes).size(), 10238u);
         auto parsed = Parse(r.bytes);
         ASSERT_TRUE(parsed);
         EXPECT_EQ(parsed->reply, "00000000|");
       }},
      {"body of 10239", Fault::BodyOfLength, 10239, 30000,
       [](const Received& r) { EXPECT_EQ(BodyAfterHeader(r.bytes).size(), 10239u); }},
      {"bad inflate", Fault::BadInflate, 0, 30000,
       [](const Received& r) {
         std::string body = BodyAfterHeader(r.bytes);
         ASSERT_TRUE(body.starts_with("x:00000000:"));
         // substr(11) skips the prefix "x:00000000:", which is 1 + 1 + 8 + 1 = 11 characters.
         std::string data = vedra::Base64Decode(body.substr(11));
         EXPECT_FALSE(data.empty());
         // Inflating with a 1 MiB (1 << 20) limit must fail even though the decoded data is not
         // empty.
         EXPECT_FALSE(vedra::ZlibInflate(data, 1 << 20));
       }},
      {"compression bomb", Fault::CompressionBomb, 0, 30000,
       [](const Received& r) {
         std::string body = BodyAfterHeader(r.bytes);
         EXPECT_LE(body.size(), 10238u);
         // A body of at most 10238 characters inflates, within a 64 MiB limit, to at least 7 MiB
         // (7u << 20).
         auto text = vedra::ZlibInflate(vedra::Base64Decode(body.substr(11)), 64u << 20);
         ASSERT_TRUE(text);
         EXPECT_GE(text->size(), 7u << 20);
       }},
      {"stall after the first byte", Fault::StallAfterFirstByte, 0, 600,
       [](const Received& r) {
         // The client gives up after 600 ms: it holds only the first byte and the server has not
         // closed.
         EXPECT_EQ(r.bytes, "H");
         EXPECT_FALSE(r.closedByServer);
       }},
      {"stall for a while", Fault::StallAfterFirstByte, 300, 30000,
       [](const Received& r) {
         // With a value of 300 the server closes the connection itself, after at least 280 ms.
         EXPECT_EQ(r.bytes, "H");
         EXPECT_TRUE(r.closedByServer);
         EXPECT_GE(r.totalMs, 280);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim->SetFault(c.fault, c.value);
    // n++ gives the names g0, g1 and so on, one per case.
    c.check(Send(c.waitMs, "g" + std::to_string(n++)));
  }
  sim->SetFault(Fault::None);
  auto parsed = Parse(Send(30000, "back to normal").bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->reply, "00000000|");
}

TEST_F(Faults, ARequestWhoseReplyIsLostIsStillCarriedOut) {
  // The reply is dropped, but the request's effect remains: the second request, with the same
  // name, gets "00000001".
  sim->SetFault(Fault::CloseWithoutReply);
  EXPECT_EQ(Send(30000, "lost").bytes, "");
  sim->SetFault(Fault::None);
  auto parsed = Parse(Send(30000, "lost").bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->reply, "00000001|");
}

TEST_F(Faults, StopEndsAStalledConnection) {
  // The stall holds the connection until the simulator stops; the client would wait a minute.
  // Stop ends the connection, so the client sees the end of the stream, not its own time-out.
  sim->SetFault(Fault::StallAfterFirstByte);
  Received received;
  // Send can block for up to 60 s, so it runs on its own thread while this thread waits for the
  // request and then stops the simulator.
  std::thread client([&] { received = Send(60000); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every millisecond, for up to 30 s, until the simulator has recorded the request, so Stop
  // is only called once the connection is held in the stall.
  while (sim->Requests().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(sim->Requests().empty());
  sim->Stop();
  client.join();
  EXPECT_TRUE(received.closedByServer);
  EXPECT_LT(received.totalMs, 60000);
}

}  // namespace
}  // namespace gwtest

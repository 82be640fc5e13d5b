/*
 * Tests the framed TCP gateway client against scripted local servers, using GatewayFixture's fixed
 * clock and icon counter. A request is signed with Md5Hex over the salt, number, timestamp and
 * data. The payload "signature|number|timestamp|data" is zlib-compressed and Base64-encoded onto a
 * single line. The result is sent as a GET line that carries a running serial held in the global
 * table. Further tests map each transport failure to its result code and icon notification, and
 * check that two threads never interleave exchanges. They also check that the message hook is not
 * called for requests made from another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "gateway/wire_codec.h"
#include "gateway_fixture.h"
#include "gateway_test_server.h"

using namespace vedra;
using namespace std::chrono_literals;
using gwtest::GatewayFixture;

namespace {

// Reverses the payload encoding by Base64-decoding and then zlib-inflating, capped at 1 << 26
// bytes (64 MiB). A payload that does not inflate compares as "<not a stream>", which keeps a
// failing assertion readable.
std::string Plain(const std::string& payload) {
  return ZlibInflate(Base64Decode(payload), 1 << 26).value_or("<not a stream>");
}

}  // namespace

// The signed text is the salt followed directly by the number, with no separator, then
// "|timestamp|data". The plain payload puts the signature first and then repeats number, timestamp
// and data.
TEST_F(GatewayFixture, SignatureAndPlainPayloadOfTheWorkedExample) {
  auto gw = Client("1");
  std::string timestamp;
  // SignRequest reports the timestamp it used through the out-parameter; it is the fixed clock
  // written as fourteen digits.
  const std::string signature = gw->SignRequest("a|b", &timestamp);
  EXPECT_EQ(timestamp, "20240105093000");
  EXPECT_EQ(signature, Md5Hex("kovrap13912345678|20240105093000|a|b"));
  EXPECT_EQ(Plain(gw->BuildPayload("a|b")), signature + "|13912345678|20240105093000|a|b");

  // Before login the number is empty: the salt is followed directly by "|".
  globals.setvalue(gv::kIsdn, "");
  const std::string anonymous = gw->SignRequest("a|b");
  EXPECT_EQ(anonymous, Md5Hex("kovrap|20240105093000|a|b"));
  EXPECT_EQ(Plain(gw->BuildPayload("a|b")), anonymous + "||20240105093000|a|b");
}

// 3000 random characters from '!' to 'z' ('!' + 0..89) compress poorly. The Base64 text therefore
// grows past 76 characters, the width at which wrapping Base64 encoders break lines. The payload
// must still contain no CR or LF.
TEST_F(GatewayFixture, LongPayloadsStayOnOneLine) {
  auto gw = Client("1");
  std::string data(3000, '\0');
  std::mt19937 random(3);
  for (char& c : data) c = static_cast<char>('!' + random() % 90);
  const std::string payload = gw->BuildPayload(data);
  EXPECT_GT(payload.size(), 76u);
  EXPECT_EQ(payload.find_first_of("\r\n"), std::string::npos);
  // substr(33) skips the 32 hex digits of the MD5 signature and the "|" after it.
  EXPECT_EQ(Plain(payload).substr(33), "13912345678|20240105093000|" + data);
}

// The serial starts at "0" and each request takes the next value, so the two logins carry 1 and 2
// and the table ends at "2". Both requests share one payload because the clock is fixed. A reply
// code with empty data comes back as "00000000|". Each successful exchange adds one colour
// notification.
TEST_F(GatewayFixture, RequestLineOfLoginAndRunningSerial) {
  gwtest::ScriptedGateway server(
      [](const gwtest::Request&) { return gwtest::Reply("00000000", ""); });
  auto gw = Client(server.Port());
  EXPECT_EQ(globals.getvalue(gv::kSerial), "0");
  EXPECT_EQ(gw->Login("13912345678", "123456", "00-1A-2B-3C-4D-5E"), "00000000|");
  EXPECT_EQ(gw->Login("13912345678", "123456", "00-1A-2B-3C-4D-5E"), "00000000|");
  const std::string payload = gw->BuildPayload("13912345678|123456|00-1A-2B-3C-4D-5E");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].line, "GET /webcgi?126C0110:1:" + payload + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(requests[1].line, "GET /webcgi?126C0110:2:" + payload + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(globals.getvalue(gv::kSerial), "2");
  EXPECT_EQ(icons.color(), 2);
  EXPECT_EQ(icons.black(), 0);
}

// A closed port, a port that is not a number and an empty port each give "0002" and one black
// notification. None of them changes the serial.
TEST_F(GatewayFixture, NoConnectionGivesIconBlackAndKeepsTheSerial) {
  for (const std::string& port :
       {std::to_string(gwtest::ClosedPort()), std::string("no-port"), std::string("")}) {
    auto gw = Client(port);
    globals.setvalue(gv::kSerial, "41");
    EXPECT_EQ(gw->Heartbeat("13912345678", "mac"), "0002") << port;
    EXPECT_EQ(globals.getvalue(gv::kSerial), "41") << port;
  }
  EXPECT_EQ(icons.black(), 3);
  EXPECT_EQ(icons.color(), 0);
}

// A stored serial that is not a whole number ("12x") restarts the count, so the request carries 1
// and the table then holds "1".
TEST_F(GatewayFixture, ASerialThatIsNoNumberRestartsTheCount) {
  gwtest::ScriptedGateway server(
      [](const gwtest::Request&) { return gwtest::Reply("00000000", ""); });
  auto gw = Client(server.Port());
  globals.setvalue(gv::kSerial, "12x");
  gw->RemovePhrase("1");
  EXPECT_EQ(server.Requests().at(0).serial, "1");
  EXPECT_EQ(globals.getvalue(gv::kSerial), "1");
}

namespace {

// How a scripted server misbehaves, and what the client must make of it.
struct TransportCase {
  const char* name;
  // Runs on the server for the single connection, after which the test waits for the client to
  // close.
  std::function<void(gwtest::Peer&)> serve;
  // The exact string RemovePhrase must return.
  std::string reply;
  // The number of colour notifications the exchange must add; failures here never add a black one.
  int color;
};

// Builds a valid body line without its CRLF, pads it with spaces to exactly length characters and
// then puts the CRLF back. With 10238 the whole line is 10240 bytes and is still read. With 10239
// it gives "0004".
std::string PaddedBody(std::size_t length) {
  std::string line = gwtest::BodyLine("00000000", "s|n|t|h");
  line.resize(line.size() - 2);
  line.resize(length, ' ');  // spaces are outside the Base64 alphabet and are skipped
  return line + "\r\n";
}

}  // namespace

// Successful replies come back as "code|data|", so the plain reply "s|n|t|h" gives "00000000|h|".
// Silence before any byte gives "0003". A connection that closes, or stalls after some bytes,
// gives "0006". An unreadable reply gives "0004": garbage, an over-long line, data that does not
// inflate, or a stream that inflates past the client's size limit. Even the 10240-character run
// with no blank line is still read. In every case the serial advances to 1 and the client must
// close its end.
TEST_F(GatewayFixture, TransportCodesAndIcons) {
  const std::string header = "HTTP/1.1 200 OK\r\n\r\n";
  const auto readRequest = [](gwtest::Peer& p) { p.ReadUntil("\r\n\r\n"); };
  const TransportCase cases[] = {
      {"a reply",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.Write(gwtest::Reply("00000001", "x"));
       },
       "00000001|x|", 1},
      {"no byte within 2 s",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.ClientClosed(60s);
       },
       "0003", 0},
      {"closed without a reply",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.EndWriting();
       },
       "0006", 0},
      {"closed inside the body line",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.Write(header + "x:00000000:eJ");
         p.EndWriting();
       },
       "0006", 0},
      {"garbage body line",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.Write(header + "abc\r\n");
       },
       "0004", 0},
      {"header block without an empty line",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.Write(std::string(10240, 'h') + gwtest::BodyLine("00000000", "s|n|t|ok"));
       },
       "00000000|ok|", 1},
      {"body line of 10238 characters",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.Write(header + PaddedBody(10238));
       },
       "00000000|h|", 1},
      {"body line of 10239 characters",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.Write(header + PaddedBody(10239));
       },
       "0004", 0},
      {"data that does not inflate",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.Write(header + "x:00000000:" + Base64Encode("no zlib here") + "\r\n");
       },
       "0004", 0},
      {"compression bomb",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.Write(header + gwtest::BodyLine("00000000", "s|n|t|" + std::string(7 << 20, '0')));
       },
       "0004", 0},
      {"first byte, then a stall",
       [&](gwtest::Peer& p) {
         readRequest(p);
         p.Write("H");
         p.ClientClosed(60s);
       },
       "0006", 0},
  };
  // The servers that fall silent hold the connection for a minute; the client's short limit
  // must end the request long before. Every other server gets a generous limit, so that a slow
  // server thread cannot turn its answer into "0003".
  const std::set<std::string> silent = {"no byte within 2 s", "first byte, then a stall"};
  for (const TransportCase& c : cases) {
    std::atomic<bool> clientClosed{false};
    {
      gwtest::ScriptedServer server([&](gwtest::Peer& p) {
        c.serve(p);
        // Waits up to 3 s for the client to close its end. A client that leaves the socket open
        // makes this false.
        clientClosed = p.ClientClosed(3s);
      });
      auto gw = Client(server.Port());
      gw->SetReplyTimeLimit(silent.contains(c.name) ? 300ms : 10s);
      const int colorBefore = icons.color();
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(gw->RemovePhrase("7"), c.reply) << c.name;
      // The silent servers hold the connection for 60 s, so finishing under 30 s shows that the
      // client's own limit ended the wait.
      EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << c.name;
      EXPECT_EQ(icons.color() - colorBefore, c.color) << c.name;
      EXPECT_EQ(globals.getvalue(gv::kSerial), "1") << c.name;
      ASSERT_TRUE(server.WaitForConnections(1));
    }
    // Read after the block, once the server object has gone out of scope.
    EXPECT_TRUE(clientClosed) << c.name << ": the client left its connection open";
  }
  EXPECT_EQ(icons.black(), 0);
}

TEST_F(GatewayFixture, ASendThatFailsGives0005) {
  // The server resets the connection without reading; the request is far larger than what the
  // connection can hold in its buffers, so the send fails.
  gwtest::ScriptedServer server([](gwtest::Peer& p) { p.Reset(); });
  auto gw = Client(server.Port());
  // 12 MiB of random 32-bit words barely compresses, so the request stays far larger than socket
  // buffers and the send cannot complete before the reset. The size is a multiple of 4, so each
  // memcpy stays inside the string.
  std::string data(12 << 20, '\0');
  std::mt19937 random(11);
  for (std::size_t i = 0; i < data.size(); i += 4) {
    const std::uint32_t r = random();
    std::memcpy(&data[i], &r, 4);
  }
  EXPECT_EQ(gw->RemovePhrase(data), "0005");
  // A failed send raises neither icon.
  EXPECT_EQ(icons.color() + icons.black(), 0);
}

namespace {

// A gateway that serves every connection on a thread of its own, so that two requests sent at
// once are both open at the server at once, and counts how often that happened.
class ConcurrentGateway {
 public:
  // Binds loopback with the zero port from the value-initialised address, so the system picks a
  // free port, which getsockname then reads back.
  ConcurrentGateway() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 64);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  // Setting stop_ ends Accept within one 20 ms poll. The serving threads are joined only after the
  // acceptor, because served_ grows only on the acceptor's thread.
  ~ConcurrentGateway() {
    stop_ = true;
    acceptor_.join();
    for (std::thread& t : served_) t.join();
    ::close(listener_);
  }
  std::string Port() const { return std::to_string(port_); }
  int overlaps() const { return overlaps_; }
  std::set<std::string> serials() const {
    std::lock_guard lock(mutex_);
    return serials_;
  }

 private:
  // The short poll time-out lets the loop notice stop_ without blocking in accept. Every accepted
  // connection gets its own thread, so requests sent at once really are open together.
  void Accept() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd >= 0) served_.emplace_back([this, fd] { Serve(fd); });
    }
  }
  // A request counts as open from its arrival until its reply is written: a client that waits
  // for each reply before it sends the next request never has two open.
  void Serve(int fd) {
    gwtest::Peer peer(fd);
    const gwtest::Request r = gwtest::DecodeRequest(peer.ReadUntil("\r\n\r\n"));
    // open_ above 1 means another request arrived and is not yet answered, which counts as one
    // overlap.
    if (++open_ > 1) ++overlaps_;
    {
      std::lock_guard lock(mutex_);
      serials_.insert(r.serial);
    }
    std::this_thread::sleep_for(1ms);  // room for a second request to show, were one sent
    --open_;
    peer.Write(gwtest::Reply("00000000", r.data));
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> open_{0};
  std::atomic<int> overlaps_{0};
  mutable std::mutex mutex_;
  std::set<std::string> serials_;
  std::thread acceptor_;
  std::vector<std::thread> served_;
};

}  // namespace

// Two threads send 25 requests each through one client. Each reply must echo the sender's own id,
// the server must never see two requests open at once, and all 50 serials must differ. The stored
// serial must end at 50, which holds only if whole exchanges, serial included, run one at a time.
TEST_F(GatewayFixture, TwoThreadsSendingAtOnceNeverShareAnExchange) {
  ConcurrentGateway server;
  auto gw = Client(server.Port());
  constexpr int kPerThread = 25;
  std::atomic<int> wrong{0};
  const auto run = [&](const std::string& who) {
    for (int i = 0; i < kPerThread; ++i) {
      const std::string id = who + std::to_string(i);
      if (gw->RemovePhrase(id) != "00000000|" + id + "|") ++wrong;
    }
  };
  std::thread a(run, "a"), b(run, "b");
  a.join();
  b.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(server.overlaps(), 0);
  EXPECT_EQ(server.serials().size(), 2u * kPerThread);
  EXPECT_EQ(globals.getvalue(gv::kSerial), std::to_string(2 * kPerThread));
}

TEST_F(GatewayFixture, MessageHookRunsOnlyOnItsOwnThread) {
  gwtest::ScriptedGateway server(
      [](const gwtest::Request&) { return gwtest::Reply("00000000", ""); });
  auto gw = Client(server.Port());
  // Once before connecting, and again whenever a wait of the request lasts a slice.
  int calls = 0;
  bool otherThread = false;
  // 99 is a sentinel that stays visible if the hook never runs.
  std::size_t requestsAtFirstCall = 99;
  gw->SetProcessMessagesHook([&, own = std::this_thread::get_id()] {
    if (std::this_thread::get_id() != own) otherThread = true;
    if (calls++ == 0) requestsAtFirstCall = server.Requests().size();
  });
  gw->RemovePhrase("1");
  const int ownCalls = calls;
  // A request from another thread must not call the hook at all, and the first call must come
  // before anything reaches the server.
  std::thread([&] { gw->RemovePhrase("2"); }).join();
  EXPECT_GE(ownCalls, 1);
  EXPECT_EQ(requestsAtFirstCall, 0u);  // before connecting
  EXPECT_EQ(calls, ownCalls);          // none for the other thread's request
  EXPECT_FALSE(otherThread);
  EXPECT_EQ(server.Requests().size(), 2u);
}

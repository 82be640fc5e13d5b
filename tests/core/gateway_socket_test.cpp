/*
 * Tests the socket layer of the gateway clients against local loopback servers. It covers
 * Winsock-style error numbers and texts, refused and unanswered connects, port and host
 * resolution, sending and receiving, closing, and waiting for readable data with a hook. Each
 * socket test aims a TWTCPClient at a gwtest::ScriptedServer or at a port with no listener, calls
 * Connect, and checks State, Handle and LastError afterwards. Errors reach a test through the
 * client's OnError callback, collected by ErrorLog. The last test runs the gateway and file
 * transfer clients of GatewayFixture against a listener that never answers, and checks their
 * result codes and how long they took.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "connection_log.h"
#include "gateway/ftp_sms_gw.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway/wsock_errors.h"
#include "gateway/wsockets.h"
#include "gateway_fixture.h"
#include "gateway_test_server.h"
#include "temp_folder.h"
#include "unanswered_listener.h"

using namespace vedra;
using namespace std::chrono_literals;
using gwtest::GatewayFixture;
using Clock = std::chrono::steady_clock;

namespace {

// Collects each (code, text) pair passed to a client's OnError; the handler captures this, so the
// ErrorLog must outlive every client it is attached to.
struct ErrorLog {
  std::vector<std::pair<int, std::string>> entries;
  TCustomWSocket::ErrorHandler Handler() {
    return [this](TCustomWSocket&, int code, const std::string& text) {
      entries.emplace_back(code, text);
    };
  }
};

// Points the client at the IPv4 loopback address; SetPort takes text, so the number goes in as its
// decimal string.
void Aim(TWTCPClient& c, int port) {
  c.SetHost("127.0.0.1");
  c.SetPort(std::to_string(port));
}

}  // namespace

// ErrorText gives the generic "Not a Winsock error" for 0 and for 10072 alike, while FromErrno
// maps POSIX errno values onto the Winsock numbers checked elsewhere, for example ETIMEDOUT to
// 10060.
TEST(SocketErrors, TextsOfWinsockNumbers) {
  EXPECT_EQ(wsock::ErrorText(10061), "Connection refused");
  EXPECT_EQ(wsock::ErrorText(10059), "Too many references:can't splice");
  EXPECT_EQ(wsock::ErrorText(11004), "Valid name, no data record of requested type");
  EXPECT_EQ(wsock::ErrorText(0), "Not a Winsock error");
  EXPECT_EQ(wsock::ErrorText(10072), "Not a Winsock error");
  EXPECT_EQ(wsock::FromErrno(ECONNREFUSED), 10061);
  EXPECT_EQ(wsock::FromErrno(ECONNRESET), 10054);
  EXPECT_EQ(wsock::FromErrno(EWOULDBLOCK), 10035);
  EXPECT_EQ(wsock::FromErrno(ETIMEDOUT), 10060);
}

// A refused connect returns the client to kReady with no handle, not to an error state, and
// reports exactly one error; the same object then connects once the port changes.
TEST(Socket, RefusedConnectRecords10061AndStaysReadyForANewTry) {
  // ClosedPort binds an ephemeral port and releases it, so nothing should be listening there when
  // Connect runs.
  const int port = gwtest::ClosedPort();
  TWTCPClient c;
  Aim(c, port);
  ErrorLog log;
  c.OnError = log.Handler();
  EXPECT_EQ(c.State(), socket_state::kReady);
  c.Connect();
  EXPECT_EQ(c.State(), socket_state::kReady);
  EXPECT_EQ(c.LastError(), 10061);
  EXPECT_EQ(c.Handle(), -1);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0], std::make_pair(10061, std::string("Connection refused")));

  // Something listens there now: the next Connect tries again and succeeds.
  int accepted = 0;
  // The handler only counts; it returns at once, so the server closes each connection right after
  // accepting it.
  gwtest::ScriptedServer server([&](gwtest::Peer&) { ++accepted; });
  c.SetPort(server.Port());
  c.Connect();
  EXPECT_EQ(c.State(), socket_state::kConnected);
  c.Close();
  EXPECT_EQ(c.State(), socket_state::kReady);
}

// Every one of these strings makes Connect throw ConversionError instead of reporting through
// OnError, and the client stays in kReady.
TEST(Socket, PortsThatAreNoPortRaiseAConversionError) {
  for (const char* port : {"", "no-such-service", "12ab", "-1", "65536", "99999999"}) {
    TWTCPClient c;
    c.SetHost("127.0.0.1");
    c.SetPort(port);
    EXPECT_THROW(c.Connect(), ConversionError) << port;
    EXPECT_EQ(c.State(), socket_state::kReady) << port;
  }
}

TEST(Socket, ServiceNamesOfTcpGiveTheirPort) {
  // A service from the system's table whose port is free here.
  for (const char* name : {"nut", "distcc", "daap", "gds-db", "iscsi-target", "svn"}) {
    servent* s = getservbyname(name, "tcp");
    if (!s) continue;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getservbyname gives the port already in network byte order, so it goes into sin_port without
    // htons.
    a.sin_port = static_cast<in_port_t>(s->s_port);
    // A port busy on this machine makes bind or listen fail, and the loop moves on to the next
    // name.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener, 1) != 0) {
      ::close(listener);
      continue;
    }
    TWTCPClient c;
    c.SetHost("127.0.0.1");
    c.SetPort(name);
    c.Connect();
    EXPECT_EQ(c.State(), socket_state::kConnected) << name;
    c.Close();
    ::close(listener);
    // One name that connects is enough; returning here skips the GTEST_SKIP below.
    return;
  }
  GTEST_SKIP() << "no service port free on this machine";
}

// The host is a name rather than a dotted address, so Connect has to resolve it before connecting.
TEST(Socket, HostNamesAreResolved) {
  gwtest::ScriptedServer server([](gwtest::Peer&) {});
  TWTCPClient c;
  c.SetHost("localhost");
  c.SetPort(server.Port());
  c.Connect();
  EXPECT_EQ(c.State(), socket_state::kConnected);
}

// A second Connect on a connected client keeps the same descriptor, and the server's log must show
// "first" as the only data received.
TEST(Socket, ConnectWhileConnectedChangesNothing) {
  gwtest::ConnectionLog log;
  gwtest::ScriptedServer server(log.Handler());
  TWTCPClient c;
  Aim(c, server.port());
  c.Connect();
  ASSERT_EQ(c.State(), socket_state::kConnected);
  const int handle = c.Handle();
  c.Connect();
  EXPECT_EQ(c.State(), socket_state::kConnected);
  EXPECT_EQ(c.Handle(), handle);
  ASSERT_TRUE(SendAll(c, "first"));
  c.Close();
  EXPECT_EQ(log.Before(server.Port()), std::vector<std::string>{"first"});
}

TEST(Socket, SendReceiveAndOutOfBandDataInline) {
  gwtest::ScriptedServer server([](gwtest::Peer& p) {
    p.Write(p.ReadExactly(5));
    ::send(p.fd(), "!", 1, MSG_OOB);
    p.ClientClosed();
  });
  TWTCPClient c;
  Aim(c, server.port());
  c.Connect();
  EXPECT_EQ(c.Send("hello", 5), 5);
  std::string got;
  char buffer[16];
  // The echo and the urgent byte may arrive in separate reads, so the loop reads until six bytes
  // are in or two seconds pass without data.
  while (got.size() < 6 && WaitReadable(c.Handle(), 2, 0) == 1) {
    const int n = c.Receive(buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "hello!");
}

TEST(Socket, CloseDoesNotWaitForThePeer) {
  for (const bool peerCloses : {true, false}) {
    // An open peer keeps its connection, sending nothing more, until the test has seen Close
    // return; a Close that waited for the peer would still be waiting when the peer gives up a
    // minute later.
    std::atomic<bool> closeReturned{false};
    std::atomic<bool> peerGaveUp{false};
    {
      gwtest::ScriptedServer server([&](gwtest::Peer& p) {
        p.Write(std::string(5000, 'x'));  // arrived but never read: the drain discards it
        if (peerCloses) return;
        const auto deadline = Clock::now() + 60s;
        while (!closeReturned && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        peerGaveUp = !closeReturned;
      });
      TWTCPClient c;
      Aim(c, server.port());
      c.Connect();
      // Waiting until data has arrived makes Close run with unread bytes in the receive buffer.
      ASSERT_EQ(WaitReadable(c.Handle(), 30, 0), 1);
      c.Close();
      closeReturned = true;
      EXPECT_EQ(c.State(), socket_state::kReady);
      EXPECT_EQ(c.Handle(), -1);
    }
    // Checked after the server's destructor has joined its thread, so peerGaveUp holds its final
    // value.
    EXPECT_FALSE(peerGaveUp) << (peerCloses ? "peer closed" : "peer open");
  }
}

TEST(Socket, CloseSendsTheEndOfTheStreamToThePeer) {
  bool sawEnd = false;
  {
    gwtest::ScriptedServer server([&](gwtest::Peer& p) { sawEnd = p.ClientClosed(2s); });
    TWTCPClient c;
    Aim(c, server.port());
    c.Connect();
    c.Close();
    // Without this wait, the destructor could stop the server before it accepts the connection,
    // and sawEnd would stay false.
    ASSERT_TRUE(server.WaitForConnections(1));
  }
  EXPECT_TRUE(sawEnd);
}

// WaitReadable here takes seconds and microseconds: 0 s and 300000 µs is 300 ms, and -1 means
// nothing became readable in time; 290 ms allows for clock granularity.
TEST(Socket, WaitReadableTimesOutOrSeesTheEnd) {
  gwtest::ScriptedServer server([](gwtest::Peer& p) { p.ClientClosed(5s); });
  TWTCPClient c;
  Aim(c, server.port());
  c.Connect();
  auto start = Clock::now();
  EXPECT_EQ(WaitReadable(c.Handle(), 0, 300000), -1);
  EXPECT_GE(Clock::now() - start, 290ms);

  // This handler returns at once, so the server closes the connection and the client sees the end
  // of the stream.
  gwtest::ScriptedServer closing([](gwtest::Peer&) {});
  TWTCPClient d;
  Aim(d, closing.port());
  d.Connect();
  // The end of the stream counts as readable: seen long before the generous limit.
  EXPECT_EQ(WaitReadable(d.Handle(), 30, 0), 1);
  char b;
  // At the end of the stream Receive returns 0.
  EXPECT_EQ(d.Receive(&b, 1), 0);

  // An invalid handle also gives -1.
  EXPECT_EQ(WaitReadable(-1, 0, 1000), -1);
}

// Started with its standard input closed, the program's first socket is descriptor 0, and it
// is as good as any other.
TEST(Socket, DescriptorZeroIsASocketLikeAnyOther) {
  gwtest::ScriptedServer server([](gwtest::Peer& p) {
    p.Write("hi");
    p.ClientClosed(5s);
  });
  const int savedStdin = ::dup(0);
  ASSERT_GE(savedStdin, 0);
  ::close(0);
  TWTCPClient c;
  Aim(c, server.port());
  c.Connect();
  const int handle = c.Handle();
  const int ready = WaitReadable(handle, 2, 0);
  char got[2] = {};
  const int received = ready == 1 ? c.Receive(got, 2) : -1;
  c.Close();
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
  // Results are checked only after stdin is restored, so a failure never leaves descriptor 0
  // closed for later tests.
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(received, 2);
  EXPECT_EQ(std::string(got, 2), "hi");
}

// A server that neither accepts nor refuses: the system alone would retry for about two minutes.
// Connect gives up at its limit, running the waiting thread's hook all along, and the same
// object connects again afterwards.
TEST(Socket, ConnectToAServerThatNeverAnswersEndsAtItsLimit) {
  // The default connect limit is 3000 ms.
  EXPECT_EQ(TWTCPClient().ConnectTimeLimit(), 3000ms);
  gwtest::UnansweredListener unanswered;
  ASSERT_TRUE(unanswered.full());
  TWTCPClient c;
  Aim(c, unanswered.port());
  // With a 600 ms limit, the bounds below allow 10 ms of clock slack and require at least five
  // hook calls during the wait.
  c.SetConnectTimeLimit(600ms);
  ErrorLog log;
  c.OnError = log.Handler();
  int waits = 0;
  c.WhileWaiting = [&] { ++waits; };
  const auto start = Clock::now();
  c.Connect();
  const auto took = Clock::now() - start;
  EXPECT_EQ(c.State(), socket_state::kReady);
  EXPECT_EQ(c.Handle(), -1);
  // 10060 is the number FromErrno gives for ETIMEDOUT.
  EXPECT_EQ(c.LastError(), 10060);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0], std::make_pair(10060, std::string("Connection timed out")));
  EXPECT_GE(took, 590ms);
  EXPECT_LT(took, 2s);
  EXPECT_GE(waits, 5);

  gwtest::ScriptedServer server([](gwtest::Peer& p) { p.Write("ok"); });
  // Only the port changes: a client whose connect timed out must connect again.
  c.SetPort(server.Port());
  c.Connect();
  ASSERT_EQ(c.State(), socket_state::kConnected);
  // Blocking again once connected: a receive waits for the bytes.
  char got[2] = {};
  EXPECT_EQ(c.Receive(got, 2), 2);
}

// This overload takes a std::chrono limit and a hook, and calls the hook repeatedly while it
// waits.
TEST(Socket, WaitReadableRunsItsHookUntilDataArrivesOrTheLimit) {
  gwtest::ScriptedServer server([](gwtest::Peer& p) {
    std::this_thread::sleep_for(300ms);
    p.Write("x");
    p.ClientClosed(5s);
  });
  TWTCPClient c;
  Aim(c, server.port());
  c.Connect();
  int calls = 0;
  const std::function<void()> hook = [&] { ++calls; };
  // The data comes after 300 ms, so a 100 ms wait times out after running the hook at least twice.
  EXPECT_EQ(WaitReadable(c.Handle(), 100ms, hook), -1);
  EXPECT_GE(calls, 2);
  calls = 0;
  // Roughly 200 ms remain before "x" arrives, enough for at least three hook calls, far inside the
  // 30 s limit.
  EXPECT_EQ(WaitReadable(c.Handle(), 30s, hook), 1);
  EXPECT_GE(calls, 3);
  EXPECT_EQ(WaitReadable(-1, 100ms, hook), -1);
}

// The gateway client and the file transfer client on an unreachable server: no connection
// ("0002", "01") within the 3-second limit, instead of the two minutes the system would take.
TEST_F(GatewayFixture, UnreachableServerIsNoConnectionWithinThreeSeconds) {
  gwtest::UnansweredListener unanswered;
  ASSERT_TRUE(unanswered.full());
  TempFolder folder;
  struct Case {
    const char* client;
    std::function<std::string()> request;
    const char* code;
  };
  // Both clients go through one loop that checks the result code, a duration just under and above
  // the 3 s limit, and exactly one more black icon.
  const Case cases[] = {
      {"gateway",
       [&] {
         auto gw = Client(unanswered.Port());
         int calls = 0;  // the window paints throughout the wait
         gw->SetProcessMessagesHook([&] { ++calls; });
         std::string reply = gw->Heartbeat("13912345678", "00-1A-2B-3C-4D-5E");
         // Thirty calls over about three seconds means the hook runs throughout the wait.
         EXPECT_GE(calls, 30);
         return reply;
       },
       transport::kNoConnection},
      {"file transfer",
       [&] {
         // The file transfer client reads its port from globals, so the port is set before the
         // client is built.
         globals.setvalue(gv::kFtpPort, unanswered.Port());
         TFrameFtpSmsGw ftp(&globals);
         // A zero start delay leaves only the connect wait in the measured time.
         ftp.SetStartDelay(0ms);
         return ftp.TransferFile(
             gwtest::FormRequest("1", "r", "24", (folder.path() / "r").string()));
       },
       ftp_result::kNoConnection},
  };
  for (const Case& c : cases) {
    const int black = icons.black();
    const auto start = Clock::now();
    EXPECT_EQ(c.request(), c.code) << c.client;
    const auto took = Clock::now() - start;
    // 2900 ms leaves a little slack below the 3-second limit; 5 s bounds the other side.
    EXPECT_GE(took, 2900ms) << c.client;
    EXPECT_LT(took, 5s) << c.client;
    EXPECT_EQ(icons.black(), black + 1) << c.client;
  }
}

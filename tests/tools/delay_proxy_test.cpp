// The delay proxy: an exchange through it costs what the delays say and no more, and what goes
// in comes out whole and in order, on many connections at once, up to a clean close.
#include "delay_proxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vedra::tools::DelayProxy;
using vedra::tools::DelayProxyOptions;

long Ms(Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

bool SendAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t sent = send(fd, data, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Reads until `n` bytes came or the stream ended; gives up after 20 s without data.
std::string ReadUpTo(int fd, std::size_t n) {
  std::string out;
  char buffer[65536];
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

// A server that echoes every byte of every connection back until the client ends its side,
// then closes. Each connection on a thread of its own.
class EchoServer {
 public:
  EchoServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 64);
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] {
      for (;;) {
        const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;  // the listening socket was shut down
        ++connections_;
        threads_.emplace_back([c] {
          char buffer[65536];
          for (;;) {
            const ssize_t got = recv(c, buffer, sizeof buffer, 0);
            if (got <= 0 || !SendAll(c, buffer, static_cast<std::size_t>(got))) break;
          }
          close(c);
        });
      }
    });
  }
  ~EchoServer() {
    shutdown(fd_, SHUT_RDWR);
    acceptor_.join();
    for (auto& t : threads_) t.join();
    close(fd_);
  }
  int port() const { return port_; }
  int connections() const { return connections_.load(); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::list<std::thread> threads_;
};

std::unique_ptr<DelayProxy> StartProxy(int target, std::chrono::milliseconds delay,
                                       std::size_t queueLimit = 4u << 20) {
  DelayProxyOptions o;
  o.targetPort = target;
  o.delay = delay;
  o.queueLimit = queueLimit;
  auto proxy = std::make_unique<DelayProxy>(o);
  std::string error;
  EXPECT_TRUE(proxy->Start(error)) << error;
  return proxy;
}

// A request and its reply: on a new connection the set-up's round trip plus one (4 delays),
// then one round trip (2 delays) each, never less and not much more. The margin covers a
// loaded machine's scheduling; it is shorter than one delay, so that a delay held twice shows.
TEST(DelayProxy, AnExchangeCostsItsRoundTripsAndLittleMore) {
  EchoServer echo;
  constexpr auto kDelay = 150ms;
  constexpr long kMargin = 120;
  auto proxy = StartProxy(echo.port(), kDelay);
  const long d = static_cast<long>(kDelay.count());

  const auto start = Clock::now();
  const int fd = Connect(proxy->Port());
  ASSERT_GE(fd, 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string request = "request " + std::to_string(round);
    const auto sent = round == 0 ? start : Clock::now();
    ASSERT_TRUE(SendAll(fd, request.data(), request.size()));
    EXPECT_EQ(ReadUpTo(fd, request.size()), request);
    const long took = Ms(Clock::now() - sent);
    const long expected = round == 0 ? 4 * d : 2 * d;
    EXPECT_GE(took, expected);
    EXPECT_LT(took, expected + kMargin);
  }
  // The end travels like data: the echo server sees it a delay later and closes; its close
  // comes back one more delay later.
  const auto ending = Clock::now();
  shutdown(fd, SHUT_WR);
  EXPECT_EQ(ReadUpTo(fd, 1), "");
  const long took = Ms(Clock::now() - ending);
  EXPECT_GE(took, 2 * d);
  EXPECT_LT(took, 2 * d + kMargin);
  close(fd);
  EXPECT_EQ(proxy->Accepted(), 1u);
  EXPECT_EQ(echo.connections(), 1);
}

// Large transfers on many connections at once, each larger than what the proxy holds per
// direction (so it must stop reading and go on as the queue drains): every byte comes back, in
// order, and both sides close cleanly. The echo's round trip caps a connection's pace at
// queueLimit per 2 delays, so the whole run stays within seconds.
TEST(DelayProxy, LargeTransfersOnManyConnectionsArriveIntactAndInOrder) {
  EchoServer echo;
  constexpr std::size_t kQueue = 256 * 1024;
  auto proxy = StartProxy(echo.port(), 5ms, kQueue);
  constexpr int kConnections = 12;
  constexpr std::size_t kBytes = 3u << 20;
  std::vector<std::thread> clients;
  std::atomic<int> intact{0};
  for (int i = 0; i < kConnections; ++i) {
    clients.emplace_back([&, i] {
      std::mt19937 random(static_cast<unsigned>(i) + 1);
      std::string data(kBytes + static_cast<std::size_t>(i) * 977, '\0');
      for (char& c : data) c = static_cast<char>(random());
      const int fd = Connect(proxy->Port());
      if (fd < 0) return;
      // Send from a thread of its own while this one reads: the echo comes back all along.
      std::thread writer([&] {
        SendAll(fd, data.data(), data.size());
        shutdown(fd, SHUT_WR);
      });
      const std::string back = ReadUpTo(fd, data.size() + 1);
      writer.join();
      close(fd);
      if (back == data) ++intact;
    });
  }
  for (auto& c : clients) c.join();
  EXPECT_EQ(intact.load(), kConnections);
  EXPECT_EQ(proxy->Accepted(), static_cast<std::size_t>(kConnections));
}

// A target that refuses the connection closes the client's, once the set-up delay has passed;
// Stop ends connections that are still open without waiting for their peers.
TEST(DelayProxy, ARefusedTargetClosesTheClientAndStopEndsOpenConnections) {
  int unused = 0;
  {
    EchoServer gone;  // a port that was just free, then closed again
    unused = gone.port();
  }
  auto refused = StartProxy(unused, 20ms);
  const int fd = Connect(refused->Port());
  ASSERT_GE(fd, 0);
  const auto start = Clock::now();
  EXPECT_EQ(ReadUpTo(fd, 1), "");
  EXPECT_GE(Ms(Clock::now() - start), 15);
  close(fd);

  EchoServer echo;
  auto proxy = StartProxy(echo.port(), 20ms);
  const int open = Connect(proxy->Port());
  ASSERT_GE(open, 0);
  ASSERT_TRUE(SendAll(open, "x", 1));
  EXPECT_EQ(ReadUpTo(open, 1), "x");
  const auto stopping = Clock::now();
  proxy->Stop();
  EXPECT_LT(Ms(Clock::now() - stopping), 1000);
  EXPECT_EQ(ReadUpTo(open, 1), "");
  close(open);
}

}  // namespace

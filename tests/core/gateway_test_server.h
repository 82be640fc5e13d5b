#pragma once
// A scripted TCP server on a loopback port for the network tests: it accepts connections one
// after the other on a background thread and hands each to the test's handler.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gateway/wire_codec.h"

namespace gwtest {

// One accepted connection, as the handler sees it.
class Peer {
 public:
  explicit Peer(int fd) : fd_(fd) {}
  // Bytes up to and including `end`; what came so far when the client closes first.
  std::string ReadUntil(const std::string& end) {
    std::string got;
    char c;
    while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
      if (::recv(fd_, &c, 1, 0) != 1) break;
      got += c;
    }
    return got;
  }
  std::string ReadExactly(std::size_t n) {
    std::string got(n, '\0');
    std::size_t have = 0;
    while (have < n) {
      const ssize_t r = ::recv(fd_, got.data() + have, n - have, 0);
      if (r <= 0) break;
      have += static_cast<std::size_t>(r);
    }
    got.resize(have);
    return got;
  }
  // Everything until the client closes (or `limit` passes without data).
  std::string ReadToEnd(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::string got;
    char buffer[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) break;
      const ssize_t r = ::recv(fd_, buffer, sizeof buffer, 0);
      if (r <= 0) break;
      got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
  }
  void Write(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t w = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (w <= 0) return;
      at += static_cast<std::size_t>(w);
    }
  }
  // True when the client closed its side within `limit`.
  bool ClientClosed(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    pollfd p{fd_, POLLIN, 0};
    char c;
    return ::poll(&p, 1, static_cast<int>(limit.count())) == 1 && ::recv(fd_, &c, 1, MSG_PEEK) <= 0;
  }
  // Ends the server's sending side: the client reads the end of the stream.
  void EndWriting() { ::shutdown(fd_, SHUT_WR); }
  // Closes with a reset instead of an orderly end.
  void Reset() {
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

class ScriptedServer {
 public:
  using Handler = std::function<void(Peer&)>;

  explicit ScriptedServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return port_; }
  std::string Port() const { return std::to_string(port_); }
  int Connections() const { return connections_; }
  // Waits until `n` connections have been accepted (or `limit` has passed).
  bool WaitForConnections(int n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (connections_ < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return connections_ >= n;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      Peer peer(fd);
      handler_(peer);
      ::close(fd);
    }
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// A port on which nothing listens (bound, then released).
inline int ClosedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

// The body line of a reply carrying `text` ("s|n|t|fields…"), as a server writes it.
inline std::string BodyLine(const std::string& code, const std::string& text) {
  return "x:" + code + ":" + vedra::Base64Encode(vedra::ZlibDeflate(text)) + "\r\n";
}
inline std::string Reply(const std::string& code, const std::string& fields) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" +
         BodyLine(code, "s|n|t" + (fields.empty() ? "" : "|" + fields));
}

// What a request line carries, taken apart.
struct Request {
  std::string line;
  std::string code;
  std::string serial;
  std::string plain;  // the inflated payload: signature|isdn|timestamp|data
  std::string data;   // the fourth field on
};

inline Request DecodeRequest(const std::string& line) {
  Request r;
  r.line = line;
  const std::string prefix = "GET /webcgi?";
  if (line.rfind(prefix, 0) != 0) return r;
  const std::size_t c1 = line.find(':', prefix.size());
  const std::size_t c2 = line.find(':', c1 + 1);
  const std::size_t sp = line.find(' ', c2 + 1);
  if (c1 == std::string::npos || c2 == std::string::npos || sp == std::string::npos) return r;
  r.code = line.substr(prefix.size(), c1 - prefix.size());
  r.serial = line.substr(c1 + 1, c2 - c1 - 1);
  r.plain = vedra::ZlibInflate(vedra::Base64Decode(line.substr(c2 + 1, sp - c2 - 1)), 1 << 26)
                .value_or("");
  std::size_t at = 0;
  for (int bars = 0; bars < 3 && at != std::string::npos; ++bars) {
    at = r.plain.find('|', at);
    if (at != std::string::npos) ++at;
  }
  if (at != std::string::npos) r.data = r.plain.substr(at);
  return r;
}

// A gateway that answers every request with `reply(request)` and keeps the requests.
class ScriptedGateway {
 public:
  using Answer = std::function<std::string(const Request&)>;
  explicit ScriptedGateway(Answer answer)
      : answer_(std::move(answer)), server_([this](Peer& p) {
          Request r = DecodeRequest(p.ReadUntil("\r\n\r\n"));
          const std::string reply = answer_(r);
          {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(r));
          }
          p.Write(reply);
        }) {}
  std::string Port() const { return server_.Port(); }
  std::vector<Request> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  Answer answer_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  ScriptedServer server_;
};

}  // namespace gwtest

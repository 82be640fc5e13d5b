/*
 * Serves TCP connections on worker threads until a shared stop signal wakes every poll. Start
 * binds the address, records the bound port and launches AcceptLoop. AcceptLoop gives each
 * accepted socket to Serve on its own thread or inline, or refuses it, by serial mode. Serve wraps
 * the socket in a Connection whose reads poll it beside the stop pipe, so a blocked handler's read
 * returns false once Stop triggers.
 */
#include "tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vedra::gwsim {

StopSignal::StopSignal() {
  if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
}

StopSignal::~StopSignal() {
  for (int fd : fds_)
    if (fd >= 0) close(fd);
}

void StopSignal::Trigger() {
  // Only the first call writes. The byte is never read, so the pipe stays readable and every later
  // poll on fd() returns at once.
  if (triggered_.exchange(true)) return;
  char byte = 1;
  [[maybe_unused]] auto n = write(fds_[1], &byte, 1);
}

bool StopSignal::Triggered() const { return triggered_.load(); }

bool StopSignal::Sleep(int ms) const {
  pollfd p{fds_[0], POLLIN, 0};
  // True only when poll times out; a readable stop pipe or a poll error gives false.
  return poll(&p, 1, ms) == 0;
}

bool Connection::WaitReadable(int ms) {
  pollfd p[2] = {{fd_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
  for (;;) {
    int n = poll(p, 2, ms);
    if (n < 0 && errno == EINTR) continue;
    // The stop pipe wins over pending data. A hang-up or error on the socket counts as readable,
    // so the next recv reports it.
    return n > 0 && p[1].revents == 0 && p[0].revents != 0;
  }
}

bool Connection::ReadUntil(std::string& out, std::string_view terminator, std::size_t limit) {
  char buffer[4096];
  while (out.size() < limit) {
    if (!WaitReadable(timeoutMs_)) return false;
    // Never past the terminator: what follows it belongs to the next step of the protocol.
    std::size_t want = std::min(sizeof buffer, limit - out.size());
    ssize_t n = recv(fd_, buffer, want, MSG_PEEK);
    if (n <= 0) return false;
    std::size_t keep = static_cast<std::size_t>(n);
    std::string_view seen(buffer, keep);
    // The terminator may straddle two reads. Example with "\r\n": out ends in "\r" and the peek
    // sees "\nAB". Overlap 1 gives joined "\r\nAB" and at 0, so keep = 0 + 2 - 1 = 1. Only "\n" is
    // consumed, and "AB" stays queued.
    std::size_t overlap = std::min(out.size(), terminator.size() - 1);
    std::string joined = out.substr(out.size() - overlap).append(seen);
    auto at = joined.find(terminator);
    if (at != std::string::npos) keep = at + terminator.size() - overlap;
    n = recv(fd_, buffer, keep, 0);
    if (n <= 0) return false;
    out.append(buffer, n);
    if (at != std::string::npos) return true;
  }
  return false;
}

bool Connection::ReadExactly(std::string& out, std::size_t n) {
  char buffer[4096];
  while (n > 0) {
    if (!WaitReadable(timeoutMs_)) return false;
    ssize_t got = recv(fd_, buffer, std::min(sizeof buffer, n), 0);
    if (got <= 0) return false;
    out.append(buffer, got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

std::string Connection::ReadSome(std::size_t max) {
  std::string out(max, '\0');
  if (!WaitReadable(timeoutMs_)) return {};
  ssize_t got = recv(fd_, out.data(), max, 0);
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return out;
}

bool Connection::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns writing to a closed peer into an error rather than SIGPIPE.
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Connection::WaitForPeerClose(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[1024];
  for (;;) {
    int left = -1;
    // ms of zero or less waits without a deadline (left -1). Otherwise the remaining time is
    // recomputed each round, and data the peer still sends is dropped.
    if (ms > 0) {
      auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (remaining.count() <= 0) return;
      left = static_cast<int>(remaining.count());
    }
    if (!WaitReadable(left)) return;
    if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
  }
}

TcpServer::~TcpServer() { Stop(); }

bool TcpServer::Start(const std::string& host, int port, Handler handler, std::string& error) {
  handler_ = std::move(handler);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    error = host + ": " + gai_strerror(rc);
    return false;
  }
  // Tries each resolved address until one binds and listens. error keeps the last failure for when
  // none does.
  for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 128) == 0) {
      listenFd_ = fd;
    } else {
      error = std::string("bind ") + host + ":" + service + ": " + std::strerror(errno);
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (listenFd_ < 0) {
    if (error.empty()) error = "no socket for " + host;
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // With port 0 the kernel picks the port, and getsockname reads it back for Port().
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  // Started last, so port_ and listenFd_ are set before the loop runs.
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TcpServer::AcceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    int n = poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // A trigger or a poll error ends the loop, even with a connection pending.
    if (n < 0 || p[1].revents != 0) return;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (serial_ == SerialConnections::Wait) {
      // The next connection waits in the listen queue until this one has ended.
      Serve(fd);
      continue;
    }
    if (serial_ == SerialConnections::Refuse) {
      // A connection that has just been answered may still be closing when its client, having
      // read the reply, connects again; a moment's grace keeps that sequence from being refused.
      std::unique_lock lock(activeMutex_);
      if (!activeEnded_.wait_for(lock, std::chrono::milliseconds(20),
                                 [this] { return active_ == 0; })) {
        lock.unlock();
        linger reset{1, 0};  // closed with a reset: the client's send or read fails at once
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(fd);
        continue;
      }
      ++active_;
    }
    connections_.Start([this, fd] { Serve(fd); });
  }
}

void TcpServer::Serve(int fd) {
  try {
    // Each read on this connection gives up after 30 seconds without data.
    Connection connection(fd, stop_, 30000);
    handler_(connection);
  } catch (const std::exception&) {
    // One broken exchange must not take the server down; the client sees the connection end.
  }
  // Decremented before the drain below, so a waiting accept may go on while this socket still
  // closes.
  if (serial_ == SerialConnections::Refuse) {
    std::lock_guard lock(activeMutex_);
    --active_;
    activeEnded_.notify_all();
  }
  // Take what the client still sends before closing, so that the close does not reset the
  // connection while the client is reading the reply.
  shutdown(fd, SHUT_WR);
  char rest[1024];
  while (recv(fd, rest, sizeof rest, MSG_DONTWAIT) > 0) {
  }
  close(fd);
}

void TcpServer::Stop() {
  // Trigger wakes the acceptor and every connection first. The listening socket closes only after
  // the acceptor is joined, so its poll never sees a closed descriptor. A second call, as from the
  // destructor, finds nothing to join and listenFd_ at -1.
  stop_.Trigger();
  if (acceptor_.joinable()) acceptor_.join();
  connections_.JoinAll();
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

}  // namespace vedra::gwsim

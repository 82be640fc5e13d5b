/*
 * A TCP proxy for tests that holds every byte back for a fixed delay in each direction. Start
 * binds the listening socket and runs AcceptLoop on a thread, and each accepted connection gets
 * its own Relay thread through ConnectionThreads. Relay connects to the target one delay after
 * accept, queues what it reads from either side as chunks stamped with a due time, writes each
 * chunk once that time has come, and passes a stream's end on as a half-close. One pipe shared by
 * all threads carries the stop signal: Stop writes a byte that wakes every poll, then joins the
 * threads and closes the descriptors.
 */
#include "delay_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace vedra::tools {
namespace {
using Clock = std::chrono::steady_clock;

// One direction of a connection: what was read from `from` and waits for its time to be
// written to `to`. An empty chunk with `end` set is the end of the stream.
struct Direction {
  // A chunk is due at its read time plus the delay; written counts bytes already sent, so a
  // partial send resumes where it stopped.
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
    std::size_t written = 0;
    bool end = false;
  };
  int from = -1, to = -1;
  std::deque<Chunk> queue;
  // Bytes read but not yet written; reading pauses while this reaches the queue limit, which
  // bounds the memory of each direction.
  std::size_t held = 0;
  bool endRead = false;  // `from` ended (or failed): nothing more is read from it
  bool endSent = false;  // the end was passed on to `to`
  bool Readable(std::size_t limit) const { return !endRead && held < limit; }
  // Only the front chunk is checked: chunks are queued in read order and their due times never
  // decrease within a direction.
  bool Due(Clock::time_point now) const { return !queue.empty() && queue.front().due <= now; }
};

// Resetting to -1 makes a later Close a no-op, which Relay and Stop rely on for descriptors that
// may never have been opened.
void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Tries each resolved address in turn and returns the first connected socket, or -1; the connect
// blocks, so a Relay thread waits here for the target.
int ConnectTo(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) Close(fd);
  }
  freeaddrinfo(found);
  return fd;
}

// TCP_NODELAY lets small chunks leave as soon as they are due; non-blocking makes recv return
// EAGAIN instead of stalling the relay loop.
void Prepare(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Milliseconds until `when`, rounded up so that a wake-up is never early (0 when it is past).
int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when - now).count();
  // For 1500 µs left this gives (1500 + 999) / 1000 = 2 ms; the cap of 2^30 ms keeps the value
  // within poll's int timeout.
  return static_cast<int>(std::min<long long>((us + 999) / 1000, 1 << 30));
}

}  // namespace

DelayProxy::DelayProxy(DelayProxyOptions options) : options_(std::move(options)) {
  // By default client bytes count as read no earlier than twice the delay after accept, so with a
  // 100 ms delay they reach the server at 300 ms at the earliest; a limit of 0 becomes 1 so each
  // direction can still read.
  if (!options_.setup) options_.setup = 2 * options_.delay;
  if (options_.queueLimit == 0) options_.queueLimit = 1;
}

DelayProxy::~DelayProxy() { Stop(); }

bool DelayProxy::Start(std::string& error) {
  // A second Start while listening does nothing; the stop pipe is created only when it is not
  // already open.
  if (listenFd_ >= 0) return true;
  if (stopFds_[0] < 0 && pipe2(stopFds_, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(options_.listenPort);
  if (int rc = getaddrinfo(options_.listenHost.c_str(), service.c_str(), &hints, &found); rc) {
    error = options_.listenHost + ": " + gai_strerror(rc);
    return false;
  }
  for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    // SO_REUSEADDR lets a restarted proxy bind the port while earlier connections linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The first address where both bind and listen succeed is kept.
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 128) == 0) {
      listenFd_ = fd;
    } else {
      error = "bind " + options_.listenHost + ":" + service + ": " + std::strerror(errno);
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (listenFd_ < 0) {
    if (error.empty()) error = "no socket for " + options_.listenHost;
    return false;
  }
  // Reads back the bound port, so a listenPort of 0 leaves the system-chosen port in port_.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  // Started last, after listenFd_ is set, since AcceptLoop polls it.
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void DelayProxy::Stop() {
  // The byte is never read, so the pipe stays readable and every poll on stopFds_[0], in
  // AcceptLoop and in each Relay, returns at once from now on.
  if (stopFds_[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] auto n = write(stopFds_[1], &byte, 1);
  }
  // The acceptor is joined first so no relay starts while JoinAll waits; the descriptors close
  // only after every thread that polls them has finished.
  if (acceptor_.joinable()) acceptor_.join();
  connections_.JoinAll();
  Close(listenFd_);
  Close(stopFds_[0]);
  Close(stopFds_[1]);
}

void DelayProxy::AcceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopFds_[0], POLLIN, 0}};
    const int n = poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // A poll error or any event on the stop pipe ends the loop; a failed accept just waits again.
    if (n < 0 || p[1].revents != 0) return;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const auto acceptedAt = Clock::now();
    ++accepted_;
    // acceptedAt is taken here, so the delays count from the accept and not from when the relay
    // thread starts.
    connections_.Start([this, fd, acceptedAt] { Relay(fd, acceptedAt); });
  }
}

void DelayProxy::Relay(int client, Clock::time_point acceptedAt) {
  const auto delay = options_.delay;
  const std::size_t limit = options_.queueLimit;
  const auto connectAt = acceptedAt + delay;
  const auto clientMaySend = acceptedAt + *options_.setup;
  int server = -1;
  Prepare(client);
  // up.to and down.from stay -1 until the server is connected.
  Direction up, down;  // client to server, server to client
  up.from = down.to = client;
  std::vector<char> buffer(64 * 1024);
  bool failed = false;

  for (;;) {
    const auto now = Clock::now();
    if (server < 0 && now >= connectAt) {
      server = ConnectTo(options_.targetHost, options_.targetPort);
      if (server < 0) break;  // the client's connection is closed, as a refused one would be
      Prepare(server);
      up.to = down.from = server;
    }
    // The relay also ends on a failed send, a poll error or the stop signal.
    if (up.endSent && down.endSent) break;

    // What to wait for: the sockets that may be read (their queue has room), the sockets that
    // have a due chunk to take, and the next chunk's time.
    pollfd p[3] = {{client, 0, 0}, {server, 0, 0}, {stopFds_[0], POLLIN, 0}};
    if (up.Readable(limit)) p[0].events |= POLLIN;
    // POLLOUT is asked for only when a chunk is due; otherwise a writable socket would wake poll
    // again and again.
    if (down.Due(now)) p[0].events |= POLLOUT;
    if (server >= 0) {
      if (down.Readable(limit)) p[1].events |= POLLIN;
      if (up.Due(now)) p[1].events |= POLLOUT;
    }
    // A socket with nothing to wait for is left out: poll would report its hang-up at once,
    // again and again, while a chunk waits for its time.
    for (int i = 0; i < 2; ++i)
      if (p[i].events == 0) p[i].fd = -1;
    std::optional<Clock::time_point> wake;
    // Before the server is connected poll wakes at connectAt, otherwise at the earliest front
    // chunk still in the future; with nothing timed, -1 waits for a socket or the stop pipe.
    if (server < 0) wake = connectAt;
    for (const Direction* d : {&up, &down})
      if (!d->queue.empty() && d->queue.front().due > now &&
          (!wake || d->queue.front().due < *wake))
        wake = d->queue.front().due;
    // Slots set to -1, including the server's before it is connected, are ignored by poll.
    const int n = poll(p, 3, wake ? MillisecondsUntil(*wake, now) : -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || p[2].revents != 0) break;

    const auto readAt = Clock::now();
    auto take = [&](Direction& d, short revents, Clock::time_point sentAt) {
      // POLLHUP and POLLERR count as readable, so that recv reports the close or error, which then
      // ends the direction.
      if (!(revents & (POLLIN | POLLHUP | POLLERR)) || !d.Readable(limit)) return;
      // Reads no more than the limit still allows: with a limit of 100000 and 90000 held, at most
      // 10000 bytes.
      const std::size_t room = std::min(buffer.size(), limit - d.held);
      const ssize_t got = recv(d.from, buffer.data(), room, 0);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
      const auto due = sentAt + delay;
      // An orderly close (0) or a hard error queues an end chunk behind the data, due at the same
      // delay.
      if (got <= 0) {
        d.endRead = true;
        d.queue.push_back({due, {}, 0, true});
        return;
      }
      d.queue.push_back({due, std::string(buffer.data(), static_cast<std::size_t>(got))});
      d.held += static_cast<std::size_t>(got);
    };
    auto give = [&](Direction& d, short revents) {
      if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
      const auto now2 = Clock::now();
      while (d.Due(now2)) {
        auto& c = d.queue.front();
        // The end is passed on with SHUT_WR, a half-close, so the other direction keeps flowing.
        if (c.end) {
          shutdown(d.to, SHUT_WR);
          d.endSent = true;
          d.queue.clear();
          return;
        }
        const ssize_t sent = send(d.to, c.bytes.data() + c.written, c.bytes.size() - c.written,
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
        // With the socket buffer full the chunk stays at the front, keeping written, and resumes
        // on the next POLLOUT.
        if (sent < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (sent <= 0) {
          failed = true;  // the receiving side is gone: the connection ends
          return;
        }
        c.written += static_cast<std::size_t>(sent);
        // held falls as bytes are written, so reading resumes as the queue drains.
        d.held -= static_cast<std::size_t>(sent);
        if (c.written < c.bytes.size()) return;
        d.queue.pop_front();
      }
    };
    // Client bytes read before clientMaySend are stamped as if read at that moment; server bytes
    // use the actual read time.
    take(up, p[0].revents, std::max(readAt, clientMaySend));
    take(down, p[1].revents, readAt);
    // Each socket's writability drives the direction that writes to it: the client's for down, the
    // server's for up.
    give(down, p[0].revents);
    give(up, p[1].revents);
    if (failed) break;
  }
  Close(server);
  Close(client);
}

}  // namespace vedra::tools

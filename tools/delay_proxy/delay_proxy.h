#pragma once
// A TCP relay that behaves like a slow network link between a client and a server on this
// machine: it listens on a loopback port and forwards every connection to a target host:port,
// holding every chunk for a set time in each direction.
//
// The link it stands for has a one-way delay D (`delay`):
//  - a chunk read from one side at time t is written to the other at t + D, in order; the link
//    carries as much as the two ends can read and write (no bandwidth limit), but holds at most
//    `queueLimit` bytes per direction (then it stops reading that side until the queue drains,
//    like a full TCP window), so a connection's memory is bounded;
//  - the set-up costs a round trip, as TCP's handshake does: the target is connected D after
//    the client connected (when the SYN would arrive), and what the client sends counts as sent
//    no earlier than `setup` (default 2 D: SYN out, SYN-ACK back) after it connected. So a
//    request and its reply on a new connection take setup + 2 D (4 D by default), and every
//    further exchange on the same connection 2 D;
//  - an end of stream (a side shuts down or closes) travels like data, after what was sent
//    before it; when both directions have ended, both sockets are closed. A target that cannot
//    be connected closes the client's connection.
// Each connection has a thread of its own that waits in poll() for its sockets or its next due
// chunk; no thread spins.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "connection_threads.h"

namespace vedra::tools {

struct DelayProxyOptions {
  std::string listenHost = "127.0.0.1";
  int listenPort = 0;  // 0: any free port
  std::string targetHost = "127.0.0.1";
  int targetPort = 0;
  std::chrono::milliseconds delay{25};             // one way
  std::optional<std::chrono::milliseconds> setup;  // the set-up round trip; default 2 * delay
  std::size_t queueLimit = 4u << 20;               // bytes held per direction of a connection
};

class DelayProxy {
 public:
  explicit DelayProxy(DelayProxyOptions options);
  ~DelayProxy();  // stops
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  // Binds the listening port and starts accepting; false with the reason in `error`.
  bool Start(std::string& error);
  // Closes every connection at once (what is held is dropped) and joins every thread.
  void Stop();
  int Port() const { return port_; }
  // Connections accepted since Start.
  std::size_t Accepted() const { return accepted_.load(); }

 private:
  void AcceptLoop();
  void Relay(int client, std::chrono::steady_clock::time_point acceptedAt);

  DelayProxyOptions options_;
  int listenFd_ = -1;
  int port_ = 0;
  int stopFds_[2] = {-1, -1};
  std::atomic<std::size_t> accepted_{0};
  std::thread acceptor_;
  ConnectionThreads connections_;
};

}  // namespace vedra::tools

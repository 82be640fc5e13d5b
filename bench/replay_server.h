#pragma once
// A loopback server that does no work of its own: for every connection it reads the request up to
// its empty line and answers the same recorded bytes. Against it, the time of an exchange is the
// client's time plus what any exchange costs (connect, send, receive, close).
#include <atomic>
#include <string>
#include <thread>

namespace vedra::bench {

class ReplayServer {
 public:
  // Serves `reply` on a free loopback port from a thread of its own; throws when it cannot listen.
  explicit ReplayServer(std::string reply);
  ~ReplayServer();
  ReplayServer(const ReplayServer&) = delete;
  ReplayServer& operator=(const ReplayServer&) = delete;

  int Port() const { return port_; }
  // Connections answered in full, and connections that ended before their request did.
  long Served() const { return served_.load(); }
  long Failed() const { return failed_.load(); }

 private:
  void Serve();
  void Answer(int fd);

  std::string reply_;
  int listenFd_ = -1;
  int stopFds_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<long> served_{0};
  std::atomic<long> failed_{0};
  std::thread thread_;
};

}  // namespace vedra::bench

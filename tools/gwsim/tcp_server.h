#pragma once
// A loopback TCP server: one thread accepts, one thread per connection runs the handler (or, when
// serving one connection at a time, the accepting thread runs it, or refuses the others). Stop()
// wakes every waiting thread through one pipe and joins them all.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "connection_threads.h"
#include "gateway_simulator.h"

namespace vedra::gwsim {

// Set once; readable for ever after, so that any thread can poll it beside its socket.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
  void Trigger();
  bool Triggered() const;
  int fd() const { return fds_[0]; }
  // Sleeps ms milliseconds; false when the signal came first.
  bool Sleep(int ms) const;

 private:
  int fds_[2] = {-1, -1};
  std::atomic<bool> triggered_{false};
};

// Blocking helpers on a connected socket that give up when the signal is set or timeoutMs pass
// without progress.
class Connection {
 public:
  Connection(int fd, const StopSignal& stop, int timeoutMs)
      : fd_(fd), stop_(stop), timeoutMs_(timeoutMs) {}
  // Reads until the data ends with terminator (true) or limit bytes came without it (false).
  bool ReadUntil(std::string& out, std::string_view terminator, std::size_t limit);
  // Reads exactly n bytes, or as many as arrive before the peer closes (false).
  bool ReadExactly(std::string& out, std::size_t n);
  // Reads what arrives, up to max bytes; empty when the peer closed or nothing came in time.
  std::string ReadSome(std::size_t max);
  bool WriteAll(std::string_view bytes);
  // Waits until the peer closes, the signal is set or ms pass (ms 0: no limit).
  void WaitForPeerClose(int ms);
  int fd() const { return fd_; }
  const StopSignal& stop() const { return stop_; }

 private:
  bool WaitReadable(int ms);
  int fd_;
  const StopSignal& stop_;
  int timeoutMs_;
};

class TcpServer {
 public:
  using Handler = std::function<void(Connection&)>;
  TcpServer() = default;
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // How connections that come while one is served are treated; before Start.
  void SetSerial(SerialConnections mode) { serial_ = mode; }
  // Binds host:port (port 0: any free one) and starts accepting. False with the reason in error.
  bool Start(const std::string& host, int port, Handler handler, std::string& error);
  void Stop();
  int Port() const { return port_; }
  const StopSignal& stop() const { return stop_; }

 private:
  void AcceptLoop();
  // Runs the handler on an accepted connection and closes it.
  void Serve(int fd);

  SerialConnections serial_ = SerialConnections::Off;
  // Connections whose handler is running, for SerialConnections::Refuse.
  std::mutex activeMutex_;
  std::condition_variable activeEnded_;
  int active_ = 0;

  int listenFd_ = -1;
  int port_ = 0;
  Handler handler_;
  StopSignal stop_;
  std::thread acceptor_;
  tools::ConnectionThreads connections_;
};

}  // namespace vedra::gwsim

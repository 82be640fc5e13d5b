#pragma once
// What a scripted server's connections carried, and a way to know that no connection is still
// on its way: the test makes one of its own last, and the server accepts in order.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gateway/wsockets.h"
#include "gateway_test_server.h"

namespace gwtest {

class ConnectionLog {
 public:
  // For the server: reads each connection to its end and keeps its bytes.
  ScriptedServer::Handler Handler() {
    return [this](Peer& p) {
      std::string bytes = p.ReadToEnd();
      std::lock_guard lock(mutex_);
      connections_.push_back(std::move(bytes));
    };
  }

  // Connects to `port`, sends "marker" and waits until the server has read it; then every
  // connection made before it has been accepted too. What they carried, in order, without the
  // marker; nullopt when the marker did not arrive within 30 seconds.
  std::optional<std::vector<std::string>> Before(const std::string& port) {
    {
      vedra::TWTCPClient marker;
      marker.SetHost("127.0.0.1");
      marker.SetPort(port);
      marker.Connect();
      if (!vedra::SendAll(marker, "marker")) return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        if (!connections_.empty() && connections_.back() == "marker")
          return std::vector<std::string>(connections_.begin(), connections_.end() - 1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> connections_;
};

}  // namespace gwtest

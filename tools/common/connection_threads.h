#pragma once
// The threads a test server runs its connections on: one a connection, the finished ones joined
// whenever a new one starts, the rest joined at Stop. Used by the gateway simulator and the delay
// proxy.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace vedra::tools {

class ConnectionThreads {
 public:
  ConnectionThreads() = default;
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;
  ~ConnectionThreads() { JoinAll(); }

  // Joins the connections that have ended, then runs `serve` on a thread of its own.
  void Start(std::function<void()> serve) {
    Reap(false);
    auto worker = std::make_unique<Worker>();
    Worker* w = worker.get();
    std::lock_guard lock(mutex_);
    w->thread = std::thread([w, serve = std::move(serve)] {
      serve();
      w->done = true;
    });
    workers_.push_back(std::move(worker));
  }

  // Waits for every connection still running.
  void JoinAll() { Reap(true); }

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void Reap(bool all) {
    std::list<std::unique_ptr<Worker>> finished;
    {
      std::lock_guard lock(mutex_);
      for (auto it = workers_.begin(); it != workers_.end();) {
        if (all || (*it)->done) {
          finished.push_back(std::move(*it));
          it = workers_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& w : finished) w->thread.join();
  }

  std::mutex mutex_;
  std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace vedra::tools

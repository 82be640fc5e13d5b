// Notifications from other threads: the sender waits until the main window has handled them, and
// is let go when the window goes away first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/notifications.h"

using namespace vedra;
using namespace std::chrono_literals;

namespace {

// A sink with its own thread (the test's) and a queue that the test runs or drops by hand.
class QueueSink : public INotificationSink {
 public:
  ~QueueSink() override { SetNotificationSink(nullptr); }

  void Notify(int code, const std::string& first, const std::string& second) override {
    EXPECT_TRUE(OnOwnThread());
    handled.push_back(std::to_string(code) + " " + first + " " + second);
    if (onHandle) onHandle();
  }
  bool OnOwnThread() const override { return std::this_thread::get_id() == owner_; }
  void Post(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }

  bool WaitForQueued(std::size_t n) {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(1ms)) {
      std::lock_guard lock(mutex_);
      if (queue_.size() >= n) return true;
    }
    return false;
  }
  void RunQueued() {
    for (auto& work : Take()) work();
  }
  void DropQueued() { Take(); }

  std::vector<std::string> handled;
  std::function<void()> onHandle;

 private:
  std::vector<std::function<void()>> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(queue_, {});
  }
  std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace

TEST(Notifications, SenderOnAnotherThreadWaitsUntilHandledOrDropped) {
  QueueSink sink;
  SetNotificationSink(&sink);

  // Handled: the sender's texts are read on the sink's thread while the sender waits. What the
  // sender sees when Notify returns shows whether it waited: the handler has run by then.
  std::atomic<int> result{-1};
  std::atomic<int> handledCount{0};
  std::atomic<int> handledWhenReturned{-1};
  sink.onHandle = [&] { ++handledCount; };
  std::thread sender([&] {
    const std::string keyword = notify::kIconColor;
    result = Notify(notify::kState, keyword) ? 1 : 0;
    handledWhenReturned = handledCount.load();
  });
  ASSERT_TRUE(sink.WaitForQueued(1));
  EXPECT_EQ(result, -1);  // still waiting
  sink.RunQueued();
  sender.join();
  sink.onHandle = nullptr;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(handledWhenReturned, 1);
  EXPECT_EQ(sink.handled, (std::vector<std::string>{"1049 iconColor "}));

  // The window goes away with the notification still queued: the sender is let go, not hung,
  // and learns that nobody handled it.
  std::thread late([&] { result = Notify(notify::kClose) ? 1 : 0; });
  ASSERT_TRUE(sink.WaitForQueued(1));
  SetNotificationSink(nullptr);
  sink.DropQueued();
  late.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sink.handled.size(), 1u);

  // No window at all: dropped at once.
  EXPECT_FALSE(Notify(notify::kState, notify::kIconBlack));
}

TEST(Notifications, OnItsOwnThreadTheSinkHandlesAtOnceAndMayCloseMeanwhile) {
  QueueSink sink;
  SetNotificationSink(&sink);
  // Closing the window from inside a handler clears the sink; that must not wait for itself.
  sink.onHandle = [] { SetNotificationSink(nullptr); };
  EXPECT_TRUE(Notify(notify::kClose));
  EXPECT_EQ(sink.handled, (std::vector<std::string>{"1054  "}));
  EXPECT_FALSE(Notify(notify::kClose));
}

#include "app/notifications.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace vedra {
namespace {
// Held shared while a sender looks at the sink and queues its work, exclusively while the sink
// changes: once SetNotificationSink(nullptr) returns, no sender will touch the old sink again
// except through work it has already queued, which the sink drops when it goes.
std::shared_mutex g_sinkMutex;
INotificationSink* g_sink = nullptr;

// What a waiting sender shares with the work it queued.
struct Handover {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool handled = false;
};

// Owned by the queued work: its end, after running or dropped unrun, wakes the sender.
struct WakeSender {
  explicit WakeSender(std::shared_ptr<Handover> h) : handover(std::move(h)) {}
  WakeSender(const WakeSender&) = delete;
  WakeSender& operator=(const WakeSender&) = delete;
  ~WakeSender() {
    {
      std::lock_guard lock(handover->mutex);
      handover->finished = true;
    }
    handover->done.notify_all();
  }
  std::shared_ptr<Handover> handover;
};
}  // namespace

void SetNotificationSink(INotificationSink* sink) {
  std::unique_lock lock(g_sinkMutex);
  g_sink = sink;
}

bool Notify(int code, const std::string& first, const std::string& second) {
  std::shared_lock lock(g_sinkMutex);
  INotificationSink* sink = g_sink;
  if (!sink) return false;
  if (sink->OnOwnThread()) {
    // Not held while handling: the handler may close the window, which clears the sink. On its
    // own thread the sink cannot go away meanwhile.
    lock.unlock();
    sink->Notify(code, first, second);
    return true;
  }
  auto handover = std::make_shared<Handover>();
  {
    auto wake = std::make_shared<WakeSender>(handover);
    // The texts are the sender's own: it waits below until the work has run or been dropped.
    sink->Post([sink, code, &first, &second, handover, wake] {
      sink->Notify(code, first, second);
      std::lock_guard done(handover->mutex);
      handover->handled = true;
    });
  }
  lock.unlock();
  std::unique_lock wait(handover->mutex);
  handover->done.wait(wait, [&] { return handover->finished; });
  return handover->handled;
}

}  // namespace vedra

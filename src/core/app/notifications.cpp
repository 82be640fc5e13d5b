#include "app/notifications.h"

#include <atomic>

namespace vedra {
namespace {
std::atomic<INotificationSink*> g_sink{nullptr};
}

void SetNotificationSink(INotificationSink* sink) { g_sink.store(sink); }

bool Notify(int code, const std::string& first, const std::string& second) {
  INotificationSink* sink = g_sink.load();
  if (!sink) return false;
  sink->Notify(code, first, second);
  return true;
}

}  // namespace vedra

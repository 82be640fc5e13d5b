#pragma once
// Notifications to the main window. Senders on any thread call Notify(); the main window's sink
// handles it on the main thread and the sender waits until it has been handled, so the texts it
// passed stay valid throughout. Texts are GBK.
#include <functional>
#include <string>
#include <string_view>

namespace vedra {

namespace notify {
inline constexpr int kUserBase = 1024;
inline constexpr int kOpenFunction = kUserBase + 22;  // 1046: module name, function name
inline constexpr int kSettings = kUserBase + 23;      // 1047: setting name, "|"-separated values
inline constexpr int kLocalMirror = kUserBase + 24;   // 1048: operation name, "|"-separated values
inline constexpr int kState = kUserBase + 25;         // 1049: keyword
inline constexpr int kClose = kUserBase + 30;         // 1054: none

// Keywords of kState.
inline constexpr const char* kIconBlack = "iconBlack";
inline constexpr const char* kIconColor = "iconColor";
inline constexpr const char* kLoginSuccessServer = "loginSuccessServer";
inline constexpr const char* kLoginSuccessLocal = "loginSuccessLocal";
inline constexpr const char* kContactAdd = "contactadd";
inline constexpr const char* kImport = "import";

inline bool IsKnownCode(int code) {
  return code == kOpenFunction || code == kSettings || code == kLocalMirror || code == kState ||
         code == kClose;
}
}  // namespace notify

class INotificationSink {
 public:
  virtual ~INotificationSink() = default;
  // Handles one notification, on the sink's own thread.
  virtual void Notify(int code, const std::string& first, const std::string& second) = 0;
  // Whether the calling thread may call Notify directly. A sink that takes notifications on any
  // thread keeps the default, and must outlive its senders.
  virtual bool OnOwnThread() const { return true; }
  // Queues `work` for the sink's own thread and returns at once. When the sink goes away first,
  // `work` must be destroyed without running (which lets the waiting sender go on).
  virtual void Post(std::function<void()> work) { work(); }
};

// The process's main window, or null before it exists and after it is gone.
void SetNotificationSink(INotificationSink* sink);
// Sends a notification to the main window and waits until it has been handled; without a window,
// or when the window goes away before handling it, it is dropped. Returns whether it was handled.
bool Notify(int code, const std::string& first = {}, const std::string& second = {});

}  // namespace vedra

#pragma once
// Notifications to the main window. Senders on any thread call Notify(); the main window's sink
// handles it on the main thread and the sender waits until it has been handled, so the texts it
// passed stay valid throughout. Texts are GBK.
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
  // Handles one notification; called on the main thread or, from another thread, forwarded to it
  // by the sink itself while the caller waits.
  virtual void Notify(int code, const std::string& first, const std::string& second) = 0;
};

// The process's main window, or null before it exists and after it is gone.
void SetNotificationSink(INotificationSink* sink);
// Sends a notification to the main window; without one it is dropped. Returns whether a sink took
// it.
bool Notify(int code, const std::string& first = {}, const std::string& second = {});

}  // namespace vedra

#pragma once
// What the main window does with each notification. The window implements the target; the
// choice of action for each code and keyword is made here.
#include <string>

namespace vedra {

enum class StatusIcon { Black, Colour };

class INotificationTarget {
 public:
  virtual ~INotificationTarget() = default;
  // Makes the loaded status icon the application's and the tray's icon; an icon whose file was
  // missing leaves the current one.
  virtual void ShowStatusIcon(StatusIcon icon) = 0;
  // Asks the main window to close; the close query decides between tray and exit.
  virtual void CloseMainWindow() = 0;
  // Opens a module's function in its window (GBK names). A target that opens no functions (a
  // test double) may leave it as it is.
  virtual void OpenFunction(const std::string& /*module*/, const std::string& /*function*/) {}
  // Repeats a change the gateway accepted in the local store for the signed-in subscriber and
  // shows the notice for values that do not fit the operation.
  virtual void MirrorToLocalStore(const std::string& operation, const std::string& values) = 0;
  // Empties the contacts tree, and builds it again from the local store.
  virtual void ClearContactTree() = 0;
  virtual void ReloadContactTree() = 0;
};

// Handles one notification on the main thread. Unknown codes, keywords and names do nothing.
void RouteNotification(INotificationTarget& target, int code, const std::string& first,
                       const std::string& second);

}  // namespace vedra

/*
 * Maps one notification code and its two texts onto the window's target. Function openings and
 * local-store mirroring pass both texts through, the state code chooses its action by the keyword
 * in `first`, and close takes no text.
 */
#include "app/notification_router.h"

#include "app/notifications.h"

namespace vedra {

void RouteNotification(INotificationTarget& target, int code, const std::string& first,
                       const std::string& second) {
  switch (code) {
    case notify::kOpenFunction:
      target.OpenFunction(first, second);
      break;
    case notify::kState:
      if (first == notify::kIconBlack)
        target.ShowStatusIcon(StatusIcon::Black);
      else if (first == notify::kIconColor)
        target.ShowStatusIcon(StatusIcon::Colour);
      else if (first == notify::kImport) {
        // Import empties the tree before rebuilding it; a contact add only rebuilds it.
        target.ClearContactTree();
        target.ReloadContactTree();
      } else if (first == notify::kContactAdd) {
        target.ReloadContactTree();  // after the add-contact form, once that form exists
      }
      break;
    case notify::kLocalMirror:
      target.MirrorToLocalStore(first, second);
      break;
    case notify::kClose:
      target.CloseMainWindow();
      break;
    // kSettings and every unknown code end here and do nothing.
    default:
      break;
  }
}

}  // namespace vedra

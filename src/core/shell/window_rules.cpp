/*
 * Clamps a requested main-window size upward to the kMainWindow minimums; values already above
 * them pass through unchanged.
 */
#include "shell/window_rules.h"

#include "shell/theme.h"

namespace vedra {

WindowSize ApplyResizeRule(int requestedWidth, int requestedHeight) {
  WindowSize out{requestedWidth, requestedHeight};
  if (out.width < kMainWindowWidth) out.width = kMainWindowWidth;
  if (out.height <= kMainWindowHeight - 1) out.height = kMainWindowHeight;
  return out;
}

}  // namespace vedra

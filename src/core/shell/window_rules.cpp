#include "shell/window_rules.h"

#include "shell/theme.h"

namespace vedra {

ResizeOutcome ApplyResizeRule(int requestedWidth, int requestedHeight, int headerWidth,
                              int advertWidth) {
  ResizeOutcome out{requestedWidth, requestedHeight, 0, headerWidth - 4};
  if (out.width < kMainWindowWidth) out.width = kMainWindowWidth;
  if (out.height <= kMainWindowHeight - 1) out.height = kMainWindowHeight;
  out.advertLeft = (out.width - advertWidth) / 2 - 4;
  return out;
}

}  // namespace vedra

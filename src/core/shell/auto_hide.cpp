/*
 * Turns the main window's edge auto-hide into position rules driven by ticks. The watch tick arms
 * reveal when the pointer is over the window. The reveal tick slides a docked window fully in, or
 * arms hide when the pointer is elsewhere. The hide tick pushes it back to a 4-pixel strip.
 * TrayPull and DecideTrayClick handle tray clicks using the same two flags.
 */
#include "shell/auto_hide.h"

namespace vedra {

namespace {
constexpr int kTopReveal = 3;
constexpr int kHideZone = 20;
}  // namespace

DockEdge DockedEdge(const HidePosition& p, int screenWidth) {
  // Top wins over right: a window in the top-right corner counts as docked at the top.
  if (p.top <= kTopReveal) return DockEdge::Top;
  if (p.left + p.width >= screenWidth) return DockEdge::Right;
  return DockEdge::None;
}

void TAutoHide::TriggerTick(bool pointerOverWindow) {
  if (pointerOverWindow) revealOn_ = true;
}

// Each slide runs its 8-pixel steps within one tick and ends on the exact position, so only
// that end position is handed back.
HidePosition TAutoHide::RevealTick(const HidePosition& p, int screenWidth, bool pointerOverWindow) {
  // After TrayPull turns reveal off, the window stays where it is until the watch tick sees the
  // pointer over it again.
  if (!revealOn_) return p;
  const DockEdge edge = DockedEdge(p, screenWidth);
  if (edge == DockEdge::None) return p;
  if (!pointerOverWindow) {
    hideOn_ = true;
    return p;
  }
  hideOn_ = false;
  HidePosition out = p;
  if (edge == DockEdge::Top) {
    out.top = 0;
  } else {
    out.left = screenWidth - p.width;
  }
  return out;
}

HidePosition TAutoHide::HideTick(const HidePosition& p, int screenWidth) const {
  if (!hideOn_) return p;
  HidePosition out = p;
  if (p.top > kHideZone) {
    // Example: screen 1920, width 300, left 1600 gives 1900−1920 = −20, which is not below −20, so
    // the window hides to left 1916.
    if (p.left + p.width - screenWidth < -kHideZone) return p;
    out.left = screenWidth - kAutoHideStrip;
  } else {
    // Leaves the bottom 4 pixels on screen and pulls a window that sticks out on the right fully
    // back inside.
    out.top = kAutoHideStrip - p.height;
    if (p.left + p.width > screenWidth) out.left = screenWidth - p.width;
  }
  return out;
}

HidePosition TAutoHide::TrayPull(const HidePosition& p, int screenWidth) {
  if (!revealOn_) {
    revealOn_ = true;
    return p;
  }
  hideOn_ = false;
  HidePosition out = p;
  if (out.top < 0) out.top = 0;
  // Only a window parked in the right strip is pulled back; a window at any other left position
  // keeps it.
  if (out.left == screenWidth - kAutoHideStrip) out.left = screenWidth - p.width;
  revealOn_ = false;
  return out;
}

TrayClickAction DecideTrayClick(bool shownOnTaskbar, const HidePosition& p, int screenWidth,
                                bool minimized) {
  if (!shownOnTaskbar) return TrayClickAction::Restore;
  const int fromRight = screenWidth - p.left;
  // Example: screen 1920, left 1620, width 300 gives fromRight 300 = width, so the window counts
  // as flush right and gets DockedPull unless it is minimized.
  if (p.top > 0 && fromRight > kAutoHideStrip && (fromRight != p.width || minimized))
    return TrayClickAction::MinimizeAway;
  return TrayClickAction::DockedPull;
}

}  // namespace vedra

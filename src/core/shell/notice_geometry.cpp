/*
 * Plans the notice's slide from where the notification area lies. PlanNoticeSlide picks one of
 * four sides, a start point just off the screen and a 2-pixel step. The caller moves the window by
 * that step each tick until Finished reports true. TaskBarStrip supplies the tray rectangle when
 * the desktop gives none.
 */
#include "shell/notice_geometry.h"

#include <algorithm>

namespace vedra {
namespace {

constexpr int kStep = 2;
constexpr int kGap = 2;
// Sizes come from the screen and the window; bounding them keeps every position the slide can
// reach well inside int.
constexpr int kMaxExtent = 1 << 16;

// Negative sizes become 0.
int Extent(int v) { return std::clamp(v, 0, kMaxExtent); }

}  // namespace

NoticeSlide PlanNoticeSlide(NoticeRect tray, int screenWidth, int screenHeight, int width,
                            int height) {
  NoticeSlide s;
  s.tray = tray;
  s.screenWidth = Extent(screenWidth);
  s.screenHeight = Extent(screenHeight);
  s.width = Extent(width);
  s.height = Extent(height);
  const int halfW = s.screenWidth / 2;
  const int halfH = s.screenHeight / 2;

  // Side 0 needs the tray wholly in the left half and in the top half. A tray in the bottom-left
  // falls through every test and gets side 3.
  if (tray.left < halfW && tray.top < halfH && tray.right < halfW) {
    s.side = 0;
    s.startLeft = -s.width - kGap;
    s.startTop = s.screenHeight - s.height - kGap;
    s.stepX = kStep;
  } else if (tray.left > halfW && tray.top < halfH) {
    s.side = 1;
    // The start lies beyond the right edge by the window's width plus the gap, so the window
    // travels that far before it begins to appear.
    s.startLeft = s.screenWidth + s.width + kGap;
    s.startTop = s.screenHeight - s.height - kGap;
    s.stepX = -kStep;
  } else if (tray.top < halfH) {
    s.side = 2;
    s.startLeft = s.screenWidth - s.width - kGap;
    s.startTop = -s.height - kGap;
    s.stepY = kStep;
  } else {
    s.side = 3;
    s.startLeft = s.screenWidth - s.width - kGap;
    // Side 3 starts with its top exactly at the screen's bottom edge, just out of sight.
    s.startTop = s.screenHeight;
    s.stepY = -kStep;
  }
  return s;
}

bool NoticeSlide::Stopped(int left, int top) const {
  switch (side) {
    case 0:
      // For example, a side-0 slide stops once the window's left edge has moved past the tray's
      // right edge.
      return left > tray.right;
    case 1:
      return left + width < tray.left;
    case 2:
      return top > tray.bottom;
    default:
      return top + height < tray.top;
  }
}

bool NoticeSlide::Finished(int left, int top) const {
  bool entered = false;
  bool farEdge = false;
  switch (side) {
    case 0:
      entered = left >= 0;
      farEdge = left + width >= screenWidth;
      break;
    case 1:
      entered = left + width <= screenWidth;
      farEdge = left <= 0;
      break;
    case 2:
      entered = top >= 0;
      farEdge = top + height >= screenHeight;
      break;
    default:
      entered = top + height <= screenHeight;
      farEdge = top <= 0;
      break;
  }
  // Reaching the far edge ends the slide even if the tray was never passed.
  return (entered && Stopped(left, top)) || farEdge;
}

NoticeRect TaskBarStrip(NoticeRect screen, NoticeRect workArea) {
  const int above = workArea.top - screen.top;
  const int below = screen.bottom - workArea.bottom;
  const int before = workArea.left - screen.left;
  const int after = screen.right - workArea.right;
  const int widest = std::max({above, below, before, after});
  // With no strip at all, a zero-size rectangle at the bottom-right corner has a left edge past
  // half the width and a top past half the height, so PlanNoticeSlide picks side 3.
  if (widest <= 0) return {screen.right, screen.bottom, screen.right, screen.bottom};
  // Ties go to the bottom, then the top, then the sides: the bottom is where task bars usually are.
  if (below == widest) return {screen.left, workArea.bottom, screen.right, screen.bottom};
  if (above == widest) return {screen.left, screen.top, screen.right, workArea.top};
  if (before == widest) return {screen.left, screen.top, workArea.left, screen.bottom};
  return {workArea.right, screen.top, screen.right, screen.bottom};
}

}  // namespace vedra

#include <gtest/gtest.h>

#include <climits>

#include "shell/notice_geometry.h"

using vedra::NoticeRect;
using vedra::NoticeSlide;
using vedra::PlanNoticeSlide;

namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kW = 246;
constexpr int kH = 145;

struct SlideEnd {
  int ticks = -1;
  int left = 0;
  int top = 0;
};

// Runs the slide as the window's timer does: move, then ask whether to stop.
SlideEnd RunSlide(const NoticeSlide& s) {
  SlideEnd end{0, s.startLeft, s.startTop};
  while (end.ticks < 100000) {
    ++end.ticks;
    end.left += s.stepX;
    end.top += s.stepY;
    if (s.Finished(end.left, end.top)) return end;
  }
  return {};
}

struct SlideCase {
  const char* name;
  NoticeRect tray;
  int side, startLeft, startTop, stepX, stepY;
  int ticks, endLeft, endTop;
};

}  // namespace

TEST(NoticeGeometry, SideStartStepAndStopFollowTheNotificationArea) {
  const SlideCase cases[] = {
      // The task-bar strips themselves: each edge gives its own side.
      {"bar at bottom", {0, 738, 1024, 768}, 3, 776, 768, 0, -2, 88, 776, 592},
      {"bar at left", {0, 0, 30, 768}, 0, -248, 621, 2, 0, 140, 32, 621},
      {"bar at top", {0, 0, 1024, 30}, 2, 776, -147, 0, 2, 89, 776, 31},
      {"bar at right", {994, 0, 1024, 768}, 1, 1272, 621, -2, 0, 263, 746, 621},
      // Notification areas at the end of a bar: the order of the tests decides.
      {"tray right on top bar", {900, 0, 1024, 30}, 1, 1272, 621, -2, 0, 310, 652, 621},
      {"tray low on left bar", {0, 700, 30, 768}, 3, 776, 768, 0, -2, 107, 776, 554},
      // Straddling the centre: neither wholly left nor right of it, so from the top.
      {"across the centre", {500, 380, 530, 390}, 2, 776, -147, 0, 2, 269, 776, 391},
      // Exactly on the vertical centre line is not "right of it".
      {"left edge on centre", {512, 0, 600, 30}, 2, 776, -147, 0, 2, 89, 776, 31},
      {"left edge past centre", {513, 0, 600, 30}, 1, 1272, 621, -2, 0, 503, 266, 621},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NoticeSlide s = PlanNoticeSlide(c.tray, kScreenW, kScreenH, kW, kH);
    EXPECT_EQ(s.side, c.side);
    EXPECT_EQ(s.startLeft, c.startLeft);
    EXPECT_EQ(s.startTop, c.startTop);
    EXPECT_EQ(s.stepX, c.stepX);
    EXPECT_EQ(s.stepY, c.stepY);
    const SlideEnd end = RunSlide(s);
    EXPECT_EQ(end.ticks, c.ticks);
    EXPECT_EQ(end.left, c.endLeft);
    EXPECT_EQ(end.top, c.endTop);
    // On a sane rectangle the end is exactly the first position where the table's condition
    // holds.
    EXPECT_TRUE(s.Stopped(end.left, end.top));
    EXPECT_FALSE(s.Stopped(end.left - s.stepX, end.top - s.stepY));
  }
}

TEST(NoticeGeometry, SlideEndsOnScreenWhateverTheRectangle) {
  const SlideCase cases[] = {
      // Bottom edge far below the screen: the condition never holds; stop at the lower edge.
      {"endless downward", {0, 0, 1024, 5000}, 2, 776, -147, 0, 2, 385, 776, 623},
      {"everything", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 2, 776, -147, 0, 2, 385, 776, 623},
      // Beyond the screen (another monitor): the condition holds while the window is still out
      // of sight or half in; it goes on until it is wholly in view.
      {"off to the right", {2000, 0, 2100, 30}, 1, 1272, 621, -2, 0, 247, 778, 621},
      {"off to the left", {-300, 0, -200, 30}, 0, -248, 621, 2, 0, 124, 0, 621},
      {"below the screen", {900, 2000, 1000, 2030}, 3, 776, 768, 0, -2, 73, 776, 622},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NoticeSlide s = PlanNoticeSlide(c.tray, kScreenW, kScreenH, kW, kH);
    EXPECT_EQ(s.side, c.side);
    const SlideEnd end = RunSlide(s);
    EXPECT_EQ(end.ticks, c.ticks);
    EXPECT_EQ(end.left, c.endLeft);
    EXPECT_EQ(end.top, c.endTop);
    EXPECT_GE(end.left, 0);
    EXPECT_LE(end.left + kW, kScreenW);
    EXPECT_GE(end.top, 0);
    EXPECT_LE(end.top + kH, kScreenH);
  }
}

TEST(NoticeGeometry, SlideEndsOnScreensSmallerThanTheWindow) {
  for (int side = 0; side < 4; ++side) {
    const NoticeRect trays[] = {{0, 0, 10, 10}, {150, 0, 200, 10}, {0, 0, 200, 10}, {0, 90, 0, 90}};
    const NoticeSlide s = PlanNoticeSlide(trays[side], 200, 100, kW, kH);
    ASSERT_EQ(s.side, side);
    const SlideEnd end = RunSlide(s);
    EXPECT_GT(end.ticks, 0) << side;
    EXPECT_LE(end.ticks, (200 + 2 * kW + 4) / 2 + 1) << side;
  }
}

TEST(NoticeGeometry, TaskBarStripIsTheWidestGapOrTheCorner) {
  const NoticeRect screen{0, 0, 1024, 768};
  const struct {
    const char* name;
    NoticeRect work;
    NoticeRect strip;
  } cases[] = {
      {"bottom", {0, 0, 1024, 738}, {0, 738, 1024, 768}},
      {"top", {0, 30, 1024, 768}, {0, 0, 1024, 30}},
      {"left", {60, 0, 1024, 768}, {0, 0, 60, 768}},
      {"right", {0, 0, 964, 768}, {964, 0, 1024, 768}},
      {"panels top and left, left wider", {48, 24, 1024, 768}, {0, 0, 48, 768}},
      {"none", {0, 0, 1024, 768}, {1024, 768, 1024, 768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NoticeRect r = vedra::TaskBarStrip(screen, c.work);
    EXPECT_EQ(r.left, c.strip.left);
    EXPECT_EQ(r.top, c.strip.top);
    EXPECT_EQ(r.right, c.strip.right);
    EXPECT_EQ(r.bottom, c.strip.bottom);
  }
  // With no task bar the notice takes the usual way up at the bottom right, wholly in view.
  const NoticeSlide s = PlanNoticeSlide(vedra::TaskBarStrip(screen, screen), 1024, 768, kW, kH);
  EXPECT_EQ(s.side, 3);
  const SlideEnd end = RunSlide(s);
  EXPECT_EQ(end.top + kH, 767);
}

/*
 * Tests the auto-hide rules for a window docked to the top or right edge of a 1024-pixel-wide
 * screen. It covers which edge counts as docked, where a hide tick moves the window, the reveal
 * and hide cycle driven by whether the pointer is over the window, stopped timers, pulling the
 * window out from the tray, and the decision taken on a tray left click. Positions are
 * HidePosition values {left, top, width, height}. A hidden window keeps a 4-pixel strip on screen:
 * top = 4 - height, or left = 1024 - 4.
 */
#include <gtest/gtest.h>

#include "shell/auto_hide.h"

using vedra::DecideTrayClick;
using vedra::DockedEdge;
using vedra::DockEdge;
using vedra::HidePosition;
using vedra::TAutoHide;
using vedra::TrayClickAction;

namespace {

// Only the width is passed to the hide logic; the cases that use 768 as the bottom treat it as
// plain data.
constexpr int kScreenW = 1024;

// One round of the three timers, as the main window runs them.
HidePosition Tick(TAutoHide& a, HidePosition p, bool pointerOver) {
  // Each round runs the trigger, reveal and hide timers in this order. The position RevealTick
  // returns is the one HideTick judges, so a window revealed in a round is not moved back by a
  // stale position.
  a.TriggerTick(pointerOver);
  p = a.RevealTick(p, kScreenW, pointerOver);
  return a.HideTick(p, kScreenW);
}

}  // namespace

TEST(AutoHide, DockedEdges) {
  struct Case {
    const char* name;
    HidePosition p;
    DockEdge edge;
  } cases[] = {
      {"top 3", {300, 3, 260, 545}, DockEdge::Top},
      {"top 4", {300, 4, 260, 545}, DockEdge::None},
      {"hidden above", {300, 4 - 545, 260, 545}, DockEdge::Top},
      {"flush right", {764, 100, 260, 545}, DockEdge::Right},
      {"one short of the right", {763, 100, 260, 545}, DockEdge::None},
      {"hidden right", {1020, 100, 260, 545}, DockEdge::Right},
      {"top-right corner counts as top", {764, 0, 260, 545}, DockEdge::Top},
      {"left edge", {0, 100, 260, 545}, DockEdge::None},
  };
  // Top docking needs top <= 3, and 4 does not count; a window hidden above (top -541) also
  // counts. Right docking needs left + width to reach 1024 (764 + 260); 763 does not, while 1020
  // (hidden) does. When a window touches both edges, Top wins.
  for (const Case& c : cases) EXPECT_EQ(DockedEdge(c.p, kScreenW), c.edge) << c.name;
}

TEST(AutoHide, HideTickPositions) {
  struct Case {
    const char* name;
    HidePosition p;
    HidePosition hidden;
  } cases[] = {
      {"15 below the top hides upward", {300, 15, 260, 545}, {300, 4 - 545, 260, 545}},
      {"20 below the top hides upward", {300, 20, 260, 545}, {300, 4 - 545, 260, 545}},
      {"21 below the top stays", {300, 21, 260, 545}, {300, 21, 260, 545}},
      {"right edge 10 short hides right", {754, 100, 260, 545}, {1020, 100, 260, 545}},
      {"right edge 20 short hides right", {744, 100, 260, 545}, {1020, 100, 260, 545}},
      {"right edge 21 short stays", {743, 100, 260, 545}, {743, 100, 260, 545}},
      {"top-right corner hides up, pulled inside", {800, 10, 260, 545}, {764, 4 - 545, 260, 545}},
      {"left edge never", {0, 100, 260, 545}, {0, 100, 260, 545}},
      {"bottom edge never", {300, 768 - 545, 260, 545}, {300, 768 - 545, 260, 545}},
      {"partly below the bottom never", {300, 700, 260, 545}, {300, 700, 260, 545}},
  };
  // A fresh TAutoHide hides at once. A gap of up to 20 pixels from the top or right edge snaps the
  // window to its hidden spot; 21 leaves it in place. The top-right corner hides upward and pulls
  // left to 764 = 1024 - 260 so it stays on screen. Left and bottom edges never hide.
  for (const Case& c : cases) {
    TAutoHide a;
    EXPECT_EQ(a.HideTick(c.p, kScreenW), c.hidden) << c.name;
  }
}

// Full top cycle: hide, stay hidden, come back flush at top 0 while the pointer is on the strip
// (with the hide timer off), stay out while the pointer stays, then hide again once it leaves.
TEST(AutoHide, TopEdgeCycle) {
  TAutoHide a;
  HidePosition p{300, 15, 260, 545};
  p = Tick(a, p, false);
  EXPECT_EQ(p.top, 4 - 545) << "hides with a 4-pixel strip";
  p = Tick(a, p, false);
  EXPECT_EQ(p.top, 4 - 545) << "stays hidden";
  p = Tick(a, p, true);
  EXPECT_EQ(p.top, 0) << "the pointer on the strip brings it back flush";
  EXPECT_FALSE(a.hideOn());
  p = Tick(a, p, true);
  EXPECT_EQ(p.top, 0) << "stays out while the pointer is over it";
  p = Tick(a, p, false);
  EXPECT_EQ(p.top, 4 - 545) << "hides again once the pointer leaves";
}

// On the right edge the window hides to left 1020, and when revealed it comes back flush at 764,
// not at its old left of 754.
TEST(AutoHide, RightEdgeCycle) {
  TAutoHide a;
  HidePosition p{754, 300, 260, 545};
  p = Tick(a, p, false);
  EXPECT_EQ(p.left, kScreenW - 4);
  p = Tick(a, p, true);
  EXPECT_EQ(p, (HidePosition{764, 300, 260, 545})) << "flush against the right edge";
  p = Tick(a, p, false);
  EXPECT_EQ(p.left, kScreenW - 4);
}

// A window near no docking edge is left where it is, whether or not the pointer is over it.
TEST(AutoHide, APlainWindowUnderThePointerIsNeverMoved) {
  TAutoHide a;
  const HidePosition p{400, 200, 260, 545};
  EXPECT_EQ(Tick(a, p, true), p);
  EXPECT_EQ(Tick(a, p, false), p);
}

TEST(AutoHide, StoppedTimersLeaveTheWindowAlone) {
  TAutoHide a;
  // After Stop, neither RevealTick nor HideTick moves the window.
  a.Stop();
  const HidePosition hidden{300, 4 - 545, 260, 545};
  EXPECT_EQ(a.RevealTick(hidden, kScreenW, true), hidden);
  EXPECT_EQ(a.HideTick({300, 0, 260, 545}, kScreenW), (HidePosition{300, 0, 260, 545}));
  // With the pointer over the window, the trigger timer still turns reveal back on, but hide stays
  // off.
  a.TriggerTick(true);
  EXPECT_TRUE(a.revealOn());
  EXPECT_FALSE(a.hideOn());
}

TEST(AutoHide, TrayPullKeepsTheWindowOutUntilThePointerHasBeenOverIt) {
  struct Case {
    const char* name;
    HidePosition hidden;
    HidePosition pulled;
  } cases[] = {
      {"hidden at the top", {300, 4 - 545, 260, 545}, {300, 0, 260, 545}},
      {"hidden at the right", {1020, 300, 260, 545}, {764, 300, 260, 545}},
  };
  for (const Case& c : cases) {
    TAutoHide a;
    a.Stop();
    // The first tray pull only arms the reveal timer and returns the position unchanged.
    EXPECT_EQ(a.TrayPull(c.hidden, kScreenW), c.hidden) << c.name << ": first click arms";
    EXPECT_TRUE(a.revealOn());
    // The second pull brings the window out flush and turns both timers off.
    HidePosition p = a.TrayPull(c.hidden, kScreenW);
    EXPECT_EQ(p, c.pulled) << c.name;
    EXPECT_FALSE(a.revealOn());
    EXPECT_FALSE(a.hideOn());
    // With both timers off, the window stays out until the pointer has entered it and then left;
    // only then does it hide again.
    p = Tick(a, p, false);
    EXPECT_EQ(p, c.pulled) << c.name << ": the pointer elsewhere does not hide it yet";
    p = Tick(a, p, true);
    p = Tick(a, p, false);
    EXPECT_EQ(p, c.hidden) << c.name << ": entered and left, it hides again";
  }
}

TEST(AutoHide, TrayLeftClickDecision) {
  struct Case {
    const char* name;
    bool onTaskbar;
    HidePosition p;
    bool minimized;
    TrayClickAction action;
  } cases[] = {
      {"in the tray", false, {400, 200, 260, 545}, false, TrayClickAction::Restore},
      {"shown normally", true, {400, 200, 260, 545}, false, TrayClickAction::MinimizeAway},
      {"hidden at the top", true, {400, 4 - 545, 260, 545}, false, TrayClickAction::DockedPull},
      {"flush at the top", true, {400, 0, 260, 545}, false, TrayClickAction::DockedPull},
      {"hidden at the right", true, {1020, 200, 260, 545}, false, TrayClickAction::DockedPull},
      {"flush right", true, {764, 200, 260, 545}, false, TrayClickAction::DockedPull},
      {"flush right but minimised",
       true,
       {764, 200, 260, 545},
       true,
       TrayClickAction::MinimizeAway},
  };
  // Not shown on the task bar gives Restore. Otherwise a window docked or hidden at the top or
  // right gives DockedPull, and any other window gives MinimizeAway. Being minimised overrides the
  // docking.
  for (const Case& c : cases)
    EXPECT_EQ(DecideTrayClick(c.onTaskbar, c.p, kScreenW, c.minimized), c.action) << c.name;
}

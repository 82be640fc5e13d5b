/*
 * Tests TMagnetic, which glues windows that touch their parent and snaps windows being moved or
 * sized to nearby edges. It runs against FakeDesktop, a scripted desktop whose windows are plain
 * rectangles. Each window is registered with AddWindow, which hands back a callback, and the tests
 * drive the magnet only through that callback. They send EnterSizeMove, then Moving or Sizing
 * proposals, then ExitSizeMove, in the order a desktop would. The magnet reads window state and
 * the pointer from the desktop, and it moves carried windows through MoveWindows, whose calls the
 * fake records as batches.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "shell/magnetic.h"

using vedra::IMagnetDesktop;
using vedra::MagnetCallback;
using vedra::MagnetMessage;
using vedra::MagnetPoint;
using vedra::MagnetRect;
using vedra::SizingEdge;
using vedra::TMagnetic;
using vedra::Touching;
using vedra::WindowHandle;
using Kind = MagnetMessage::Kind;

namespace {

// A desktop of 1024 × 768 whose work area leaves a 32-pixel panel at the bottom.
class FakeDesktop : public IMagnetDesktop {
 public:
  // One window as the magnet sees it; a window is visible and not maximised unless a test sets
  // otherwise.
  struct Window {
    MagnetRect rect;
    bool visible = true;
    bool maximized = false;
  };
  // Keyed by handle; IsWindow answers from this map, and the other queries use at(), so asking
  // them about an unknown handle throws.
  std::map<WindowHandle, Window> windows;
  MagnetPoint cursor;
  // Each MoveWindows call is appended whole, so a test can count how many batches one drag
  // produced.
  std::vector<std::vector<Move>> batches;

  bool IsWindow(WindowHandle w) const override { return windows.count(w) != 0; }
  bool IsVisible(WindowHandle w) const override { return windows.at(w).visible; }
  bool IsMaximized(WindowHandle w) const override { return windows.at(w).maximized; }
  MagnetRect WindowRect(WindowHandle w) const override { return windows.at(w).rect; }
  // Fixed work area: the full 1024 width, with the bottom at 736 so that the panel's 32 rows lie
  // outside it.
  MagnetRect WorkArea() const override { return {0, 0, 1024, 736}; }
  MagnetPoint Cursor() const override { return cursor; }
  void MoveWindows(const std::vector<Move>& moves) override {
    batches.push_back(moves);
    for (const Move& m : moves) {
      MagnetRect& r = windows.at(m.window).rect;
      // Only the new top-left is applied and the size is kept, e.g. {38,100,726,400} moved to left
      // -2 becomes {-2,100,686,400}.
      r = r.Shifted(m.left - r.left, m.top - r.top);
    }
  }
};

constexpr WindowHandle kMain = 1, kFuncA = 2, kFuncB = 3, kOther = 4;

MagnetMessage Msg(Kind kind, bool flag = false) {
  MagnetMessage m;
  m.kind = kind;
  // Both flags get the same value, so one helper serves PositionChanged (showOrHide) and
  // SystemCommand (minimizeOrRestore) alike.
  m.showOrHide = m.minimizeOrRestore = flag;
  return m;
}
// Builds a Moving or Sizing message that carries the proposed rectangle and the edge being
// dragged.
MagnetMessage Proposal(Kind kind, SizingEdge edge, MagnetRect rect) {
  MagnetMessage m;
  m.kind = kind;
  m.edge = edge;
  m.rect = rect;
  return m;
}

// Converts width and height to right and bottom, e.g. Rect(726, 100, 260, 545) is {726, 100, 986,
// 645}.
MagnetRect Rect(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

// The main window at the right of centre and a function window 688 wide; snap distance 15 as
// the main window sets it once shown.
class MagnetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main window spans x 726 to 986 and y 100 to 645; tests that register it pass this
    // rectangle or overwrite it.
    desktop.windows[kMain] = {Rect(726, 100, 260, 545)};
    magnet.SetSnapDistance(15);
  }
  // Registers w at r and keeps the callback AddWindow hands back, so Send can address messages to
  // w.
  void Add(WindowHandle w, MagnetRect r, WindowHandle parent) {
    desktop.windows[w] = {r};
    MagnetCallback cb;
    ASSERT_TRUE(magnet.AddWindow(w, parent, cb));
    callbacks[w] = cb;
  }
  // Passes a copy of m through w's callback and returns it edited, with rect and result holding
  // the magnet's answer. Every message must be accepted, and Moving and Sizing must also be marked
  // handled.
  MagnetMessage Send(WindowHandle w, MagnetMessage m) {
    bool handled = false;
    EXPECT_TRUE(callbacks.at(w)(w, m, handled));
    if (m.kind == Kind::Sizing || m.kind == Kind::Moving) {
      EXPECT_TRUE(handled);
    }
    return m;
  }
  // A drag of `w` by the pointer from `from` to `to`, as the desktop reports it; the window
  // takes the rectangle the magnet decides.
  MagnetRect Drag(WindowHandle w, MagnetPoint from, MagnetPoint to) {
    desktop.cursor = from;
    Send(w, Msg(Kind::EnterSizeMove));
    desktop.cursor = to;
    // The proposal lies 3 pixels right of and 2 above where the pointer's movement puts the
    // window. A result that matches the pointer therefore shows the magnet works from the cursor,
    // not from the proposal.
    MagnetRect proposed = desktop.windows[w].rect.Shifted(to.x - from.x + 3, to.y - from.y - 2);
    MagnetMessage m = Send(w, Proposal(Kind::Moving, SizingEdge::Left, proposed));
    // The fake desktop never applies proposals itself, so the magnet's answer is written back here
    // before ExitSizeMove.
    desktop.windows[w].rect = m.rect;
    Send(w, Msg(Kind::ExitSizeMove));
    return m.rect;
  }

  // Declared before magnet so it is built first and destroyed last; magnet is constructed from it
  // and moves windows in it.
  FakeDesktop desktop;
  TMagnetic magnet{desktop};
  std::map<WindowHandle, MagnetCallback> callbacks;
};

}  // namespace

// Touching treats edges as closed ranges. A shared edge line counts when the spans on the other
// axis meet, even at a single corner. A one-pixel gap does not count, and overlap counts only when
// both share an edge line, such as the same left edge.
TEST(MagnetTouching, SharedEdgeWithoutGapOrOverlap) {
  const MagnetRect a = Rect(100, 100, 100, 100);
  struct Case {
    const char* name;
    MagnetRect b;
    bool touching;
  } cases[] = {
      {"left of it, edge to edge", Rect(0, 120, 100, 50), true},
      {"right of it, edge to edge", Rect(200, 50, 40, 300), true},
      {"above, edge to edge", Rect(150, 40, 10, 60), true},
      {"below, sharing only a corner", Rect(200, 200, 10, 10), true},
      {"one pixel gap to the left", Rect(0, 120, 99, 50), false},
      {"one pixel gap below", Rect(100, 201, 100, 10), false},
      {"beside but far below", Rect(200, 400, 40, 40), false},
      {"overlapping, same left edge", Rect(100, 150, 50, 100), true},
      {"overlapping, no common edge line", Rect(120, 120, 50, 50), false},
      {"the same rectangle", Rect(100, 100, 100, 100), true},
  };
  // Each case is checked both ways round, so Touching must be symmetric.
  for (const Case& c : cases) {
    EXPECT_EQ(Touching(a, c.b), c.touching) << c.name;
    EXPECT_EQ(Touching(c.b, a), c.touching) << c.name << " (swapped)";
  }
}

// AddWindow refuses a handle already registered, a handle the desktop does not know and a parent
// it does not know, each time leaving the entries unchanged; a window given itself as parent is
// stored with no parent.
TEST_F(MagnetFixture, RegistrationRules) {
  MagnetCallback cb;
  ASSERT_TRUE(magnet.AddWindow(kMain, kMain, cb));  // itself as parent: independent
  ASSERT_TRUE(cb);
  EXPECT_EQ(magnet.entries()[0].parent, vedra::kNoWindow);
  MagnetCallback again = [](WindowHandle, MagnetMessage&, bool&) { return true; };
  EXPECT_FALSE(magnet.AddWindow(kMain, vedra::kNoWindow, again)) << "registered twice";
  EXPECT_FALSE(again) << "a refused registration hands back no callback";
  EXPECT_FALSE(magnet.AddWindow(99, vedra::kNoWindow, again)) << "not a window";
  // A's right edge is placed at 726, the main window's left edge, so A is glued as soon as it is
  // registered.
  desktop.windows[kFuncA] = {Rect(38, 100, 688, 545)};
  EXPECT_FALSE(magnet.AddWindow(kFuncA, 77, again)) << "parent not a window";
  EXPECT_TRUE(magnet.entries().size() == 1);
  EXPECT_TRUE(magnet.AddWindow(kFuncA, kMain, again));
  EXPECT_TRUE(magnet.IsGlued(kFuncA)) << "touches the main window's left edge";

  // RemoveWindow reports how many entries it dropped: 1 the first time, 0 once the handle is gone.
  EXPECT_EQ(magnet.RemoveWindow(kMain), 1);
  EXPECT_EQ(magnet.RemoveWindow(kMain), 0);
  ASSERT_EQ(magnet.entries().size(), 1u);
  EXPECT_EQ(magnet.entries()[0].parent, vedra::kNoWindow) << "orphans become independent";
  EXPECT_FALSE(magnet.IsGlued(kFuncA));
}

// The callback is still called after its TMagnetic is destroyed; it then returns false and clears
// handled, which starts out true here so that the clearing shows.
TEST_F(MagnetFixture, CallbackOutlivingTheMagnetReportsItGone) {
  MagnetCallback cb;
  {
    TMagnetic shortLived(desktop);
    ASSERT_TRUE(shortLived.AddWindow(kMain, vedra::kNoWindow, cb));
  }
  MagnetMessage m = Msg(Kind::Moving);
  bool handled = true;
  EXPECT_FALSE(cb(kMain, m, handled));
  EXPECT_FALSE(handled);
}

// Glue spreads from a parent through siblings that touch a glued window. B touches only A and A
// touches the main window, so both are glued. kOther meets B along y 320 but has no parent, so it
// stays free.
TEST_F(MagnetFixture, GlueFollowsChainsOfSiblingsOnly) {
  Add(kMain, desktop.windows[kMain].rect, vedra::kNoWindow);
  Add(kFuncA, Rect(38, 100, 688, 300), kMain);          // touches the main window
  Add(kFuncB, Rect(0, 120, 38, 200), kMain);            // left of A, touches A only
  Add(kOther, Rect(0, 320, 38, 50), vedra::kNoWindow);  // touches B, but independent
  EXPECT_TRUE(magnet.IsGlued(kFuncA));
  EXPECT_TRUE(magnet.IsGlued(kFuncB));
  EXPECT_FALSE(magnet.IsGlued(kOther));

  // Hiding A breaks the chain once the magnet hears of it.
  desktop.windows[kFuncA].visible = false;
  Send(kFuncA, Msg(Kind::PositionChanged, /*showOrHide=*/false));
  EXPECT_TRUE(magnet.IsGlued(kFuncA)) << "a plain position change recomputes nothing";
  // With showOrHide set, the magnet recomputes and sees A hidden; B loses its glue too, because
  // its only link to the main window ran through A.
  Send(kFuncA, Msg(Kind::PositionChanged, /*showOrHide=*/true));
  EXPECT_FALSE(magnet.IsGlued(kFuncA));
  EXPECT_FALSE(magnet.IsGlued(kFuncB));

  desktop.windows[kFuncA].visible = true;
  Send(kMain, Msg(Kind::SystemCommand, /*minimizeOrRestore=*/false));
  EXPECT_FALSE(magnet.IsGlued(kFuncA)) << "only minimise and restore recompute";
  // A minimise-or-restore system command recomputes with A visible again, and that restores the
  // chain.
  Send(kMain, Msg(Kind::SystemCommand, /*minimizeOrRestore=*/true));
  EXPECT_TRUE(magnet.IsGlued(kFuncB));
}

// A move that leaves A's right edge 14 short of the main window's left edge, or 14 past it, pulls
// A's left edge to 726 - 688 = 38. At exactly 15 nothing snaps, so the distance must be below 15.
TEST_F(MagnetFixture, DraggingAFunctionWindowSnapsWithinTheDistance) {
  Add(kMain, desktop.windows[kMain].rect, vedra::kNoWindow);
  struct Case {
    const char* name;
    int gap;  // between the function window's right edge and the main window's left edge
    int left;
    bool glued;
  } cases[] = {
      {"14 pixels away", 14, 726 - 688, true},
      {"14 pixels overlapping", -14, 726 - 688, true},
      {"15 pixels away", 15, 726 - 688 - 15, false},
  };
  for (const Case& c : cases) {
    Add(kFuncA, Rect(0, 300, 688, 300), kMain);
    EXPECT_FALSE(magnet.IsGlued(kFuncA)) << c.name;
    // The pointer moves dx, e.g. gap 14 gives dx 24: A's right edge goes from 688 to 712, 14 short
    // of 726.
    const int dx = 726 - 688 - c.gap;
    MagnetRect r = Drag(kFuncA, {50, 310}, {50 + dx, 310});
    EXPECT_EQ(r.left, c.left) << c.name;
    EXPECT_EQ(r.top, 300) << c.name << ": follows the pointer, not the proposal";
    EXPECT_EQ(magnet.IsGlued(kFuncA), c.glued) << c.name;
    // Removed so the next case registers A afresh at its starting place, unglued.
    magnet.RemoveWindow(kFuncA);
  }
}

TEST_F(MagnetFixture, DraggingTheMainWindowCarriesGluedWindowsAlong) {
  Add(kMain, Rect(726, 100, 260, 545), vedra::kNoWindow);
  Add(kFuncA, Rect(38, 100, 688, 300), kMain);
  Add(kFuncB, Rect(38, 400, 688, 200), kMain);
  Add(kOther, Rect(0, 0, 30, 30), vedra::kNoWindow);
  // The pointer moves 40 left and 40 down. The main window follows it exactly, and glued A and B
  // go from left 38 to -2 and down 40. The unparented kOther stays put.
  MagnetRect r = Drag(kMain, {800, 110}, {760, 150});
  EXPECT_EQ(r, Rect(686, 140, 260, 545));
  ASSERT_EQ(desktop.batches.size(), 1u) << "one batch for all carried windows";
  EXPECT_EQ(desktop.windows[kFuncA].rect, Rect(-2, 140, 688, 300));
  EXPECT_EQ(desktop.windows[kFuncB].rect, Rect(-2, 440, 688, 200));
  EXPECT_EQ(desktop.windows[kOther].rect, Rect(0, 0, 30, 30));
}

TEST_F(MagnetFixture, CarriedWindowsSnapTheWholeGroupToOtherWindowsOnly) {
  Add(kMain, Rect(726, 100, 260, 545), vedra::kNoWindow);
  Add(kFuncA, Rect(38, 100, 688, 300), kMain);
  // Dragged 30 to the left, A's left edge would be 8 pixels from the screen's left edge: the
  // work area attracts only the dragged window itself, so nothing snaps.
  Add(kOther, Rect(0, 600, 30, 30), vedra::kNoWindow);
  // The main window and A follow the pointer 30 left, main from 726 to 696 and A from 38 to 8.
  // kOther spans y 600 to 630, below A's 100 to 400, so it offers no edge.
  EXPECT_EQ(Drag(kMain, {800, 110}, {770, 110}).left, 696);
  EXPECT_EQ(desktop.windows[kFuncA].rect.left, 8);

  // Level with another window's left edge, A pulls the whole group 8 further left.
  desktop.windows[kMain].rect = Rect(726, 100, 260, 545);
  desktop.windows[kFuncA].rect = Rect(38, 100, 688, 300);
  desktop.windows[kOther].rect = Rect(0, 200, 30, 30);
  Send(kMain, Msg(Kind::MenuCommand));
  ASSERT_TRUE(magnet.IsGlued(kFuncA));
  // kOther now spans y 200 to 230, within A's height. A's left edge at 8 is 8 from kOther's left
  // edge at 0, so the whole group moves 8 further: main from 696 to 688 and A to 0.
  EXPECT_EQ(Drag(kMain, {800, 110}, {770, 110}).left, 688);
  EXPECT_EQ(desktop.windows[kFuncA].rect, Rect(0, 100, 688, 300));
}

// Moving snaps an edge of the dragged window to the matching work-area edge when it ends within 14
// of it, from either side; here the main window is 260 by 345.
TEST_F(MagnetFixture, MovingSnapsToTheWorkAreaEdges) {
  Add(kMain, Rect(500, 300, 260, 545 - 200), vedra::kNoWindow);
  struct Case {
    const char* name;
    MagnetPoint to;
    MagnetRect expected;
  } cases[] = {
      {"top edge within 14", {600, 314 - 300 + 10}, Rect(500, 0, 260, 345)},
      {"right edge within 14", {600 + 1024 - 760 - 14, 310}, Rect(764, 300, 260, 345)},
      {"bottom edge of the work area", {600, 310 + 736 - 645 + 9}, Rect(500, 391, 260, 345)},
      {"15 pixels from the left edge", {600 - 485, 310}, Rect(15, 300, 260, 345)},
  };
  for (const Case& c : cases) {
    desktop.windows[kMain].rect = Rect(500, 300, 260, 345);
    // E.g. the bottom case: the pointer moves down 100, so the bottom would be 745, 9 past the
    // work area's 736. It snaps to 736 and the top to 391. The left case ends exactly 15 away and
    // stays at 15.
    EXPECT_EQ(Drag(kMain, {600, 310}, c.to), c.expected) << c.name;
  }
}

// While sizing, only the dragged edges snap, to work-area edges and to the edges of other windows
// within 14; the rest of the proposal comes back as given.
TEST_F(MagnetFixture, SizingSnapsOnlyTheDraggedEdges) {
  Add(kMain, Rect(700, 100, 260, 545), vedra::kNoWindow);
  Add(kFuncA, Rect(12, 100, 688, 300), kMain);
  struct Case {
    const char* name;
    SizingEdge edge;
    MagnetRect proposed;
    MagnetRect expected;
  } cases[] = {
      {"right edge 14 short of the work area",
       SizingEdge::Right,
       {700, 100, 1010, 645},
       {700, 100, 1024, 645}},
      {"right edge 15 short", SizingEdge::Right, {700, 100, 1009, 645}, {700, 100, 1009, 645}},
      {"bottom-right to both work-area edges",
       SizingEdge::BottomRight,
       {700, 100, 1020, 740},
       {700, 100, 1024, 736}},
      {"top edge to the function window's top",
       SizingEdge::Top,
       {700, 110, 960, 645},
       {700, 100, 960, 645}},
      {"left edge is not moved by a right-edge drag",
       SizingEdge::Right,
       {705, 100, 900, 645},
       {705, 100, 900, 645}},
      {"left edge to the function window's right",
       SizingEdge::Left,
       {690, 100, 960, 645},
       {700, 100, 960, 645}},
  };
  // One EnterSizeMove starts a single sizing session for all proposals below.
  Send(kMain, Msg(Kind::EnterSizeMove));
  for (const Case& c : cases) {
    // E.g. the Top case: 110 is 10 below A's top at 100, so the top becomes 100. The Left case's
    // 690 is 10 from A's right edge at 700, so it becomes 700. Every proposal answers with result
    // 1.
    MagnetMessage m = Send(kMain, Proposal(Kind::Sizing, c.edge, c.proposed));
    EXPECT_EQ(m.rect, c.expected) << c.name;
    EXPECT_EQ(m.result, 1) << c.name;
  }
}

// A has no parent yet still attracts a sized edge: its right edge at 400 pulls the left edge
// proposed at 405. Once A is hidden, or moved to y 700 to 730 below the main window's 100 to 645,
// the proposal stands.
TEST_F(MagnetFixture, SizingIgnoresHiddenWindowsAndFarAwayOnes) {
  Add(kMain, Rect(700, 100, 260, 545), vedra::kNoWindow);
  Add(kFuncA, Rect(100, 100, 300, 300), vedra::kNoWindow);
  // A's right edge at 400, main's proposed left at 405: snaps while A is visible and level.
  Send(kMain, Msg(Kind::EnterSizeMove));
  MagnetMessage m = Send(kMain, Proposal(Kind::Sizing, SizingEdge::Left, {405, 100, 960, 645}));
  EXPECT_EQ(m.rect.left, 400);
  desktop.windows[kFuncA].visible = false;
  m = Send(kMain, Proposal(Kind::Sizing, SizingEdge::Left, {405, 100, 960, 645}));
  EXPECT_EQ(m.rect.left, 405);
  desktop.windows[kFuncA] = {Rect(100, 700, 300, 30)};  // visible, but far below
  Send(kMain, Msg(Kind::EnterSizeMove));
  m = Send(kMain, Proposal(Kind::Sizing, SizingEdge::Left, {405, 100, 960, 645}));
  EXPECT_EQ(m.rect.left, 405);
}

TEST_F(MagnetFixture, MaximizedWindowsCountAsTheWorkArea) {
  Add(kMain, Rect(500, 100, 260, 545), vedra::kNoWindow);
  Add(kFuncA, Rect(0, 0, 100, 100), vedra::kNoWindow);
  // The main window's left edge 8 pixels right of A's right edge snaps to it, unless A is
  // maximised: then A counts as the work area, whose edges are far away.
  EXPECT_EQ(Drag(kMain, {600, 110}, {208, 110}).left, 100);
  desktop.windows[kMain].rect = Rect(500, 100, 260, 545);
  desktop.windows[kFuncA].maximized = true;
  // Maximised, A offers only the work area's edges; the left one at 0 is 108 away, so the
  // pointer's place stands.
  EXPECT_EQ(Drag(kMain, {600, 110}, {208, 110}).left, 108);
}

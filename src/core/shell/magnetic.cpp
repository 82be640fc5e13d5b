/*
 * Implements the window magnet. entries_ holds the registered windows, and the parallel rects_
 * keeps the work area in slot 0, so the entry at 1-based index i from IndexOf owns rects_[i].
 * RecomputeGlue refreshes rectangles and glue flags after registration changes, show or hide,
 * minimise or restore, menu commands and the end of a move. EnterSizeMove snapshots rectangles and
 * the cursor; Sizing and Moving then snap against that snapshot, and Moving also carries the glued
 * children along. Callbacks reach the magnet only through a weak pointer to self_, which the
 * destructor nulls.
 */
#include "shell/magnetic.h"

#include <algorithm>
#include <cstdlib>

namespace vedra {

// For example, with a={0,0,100,100} and b={100,0,200,50}, the union width 200 is not more than
// 100+100, and a.right equals b.left, so they touch. With b={101,0,201,50} the union width is 201
// against a combined width of 200, which is a gap, so false.
bool Touching(const MagnetRect& a, const MagnetRect& b) {
  const int unionWidth = std::max(a.right, b.right) - std::min(a.left, b.left);
  const int unionHeight = std::max(a.bottom, b.bottom) - std::min(a.top, b.top);
  if (a.width() + b.width() < unionWidth || a.height() + b.height() < unionHeight) return false;
  return b.left == a.left || a.left == b.right || b.left == a.right || a.right == b.right ||
         a.top == b.top || a.top == b.bottom || a.bottom == b.top || a.bottom == b.bottom;
}

// rects_ starts with one element so that slot 0 is reserved for the work area before any window is
// added.
TMagnetic::TMagnetic(IMagnetDesktop& desktop)
    : desktop_(desktop), rects_(1), self_(std::make_shared<TMagnetic*>(this)) {}

TMagnetic::~TMagnetic() {
  *self_ = nullptr;
  entries_.clear();
  rects_.clear();
}

int TMagnetic::IndexOf(WindowHandle w) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].window == w) return static_cast<int>(i) + 1;
  return 0;
}

bool TMagnetic::Visible(std::size_t index) const {
  return desktop_.IsVisible(entries_[index - 1].window);
}

bool TMagnetic::IsGlued(WindowHandle window) const {
  const int i = IndexOf(window);
  return i != 0 && entries_[i - 1].glued;
}

bool TMagnetic::AddWindow(WindowHandle window, WindowHandle parent, MagnetCallback& callback) {
  // Cleared first, so every failure path hands back an empty callback.
  callback = nullptr;
  if (window == kNoWindow || IndexOf(window) != 0 || !desktop_.IsWindow(window)) return false;
  // A window named as its own parent is registered as independent.
  if (parent == window) parent = kNoWindow;
  // The parent only has to be a live window, not a registered one; RecomputeGlue then finds no
  // rectangle for it and leaves the child unglued.
  if (parent != kNoWindow && !desktop_.IsWindow(parent)) return false;
  entries_.push_back({window, parent, false});
  rects_.push_back(desktop_.WindowRect(window));
  RecomputeGlue();
  callback = [weak = std::weak_ptr<TMagnetic*>(self_)](WindowHandle w, MagnetMessage& m,
                                                       bool& handled) {
    handled = false;
    const auto self = weak.lock();
    // Returning false tells the window that the magnet is gone; handled stays false, so default
    // handling runs.
    if (!self || !*self) return false;
    (*self)->HandleMessage(w, m, handled);
    return true;
  };
  return true;
}

int TMagnetic::RemoveWindow(WindowHandle window) {
  const int i = IndexOf(window);
  if (i == 0) return 0;
  entries_.erase(entries_.begin() + (i - 1));
  // rects_ is offset by one from entries_ because of the work-area slot.
  rects_.erase(rects_.begin() + i);
  for (Entry& e : entries_)
    if (e.parent == window) e.parent = kNoWindow;
  RecomputeGlue();
  return 1;
}

void TMagnetic::RecomputeGlue() {
  const std::size_t n = entries_.size();
  // Slot 0 is unused so the flags share the 1-based indices of rects_.
  std::vector<bool> visible(n + 1, false);
  for (std::size_t i = 1; i <= n; ++i) {
    rects_[i] = desktop_.WindowRect(entries_[i - 1].window);
    entries_[i - 1].glued = false;
    visible[i] = Visible(i);
  }
  for (std::size_t i = 1; i <= n; ++i) {
    Entry& e = entries_[i - 1];
    if (!visible[i] || e.parent == kNoWindow) continue;
    // A parent that is not registered has no rectangle here: nothing to touch.
    if (const int p = IndexOf(e.parent); p != 0) e.glued = Touching(rects_[p], rects_[i]);
  }
  // A window touching a glued sibling is glued as well; each round reaches one step further.
  for (std::size_t round = 0; round < n; ++round)
    for (std::size_t j = 1; j <= n; ++j) {
      if (!visible[j] || !entries_[j - 1].glued) continue;
      for (std::size_t k = 1; k <= n; ++k) {
        Entry& other = entries_[k - 1];
        // Glue spreads only among windows with the same parent, and a window that is already glued
        // is never re-tested, so no flag is cleared during the spreading rounds.
        if (k == j || !visible[k] || other.glued || other.parent != entries_[j - 1].parent)
          continue;
        other.glued = Touching(rects_[j], rects_[k]);
      }
    }
}

void TMagnetic::HandleMessage(WindowHandle window, MagnetMessage& m, bool& handled) {
  handled = false;
  const int index = IndexOf(window);
  if (index == 0) return;
  switch (m.kind) {
    case MagnetMessage::Kind::PositionChanged:
      // Plain position changes do not recompute; only a change that shows or hides the window
      // does.
      if (m.showOrHide) RecomputeGlue();
      break;
    case MagnetMessage::Kind::MenuCommand:
    case MagnetMessage::Kind::ExitSizeMove:
      RecomputeGlue();
      break;
    case MagnetMessage::Kind::SystemCommand:
      if (m.minimizeOrRestore) RecomputeGlue();
      break;
    case MagnetMessage::Kind::EnterSizeMove:
      EnterSizeMove(index);
      break;
    case MagnetMessage::Kind::Sizing:
      Sizing(index, m.edge, m.rect);
      // The rectangle has been decided here, so the default handling is skipped and result 1 is
      // reported.
      handled = true;
      m.result = 1;
      break;
    case MagnetMessage::Kind::Moving:
      Moving(index, m.rect);
      handled = true;
      m.result = 1;
      break;
  }
}

void TMagnetic::EnterSizeMove(int index) {
  // Snapshot taken once per move or resize; a maximised window counts as covering the whole work
  // area.
  rects_[0] = desktop_.WorkArea();
  for (std::size_t i = 1; i <= entries_.size(); ++i) {
    const WindowHandle w = entries_[i - 1].window;
    rects_[i] = desktop_.IsMaximized(w) ? rects_[0] : desktop_.WindowRect(w);
  }
  startRect_ = rects_[index];
  startCursor_ = desktop_.Cursor();
  lastCursor_ = startCursor_;
  currentCursor_ = startCursor_;
  // The offset from the cursor to the window's top-left corner. For example, with left 100 and
  // cursor x 130 the offset is -30, so a cursor later at x 200 places the window's left edge at
  // 170.
  grab_ = {startRect_.left - startCursor_.x, startRect_.top - startCursor_.y};
}

void TMagnetic::Sizing(int index, SizingEdge e, MagnetRect& r) const {
  // Every test uses the unchanged proposal p, so an earlier snap does not shift later comparisons;
  // where several targets match, the last one wins.
  const MagnetRect p = r;
  const int d = snap_;
  const bool left =
      e == SizingEdge::Left || e == SizingEdge::TopLeft || e == SizingEdge::BottomLeft;
  const bool right =
      e == SizingEdge::Right || e == SizingEdge::TopRight || e == SizingEdge::BottomRight;
  const bool top = e == SizingEdge::Top || e == SizingEdge::TopLeft || e == SizingEdge::TopRight;
  const bool bottom =
      e == SizingEdge::Bottom || e == SizingEdge::BottomLeft || e == SizingEdge::BottomRight;
  for (std::size_t t = 0; t <= entries_.size(); ++t) {
    // The work area (t == 0) is always a target even though it has no visibility; the window
    // itself is skipped.
    if (t == static_cast<std::size_t>(index) || (t != 0 && !Visible(t))) continue;
    const MagnetRect& T = rects_[t];
    // Left and right edges snap only when the vertical extents overlap or come within d; the same
    // rule applies crosswise for the top and bottom edges.
    if (r.top < T.bottom + d && T.top - d < r.bottom) {
      if (left) {
        if (std::abs(p.left - T.left) < d) r.left = T.left;
        if (std::abs(p.left - T.right) < d) r.left = T.right;
      }
      if (right) {
        if (std::abs(p.right - T.left) < d) r.right = T.left;
        if (std::abs(p.right - T.right) < d) r.right = T.right;
      }
    }
    if (r.left < T.right + d && T.left - d < r.right) {
      if (top) {
        if (std::abs(p.top - T.top) < d) r.top = T.top;
        if (std::abs(p.top - T.bottom) < d) r.top = T.bottom;
      }
      if (bottom) {
        if (std::abs(p.bottom - T.top) < d) r.bottom = T.top;
        if (std::abs(p.bottom - T.bottom) < d) r.bottom = T.bottom;
      }
    }
  }
}

// dx and dy are changed only when an edge is within d, so earlier results survive targets that do
// not match, and later matches overwrite earlier ones.
void TMagnetic::SnapAgainst(const MagnetRect& m, const MagnetRect& t, int& dx, int& dy) const {
  const int d = snap_;
  if (m.top < t.bottom + d && t.top - d < m.bottom) {
    if (std::abs(m.left - t.left) < d) dx = t.left - m.left;
    if (std::abs(m.left - t.right) < d) dx = t.right - m.left;
    if (std::abs(m.right - t.left) < d) dx = t.left - m.right;
    if (std::abs(m.right - t.right) < d) dx = t.right - m.right;
  }
  if (m.left < t.right + d && t.left - d < m.right) {
    if (std::abs(m.top - t.top) < d) dy = t.top - m.top;
    if (std::abs(m.top - t.bottom) < d) dy = t.bottom - m.top;
    if (std::abs(m.bottom - t.top) < d) dy = t.top - m.bottom;
    if (std::abs(m.bottom - t.bottom) < d) dy = t.bottom - m.bottom;
  }
}

void TMagnetic::Moving(int index, MagnetRect& rect) {
  const WindowHandle w = entries_[index - 1].window;
  auto gluedTo = [&](std::size_t i) {
    const Entry& e = entries_[i - 1];
    return e.glued && e.parent == w;
  };
  currentCursor_ = desktop_.Cursor();
  // The position comes from the cursor and the grab offset, not from the proposed rectangle, so it
  // depends on EnterSizeMove having run for this move.
  const int left = currentCursor_.x + grab_.x;
  const int top = currentCursor_.y + grab_.y;
  MagnetRect m{left, top, left + rect.width(), top + rect.height()};

  int dx = 0;
  int dy = 0;
  for (std::size_t t = 0; t <= entries_.size(); ++t) {
    // Glued children are not targets, since they move together with the window.
    if (t != 0 && (t == static_cast<std::size_t>(index) || !Visible(t) || gluedTo(t))) continue;
    SnapAgainst(m, rects_[t], dx, dy);
  }
  // Cursor travel since the move began; it predicts where each glued child is heading, so a
  // child's snap against a non-glued window can shift the whole group.
  const int cx = currentCursor_.x - startCursor_.x;
  const int cy = currentCursor_.y - startCursor_.y;
  for (std::size_t g = 1; g <= entries_.size(); ++g) {
    if (!Visible(g) || !gluedTo(g)) continue;
    const MagnetRect G = rects_[g].Shifted(cx, cy);
    for (std::size_t h = 1; h <= entries_.size(); ++h) {
      if (h == g || h == static_cast<std::size_t>(index) || !Visible(h) || entries_[h - 1].glued)
        continue;
      SnapAgainst(G, rects_[h], dx, dy);
    }
  }
  m = m.Shifted(dx, dy);

  std::vector<IMagnetDesktop::Move> moves;
  for (std::size_t g = 1; g <= entries_.size(); ++g) {
    if (!Visible(g) || !gluedTo(g)) continue;
    // Each child moves by the same offset as the snapped window's top-left corner from its start,
    // which keeps the group's layout intact.
    const MagnetRect moved = rects_[g].Shifted(m.left - startRect_.left, m.top - startRect_.top);
    moves.push_back({entries_[g - 1].window, moved.left, moved.top});
  }
  if (!moves.empty()) desktop_.MoveWindows(moves);
  lastCursor_ = currentCursor_;
  // The size stays that of the proposal; only the position is replaced.
  rect = m;
}

}  // namespace vedra

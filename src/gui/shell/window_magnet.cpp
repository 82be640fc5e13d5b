/*
 * Connects Qt top-level widgets to TMagnetic so that windows snap and stay glued to each other.
 * The event filter watches each registered window's showing, hiding, minimising, moves and
 * resizes. It separates the program's own changes from the window manager's confirmations and from
 * the user's, and turns the user's drags into MagnetMessages sent through the callback that
 * TMagnetic gave for that window. A drag starts either when a move or resize arrives while a
 * pointer button is held, after which a timer polls for the release, or all at once when an
 * unasked-for move or resize arrives once the window has been left alone. EndDrag applies the
 * snapped rectangle, and TMagnetic reads and moves windows back through the IMagnetDesktop methods
 * at the end of the file.
 */
#include "shell/window_magnet.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "shell/desktop_pointer.h"

namespace vedra {

namespace {

// While a drag is under way, PollRelease checks this often whether the pointer button is still
// held.
constexpr int kReleasePollMs = 15;
// Time for the window manager to report where the windows went before the glue is recomputed.
constexpr int kSettleMs = 120;
// How long after the program showed or moved a window the window manager's own adjustments
// (placing, frame extents) may still arrive.
constexpr int kQuietMs = 500;
// Smaller moves reported without a known drag are a window manager's frame adjustments.
constexpr int kLeastUserMove = 6;

// A handle is the widget's address, and the IMagnetDesktop methods below cast it back, so only
// handles made here name a widget.
WindowHandle Handle(const QWidget* w) { return reinterpret_cast<WindowHandle>(w); }

// QRect's right and bottom are inclusive, while MagnetRect's end is exclusive: QRect(10, 20, 100,
// 50) becomes {10, 20, 110, 70}.
MagnetRect ToMagnet(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

}  // namespace

// TMagnetic is given this object and reaches the desktop through the IMagnetDesktop overrides
// below.
WindowMagnet::WindowMagnet(QObject* parent)
    : QObject(parent), magnet_(std::make_unique<TMagnetic>(*this)) {
  releasePoll_.setInterval(kReleasePollMs);
  connect(&releasePoll_, &QTimer::timeout, this, &WindowMagnet::PollRelease);
}

WindowMagnet::~WindowMagnet() {
  for (auto& [w, cb] : windows_)
    if (w) w->removeEventFilter(this);
  // Resetting here destroys TMagnetic while windows_, the timers and the maps still exist, instead
  // of last among the members.
  magnet_.reset();
}

// TMagnetic fills cb during AddWindow; if it refuses the window, nothing is stored or filtered.
bool WindowMagnet::Add(QWidget* window, QWidget* parent) {
  if (!window) return false;
  MagnetCallback cb;
  if (!magnet_->AddWindow(Handle(window), parent ? Handle(parent) : kNoWindow, cb)) return false;
  windows_.emplace_back(window, std::move(cb));
  window->installEventFilter(this);
  const WindowHandle h = Handle(window);
  // The raw pointer is captured only as a map key. The erase removes every entry whose QPointer
  // has been cleared, rather than searching by pointer.
  connect(window, &QObject::destroyed, this, [this, h, window] {
    askedPos_.erase(window);
    askedSize_.erase(window);
    quiet_.erase(window);
    magnet_->RemoveWindow(h);
    std::erase_if(windows_, [](const auto& e) { return e.first.isNull(); });
  });
  return true;
}

// Also sweeps out entries of windows already destroyed. The askedPos_, askedSize_ and quiet_
// entries are left as they are.
void WindowMagnet::Remove(QWidget* window) {
  if (!window) return;
  window->removeEventFilter(this);
  magnet_->RemoveWindow(Handle(window));
  std::erase_if(windows_, [window](const auto& e) { return e.first == window || !e.first; });
}

void WindowMagnet::MenuCommand(QWidget* window) {
  MagnetMessage m;
  m.kind = MagnetMessage::Kind::MenuCommand;
  Send(window, m);
}

// A linear search; objects that are not registered give null, and their events pass through
// untouched.
QWidget* WindowMagnet::Registered(QObject* o) const {
  for (const auto& [w, cb] : windows_)
    if (w == o) return w;
  return nullptr;
}

// Only the first entry for w that has a callback is used. The callback may rewrite m and set
// handled; a handled Moving leaves its rect in snapped_ for EndDrag to apply.
void WindowMagnet::Send(QWidget* w, MagnetMessage m) {
  for (auto& [window, cb] : windows_)
    if (window == w && cb) {
      bool handled = false;
      cb(Handle(w), m, handled);
      if (m.kind == MagnetMessage::Kind::Moving && handled) snapped_ = m.rect;
      return;
    }
}

// Events are never consumed: every path ends in the base class's result.
bool WindowMagnet::eventFilter(QObject* watched, QEvent* event) {
  QWidget* w = Registered(watched);
  if (!w) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Show:
      // Restarting the quiet clock on Show keeps the window manager's initial placing from being
      // taken for a user move.
      quiet_[w].start();
      [[fallthrough]];
    case QEvent::Hide: {
      MagnetMessage m;
      m.kind = MagnetMessage::Kind::PositionChanged;
      m.showOrHide = true;
      Send(w, m);
      break;
    }
    case QEvent::WindowStateChange: {
      const auto* e = static_cast<QWindowStateChangeEvent*>(event);
      // XOR of the old and new states keeps only the bits that changed. For example, Minimized to
      // Normal sets the minimised bit, whereas Normal to Maximized leaves it clear and sends
      // nothing.
      if ((e->oldState() ^ w->windowState()) & Qt::WindowMinimized) {
        MagnetMessage m;
        m.kind = MagnetMessage::Kind::SystemCommand;
        m.minimizeOrRestore = true;
        Send(w, m);
      }
      break;
    }
    case QEvent::Move: {
      const auto* e = static_cast<QMoveEvent*>(event);
      if (!event->spontaneous()) {
        askedPos_[w] = e->pos();  // the program moved it; the window manager will confirm
        quiet_[w].start();
        break;
      }
      // During a known move drag, each reported position goes to TMagnetic so glued windows follow
      // as it goes.
      if (dragged_ == w && !resizing_) {
        MagnetMessage m;
        m.kind = MagnetMessage::Kind::Moving;
        m.rect = ToMagnet(w->frameGeometry());
        Send(w, m);
        break;
      }
      if (dragged_ || !w->isVisible()) break;  // a window carried along, or not shown
      // The first move seen with a button held starts the drag. The offset tells BeginDrag how far
      // the window had already gone.
      if (PointerButtonHeld()) {
        BeginDrag(w, false, e->pos() - e->oldPos());
        MagnetMessage m;
        m.kind = MagnetMessage::Kind::Moving;
        m.rect = ToMagnet(w->frameGeometry());
        Send(w, m);
        break;
      }
      // A position the program asked for is the window manager's confirmation, and it is consumed
      // once.
      if (auto asked = askedPos_.find(w); asked != askedPos_.end() && asked->second == e->pos()) {
        askedPos_.erase(asked);
        break;
      }
      // Otherwise the move counts as a whole user drag only after 500 ms of quiet and at least 6
      // pixels of Manhattan distance: (4, 2) counts, while (3, 2) does not.
      if (Settled(w) && (e->pos() - e->oldPos()).manhattanLength() >= kLeastUserMove)
        MovedByUser(w, e->pos() - e->oldPos());
      break;
    }
    case QEvent::Resize: {
      const auto* e = static_cast<QResizeEvent*>(event);
      if (!event->spontaneous()) {
        askedSize_[w] = e->size();
        quiet_[w].start();
        break;
      }
      if (dragged_ == w) {
        // A drag of the left or top edge moves the window as well: it is a resize all the same.
        resizing_ = true;
        break;
      }
      if (dragged_ || !w->isVisible()) break;
      if (PointerButtonHeld()) {
        BeginDrag(w, true);
        break;
      }
      if (auto asked = askedSize_.find(w);
          asked != askedSize_.end() && asked->second == e->size()) {
        askedSize_.erase(asked);
        break;
      }
      // An invalid old size, as on a first resize, is never treated as the user's.
      if (e->oldSize().isValid() && Settled(w)) ResizedByUser(w, e->oldSize());
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// startFrame_ is moved back by moved, so that a window first reported at x=105 after moving (5, 0)
// starts at x=100. While EnterSizeMove is sent, beginning_ makes WindowRect and Cursor report that
// earlier place and pointer.
void WindowMagnet::BeginDrag(QWidget* w, bool resizing, QPoint moved) {
  dragged_ = w;
  resizing_ = resizing;
  snapped_.reset();
  startFrame_ = w->frameGeometry().translated(-moved);
  // The drag began where the window was before this first move, with the pointer as far back.
  beginning_ = w;
  beginShift_ = moved;
  MagnetMessage m;
  m.kind = MagnetMessage::Kind::EnterSizeMove;
  Send(w, m);
  beginning_ = nullptr;
  releasePoll_.start();
}

// A window with no clock, or with a clock never started, counts as settled.
bool WindowMagnet::Settled(const QWidget* w) const {
  const auto it = quiet_.find(w);
  return it == quiet_.end() || !it->second.isValid() || it->second.elapsed() >= kQuietMs;
}

// The whole drag in one step: begin, one Moving, then EndDrag moves the window to the snapped
// place, if any.
void WindowMagnet::MovedByUser(QWidget* w, QPoint moved) {
  if (moved.isNull()) return;
  BeginDrag(w, false, moved);
  MagnetMessage m;
  m.kind = MagnetMessage::Kind::Moving;
  m.rect = ToMagnet(w->frameGeometry());
  Send(w, m);
  EndDrag();
}

void WindowMagnet::ResizedByUser(QWidget* w, QSize oldSize) {
  BeginDrag(w, true);
  // Shrinks the start frame by the growth, so EndDrag sees an edge change: a client going from
  // 300×200 to 320×200 makes the start frame 20 pixels narrower.
  startFrame_.setSize(startFrame_.size() - (w->size() - oldSize));
  EndDrag();
}

// The timer stops itself if the drag has already ended some other way.
void WindowMagnet::PollRelease() {
  if (!dragged_) {
    releasePoll_.stop();
    return;
  }
  if (!PointerButtonHeld()) EndDrag();
}

void WindowMagnet::EndDrag() {
  releasePoll_.stop();
  QPointer<QWidget> w = dragged_;
  // dragged_ is cleared before any move below, so the moves this makes are not taken as part of
  // the drag.
  dragged_ = nullptr;
  if (!w) return;
  const QRect frame = w->frameGeometry();
  if (resizing_) {
    // Edges are compared against the start frame. Top wins over bottom and left over right, so a
    // change of only the right and bottom edges gives BottomRight.
    const bool left = frame.left() != startFrame_.left();
    const bool right = frame.right() != startFrame_.right();
    const bool top = frame.top() != startFrame_.top();
    const bool bottom = frame.bottom() != startFrame_.bottom();
    if (left || right || top || bottom) {
      MagnetMessage m;
      m.kind = MagnetMessage::Kind::Sizing;
      m.edge = top      ? (left    ? SizingEdge::TopLeft
                           : right ? SizingEdge::TopRight
                                   : SizingEdge::Top)
               : bottom ? (left    ? SizingEdge::BottomLeft
                           : right ? SizingEdge::BottomRight
                                   : SizingEdge::Bottom)
                        : (left ? SizingEdge::Left : SizingEdge::Right);
      m.rect = ToMagnet(frame);
      Send(w, m);
      // resize takes the client size, so the frame border is subtracted: with a 410×330 frame and
      // a 400×300 client, a snapped width of 420 becomes a client width of 410.
      if (m.rect != ToMagnet(frame)) {
        const QSize border = frame.size() - w->size();
        w->move(m.rect.left, m.rect.top);
        w->resize(m.rect.width() - border.width(), m.rect.height() - border.height());
      }
    }
  } else if (snapped_ && *snapped_ != ToMagnet(frame)) {
    w->move(snapped_->left, snapped_->top);
  }
  snapped_.reset();
  // ExitSizeMove waits 120 ms for the window manager to report where the windows went, and is
  // dropped if the window has been destroyed.
  QTimer::singleShot(kSettleMs, this, [this, w] {
    if (!w) return;
    MagnetMessage m;
    m.kind = MagnetMessage::Kind::ExitSizeMove;
    Send(w, m);
  });
}

// Only handles of current top-level widgets count as windows.
bool WindowMagnet::IsWindow(WindowHandle h) const {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (Handle(w) == h) return true;
  return false;
}

bool WindowMagnet::IsVisible(WindowHandle h) const {
  const auto* w = reinterpret_cast<const QWidget*>(h);
  // A minimised window counts as hidden.
  return w->isVisible() && !w->isMinimized();
}

bool WindowMagnet::IsMaximized(WindowHandle h) const {
  return reinterpret_cast<const QWidget*>(h)->isMaximized();
}

MagnetRect WindowMagnet::WindowRect(WindowHandle h) const {
  const auto* w = reinterpret_cast<const QWidget*>(h);
  const QRect frame = w->frameGeometry();
  // While a drag begins, the dragged window is reported where it was before its first move.
  return ToMagnet(w == beginning_ ? frame.translated(-beginShift_) : frame);
}

MagnetRect WindowMagnet::WorkArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Only the primary screen's work area is used; with no screen the rectangle is empty.
  return screen ? ToMagnet(screen->availableGeometry()) : MagnetRect{};
}

MagnetPoint WindowMagnet::Cursor() const {
  const QPoint p = beginning_ ? QCursor::pos() - beginShift_ : QCursor::pos();
  return {p.x(), p.y()};
}

void WindowMagnet::MoveWindows(const std::vector<Move>& moves) {
  // These moves are not spontaneous, so the event filter records them as asked for and restarts
  // the windows' quiet clocks.
  for (const Move& m : moves) reinterpret_cast<QWidget*>(m.window)->move(m.left, m.top);
}

}  // namespace vedra

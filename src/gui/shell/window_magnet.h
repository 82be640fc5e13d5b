#pragma once
// The Qt side of the window magnet: registered windows pass their moves, resizes, showing and
// hiding to TMagnetic. On X11 the window manager, not the program, moves a window while the
// user drags it, and managers differ in what they tell the program:
// - one that reports the window's moves during the drag: the drag is recognised by the window
//   moving while a pointer button is held; glued windows follow as it goes, and the dragged
//   window takes its snapped place when the button is released;
// - one that reports only the end (openbox): the whole drag is handled at once when the window
//   manager reports a position the program did not ask for: the window snaps and the glued
//   windows are carried to their places then.
// Resizing snaps when the button is released, or when an unasked-for size is reported.
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "shell/magnetic.h"

class QWidget;

namespace vedra {

class WindowMagnet : public QObject, public IMagnetDesktop {
  Q_OBJECT

 public:
  explicit WindowMagnet(QObject* parent = nullptr);
  ~WindowMagnet() override;

  TMagnetic& magnet() { return *magnet_; }
  // Registers a top-level window; `parent` the window it is glued to when touching (null: none).
  bool Add(QWidget* window, QWidget* parent);
  void Remove(QWidget* window);
  // A menu command was chosen in a registered window.
  void MenuCommand(QWidget* window);
  // Whether a drag or resize of a registered window is under way.
  bool Dragging() const { return dragged_ != nullptr; }
  // Whether the program has left the window alone long enough for a reported move to be the
  // user's.
  bool Settled(const QWidget* w) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // IMagnetDesktop
  bool IsWindow(WindowHandle w) const override;
  bool IsVisible(WindowHandle w) const override;
  bool IsMaximized(WindowHandle w) const override;
  MagnetRect WindowRect(WindowHandle w) const override;
  MagnetRect WorkArea() const override;
  MagnetPoint Cursor() const override;
  void MoveWindows(const std::vector<Move>& moves) override;

  QWidget* Registered(QObject* o) const;
  void Send(QWidget* w, MagnetMessage m);
  // `moved`: how far the window had already gone when its first move of the drag arrived.
  void BeginDrag(QWidget* w, bool resizing, QPoint moved = {});
  void PollRelease();
  // The window manager reports a move or resize the program did not ask for, with no drag known
  // to be under way: the whole drag at once.
  void MovedByUser(QWidget* w, QPoint moved);
  void ResizedByUser(QWidget* w, QSize oldSize);
  void EndDrag();

  std::unique_ptr<TMagnetic> magnet_;
  std::vector<std::pair<QPointer<QWidget>, MagnetCallback>> windows_;
  QPointer<QWidget> dragged_;
  bool resizing_ = false;
  QRect startFrame_;
  std::optional<MagnetRect> snapped_;
  QTimer releasePoll_;
  // While a drag begins, the dragged window and the pointer as they were before its first move.
  QPointer<QWidget> beginning_;
  // Where the program itself last put each window (client position and size), to tell the
  // window manager's confirmations from the user's own moves.
  std::map<const QWidget*, QPoint> askedPos_;
  std::map<const QWidget*, QSize> askedSize_;
  // Since when each window has been left alone by the program: right after it is shown or moved
  // by the program, the window manager's placing and confirming are not the user's.
  std::map<const QWidget*, QElapsedTimer> quiet_;
  QPoint beginShift_;
};

}  // namespace vedra

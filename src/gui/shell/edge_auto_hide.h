#pragma once
// The main window's edge auto-hide on its three 50 ms timers. The window is moved with its
// frame; glued function windows stay where they are while it slides.
#include <QObject>
#include <QPointer>
#include <functional>

#include "shell/auto_hide.h"

class QTimer;
class QWidget;

namespace vedra {

class EdgeAutoHide : public QObject {
  Q_OBJECT

 public:
  explicit EdgeAutoHide(QWidget* window);

  TAutoHide& state() { return state_; }
  // Runs the three timers once, in the order they were started.
  void TickAll();
  // A left click on the tray icon while the window is docked.
  void TrayPull();
  HidePosition Position() const;
  static int ScreenWidth();
  // Whether the pointer is over the window: its frame, and no other window in front of it there.
  bool PointerOverWindow() const;

  // Tests replace what the desktop answers.
  std::function<bool()> pointerOver;
  std::function<bool()> holdSlides;  // true while a drag is under way: no slide then

 private:
  void Place(const HidePosition& p);
  void TriggerTick();
  void RevealTick();
  void HideTick();

  QPointer<QWidget> window_;
  TAutoHide state_;
  QTimer* TimerHideTriger;
  QTimer* TimerHideFrm;
  QTimer* TimerHideFrmDo;
};

}  // namespace vedra

#include "shell/edge_auto_hide.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "shell/desktop_pointer.h"

namespace vedra {

EdgeAutoHide::EdgeAutoHide(QWidget* window) : QObject(window), window_(window) {
  auto timer = [this](const char* name, void (EdgeAutoHide::*tick)()) {
    auto* t = new QTimer(this);
    t->setObjectName(name);
    t->setInterval(kAutoHideIntervalMs);
    connect(t, &QTimer::timeout, this, tick);
    t->start();
    return t;
  };
  TimerHideTriger = timer("TimerHideTriger", &EdgeAutoHide::TriggerTick);
  TimerHideFrm = timer("TimerHideFrm", &EdgeAutoHide::RevealTick);
  TimerHideFrmDo = timer("TimerHideFrmDo", &EdgeAutoHide::HideTick);
  pointerOver = [this] { return PointerOverWindow(); };
  // While a button is held the user is dragging (or selecting): a window must not slide away
  // from under the pointer in the middle of it.
  holdSlides = [] { return PointerButtonHeld(); };
}

int EdgeAutoHide::ScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

HidePosition EdgeAutoHide::Position() const {
  const QRect f = window_->frameGeometry();
  return {f.left(), f.top(), f.width(), f.height()};
}

bool EdgeAutoHide::PointerOverWindow() const {
  if (!window_ || !window_->isVisible()) return false;
  const QPoint at = QCursor::pos();
  // The display server knows which window is under the pointer, also where a window manager
  // left the window somewhat elsewhere than asked.
  QWidget* under = QApplication::widgetAt(at);
  if (under) return under->window() == window_;
  // Nothing of the program there: the window manager's frame around the window counts.
  return window_->frameGeometry().contains(at);
}

void EdgeAutoHide::Place(const HidePosition& p) {
  if (p == Position()) return;
  window_->move(p.left, p.top);
}

void EdgeAutoHide::TriggerTick() {
  if (window_) state_.TriggerTick(pointerOver());
}

void EdgeAutoHide::RevealTick() {
  if (!window_ || !window_->isVisible() || window_->isMinimized()) return;
  Place(state_.RevealTick(Position(), ScreenWidth(), pointerOver()));
}

void EdgeAutoHide::HideTick() {
  // A maximised or full-screen window fills the screen on purpose: it never slides away.
  if (!window_ || !window_->isVisible() || window_->isMinimized() || window_->isMaximized() ||
      window_->isFullScreen() || holdSlides())
    return;
  Place(state_.HideTick(Position(), ScreenWidth()));
}

void EdgeAutoHide::TickAll() {
  TriggerTick();
  RevealTick();
  HideTick();
}

void EdgeAutoHide::TrayPull() {
  if (window_) Place(state_.TrayPull(Position(), ScreenWidth()));
}

}  // namespace vedra

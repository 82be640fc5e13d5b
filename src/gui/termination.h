#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;
class QTimer;

namespace vedra {

class IShellWindow;
class ShellController;

// Catches SIGTERM, SIGINT and SIGHUP from here on and keeps them until a TerminationWatcher
// exists to act on them; called first thing at start-up, so that a signal arriving while the
// window is still being built ends in the full shutdown instead of killing the process. Each
// TerminationWatcher calls it again, so signals are caught again after an earlier watcher went.
void CatchTerminationSignals();

// Turns SIGTERM, SIGINT and SIGHUP (also those caught before it existed), and the desktop
// session ending, into one call on the main thread, so that the full shutdown runs as it does
// when the user exits.
class TerminationWatcher : public QObject {
  Q_OBJECT
 public:
  explicit TerminationWatcher(std::function<void()> onTerminate);
  ~TerminationWatcher() override;

 private:
  void Fire();
  std::function<void()> onTerminate_;
  QSocketNotifier* notifier_ = nullptr;
  bool fired_ = false;
};

// Keeps the shutdown out of nested event loops. A close for real that arrives while a dialog, a
// question box or a menu of a command runs its own loop (a signal, the forced sign-out's
// TimerClose, a module's 1054) would destroy the gateway client and the local store under the
// command, which goes on with them once its dialog returns. Installed as the controller's
// shutdown gate: such a shutdown is put off, the dialogs and menus are closed (so their loops
// end), and the shutdown runs as soon as control is back in the main loop.
class ShutdownOutsideNestedLoops : public QObject {
  Q_OBJECT
 public:
  // `mainLoopLevel`: how many event loops run while the main loop handles an event (1 under
  // QApplication::exec; 0 where events are processed without a loop, as in tests). The window
  // and the controller must outlive this object.
  ShutdownOutsideNestedLoops(ShellController& controller, IShellWindow& window,
                             int mainLoopLevel = 1);
  ~ShutdownOutsideNestedLoops() override;

  // Whether an event handled now runs inside a nested loop.
  bool Nested() const;
  // Runs a shutdown that was put off, if any (the main loop may have ended first).
  void RunPendingShutdown();

 private:
  void Deferred();
  void RunWhenBack();

  ShellController& controller_;
  IShellWindow& window_;
  int mainLoopLevel_;
  QTimer* retry_ = nullptr;
};

// Closes every modal window and popup menu: a dialog is rejected (its closeEvent runs first), so
// each nested loop they run ends.
void CloseModalWindows();

}  // namespace vedra

#include "termination.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <csignal>

#include "app/shell_controller.h"

namespace vedra {
namespace {
int g_pipe[2] = {-1, -1};

void OnSignal(int) {
  char c = 1;
  // Only async-signal-safe work here; the main loop does the rest.
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &c, 1);
}
}  // namespace

void CatchTerminationSignals() {
  if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  // The signal's byte waits in the pair until the watcher's notifier reads it, however long
  // the start-up takes.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

TerminationWatcher::TerminationWatcher(std::function<void()> onTerminate)
    : onTerminate_(std::move(onTerminate)) {
  CatchTerminationSignals();
  if (g_pipe[0] >= 0) {
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
      char buf[16];
      [[maybe_unused]] ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
      Fire();
    });
  }
#ifndef QT_NO_SESSIONMANAGER
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                   [this](QSessionManager&) { Fire(); });
#endif
}

TerminationWatcher::~TerminationWatcher() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

void TerminationWatcher::Fire() {
  if (fired_) return;
  fired_ = true;
  onTerminate_();
}

ShutdownOutsideNestedLoops::ShutdownOutsideNestedLoops(ShellController& controller,
                                                       IShellWindow& window, int mainLoopLevel)
    : controller_(controller), window_(window), mainLoopLevel_(mainLoopLevel) {
  retry_ = new QTimer(this);
  retry_->setInterval(10);
  connect(retry_, &QTimer::timeout, this, &ShutdownOutsideNestedLoops::RunWhenBack);
  controller_.shutdownMayRunNow = [this] { return !Nested(); };
  controller_.shutdownDeferred = [this] { Deferred(); };
}

ShutdownOutsideNestedLoops::~ShutdownOutsideNestedLoops() {
  controller_.shutdownMayRunNow = nullptr;
  controller_.shutdownDeferred = nullptr;
}

bool ShutdownOutsideNestedLoops::Nested() const {
  return QThread::currentThread()->loopLevel() > mainLoopLevel_;
}

void ShutdownOutsideNestedLoops::Deferred() {
  // The loops end once their windows are gone; the shutdown waits until the last has returned.
  CloseModalWindows();
  retry_->start();
}

void ShutdownOutsideNestedLoops::RunWhenBack() {
  if (!Nested()) RunPendingShutdown();
}

void ShutdownOutsideNestedLoops::RunPendingShutdown() {
  retry_->stop();
  // The window has closed already (the close was allowed when the shutdown was put off): only
  // the shutdown is left to run.
  if (controller_.ShutdownPending()) controller_.Shutdown(window_);
}

void CloseModalWindows() {
  // Each close may open or end others: collect first, act on what is still there.
  QList<QPointer<QWidget>> open;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->isModal() || w->windowType() == Qt::Popup)) open << w;
  for (const QPointer<QWidget>& w : open) {
    if (!w || !w->isVisible()) continue;
    w->close();
    // A dialog that ignores the close (a question box without an escape button) is answered
    // "rejected" all the same.
    if (auto* dialog = qobject_cast<QDialog*>(w.data()); dialog && dialog->isVisible())
      dialog->reject();
  }
}

}  // namespace vedra

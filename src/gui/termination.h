#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vedra {

// Catches SIGTERM, SIGINT and SIGHUP from here on and keeps them until a TerminationWatcher
// exists to act on them; called first thing at start-up, so that a signal arriving while the
// window is still being built ends in the full shutdown instead of killing the process.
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

}  // namespace vedra

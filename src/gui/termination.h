#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vedra {

// Turns SIGTERM, SIGINT and SIGHUP, and the desktop session ending, into one call on the main
// thread, so that the full shutdown runs as it does when the user exits.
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

#pragma once
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace vedra {

// The application object. An exception that escapes an event handler, a timer or a slot is
// dropped without a message; the main window is enabled again and the program carries on.
class VedraApplication : public QApplication {
  Q_OBJECT
 public:
  VedraApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  void setMainWindow(QWidget* window) { mainWindow_ = window; }
  int droppedExceptions() const { return dropped_; }

 private:
  QPointer<QWidget> mainWindow_;
  int dropped_ = 0;
};

// The program: sets up the application, creates the main window, runs the loop, and starts the
// program anew when the session asked for a restart.
int RunVedra(int argc, char** argv);

}  // namespace vedra

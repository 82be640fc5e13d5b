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

// What a gateway request made on the interface thread runs while it waits: the layout and paint
// events already posted, so the window keeps its face, and nothing else (no timers, socket
// notifiers, queued calls or input: none of them may run in the middle of a request).
void PaintWhileWaiting();
// Makes it the hook of the registered gateway client, for requests made on this thread.
void ConnectGatewayToTheWindow();

// The program: sets up the application, creates the main window, runs the loop, and starts the
// program anew when the session asked for a restart.
int RunVedra(int argc, char** argv);

}  // namespace vedra

#pragma once
// The version check: once by itself shortly after the working panes appear (TimerUpdate), and on
// demand from the help menu ("在线升级"). Also the hidden version form that publishes a version.
#include <QColor>
#include <QDialog>
#include <QObject>
#include <QTimer>

class QLineEdit;

namespace vedra {

class TINIObject;

// Checks with the configured version: opens the update form when newer versions exist; a manual
// check says so when there are none; anything else ends silently.
void RunUpdateCheck(bool manual, QWidget* mainWindow, TINIObject* config);

// TimerUpdate: 10 s after Arm() it stops itself and runs the silent check once; it runs again
// only after the next Arm() (the next switch to the working panes).
class UpdateTimer : public QObject {
  Q_OBJECT
 public:
  UpdateTimer(QWidget* mainWindow, TINIObject* config);
  void Arm() { timer_.start(); }
  QTimer& Timer() { return timer_; }

 signals:
  void checkRan();

 private:
  QTimer timer_;
  QWidget* mainWindow_;
  TINIObject* config_;
};

// "版本更新" (hidden): sends a version text to the gateway with SetVersion.
class TFormVersion : public QDialog {
  Q_OBJECT
 public:
  explicit TFormVersion(QWidget* parent = nullptr);
  std::function<void(const QString&)> showMessage;  // a message box unless a test replaces it

 public slots:
  void BitBtn1Click();  // "更    改"

 private:
  QLineEdit* versionId_;
};

}  // namespace vedra

#pragma once
// The version check: once by itself shortly after the working panes appear (TimerUpdate), and on
// demand from the help menu ("在线升级"). Also the hidden version form that publishes a version.
#include <QColor>
#include <QDialog>
#include <QTimer>
#include <functional>

class QLineEdit;

namespace vedra {

class TINIObject;

// Checks with the configured version: opens the update form when newer versions exist; a manual
// check says so when there are none; anything else ends silently. The silent check of the timer
// and "在线升级" both come here and differ only in `manual`.
void RunUpdateCheck(bool manual, QWidget* mainWindow, TINIObject* config);

// TimerUpdate: on its first tick it stops itself and runs the silent check; it runs again only
// when the window starts it anew (the next switch to the working panes). `config` is asked when
// the timer fires, not when it is connected: the window wires its timers before the start-up
// has read cdata.cfg.
void ConnectUpdateTimer(QTimer* timer, QWidget* mainWindow, std::function<TINIObject*()> config);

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

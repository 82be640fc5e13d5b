#pragma once
// "网络设置": the small test page for the file transfer, one download row and one upload row.
// Registered at start-up as "FormProSetVedra". A transfer runs on a thread of its own so the
// window keeps painting while the server takes its time; the rows wait until it has ended.
#include <QDialog>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/shell_controller.h"
#include "netset/pro_set.h"

class QLineEdit;
class QPushButton;

namespace vedra {

class TFormProSetVedra : public QDialog {
  Q_OBJECT
 public:
  // The Qt form of the upload row's filter list.
  static QString FileDialogFilter();

  // Transfers through `transfer` (the file transfer client's TransferFile).
  explicit TFormProSetVedra(netset::Transfer transfer, QWidget* parent = nullptr);
  // Waits for a transfer still running.
  ~TFormProSetVedra() override;

  // How results reach the user (the result with its meaning); a message box unless a test
  // replaces it.
  std::function<void(const QString&)> showMessage;
  // Which file the upload row's file dialog chose; QFileDialog unless a test replaces it.
  std::function<QString()> chooseFile;
  bool TransferRunning() const { return running_; }
  // Shows the form modally, centred on `mainWindow`.
  void ShowModalOver(QWidget* mainWindow);

 public slots:
  void testClick();   // "DownLoad"
  void SendClick();   // "UpLoad"
  void ChoseClick();  // "Chose" and the file box's folder button

 signals:
  void transferFinished();

 private:
  // `upload`: the row whose result is shown.
  void RunTransfer(bool upload, std::function<std::string()> work);
  void Finish(const QString& message);

  netset::Transfer transfer_;
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QLineEdit* file_;
  QLineEdit* edit3_;
  QPushButton* download_;
  QPushButton* upload_;
  std::thread worker_;
  std::atomic<bool> workerDone_{true};
  std::mutex doneMutex_;
  std::condition_variable done_;
  bool running_ = false;
};

// The start-up factory: the form over the registered file transfer client "FrameFtpSmsGw".
ServiceFactory ProSetFormFactory();

}  // namespace vedra

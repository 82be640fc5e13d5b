#pragma once
// "版本更新": the versions newer than this one, a download with progress, and the start of the
// chosen installer. What arrives is written under a temporary name in the user's download folder
// and renamed only when it is complete; nothing half-downloaded is ever opened.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QSaveFile;

namespace vedra {

// What the form needs from the program; each has a default in DefaultUpdateEnvironment.
struct UpdateEnvironment {
  std::function<std::string()> checkVersion;  // CheckVersion with the configured version
  std::string upgradeURL;                     // the base address, normally ending in "/"
  QString downloadFolder;                     // where the installer is saved
  std::function<bool(const QString& file)> openInstaller;   // the desktop's opener
  std::function<void(const std::string& version)> signOff;  // after the installer was started
};

class TFormUpdate : public QDialog {
  Q_OBJECT
 public:
  TFormUpdate(UpdateEnvironment environment, QWidget* parent = nullptr);
  ~TFormUpdate() override;

  // The installer file of the last download, once it is complete and renamed.
  const QString& SavedInstaller() const { return saved_; }
  // Why the last download was dropped (English), empty when it was not.
  const QString& Failure() const { return failure_; }

 public slots:
  void RzButtonCacelClick();  // "更    新"
  void RzButtonNextClick();   // "继续原版本"

 signals:
  // The download has ended; `complete` when the installer was saved and started.
  void downloadEnded(bool complete);

 private:
  void StartDownload(const std::string& version);
  void OnProgress(qint64 received, qint64 total);
  void OnReadyRead();
  void OnFinished();
  void Fail(const QString& why);

  UpdateEnvironment env_;
  std::vector<std::string> versions_;
  QListWidget* list_;
  QProgressBar* progress_;
  QPushButton* update_;
  QLabel* status_;
  QNetworkAccessManager* network_;
  QPointer<QNetworkReply> reply_;
  std::unique_ptr<QSaveFile> file_;
  std::string version_;
  bool writeFailed_ = false;
  QString saved_;
  QString failure_;
};

// The environment of the running program: the gateway and configuration registered at start-up,
// "upgradeURL", the user's download folder and QDesktopServices.
UpdateEnvironment DefaultUpdateEnvironment(class TINIObject* config);

}  // namespace vedra

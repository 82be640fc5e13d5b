#pragma once
// "版本更新": the versions newer than this one, a download with progress, and the start of the
// chosen installer. What arrives is written under a temporary name in the user's download folder
// and renamed only when it is complete and checked (update/package_check.h: declared length, no
// content encoding, no redirect to another server, the published digest, a "vedra" package of
// the version picked and newer than this one); anything refused is deleted and never opened.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update/package_check.h"

class QLabel;
class QListWidget;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QFile;

namespace vedra {

// What the form needs from the program; each has a default in DefaultUpdateEnvironment.
struct UpdateEnvironment {
  std::function<std::string()> checkVersion;  // CheckVersion with the configured version
  std::string upgradeURL;                     // the base address, normally ending in "/"
  QString downloadFolder;                     // where the installer is saved
  std::function<bool(const QString& file)> openInstaller;   // starts the package installer
  std::function<void(const std::string& version)> signOff;  // after the installer was started
  std::string runningVersion;        // this program's version (the build's by default)
  update::PackageInspector inspect;  // `dpkg-deb --info` by default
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
  QNetworkReply* Get(const QUrl& url);
  void OnRedirected(QNetworkReply* reply, const QUrl& target);
  void OnMetaData();
  void OnProgress(qint64 received, qint64 total);
  void OnReadyRead();
  void OnFinished();
  void StartDigestFetch();
  void OnDigestFinished();
  void CheckAndOpen(const std::optional<std::string>& digest);
  void Fail(const QString& why, bool refused = false);
  void DropPartFile();

  UpdateEnvironment env_;
  std::vector<std::string> versions_;
  QListWidget* list_;
  QProgressBar* progress_;
  QPushButton* update_;
  QLabel* status_;
  QNetworkAccessManager* network_;
  QPointer<QNetworkReply> reply_;        // the installer
  QPointer<QNetworkReply> digestReply_;  // the digest file beside it
  QByteArray digestBody_;
  std::unique_ptr<QFile> file_;  // the hidden part file the installer is written to
  QString partPath_, finalPath_;
  QUrl requested_;  // the installer's address: redirects must stay on its server
  std::string version_;
  bool writeFailed_ = false;
  bool headersChecked_ = false;
  QString saved_;
  QString failure_;
};

// The environment of the running program: the gateway and configuration registered at start-up,
// "upgradeURL", the user's download folder, the build's version, dpkg-deb and the package installer
// (update::InstallerCommand).
UpdateEnvironment DefaultUpdateEnvironment(class TINIObject* config);

}  // namespace vedra

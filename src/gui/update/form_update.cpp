#include "update/form_update.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "app/config.h"
#include "app/global_var.h"
#include "app/mydmloader.h"
#include "gateway/tcp_sms_gw.h"
#include "gbk.h"
#include "riser_window.h"
#include "update/update_rules.h"

namespace vedra {
namespace {

// Far beyond any installer; a server that streams without end is stopped there.
constexpr qint64 kMaxInstallerBytes = qint64(1) << 30;

}  // namespace

TFormUpdate::TFormUpdate(UpdateEnvironment environment, QWidget* parent)
    : QDialog(parent), env_(std::move(environment)) {
  setObjectName(QStringLiteral("FormUpdate"));
  setWindowTitle(QStringLiteral("版本更新"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBoxRecvTransGroup"));
  list_->setSelectionMode(QAbstractItemView::MultiSelection);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("LabelStatus"));
  status_->setWordWrap(true);  // it may name a long path the user copies from here
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  update_ = new QPushButton(QStringLiteral("更    新"), this);
  update_->setObjectName(QStringLiteral("RzButtonCacel"));
  update_->setDefault(true);
  auto* keep = new QPushButton(QStringLiteral("继续原版本"), this);
  keep->setObjectName(QStringLiteral("RzButtonNext"));
  keep->setAutoDefault(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("请选择要更新的版本："), this));
  layout->addWidget(list_, 1);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(update_);
  buttons->addWidget(keep);
  layout->addLayout(buttons);
  resize(360, 300);

  network_ = new QNetworkAccessManager(this);
  network_->setCookieJar(new QNetworkCookieJar(network_));
  connect(update_, &QPushButton::clicked, this, &TFormUpdate::RzButtonCacelClick);
  connect(keep, &QPushButton::clicked, this, &TFormUpdate::RzButtonNextClick);

  // The list is asked afresh, so it shows what the gateway offers now.
  if (env_.checkVersion) versions_ = update::OfferedVersions(env_.checkVersion());
  for (const std::string& version : versions_) list_->addItem(Q(update::InstallerName(version)));
}

TFormUpdate::~TFormUpdate() {
  // Closed while downloading: the reply goes without a word, the unfinished file with the form.
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
  }
}

void TFormUpdate::RzButtonCacelClick() {
  std::vector<bool> selected;
  for (int i = 0; i < list_->count(); ++i) selected.push_back(list_->item(i)->isSelected());
  const std::optional<std::size_t> chosen = update::LastSelected(selected);
  if (!chosen) {
    ShowNotice(update::ChooseVersionNotice());
    return;
  }
  update_->setEnabled(false);
  StartDownload(versions_[*chosen]);
}

void TFormUpdate::RzButtonNextClick() { reject(); }

void TFormUpdate::StartDownload(const std::string& version) {
  version_ = version;
  status_->clear();
  const QUrl url(Q(update::DownloadAddress(env_.upgradeURL, version)));
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return Fail(QStringLiteral("not an http(s) address: ") + url.toString());
  if (!QDir().mkpath(env_.downloadFolder))
    return Fail(QStringLiteral("cannot create ") + env_.downloadFolder);
  file_ = std::make_unique<QSaveFile>(
      QDir(env_.downloadFolder).filePath(Q(update::InstallerName(version))));
  writeFailed_ = false;
  if (!file_->open(QIODevice::WriteOnly)) return Fail(file_->errorString());

  QNetworkRequest request(url);
  request.setRawHeader("Accept", "text/html, */*");
  // The bytes on the line are the installer's bytes, so the announced length can be checked.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QByteArrayLiteral("Mozilla/3.0 (compatible; Vedra)"));
  request.setTransferTimeout(0);  // no read time-out: a slow line still gets there
  reply_ = network_->get(request);
  connect(reply_, &QNetworkReply::downloadProgress, this, &TFormUpdate::OnProgress);
  connect(reply_, &QNetworkReply::readyRead, this, &TFormUpdate::OnReadyRead);
  connect(reply_, &QNetworkReply::finished, this, &TFormUpdate::OnFinished);
}

void TFormUpdate::OnProgress(qint64 received, qint64 total) {
  if (total > 0 && progress_->maximum() != total) {
    progress_->setRange(0, static_cast<int>(std::min<qint64>(total, kMaxInstallerBytes)));
    progress_->setValue(0);
  }
  if (total > 0) progress_->setValue(static_cast<int>(std::min(received, total)));
  if (received > kMaxInstallerBytes && reply_) reply_->abort();
}

void TFormUpdate::OnReadyRead() {
  const QByteArray part = reply_->readAll();
  if (!writeFailed_ && file_->write(part) != part.size()) writeFailed_ = true;
}

void TFormUpdate::OnFinished() {
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  reply->deleteLater();
  if (reply->bytesAvailable()) OnReadyRead();
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  std::optional<std::int64_t> announced;
  if (length.isValid()) announced = length.toLongLong();
  std::string why;
  if (!update::IsCompleteDownload(
          reply->error() != QNetworkReply::NoError,
          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), announced,
          file_->size(), &why))
    return Fail(QString::fromStdString(why));
  if (writeFailed_ || !file_->commit()) return Fail(file_->errorString());
  saved_ = file_->fileName();
  file_.reset();
  if (!env_.openInstaller || !env_.openInstaller(saved_)) {
    // The installer is whole and checked, so it stays for the user to start by hand; the program
    // keeps running as the version it is (no sign-off, the configured version unchanged).
    status_->setText(QStringLiteral("安装文件已保存到 %1，但无法打开，请手动安装。").arg(saved_));
    emit downloadEnded(false);
    return;
  }
  emit downloadEnded(true);
  accept();
  // Signing off closes the main window for good; that happens once this form's own loop ended.
  if (env_.signOff)
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [signOff = env_.signOff, v = version_] { signOff(v); },
        Qt::QueuedConnection);
}

void TFormUpdate::Fail(const QString& why) {
  // Whatever arrived is dropped: the temporary file goes, no installer is opened, and the button
  // stays disabled until the form is closed.
  if (file_) file_->cancelWriting();
  file_.reset();
  progress_->setValue(0);
  failure_ = why;
  status_->setText(QStringLiteral("下载失败，请稍后再试。"));
  status_->setToolTip(why);
  emit downloadEnded(false);
}

UpdateEnvironment DefaultUpdateEnvironment(TINIObject* config) {
  UpdateEnvironment env;
  const std::string appver = config ? config->record().appver : cfgdefault::kAppVer;
  env.checkVersion = [appver] {
    auto* gw = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
    return gw ? gw->CheckVersion(appver) : std::string();
  };
  env.upgradeURL = Mydmloader::g(gv::kUpgradeURL);
  env.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (env.downloadFolder.isEmpty())
    env.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
  env.openInstaller = [](const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  };
  env.signOff = [config](const std::string& version) {
    if (!config) return;
    update::SignOffForInstaller(version, *config,
                                Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw));
  };
  return env;
}

}  // namespace vedra

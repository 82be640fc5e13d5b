/*
 * Runs the version-update dialog. The constructor fills the list from the gateway's offered
 * versions. The update button then starts a chain: download the chosen installer into a hidden
 * part file, fetch the digest file beside it, check the part file with update::RefuseInstaller,
 * rename it, and start the installer. The digest is asked for only after the installer reply has
 * finished and been cleared. Every handler first tests that its reply or file is still current,
 * because Fail clears both replies and deletes the part file at any step. Every refusal or error
 * ends in Fail and downloadEnded(false); only a started installer emits downloadEnded(true) and
 * accepts the dialog.
 */
#include "update/form_update.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/config.h"
#include "app/global_var.h"
#include "app/mydmloader.h"
#include "build_info.h"
#include "gateway/tcp_sms_gw.h"
#include "gbk.h"
#include "riser_window.h"
#include "update/update_rules.h"

namespace vedra {
namespace {

update::Origin OriginOf(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
  return {scheme.toStdString(), url.host().toLower().toStdString(), url.port(defaultPort)};
}

// The HTTP status of a reply, or 0 when it carries none (an invalid attribute converts to 0), as
// after a network error before any answer.
int StatusOf(QNetworkReply* reply) {
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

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
  // Not auto-default, so Enter still goes to the update button when this one has focus.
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
  // Each row is the installer's name, in the order of versions_, so a row index picks the version
  // in RzButtonCacelClick.
  for (const std::string& version : versions_) list_->addItem(Q(update::InstallerName(version)));
}

TFormUpdate::~TFormUpdate() {
  // Closed while downloading: the replies go without a word, the unfinished file with the form.
  for (QNetworkReply* reply : {reply_.data(), digestReply_.data()})
    if (reply) {
      // Disconnected before abort: abort emits finished at once, and OnFinished or
      // OnDigestFinished would otherwise run on a form being destroyed.
      reply->disconnect(this);
      reply->abort();
    }
  // Removes only the part file; an installer already renamed to finalPath_ stays.
  DropPartFile();
}

void TFormUpdate::RzButtonCacelClick() {
  std::vector<bool> selected;
  // One flag per row in list order; multi-selection allows several, and update::LastSelected
  // reduces them to one index, or none when no row is selected.
  for (int i = 0; i < list_->count(); ++i) selected.push_back(list_->item(i)->isSelected());
  const std::optional<std::size_t> chosen = update::LastSelected(selected);
  if (!chosen) {
    ShowNotice(update::ChooseVersionNotice());
    return;
  }
  // Nothing enables it again, so one form runs at most one download, whether it ends well or in
  // Fail.
  update_->setEnabled(false);
  StartDownload(versions_[*chosen]);
}

void TFormUpdate::RzButtonNextClick() { reject(); }

void TFormUpdate::StartDownload(const std::string& version) {
  // Kept for the digest address, the installer check and the sign-off, which all run after this
  // returns.
  version_ = version;
  status_->clear();
  const QUrl url(Q(update::DownloadAddress(env_.upgradeURL, version)));
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return Fail(QStringLiteral("not an http(s) address: ") + url.toString());
  if (!QDir().mkpath(env_.downloadFolder))
    return Fail(QStringLiteral("cannot create ") + env_.downloadFolder);
  const QDir folder(env_.downloadFolder);
  const QString name = Q(update::InstallerName(version));
  // For an installer name N, the part file is .N.part in the same folder, so the final step is a
  // rename within one directory.
  finalPath_ = folder.filePath(name);
  // Hidden, and the user's alone, until it has passed every check.
  partPath_ = folder.filePath(QStringLiteral(".") + name + QStringLiteral(".part"));
  file_ = std::make_unique<QFile>(partPath_);
  writeFailed_ = false;
  // Cleared before the reply exists, because OnMetaData and OnReadyRead consult them from its
  // first signal.
  headersChecked_ = false;
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    const QString why = file_->errorString();
    // Reset so that the reply handlers, which test file_, do nothing for this attempt.
    file_.reset();
    return Fail(why);
  }
  file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  // Fixed before the request: OnRedirected compares every hop's target with this first address,
  // not with the previous hop.
  requested_ = url;
  reply_ = Get(url);
  connect(reply_, &QNetworkReply::metaDataChanged, this, &TFormUpdate::OnMetaData);
  connect(reply_, &QNetworkReply::downloadProgress, this, &TFormUpdate::OnProgress);
  connect(reply_, &QNetworkReply::readyRead, this, &TFormUpdate::OnReadyRead);
  connect(reply_, &QNetworkReply::finished, this, &TFormUpdate::OnFinished);
}

QNetworkReply* TFormUpdate::Get(const QUrl& url) {
  QNetworkRequest request(url);
  request.setRawHeader("Accept", "text/html, */*");
  // The bytes on the line are the installer's bytes, so the announced length can be checked.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QByteArrayLiteral("Mozilla/3.0 (compatible; Vedra)"));
  request.setTransferTimeout(0);  // no read time-out: a slow line still gets there
  // Every redirect is asked about (OnRedirected): only the same server is followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  // At most five hops, each still checked by OnRedirected; past that the reply ends with an error
  // that OnFinished reports.
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = network_->get(request);
  // The reply is captured so the target is resolved against that reply's current address; the same
  // lambda serves the installer and the digest.
  connect(reply, &QNetworkReply::redirected, this,
          [this, reply](const QUrl& target) { OnRedirected(reply, target); });
  return reply;
}

void TFormUpdate::OnRedirected(QNetworkReply* reply, const QUrl& target) {
  const QUrl resolved = reply->url().resolved(target);
  if (const auto refusal = update::RefuseRedirect(OriginOf(requested_), OriginOf(resolved)))
    return Fail(QString::fromStdString(*refusal), true);
  emit reply->redirectAllowed();
}

void TFormUpdate::OnMetaData() {
  // headersChecked_ makes the check run once per download, whether it is reached from
  // metaDataChanged or from OnReadyRead.
  if (!reply_ || headersChecked_) return;
  const int status = StatusOf(reply_);
  // A redirect's own answer, or a failure that OnFinished reports: nothing of it is the installer.
  if (status < 200 || status > 299) return;
  headersChecked_ = true;
  // Length and encoding are judged on the 2xx answer only; a refusal drops the download as
  // refused.
  if (const auto refusal = update::RefuseHeaders(
          reply_->hasRawHeader("Content-Length"), reply_->rawHeader("Content-Length").toStdString(),
          reply_->rawHeader("Content-Encoding").toStdString()))
    Fail(QString::fromStdString(*refusal), true);
}

void TFormUpdate::OnProgress(qint64 received, qint64 total) {
  // The range follows the announced total, capped at kMaxInstallerBytes; Qt reports -1 when the
  // length is unknown, and then the bar is left as it is.
  if (total > 0 && progress_->maximum() != total) {
    progress_->setRange(0, static_cast<int>(std::min<qint64>(total, update::kMaxInstallerBytes)));
    progress_->setValue(0);
  }
  if (total > 0) progress_->setValue(static_cast<int>(std::min(received, total)));
  // Checked on every progress signal whatever the headers said, so an answer without
  // Content-Length is still cut off once it passes the limit; reply_ is tested because Fail may
  // already have run.
  if (received > update::kMaxInstallerBytes && reply_) Fail(QStringLiteral("too large"), true);
}

void TFormUpdate::OnReadyRead() {
  // Nothing is kept once Fail has cleared reply_ or file_.
  if (!reply_ || !file_) return;
  OnMetaData();  // the headers are judged before the first byte is kept
  // Tested again: the header check just above may have failed the download.
  if (!reply_ || !file_) return;
  const QByteArray part = reply_->readAll();
  // After a short write the rest is still read but not written, so the reply drains; OnFinished
  // then fails the download on writeFailed_.
  if (!writeFailed_ && file_->write(part) != part.size()) writeFailed_ = true;
}

void TFormUpdate::OnFinished() {
  QNetworkReply* reply = reply_;
  if (!reply || !file_) return;
  // Bytes still buffered at the end go through OnReadyRead, so they pass the header check and are
  // written before the size is compared.
  if (reply->bytesAvailable()) OnReadyRead();
  if (!reply_) return;  // refused while reading the rest
  // Cleared before the checks so that Fail, which aborts reply_, leaves this finished reply alone;
  // deleteLater keeps it readable for the rest of this method.
  reply_ = nullptr;
  reply->deleteLater();
  std::string why;
  if (!update::IsCompleteDownload(
          reply->error() != QNetworkReply::NoError, StatusOf(reply),
          update::DeclaredLength(reply->hasRawHeader("Content-Length"),
                                 reply->rawHeader("Content-Length").toStdString()),
          file_->size(), &why))
    return Fail(QString::fromStdString(why));
  // A failed flush or an earlier short write is reported with the file's error text, as a failed
  // download rather than a refusal.
  if (!file_->flush() || writeFailed_) return Fail(file_->errorString());
  file_->close();
  StartDigestFetch();
}

void TFormUpdate::StartDigestFetch() {
  // Emptied so the body holds only this reply's bytes.
  digestBody_.clear();
  // The digest address is derived from the installer's address; its redirects are still compared
  // with requested_, the installer's origin.
  digestReply_ =
      Get(QUrl(Q(update::DigestFileName(update::DownloadAddress(env_.upgradeURL, version_)))));
  connect(digestReply_, &QNetworkReply::readyRead, this, [this] {
    if (!digestReply_) return;
    digestBody_ += digestReply_->readAll();
    // Capped while it arrives, so an oversized answer is refused before it is all in memory.
    if (digestBody_.size() > qsizetype(update::kMaxDigestBytes))
      Fail(QStringLiteral("the digest file is too long"), true);
  });
  connect(digestReply_, &QNetworkReply::finished, this, &TFormUpdate::OnDigestFinished);
}

void TFormUpdate::OnDigestFinished() {
  QNetworkReply* reply = digestReply_;
  if (!reply) return;
  // The last bytes are read before the pointer is cleared; error and status still come from the
  // reply, which deleteLater keeps until control returns to the loop.
  digestBody_ += reply->readAll();
  digestReply_ = nullptr;
  reply->deleteLater();
  const update::DigestAnswer answer =
      update::ReadDigestAnswer(reply->error() != QNetworkReply::NoError, StatusOf(reply),
                               digestBody_.toStdString(), update::InstallerName(version_));
  // When there is no refusal, the digest is passed on as given, possibly absent; whether the
  // installer passes without one is for RefuseInstaller to decide.
  if (answer.refusal) return Fail(QString::fromStdString(*answer.refusal), true);
  CheckAndOpen(answer.digest);
}

void TFormUpdate::CheckAndOpen(const std::optional<std::string>& digest) {
  const std::filesystem::path part(partPath_.toStdString());
  // The check runs on the part file under its hidden name. An empty runningVersion falls back to
  // the build's version, and a missing inspector to dpkg-deb, so a partly filled environment still
  // gets every check.
  if (const auto refusal = update::RefuseInstaller(
          part, version_, env_.runningVersion.empty() ? build::kVersion : env_.runningVersion,
          digest,
          env_.inspect ? env_.inspect : update::PackageInspector(update::InspectWithDpkgDeb)))
    return Fail(QString::fromStdString(*refusal), true);
  std::error_code ec;
  // Within one folder this is a rename, and an existing file of that name is replaced; on failure
  // the part file remains for DropPartFile.
  std::filesystem::rename(part, finalPath_.toStdString(), ec);
  if (ec) return Fail(QString::fromStdString(ec.message()));
  // partPath_ is kept, but after the rename DropPartFile finds nothing there to remove.
  file_.reset();
  saved_ = finalPath_;
  // A missing openInstaller counts as failing to open it.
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

void TFormUpdate::DropPartFile() {
  if (file_) file_->close();
  file_.reset();
  // An empty partPath_, as before any download, skips the removal, so this can run more than once.
  if (!partPath_.isEmpty()) QFile::remove(partPath_);
}

void TFormUpdate::Fail(const QString& why, bool refused) {
  // Whatever arrived is dropped: the replies stop, the part file goes, no installer is opened,
  // and the button stays disabled until the form is closed.
  for (QNetworkReply* reply : {reply_.data(), digestReply_.data()})
    if (reply) {
      // Disconnected first so the finished signal that abort emits reaches no handler here;
      // deleteLater because Fail can run inside that reply's own signal.
      reply->disconnect(this);
      reply->abort();
      reply->deleteLater();
    }
  reply_ = nullptr;
  digestReply_ = nullptr;
  DropPartFile();
  progress_->setValue(0);
  // Failure() returns this English reason; the label shows a short message and the reason only as
  // its tool tip.
  failure_ = why;
  status_->setText(refused ? QStringLiteral("安装文件未通过检查，已删除。")
                           : QStringLiteral("下载失败，请稍后再试。"));
  status_->setToolTip(why);
  emit downloadEnded(false);
}

UpdateEnvironment DefaultUpdateEnvironment(TINIObject* config) {
  UpdateEnvironment env;
  // Without a configuration, the version falls back to cfgdefault::kAppVer.
  const std::string appver = config ? config->record().appver : cfgdefault::kAppVer;
  // appver is captured now, but the gateway is looked up each time the list is asked for; without
  // a gateway the empty answer goes to OfferedVersions.
  env.checkVersion = [appver] {
    auto* gw = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
    return gw ? gw->CheckVersion(appver) : std::string();
  };
  env.upgradeURL = Mydmloader::g(gv::kUpgradeURL);
  env.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // Falls back to the home folder when the platform names no download folder.
  if (env.downloadFolder.isEmpty())
    env.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
  // The desktop's package installer: the .deb association through xdg-open, else pkexec with
  // apt-get. VEDRA_INSTALLER names another command (a deployment's own, or a test's recorder).
  env.openInstaller = [](const QString& file) {
    const std::string override = qEnvironmentVariable("VEDRA_INSTALLER").toStdString();
    const std::vector<std::string> command = update::InstallerCommand(
        override, override.empty() && update::DesktopOpensDebs(), file.toStdString());
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i)
      arguments << QString::fromStdString(command[i]);
    // command[0] is the program and the rest are its arguments; detached, it outlives this
    // program, and the result only tells whether it started.
    return QProcess::startDetached(QString::fromStdString(command[0]), arguments);
  };
  env.runningVersion = build::kVersion;
  env.inspect = update::InspectWithDpkgDeb;
  env.signOff = [config](const std::string& version) {
    // Without a configuration the sign-off does nothing.
    if (!config) return;
    update::SignOffForInstaller(version, *config,
                                Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw));
  };
  return env;
}

}  // namespace vedra

// The update form against the simulator's HTTP server, and the check that opens it against its
// gateway: the list, the selection, a download with progress, and failed, short, encoded,
// redirected or wrong downloads that leave nothing behind and open nothing. The installers are
// Debian packages made by dpkg-deb.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "../core/deb_fixture.h"
#include "app/config.h"
#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/named_objects.h"
#include "build_info.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "http_service.h"
#include "modal_answer.h"
#include "riser_window.h"
#include "signin_e2e_rig.h"
#include "update/form_update.h"
#include "update/update_check.h"
#include "update/update_rules.h"
#include "wait_bound.h"

using namespace vedra;

namespace {

const QString kSuffix = QString::fromLatin1(update::kInstallerSuffix);

QString NoticeText() {
  TfrmRiser* notice = CurrentNotice();
  if (!notice) return {};
  for (QLabel* label : notice->findChildren<QLabel*>())
    if (!label->text().isEmpty()) return label->text();
  return {};
}

}  // namespace

class UpdateFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void listsTheOfferedVersions();
  void nothingSelectedDownloadsNothing();
  void downloadShowsProgressSavesAndStarts();
  void failedAndShortDownloadsLeaveNothing_data();
  void failedAndShortDownloadsLeaveNothing();
  void closingDuringADownloadLeavesNothing();
  void silentAndManualChecks();
  void installerThatCannotBeOpened();
  void bothChecksSendTheConfiguredVersionAndSignOff_data();
  void bothChecksSendTheConfiguredVersionAndSignOff();
  void refusedDownloadsAreNeitherKeptNorOpened_data();
  void refusedDownloadsAreNeitherKeptNorOpened();
  void checkedPackageGoesToTheInstallerCommand();

 private:
  std::unique_ptr<TFormUpdate> Form(const char* reply = "00000000|1.02|1.01#1.02|");
  // Serves `bytes` as the installer of `version` (and, when given, `digest` as its digest file).
  void Serve(const QString& version, const QByteArray& bytes, const QByteArray& digest = {});
  QPushButton* UpdateButton(TFormUpdate& f) {
    return f.findChild<QPushButton*>(QStringLiteral("RzButtonCacel"));
  }
  QListWidget* List(TFormUpdate& f) {
    return f.findChild<QListWidget*>(QStringLiteral("ListBoxRecvTransGroup"));
  }
  // Sets VEDRA_INSTALLER to a script that records its argument; returns the record's path.
  QString FakeInstaller() {
    const QString script = temp_->filePath(QStringLiteral("fake-installer"));
    const QString record = temp_->filePath(QStringLiteral("installer-argument"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record).toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("VEDRA_INSTALLER", script.toLocal8Bit());
    return record;
  }
  static QString Recorded(const QString& record) {
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QStringList DownloadFolderFiles() const {
    return QDir(downloads_).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  std::unique_ptr<QTemporaryDir> temp_;
  QString downloads_;
  std::unique_ptr<gwsim::HttpFileServer> http_;
  QByteArray installer_;
  QStringList opened_;
  bool openerWorks_ = true;
  std::vector<std::string> signedOff_;
};

void UpdateFormTest::init() {
  DestroyNotice();
  temp_ = std::make_unique<QTemporaryDir>();
  const QString served = temp_->filePath(QStringLiteral("served"));
  downloads_ = temp_->filePath(QStringLiteral("Downloads"));  // created by the download
  QDir().mkpath(served);
  // A package of this program, newer than the running one, of some 300 KB.
  installer_ = QByteArray::fromStdString(debtest::MakeDeb(
      temp_->filePath(QStringLiteral("debs")).toStdString(), "vedra", "1.02", 300000));
  QVERIFY2(!installer_.isEmpty(), "dpkg-deb could not build the test package");
  QFile file(served + QStringLiteral("/update1.02") + kSuffix);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(installer_);
  file.close();
  http_ = std::make_unique<gwsim::HttpFileServer>(served.toStdString());
  std::string error;
  QVERIFY2(http_->Start("127.0.0.1", 0, error), error.c_str());
  opened_.clear();
  openerWorks_ = true;
  signedOff_.clear();
}

void UpdateFormTest::cleanup() {
  http_.reset();
  DestroyNotice();
}

std::unique_ptr<TFormUpdate> UpdateFormTest::Form(const char* reply) {
  UpdateEnvironment env;
  env.checkVersion = [reply] { return std::string(reply); };
  env.upgradeURL = "http://127.0.0.1:" + std::to_string(http_->Port()) + "/";
  env.downloadFolder = downloads_;
  env.openInstaller = [this](const QString& file) {
    opened_ << file;
    return openerWorks_;
  };
  env.signOff = [this](const std::string& version) { signedOff_.push_back(version); };
  auto form = std::make_unique<TFormUpdate>(std::move(env));
  form->show();
  return form;
}

void UpdateFormTest::Serve(const QString& version, const QByteArray& bytes,
                           const QByteArray& digest) {
  const QString name = temp_->filePath(QStringLiteral("served/update") + version + kSuffix);
  QFile file(name);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  file.close();
  if (digest.isEmpty()) return;
  QFile sum(name + QStringLiteral(".sha256"));
  QVERIFY(sum.open(QIODevice::WriteOnly | QIODevice::Truncate));
  sum.write(digest);
}

void UpdateFormTest::listsTheOfferedVersions() {
  auto form = Form();
  QListWidget* list = List(*form);
  QCOMPARE(list->count(), 2);
  QCOMPARE(list->item(0)->text(), QStringLiteral("update1.01") + kSuffix);
  QCOMPARE(list->item(1)->text(), QStringLiteral("update1.02") + kSuffix);
  QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);
  QCOMPARE(form->windowTitle(), QStringLiteral("版本更新"));
  QCOMPARE(List(*Form("00000000|1.02|"))->count(), 0);  // no versions field
}

void UpdateFormTest::nothingSelectedDownloadsNothing() {
  auto form = Form();
  UpdateButton(*form)->click();
  QCOMPARE(NoticeText(), QStringLiteral("请选择您要更新的版本"));
  QVERIFY(UpdateButton(*form)->isEnabled());
  QVERIFY(http_->Requests().empty());
}

void UpdateFormTest::downloadShowsProgressSavesAndStarts() {
  http_->SetBehaviour(gwsim::HttpFileServer::Behaviour::SlowBody, 600);
  auto form = Form();
  // Both selected: the last one wins.
  List(*form)->item(0)->setSelected(true);
  List(*form)->item(1)->setSelected(true);
  auto* bar = form->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
  QList<int> positions;
  connect(bar, &QProgressBar::valueChanged, this, [&](int v) { positions << v; });
  QSignalSpy ended(form.get(), &TFormUpdate::downloadEnded);
  UpdateButton(*form)->click();
  QVERIFY(!UpdateButton(*form)->isEnabled());
  if (!qEnvironmentVariableIsEmpty("VEDRA_SCREENSHOTS")) {
    QVERIFY(
        QTest::qWaitFor([&] { return bar->value() > bar->maximum() / 3; }, waittest::Bound(30000)));
    form->grab().save(qEnvironmentVariable("VEDRA_SCREENSHOTS") + "/update_form.png");
  }
  QVERIFY(ended.wait(waittest::Bound(30000)));
  QCOMPARE(ended.first().at(0).toBool(), true);

  QCOMPARE(bar->maximum(), installer_.size());
  QVERIFY(positions.size() >= 3);  // it moved while the bytes came in
  QVERIFY(std::is_sorted(positions.begin(), positions.end()));
  QCOMPARE(bar->value(), installer_.size());

  const QString saved = QDir(downloads_).filePath(QStringLiteral("update1.02") + kSuffix);
  QCOMPARE(form->SavedInstaller(), saved);
  QCOMPARE(DownloadFolderFiles(), QStringList{QStringLiteral("update1.02") + kSuffix});
  QFile file(saved);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), installer_);
  QCOMPARE(opened_, QStringList{saved});
  QTRY_COMPARE(signedOff_, std::vector<std::string>{"1.02"});  // the text that was picked
  const auto requests = http_->Requests();
  QCOMPARE(requests.size(), size_t(2));  // the installer, then the digest published beside it
  QCOMPARE(requests[0].target, "/update1.02" + kSuffix.toStdString());
  QCOMPARE(requests[1].target, "/update1.02" + kSuffix.toStdString() + ".sha256");
  QCOMPARE(requests[0].Header("accept"), std::string("text/html, */*"));
}

void UpdateFormTest::failedAndShortDownloadsLeaveNothing_data() {
  QTest::addColumn<int>("item");
  QTest::addColumn<bool>("shortBody");
  QTest::newRow("not on the server") << 0 << false;
  QTest::newRow("cut short") << 1 << true;
}

void UpdateFormTest::failedAndShortDownloadsLeaveNothing() {
  QFETCH(int, item);
  QFETCH(bool, shortBody);
  if (shortBody) http_->SetBehaviour(gwsim::HttpFileServer::Behaviour::ShortBody);
  // An older installer of the same name already there is not touched by a failed download.
  QDir().mkpath(downloads_);
  QFile old(QDir(downloads_).filePath(QStringLiteral("update1.02") + kSuffix));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("older");
  old.close();

  auto form = Form();
  List(*form)->item(item)->setSelected(true);
  QSignalSpy ended(form.get(), &TFormUpdate::downloadEnded);
  UpdateButton(*form)->click();
  QVERIFY(ended.wait(waittest::Bound(30000)));
  QCOMPARE(ended.first().at(0).toBool(), false);
  QVERIFY(!form->Failure().isEmpty());
  QVERIFY(!UpdateButton(*form)->isEnabled());  // stays disabled until the form is closed
  QVERIFY(opened_.isEmpty());
  QVERIFY(form->SavedInstaller().isEmpty());
  QCOMPARE(DownloadFolderFiles(), QStringList{QStringLiteral("update1.02") + kSuffix});
  QVERIFY(old.open(QIODevice::ReadOnly));
  QCOMPARE(old.readAll(), QByteArray("older"));
  QTest::qWait(0);
  QVERIFY(signedOff_.empty());
}

void UpdateFormTest::closingDuringADownloadLeavesNothing() {
  http_->SetBehaviour(gwsim::HttpFileServer::Behaviour::SlowBody, 3000);
  auto form = Form();
  List(*form)->item(1)->setSelected(true);
  auto* bar = form->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
  UpdateButton(*form)->click();
  QVERIFY(QTest::qWaitFor([&] { return bar->value() > 0; }, waittest::Bound(30000)));
  form->findChild<QPushButton*>(QStringLiteral("RzButtonNext"))->click();  // "继续原版本"
  QVERIFY(!form->isVisible());
  form.reset();
  QTest::qWait(0);
  QVERIFY(opened_.isEmpty());
  QVERIFY(signedOff_.empty());
  QCOMPARE(DownloadFolderFiles(), QStringList());
}

void UpdateFormTest::silentAndManualChecks() {
  gwsim::Options options;
  options.seed = "demo";
  gwsim::Simulator sim(options);
  QVERIFY(sim.Start());
  TGlobalVar globals;
  globals.setvalue(gv::kSvrURL, "127.0.0.1");
  globals.setvalue(gv::kSvrPort, std::to_string(sim.GatewayPort()));
  globals.setvalue(gv::kIsdn, "13800138000");
  TNamedObjectList objects;
  objects.Add(names::kFrameTcpSmsGw, std::make_unique<TFrameTcpSmsGw>(&globals));
  Mydmloader::Install(&globals);
  Mydmloader::Install(&objects);
  TINIObject config(temp_->path().toStdString());

  RunUpdateCheck(false, nullptr, &config);  // "00000070", silent: nothing to see
  QCOMPARE(NoticeText(), QString());
  RunUpdateCheck(true, nullptr, &config);
  QCOMPARE(NoticeText(), QStringLiteral("无更新版本，不需要升级"));

  // With a newer version the form opens; the timer runs the silent check once by itself.
  sim.Sql("INSERT INTO versions (version) VALUES ('1.07')");
  QStringList shown;
  modaltest::ModalAnswer closer(
      [&](QWidget* modal) {
        auto* form = qobject_cast<TFormUpdate*>(modal);
        if (!form) return false;
        shown << List(*form)->item(0)->text();
        form->reject();
        return true;
      },
      modaltest::ModalAnswer::Every);
  QTimer timer;  // the main window's TimerUpdate
  timer.setInterval(0);
  ConnectUpdateTimer(&timer, nullptr, [&config] { return &config; });
  timer.start();
  QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, waittest::Bound(30000));
  QCOMPARE(shown, QStringList{QStringLiteral("update1.07") + kSuffix});
  QVERIFY(!timer.isActive());  // once only

  // The hidden version form publishes through the same gateway.
  TFormVersion version;
  QStringList said;
  version.showMessage = [&](const QString& text) { said << text; };
  version.show();
  auto* button = version.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
  button->click();
  QCOMPARE(said, QStringList{QStringLiteral("您输入的版本号不能为空")});
  said.clear();
  version.findChild<QLineEdit*>(QStringLiteral("VersionId"))->setText(QStringLiteral("1.08"));
  if (!qEnvironmentVariableIsEmpty("VEDRA_SCREENSHOTS"))
    version.grab().save(qEnvironmentVariable("VEDRA_SCREENSHOTS") + "/version_form.png");
  button->click();
  QCOMPARE(said.size(), 3);
  QCOMPARE(said[0], QStringLiteral("1.08"));
  QVERIFY(said[1].startsWith(QStringLiteral("00000000|")));
  QCOMPARE(said[2], QStringLiteral("更改成功"));
  QVERIFY(!version.isVisible());
  QCOMPARE(sim.Sql("SELECT count(*) FROM versions WHERE version = '1.08'").at(0).at(0),
           std::string("1"));

  Mydmloader::Install(static_cast<TNamedObjectList*>(nullptr));
  Mydmloader::Install(static_cast<TGlobalVar*>(nullptr));
}

void UpdateFormTest::installerThatCannotBeOpened() {
  // The whole installer arrived, but the desktop has nothing that opens it. It is kept where it
  // was saved (it is complete and checked, and the user can install it by hand without fetching
  // it again), the form says where and stays open, and the program neither signs off nor takes
  // the new version: the old program stays in use.
  openerWorks_ = false;
  auto form = Form();
  List(*form)->item(1)->setSelected(true);
  QSignalSpy ended(form.get(), &TFormUpdate::downloadEnded);
  UpdateButton(*form)->click();
  QVERIFY(ended.wait(30000));
  QCOMPARE(ended.first().at(0).toBool(), false);

  const QString saved = QDir(downloads_).filePath(QStringLiteral("update1.02") + kSuffix);
  QCOMPARE(opened_, QStringList{saved});  // it was tried, once
  QCOMPARE(form->SavedInstaller(), saved);
  QCOMPARE(DownloadFolderFiles(), QStringList{QStringLiteral("update1.02") + kSuffix});
  QFile file(saved);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), installer_);

  auto* status = form->findChild<QLabel*>(QStringLiteral("LabelStatus"));
  QCOMPARE(status->text(),
           QStringLiteral("安装文件已保存到 %1，但无法打开，请手动安装。").arg(saved));
  QVERIFY(form->isVisible());
  QVERIFY(!UpdateButton(*form)->isEnabled());  // nothing to fetch again
  QCoreApplication::sendPostedEvents();        // a sign-off would be queued by now
  QVERIFY(signedOff_.empty());
}

void UpdateFormTest::bothChecksSendTheConfiguredVersionAndSignOff_data() {
  QTest::addColumn<bool>("manual");
  QTest::newRow("TimerUpdate, by itself") << false;
  QTest::newRow("在线升级") << true;
}

void UpdateFormTest::bothChecksSendTheConfiguredVersionAndSignOff() {
  // The whole client, signed in, its cdata.cfg still naming an older version (0.99, as after a
  // package upgrade by the system); the gateway offers 1.07 and the update server has its
  // package. The check, whichever way it starts, asks with the running program's version; the
  // package goes to the installer command, then the program signs off and keeps "1.07" as its
  // version.
  QFETCH(bool, manual);
  Serve(QStringLiteral("1.07"),
        QByteArray::fromStdString(debtest::MakeDeb(
            temp_->filePath(QStringLiteral("debs")).toStdString(), "vedra", "1.07")));
  // The download goes to the user's download folder: one of the test's own.
  const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
  const QString home = temp_->filePath(QStringLiteral("home"));
  QVERIFY(QDir().mkpath(home));
  qputenv("HOME", home.toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
  const QString record = FakeInstaller();
  auto restore = qScopeGuard([&] {
    qunsetenv("VEDRA_INSTALLER");
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", oldConfig);
  });
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  QVERIFY2(downloads.startsWith(home), qPrintable(downloads));

  signine2e::Rig rig;
  rig.sim->Sql("INSERT INTO versions (version) VALUES ('1.07')");
  std::ofstream(rig.Folder() + "cdata.cfg", std::ios::binary | std::ios::app)
      << "[appbase]\r\nappver=0.99\r\nupgradeURL=http://127.0.0.1:" << http_->Port() << "/\r\n";
  rig.Start();
  QVERIFY(rig.SignIn());
  rig.Timer("TimerUpdate")->stop();  // the test says when the check runs
  rig.ClearLog();

  // Whatever update form opens: the last version it offers is chosen and fetched.
  QStringList offered;
  QTimer chooser;
  connect(&chooser, &QTimer::timeout, this, [&] {
    auto* form = qobject_cast<TFormUpdate*>(QApplication::activeModalWidget());
    if (!form || !UpdateButton(*form)->isEnabled()) return;
    QListWidget* list = List(*form);
    for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
    if (list->count() == 0) return form->reject();
    list->item(list->count() - 1)->setSelected(true);
    UpdateButton(*form)->click();
  });
  chooser.start(10);
  if (manual)
    rig.Action("N22")->trigger();
  else
    rig.Fire("TimerUpdate");
  QTRY_VERIFY_WITH_TIMEOUT(rig.shell->ShutdownDone(), 30000);
  chooser.stop();

  QCOMPARE(offered, QStringList{QStringLiteral("update1.07") + kSuffix});
  QTRY_COMPARE_WITH_TIMEOUT(Recorded(record),
                            QDir(downloads).filePath(QStringLiteral("update1.07") + kSuffix) + "\n",
                            waittest::Bound(10000));
  QStringList checks;
  int lastCheck = -1, logout = -1;
  const auto logged = rig.Logged();
  for (int i = 0; i < int(logged.size()); ++i) {
    if (logged[i].operation == "CheckVersion") {
      lastCheck = i;
      checks << QString::fromStdString(logged[i].fields.empty() ? "" : logged[i].fields[0]);
    }
    if (logged[i].operation == "Logout" && logout < 0) logout = i;
  }
  // The check, then the form's list.
  const QString running = QString::fromLatin1(build::kVersion);
  QCOMPARE(checks, (QStringList{running, running}));
  QVERIFY2(logout > lastCheck, qPrintable(rig.Operations().join(' ')));
  TINIObject written(rig.Folder());
  written.Read();
  QCOMPARE(written.record().appver, std::string("1.07"));
}

void UpdateFormTest::refusedDownloadsAreNeitherKeptNorOpened_data() {
  using B = gwsim::HttpFileServer::Behaviour;
  QTest::addColumn<int>("behaviour");
  QTest::addColumn<QString>("offered");    // the version the gateway offers and the user picks
  QTest::addColumn<QString>("package");    // "" for the good package, else NAME VERSION
  QTest::addColumn<QByteArray>("served");  // instead of a package, when not empty
  QTest::addColumn<QByteArray>("digest");  // the published digest file, when not empty
  QTest::addColumn<QString>("why");        // part of the reason given
  const QString good;
  QTest::newRow("no declared length") << int(B::NoLength) << "1.02" << good << QByteArray()
                                      << QByteArray() << QStringLiteral("declares no length");
  QTest::newRow("short") << int(B::ShortBody) << "1.02" << good << QByteArray() << QByteArray()
                         << QStringLiteral("transfer failed");
  QTest::newRow("long (half announced)") << int(B::LongBody) << "1.02" << good << QByteArray()
                                         << QByteArray() << QStringLiteral("digest does not match");
  QTest::newRow("gzip") << int(B::Gzip) << "1.02" << good << QByteArray() << QByteArray()
                        << QStringLiteral("encoded (gzip)");
  QTest::newRow("redirect to another host")
      << int(B::RedirectOtherHost) << "1.02" << good << QByteArray() << QByteArray()
      << QStringLiteral("another server: localhost");
  QTest::newRow("redirect to https")
      << int(B::RedirectOtherScheme) << "1.02" << good << QByteArray() << QByteArray()
      << QStringLiteral("from http to https");
  QTest::newRow("not a .deb") << int(B::Normal) << "1.02" << good << QByteArray(300000, 'x')
                              << QByteArray() << QStringLiteral("dpkg-deb --info failed");
  QTest::newRow("wrong package name") << int(B::Normal) << "1.02"
                                      << "vedra-tools 1.02" << QByteArray() << QByteArray()
                                      << QStringLiteral("another program: vedra-tools");
  QTest::newRow("older version") << int(B::Normal) << "0.99"
                                 << "vedra 0.99" << QByteArray() << QByteArray()
                                 << QStringLiteral("0.99 is not newer than");
  QTest::newRow("not the version picked")
      << int(B::Normal) << "1.02"
      << "vedra 1.03" << QByteArray() << QByteArray() << QStringLiteral("version 1.03, not 1.02");
  QTest::newRow("digest mismatch")
      << int(B::Normal) << "1.02" << good << QByteArray()
      << QByteArray(64, '0') + "  update1.02" + kSuffix.toLatin1() + "\n"
      << QStringLiteral("digest does not match");
  QTest::newRow("digest file not a digest")
      << int(B::Normal) << "1.02" << good << QByteArray() << QByteArray("<html>")
      << QStringLiteral("not a digest of the installer");
}

void UpdateFormTest::refusedDownloadsAreNeitherKeptNorOpened() {
  QFETCH(int, behaviour);
  QFETCH(QString, offered);
  QFETCH(QString, package);
  QFETCH(QByteArray, served);
  QFETCH(QByteArray, digest);
  QFETCH(QString, why);
  QByteArray bytes = installer_;
  if (!served.isEmpty()) bytes = served;
  if (!package.isEmpty()) {
    const QStringList parts = package.split(' ');
    bytes = QByteArray::fromStdString(
        debtest::MakeDeb(temp_->filePath(QStringLiteral("debs")).toStdString(),
                         parts[0].toStdString(), parts[1].toStdString()));
    QVERIFY(!bytes.isEmpty());
  }
  Serve(offered, bytes, digest);
  http_->SetBehaviour(gwsim::HttpFileServer::Behaviour(behaviour));

  const std::string reply = "00000000|" + offered.toStdString() + "|" + offered.toStdString() + "|";
  auto form = Form(reply.c_str());
  List(*form)->item(0)->setSelected(true);
  QSignalSpy ended(form.get(), &TFormUpdate::downloadEnded);
  UpdateButton(*form)->click();
  QVERIFY(ended.wait(waittest::Bound(30000)));
  QCOMPARE(ended.first().at(0).toBool(), false);
  QVERIFY2(form->Failure().contains(why), qPrintable(form->Failure()));
  QVERIFY(opened_.isEmpty());
  QVERIFY(form->SavedInstaller().isEmpty());
  QCOMPARE(DownloadFolderFiles(), QStringList());  // nothing kept, not even the part file
  QTest::qWait(0);
  QVERIFY(signedOff_.empty());
  QCOMPARE(ended.size(), 1);
  // A redirect to another server was never followed.
  for (const auto& request : http_->Requests())
    QVERIFY2(request.Header("host").rfind("localhost", 0) != 0, request.Header("host").c_str());
}

void UpdateFormTest::checkedPackageGoesToTheInstallerCommand() {
  // The good package, reached through a redirect on the same server and checked against the
  // digest the simulator publishes, goes to the installer command of the running program.
  http_->SetBehaviour(gwsim::HttpFileServer::Behaviour::RedirectSameServer);
  const QString record = FakeInstaller();
  auto restore = qScopeGuard([] { qunsetenv("VEDRA_INSTALLER"); });
  UpdateEnvironment defaults = DefaultUpdateEnvironment(nullptr);
  // The default opener instead of the test's.
  TFormUpdate real([&] {
    UpdateEnvironment env;
    env.checkVersion = [] { return std::string("00000000|1.02|1.01#1.02|"); };
    env.upgradeURL = "http://127.0.0.1:" + std::to_string(http_->Port()) + "/";
    env.downloadFolder = downloads_;
    env.openInstaller = defaults.openInstaller;
    env.signOff = [this](const std::string& version) { signedOff_.push_back(version); };
    return env;
  }());
  real.show();
  QSignalSpy realEnded(&real, &TFormUpdate::downloadEnded);
  List(real)->item(1)->setSelected(true);
  UpdateButton(real)->click();
  QVERIFY(realEnded.wait(waittest::Bound(30000)));
  QVERIFY2(realEnded.first().at(0).toBool(), qPrintable(real.Failure()));
  const QString saved = QDir(downloads_).filePath(QStringLiteral("update1.02") + kSuffix);
  QTRY_COMPARE_WITH_TIMEOUT(Recorded(record), saved + "\n", waittest::Bound(10000));
  QTRY_COMPARE(signedOff_, std::vector<std::string>{"1.02"});
  QCOMPARE(DownloadFolderFiles(), QStringList{QStringLiteral("update1.02") + kSuffix});
  QFile file(saved);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), installer_);
  QStringList targets;
  for (const auto& request : http_->Requests()) targets << QString::fromStdString(request.target);
  QCOMPARE(targets, (QStringList{"/update1.02" + kSuffix, "/update1.02" + kSuffix + "?moved",
                                 "/update1.02" + kSuffix + ".sha256",
                                 "/update1.02" + kSuffix + ".sha256?moved"}));
}

QTEST_MAIN(UpdateFormTest)
#include "update_form_test.moc"

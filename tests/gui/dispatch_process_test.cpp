// The program itself, twice: a later start hands "open this function" or "come forward" to the
// client already running on the same program folder, and never takes one that is going away for
// a running one.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "dispatch/instance_channel.h"
#include "wait_bound.h"

using namespace vedra;

namespace {
// Generous: the sanitised client takes a while to start on a loaded machine.
const waittest::Patience kPatienceMs{60000};

// Whether the process has ended (waitForFinished alone says false for one that ended already).
bool Ended(QProcess& p) {
  return p.state() == QProcess::NotRunning || p.waitForFinished(kPatienceMs);
}
}  // namespace

class DispatchProcessTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void laterStartsReachTheRunningClient();
  void startWhileTheClientIsGoingAwayBecomesTheNewClient();
  void socketLeftByADeadClientDoesNotBlockAStart();

 private:
  std::unique_ptr<QProcess> StartClient();
  // Runs a later start to its end: exit code and what it wrote to stderr.
  std::pair<int, QString> Run(const QStringList& args);
  bool Listening() const { return QFile::exists(QString::fromStdString(endpoint_.socketPath)); }
  QStringList RunsLogged() const;

  QString program_;
  QTemporaryDir runtime_;
  std::unique_ptr<QTemporaryDir> home_;
  QProcessEnvironment env_;
  InstanceEndpoint endpoint_;
  std::vector<std::unique_ptr<QProcess>> clients_;
};

void DispatchProcessTest::initTestCase() {
  program_ = QCoreApplication::applicationDirPath() + "/vedra";
  QVERIFY2(QFile::exists(program_), "the vedra program is built beside the tests");
  QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The sockets of this test live in a runtime folder of its own.
  qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

void DispatchProcessTest::init() {
  home_ = std::make_unique<QTemporaryDir>();
  QDir(home_->path()).mkpath("Modules");
  QVERIFY(QFile::copy(qEnvironmentVariable("VEDRA_TEST_MODULES") + "/Modules/libtestmodule.so",
                      home_->filePath("Modules/libtestmodule.so")));
  env_ = QProcessEnvironment::systemEnvironment();
  env_.insert("QT_QPA_PLATFORM", "offscreen");
  env_.insert("ASAN_OPTIONS", "detect_leaks=0");
  env_.insert("VEDRA_TEST_RUNS_FILE", home_->filePath("runs"));
  env_.remove("VEDRA_HOME");
  std::string why;
  auto endpoint = InstanceEndpointFor(home_->path().toStdString(), why);
  QVERIFY2(endpoint, why.c_str());
  endpoint_ = *endpoint;
}

void DispatchProcessTest::cleanup() {
  for (auto& client : clients_) {
    client->terminate();
    Ended(*client);
  }
  clients_.clear();
}

std::unique_ptr<QProcess> DispatchProcessTest::StartClient() {
  auto client = std::make_unique<QProcess>();
  client->setProcessEnvironment(env_);
  client->setProcessChannelMode(QProcess::ForwardedChannels);
  client->start(program_, {"--home", home_->path()});
  client->waitForStarted(kPatienceMs);
  return client;
}

std::pair<int, QString> DispatchProcessTest::Run(const QStringList& args) {
  QProcess later;
  later.setProcessEnvironment(env_);
  later.start(program_, QStringList{"--home", home_->path()} + args);
  if (!later.waitForFinished(kPatienceMs)) return {-1, "did not end"};
  return {later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1,
          QString::fromUtf8(later.readAllStandardError())};
}

QStringList DispatchProcessTest::RunsLogged() const {
  QFile file(home_->filePath("runs"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

void DispatchProcessTest::laterStartsReachTheRunningClient() {
  // Nobody runs yet.
  auto [rc, err] = Run({"--open", "TestModule1", "Func_count"});
  QVERIFY(rc != 0);
  QCOMPARE(err, QStringLiteral("vedra: no running Vedra for this program folder\n"));

  clients_.push_back(StartClient());
  QProcess& first = *clients_.back();
  QTRY_VERIFY_WITH_TIMEOUT(Listening(), kPatienceMs);

  std::tie(rc, err) = Run({"--open", "TestModule1", "Func_count"});
  QCOMPARE(rc, 0);
  QCOMPARE(err, QString());
  QCOMPARE(RunsLogged(), QStringList{"Func_count FormLoader"});  // in its function window

  std::tie(rc, err) = Run({"vedra://open?module=TestModule1&function=Func_%63ount"});
  QCOMPARE(rc, 0);
  QCOMPARE(RunsLogged().size(), 2);

  std::tie(rc, err) = Run({"--open", "Module7", "Func_SmsHelp"});
  QVERIFY(rc != 0);
  QCOMPARE(err, QStringLiteral("vedra: module Module7 is not loaded\n"));

  std::tie(rc, err) = Run({"vedra://open?module=TestModule1&module=X&function=Func_count"});
  QVERIFY(rc != 0);
  QVERIFY2(err.startsWith("vedra: refused vedra:// address: ") && err.count('\n') == 1,
           qPrintable(err));

  // A plain start brings the running client forward and ends; there is still only the first.
  std::tie(rc, err) = Run({});
  QCOMPARE(rc, 0);
  QCOMPARE(err, QString());
  QCOMPARE(first.state(), QProcess::Running);
  QCOMPARE(RunsLogged().size(), 2);

  first.terminate();
  QVERIFY(Ended(first));
  QCOMPARE(first.exitCode(), 0);
  QVERIFY(!Listening());
}

void DispatchProcessTest::startWhileTheClientIsGoingAwayBecomesTheNewClient() {
  // The restart of logout and re-login starts the program while the old one ends: the new one
  // must become the client, not hand itself to the old one and vanish.
  clients_.push_back(StartClient());
  QProcess& old = *clients_.back();
  QTRY_VERIFY_WITH_TIMEOUT(Listening(), kPatienceMs);
  old.terminate();
  // Its shutdown has begun once it writes the configuration back; it may still be listening.
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home_->filePath("cdata.cfg")), kPatienceMs);
  clients_.push_back(StartClient());
  QProcess& next = *clients_.back();
  QVERIFY(Ended(old));
  QTRY_VERIFY_WITH_TIMEOUT(Listening(), kPatienceMs);
  QCOMPARE(next.state(), QProcess::Running);
  auto [rc, err] = Run({"--open", "TestModule1", "Func_count"});
  QCOMPARE(rc, 0);
  QCOMPARE(RunsLogged().size(), 1);
}

void DispatchProcessTest::socketLeftByADeadClientDoesNotBlockAStart() {
  clients_.push_back(StartClient());
  QProcess& crashed = *clients_.back();
  QTRY_VERIFY_WITH_TIMEOUT(Listening(), kPatienceMs);
  ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
  QVERIFY(Ended(crashed));
  QVERIFY(Listening());  // its socket file is still there

  clients_.push_back(StartClient());
  QProcess& next = *clients_.back();
  // The new client answers; the answer cannot come from the dead one.
  QTRY_COMPARE_WITH_TIMEOUT(Run({"--open", "TestModule1", "Func_count"}).first, 0, kPatienceMs);
  QCOMPARE(next.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(DispatchProcessTest)
#include "dispatch_process_test.moc"

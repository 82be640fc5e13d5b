#pragma once
// The whole client as a subscriber meets it, for the sign-in tests: the simulator in-process on a
// loopback port with its request log, a program folder whose cdata.cfg points at it, and the
// real main window with its ShellController. A restart is the window and controller destroyed
// and built anew on the same folder, against the same simulator.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <mutex>

#include "../core/signin_request_log.h"
#include "app/mydmloader.h"
#include "app/notifications.h"
#include "contacts/contact_tree_model.h"
#include "contacts/contacts_tab.h"
#include "gateway/gateway_services.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "gbk.h"
#include "localdata/local_store.h"
#include "localdata/local_store_service.h"
#include "localdata/query_records.h"
#include "main_window.h"
#include "riser_window.h"
#include "vedra_application.h"
#include "wait_bound.h"

namespace signine2e {

using namespace vedra;

inline constexpr const char* kDemo = "13800138000";
inline constexpr const char* kDemoPassword = "123456";
inline constexpr const char* kMac = "00-1A-2B-3C-4D-5E";
// Long enough never to end a test that works (a first login's copy takes 1-2 s on a loaded
// machine); it only keeps a broken one from hanging. The program's wait budget keeps the sum of
// failing waits below its 120 s CTest limit, so a failing wait is reported as such.
inline const waittest::Patience kPatienceMs{20000};

// Passes every notification on to the window and remembers the 1049 keywords and the functions
// opened, with whether the window had already begun to close.
class RecordingSink : public INotificationSink {
 public:
  explicit RecordingSink(TFrmMainVedra& window) : window_(window) {}
  void Notify(int code, const std::string& first, const std::string& second) override {
    {
      std::lock_guard lock(mutex_);
      if (code == notify::kState && first != notify::kIconColor && first != notify::kIconBlack)
        keywords_ << QString::fromStdString(first) + (closing_ ? " after close" : "");
      if (code == notify::kOpenFunction) opened_ << QString::fromStdString(first + " " + second);
    }
    window_.Notify(code, first, second);
  }
  bool OnOwnThread() const override { return window_.OnOwnThread(); }
  void Post(std::function<void()> work) override { window_.Post(std::move(work)); }

  void MarkClosing() {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  QStringList Keywords() {
    std::lock_guard lock(mutex_);
    return keywords_;
  }
  QStringList Opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  TFrmMainVedra& window_;
  std::mutex mutex_;
  QStringList keywords_, opened_;
  bool closing_ = false;
};

class Rig {
 public:
  explicit Rig(const std::string& seed = "demo", int gatewayFaultDelayMs = 0) {
    gwsim::Options options;
    options.seed = seed;
    options.requestLog = logDir_.filePath("requests.log").toStdString();
    sim = std::make_unique<gwsim::Simulator>(options);
    if (!sim->Start()) qFatal("simulator: %s", sim->LastError().c_str());
    if (gatewayFaultDelayMs > 0) sim->SetFault(gwsim::Fault::Delay, gatewayFaultDelayMs);
    QDir(home_.path()).mkdir("datas");
    std::ofstream(Folder() + "cdata.cfg", std::ios::binary)
        << "[VedraSvr]\r\nSvrURL=127.0.0.1\r\nSvrPort=" << sim->GatewayPort() << "\r\n";
  }
  ~Rig() { Stop(); }

  std::string Folder() const { return QDir(home_.path()).absolutePath().toStdString() + "/"; }

  // A start of the program on the folder: the window comes up as RunVedra brings it up, the
  // automatic login (when the records ask for one) still to come from the event loop.
  void Start() {
    shell = std::make_unique<ShellController>(Folder());
    shell->SetServiceFactory(names::kFrameTcpSmsGw, TcpGatewayFactory());
    shell->SetServiceFactory(names::kFrameLocalDataSmsGw, LocalDataStoreFactory(Folder()));
    shell->SetLoginMacSource([] { return std::string(kMac); });
    w = std::make_unique<TFrmMainVedra>(*shell);
    // As the program does: a request on the interface thread lets the window paint, nothing else.
    ConnectGatewayToTheWindow();
    recorder = std::make_unique<RecordingSink>(*w);
    SetNotificationSink(recorder.get());
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) qFatal("window not exposed");
  }
  // The end of that run: a close for real (as at the end of the desktop session) when the window
  // has not closed itself, then the window and its controller go.
  void Stop() {
    if (w && shell && !shell->ShutdownDone()) shell->EndSession(*w);
    w.reset();
    recorder.reset();
    shell.reset();
    DestroyNotice();
  }
  void Restart() {
    Stop();
    Start();
  }

  LoginPanel* panel() const { return w->loginPanel(); }
  // Types into the boxes and clicks "登   录".
  void ClickLogin(const QString& number, const QString& password = kDemoPassword) {
    panel()->numberBox()->setCurrentText(number);
    panel()->passwordBox()->setText(password);
    QTest::mouseClick(panel()->loginButton(), Qt::LeftButton);
  }
  // The working panes are shown and the tree holds every group of the local copy.
  bool WaitSignedIn() {
    return QTest::qWaitFor(
        [&] { return w->WorkingLayoutShown() && model()->rowCount() == LocalGroupCount(); },
        kPatienceMs);
  }
  bool SignIn(const QString& number = kDemo, const QString& password = kDemoPassword) {
    ClickLogin(number, password);
    return WaitSignedIn();
  }

  ContactTreeModel* model() const { return w->contactsTab()->treeModel(); }
  // The tree as lines: groups, and their contacts indented.
  QStringList TreeLines() const {
    QStringList lines;
    for (int g = 0; g < model()->rowCount(); ++g) {
      const QModelIndex group = model()->index(g, 0);
      lines << group.data(ContactTreeModel::NameRole).toString();  // without the count
      for (int c = 0; c < model()->rowCount(group); ++c)
        lines << "  " + model()->index(c, 0, group).data().toString();
    }
    return lines;
  }

  static QString Notice() {
    TfrmRiser* notice = CurrentNotice();
    return notice ? notice->findChild<QLabel*>("lblMessage")->text() : QString();
  }

  // What the client asked, oldest first, and the operation names alone.
  std::vector<signintest::LoggedRequest> Logged() const {
    auto log = signintest::ReadRequestLog(logDir_.filePath("requests.log").toStdString());
    if (!log) qWarning("the request log does not parse");
    return log ? *log : std::vector<signintest::LoggedRequest>{};
  }
  QStringList Operations() const {
    QStringList names;
    for (const auto& r : Logged()) names << QString::fromStdString(r.operation);
    return names;
  }
  void ClearLog() const {
    QFile(logDir_.filePath("requests.log")).resize(0);
    sim->ClearRequests();
  }

  // The local copy, read through the running client's store or, between runs, a store of its
  // own on the folder.
  template <typename Read>
  auto WithStore(Read read) const {
    if (auto* live = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw))
      return read(*live);
    TFrameLocalDataSmsGw own(Folder());
    return read(own);
  }
  std::vector<Record> LocalUsers(const std::string& number = kDemo) const {
    return WithStore([&](TFrameLocalDataSmsGw& s) {
      std::string reply;
      s.QueryUser(number, "", "", "", reply);
      return QueryRecords(reply).value_or(std::vector<Record>{});
    });
  }
  // The login flag stored for the number, "(none)" without a user record.
  std::string StoredFlag(const std::string& number = kDemo) const {
    const auto users = LocalUsers(number);
    return users.empty() ? "(none)" : users.front().at(13);
  }
  std::vector<Record> LocalContacts(const std::string& number = kDemo) const {
    return WithStore([&](TFrameLocalDataSmsGw& s) {
      std::string reply;
      s.QueryContact(number, "", "", "", reply);
      return QueryRecords(reply).value_or(std::vector<Record>{});
    });
  }
  std::vector<Record> LocalGroups(const std::string& number = kDemo) const {
    return WithStore([&](TFrameLocalDataSmsGw& s) {
      std::string reply;
      s.QueryGroup(number, "", "", reply);
      return QueryRecords(reply).value_or(std::vector<Record>{});
    });
  }
  int LocalGroupCount() const { return static_cast<int>(LocalGroups().size()); }
  long long ServerCount(const std::string& sql) { return std::stoll(sim->Sql(sql).at(0).at(0)); }

  QTimer* Timer(const char* name) const { return w->findChild<QTimer*>(name); }
  // One tick of a timer now, instead of waiting its interval.
  void Fire(const char* name) const { QMetaObject::invokeMethod(Timer(name), "timeout"); }
  QAction* Action(const char* name) const { return w->findChild<QAction*>(name); }

  std::unique_ptr<gwsim::Simulator> sim;
  std::unique_ptr<ShellController> shell;
  std::unique_ptr<TFrmMainVedra> w;
  std::unique_ptr<RecordingSink> recorder;

 private:
  QTemporaryDir home_, logDir_;
};

}  // namespace signine2e

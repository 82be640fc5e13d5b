// Nothing runs in the middle of a request or of a command's dialog: a termination signal, the
// forced sign-out's TimerClose and a module's 1054 that arrive while a login waits for a slow
// gateway, or while a question box is open, are handled once control is back in the main loop.
// Before, they ran the whole shutdown inside the request (the login went on with the destroyed
// gateway client and local store) or inside the box's loop. And the window keeps painting while
// a request waits, without running anything else; the network settings form's wait at shutdown
// runs nothing else either.
#include <unistd.h>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <csignal>
#include <optional>
#include <thread>

#include "app/global_var.h"
#include "gateway/command_codes.h"
#include "gateway/ftp_sms_gw.h"
#include "netset/form_pro_set.h"
#include "signin_e2e_rig.h"
#include "termination.h"
#include "vedra_application.h"

using namespace signine2e;

namespace {

enum class Source { Signal, TimerClose, Module };

// Waits (on its own thread) until the simulator has the request, then runs `then`; `done` once
// it has returned.
std::thread WhenReceived(gwsim::Simulator& sim, std::uint32_t command, std::function<void()> then,
                         std::atomic<bool>& done) {
  return std::thread([&sim, &done, command, then = std::move(then)] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool received = false;
    while (!received && std::chrono::steady_clock::now() < deadline) {
      for (const auto& r : sim.Requests()) received = received || r.command == command;
      if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (received) then();
    done = true;
  });
}

// Counts its paint events.
class PaintCounter : public QWidget {
 public:
  int paints = 0;
  std::function<void()> onPaint;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    if (onPaint) onPaint();
    QPainter(this).fillRect(rect(), Qt::white);
  }
};

// A main window for notifications: handled on its own thread, queued from others.
class SinkWindow : public QWidget, public INotificationSink {
 public:
  std::atomic<int> handled{0};
  void Notify(int, const std::string&, const std::string&) override { ++handled; }
  bool OnOwnThread() const override { return QThread::currentThread() == thread(); }
  void Post(std::function<void()> work) override {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
  }
};

// Where the shutdown ran: inside the command the test started, and in how many event loops.
struct ShutdownSeen {
  bool ran = false;
  bool insideCommand = false;
  int loopLevel = -1;
};

}  // namespace

class RequestReentranceTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { DestroyNotice(); }

  // Only layouts and paints: a posted timer, a queued call and a deferred delete wait.
  void paintingWhileWaitingRunsNothingElse() {
    PaintCounter widget;
    widget.resize(100, 40);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTRY_VERIFY(widget.paints > 0);
    const int before = widget.paints;
    bool timer = false, queued = false;
    QTimer::singleShot(0, [&] { timer = true; });
    QMetaObject::invokeMethod(
        &widget, [&] { queued = true; }, Qt::QueuedConnection);
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    widget.update();
    PaintWhileWaiting();
    QCOMPARE(widget.paints, before + 1);
    QVERIFY(!timer);
    QVERIFY(!queued);
    QVERIFY(doomed);
    QTRY_VERIFY(timer && queued && !doomed);
  }

  // A login waits 600 ms for each reply; something asks for a repaint every time the window may
  // paint (as an uncovered window would): the window paints throughout the wait.
  void windowPaintsWhileALoginWaits() {
    Rig rig("demo", 600);
    rig.Start();
    PaintCounter widget;
    widget.resize(100, 40);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
    QVERIFY(gateway);
    gateway->SetProcessMessagesHook([&] {
      widget.update();
      PaintWhileWaiting();
    });
    bool clicking = true;
    int paintsInLogin = 0;
    widget.onPaint = [&] {
      for (const auto& r : rig.sim->Requests())
        if (clicking && r.command == cmd::kLogin) {
          ++paintsInLogin;
          break;
        }
    };
    rig.ClickLogin(kDemo);
    clicking = false;
    gateway->SetProcessMessagesHook(&PaintWhileWaiting);  // the widget goes before the client
    QVERIFY2(paintsInLogin >= 10, QByteArray::number(paintsInLogin));
  }

  // The network settings form is destroyed (at shutdown) while its transfer waits for a slow
  // server: it waits for the transfer, handling the icon notification the transfer waits for,
  // and runs no timer meanwhile.
  void settingsFormWaitsForItsTransferRunningNothingElse() {
    QTemporaryDir temp;
    gwsim::Options options;
    options.ftpFolder = temp.filePath("server").toStdString();
    QDir().mkpath(temp.filePath("server"));
    gwsim::Simulator sim(options);
    QVERIFY(sim.Start());
    sim.SetFault(gwsim::Fault::Delay, 500);
    TGlobalVar globals;
    globals.setvalue(gv::kSvrURL, "127.0.0.1");
    globals.setvalue(gv::kFtpPort, std::to_string(sim.FtpPort()));
    TFrameFtpSmsGw ftp(&globals);
    ftp.SetStartDelay(std::chrono::milliseconds(0));
    SinkWindow window;
    window.show();
    SetNotificationSink(&window);
    auto form = std::make_unique<TFormProSetVedra>(
        [&ftp](const TransferRequest& r) { return ftp.TransferFile(r); });
    form->showMessage = [](const QString&) {};
    form->findChild<QLineEdit*>("Edit1")->setText("pic.gif");
    form->findChild<QLineEdit*>("Edit2")->setText(temp.filePath("x.gif"));
    form->findChild<QPushButton*>("test")->click();
    QVERIFY(form->TransferRunning());
    bool timer = false;
    QTimer::singleShot(0, [&] { timer = true; });
    form.reset();
    SetNotificationSink(nullptr);
    QVERIFY(!timer);
    QCOMPARE(window.handled.load(), 1);
    QCOMPARE(sim.Transfers().size(), size_t(1));
    QTRY_VERIFY(timer);
  }

  void closesDuringARequestOrADialogRunAfterIt_data() {
    QTest::addColumn<Source>("source");
    QTest::addColumn<bool>("inDialog");
    QTest::newRow("SIGTERM during a login request") << Source::Signal << false;
    QTest::newRow("TimerClose during a login request") << Source::TimerClose << false;
    QTest::newRow("1054 during a login request") << Source::Module << false;
    QTest::newRow("SIGTERM while a question box is open") << Source::Signal << true;
    QTest::newRow("TimerClose while a question box is open") << Source::TimerClose << true;
    QTest::newRow("1054 while a question box is open") << Source::Module << true;
  }
  void closesDuringARequestOrADialogRunAfterIt() {
    QFETCH(Source, source);
    QFETCH(bool, inDialog);
    Rig rig;
    rig.Start();
    if (source == Source::TimerClose) {
      // The close timer ends the program only after the heartbeat's verdict: sign in, let the
      // gateway sign the subscriber out, and let the timer fall due inside the command.
      QVERIFY(rig.SignIn());
      rig.sim->RemoveSubscriber(kDemo);
      rig.Fire("TimerHeart");
      QVERIFY(rig.Timer("TimerClose")->isActive());
      rig.ClearLog();
      if (!inDialog) rig.sim->SetFault(gwsim::Fault::Delay, 600);
    } else if (!inDialog) {
      // The second login: the user record is there, so the login compares the totals with a
      // second request and then reads the local copy.
      QVERIFY(rig.SignIn());
      rig.Restart();
      rig.ClearLog();
      rig.sim->SetFault(gwsim::Fault::Delay, 600);
    }
    // As RunVedra wires the program (without QApplication::exec, the main loop is level 0).
    auto outsideNestedLoops = std::make_unique<ShutdownOutsideNestedLoops>(*rig.shell, *rig.w, 0);
    auto termination = std::make_unique<TerminationWatcher>([&] { rig.shell->EndSession(*rig.w); });
    bool inCommand = true;
    ShutdownSeen seen;
    const auto save = rig.shell->saveUserRecord;
    rig.shell->saveUserRecord = [&, save] {
      seen = {true, inCommand, QThread::currentThread()->loopLevel()};
      if (save) save();
    };
    const auto signal = [] { ::kill(::getpid(), SIGTERM); };
    const auto module = [] { Notify(notify::kClose); };
    // What the forced sign-out does before its five seconds: the close is for real.
    if (source == Source::TimerClose) {
      rig.shell->GlobalVar()->setvalue(gv::kCloseflag, gv::kCloseflagSet);
      rig.Timer("TimerClose")->start(inDialog ? 200 : 300);
    }

    std::atomic<bool> helperDone{true};
    std::thread helper;
    // However the test ends: the helper may wait for the window to handle its notification.
    struct JoinHelper {
      std::thread& thread;
      std::atomic<bool>& done;
      ~JoinHelper() {
        (void)QTest::qWaitFor([&] { return done.load(); }, 20000);
        if (thread.joinable()) thread.join();
      }
    } joinHelper{helper, helperDone};
    if (inDialog) {
      if (source == Source::Signal) QTimer::singleShot(200, signal);
      if (source == Source::Module) QTimer::singleShot(200, module);
      // A bound of its own: a box still open after 5 s is answered "No".
      QTimer::singleShot(5000, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
          box->reject();
      });
      rig.w->N5Click();  // "确定要退出系统？", answered by nobody
    } else {
      // A module on its own thread: its notification waits until the window has handled it.
      if (source == Source::TimerClose) {
        // A request of the signed-in window (the user pop-up's), 600 ms late.
        Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw)->FetchUserInfo(kDemo);
      } else {
        helperDone = false;
        helper = WhenReceived(*rig.sim, cmd::kLogin, source == Source::Signal ? signal : module,
                              helperDone);
        rig.ClickLogin(kDemo);
      }
    }
    inCommand = false;

    QVERIFY2(!seen.ran, "the shutdown ran inside the command");
    QVERIFY(!QApplication::activeModalWidget());
    if (source == Source::TimerClose)
      QTRY_VERIFY_WITH_TIMEOUT(!rig.Timer("TimerClose")->isActive(), 10000);
    // A 1054 that came after the login had shown the panes only hides the window; the others
    // end the program, from the main loop.
    if (source != Source::Module || inDialog) {
      QTRY_VERIFY_WITH_TIMEOUT(rig.shell->ShutdownDone(), 10000);
      QCOMPARE(seen.loopLevel, 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(helperDone, 20000);
    termination.reset();
    outsideNestedLoops.reset();
    rig.Stop();
    QVERIFY(seen.ran);
    QVERIFY(!seen.insideCommand);
    QVERIFY(rig.Operations().count("Logout") <= 1);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RequestReentranceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "request_reentrance_test.moc"

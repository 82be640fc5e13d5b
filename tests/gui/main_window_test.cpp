// The main window's wiring: the login panel as the start-up leaves it, the close query, exit,
// notifications from other threads, status icons and the exception handler.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <thread>

#include "app/mydmloader.h"
#include "app/notifications.h"
#include "gbk.h"
#include "main_window.h"
#include "module_loader.h"
#include "vedra_application.h"

using namespace vedra;

namespace {
std::string Folder(const QTemporaryDir& d) {
  return QDir(d.path()).absolutePath().toStdString() + "/";
}

// Answers the next message box with `button` and records its caption, text and button texts.
void AnswerNextMessageBox(QMessageBox::StandardButton button, QString* text) {
  QTimer::singleShot(50, [=] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        *text = box->windowTitle() + "|" + box->text();
        for (QAbstractButton* b : box->buttons()) *text += "|" + b->text();
        if (box->defaultButton()) *text += "|default " + box->defaultButton()->text();
        box->button(button)->click();
        return;
      }
  });
}

void WriteIcon(const QString& path, QColor colour) {
  QPixmap pm(16, 16);
  pm.fill(colour);
  QVERIFY(pm.save(path, "ICO"));
}
}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void loginPanelAfterStartupInAnEmptyFolder() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    QCOMPARE(w.size(), QSize(260, 545));
    QCOMPARE(w.windowTitle(), QStringLiteral("用户登录"));
    QCOMPARE(w.palette().color(QPalette::Window), QColor(240, 131, 0));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    for (const char* name : {"PanLogin", "e_isdn", "e_passwd", "mem_isdn", "BitBtn1"})
      QVERIFY2(w.findChild<QWidget*>(name) && w.findChild<QWidget*>(name)->isVisible(), name);
    for (const char* name : {"MainPanel", "Label1", "RzButtonCancel", "pan_left", "sbrMain"})
      QVERIFY2(w.findChild<QWidget*>(name) && !w.findChild<QWidget*>(name)->isVisible(), name);
    QCOMPARE(w.findChild<QPushButton*>("BitBtn1")->text(), QStringLiteral("登   录"));
    QVERIFY(w.findChild<QPushButton*>("BitBtn1")->isDefault());
    QVERIFY(w.findChild<QCheckBox*>("mem_isdn")->isChecked());
    QCOMPARE(w.findChild<QLineEdit*>("e_passwd")->echoMode(), QLineEdit::Password);
    QCOMPARE(w.findChild<QLabel*>("Label1")->text(), QStringLiteral("正在加载数据..."));
    QCOMPARE(w.findChild<QComboBox*>("e_isdn")->count(), 0);
    QStringList links;
    for (auto* l : w.findChildren<QLabel*>()) links << l->text();
    QVERIFY(links.contains(QStringLiteral("用户注册")) &&
            links.contains(QStringLiteral("获取密码")));

    QStringList disabled;
    for (QAction* a : w.menuBar()->actions())
      if (!a->isEnabled()) disabled << a->text();
    QCOMPARE(disabled, (QStringList{QStringLiteral("联系人(&C)"), QStringLiteral("工具(&T)")}));
    const std::pair<const char*, int> timers[] = {
        {"TimerHeart", 60000}, {"TimerUpdate", 10000}, {"TimerClose", 5000}};
    for (auto [name, interval] : timers) {
      auto* t = w.findChild<QTimer*>(name);
      QVERIFY2(t && t->interval() == interval && !t->isActive(), name);
    }
    QCOMPARE(QString::fromStdString(Mydmloader::g("closeflag")), QStringLiteral("closeflag"));
  }

  void rememberedNumbersAndStatusIcons() {
    QTemporaryDir dir;
    std::ofstream(Folder(dir) + "e_isdn") << "13800138000\r\n13912345678\r\n";
    QDir(dir.path()).mkdir("Images");
    WriteIcon(dir.filePath("Images/b3.ico"), Qt::red);
    WriteIcon(dir.filePath("Images/b3b.ico"), Qt::black);
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    auto* box = w.findChild<QComboBox*>("e_isdn");
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QStringLiteral("13912345678"));  // the last line is selected
    QVERIFY(!w.colourIcon().isNull() && !w.blackIcon().isNull());
    auto colourOf = [](const QIcon& i) { return i.pixmap(16, 16).toImage().pixelColor(8, 8); };
    QCOMPARE(colourOf(w.windowIcon()), QColor(Qt::black));

    // A sender on another thread waits until the main window has switched the icon.
    // Bounded: a window that never switches fails here instead of hanging the run. On failure
    // the sender is left to the window's end, which lets it go.
    std::thread sender([] { Notify(notify::kState, notify::kIconColor); });
    const bool switched =
        QTest::qWaitFor([&] { return colourOf(w.windowIcon()) == QColor(Qt::red); }, 30000);
    switched ? sender.join() : sender.detach();
    QVERIFY(switched);
    Notify(notify::kState, "iconBlack");
    QCOMPARE(colourOf(w.windowIcon()), QColor(Qt::black));
    Notify(notify::kState, "somethingElse");  // ignored
    Notify(4242, "iconColor");                // unknown code: ignored
    QCOMPARE(colourOf(w.windowIcon()), QColor(Qt::black));
  }

  void modulesBuildTheirFramesAtStartup() {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Modules");
    QDir built(qEnvironmentVariable("VEDRA_TEST_MODULES") + "/Modules");
    const QStringList files = built.entryList(QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString& f : files)
      QVERIFY(QFile::copy(built.filePath(f), dir.filePath("Modules/" + f)));
    QFile junk(dir.filePath("Modules/libjunk.so"));  // a broken library beside it
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    QCOMPARE(w.moduleLoader()->count(), 1);
    QVERIFY(w.moduleLoader()->frame("TestModule1") != nullptr);
    QVERIFY(w.close());
    QCOMPARE(w.moduleLoader(), nullptr);  // unloaded at shutdown
  }

  void closeBeforeLoginEndsAndWritesTheConfiguration() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    QVERIFY(w.close());
    QVERIFY(shell.ShutdownDone());
    QVERIFY(QFile::exists(dir.filePath("cdata.cfg")));
    QCOMPARE(Mydmloader::GlobalVar(), nullptr);
  }

  void closeAfterLoginHidesAndNotificationCloseToo() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    Mydmloader::setvalue("Closeflag", "");  // what showing the working panes does
    QVERIFY(!w.close());
    QVERIFY(!shell.ShutdownDone());
    Notify(notify::kClose);  // modules may ask; the close query still decides
    QVERIFY(!shell.ShutdownDone());
    QVERIFY(w.isMinimized() || !w.isVisible());
  }

  void exitAsksAndNoKeepsEverything() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    w.show();
    Mydmloader::setvalue("Closeflag", "");
    QString asked;
    AnswerNextMessageBox(QMessageBox::No, &asked);
    w.N5Click();
    QCOMPARE(asked, QStringLiteral("Vedra|确定要退出系统？|是(&Y)|否(&N)|default 是(&Y)"));
    QVERIFY(!shell.ShutdownDone());
    QVERIFY(w.isVisible());
    AnswerNextMessageBox(QMessageBox::Yes, &asked);
    w.N5Click();
    QVERIFY(shell.ShutdownDone());
  }

  void exceptionInASlotLeavesTheProgramRunning() {
    QTemporaryDir dir;
    ShellController shell(Folder(dir));
    TFrmMainVedra w(shell);
    auto* app = static_cast<VedraApplication*>(qApp);
    app->setMainWindow(&w);
    w.show();
    w.setEnabled(false);  // as a handler might leave it before failing
    int before = app->droppedExceptions();
    QTimer::singleShot(0, &w, [] { throw std::runtime_error("handler failed"); });
    QTimer timer;
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, &w, [] { throw 42; });
    timer.start();
    QTRY_VERIFY(app->droppedExceptions() >= before + 3);
    timer.stop();
    QVERIFY(w.isEnabled());
    // The loop is still alive and serves events.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QTRY_VERIFY(ran);
  }
};

int main(int argc, char** argv) {
  VedraApplication app(argc, argv);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"

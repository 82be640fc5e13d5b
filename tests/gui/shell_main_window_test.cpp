// The main window's shell behaviour: the theme reaching every window, the hot-key settings and
// the hot keys' actions, the tray's left click, edge auto-hide and snapping of a dragged window.
#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMoveEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "account/user_info_popup.h"
#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/notifications.h"
#include "dispatch/form_loader.h"
#include "dispatch/function_windows.h"
#include "gbk.h"
#include "main_window.h"
#include "modal_answer.h"
#include "riser_window.h"
#include "shell/desktop_pointer.h"
#include "shell/edge_auto_hide.h"
#include "shell/entry_points.h"
#include "shell/shell_behaviour.h"
#include "shell/window_magnet.h"

using namespace vedra;

namespace {

class FakeHotKeys : public IGlobalHotKeys {
 public:
  bool Available() const override { return true; }
  QString UnavailableReason() const override { return {}; }
  bool Register(HotKeyAction action, const HotKey& key) override {
    registered.emplace_back(action, key);
    return !refuse;
  }
  void UnregisterAll() override { registered.clear(); }
  std::vector<std::pair<HotKeyAction, HotKey>> registered;
  bool refuse = false;
};

const QString kModule = QStringLiteral("TestModule1");

}  // namespace

class ShellMainWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<ShellController> controller_;
  std::unique_ptr<TFrmMainVedra> main_;
  FakeHotKeys* keys_ = nullptr;

  ShellBehaviour& shell() { return *main_->shell(); }

 private slots:
  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    QDir(home_->path()).mkpath("Modules");
    const QString built = qEnvironmentVariable("VEDRA_TEST_MODULES") + "/Modules/libtestmodule.so";
    QVERIFY(QFile::copy(built, home_->filePath("Modules/libtestmodule.so")));
    controller_ =
        std::make_unique<ShellController>(QDir(home_->path()).absolutePath().toStdString() + "/");
    main_ = std::make_unique<TFrmMainVedra>(*controller_);
    auto keys = std::make_unique<FakeHotKeys>();
    keys_ = keys.get();
    shell().SetHotKeys(std::move(keys));
    main_->show();
    main_->ShowWorkingLayout("Vedra", QRect(400, 200, 260, 545), "13800138000");
  }
  void cleanup() {
    SetPointerButtonSource({});
    Mydmloader::setvalue(gv::kIsdn, "");
    main_.reset();
    controller_.reset();
    home_.reset();
  }

  void themeReachesTheWindowItsTabsFunctionWindowsAndLaterDialogs() {
    QCOMPARE(main_->Dispatch(kModule, "Func_msgnew"), DispatchResult::Opened);
    TFormLoader* fw = main_->functionWindows()->window("Func_msgnew");
    QVERIFY(fw);
    main_->findChild<QAction*>("N46")->trigger();  // "水晶蓝"
    const QColor blue(151, 218, 255);
    QCOMPARE(main_->palette().color(QPalette::Window), blue);
    QCOMPARE(fw->palette().color(QPalette::Window), blue);
    QVERIFY(main_->findChild<QTabWidget*>("pgcPreview")->styleSheet().contains(blue.name()));

    Notify(notify::kSettings, "backgroundcolor", "0|0|0|");
    QCOMPARE(fw->palette().color(QPalette::Window), QColor(0, 0, 0));
    for (const char* bad : {"1|2|", "x|0|0|", "300|0|0|", ""}) {
      Notify(notify::kSettings, "backgroundcolor", bad);
      QCOMPARE(main_->palette().color(QPalette::Window), QColor(0, 0, 0));
    }
    Notify(notify::kSettings, "backgroundcolour", "1|2|3|");  // another name: nothing
    QCOMPARE(main_->palette().color(QPalette::Window), QColor(0, 0, 0));

    main_->findChild<QAction*>("N43")->trigger();  // "颜色恢复"
    QColor dialogColour;
    modaltest::ModalAnswer answer([&](QWidget* modal) {
      auto* d = qobject_cast<QDialog*>(modal);
      if (!d) return false;
      dialogColour = d->palette().color(QPalette::Window);
      d->reject();
      return true;
    });
    main_->findChild<QAction*>("N56")->trigger();  // "热键设置", opened afterwards
    QCOMPARE(dialogColour, QColor(240, 131, 0));
  }

  void hotKeySettingsRegisterOnlyWellFormedValues() {
    QCOMPARE(keys_->registered.size(), 2u);  // the defaults, at login
    QVERIFY(keys_->registered[0] == std::make_pair(HotKeyAction::ShowHideMain, kDefaultMainHotKey));
    QVERIFY(keys_->registered[1] ==
            std::make_pair(HotKeyAction::NewMessage, kDefaultNewMessageHotKey));
    Notify(notify::kSettings, "newhotkeyset", "Ctrl|Shift|78|");
    QCOMPARE(shell().LastHotKeyResult(), HotKeyApplyResult::Registered);
    QVERIFY(keys_->registered.back() ==
            std::make_pair(HotKeyAction::NewMessage, HotKey{kModControl | kModShift, 78}));
    Notify(notify::kSettings, "mainhotkeyset", "206|");
    QCOMPARE(shell().LastHotKeyResult(), HotKeyApplyResult::NotAHotKey);
    QCOMPARE(keys_->registered.size(), 3u);
    keys_->refuse = true;
    Notify(notify::kSettings, "mainhotkeyset", "Alt|88|");
    QCOMPARE(shell().LastHotKeyResult(), HotKeyApplyResult::Refused);
  }

  void mainHotKeyHidesToTheTrayAndBringsBack() {
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    emit keys_->activated(HotKeyAction::ShowHideMain);
    // No notification area here: the window is minimised, never lost.
    QTRY_VERIFY(main_->isMinimized() || !main_->isVisible());
    QCOMPARE(Mydmloader::g(gv::kCloseflag), std::string());
    QVERIFY(!controller_->ShutdownDone());
    emit keys_->activated(HotKeyAction::ShowHideMain);
    QTRY_VERIFY(main_->isVisible() && !main_->isMinimized());
  }

  void newMessageHotKeyOnlyWhenSignedInThenTogglesItsWindow() {
    emit keys_->activated(HotKeyAction::NewMessage);  // "isdn" empty: nothing
    QVERIFY(!main_->functionWindows()->window("Func_msgnew"));
    QCOMPARE(main_->Dispatch(kModule, "Func_msgnew"), DispatchResult::Opened);
    TFormLoader* fw = main_->functionWindows()->window("Func_msgnew");
    QVERIFY(fw->isVisible());
    emit keys_->activated(HotKeyAction::NewMessage);
    QVERIFY(fw->isVisible());  // still not signed in
    Mydmloader::setvalue(gv::kIsdn, "13800138000");
    emit keys_->activated(HotKeyAction::NewMessage);
    QVERIFY(!fw->isVisible());
    emit keys_->activated(HotKeyAction::NewMessage);
    QVERIFY(fw->isVisible());
  }

  // Module1 is not installed here: its functions open nothing, and say so once per function.
  void functionWithoutItsModuleSaysSoOncePerFunction() {
    if (TfrmRiser* old = CurrentNotice()) old->close();
    QVERIFY(!CurrentNotice());
    auto* envelope = main_->findChild<QToolButton*>("Image4");
    QVERIFY(envelope);
    QTest::mouseClick(envelope, Qt::LeftButton);
    TfrmRiser* notice = CurrentNotice();
    QVERIFY(notice);
    const QString text = notice->findChild<QLabel*>("lblMessage")->text().remove(QChar(0x200B));
    QVERIFY2(text.startsWith(QStringLiteral("“新建短信”的功能模块没有安装")), qPrintable(text));
    QVERIFY2(text.endsWith(QDir(home_->path()).absoluteFilePath("Modules")), qPrintable(text));
    QVERIFY(!main_->functionWindows()->window("Func_msgnew"));  // still nothing opens
    notice->close();

    QTest::mouseClick(envelope, Qt::LeftButton);
    QVERIFY(!CurrentNotice());
    OpenEntryPoint("TraySend");  // the same function from the tray: told already
    QVERIFY(!CurrentNotice());
    QVERIFY(!main_->functionWindows()->window("Func_msgnew"));

    main_->findChild<QAction*>("actmsgdraft")->trigger();  // another function: its own notice
    QVERIFY(CurrentNotice());
    QVERIFY(CurrentNotice()
                ->findChild<QLabel*>("lblMessage")
                ->text()
                .startsWith(QStringLiteral("“草稿箱”")));
    CurrentNotice()->close();

    // An installed module opens its function without a word.
    QCOMPARE(main_->Dispatch(kModule, "Func_msgrecv"), DispatchResult::Opened);
    QVERIFY(!CurrentNotice());
  }

  // The picture-only controls name their function on hover, also while the window is inactive.
  void iconOnlyControlsNameTheirFunction() {
    auto* tabs = main_->findChild<QTabWidget*>("pgcPreview");
    QStringList hints;
    for (int i = 0; i < tabs->count(); ++i) hints << tabs->tabToolTip(i);
    QCOMPARE(hints, QStringList({"联系人", "功能区", "功能设置", "经典短信", "用户手册"}));
    QCOMPARE(main_->findChild<QToolButton*>("Image4")->toolTip(), QStringLiteral("新建短信"));
    QVERIFY(main_->testAttribute(Qt::WA_AlwaysShowToolTips));

    TFormUserInfo popup(UserInfoText{"13800138000", "u", "", ""});
    QStringList names;
    for (std::size_t i = 0; i < kPopupButtons.size(); ++i) {
      auto* button = popup.findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(i + 1));
      QVERIFY(button);
      if (button->isHidden()) continue;
      names << button->toolTip();
      // The name the notice and the menus use for the function the button opens.
      QCOMPARE(button->toolTip(), Q(FunctionName(kPopupButtons[i].function)));
    }
    QCOMPARE(names, QStringList({"新建短信", "已发短信", "草稿箱", "预约短信", "修改密码",
                                 "用户资料", "系统推荐", "常用短语"}));
    QVERIFY(popup.testAttribute(Qt::WA_AlwaysShowToolTips));
  }

  void trayLeftClick() {
    main_->move(400, 200);
    QTRY_COMPARE(main_->frameGeometry().topLeft(), QPoint(400, 200));
    shell().TrayActivated(QSystemTrayIcon::Trigger);  // shown normally: away
    QTRY_VERIFY(main_->isMinimized() || !main_->isVisible());
    shell().TrayActivated(QSystemTrayIcon::Trigger);  // back
    QTRY_VERIFY(main_->isVisible() && !main_->isMinimized());

    // Slid out at the top: the click pulls it fully out, and it stays until the pointer has
    // been over it and left it again.
    EdgeAutoHide& hide = shell().autoHide();
    bool over = false;
    hide.pointerOver = [&] { return over; };
    hide.holdSlides = [] { return false; };
    main_->move(400, 15);
    QTRY_COMPARE(main_->frameGeometry().top(), 15);
    hide.TickAll();
    QTRY_COMPARE(main_->frameGeometry().top(), 4 - main_->frameGeometry().height());
    shell().TrayActivated(QSystemTrayIcon::Trigger);
    QTRY_COMPARE(main_->frameGeometry().top(), 0);
    hide.TickAll();
    QCOMPARE(main_->frameGeometry().top(), 0);
    over = true;
    hide.TickAll();
    over = false;
    hide.TickAll();
    QTRY_COMPARE(main_->frameGeometry().top(), 4 - main_->frameGeometry().height());
  }

  // A window manager that reports the window's moves while the button is held (most of them).
  void draggedFunctionWindowSnapsOnReleaseAndIsCarried() {
    TFormLoader* fw = OpenBeside();
    bool held = true;
    SetPointerButtonSource([&] { return held; });
    // The pointer drags the window by its top edge; it ends 10 pixels short of the main window.
    const int target = 700 - fw->frameGeometry().width() - 10;
    for (int x = 20; x <= 20 + target; x += 40) WmMove(fw, {x - 20, 300}, {x, 305});
    WmMove(fw, {target, 300}, {20 + target, 305});
    QCOMPARE(fw->frameGeometry().left(), target);  // the window manager has it, until release
    held = false;
    QTRY_COMPARE(fw->frameGeometry().right() + 1, 700);
    QTRY_VERIFY(Glued(fw));

    // Dragging the main window carries the glued function window along as it goes.
    held = true;
    WmMove(main_.get(), {700, 150}, {720, 155});
    QCOMPARE(fw->frameGeometry().top(), 350);
    held = false;
    QTRY_VERIFY(!shell().magnet().Dragging());
  }

  // A window manager that reports only where the window ended (openbox).
  void windowManagerReportingOnlyTheEnd() {
    TFormLoader* fw = OpenBeside();
    SetPointerButtonSource([] { return false; });
    QTRY_VERIFY(shell().magnet().Settled(fw));
    const int target = 700 - fw->frameGeometry().width() - 12;
    WmMove(fw, {target, 300}, {target + 20, 305});
    QCOMPARE(fw->frameGeometry().right() + 1, 700);
    QTRY_VERIFY(Glued(fw));
    QTRY_VERIFY(shell().magnet().Settled(main_.get()));
    WmMove(main_.get(), {650, 130}, {670, 135});
    QCOMPARE(fw->frameGeometry().topLeft(), QPoint(650 - fw->frameGeometry().width(), 330));
    // The program's own moves are not drags: the slides of auto-hide leave the glued window.
    main_->move(650, 60);
    QCOMPARE(fw->frameGeometry().top(), 330);
  }

 private:
  // A second function window, away from the main window, auto-hide kept out of the way.
  TFormLoader* OpenBeside() {
    if (main_->Dispatch(kModule, "Func_msgsend") != DispatchResult::Opened) return nullptr;
    TFormLoader* fw = main_->functionWindows()->window("Func_msgsend");
    shell().autoHide().pointerOver = [] { return false; };
    shell().autoHide().state().Stop();
    main_->move(700, 100);
    fw->move(-200, 300);
    return fw;
  }
  bool Glued(QWidget* w) {
    return shell().magnet().magnet().IsGlued(reinterpret_cast<WindowHandle>(w));
  }
  // What a window manager does: the window is already elsewhere, with the pointer, when the
  // program is told.
  void WmMove(QWidget* w, QPoint frameTopLeft, QPoint pointer) {
    const QPoint oldPos = w->geometry().topLeft();
    QCursor::setPos(pointer);
    w->removeEventFilter(&shell().magnet());
    w->move(frameTopLeft);
    w->installEventFilter(&shell().magnet());
    QMoveEvent moved(w->geometry().topLeft(), oldPos);
    QSpontaneKeyEvent::setSpontaneous(&moved);
    qApp->notify(w, &moved);  // as the platform delivers it: sendEvent would clear the flag
  }
};

QTEST_MAIN(ShellMainWindowTest)
#include "shell_main_window_test.moc"

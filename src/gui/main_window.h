#pragma once
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>

#include "app/notification_router.h"
#include "app/notifications.h"
#include "app/shell_controller.h"
#include "dispatch/function_dispatch.h"
#include "login_panel.h"
#include "shell/main_menus.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QWidget;

namespace vedra {

class TMyDMLoader;
class FunctionWindows;
class ContactsTab;
class DialogCommands;
class ShellBehaviour;
class WorkingPane;
class SigninPresenter;

// The program's one main window. It starts as the login window and hosts the working panes
// after login; its life cycle is run by the ShellController it is given.
class TFrmMainVedra : public QMainWindow,
                      public IShellWindow,
                      public INotificationSink,
                      public INotificationTarget {
  Q_OBJECT

 public:
  // Runs the start-up sequence.
  explicit TFrmMainVedra(ShellController& controller, QWidget* parent = nullptr);
  ~TFrmMainVedra() override;

  ShellController& controller() { return controller_; }
  TMyDMLoader* moduleLoader() const { return loader_.get(); }
  QSystemTrayIcon* trayIcon() const { return tray_; }
  const QIcon& colourIcon() const { return colourIcon_; }
  const QIcon& blackIcon() const { return blackIcon_; }

  // Opens a module's function in its function window: menus, the tray, notification 1046 and
  // the web trigger all end here.
  DispatchResult Dispatch(const QString& module, const QString& function);
  // The outer position and client size of a function's window, for saving at shutdown; none
  // when it was never shown.
  std::optional<QRect> FunctionWindowGeometry(const QString& function) const;
  FunctionWindows* functionWindows() const { return functionWindows_.get(); }

  // INotificationSink: handled on the main thread; a sender on another thread queues its
  // notification through Post and waits until it was handled or dropped with the window.
  void Notify(int code, const std::string& first, const std::string& second) override;
  bool OnOwnThread() const override;
  void Post(std::function<void()> work) override;

  // IShellWindow
  void ApplyLoginLayout() override;
  void LoadStatusIcons(const std::filesystem::path& colourIcon,
                       const std::filesystem::path& blackIcon) override;
  void EnableDoubleBuffering() override;
  void LoadModules(const std::filesystem::path& programFolder) override;
  void InstallMessageHook() override;
  void CreateSnapping() override;
  void CreateFunctionWindowList() override;
  void ShowRememberedNumbers(const std::vector<std::string>& numbers) override;
  void HideToTray() override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void CloseMainWindow() override;
  void CloseFunctionWindows() override;
  void UnloadModules() override;

  // INotificationTarget
  void ShowStatusIcon(StatusIcon icon) override;
  void OpenFunction(const std::string& module, const std::string& function) override;
  void MirrorToLocalStore(const std::string& operation, const std::string& values) override;
  void ClearContactTree() override;
  void ReloadContactTree() override;
  void LoginSucceededServer() override;
  void LoginSucceededLocal() override;
  void OpenAddContactForm() override;
  void ApplySetting(const std::string& name, const std::string& values) override;

  // --- for the sign-in ---
  // The login panel: its state (idle, checking, loading) and its signals for the login button,
  // "取消登录", "获取密码" and "用户注册".
  LoginPanel* loginPanel() const { return login_; }
  // Turns the login window into the working window: login panel hidden, working pane and status
  // strip shown, a normal sizeable window (no longer on top, no fixed size) at `geometry` (frame
  // position and client size; an invalid rectangle keeps the window where it is) with `caption`,
  // menus enabled, the logout and re-login entries and the tray's "发送(&S)..." shown, `number` in
  // `Labelisdn`, the contacts tree collapsed and the contacts page in front. Once per run.
  void ShowWorkingLayout(const QString& caption, const QRect& geometry, const QString& number);
  bool WorkingLayoutShown() const { return workingShown_; }
  // "工具(&T)" › "用户设置" › "自动登录" (N39): ticked means log in automatically at every start.
  QAction* AutoLoginAction() const { return menus_.N39; }
  // The working pane, built on first use: the start-up shows only the login panel, so the pane,
  // the contacts page and the contact commands are made when the working layout is first shown
  // (or when something asks for them earlier).
  WorkingPane* workingPane();
  // The pane when it was built, else null; asks for nothing to be built.
  WorkingPane* builtWorkingPane() const { return workingPane_; }
  ContactsTab* contactsTab();
  SigninPresenter* signin() const { return signin_; }
  // Theme, menu commands, tray clicks, hot keys, edge auto-hide and snapping.
  ShellBehaviour* shell() const { return shell_; }

 signals:
  // "注销(&E)" and "重新登录(&R)", from the File menu or the tray menu.
  void logoutRequested();
  void reloginRequested();

 public slots:
  void N5Click();  // "退出(&Q)"
  void N35Click() { emit logoutRequested(); }
  void N2Click() { emit reloginRequested(); }
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  void I1Click();  // "导入联系人(&I)...": the wizard "FormImportVedra", modal, in the theme colour
  void E2Click();      // "导出联系人(&E)..."
  void N22Click();     // "在线升级": the manual version check
  void N23Click();     // "版本更新" (hidden): the version form
  void ProSetClick();  // "程序设置": the network settings form

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTray();
  // Builds the working pane and the contact commands once.
  void EnsureWorkingPane();
  DialogCommands* dialogs();
  void SetCurrentIcon(const QIcon& icon);

  ShellController& controller_;
  std::unique_ptr<TMyDMLoader> loader_;
  std::unique_ptr<FunctionWindows> functionWindows_;  // goes before the modules do
  // Which functions were found without their module in this run, so each is told once.
  MissingModuleNotices missingModules_;
  QIcon colourIcon_;
  QIcon blackIcon_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  LoginPanel* login_ = nullptr;
  QWidget* clientArea_ = nullptr;
  WorkingPane* workingPane_ = nullptr;  // null until first used
  DialogCommands* dialogs_ = nullptr;
  MainMenus menus_;
  ShellBehaviour* shell_ = nullptr;
  // Tray entries shown after login: "发送(&S)...", "注销(&E)", "重新登录(&R)".
  QList<QAction*> traySignedIn_;
  bool workingShown_ = false;
  SigninPresenter* signin_ = nullptr;  // a child; destroyed first in the destructor
  QTimer* timerHeart_ = nullptr;
  QTimer* timerUpdate_ = nullptr;
  QTimer* timerClose_ = nullptr;
  bool hookInstalled_ = false;
};

}  // namespace vedra

#pragma once
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

#include "app/notification_router.h"
#include "app/notifications.h"
#include "app/shell_controller.h"
#include "dispatch/function_dispatch.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace vedra {

class TMyDMLoader;
class LoginPanel;
class FunctionWindows;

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

 public slots:
  void N5Click();  // "退出(&Q)"
  void TrayActivated();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildTray();
  void SetCurrentIcon(const QIcon& icon);

  ShellController& controller_;
  std::unique_ptr<TMyDMLoader> loader_;
  std::unique_ptr<FunctionWindows> functionWindows_;  // goes before the modules do
  QIcon colourIcon_;
  QIcon blackIcon_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  LoginPanel* login_ = nullptr;
  QWidget* workingPane_ = nullptr;
  QMenu* menuContacts_ = nullptr;
  QMenu* menuTools_ = nullptr;
  QTimer* timerHeart_ = nullptr;
  QTimer* timerUpdate_ = nullptr;
  QTimer* timerClose_ = nullptr;
  bool hookInstalled_ = false;
};

}  // namespace vedra

#pragma once
// The main window's side of sign-in: forwards the login panel's clicks, the logout and re-login
// entries and the timers to the LoginController, and does for it what only a window can do.
#include <QObject>
#include <memory>

#include "signin/login_controller.h"
#include "signin/signin_window.h"

class QTimer;

namespace vedra {

class TFrmMainVedra;

class SigninPresenter : public QObject, public ISigninWindow {
  Q_OBJECT
 public:
  // Connects to the window's login panel, menus and timers and fills the shell's three hooks
  // (automatic login, logout request, saving the user record). Made before the start-up runs.
  SigninPresenter(TFrmMainVedra& window, QTimer& heart, QTimer& update, QTimer& close);
  ~SigninPresenter() override;

  LoginController& controller() { return *controller_; }

  // ISigninWindow
  void ShowNotice(const std::string& text) override;
  void ShowLoginState(LoginPanelState state) override;
  void SetNumberText(const std::string& number) override;
  void SetPasswordText(const std::string& password) override;
  bool AutoLoginTicked() const override;
  void SetAutoLoginTicked(bool ticked) override;
  bool RememberNumberTicked() const override;
  void ClickLoginButtonLater() override;
  void StartLocalTreeBuilder() override;
  ScreenSize Screen() const override;
  void ShowWorkingPanes(const WindowGeometry& geometry, const std::string& caption) override;
  void StartSignedInTimers() override;
  void StartCloseTimer() override;
  void CloseMainWindow() override;
  WindowGeometry MainWindowGeometry() const override;
  std::optional<WindowGeometry> MessageWindowGeometry() const override;
  void ProcessPendingNotifications() override;
  void RestartProgram() override;

 private:
  // The loading panel's text and bar as the copy stands.
  void ShowLoadingProgress();
  TFrmMainVedra& window_;
  QTimer& heart_;
  QTimer& update_;
  QTimer& close_;
  // While the panel loads: the label shows how far the copy is, every quarter second.
  QTimer* progress_;
  std::unique_ptr<LoginController> controller_;
};

}  // namespace vedra

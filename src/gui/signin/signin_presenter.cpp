/*
 * Implements ISigninWindow for LoginController. The constructor wires the login panel's buttons,
 * the window's logout and re-login signals and the heartbeat and close timers to the controller.
 * The controller calls back here to change the panel's state and fields, start timers, show the
 * working panes and read window geometry. While the panel is loading, the progress_ timer
 * refreshes the loading text and bar until the state changes or the panes are shown.
 */
#include "signin/signin_presenter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/global_var.h"
#include "app/notifications.h"
#include "gbk.h"
#include "login_panel.h"
#include "main_window.h"
#include "riser_window.h"

namespace vedra {

SigninPresenter::SigninPresenter(TFrmMainVedra& window, QTimer& heart, QTimer& update,
                                 QTimer& close)
    : QObject(&window),
      window_(window),
      heart_(heart),
      update_(update),
      close_(close),
      progress_(new QTimer(this)),
      controller_(std::make_unique<LoginController>(window.controller(), *this)) {
  // Fills the shell controller's hooks so they reach this login controller.
  controller_->InstallShellHooks(window.controller());
  LoginPanel* panel = window.loginPanel();
  connect(panel, &LoginPanel::loginClicked, this, [this, panel] {
    // The number and password are read at the moment of the click.
    controller_->Login(G(panel->numberBox()->currentText()), G(panel->passwordBox()->text()));
  });
  connect(panel, &LoginPanel::cancelClicked, this, [this] { controller_->CancelLogin(); });
  connect(panel, &LoginPanel::getPasswordClicked, this,
          [this, panel] { controller_->RequestPassword(G(panel->numberBox()->currentText())); });
  connect(&window, &TFrmMainVedra::logoutRequested, this, [this] { controller_->Logout(); });
  connect(&window, &TFrmMainVedra::reloginRequested, this, [this] { controller_->Relogin(); });
  connect(&heart_, &QTimer::timeout, this, [this] { controller_->HeartbeatTick(); });
  update_.setSingleShot(true);  // the quiet version check runs once after login
  // The close timer fires once, for one CloseAfterSignOut after sign-out.
  close_.setSingleShot(true);
  connect(&close_, &QTimer::timeout, this, [this] { controller_->CloseAfterSignOut(); });
  progress_->setInterval(250);
  // The timer stops itself once the state leaves Loading or the panes are up, so no stale progress
  // is drawn.
  connect(progress_, &QTimer::timeout, this, [this] {
    if (controller_->State() != LoginPanelState::Loading || controller_->PanesShown()) {
      progress_->stop();
      return;
    }
    ShowLoadingProgress();
  });
}

// The window drops the notifications still queued for it before this goes, so a synchroniser
// waiting in one is let go and the join in its destructor returns.
SigninPresenter::~SigninPresenter() = default;

void SigninPresenter::ShowNotice(const std::string& text) { vedra::ShowNotice(text); }

void SigninPresenter::ShowLoginState(LoginPanelState state) {
  switch (state) {
    case LoginPanelState::Idle:
      window_.loginPanel()->SetState(LoginPanel::State::Idle);
      break;
    case LoginPanelState::Checking:
      window_.loginPanel()->SetState(LoginPanel::State::Checking);
      break;
    case LoginPanelState::Loading:
      // Fills the text and bar before the panel switches to the loading state, then returns early
      // so the timer keeps running and the fill stays set.
      ShowLoadingProgress();
      window_.loginPanel()->SetState(LoginPanel::State::Loading);
      progress_->start();
      return;
  }
  window_.loginPanel()->SetLoadingFill(std::nullopt);  // the check's running bar
  progress_->stop();
}

// Both the text and the fill come from the controller as they stand at the moment of the call.
void SigninPresenter::ShowLoadingProgress() {
  window_.loginPanel()->SetLoadingText(Q(controller_->LoadingText()));
  window_.loginPanel()->SetLoadingFill(controller_->LoadingPermille());
}

void SigninPresenter::SetNumberText(const std::string& number) {
  window_.loginPanel()->numberBox()->setCurrentText(Q(number));
}

void SigninPresenter::SetPasswordText(const std::string& password) {
  window_.loginPanel()->passwordBox()->setText(Q(password));
}

bool SigninPresenter::AutoLoginTicked() const { return window_.AutoLoginAction()->isChecked(); }

void SigninPresenter::SetAutoLoginTicked(bool ticked) {
  window_.AutoLoginAction()->setChecked(ticked);
}

bool SigninPresenter::RememberNumberTicked() const {
  return window_.loginPanel()->rememberBox()->isChecked();
}

void SigninPresenter::ClickLoginButtonLater() {
  // The click is queued with zero delay, so it runs after the current event has been handled, and
  // it is not delivered if the button is gone.
  QTimer::singleShot(0, window_.loginPanel()->loginButton(), &QPushButton::click);
}

void SigninPresenter::StartLocalTreeBuilder() {
  // The tree is built on the main thread once the loading state has been painted.
  QTimer::singleShot(0, &window_, [this] {
    window_.ReloadContactTree();
    // The local-success notification follows only once the tree has been reloaded.
    Notify(notify::kState, notify::kLoginSuccessLocal);
  });
}

ScreenSize SigninPresenter::Screen() const {
  // Falls back to the primary screen, and gives a default ScreenSize when there is no screen at
  // all.
  QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
  if (!screen) return {};
  return {screen->geometry().width(), screen->geometry().height()};
}

void SigninPresenter::ShowWorkingPanes(const WindowGeometry& geometry, const std::string& caption) {
  const TGlobalVar* globals = window_.controller().GlobalVar();
  const QString number = globals ? Q(globals->getvalue(gv::kIsdn)) : QString();
  window_.ShowWorkingLayout(
      Q(caption), QRect(geometry.left, geometry.top, geometry.width, geometry.height), number);
  window_.ShowStatusIcon(StatusIcon::Colour);
}

void SigninPresenter::StartSignedInTimers() {
  heart_.start();
  update_.start();
}

void SigninPresenter::StartCloseTimer() { close_.start(); }

void SigninPresenter::CloseMainWindow() { window_.CloseMainWindow(); }

WindowGeometry SigninPresenter::MainWindowGeometry() const {
  // The frame's position and the client area's size, as they are restored.
  const QRect frame = window_.frameGeometry();
  // The fields are width, height, top, left, in that order: a 600×400 client whose frame is at
  // (50, 30) gives {600, 400, 30, 50}.
  return {window_.width(), window_.height(), frame.top(), frame.left()};
}

std::optional<WindowGeometry> SigninPresenter::MessageWindowGeometry() const {
  // Gives nothing when the window has no geometry for that function window.
  const std::optional<QRect> r = window_.FunctionWindowGeometry(QStringLiteral("Func_msgnew"));
  if (!r) return std::nullopt;
  return WindowGeometry{r->width(), r->height(), r->top(), r->left()};
}

void SigninPresenter::ProcessPendingNotifications() {
  // Only the queued calls other threads wait for; no input, no timers.
  QCoreApplication::sendPostedEvents(&window_, QEvent::MetaCall);
}

// The restart is left to the shell controller, which is handed the main window.
void SigninPresenter::RestartProgram() { window_.controller().Restart(window_); }

}  // namespace vedra

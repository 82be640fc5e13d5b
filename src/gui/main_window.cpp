#include "main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/mydmloader.h"
#include "app_icon.h"
#include "contacts/contacts_tab.h"
#include "contacts_io/export_dialog.h"
#include "contacts_io/form_import.h"
#include "dialogs/dialog_commands.h"
#include "dispatch/function_windows.h"
#include "gbk.h"
#include "localdata/local_mirror.h"
#include "localdata/local_store.h"
#include "login_panel.h"
#include "message_boxes.h"
#include "module_loader.h"
#include "netset/form_pro_set.h"
#include "riser_window.h"
#include "shell/entry_points.h"
#include "shell/header_panel.h"
#include "shell/shell_behaviour.h"
#include "shell/theme.h"
#include "shell/theme_widgets.h"
#include "shell/working_pane.h"
#include "signin/signin_presenter.h"
#include "update/update_check.h"

namespace vedra {

TFrmMainVedra::TFrmMainVedra(ShellController& controller, QWidget* parent)
    : QMainWindow(parent),
      controller_(controller),
      missingModules_(G(QDir::toNativeSeparators(
          QDir(QString::fromStdString(controller.ProgramFolder())).absoluteFilePath("Modules")))) {
  setObjectName("FrmMainVedra");
  // The form's own settings: single border with minimise and system menu, always on top.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  QFont font = this->font();
  font.setFamilies({"SimSun", QStringLiteral("宋体"), "WenQuanYi Zen Hei", "Noto Sans CJK SC"});
  setFont(font);

  clientArea_ = new QWidget(this);
  clientArea_->setObjectName("ClientArea");
  login_ = new LoginPanel(clientArea_);
  auto* layout = new QVBoxLayout(clientArea_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(login_);
  setCentralWidget(clientArea_);
  statusBar()->setObjectName("sbrMain");
  statusBar()->hide();

  menus_ = BuildMainMenus(menuBar());
  connect(menus_.N35, &QAction::triggered, this, &TFrmMainVedra::N35Click);
  connect(menus_.N2, &QAction::triggered, this, &TFrmMainVedra::N2Click);
  connect(menus_.N5, &QAction::triggered, this, &TFrmMainVedra::N5Click);
  // The contact commands come with the working pane; these entries build it when used first.
  connect(menuBar()->findChild<QAction*>("N42"), &QAction::triggered, this,
          [this] { dialogs()->N42Click(); });
  connect(menuBar()->findChild<QAction*>("N20"), &QAction::triggered, this,
          [this] { dialogs()->N20Click(); });
  connect(login_, &LoginPanel::registerClicked, this, [this] { dialogs()->RegisterClick(); });
  connect(menus_.I1, &QAction::triggered, this, &TFrmMainVedra::I1Click);
  connect(menus_.E2, &QAction::triggered, this, &TFrmMainVedra::E2Click);
  shell_ = new ShellBehaviour(*this);
  connect(menus_.N22, &QAction::triggered, this, &TFrmMainVedra::N22Click);
  connect(menus_.N23, &QAction::triggered, this, &TFrmMainVedra::N23Click);
  connect(menus_.ProSet, &QAction::triggered, this, &TFrmMainVedra::ProSetClick);

  timerHeart_ = new QTimer(this);
  timerHeart_->setObjectName("TimerHeart");
  timerHeart_->setInterval(60000);
  timerUpdate_ = new QTimer(this);
  timerUpdate_->setObjectName("TimerUpdate");
  timerUpdate_->setInterval(10000);
  ConnectUpdateTimer(timerUpdate_, this, [this] { return controller_.Config(); });
  timerClose_ = new QTimer(this);
  timerClose_->setObjectName("TimerClose");
  timerClose_->setInterval(5000);

  loader_ = std::make_unique<TMyDMLoader>();
  // Fills the shell's sign-in hooks, so it is there before the start-up's automatic login.
  signin_ = new SigninPresenter(*this, *timerHeart_, *timerUpdate_, *timerClose_);

  // The start-up is the window's creation handler: what escapes it ends the start-up there and is
  // dropped like any handler's exception; the window still comes up.
  try {
    controller_.Startup(*this);
  } catch (...) {
  }
  BuildTray();
  SetNotificationSink(this);
}

TFrmMainVedra::~TFrmMainVedra() {
  SetNotificationSink(nullptr);
  // Notifications still queued for the window are dropped now, which lets a synchroniser that
  // waits in one go on; then the sign-in can wait for it to end.
  QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
  delete signin_;
  signin_ = nullptr;
  DestroyNotice();
  if (hookInstalled_) qApp->removeEventFilter(this);
}

void TFrmMainVedra::EnsureWorkingPane() {
  if (workingPane_) return;
  workingPane_ = new WorkingPane(clientArea_);
  workingPane_->hide();
  clientArea_->layout()->addWidget(workingPane_);
  if (shell_ && shell_->ThemeColour() != ToQColor(kDefaultThemeColour)) {
    workingPane_->SetTabColour(shell_->ThemeColour());
    workingPane_->header()->SetColour(shell_->ThemeColour());
  }
  dialogs_ = new DialogCommands(this, workingPane_->contacts(),
                                QString::fromStdString(controller_.ProgramFolder()));
  dialogs_->WatchUserPicture(workingPane_->header()->avatarOverlay());
}

WorkingPane* TFrmMainVedra::workingPane() {
  EnsureWorkingPane();
  return workingPane_;
}

DialogCommands* TFrmMainVedra::dialogs() {
  EnsureWorkingPane();
  return dialogs_;
}

void TFrmMainVedra::BuildTray() {
  tray_ = new QSystemTrayIcon(this);
  tray_->setObjectName("TrayIcon");
  tray_->setToolTip("Vedra");
  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName("TrayMenu");
  QAction* logout =
      trayMenu_->addAction(QStringLiteral("注销(&E)"), this, &TFrmMainVedra::N35Click);
  logout->setObjectName("TrayN35");
  QAction* relogin =
      trayMenu_->addAction(QStringLiteral("重新登录(&R)"), this, &TFrmMainVedra::N2Click);
  relogin->setObjectName("TrayN2");
  QAction* send =
      trayMenu_->addAction(QStringLiteral("发送(&S)..."), this, [] { OpenEntryPoint("TraySend"); });
  send->setObjectName("TraySend");
  traySignedIn_ = {send, logout, relogin};
  for (QAction* a : traySignedIn_) a->setVisible(workingShown_);
  traySignedIn_.append(trayMenu_->addSeparator());
  traySignedIn_.last()->setVisible(workingShown_);
  QAction* exit = trayMenu_->addAction(QStringLiteral("退出(&Q)"), this, &TFrmMainVedra::N5Click);
  exit->setObjectName("TrayExit");
  tray_->setContextMenu(trayMenu_);
  tray_->setIcon(windowIcon().isNull() ? DefaultApplicationIcon() : windowIcon());
  connect(tray_, &QSystemTrayIcon::activated, this, &TFrmMainVedra::TrayActivated);
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
  // Notices slide out beside the tray icon.
  SetNotificationAreaProvider([tray = QPointer<QSystemTrayIcon>(tray_)] {
    return tray && tray->isVisible() ? tray->geometry() : QRect();
  });
}

// --- start-up ---------------------------------------------------------------------------

void TFrmMainVedra::ApplyLoginLayout() {
  setFixedSize(kMainWindowWidth, kMainWindowHeight);
  setWindowTitle(QStringLiteral("用户登录"));
  PaintWithColour(this, kDefaultThemeColour);  // with the text colour that reads on it
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  login_->show();
  if (workingPane_) workingPane_->hide();
  statusBar()->hide();
  menus_.contacts->setEnabled(false);
  menus_.tools->setEnabled(false);
}

void TFrmMainVedra::LoadStatusIcons(const std::filesystem::path& colourIcon,
                                    const std::filesystem::path& blackIcon) {
  auto load = [](const std::filesystem::path& p) {
    QString file = QString::fromStdString(p.string());
    QIcon icon;
    if (QFile::exists(file)) icon = QIcon(file);
    // A file that is there but not an icon leaves the icon empty, like a missing one.
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
  };
  colourIcon_ = load(colourIcon);
  blackIcon_ = load(blackIcon);
  SetCurrentIcon(blackIcon_.isNull() ? DefaultApplicationIcon() : blackIcon_);
}

void TFrmMainVedra::EnableDoubleBuffering() {
  // Qt paints every widget double-buffered already.
}

void TFrmMainVedra::LoadModules(const std::filesystem::path& programFolder) {
  if (!controller_.Installed()) {
    loader_->Load(QString::fromStdString(programFolder.string()));
  } else {
    QStringList folders;
    for (const auto& folder : ModuleFolders(programFolder.string(), controller_.Installed()))
      folders << QString::fromStdString(folder.string());
    loader_->LoadFolders(folders);
  }
  for (const QString& name : loader_->moduleNames()) {
    TDLLModule* module = loader_->module(name);
    if (!module) continue;
    module->exec_Func_c_myfrm(0);
    module->exec_Func_getFunclist();  // asked for and dropped unread, as modules expect
  }
}

void TFrmMainVedra::InstallMessageHook() {
  if (hookInstalled_) return;
  qApp->installEventFilter(this);
  hookInstalled_ = true;
}

void TFrmMainVedra::CreateSnapping() {
  // The snapping object arrives with edge docking; nothing to create before it exists.
}

void TFrmMainVedra::CreateFunctionWindowList() {
  functionWindows_ = std::make_unique<FunctionWindows>(*this, [this] { return loader_.get(); });
  shell_->WatchFunctionWindows();
}

void TFrmMainVedra::ShowRememberedNumbers(const std::vector<std::string>& numbers) {
  QComboBox* box = login_->numberBox();
  box->clear();
  for (const std::string& n : numbers) box->addItem(Q(n));
  if (box->count() > 0) box->setCurrentIndex(box->count() - 1);
}

// --- working layout -----------------------------------------------------------------------

void TFrmMainVedra::ShowWorkingLayout(const QString& caption, const QRect& geometry,
                                      const QString& number) {
  const bool wasVisible = isVisible();
  // A normal window with a sizeable border, no longer on top; the fixed login size goes.
  setWindowFlags(Qt::Window);
  // The window stays beside what the user works in: its picture-only controls (side tabs,
  // envelope) name themselves on hover even while another window is active. (Set after the
  // flags: changing them resets the attribute.)
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setMinimumSize(kMainWindowWidth, kMainWindowHeight);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setWindowTitle(caption);
  if (geometry.isValid()) {
    resize(geometry.size());
    move(geometry.topLeft());
  }
  EnsureWorkingPane();
  login_->hide();
  workingPane_->show();
  statusBar()->show();
  menus_.contacts->setEnabled(true);
  menus_.tools->setEnabled(true);
  menus_.N35->setVisible(true);
  menus_.N2->setVisible(true);
  for (QAction* a : traySignedIn_) a->setVisible(true);
  workingPane_->header()->SetNumber(number);
  workingPane_->contacts()->CollapseTree();
  workingPane_->ShowContactsPage();
  workingShown_ = true;
  timerUpdate_->start();   // the silent version check, once, 10 s from now
  if (wasVisible) show();  // changing the flags hid the window
  shell_->SignedIn();
}

ContactsTab* TFrmMainVedra::contactsTab() { return workingPane()->contacts(); }

// --- help menu: updates and the network settings -----------------------------------------

void TFrmMainVedra::N22Click() { RunUpdateCheck(true, this, controller_.Config()); }

void TFrmMainVedra::N23Click() {
  TFormVersion form(this);
  form.setPalette(palette());
  form.exec();
}

void TFrmMainVedra::ProSetClick() {
  if (auto* form = Mydmloader::m<TFormProSetVedra>(names::kFormProSetVedra))
    form->ShowModalOver(this);
}

// --- close and shutdown -----------------------------------------------------------------

void TFrmMainVedra::closeEvent(QCloseEvent* event) {
  if (!controller_.CloseQuery(*this)) {
    event->ignore();
    return;
  }
  controller_.Shutdown(*this);
  SetNotificationSink(nullptr);
  event->accept();
  // The tray icon and hidden windows must not keep the program alive.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TFrmMainVedra::HideToTray() {
  showMinimized();
  // Without a notification area a hidden window could never be reached again: stay minimised.
  if (tray_ && tray_->isVisible()) hide();
}

bool TFrmMainVedra::AskYesNo(const std::string& text, const std::string& caption) {
  return Ask(this, Q(caption), Q(text));
}

void TFrmMainVedra::CloseMainWindow() { close(); }

void TFrmMainVedra::CloseFunctionWindows() {
  if (functionWindows_) functionWindows_->CloseAll();
}

void TFrmMainVedra::UnloadModules() { loader_.reset(); }

void TFrmMainVedra::N5Click() { controller_.RequestExit(*this); }

void TFrmMainVedra::I1Click() {
  auto* wizard = Mydmloader::m<TFormImportVedra>(names::kFormImportVedra);
  if (!wizard) return;
  PaintWithColour(wizard, palette().color(QPalette::Window));
  wizard->exec();
}

void TFrmMainVedra::E2Click() {
  if (auto* store = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw))
    RunContactExport(this, *store, Mydmloader::g(gv::kIsdn));
}

void TFrmMainVedra::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  shell_->TrayActivated(reason);
}

// --- notifications ----------------------------------------------------------------------

void TFrmMainVedra::Notify(int code, const std::string& first, const std::string& second) {
  RouteNotification(*this, code, first, second);
}

bool TFrmMainVedra::OnOwnThread() const { return QThread::currentThread() == thread(); }

void TFrmMainVedra::Post(std::function<void()> work) {
  // A queued call the window has not run when it is destroyed is dropped with it.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TFrmMainVedra::OpenFunction(const std::string& module, const std::string& function) {
  Dispatch(Q(module), Q(function));
}

DispatchResult TFrmMainVedra::Dispatch(const QString& module, const QString& function) {
  if (!functionWindows_) return DispatchResult::NoWindow;  // before the start-up made the list
  const DispatchResult result = functionWindows_->Open(module, function);
  if (const std::string notice = missingModules_.After(result, G(function)); !notice.empty())
    ShowNotice(Q(notice).replace('/', QStringLiteral("/\u200B")));  // a long path may wrap
  return result;
}

std::optional<QRect> TFrmMainVedra::FunctionWindowGeometry(const QString& function) const {
  return functionWindows_ ? functionWindows_->Geometry(function) : std::nullopt;
}

void TFrmMainVedra::LoginSucceededServer() {
  // The synchroniser has filled the store: the tree is built from it, the panes come first.
  if (signin_) signin_->controller().OnLoginSuccessServer();
}

void TFrmMainVedra::LoginSucceededLocal() {
  if (signin_) signin_->controller().OnLoginSuccessLocal();
}

void TFrmMainVedra::ShowStatusIcon(StatusIcon icon) {
  const QIcon& chosen = icon == StatusIcon::Colour ? colourIcon_ : blackIcon_;
  if (!chosen.isNull()) SetCurrentIcon(chosen);
}

void TFrmMainVedra::MirrorToLocalStore(const std::string& operation, const std::string& values) {
  auto* store = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  const std::string owner = Mydmloader::g(gv::kIsdn);
  // Before a login there is no subscriber whose copy could change.
  if (!store || owner.empty()) return;
  if (std::string notice = MirrorLocalChange(*store, owner, operation, values); !notice.empty())
    ShowNotice(notice);
}

void TFrmMainVedra::ApplySetting(const std::string& name, const std::string& values) {
  shell_->ApplySetting(name, values);
}

void TFrmMainVedra::ClearContactTree() {
  // A pane not built yet has an empty tree.
  if (workingPane_) workingPane_->contacts()->ClearContactTree();
}

void TFrmMainVedra::ReloadContactTree() { contactsTab()->ReloadContactTree(); }

void TFrmMainVedra::OpenAddContactForm() { dialogs()->OpenAddContactForm(); }

void TFrmMainVedra::SetCurrentIcon(const QIcon& icon) {
  qApp->setWindowIcon(icon);
  setWindowIcon(icon);
  if (tray_) tray_->setIcon(icon);
}

// --- application-wide message hook ------------------------------------------------------

bool TFrmMainVedra::eventFilter(QObject* watched, QEvent* event) {
  // The mouse wheel over the main window moves the focused data grid by one record; trees and
  // lists scroll as usual.
  if (event->type() == QEvent::Wheel && isActiveWindow()) {
    auto* grid = qobject_cast<QTableView*>(focusWidget());
    if (grid && grid->model() && grid->model()->rowCount() > 0) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      int delta = wheel->angleDelta().y();
      if (delta != 0) {
        QModelIndex current = grid->currentIndex();
        int row = current.isValid() ? current.row() : 0;
        row = delta > 0 ? row - 1 : row + 1;
        row = std::clamp(row, 0, grid->model()->rowCount() - 1);
        grid->setCurrentIndex(grid->model()->index(row, current.isValid() ? current.column() : 0));
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vedra

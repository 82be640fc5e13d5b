/*
 * Carries out the main window's own commands and reactions. The constructor enables and connects
 * the theme presets and the menu entries handled here, links the hot keys to HotKeyPressed and
 * filters the window's events. ApplySetting, SignedIn and TrayActivated take settings
 * notifications, sign-in and tray clicks. The colour held in theme_ is pushed to the window, menu
 * bar, notices, working pane, function windows and the dialog theme. bound_ records which
 * combination serves which hot-key action, and the cleanup commands ask and report through this
 * object's ICleanupPrompt.
 */
#include "shell/shell_behaviour.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <cstdio>

#include "app/mydmloader.h"
#include "app/notifications.h"
#include "dispatch/form_loader.h"
#include "dispatch/function_windows.h"
#include "gateway/tcp_sms_gw.h"
#include "gbk.h"
#include "localdata/local_store.h"
#include "main_window.h"
#include "message_boxes.h"
#include "riser_window.h"
#include "shell/about_form.h"
#include "shell/change_colour_form.h"
#include "shell/edge_auto_hide.h"
#include "shell/entry_points.h"
#include "shell/header_panel.h"
#include "shell/theme_value.h"
#include "shell/theme_widgets.h"
#include "shell/window_magnet.h"
#include "shell/window_rules.h"
#include "shell/working_pane.h"

namespace vedra {

namespace {

constexpr const char* kNewMessageModule = "Module1";
constexpr const char* kNewMessageFunction = "Func_msgnew";

// An empty number means nobody is signed in; the new-message hot key and the tray double-click
// then do nothing.
std::string SignedInNumber() { return Mydmloader::g(gv::kIsdn); }

}  // namespace

// dialogTheme_ is built from theme_, which is declared, and so initialised, before it.
ShellBehaviour::ShellBehaviour(TFrmMainVedra& window)
    : QObject(&window),
      window_(window),
      theme_(ToQColor(kDefaultThemeColour)),
      hotKeys_(CreateGlobalHotKeys()),
      magnet_(new WindowMagnet(this)),
      autoHide_(new EdgeAutoHide(&window)),
      dialogTheme_(new StandardDialogTheme(theme_, this)) {
  // A preset entry does not paint anything itself: it sends a settings notification with
  // kBackgroundColor and the preset's value, the name ApplySetting handles. Presets not found in
  // the window are skipped.
  for (const ThemePreset& preset : kThemePresets) {
    QAction* entry = window.findChild<QAction*>(preset.entry);
    if (!entry) continue;
    entry->setEnabled(true);
    const std::string value = ThemeValue(preset.colour);
    connect(entry, &QAction::triggered, this,
            [value] { Notify(notify::kSettings, kBackgroundColor, value); });
  }
  // An entry is enabled and connected only if it is found; a missing name leaves nothing wired.
  Wire("N52", &ShellBehaviour::N52Click);
  Wire("N56", &ShellBehaviour::N56Click);
  Wire("A3", &ShellBehaviour::A3Click);
  Wire("C2", &ShellBehaviour::C2Click);
  Wire("N13", &ShellBehaviour::N13Click);
  Wire("N14", &ShellBehaviour::N14Click);
  Wire("N15", &ShellBehaviour::N15Click);
  Wire("N25", &ShellBehaviour::N25Click);
  Wire("N28", &ShellBehaviour::N28Click);
  connect(hotKeys_.get(), &IGlobalHotKeys::activated, this, &ShellBehaviour::HotKeyPressed);
  // Every command chosen from the menu bar is passed to the magnet with the main window.
  connect(window.menuBar(), &QMenuBar::triggered, this, [this] { magnet_->MenuCommand(&window_); });
  // Filtering the window's own events lets the first Show register it with the magnet and lets
  // Resize apply the size rule.
  window.installEventFilter(this);
}

ShellBehaviour::~ShellBehaviour() = default;

void ShellBehaviour::SetHotKeys(std::unique_ptr<IGlobalHotKeys> keys) {
  // Replacing the object destroys the old one, and Qt drops its connection along with it. The old
  // bindings no longer hold, so bound_ is emptied before the new object is connected.
  hotKeys_ = std::move(keys);
  bound_.Clear();
  connect(hotKeys_.get(), &IGlobalHotKeys::activated, this, &ShellBehaviour::HotKeyPressed);
}

void ShellBehaviour::Wire(const char* entry, void (ShellBehaviour::*handler)()) {
  if (QAction* action = window_.findChild<QAction*>(entry)) {
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, handler);
  }
}

void ShellBehaviour::WatchFunctionWindows() {
  // Without a function window list nothing is watched; otherwise each window reported by
  // onWindowCreated from now on is added to the magnet with the main window.
  if (FunctionWindows* list = window_.functionWindows())
    list->onWindowCreated = [this](QWidget* w) { magnet_->Add(w, &window_); };
}

bool ShellBehaviour::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    // registeredWithMagnet_ takes Add's answer, so a failed registration is tried again on the
    // next Show; the snap distance is set after each attempt.
    if (event->type() == QEvent::Show && !registeredWithMagnet_) {
      registeredWithMagnet_ = magnet_->Add(&window_, nullptr);
      magnet_->magnet().SetSnapDistance(kMainWindowSnapDistance);
    } else if (event->type() == QEvent::Resize && window_.WorkingLayoutShown()) {
      // Window managers that ignore the minimum size still get the rule.
      const QSize size = static_cast<QResizeEvent*>(event)->size();
      // If the rule changes the size, resize() raises another Resize event, which passes through
      // here and is left alone once the reported size equals the rule's answer.
      const WindowSize ruled = ApplyResizeRule(size.width(), size.height());
      if (ruled.width != size.width() || ruled.height != size.height())
        window_.resize(ruled.width, ruled.height);
    }
  }
  // The event always goes on to the window; nothing is filtered out.
  return QObject::eventFilter(watched, event);
}

// --- theme --------------------------------------------------------------------------------

void ShellBehaviour::ApplySetting(const std::string& name, const std::string& values) {
  // A value that does not parse as a colour leaves the theme as it was. Both hot-key outcomes are
  // kept for LastHotKeyResult, and any other name is ignored.
  if (name == kBackgroundColor) {
    if (const auto colour = ParseThemeValue(values)) ApplyTheme(ToQColor(*colour));
  } else if (name == kMainHotKeySet) {
    lastHotKey_ = ApplyHotKey(HotKeyAction::ShowHideMain, values);
  } else if (name == kNewHotKeySet) {
    lastHotKey_ = ApplyHotKey(HotKeyAction::NewMessage, values);
  }
}

void ShellBehaviour::ApplyTheme(const QColor& colour) {
  // theme_ is stored first, so the forms the colour and hot-key entries open later start from the
  // new colour.
  theme_ = colour;
  dialogTheme_->SetColour(colour);
  PaintWithColour(&window_, colour);
  PaintMenuBar(window_.menuBar(), colour);
  SetNoticeColour(colour);
  if (WorkingPane* pane = window_.builtWorkingPane()) {  // a pane built later takes the theme then
    pane->SetTabColour(colour);
    pane->header()->SetColour(colour);
  }
  if (FunctionWindows* list = window_.functionWindows()) list->SetColour(colour);
}

void ShellBehaviour::N52Click() {
  TFormChangeColor form(&window_, {}, theme_);
  form.exec();
}

// --- hot keys -----------------------------------------------------------------------------

HotKeyApplyResult ShellBehaviour::ApplyHotKey(HotKeyAction action, const std::string& values) {
  // The checks run in order and the first that fails decides the result: an unparsable value, then
  // no hot-key support, then a combination bound to the other action, then a refused registration.
  // For example, asking the new-message action for the main action's combination returns
  // TakenByOther without touching hotKeys_. bound_ changes only after a successful registration.
  const auto key = ParseHotKeyValue(values);
  if (!key) return HotKeyApplyResult::NotAHotKey;
  if (!hotKeys_->Available()) return HotKeyApplyResult::Unavailable;
  const bool main = action == HotKeyAction::ShowHideMain;
  if (bound_.TakenByOther(main, *key)) return HotKeyApplyResult::TakenByOther;
  if (!hotKeys_->Register(action, *key)) return HotKeyApplyResult::Refused;
  bound_.Bind(main, *key);
  return HotKeyApplyResult::Registered;
}

void ShellBehaviour::SignedIn() {
  // Without hot-key support nothing is registered or reported. Each default is tried on its own:
  // one held elsewhere is reported on stderr and left out of bound_, and the other is still tried.
  if (!hotKeys_->Available()) return;
  if (hotKeys_->Register(HotKeyAction::ShowHideMain, kDefaultMainHotKey))
    bound_.Bind(true, kDefaultMainHotKey);
  else
    std::fprintf(stderr, "vedra: the hot key Alt+E is held by another program\n");
  if (hotKeys_->Register(HotKeyAction::NewMessage, kDefaultNewMessageHotKey))
    bound_.Bind(false, kDefaultNewMessageHotKey);
  else
    std::fprintf(stderr, "vedra: the hot key Alt+D is held by another program\n");
}

void ShellBehaviour::N56Click() {
  TFormHotKeySet form(
      [this](const char* setting, const std::string& value) {
        lastHotKey_ = HotKeyApplyResult::NotAHotKey;
        Notify(notify::kSettings, setting, value);
        return lastHotKey_;
      },
      hotKeys_->Available() ? QString() : hotKeys_->UnavailableReason(), &window_);
  PaintWithColour(&form, theme_);
  form.exec();
}

bool ShellBehaviour::ShownOnTaskbar() const {
  // A window hidden in the tray or minimised counts as not shown.
  return window_.isVisible() && !window_.isMinimized();
}

void ShellBehaviour::Restore() {
  // A window sent to the tray was minimised before it was hidden; shown as it is, the window
  // manager would map it minimised again.
  window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
  window_.show();
  window_.raise();
  window_.activateWindow();
  // Brought back while slid out at an edge, it comes fully out.
  if (DockedEdge(autoHide_->Position(), EdgeAutoHide::ScreenWidth()) != DockEdge::None) {
    const HidePosition p = autoHide_->Position();
    // Only a window lying partly off screen, above the top or past the right edge, is pulled.
    // TrayPull runs twice when the state's reveal is off and once when it is on.
    if (p.top < 0 || p.left + p.width > EdgeAutoHide::ScreenWidth()) {
      if (!autoHide_->state().revealOn()) autoHide_->TrayPull();
      autoHide_->TrayPull();
    }
  }
}

void ShellBehaviour::HotKeyPressed(HotKeyAction action) {
  if (action == HotKeyAction::ShowHideMain) {
    if (ShownOnTaskbar()) {
      // The close flag is emptied before close() is called.
      Mydmloader::setvalue(gv::kCloseflag, "");
      window_.close();  // the close query sends it to the tray
    } else {
      Restore();
    }
    return;
  }
  if (SignedInNumber().empty()) return;
  FunctionWindows* list = window_.functionWindows();
  // With no list, or no window yet for the function, the function is dispatched from its module.
  // An existing window toggles: it is hidden when it is on screen, and otherwise restored, raised
  // and focused.
  TFormLoader* w = list ? list->window(kNewMessageFunction) : nullptr;
  if (!w) {
    window_.Dispatch(kNewMessageModule, kNewMessageFunction);
  } else if (w->isVisible() && !w->isMinimized()) {
    w->hide();
  } else {
    w->showNormal();
    w->raise();
    w->activateWindow();
  }
}

// --- tray ---------------------------------------------------------------------------------

void ShellBehaviour::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick) {
    // The tray's entry point, like its menu's "发送(&S)...".
    if (!SignedInNumber().empty()) OpenEntryPoint("TraySend");
    return;
  }
  // Only single clicks go on. DecideTrayClick chooses from whether the window shows on the
  // taskbar, its auto-hide position against the screen width, and whether it is minimised.
  if (reason != QSystemTrayIcon::Trigger) return;
  switch (DecideTrayClick(ShownOnTaskbar(), autoHide_->Position(), EdgeAutoHide::ScreenWidth(),
                          window_.isMinimized())) {
    case TrayClickAction::Restore:
      Restore();
      break;
    case TrayClickAction::MinimizeAway:
      window_.HideToTray();
      break;
    case TrayClickAction::DockedPull:
      autoHide_->TrayPull();
      break;
  }
}

// --- menu commands ------------------------------------------------------------------------

void ShellBehaviour::A3Click() {
  // Without the about box the command does nothing; otherwise the box is themed and centred on the
  // window each time before the modal exec.
  auto* box = Mydmloader::m<TFormReferenceVedra>(names::kFormReferenceVedra);
  if (!box) return;
  PaintWithColour(box, theme_);
  box->CentreOn(window_);
  box->exec();
}

void ShellBehaviour::C2Click() {
  auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
  auto* store = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  // Both the gateway and the local store must be present. The tree is cleared only on kDone, so a
  // cancelled or failed delete leaves it as it is.
  if (!gateway || !store) return;
  if (DeleteAllGroups(*gateway, *store, SignedInNumber(), *this) == MenuCommandOutcome::kDone)
    window_.ClearContactTree();
}

void ShellBehaviour::ClearMonth(MonthFolder folder) {
  // Each clearing command needs the gateway and does nothing without it; it asks and reports
  // through this object.
  if (auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw))
    ClearThisMonth(*gateway, folder, SignedInNumber(), *this);
}

void ShellBehaviour::N25Click() {
  if (auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw))
    ClearPhrases(*gateway, SignedInNumber(), *this);
}

void ShellBehaviour::N28Click() {
  if (auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw))
    ClearInboxThisMonth(*gateway, SignedInNumber(), *this);
}

bool ShellBehaviour::AskOkCancel(const std::string& text, const std::string& caption) {
  // A test's askOkCancel, when set, answers instead of the question box.
  if (askOkCancel) return askOkCancel(text, caption);
  return Ask(&window_, Q(caption), Q(text));
}

// The vedra:: qualification calls the free function rather than this member.
void ShellBehaviour::ShowNotice(const std::string& text) { vedra::ShowNotice(text); }

}  // namespace vedra

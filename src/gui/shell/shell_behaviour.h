#pragma once
// What the main window does beyond its layout: the theme colour, the Tools, Contacts and Help
// menu commands that have no other home, the tray icon's clicks, the two system-wide hot keys,
// edge auto-hide and the window magnet. The main window creates one and forwards to it.
#include <QColor>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>
#include <string>

#include "gateway/cleanup_commands.h"
#include "shell/global_hotkeys.h"
#include "shell/hotkey_form.h"
#include "shell/menu_commands.h"

class QAction;

namespace vedra {

class TFrmMainVedra;
class WindowMagnet;
class EdgeAutoHide;
class StandardDialogTheme;

class ShellBehaviour : public QObject, private ICleanupPrompt {
  Q_OBJECT

 public:
  // Wires the menu entries; the window's menus must exist.
  explicit ShellBehaviour(TFrmMainVedra& window);
  ~ShellBehaviour() override;

  // Notification 1047.
  void ApplySetting(const std::string& name, const std::string& values);
  QColor ThemeColour() const { return theme_; }
  // The result of the last "mainhotkeyset" / "newhotkeyset".
  HotKeyApplyResult LastHotKeyResult() const { return lastHotKey_; }

  // The window became the working window: the hot keys are registered.
  void SignedIn();
  // Function windows are registered with the magnet as they are made.
  void WatchFunctionWindows();
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  void HotKeyPressed(HotKeyAction action);

  IGlobalHotKeys& hotKeys() { return *hotKeys_; }
  // Another platform's hot keys, or a test's.
  void SetHotKeys(std::unique_ptr<IGlobalHotKeys> keys);
  WindowMagnet& magnet() { return *magnet_; }
  EdgeAutoHide& autoHide() { return *autoHide_; }
  // Tests replace the answer to the question boxes.
  std::function<bool(const std::string& text, const std::string& caption)> askOkCancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Wire(const char* entry, void (ShellBehaviour::*handler)());
  void ApplyTheme(const QColor& colour);
  HotKeyApplyResult ApplyHotKey(HotKeyAction action, const std::string& values);
  bool ShownOnTaskbar() const;
  void Restore();

  // Menu entries, named after their components.
  void N52Click();  // "自定义"
  void N56Click();  // "热键设置"
  void A3Click();   // "关于(&A)..."
  void C2Click();   // "删除所有组(&C)"
  void N13Click() { ClearMonth(MonthFolder::Sent); }
  void N14Click() { ClearMonth(MonthFolder::Drafts); }
  void N15Click() { ClearMonth(MonthFolder::Scheduled); }
  void N25Click();  // hidden "常用短语" › "清空本月"
  void N28Click();  // hidden "收 件 箱" › "清空本月"
  void ClearMonth(MonthFolder folder);

  // ICleanupPrompt
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  void ShowNotice(const std::string& text) override;

  TFrmMainVedra& window_;
  QColor theme_;
  HotKeyApplyResult lastHotKey_ = HotKeyApplyResult::NotAHotKey;
  std::unique_ptr<IGlobalHotKeys> hotKeys_;
  HotKeyBindings bound_;  // what hotKeys_ answers to, so that no combination serves both
  WindowMagnet* magnet_;
  EdgeAutoHide* autoHide_;
  StandardDialogTheme* dialogTheme_;  // question boxes and file dialogs, in theme_
  bool registeredWithMagnet_ = false;
};

}  // namespace vedra

#pragma once
// System-wide hot keys. One implementation per platform sits beside this interface
// (hotkeys_x11.cpp); CreateGlobalHotKeys picks the one for the running platform. A Windows one
// would register with RegisterHotKey and report WM_HOTKEY through `activated`.
#include <QObject>
#include <QString>
#include <memory>

#include "shell/hotkey_value.h"

namespace vedra {

enum class HotKeyAction { ShowHideMain = 1, NewMessage = 2 };

class IGlobalHotKeys : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // False where the desktop lets no program grab keys for itself (Wayland); the reason is for
  // the user.
  virtual bool Available() const = 0;
  virtual QString UnavailableReason() const = 0;
  // Adds `key` for `action`. An earlier key of the action keeps working as well. False when the
  // desktop refused it (another program holds it) or the key cannot be grabbed here.
  virtual bool Register(HotKeyAction action, const HotKey& key) = 0;
  // Releases every key; at the end of the run.
  virtual void UnregisterAll() = 0;

 signals:
  void activated(vedra::HotKeyAction action);
};

// The hot keys of the running platform; one that is never available where there are none.
std::unique_ptr<IGlobalHotKeys> CreateGlobalHotKeys(QObject* parent = nullptr);

// What a platform without global hot keys answers.
class UnavailableHotKeys : public IGlobalHotKeys {
 public:
  explicit UnavailableHotKeys(QString reason, QObject* parent = nullptr)
      : IGlobalHotKeys(parent), reason_(std::move(reason)) {}
  bool Available() const override { return false; }
  QString UnavailableReason() const override { return reason_; }
  bool Register(HotKeyAction, const HotKey&) override { return false; }
  void UnregisterAll() override {}

 private:
  QString reason_;
};

// Defined by the platform files.
std::unique_ptr<IGlobalHotKeys> CreateX11HotKeys(QObject* parent);

}  // namespace vedra

#pragma once
// The user pop-up `TFormUserInfo` and the hover over the user's picture that shows it.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "account/user_popup.h"

class QLabel;

namespace vedra {

// A borderless, always-on-top window with the signed-in user's data and quick buttons that open
// functions (notification 1046). It closes itself half a second after the pointer has left it,
// unless the hover over the user's picture keeps it.
class TFormUserInfo : public QWidget {
  Q_OBJECT
 public:
  explicit TFormUserInfo(const UserInfoText& info, QWidget* parent = nullptr);
  // Whether the pointer is over the pop-up; by default the top-level window under the pointer
  // is asked. Replaceable for tests on a display without a pointer.
  void SetPointerProbe(std::function<bool()> probe) { pointerOver_ = std::move(probe); }
  // The main window's hover ticks keep the pop-up while the pointer stays on the picture.
  void StopClosing() { TimerClose->stop(); }
  bool Closing() const { return TimerClose->isActive(); }

 private:
  void TimerCheckTimer();

  QTimer* TimerCheck;
  QTimer* TimerClose;
  std::function<bool()> pointerOver_;
};

// The hover over `Label2`: the pop-up appears after the pointer has stayed a second, is kept
// and placed every 10 ms while it stays, and is left to close itself when the pointer goes.
class UserPopupHover : public QObject {
  Q_OBJECT
 public:
  UserPopupHover(QWidget* area, std::function<UserInfoText()> info, QObject* parent = nullptr);
  ~UserPopupHover() override { delete popup_.data(); }  // its probe may call back into us
  TFormUserInfo* popup() const { return popup_; }
  // Applied to every pop-up this hover makes.
  void SetPointerProbe(std::function<bool(QWidget*)> probe) { probe_ = std::move(probe); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TimerUserInfoTimer();

  QWidget* area_;
  std::function<UserInfoText()> info_;
  std::function<bool(QWidget*)> probe_;
  QTimer* TimerUserInfoExist;
  QTimer* TimerUserInfo;
  QPointer<TFormUserInfo> popup_;
};

}  // namespace vedra

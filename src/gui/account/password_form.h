#pragma once
// The change-password form "修改密码". One object for the whole run, registered as the named
// object "FormUpdatepdVedra" so that modules can show it too.
#include <functional>

#include "account/change_password.h"
#include "dialogs/dialog_frame.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vedra {

class TFormUpdatepdVedra : public ShellDialog {
  Q_OBJECT
 public:
  TFormUpdatepdVedra(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store, TGlobalVar& globals,
                     QWidget* mainWindow = nullptr);
  // Shows the form modally over the main window, in its colour.
  int ShowModal();

  QLineEdit* EditOldPassword;
  QLineEdit* EditNewPassword;
  QLineEdit* EditConfirmPassword;
  QLabel* LabelError;  // red: a new password the form refuses before anything is sent

  // However the form closes ("修    改", "取    消", Esc, the close box), the typed passwords go.
  void done(int result) override;

 private:
  void BitBtnUpdateClick();
  void BitBtnCancelClick();
  void ClearBoxes();

  ChangePasswordController controller_;
};

// The service factory that creates the form at start-up, after the gateway and the store.
std::function<void(class TNamedObjectList&, const char*)> ChangePasswordFormFactory();

}  // namespace vedra

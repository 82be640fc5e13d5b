#pragma once
// "更改资料" for a contact of the list: the form the tree's dialog shows, driven by the same
// controller (the gateway first, then the local store through notification 1048).
#include <QDialog>
#include <memory>

#include "contacts/dialogs/member_dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace vedra::modules {

class ContactEditDialog : public QDialog, private IDialogWindow {
  Q_OBJECT
 public:
  // The contact is the one PrepareContactEdit put into the globals. Deletes itself when closed.
  ContactEditDialog(DialogServices services, QWidget* parent);

 signals:
  // The gateway took the change and the local store has it.
  void changed();

 private:
  void ShowError(const std::string& gbk) override;
  void CloseDialog() override;
  void Submit();

  ContactMemberEditController controller_;
  QLineEdit *name_, *number_, *remark_, *email_, *homeAddr_, *homePhone_, *corpAddr_, *corpPhone_,
      *corpFax_;
  QComboBox *sex_, *group_;
  QLabel* error_;
  bool submitted_ = false;
};

}  // namespace vedra::modules

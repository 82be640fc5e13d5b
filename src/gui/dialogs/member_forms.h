#pragma once
// The contact dialogs "添加联系人", "新增联系人", "更改资料" and "查看资料".
#include <memory>

#include "contacts/dialogs/member_dialogs.h"
#include "dialogs/dialog_frame.h"

class QPushButton;

namespace vedra {

class ContactFields;

// The shared body of the three editing dialogs: the fields, `LabelError`, "确定" and "取消".
class ContactEditForm : public ShellDialog {
  Q_OBJECT
 public:
  ContactEditForm(const QString& title, const QString& groupLabel, QWidget* mainWindow);
  ContactFields* fields() const { return fields_; }

 protected:
  virtual bool Submit() = 0;
  // "取消" of the add dialogs empties the name, number and remark first.
  bool clearOnCancel_ = true;
  ContactFields* fields_;
  QLabel* LabelError;
  std::unique_ptr<DialogWindow> window_;
};

class TFormContactMemberAdd : public ContactEditForm {
  Q_OBJECT
 public:
  TFormContactMemberAdd(DialogServices services, QWidget* mainWindow = nullptr);

 protected:
  bool Submit() override;

 private:
  ContactMemberAddController controller_;
};

class TFormMemberAdd : public ContactEditForm {
  Q_OBJECT
 public:
  TFormMemberAdd(DialogServices services, QWidget* mainWindow = nullptr);

 protected:
  bool Submit() override;

 private:
  MemberAddController controller_;
};

class TFormContactMemberEdit : public ContactEditForm {
  Q_OBJECT
 public:
  TFormContactMemberEdit(DialogServices services, QWidget* mainWindow = nullptr);

 protected:
  bool Submit() override;

 private:
  ContactMemberEditController controller_;
};

// Read only: the selected contact's data and group.
class TFormMemberCheck : public ShellDialog {
  Q_OBJECT
 public:
  TFormMemberCheck(DialogServices services, QWidget* mainWindow = nullptr);
};

}  // namespace vedra

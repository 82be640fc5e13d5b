#pragma once
// The group dialogs "添加分组", "更改分组" and "删除分组". They gather input and show what the
// core controllers decide.
#include <memory>

#include "contacts/dialogs/group_dialogs.h"
#include "dialogs/dialog_frame.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vedra {

// The add and rename dialogs share their look: a group box "请输入组名称" with the name field.
class GroupNameForm : public ShellDialog {
  Q_OBJECT
 public:
  GroupNameForm(const QString& title, const char* submitName, QWidget* mainWindow);

 protected:
  virtual void Submit() = 0;
  QLineEdit* RzEditGroupName;
  QLabel* LabelError;
  QPushButton* RzButtonSubmit;
  QPushButton* RzButtonCancel;
  std::unique_ptr<DialogWindow> window_;

 private:
  void RzButtonCancelClick();
};

class TFormContactGroupAdd : public GroupNameForm {
  Q_OBJECT
 public:
  TFormContactGroupAdd(DialogServices services, QWidget* mainWindow = nullptr);

 protected:
  void Submit() override;

 private:
  GroupAddController controller_;
};

class TFormContactGroupEdit : public GroupNameForm {
  Q_OBJECT
 public:
  TFormContactGroupEdit(DialogServices services, QWidget* mainWindow = nullptr);

 protected:
  void Submit() override;

 private:
  GroupEditController controller_;
};

class TFormContactGroupDel : public ShellDialog {
  Q_OBJECT
 public:
  TFormContactGroupDel(DialogServices services, QWidget* mainWindow = nullptr);

 private:
  void RzButtonGroupSubmitClick();
  void RzButtonCancelClick();

  QRadioButton* RzRadioButtonYes;
  QRadioButton* RzRadioButtonNo;
  QComboBox* RzComboBoxGroup;
  QLabel* LabelError;
  std::unique_ptr<DialogWindow> window_;
  GroupDelController controller_;
};

}  // namespace vedra

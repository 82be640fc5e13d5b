/*
 * Builds the group add, edit and delete dialogs. Each passes the user's input to its controller,
 * which writes errors into LabelError through DialogWindow and closes the dialog through it. Add
 * and edit share GroupNameForm, a name box with "确定" and "取消". They differ only in title, submit
 * object name and the controller their Submit calls. Delete asks whether to delete the group's
 * contacts or move them into another group.
 */
#include "dialogs/group_forms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gbk.h"

namespace vedra {
namespace {

// "确定" and "取消" at the bottom right.
QHBoxLayout* ButtonRow(QPushButton* submit, QPushButton* cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(submit);
  row->addWidget(cancel);
  // Enter always presses "确定": "取消" is kept from becoming the default even when it has focus.
  submit->setDefault(true);
  submit->setAutoDefault(true);
  cancel->setAutoDefault(false);
  return row;
}

}  // namespace

GroupNameForm::GroupNameForm(const QString& title, const char* submitName, QWidget* mainWindow)
    : ShellDialog(title, mainWindow) {
  auto* box = new QGroupBox(QStringLiteral("请输入组名称"), this);
  RzEditGroupName = new QLineEdit(box);
  RzEditGroupName->setObjectName("RzEditGroupName");
  RzEditGroupName->setMinimumWidth(220);
  LabelError = MakeErrorLabel(box);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->addWidget(RzEditGroupName);
  boxLayout->addWidget(LabelError);

  RzButtonSubmit = MakeButton(QStringLiteral("确定"), submitName, this);
  RzButtonCancel = MakeButton(QStringLiteral("取消"), "RzButtonCancel", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addLayout(ButtonRow(RzButtonSubmit, RzButtonCancel));
  // window_ is made here in the base constructor, before the derived class's controller_ is
  // initialised with *window_.
  window_ = std::make_unique<DialogWindow>(*this, *LabelError);
  ClearOnNextEdit(LabelError, box);

  // The lambda calls Submit only at click time, when the derived object is complete, so the call
  // reaches the add or edit version.
  connect(RzButtonSubmit, &QPushButton::clicked, this, [this] { Submit(); });
  connect(RzButtonCancel, &QPushButton::clicked, this, &GroupNameForm::RzButtonCancelClick);
  RzEditGroupName->setFocus();
}

void GroupNameForm::RzButtonCancelClick() {
  RzEditGroupName->clear();
  reject();
}

TFormContactGroupAdd::TFormContactGroupAdd(DialogServices services, QWidget* mainWindow)
    : GroupNameForm(QStringLiteral("添加分组"), "RzButtonGroupAdd", mainWindow),
      controller_(services, *window_) {
  setObjectName("TFormContactGroupAdd");
}

void TFormContactGroupAdd::Submit() {
  // The name box is emptied only when the controller's Submit returns true.
  if (controller_.Submit(G(RzEditGroupName->text()))) RzEditGroupName->clear();
}

TFormContactGroupEdit::TFormContactGroupEdit(DialogServices services, QWidget* mainWindow)
    : GroupNameForm(QStringLiteral("更改分组"), "RzButtonGroupSubmit", mainWindow),
      controller_(services, *window_) {
  setObjectName("TFormContactGroupEdit");
  // Filled with the controller's current name, and all selected so that typing replaces it.
  RzEditGroupName->setText(Q(controller_.InitialName()));
  RzEditGroupName->selectAll();
}

void TFormContactGroupEdit::Submit() { controller_.Submit(G(RzEditGroupName->text())); }

TFormContactGroupDel::TFormContactGroupDel(DialogServices services, QWidget* mainWindow)
    : ShellDialog(QStringLiteral("删除分组"), mainWindow),
      LabelError(MakeErrorLabel(this)),
      window_(std::make_unique<DialogWindow>(*this, *LabelError)),
      controller_(services, *window_) {
  setObjectName("TFormContactGroupDel");
  auto* box = new QGroupBox(QStringLiteral("该组存在联系人，请选择删除方式"), this);
  RzRadioButtonYes = new QRadioButton(QStringLiteral("是"), box);
  RzRadioButtonYes->setObjectName("RzRadioButtonYes");
  RzRadioButtonNo = new QRadioButton(QStringLiteral("否"), box);
  RzRadioButtonNo->setObjectName("RzRadioButtonNo");
  RzRadioButtonYes->setChecked(true);
  RzComboBoxGroup = new QComboBox(box);
  RzComboBoxGroup->setObjectName("RzComboBoxGroup");
  RzComboBoxGroup->setPlaceholderText(QStringLiteral("--选择分组--"));
  RzComboBoxGroup->setMinimumWidth(160);
  // The items follow TargetNames' order, so the index passed to DeleteMovingContacts points into
  // that list.
  for (const std::string& name : controller_.TargetNames()) RzComboBoxGroup->addItem(Q(name));
  // Nothing is chosen at the start, so the placeholder shows; the list stays disabled while "是" is
  // checked.
  RzComboBoxGroup->setCurrentIndex(-1);
  RzComboBoxGroup->setEnabled(false);

  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("删除组内联系人"), box), 0, 0);
  auto* choice = new QHBoxLayout;
  choice->addWidget(RzRadioButtonYes);
  choice->addWidget(RzRadioButtonNo);
  choice->addStretch();
  grid->addLayout(choice, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("将联系人移至"), box), 1, 0);
  grid->addWidget(RzComboBoxGroup, 1, 1);

  auto* submit = MakeButton(QStringLiteral("确定"), "RzButtonGroupSubmit", this);
  auto* cancel = MakeButton(QStringLiteral("取消"), "RzButtonCancel", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addWidget(LabelError);
  layout->addLayout(ButtonRow(submit, cancel));

  ClearOnNextEdit(LabelError, box);
  connect(RzRadioButtonYes, &QRadioButton::clicked, this,
          [this] { RzComboBoxGroup->setEnabled(false); });
  connect(RzRadioButtonNo, &QRadioButton::clicked, this,
          [this] { RzComboBoxGroup->setEnabled(true); });
  connect(submit, &QPushButton::clicked, this, &TFormContactGroupDel::RzButtonGroupSubmitClick);
  connect(cancel, &QPushButton::clicked, this, &TFormContactGroupDel::RzButtonCancelClick);
}

void TFormContactGroupDel::RzButtonGroupSubmitClick() {
  // "是" deletes the contacts. "否" moves them to the chosen index, which is -1 when nothing has
  // been chosen; the controller judges that case.
  bool done = RzRadioButtonYes->isChecked()
                  ? controller_.DeleteWithContacts()
                  : controller_.DeleteMovingContacts(RzComboBoxGroup->currentIndex());
  if (done) RzComboBoxGroup->clear();
}

void TFormContactGroupDel::RzButtonCancelClick() {
  // Cancelling empties the list before the dialog is rejected.
  RzComboBoxGroup->clear();
  reject();
}

}  // namespace vedra

/*
 * Builds the contact dialogs: one shared editing form, three subclasses of it and a read-only
 * view. The editing subclasses differ in title, group label, what they preload and which
 * controller takes the input. The base constructor lays out the ContactFields, the error label and
 * the buttons, and makes the DialogWindow that each subclass hands to its controller. Submit is
 * the hook the "确定" click calls: the subclass passes what the fields read to its controller, and a
 * true result counts as success. TFormMemberCheck reads the viewed contact once and shows each
 * value as selectable text.
 */
#include "dialogs/member_forms.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/contact_fields.h"
#include "gbk.h"

namespace vedra {

// window_ is declared after LabelError in the class, so the label already exists when the
// DialogWindow is made from it; subclasses build controller_ from *window_ after this constructor
// has run.
ContactEditForm::ContactEditForm(const QString& title, const QString& groupLabel,
                                 QWidget* mainWindow)
    : ShellDialog(title, mainWindow),
      fields_(new ContactFields(groupLabel, this)),
      LabelError(MakeErrorLabel(this)),
      window_(std::make_unique<DialogWindow>(*this, *LabelError)) {
  auto* submit = MakeButton(QStringLiteral("确定"), "RzButtonGroupSubmit", this);
  auto* cancel = MakeButton(QStringLiteral("取消"), "RzButtonCancel", this);
  // Enter in a field presses "确定", and "取消" never becomes the default when it takes focus.
  submit->setDefault(true);
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(submit);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fields_);
  layout->addWidget(LabelError);
  layout->addLayout(buttons);

  ClearOnNextEdit(LabelError, fields_);

  // The lambda calls the virtual Submit only at click time, when the subclass exists. Only a true
  // result clears the fields, so a refused entry stays for correction.
  connect(submit, &QPushButton::clicked, this, [this] {
    if (Submit() && clearOnCancel_) fields_->ClearNameNumberRemark();
  });
  // clearOnCancel_ is read at click time, so a subclass that changes it in its own constructor
  // still has the change honoured here.
  connect(cancel, &QPushButton::clicked, this, [this] {
    if (clearOnCancel_) fields_->ClearNameNumberRemark();
    reject();
  });
  // Each dialog opens with the first sex entry selected and the cursor in the name field.
  fields_->RzComboBoxGroupSex->setCurrentIndex(0);
  fields_->RzEditMemberName->setFocus();
}

// The empty group label goes with a Submit that passes only the field values, without a group
// index.
TFormContactMemberAdd::TFormContactMemberAdd(DialogServices services, QWidget* mainWindow)
    : ContactEditForm(QStringLiteral("添加联系人"), QString(), mainWindow),
      controller_(services, *window_) {
  setObjectName("TFormContactMemberAdd");
}

bool TFormContactMemberAdd::Submit() { return controller_.Submit(fields_->Read()); }

TFormMemberAdd::TFormMemberAdd(DialogServices services, QWidget* mainWindow)
    : ContactEditForm(QStringLiteral("新增联系人"), QStringLiteral("联系人组选择(必选)："),
                      mainWindow),
      controller_(services, *window_) {
  setObjectName("TFormMemberAdd");
  // The preset number comes from the controller as GBK and is turned into a QString.
  fields_->RzEditMemberTel->setText(Q(controller_.TakePresetNumber()));
  // The group list opens with its first entry selected.
  fields_->SetGroups(controller_.GroupChoices(), 0);
}

bool TFormMemberAdd::Submit() { return controller_.Submit(fields_->Read(), fields_->GroupIndex()); }

TFormContactMemberEdit::TFormContactMemberEdit(DialogServices services, QWidget* mainWindow)
    : ContactEditForm(QStringLiteral("更改资料"), QStringLiteral("联系人分组(必选)："), mainWindow),
      controller_(services, *window_) {
  setObjectName("TFormContactMemberEdit");
  // Editing an existing contact keeps its data both after a successful submit and on cancel.
  clearOnCancel_ = false;
  // The fields are filled from the contact first, and then the group list selects the contact's
  // current group.
  fields_->Fill(controller_.Initial());
  fields_->SetGroups(controller_.GroupChoices(), controller_.InitialGroupIndex());
}

bool TFormContactMemberEdit::Submit() {
  return controller_.Submit(fields_->Read(), fields_->GroupIndex());
}

// The view is read once here; the dialog does not follow later changes to the contact.
TFormMemberCheck::TFormMemberCheck(DialogServices services, QWidget* mainWindow)
    : ShellDialog(QStringLiteral("查看资料"), mainWindow) {
  setObjectName("TFormMemberCheck");
  const ContactView view = ViewedContact(services);
  const ContactForm& c = view.contact;
  // Each value is a selectable label with a fixed minimum width, and it takes the object name of
  // the matching edit field.
  auto row = [](QFormLayout* form, const QString& label, const std::string& gbk, const char* name) {
    auto* value = new QLabel(Q(gbk));
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setMinimumWidth(170);
    form->addRow(label, value);
  };
  auto* basic = new QGroupBox(QStringLiteral("基础信息"), this);
  auto* basicForm = new QFormLayout(basic);
  row(basicForm, QStringLiteral("姓名："), c.name, "RzEditMemberName");
  row(basicForm, QStringLiteral("手机号："), c.number, "RzEditMemberTel");
  // The group name and the sex are shown as text from the view rather than as combo boxes.
  row(basicForm, QStringLiteral("联系人分组："), view.groupName, "RzComboBoxGroup");
  auto* other = new QGroupBox(QStringLiteral("其它信息"), this);
  auto* otherForm = new QFormLayout(other);
  row(otherForm, QStringLiteral("备注："), c.remark, "RzEditMemberRemark");
  row(otherForm, QStringLiteral("性别："), view.sexText, "RzComboBoxGroupSex");
  row(otherForm, QStringLiteral("E-Mail："), c.email, "RzEditEmail");
  row(otherForm, QStringLiteral("家庭地址："), c.home_addr, "RzEditDistrict");
  row(otherForm, QStringLiteral("家庭电话："), c.home_phone, "RzEditTel");
  row(otherForm, QStringLiteral("公司地址："), c.corp_addr, "RzEditCompany");
  row(otherForm, QStringLiteral("公司电话："), c.corp_phone, "RzEditCompanyTel");
  row(otherForm, QStringLiteral("公司传真："), c.corp_fax, "RzEditCompanyFax");

  auto* close = MakeButton(QStringLiteral("关闭"), "RzButtonCancel", this);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(basic);
  layout->addWidget(other);
  layout->addLayout(buttons);
}

}  // namespace vedra

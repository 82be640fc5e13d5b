/*
 * Builds the "更改资料" form for one contact, filling it from the controller's initial values and
 * group choices, and on OK collects every field back into a ContactForm for the controller's
 * Submit. The controller talks back through IDialogWindow: ShowError puts its text in the red
 * label and CloseDialog accepts the dialog. The changed signal follows only a submit the
 * controller reports as successful.
 */
#include "contact_edit_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "module_support.h"

namespace vedra::modules {

ContactEditDialog::ContactEditDialog(DialogServices services, QWidget* parent)
    : QDialog(parent), controller_(services, *this) {
  setObjectName(QStringLiteral("ContactEditDialog"));
  setWindowTitle(QStringLiteral("更改资料"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* form = new QFormLayout;
  // Each text field is parented to the dialog, named so it can be found by object name, converted
  // from the core's string with FromCore and added as one form row.
  auto line = [this, form](const char* object, const QString& label, const std::string& value) {
    auto* edit = new QLineEdit(FromCore(value), this);
    edit->setObjectName(QString::fromLatin1(object));
    form->addRow(label, edit);
    return edit;
  };
  const ContactForm initial = controller_.Initial();
  name_ = line("EditName", QStringLiteral("姓名:"), initial.name);
  number_ = line("EditNumber", QStringLiteral("手机号:"), initial.number);
  group_ = new QComboBox(this);
  group_->setObjectName(QStringLiteral("EditGroup"));
  // The combo lists GroupChoices in order, and Submit hands back only the selected index, so the
  // list and InitialGroupIndex must keep that same order.
  for (const std::string& g : controller_.GroupChoices()) group_->addItem(FromCore(g));
  group_->setCurrentIndex(controller_.InitialGroupIndex());
  form->addRow(QStringLiteral("所在组:"), group_);
  sex_ = new QComboBox(this);
  sex_->setObjectName(QStringLiteral("EditSex"));
  // Index 0 is "男" and 1 is "女"; SexIndex and SexColumn convert between the stored value and this
  // index, so the item order must match them.
  sex_->addItems({QStringLiteral("男"), QStringLiteral("女")});
  sex_->setCurrentIndex(SexIndex(initial.sex));
  form->addRow(QStringLiteral("性别:"), sex_);
  remark_ = line("EditRemark", QStringLiteral("备注:"), initial.remark);
  email_ = line("EditEmail", QStringLiteral("E-Mail:"), initial.email);
  homeAddr_ = line("EditHomeAddr", QStringLiteral("家庭地址:"), initial.home_addr);
  homePhone_ = line("EditHomePhone", QStringLiteral("家庭电话:"), initial.home_phone);
  corpAddr_ = line("EditCorpAddr", QStringLiteral("公司地址:"), initial.corp_addr);
  corpPhone_ = line("EditCorpPhone", QStringLiteral("公司电话:"), initial.corp_phone);
  corpFax_ = line("EditCorpFax", QStringLiteral("公司传真:"), initial.corp_fax);

  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("LabelError"));
  QPalette red = error_->palette();
  red.setColor(QPalette::WindowText, QColor(0xa0, 0x00, 0x00));
  error_->setPalette(red);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("EditOk"));
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("EditCancel"));
  // OK runs Submit and does not close the dialog: after a refused change it stays open with the
  // error shown, and closing is left to the controller's CloseDialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &ContactEditDialog::Submit);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(error_);
  layout->addWidget(buttons);
}

void ContactEditDialog::Submit() {
  ContactForm f;
  f.name = ToCore(name_->text());
  f.number = ToCore(number_->text());
  f.remark = ToCore(remark_->text());
  f.sex = SexColumn(sex_->currentIndex());
  f.email = ToCore(email_->text());
  f.home_addr = ToCore(homeAddr_->text());
  f.home_phone = ToCore(homePhone_->text());
  f.corp_addr = ToCore(corpAddr_->text());
  f.corp_phone = ToCore(corpPhone_->text());
  f.corp_fax = ToCore(corpFax_->text());
  // The controller gets the group as an index into GroupChoices, not as a name.
  submitted_ = controller_.Submit(f, group_->currentIndex());
  if (submitted_) emit changed();
}

void ContactEditDialog::ShowError(const std::string& gbk) { error_->setText(FromCore(gbk)); }

void ContactEditDialog::CloseDialog() { accept(); }

}  // namespace vedra::modules

/*
 * Builds the contact fields as two group boxes, "基础信息" and "其它信息", and moves a ContactForm into
 * and out of them. The constructor makes every input as a named child widget. Read passes each
 * edit's text through G, and Fill passes each form field through Q, one field at a time. The group
 * list exists only when the constructor gets a non-empty label, so SetGroups and GroupIndex check
 * for it before use.
 */
#include "dialogs/contact_fields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>

#include "gbk.h"

namespace vedra {
namespace {

// Each edit takes its component name as its object name, so findChild can look it up by that name.
// All of them share a 170-pixel minimum width so the two forms line up.
QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumWidth(170);
  return edit;
}

}  // namespace

ContactFields::ContactFields(const QString& groupLabel, QWidget* parent) : QWidget(parent) {
  auto* basic = new QGroupBox(QStringLiteral("基础信息"), this);
  auto* basicForm = new QFormLayout(basic);
  RzEditMemberName = Edit("RzEditMemberName", basic);
  RzEditMemberTel = Edit("RzEditMemberTel", basic);
  basicForm->addRow(QStringLiteral("姓名(必选)："), RzEditMemberName);
  basicForm->addRow(QStringLiteral("手机号(必选)："), RzEditMemberTel);
  // Without a label, RzComboBoxGroup keeps its nullptr default, and SetGroups and GroupIndex test
  // for exactly that.
  if (!groupLabel.isEmpty()) {
    RzComboBoxGroup = new QComboBox(basic);
    RzComboBoxGroup->setObjectName("RzComboBoxGroup");
    basicForm->addRow(groupLabel, RzComboBoxGroup);
  }

  auto* other = new QGroupBox(QStringLiteral("其它信息"), this);
  auto* otherForm = new QFormLayout(other);
  RzEditMemberRemark = Edit("RzEditMemberRemark", other);
  RzComboBoxGroupSex = new QComboBox(other);
  RzComboBoxGroupSex->setObjectName("RzComboBoxGroupSex");
  // Index 0 is "男" and 1 is "女". Read and Fill convert between this index and the form's sex value
  // through SexColumn and SexIndex.
  RzComboBoxGroupSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
  RzEditEmail = Edit("RzEditEmail", other);
  RzEditDistrict = Edit("RzEditDistrict", other);
  RzEditTel = Edit("RzEditTel", other);
  RzEditCompany = Edit("RzEditCompany", other);
  RzEditCompanyTel = Edit("RzEditCompanyTel", other);
  RzEditCompanyFax = Edit("RzEditCompanyFax", other);
  otherForm->addRow(QStringLiteral("备注："), RzEditMemberRemark);
  otherForm->addRow(QStringLiteral("性别："), RzComboBoxGroupSex);
  otherForm->addRow(QStringLiteral("E-Mail："), RzEditEmail);
  otherForm->addRow(QStringLiteral("家庭地址："), RzEditDistrict);
  otherForm->addRow(QStringLiteral("家庭电话："), RzEditTel);
  otherForm->addRow(QStringLiteral("公司地址："), RzEditCompany);
  otherForm->addRow(QStringLiteral("公司电话："), RzEditCompanyTel);
  otherForm->addRow(QStringLiteral("公司传真："), RzEditCompanyFax);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(basic);
  layout->addWidget(other);
  setTabOrder(RzEditMemberName, RzEditMemberTel);
}

// The group choice is not part of the returned form; callers take it separately from GroupIndex.
ContactForm ContactFields::Read() const {
  ContactForm f;
  f.name = G(RzEditMemberName->text());
  f.number = G(RzEditMemberTel->text());
  f.remark = G(RzEditMemberRemark->text());
  f.sex = SexColumn(RzComboBoxGroupSex->currentIndex());
  f.email = G(RzEditEmail->text());
  f.home_addr = G(RzEditDistrict->text());
  f.home_phone = G(RzEditTel->text());
  f.corp_addr = G(RzEditCompany->text());
  f.corp_phone = G(RzEditCompanyTel->text());
  f.corp_fax = G(RzEditCompanyFax->text());
  return f;
}

void ContactFields::Fill(const ContactForm& f) {
  RzEditMemberName->setText(Q(f.name));
  RzEditMemberTel->setText(Q(f.number));
  RzEditMemberRemark->setText(Q(f.remark));
  RzComboBoxGroupSex->setCurrentIndex(SexIndex(f.sex));
  RzEditEmail->setText(Q(f.email));
  RzEditDistrict->setText(Q(f.home_addr));
  RzEditTel->setText(Q(f.home_phone));
  RzEditCompany->setText(Q(f.corp_addr));
  RzEditCompanyTel->setText(Q(f.corp_phone));
  RzEditCompanyFax->setText(Q(f.corp_fax));
}

// Does nothing on a dialog built without a group list. Otherwise the old items are replaced in the
// order of `names`, so `selected` is an index into `names`.
void ContactFields::SetGroups(const std::vector<std::string>& names, int selected) {
  if (!RzComboBoxGroup) return;
  RzComboBoxGroup->clear();
  for (const std::string& n : names) RzComboBoxGroup->addItem(Q(n));
  RzComboBoxGroup->setCurrentIndex(selected);
}

int ContactFields::GroupIndex() const {
  return RzComboBoxGroup ? RzComboBoxGroup->currentIndex() : -1;
}

// Sex, e-mail, addresses, telephones and fax keep their values.
void ContactFields::ClearNameNumberRemark() {
  RzEditMemberName->clear();
  RzEditMemberTel->clear();
  RzEditMemberRemark->clear();
}

}  // namespace vedra

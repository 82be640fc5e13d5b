#pragma once
// The contact fields every contact dialog shows: "基础信息" (name, number, and the group list
// where the dialog has one) and "其它信息" (remark, sex, e-mail, addresses, telephones, fax).
#include <QWidget>

#include "contacts/dialogs/member_dialogs.h"

class QComboBox;
class QLineEdit;

namespace vedra {

class ContactFields : public QWidget {
  Q_OBJECT
 public:
  // `groupLabel` empty: no group list.
  ContactFields(const QString& groupLabel, QWidget* parent);

  ContactForm Read() const;
  void Fill(const ContactForm& form);
  void SetGroups(const std::vector<std::string>& names, int selected);
  // The index of the chosen group, -1 for none.
  int GroupIndex() const;
  // "取消" of the add dialogs empties these three.
  void ClearNameNumberRemark();

  QLineEdit* RzEditMemberName;
  QLineEdit* RzEditMemberTel;
  QLineEdit* RzEditMemberRemark;
  QComboBox* RzComboBoxGroupSex;
  QLineEdit* RzEditEmail;
  QLineEdit* RzEditDistrict;
  QLineEdit* RzEditTel;
  QLineEdit* RzEditCompany;
  QLineEdit* RzEditCompanyTel;
  QLineEdit* RzEditCompanyFax;
  QComboBox* RzComboBoxGroup = nullptr;
};

}  // namespace vedra

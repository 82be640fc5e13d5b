#pragma once
// The contact dialogs: adding a contact to the selected group, adding one with a choice of group
// (also for a number a module hands over), changing one, viewing one, and the main window's
// delete command. Server first; the local store follows through notification 1048. Texts GBK.
#include <optional>
#include <string>
#include <vector>

#include "contacts/dialogs/dialog_support.h"
#include "gateway/tcp_sms_gw.h"

namespace vedra {

// What the contact fields of a dialog hold. `sex` is "1" for "男", "2" for "女", empty for
// no choice.
struct ContactForm {
  std::string name, number, remark, sex, email, home_addr, home_phone, corp_addr, corp_phone,
      corp_fax;
  ContactDetails Details() const;
};

// The sex column for the sex list's index (0 "男", 1 "女", anything else no choice) and back.
std::string SexColumn(int index);
int SexIndex(const std::string& column);
// "男", "女" or nothing, for viewing.
std::string SexText(const std::string& column);

std::string ContactSeparatorMessage();

// `TFormContactMemberAdd` ("添加联系人"), into the group in "ContactGroupId".
class ContactMemberAddController {
 public:
  ContactMemberAddController(DialogServices services, IDialogWindow& window)
      : s_(services), window_(window) {}
  bool Submit(const ContactForm& form);

 private:
  DialogServices s_;
  IDialogWindow& window_;
};

// `TFormMemberAdd` ("新增联系人"), with a choice of group.
class MemberAddController {
 public:
  MemberAddController(DialogServices services, IDialogWindow& window)
      : s_(services), window_(window) {}
  // The group list: every group name in stored order, or "默认" alone for a subscriber without
  // groups.
  std::vector<std::string> GroupChoices() const;
  // A number a module handed over through "contactisdn"; the variable is emptied.
  std::string TakePresetNumber();
  // A group of that name not in the local store is made by the gateway with the contact.
  bool Submit(const ContactForm& form, const std::string& groupName);

 private:
  DialogServices s_;
  IDialogWindow& window_;
};

// `TFormContactMemberEdit` ("更改资料"), for the contact the main window put in the globals.
class ContactMemberEditController {
 public:
  ContactMemberEditController(DialogServices services, IDialogWindow& window)
      : s_(services), window_(window) {}
  ContactForm Initial() const;
  std::vector<std::string> GroupChoices() const;
  // The index into GroupChoices of the contact's group ("ContactGroupId"), or -1.
  int InitialGroupIndex() const;
  bool Submit(const ContactForm& form, const std::string& groupName);

 private:
  DialogServices s_;
  IDialogWindow& window_;
};

// What `TFormMemberCheck` ("查看资料") shows, from the globals.
struct ContactView {
  ContactForm contact;
  std::string groupName;
  std::string sexText;
};
ContactView ViewedContact(const DialogServices& s);

// The main window's lookup of the selected contact: its group node's name and its number. Fills
// the globals the edit and view dialogs read and returns the record's columns; nullopt (and the
// globals untouched) when the store has no such contact.
std::optional<std::vector<std::string>> SelectContact(const DialogServices& s,
                                                      const std::string& groupName,
                                                      const std::string& number);

// "删除资料(&D)": asks, then removes the contact at the gateway and in the local store. True when
// it was removed (the tree is then rebuilt).
bool DeleteContactCommand(const DialogServices& s, IQuestionBox& question,
                          const std::string& groupName, const std::string& number);

}  // namespace vedra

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

// What the gateway keeps of each contact field, in bytes of GBK (a Chinese character takes
// two), with the field's label for the message; sex is chosen from a list and not among them.
struct ContactFieldRule {
  const char* label;  // UTF-8
  std::string ContactForm::*field;
  std::size_t bytes;
};
const std::vector<ContactFieldRule>& ContactFieldRules();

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
  MemberAddController(DialogServices services, IDialogWindow& window);
  // The group list: every group name in stored order, or "默认" alone for a subscriber without
  // groups.
  std::vector<std::string> GroupChoices() const;
  // A number a module handed over through "contactisdn"; the variable is emptied.
  std::string TakePresetNumber();
  // `group` is the index into GroupChoices of the chosen entry (-1 for none). "默认" offered to
  // a subscriber without groups is made by the gateway with the contact.
  bool Submit(const ContactForm& form, int group);

 private:
  DialogServices s_;
  IDialogWindow& window_;
  std::vector<LocalGroup> groups_;  // as the dialog was made
};

// `TFormContactMemberEdit` ("更改资料"), for the contact the main window put in the globals.
// The main window fills the globals with the gateway's copy of the contact first
// (PrepareContactEdit), so that a field the user leaves alone goes back exactly as the gateway
// holds it.
class ContactMemberEditController {
 public:
  ContactMemberEditController(DialogServices services, IDialogWindow& window);
  ContactForm Initial() const { return initial_; }
  std::vector<std::string> GroupChoices() const;
  // The index into GroupChoices of the contact's group ("ContactGroupId"), or -1.
  int InitialGroupIndex() const;
  // `group` is the index into GroupChoices (-1 for none). A changed field longer than the
  // gateway keeps is refused. After the gateway accepted, the local record becomes the
  // gateway's (read back; what was sent when that fails), emptied fields included.
  bool Submit(const ContactForm& form, int group);

 private:
  DialogServices s_;
  IDialogWindow& window_;
  ContactForm initial_;
  std::vector<LocalGroup> groups_;
};

// What `TFormMemberCheck` ("查看资料") shows, from the globals.
struct ContactView {
  ContactForm contact;
  std::string groupName;
  std::string sexText;
};
ContactView ViewedContact(const DialogServices& s);

// The main window's lookup of the selected contact: the group id its group node carries and its
// number. Fills the globals the edit and view dialogs read from the local record and returns the
// record's columns; nullopt (and the globals untouched) when the store has no such contact.
std::optional<std::vector<std::string>> SelectContact(const DialogServices& s,
                                                      const std::string& groupId,
                                                      const std::string& number);

std::string ContactNotFoundNotice();

// "查看资料(&F)": fills the globals from the local record. The notice to show instead of the
// dialog when there is no such contact, or an empty text.
std::string PrepareContactView(const DialogServices& s, const std::string& groupId,
                               const std::string& number);
// "更改资料(&E)": finds the local record, then fills the globals from the gateway's copy of it.
// The notice to show instead of the dialog (no such contact here or at the gateway, or no
// answer), or an empty text.
std::string PrepareContactEdit(const DialogServices& s, const std::string& groupId,
                               const std::string& number);
// "添加资料(&N)" for the group node carrying `groupId` (empty: no node selected): sets
// "ContactGroupId". The notice to show instead of the dialog, or an empty text.
std::string PrepareContactAdd(const DialogServices& s, const std::string& groupId);

// "删除资料(&D)": asks, then removes the contact at the gateway and in the local store. True when
// it was removed (the tree is then rebuilt).
bool DeleteContactCommand(const DialogServices& s, IQuestionBox& question,
                          const std::string& groupId, const std::string& number);

}  // namespace vedra

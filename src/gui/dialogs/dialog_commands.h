#pragma once
// The main window's commands that open the group, contact and account dialogs: the contacts
// tree's context menu, "新增联系人(&A)", "修改密码", the login panel's "用户注册", the hover over
// the user's picture, and the add-contact form a module asks for. After a dialog that changed
// something ("RefreshList" holds "refreshlist") the tree is built again from the local store.
#include <QObject>
#include <optional>

#include "contacts/dialogs/dialog_support.h"

class QWidget;

namespace vedra {

class ContactsTab;
class UserPopupHover;

class DialogCommands : public QObject {
  Q_OBJECT
 public:
  // Connects the context menu of `tab`; the rest is connected by the main window.
  DialogCommands(QWidget* mainWindow, ContactsTab* tab, QString programFolder);

  // Shows the pop-up after a hover over `picture`.
  void WatchUserPicture(QWidget* picture);

 public slots:
  void GroupAddClick();
  void GroupEditClick();
  void GroupDelClick();
  void MemberAddClick();
  void MemberEditClick();
  void MemberDelClick();
  void MemberCheckClick();
  void N42Click();
  void N20Click();
  void RegisterClick();
  // Notification 1049 "contactadd": the add-contact form; the caller rebuilds the tree.
  void OpenAddContactForm();

 private:
  std::optional<DialogServices> Services() const;
  // The selected node's group (the id its node carries and the name it shows), and its
  // contact's number when a contact is selected.
  bool SelectedGroup(std::string& groupId, std::string& groupName,
                     std::string* number = nullptr) const;
  void RebuildIfAsked();

  QWidget* mainWindow_;
  ContactsTab* tab_;
  QString programFolder_;
  UserPopupHover* hover_ = nullptr;
};

}  // namespace vedra

#pragma once
// The group dialogs: adding a group, renaming one, deleting one (with or without its contacts),
// and the main window's delete command. Every change is made at the gateway first; only when it
// answers "00000000" is the change repeated in the local store (notification 1048) and the tree
// rebuilt. Texts are GBK.
#include <string>
#include <vector>

#include "contacts/dialogs/dialog_support.h"

namespace vedra {

// The message shown for a group name holding a field separator.
std::string GroupNameSeparatorMessage();

// `TFormContactGroupAdd` ("添加分组").
class GroupAddController {
 public:
  GroupAddController(DialogServices services, IDialogWindow& window)
      : s_(services), window_(window) {}
  // "确定": true when the group was added (the dialog then closes).
  bool Submit(const std::string& name);

 private:
  DialogServices s_;
  IDialogWindow& window_;
};

// `TFormContactGroupEdit` ("更改分组"), for the group in "ContactGroupId".
class GroupEditController {
 public:
  GroupEditController(DialogServices services, IDialogWindow& window)
      : s_(services), window_(window) {}
  // The name the dialog opens with ("ContactGroupName").
  std::string InitialName() const;
  bool Submit(const std::string& name);

 private:
  DialogServices s_;
  IDialogWindow& window_;
};

// `TFormContactGroupDel` ("删除分组"), for the group in "ContactGroupId", which has contacts.
class GroupDelController {
 public:
  GroupDelController(DialogServices services, IDialogWindow& window)
      : s_(services), window_(window) {}
  // The names of the list box: every group of the subscriber in stored order. The group being
  // deleted is left out: moving its contacts into itself is no choice.
  std::vector<std::string> TargetNames() const;
  // "确定" with "是" checked: the group goes with its contacts.
  bool DeleteWithContacts();
  // "确定" with "否" checked: the contacts move to the group named `target` first. A text that
  // names no group (the prompt "--选择分组--") does nothing.
  bool DeleteMovingContacts(const std::string& target);

 private:
  DialogServices s_;
  IDialogWindow& window_;
};

// The main window's "删除该组(&D)" for the group node `groupName`.
enum class GroupDelOutcome { Nothing, OpenDialog, Deleted };
GroupDelOutcome DeleteGroupCommand(const DialogServices& s, IQuestionBox& question,
                                   const std::string& groupName);

// GroupIdByName for the signed-in subscriber.
std::string LocalGroupId(const DialogServices& s, const std::string& name);

}  // namespace vedra

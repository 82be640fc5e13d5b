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

// The main window's "更改该组(&E)" for the group node carrying `groupId`: reads the group back
// from the gateway and hands its id and whole name to the rename dialog ("ContactGroupId",
// "ContactGroupName"). The notice to show instead of opening the dialog (the group is not in the
// local store, or the gateway cannot give it), or an empty text.
std::string PrepareGroupEdit(const DialogServices& s, const std::string& groupId);

// `TFormContactGroupEdit` ("更改分组"), for the group in "ContactGroupId".
class GroupEditController {
 public:
  GroupEditController(DialogServices services, IDialogWindow& window);
  // The name the dialog opens with ("ContactGroupName" when the dialog was made).
  std::string InitialName() const { return initial_; }
  // A name longer than the gateway keeps is refused unless it is the one the dialog opened with.
  bool Submit(const std::string& name);

 private:
  DialogServices s_;
  IDialogWindow& window_;
  std::string initial_;
};

// `TFormContactGroupDel` ("删除分组"), for the group in "ContactGroupId", which has contacts.
class GroupDelController {
 public:
  GroupDelController(DialogServices services, IDialogWindow& window);
  // The names of the list box: every group of the subscriber in stored order, as the dialog was
  // made. The group being deleted is left out: moving its contacts into itself is no choice.
  std::vector<std::string> TargetNames() const;
  // "确定" with "是" checked: the group goes with its contacts.
  bool DeleteWithContacts();
  // "确定" with "否" checked: the contacts move first to the group at `index` of TargetNames,
  // by its id (names shown may be alike). No choice (-1, the prompt "--选择分组--") does nothing.
  bool DeleteMovingContacts(int index);

 private:
  DialogServices s_;
  IDialogWindow& window_;
  std::vector<LocalGroup> targets_;
};

// The main window's "删除该组(&D)" for the group node carrying `groupId` and showing
// `groupName`. NotFound: the local store has no such group (nothing is sent; the caller shows
// GroupNotFoundNotice).
enum class GroupDelOutcome { Nothing, OpenDialog, Deleted, NotFound };
GroupDelOutcome DeleteGroupCommand(const DialogServices& s, IQuestionBox& question,
                                   const std::string& groupId, const std::string& groupName);
std::string GroupNotFoundNotice();

// GroupIdByName for the signed-in subscriber.
std::string LocalGroupId(const DialogServices& s, const std::string& name);

}  // namespace vedra

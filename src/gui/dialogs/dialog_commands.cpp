/*
 * Runs the main window's group, contact and account commands. Each command first gathers the
 * gateway, the local store and the global variables, and stops silently if any is missing. It then
 * turns the selected tree node into a group id, and a contact number where one is needed, and lets
 * a Prepare or Delete helper check or act before any dialog opens. After the dialogs that may
 * change data, RebuildIfAsked reloads the tree only when "RefreshList" asks for it, then empties
 * that variable.
 */
#include "dialogs/dialog_commands.h"

#include "account/password_form.h"
#include "account/register_form.h"
#include "account/user_info_popup.h"
#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/named_objects.h"
#include "contacts/contact_tree_model.h"
#include "contacts/contacts_tab.h"
#include "contacts/dialogs/group_dialogs.h"
#include "contacts/dialogs/member_dialogs.h"
#include "dialogs/group_forms.h"
#include "dialogs/member_forms.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "platform/codec.h"
#include "riser_window.h"

#include <QAction>
#include <QMenu>

namespace vedra {

DialogCommands::DialogCommands(QWidget* mainWindow, ContactsTab* tab, QString programFolder)
    : QObject(mainWindow),
      mainWindow_(mainWindow),
      tab_(tab),
      programFolder_(std::move(programFolder)) {
  // Each action is looked up by object name in the tab's context menu. A name the menu lacks is
  // skipped, and its command simply stays unconnected.
  const std::pair<const char*, void (DialogCommands::*)()> items[] = {
      {"GroupAdd", &DialogCommands::GroupAddClick},
      {"GroupEdit", &DialogCommands::GroupEditClick},
      {"GroupDel", &DialogCommands::GroupDelClick},
      {"MemberAdd", &DialogCommands::MemberAddClick},
      {"MemberEdit", &DialogCommands::MemberEditClick},
      {"MemberDel", &DialogCommands::MemberDelClick},
      {"MemberCheck", &DialogCommands::MemberCheckClick}};
  for (const auto& [name, slot] : items)
    if (QAction* a = tab_->contextMenu()->findChild<QAction*>(name))
      connect(a, &QAction::triggered, this, slot);
}

void DialogCommands::WatchUserPicture(QWidget* picture) {
  // The text provider runs at each hover, so the store and the isdn are looked up at that moment
  // rather than now. Without a store, the pop-up shows only the isdn, with its three other fields
  // empty.
  hover_ = new UserPopupHover(
      picture,
      [] {
        auto* store = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
        const std::string isdn = Mydmloader::g(gv::kIsdn);
        return store ? ReadUserInfo(*store, isdn) : UserInfoText{isdn, "", "", ""};
      },
      this);
}

// Empty when any of the three services is unregistered; every command then does nothing.
std::optional<DialogServices> DialogCommands::Services() const {
  auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
  auto* store = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  TGlobalVar* globals = Mydmloader::GlobalVar();
  if (!gateway || !store || !globals) return std::nullopt;
  return DialogServices{*gateway, *store, *globals};
}

bool DialogCommands::SelectedGroup(std::string& groupId, std::string& groupName,
                                   std::string* number) const {
  const ContactTreeNode node = tab_->SelectedNode();
  const ContactTree& tree = tab_->treeModel()->tree();
  // Fails when nothing is selected, or when the tree no longer contains the selected node.
  if (node.kind == ContactTreeNode::Kind::None || !tree.Contains(node)) return false;
  groupId = tree.Group(node.group).group_id;
  groupName = tree.Group(node.group).group_name;
  if (number) {
    // When a number is asked for, a selected group fails the call, so the contact commands need a
    // contact node. The group id and name are filled in even then.
    if (node.kind != ContactTreeNode::Kind::Contact) return false;
    // The number is the record's fourth column; a record with three or fewer columns gives an
    // empty number.
    const ContactRecord& c = tree.Contact(node.group, node.contact);
    *number = c.size() > 3 ? c[3] : std::string();
  }
  return true;
}

void DialogCommands::RebuildIfAsked() {
  // The flag is emptied whether or not the tree was reloaded, so an old request cannot cause a
  // rebuild after a later dialog.
  if (Mydmloader::GlobalVar() &&
      Mydmloader::GlobalVar()->equals(gv::kRefreshList, gv::kRefreshListSet))
    tab_->ReloadContactTree();
  Mydmloader::setvalue(gv::kRefreshList, "");
}

void DialogCommands::GroupAddClick() {
  auto s = Services();
  if (!s) return;
  TFormContactGroupAdd(*s, mainWindow_).exec();
  RebuildIfAsked();
}

// Every command acts on the group id the selected node carries, never on a group found by the
// node's name: names that share their first 20 bytes look alike in the local copy.
void DialogCommands::GroupEditClick() {
  auto s = Services();
  std::string id, group;
  if (!s || !SelectedGroup(id, group)) return;
  if (std::string notice = PrepareGroupEdit(*s, id); !notice.empty()) {
    ShowNotice(notice);
    return;
  }
  TFormContactGroupEdit(*s, mainWindow_).exec();
  RebuildIfAsked();
}

void DialogCommands::GroupDelClick() {
  auto s = Services();
  std::string id, group;
  if (!s || !SelectedGroup(id, group)) return;
  MessageBoxQuestion question(mainWindow_);
  // Four outcomes: open the delete dialog and rebuild if asked, reload the tree at once, show the
  // not-found notice, or do nothing.
  switch (DeleteGroupCommand(*s, question, id, group)) {
    case GroupDelOutcome::OpenDialog:
      TFormContactGroupDel(*s, mainWindow_).exec();
      RebuildIfAsked();
      break;
    case GroupDelOutcome::Deleted:
      tab_->ReloadContactTree();
      break;
    case GroupDelOutcome::NotFound:
      ShowNotice(GroupNotFoundNotice());
      break;
    case GroupDelOutcome::Nothing:
      break;
  }
}

void DialogCommands::MemberAddClick() {
  auto s = Services();
  if (!s) return;
  std::string id, group;
  // A contact can be added with nothing selected; PrepareContactAdd then gets an empty group id.
  if (!SelectedGroup(id, group)) id.clear();
  if (std::string notice = PrepareContactAdd(*s, id); !notice.empty()) {
    ShowNotice(notice);
    return;
  }
  TFormContactMemberAdd(*s, mainWindow_).exec();
  RebuildIfAsked();
}

void DialogCommands::MemberEditClick() {
  auto s = Services();
  std::string id, group, number;
  if (!s || !SelectedGroup(id, group, &number)) return;
  if (std::string notice = PrepareContactEdit(*s, id, number); !notice.empty()) {
    ShowNotice(notice);
    return;
  }
  TFormContactMemberEdit(*s, mainWindow_).exec();
  RebuildIfAsked();
}

void DialogCommands::MemberCheckClick() {
  auto s = Services();
  std::string id, group, number;
  if (!s || !SelectedGroup(id, group, &number)) return;
  if (std::string notice = PrepareContactView(*s, id, number); !notice.empty()) {
    ShowNotice(notice);
    return;
  }
  // Viewing a contact changes nothing, so this command checks for no rebuild.
  TFormMemberCheck(*s, mainWindow_).exec();
}

void DialogCommands::MemberDelClick() {
  auto s = Services();
  std::string id, group, number;
  if (!s || !SelectedGroup(id, group, &number)) return;
  MessageBoxQuestion question(mainWindow_);
  // The tree is reloaded only when the command reports a deletion.
  if (DeleteContactCommand(*s, question, id, number)) tab_->ReloadContactTree();
}

void DialogCommands::N42Click() {
  auto s = Services();
  if (!s) return;
  TFormMemberAdd(*s, mainWindow_).exec();
  RebuildIfAsked();
}

void DialogCommands::OpenAddContactForm() {
  // The flag is emptied without being read, because this caller does not rebuild the tree.
  if (auto s = Services()) TFormMemberAdd(*s, mainWindow_).exec();
  Mydmloader::setvalue(gv::kRefreshList, "");
}

void DialogCommands::N20Click() {
  // Does nothing when the form is not registered.
  if (auto* form = Mydmloader::m<TFormUpdatepdVedra>(names::kFormUpdatepdVedra)) form->ShowModal();
}

void DialogCommands::RegisterClick() {
  auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
  // Registration needs only the gateway, not the full set of services.
  if (!gateway) return;
  TFormRegister(*gateway, programFolder_, mainWindow_).exec();
}

}  // namespace vedra

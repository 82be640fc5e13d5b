#include "contacts/dialogs/group_dialogs.h"

#include "app/global_var.h"
#include "contacts/contact_tree.h"
#include "gateway/command_codes.h"
#include "gateway/result_messages.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "platform/codec.h"

namespace vedra {

std::string GroupNameSeparatorMessage() { return Text("组名称不能含有“|”或“#”字符"); }

std::string LocalGroupId(const DialogServices& s, const std::string& name) {
  return GroupIdByName(s.store, s.globals.getvalue(gv::kIsdn), name);
}

namespace {

// The add and rename dialogs: check the name, ask the gateway, read the group back under its
// name and hand it to the local store as `operation`. A name longer than the gateway keeps is
// refused unless it is `unchanged` (the gateway's own name, sent back as it is).
template <typename Request>
bool SubmitGroupName(const DialogServices& s, IDialogWindow& window, const std::string& name,
                     const std::string* unchanged, const char* emptyMessage, std::uint32_t command,
                     const char* operation, Request request) {
  if (name.empty()) {
    window.ShowError(Text(emptyMessage));
    return false;
  }
  if (HoldsSeparator(name)) {
    window.ShowError(GroupNameSeparatorMessage());
    return false;
  }
  if (name.size() > kGroupNameBytes && !(unchanged && name == *unchanged)) {
    window.ShowError(TooLongMessage(Text("组名称"), kGroupNameBytes));
    return false;
  }
  const std::string reply = request();
  if (!Succeeded(reply)) {
    window.ShowError(ReplyMessage(command, reply));
    return false;
  }
  // The gateway has the change: the dialog closes even when the group cannot be read back (the
  // local copy then lacks it until the next login), since another try could only be refused.
  MirrorGroupFromGateway(s, operation, name);
  RequestTreeRefresh(s.globals);
  window.CloseDialog();
  return true;
}

}  // namespace

bool GroupAddController::Submit(const std::string& name) {
  return SubmitGroupName(s_, window_, name, nullptr, "组名称不能为空", cmd::kAddGroup, "GroupAdd",
                         [&] { return s_.gateway.AddGroup(s_.globals.getvalue(gv::kIsdn), name); });
}

std::string GroupNotFoundNotice() { return Text("没有找到该组的资料"); }

std::string PrepareGroupEdit(const DialogServices& s, const std::string& groupId) {
  if (!FindLocalGroup(s, groupId)) return GroupNotFoundNotice();
  const GatewayRecord group = ReadGroupFromGateway(s, groupId);
  if (group.status != GatewayRecord::Status::Found) return ReadBackNotice(group.status, false);
  s.globals.setvalue(gv::kContactGroupId, groupId);
  s.globals.setvalue(gv::kContactGroupName, group.columns[2]);
  return {};
}

GroupEditController::GroupEditController(DialogServices services, IDialogWindow& window)
    : s_(services), window_(window), initial_(s_.globals.getvalue(gv::kContactGroupName)) {}

bool GroupEditController::Submit(const std::string& name) {
  return SubmitGroupName(
      s_, window_, name, &initial_, "更改组名称不能为空", cmd::kRenameGroup, "GroupEdit",
      [&] { return s_.gateway.RenameGroup(s_.globals.getvalue(gv::kContactGroupId), name); });
}

GroupDelController::GroupDelController(DialogServices services, IDialogWindow& window)
    : s_(services), window_(window) {
  const std::string deleted = s_.globals.getvalue(gv::kContactGroupId);
  for (const LocalGroup& g : LocalGroups(s_))
    if (g.group_id != deleted) targets_.push_back(g);
}

std::vector<std::string> GroupDelController::TargetNames() const {
  std::vector<std::string> names;
  for (const LocalGroup& g : targets_) names.push_back(g.group_name);
  return names;
}

bool GroupDelController::DeleteWithContacts() {
  const std::string id = s_.globals.getvalue(gv::kContactGroupId);
  if (id.empty()) return false;
  // A refusal leaves the dialog open without a message.
  if (!Succeeded(s_.gateway.RemoveGroup(id, s_.globals.getvalue(gv::kIsdn), "1", ""))) return false;
  MirrorToLocalStore("GroupDelA", id + "|");
  RequestTreeRefresh(s_.globals);
  window_.CloseDialog();
  return true;
}

bool GroupDelController::DeleteMovingContacts(int index) {
  const std::string id = s_.globals.getvalue(gv::kContactGroupId);
  if (index < 0 || static_cast<std::size_t>(index) >= targets_.size()) return false;
  const std::string targetId = targets_[static_cast<std::size_t>(index)].group_id;
  if (id.empty() || targetId.empty() || targetId == id) return false;
  if (!Succeeded(s_.gateway.RemoveGroup(id, s_.globals.getvalue(gv::kIsdn), "0", targetId)))
    return false;
  MirrorToLocalStore("GroupDelT", id + "|" + targetId + "|");
  RequestTreeRefresh(s_.globals);
  window_.CloseDialog();
  return true;
}

GroupDelOutcome DeleteGroupCommand(const DialogServices& s, IQuestionBox& question,
                                   const std::string& groupId, const std::string& groupName) {
  const std::string isdn = s.globals.getvalue(gv::kIsdn);
  // The group of the node, by its id: groups whose names share their first 20 bytes look alike
  // in the local copy, and a lookup by name would find the first of them.
  if (!FindLocalGroup(s, groupId)) return GroupDelOutcome::NotFound;
  const std::string& id = groupId;
  std::string reply;
  s.store.QueryContact(isdn, id, "", "", reply);
  auto contacts = QueryRecords(reply);
  if (!contacts) return GroupDelOutcome::Nothing;  // the store cannot tell: delete nothing
  if (!contacts->empty()) {
    s.globals.setvalue(gv::kContactGroupId, id);
    return GroupDelOutcome::OpenDialog;
  }
  if (!question.Ask(Text("确定要删除组名为：") + groupName + Text(" 的信息吗?"), Text("提醒")))
    return GroupDelOutcome::Nothing;
  if (!Succeeded(s.gateway.RemoveGroup(id, isdn, "1", ""))) return GroupDelOutcome::Nothing;
  MirrorToLocalStore("GroupDel", id + "|");
  return GroupDelOutcome::Deleted;
}

}  // namespace vedra

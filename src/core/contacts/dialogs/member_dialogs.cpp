/*
 * Contact dialog controllers and the main window's contact commands: checking a form, adding a
 * contact to an existing or new group, editing it, viewing it and deleting it. Contacts travel
 * between the main window and the dialogs through globals. The Prepare and Select functions fill
 * the globals from a local or gateway record, and the controllers read them when they are built.
 * Each change goes to the gateway first; only a success reply leads to mirroring into the local
 * store, and for the dialogs also to a tree refresh and closing the dialog. Each controller takes
 * its group list from the local store when it is built, so a choice index refers to that fixed
 * list.
 */
#include "contacts/dialogs/member_dialogs.h"

#include "account/mobile_number.h"
#include "app/global_var.h"
#include "contacts/dialogs/group_dialogs.h"
#include "gateway/command_codes.h"
#include "gateway/result_messages.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra {
namespace {

// The name offered when the subscriber has no local groups. That choice has an empty id, and
// submitting it creates the group together with the contact.
constexpr const char* kDefaultGroup = "默认";

// The first failing check's message, in the order every contact dialog checks; empty when the
// form may go to the gateway. A field longer than the gateway keeps is refused unless it is as
// `unchanged` holds it (the gateway's own value, sent back as it is).
std::string Problem(const ContactForm& f, bool groupMissing, const char* emptyMessage,
                    const ContactForm* unchanged = nullptr) {
  // Missing required fields and a missing group share one message, given before any format check.
  if (f.name.empty() || f.number.empty() || groupMissing) return Text(emptyMessage);
  if (!IsDigitsOnly(f.number)) return Text("您输入的号码只能为数字");
  // Sex is checked neither for separators here nor for length below.
  for (const std::string* v : {&f.name, &f.remark, &f.email, &f.home_addr, &f.home_phone,
                               &f.corp_addr, &f.corp_phone, &f.corp_fax})
    if (HoldsSeparator(*v)) return ContactSeparatorMessage();
  for (const ContactFieldRule& rule : ContactFieldRules()) {
    // Each rule holds a pointer to a ContactForm member, so this reads that field of the form
    // being checked.
    const std::string& v = f.*rule.field;
    // Length is counted in bytes. A 45-byte name fails on add, but on edit it passes when the
    // record already held those same 45 bytes.
    if (v.size() > rule.bytes && !(unchanged && v == (*unchanged).*rule.field))
      return TooLongMessage(Text(rule.label), rule.bytes);
  }
  return {};
}

std::vector<std::string> Names(const std::vector<LocalGroup>& groups) {
  std::vector<std::string> names;
  for (const LocalGroup& g : groups) names.push_back(g.group_name);
  return names;
}

// Adds the contact to an existing group; the messages are those of the add dialogs.
bool AddToGroup(const DialogServices& s, IDialogWindow& window, const ContactForm& form,
                const std::string& groupId) {
  // The signed-in subscriber owns the contact, whichever group it goes to.
  const std::string reply =
      s.gateway.AddContact(groupId, s.globals.getvalue(gv::kIsdn), form.Details());
  if (!Succeeded(reply)) {
    window.ShowError(ReplyMessage(cmd::kAddContact, reply));
    return false;
  }
  // Closed even when the contact cannot be read back: another try could only be refused.
  MirrorNewContactFromGateway(s, groupId, form.number);
  RequestTreeRefresh(s.globals);
  window.CloseDialog();
  return true;
}

// The group the gateway put a contact in, from the head record "record_sn#group_id#…" of an
// AddContactWithGroup reply.
std::string HeadGroupId(const std::string& reply) {
  // Gives empty when the reply has no head or the head lacks a second column; the caller then
  // falls back to a lookup by name.
  const std::vector<std::string> fields = SplitFields(reply);
  if (fields.size() < 2) return {};
  const std::vector<std::string> head = SplitKeepingLast(fields[1], "#");
  return head.size() > 1 ? head[1] : std::string();
}

ContactForm FormFromGlobals(const TGlobalVar& g) {
  // The values are taken by position, so this order must follow the declaration order of
  // ContactForm's fields.
  return {g.getvalue(gv::kContactMembername),   g.getvalue(gv::kContactMemberisdn),
          g.getvalue(gv::kContactMemberremark), g.getvalue(gv::kContactsex),
          g.getvalue(gv::kContactemail),        g.getvalue(gv::kContacthomeaddr),
          g.getvalue(gv::kContacthomephone),    g.getvalue(gv::kCorpaddr),
          g.getvalue(gv::kCorpphone),           g.getvalue(gv::kCorpfax)};
}

// The globals the edit and view dialogs read, from a contact record's fourteen columns.
void FillContactGlobals(TGlobalVar& g, const std::vector<std::string>& r) {
  // Column 2 (the owner) and column 6 (the record time) are not copied. Callers must pass at least
  // fourteen columns; FindContact and a Found gateway read both ensure that.
  g.setvalue(gv::kContactMembername, r[4]);
  g.setvalue(gv::kContactMemberisdn, r[3]);
  g.setvalue(gv::kContactGroupId, r[1]);
  g.setvalue(gv::kContactMemberremark, r[5]);
  g.setvalue(gv::kContactMemberrecordsn, r[0]);
  g.setvalue(gv::kContactsex, r[7]);
  g.setvalue(gv::kContactemail, r[8]);
  g.setvalue(gv::kContacthomeaddr, r[9]);
  g.setvalue(gv::kContacthomephone, r[10]);
  g.setvalue(gv::kCorpaddr, r[11]);
  g.setvalue(gv::kCorpphone, r[12]);
  g.setvalue(gv::kCorpfax, r[13]);
}

// The local record of the contact `number` in the group `groupId`.
std::optional<std::vector<std::string>> FindContact(const DialogServices& s,
                                                    const std::string& groupId,
                                                    const std::string& number) {
  // Returns nullopt without querying the store when either key is empty.
  if (groupId.empty() || number.empty()) return std::nullopt;
  std::string reply;
  s.store.QueryContact(s.globals.getvalue(gv::kIsdn), groupId, number, "", reply);
  auto records = QueryRecords(reply);
  // Only the first matching record is used, and one with fewer than fourteen columns counts as not
  // found.
  if (!records || records->empty() || records->front().size() < 14) return std::nullopt;
  return records->front();
}

const LocalGroup* Chosen(const std::vector<LocalGroup>& groups, int index) {
  // -1 (the prompt position) and any index past the end give nullptr, which Problem reports as a
  // missing group.
  if (index < 0 || static_cast<std::size_t>(index) >= groups.size()) return nullptr;
  return &groups[static_cast<std::size_t>(index)];
}

}  // namespace

ContactDetails ContactForm::Details() const {
  // The order differs from the form's: the number comes first, then the name.
  return {number, name, remark, sex, email, home_addr, home_phone, corp_addr, corp_phone, corp_fax};
}

// Radio index 0 maps to "1" and 1 to "2"; any other index, such as -1 for nothing checked, gives
// an empty column. SexIndex maps back and gives -1 for an unknown column.
std::string SexColumn(int index) { return index == 0 ? "1" : index == 1 ? "2" : ""; }
int SexIndex(const std::string& column) { return column == "1" ? 0 : column == "2" ? 1 : -1; }
std::string SexText(const std::string& column) {
  return column == "1" ? Text("男") : column == "2" ? Text("女") : std::string();
}

std::string ContactSeparatorMessage() { return Text("联系人资料不能含有“|”或“#”字符"); }

const std::vector<ContactFieldRule>& ContactFieldRules() {
  // Built once, on first use. Limits are in GBK bytes, so the 20-byte number field holds 20 digits
  // but the 40-byte name only 20 Chinese characters.
  static const std::vector<ContactFieldRule> rules = {
      {"姓名", &ContactForm::name, 40},           {"手机号", &ContactForm::number, 20},
      {"备注", &ContactForm::remark, 100},        {"E-Mail", &ContactForm::email, 50},
      {"家庭地址", &ContactForm::home_addr, 100}, {"家庭电话", &ContactForm::home_phone, 20},
      {"公司地址", &ContactForm::corp_addr, 100}, {"公司电话", &ContactForm::corp_phone, 20},
      {"公司传真", &ContactForm::corp_fax, 20},
  };
  return rules;
}

bool ContactMemberAddController::Submit(const ContactForm& form) {
  if (std::string p = Problem(form, false, "联系人名称或者联系人电话不能为空"); !p.empty()) {
    window_.ShowError(p);
    return false;
  }
  // The group id is the one PrepareContactAdd stored after finding the group locally.
  return AddToGroup(s_, window_, form, s_.globals.getvalue(gv::kContactGroupId));
}

MemberAddController::MemberAddController(DialogServices services, IDialogWindow& window)
    : s_(services), window_(window), groups_(LocalGroups(s_)) {
  // With no local groups, one default choice with an empty id is offered, so the list is never
  // empty and Submit can still create a group.
  if (groups_.empty()) groups_.push_back({"", Text(kDefaultGroup)});
}

std::vector<std::string> MemberAddController::GroupChoices() const { return Names(groups_); }

std::string MemberAddController::TakePresetNumber() {
  std::string number = s_.globals.getvalue(gv::kPresetContactisdn);
  // Cleared after reading, so a later add form does not open with the same number.
  s_.globals.setvalue(gv::kPresetContactisdn, "");
  return number;
}

bool MemberAddController::Submit(const ContactForm& form, int group) {
  const LocalGroup* chosen = Chosen(groups_, group);
  std::string p = Problem(form, !chosen, "联系人组、名称或者电话不能为空");
  if (!p.empty()) {
    window_.ShowError(p);
    return false;
  }
  // Only a choice with an empty id, the default one, falls through to create the group together
  // with the contact.
  if (!chosen->group_id.empty()) return AddToGroup(s_, window_, form, chosen->group_id);

  const std::string& groupName = chosen->group_name;
  const std::string isdn = s_.globals.getvalue(gv::kIsdn);
  const std::string reply = s_.gateway.AddContactWithGroup(groupName, isdn, form.Details());
  if (!Succeeded(reply)) {
    // A duplicate number is told as such; any other refusal as a failed add.
    window_.ShowError(ReplyMessage(cmd::kAddContact, reply));
    return false;
  }
  // The new group is read back by its name and mirrored as an added group; a failed read is
  // ignored, as with the contact below.
  MirrorGroupFromGateway(s_, "GroupAdd", groupName);
  // The group the gateway put the contact in, by the id it answered; by name only when the
  // answer did not say.
  std::string groupId = HeadGroupId(reply);
  if (groupId.empty()) groupId = LocalGroupId(s_, groupName);
  // With no id from either the reply or the store, the contact is not mirrored, but the dialog
  // still closes.
  if (!groupId.empty()) MirrorNewContactFromGateway(s_, groupId, form.number);
  RequestTreeRefresh(s_.globals);
  window_.CloseDialog();
  return true;
}

// initial_ holds the values PrepareContactEdit put in the globals, which are the gateway's own, so
// long fields left unchanged can be sent back.
ContactMemberEditController::ContactMemberEditController(DialogServices services,
                                                         IDialogWindow& window)
    : s_(services),
      window_(window),
      initial_(FormFromGlobals(s_.globals)),
      groups_(LocalGroups(s_)) {}

std::vector<std::string> ContactMemberEditController::GroupChoices() const {
  return Names(groups_);
}

int ContactMemberEditController::InitialGroupIndex() const {
  // Gives -1 when the contact's group is not in the local list, so no group is preselected.
  const std::string id = s_.globals.getvalue(gv::kContactGroupId);
  for (std::size_t i = 0; i < groups_.size(); ++i)
    if (groups_[i].group_id == id) return static_cast<int>(i);
  return -1;
}

bool ContactMemberEditController::Submit(const ContactForm& form, int group) {
  const LocalGroup* chosen = Chosen(groups_, group);
  if (std::string p = Problem(form, !chosen, "联系人姓名，电话或者组号均不能为空", &initial_);
      !p.empty()) {
    window_.ShowError(p);
    return false;
  }
  // The contact can move: the chosen group's id is sent, not the one the dialog opened with.
  const std::string& groupId = chosen->group_id;
  const std::string sn = s_.globals.getvalue(gv::kContactMemberrecordsn);
  if (!Succeeded(s_.gateway.EditContact(sn, groupId, form.Details()))) {
    // Every refusal shows one fixed text, unlike the add dialogs, which show the gateway's reply.
    window_.ShowError(Text("更改出错，请重新更改"));
    return false;
  }
  // The local record becomes the gateway's, emptied fields included. When it cannot be read
  // back, what was sent is what the gateway accepted; its record_time is then left empty and the
  // store keeps the time it has.
  const GatewayRecord back = ReadContactFromGateway(s_, groupId, form.number, sn);
  // The read-back uses the new group and number with the old serial, so it finds the record only
  // if the serial is still its own. The fallback lays out the columns as a gateway record: serial,
  // group, owner, number, name, remark, time, sex, then the details.
  const std::vector<std::string> record =
      back.status == GatewayRecord::Status::Found
          ? back.columns
          : std::vector<std::string>{sn,
                                     groupId,
                                     s_.globals.getvalue(gv::kIsdn),
                                     form.number,
                                     form.name,
                                     form.remark,
                                     "",
                                     form.sex,
                                     form.email,
                                     form.home_addr,
                                     form.home_phone,
                                     form.corp_addr,
                                     form.corp_phone,
                                     form.corp_fax};
  MirrorToLocalStore("ContactEdit", MirrorValues(record));
  RequestTreeRefresh(s_.globals);
  window_.CloseDialog();
  return true;
}

ContactView ViewedContact(const DialogServices& s) {
  ContactView view;
  view.contact = FormFromGlobals(s.globals);
  // The group name is looked up by id in the local list and stays empty when the group is not
  // there.
  const std::string id = s.globals.getvalue(gv::kContactGroupId);
  for (const LocalGroup& g : LocalGroups(s))
    if (g.group_id == id) {
      view.groupName = g.group_name;
      break;
    }
  view.sexText = SexText(view.contact.sex);
  return view;
}

std::optional<std::vector<std::string>> SelectContact(const DialogServices& s,
                                                      const std::string& groupId,
                                                      const std::string& number) {
  auto c = FindContact(s, groupId, number);
  // The globals are filled only on a match, so a miss leaves the previous selection in them.
  if (c) FillContactGlobals(s.globals, *c);
  return c;
}

std::string ContactNotFoundNotice() { return Text("没有找到该联系人的资料"); }

std::string PrepareContactView(const DialogServices& s, const std::string& groupId,
                               const std::string& number) {
  return SelectContact(s, groupId, number) ? std::string() : ContactNotFoundNotice();
}

std::string PrepareContactEdit(const DialogServices& s, const std::string& groupId,
                               const std::string& number) {
  auto local = FindContact(s, groupId, number);
  if (!local) return ContactNotFoundNotice();
  // The local serial is passed, so a gateway record that now belongs to another contact is not
  // used to fill the form.
  const GatewayRecord server = ReadContactFromGateway(s, groupId, number, (*local)[0]);
  if (server.status != GatewayRecord::Status::Found) return ReadBackNotice(server.status, true);
  FillContactGlobals(s.globals, server.columns);
  return {};
}

std::string PrepareContactAdd(const DialogServices& s, const std::string& groupId) {
  // An empty id means no group node is selected.
  if (groupId.empty()) return Text("请选择组号");
  if (!FindLocalGroup(s, groupId)) return GroupNotFoundNotice();
  s.globals.setvalue(gv::kContactGroupId, groupId);
  return {};
}

bool DeleteContactCommand(const DialogServices& s, IQuestionBox& question,
                          const std::string& groupId, const std::string& number) {
  // The question comes first; the local lookup is made only after OK.
  if (!question.Ask(Text("确定要删除您选中的资料吗?"), Text("提醒"))) return false;
  auto c = FindContact(s, groupId, number);
  // The record serial is the only key sent to the gateway, so a contact without one is not
  // deleted.
  if (!c || (*c)[0].empty()) return false;
  if (!Succeeded(s.gateway.RemoveContact((*c)[0]))) return false;
  // Only the serial goes to the store, followed by '|' as in MirrorValues.
  MirrorToLocalStore("ContactDel", (*c)[0] + "|");
  return true;
}

}  // namespace vedra

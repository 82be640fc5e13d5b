#include "localdata/local_mirror.h"

#include <set>
#include <vector>

#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra {
namespace {

struct MirrorOp {
  const char* name;
  std::size_t count;
  const char* notice;  // UTF-8
  // Values that may not be empty: an empty group id or serial would widen a delete to all of
  // the subscriber's groups or contacts.
  std::vector<std::size_t> required;
};

const std::vector<MirrorOp>& MirrorOps() {
  static const std::vector<MirrorOp> ops = {
      {"GroupAdd", 5, "写本地组数据出现异常", {}},
      {"GroupEdit", 5, "Error,local data,GroupEdit", {}},
      {"GroupDel", 1, "Error, local data, GroupDel", {0}},
      {"GroupDelA", 1, "Error, local data, GroupDelA", {0}},
      {"GroupDelT", 2, "Error, local data, CroupDelT", {0, 1}},
      {"ContactGEdit", 2, "Error, local data, ContactGEdit", {0, 1}},
      {"ContactAdd", 14, "Error, local data, ContactAdd", {}},
      {"ContactEdit", 14, "Error, local data, ContactEdit", {}},
      {"ContactDel", 1, "Error, local data, ContactDel", {0}},
  };
  return ops;
}

std::string Join(const std::vector<std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "|" : "") + values[i];
  return out;
}

struct ContactRef {
  std::string record_sn;
  std::string member_isdn;
};

// The serial and number of each contact a QueryContact reply lists, in its order.
std::vector<ContactRef> Contacts(const std::string& reply) {
  std::vector<std::string> fields = SplitFields(reply);
  std::vector<ContactRef> contacts;
  if (fields.size() < 2 || fields[0] != "00000000") return contacts;
  for (std::size_t i = 2; i < fields.size(); ++i) {
    std::vector<std::string> columns = SplitByDelimiter(fields[i], "#");
    contacts.push_back({columns.empty() ? "" : columns[0], columns.size() > 3 ? columns[3] : ""});
  }
  return contacts;
}

// Moves the contact `sn` to `group`, then drops the owner's other records of its number there.
void MoveContact(TFrameLocalDataSmsGw& store, std::string_view owner, const std::string& sn,
                 const std::string& group) {
  std::string reply;
  store.UpdateContact(sn, group, "", "", "", "", "", "", "", "", "", "", "", "", reply);
  store.QueryContact(owner, "", "", sn, reply);
  std::vector<ContactRef> found = Contacts(reply);
  std::string number = found.empty() ? "" : found.front().member_isdn;
  store.DeleteContact(owner, sn, group, number, reply);
}

void DeleteGroupMovingContacts(TFrameLocalDataSmsGw& store, std::string_view owner,
                               const std::string& group, const std::string& target) {
  std::string reply;
  store.DeleteGroup(owner, group, reply);
  store.QueryContact(owner, group, "", "", reply);
  const std::vector<ContactRef> moved = Contacts(reply);
  for (const ContactRef& c : moved)
    store.UpdateContact(c.record_sn, target, "", "", "", "", "", "", "", "", "", "", "", "", reply);
  // The first moved record of a number drops every other record of it in the target group, the
  // later moved ones included; letting those drop the first in turn would lose the number.
  std::set<std::string> kept;
  for (const ContactRef& c : moved)
    if (kept.insert(c.member_isdn).second)
      store.DeleteContact(owner, c.record_sn, target, c.member_isdn, reply);
}

// "ContactEdit". Values that name the whole contact (serial, group, owner and number) are the
// record as the gateway now holds it: every column takes its value, an emptied one included, so
// that a field the user cleared does not live on here and go back to the gateway with the next
// edit; an empty record_time keeps the stored time (the dialog does not know the gateway's).
// Values without one of those four change only the columns they give, as before.
void EditContact(TFrameLocalDataSmsGw& store, std::string_view owner, std::vector<std::string> v) {
  constexpr std::size_t kRecordTime = 6;
  std::string reply;
  const bool whole = !v[0].empty() && !v[1].empty() && !v[2].empty() && !v[3].empty();
  std::vector<std::string> stored;
  if (whole) {
    store.QueryContact(owner, "", "", v[0], reply);
    const std::vector<std::string> fields = SplitFields(reply);
    if (fields.size() > 2 && fields[0] == "00000000") stored = SplitKeepingLast(fields[2], "#");
  }
  bool empties = false;
  if (stored.size() == v.size())
    for (std::size_t i = 0; i < v.size(); ++i)
      empties = empties || (i != kRecordTime && v[i].empty() && !stored[i].empty());
  if (!empties) {
    // Nothing to empty: the update sets every column given.
    store.ExecuteLocalOp(localop::kUpdateContact, Join(v), reply);
  } else {
    // The store's update keeps a column whose value is empty: the record is written anew.
    if (v[kRecordTime].empty()) v[kRecordTime] = stored[kRecordTime];
    store.DeleteContact(owner, v[0], "", "", reply);
    store.ExecuteLocalOp(localop::kInsertContact, Join(v), reply);
  }
  // Only the duplicates of the number in the group go. Without a group or a number the delete
  // would match on the serial alone and remove the contact just edited.
  if (!v[0].empty() && !v[1].empty() && !v[3].empty())
    store.DeleteContact(owner, v[0], v[1], v[3], reply);
}

// The store's operations for one change, in order.
void MirrorSteps(TFrameLocalDataSmsGw& store, std::string_view owner, std::string_view name,
                 const std::vector<std::string>& v) {
  std::string reply;
  if (name == "GroupAdd") {
    store.ExecuteLocalOp(localop::kInsertGroup, Join(v), reply);
  } else if (name == "GroupEdit") {
    store.ExecuteLocalOp(localop::kUpdateGroup, Join(v), reply);
  } else if (name == "GroupDel") {
    store.DeleteGroup(owner, v[0], reply);  // the group's contacts stay
  } else if (name == "GroupDelA") {
    store.DeleteGroup(owner, v[0], reply);
    store.DeleteContact(owner, "", v[0], "", reply);
  } else if (name == "GroupDelT") {
    DeleteGroupMovingContacts(store, owner, v[0], v[1]);
  } else if (name == "ContactGEdit") {
    MoveContact(store, owner, v[0], v[1]);
  } else if (name == "ContactAdd") {
    store.ExecuteLocalOp(localop::kInsertContact, Join(v), reply);
  } else if (name == "ContactEdit") {
    EditContact(store, owner, v);
  } else if (name == "ContactDel") {
    store.DeleteContact(owner, v[0], "", "", reply);
  }
}

}  // namespace

std::string MirrorLocalChange(TFrameLocalDataSmsGw& store, std::string_view owner,
                              std::string_view operation, std::string_view values) {
  const MirrorOp* op = nullptr;
  for (const MirrorOp& o : MirrorOps())
    if (operation == o.name) op = &o;
  if (!op) return {};
  const std::vector<std::string> v = SplitFields(values);
  bool fits = v.size() == op->count;
  for (std::size_t i : op->required) fits = fits && !v[i].empty();
  if (!fits) return Text(op->notice);

  // A change of several steps (a group deleted with its contacts moved, a contact written anew)
  // reaches the contacts file in one transaction: a program killed in the middle never leaves a
  // contact deleted and not yet written again, and 200 moved contacts cost one commit, not 400.
  store.ContactsInOneTransaction([&] { MirrorSteps(store, owner, op->name, v); });
  return {};
}

}  // namespace vedra

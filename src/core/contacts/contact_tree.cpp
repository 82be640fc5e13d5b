#include "contacts/contact_tree.h"

#include "contacts/dialogs/dialog_support.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "app/notifications.h"
#include "gateway/reply_format.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra {

namespace {

// A group record lists group_id, owner_isdn, group_name, record_time, mem_num. The reply text
// cannot escape a "#" in a name, so the name is everything between the owner and the last two
// columns.
ContactTreeGroup GroupOf(const Record& record) {
  ContactTreeGroup group;
  if (!record.empty()) group.group_id = record[0];
  if (record.size() >= 5) {
    for (std::size_t i = 2; i + 2 < record.size(); ++i) {
      if (i > 2) group.group_name += '#';
      group.group_name += record[i];
    }
  } else if (record.size() >= 3) {
    group.group_name = record[2];
  }
  return group;
}

std::vector<ContactTreeGroup> StoredGroups(TFrameLocalDataSmsGw& store, std::string_view owner,
                                           std::string_view name) {
  std::string reply;
  store.QueryGroup(owner, "", name, reply);
  std::vector<ContactTreeGroup> groups;
  if (auto records = QueryRecords(reply))
    for (const Record& r : *records) groups.push_back(GroupOf(r));
  return groups;
}

const std::string& Column(const ContactRecord& record, std::size_t column) {
  static const std::string empty;
  return column < record.size() ? record[column] : empty;
}

}  // namespace

ContactTree::ContactTree(std::vector<ContactTreeGroup> groups,
                         std::shared_ptr<const std::vector<ContactRecord>> contacts,
                         std::vector<std::vector<std::size_t>> members)
    : groups_(std::move(groups)), contacts_(std::move(contacts)), members_(std::move(members)) {
  members_.resize(groups_.size());
}

std::size_t ContactTree::TotalContacts() const {
  std::size_t total = 0;
  for (const auto& m : members_) total += m.size();
  return total;
}

bool ContactTree::Contains(ContactTreeNode node) const {
  switch (node.kind) {
    case ContactTreeNode::Kind::Group:
      return node.group < GroupCount();
    case ContactTreeNode::Kind::Contact:
      return node.group < GroupCount() && node.contact < ContactCount(node.group);
    default:
      return false;
  }
}

ContactTree BuildContactTree(TFrameLocalDataSmsGw& store, std::string_view owner) {
  // Without an owner the store's queries would list every subscriber's records.
  if (owner.empty()) return {};
  std::vector<ContactTreeGroup> groups = StoredGroups(store, owner, "");
  std::vector<std::vector<std::size_t>> members(groups.size());
  // The owner's contacts by name as the store hands them out: the list the search box reads as
  // well, so after a change the store is read once for both, and the records are held once.
  // Each group takes, in that order, the contacts of its id, as QueryContact lists a group's
  // contacts; an empty id would take every contact and takes none, and a contact of a group not
  // listed stays out of the tree.
  std::shared_ptr<const std::vector<ContactRecord>> contacts = store.OwnerContacts(owner);
  if (!contacts) return ContactTree(std::move(groups), nullptr, std::move(members));
  std::unordered_map<std::string_view, std::vector<std::size_t>> groupsOfId;
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!groups[g].group_id.empty()) groupsOfId[groups[g].group_id].push_back(g);
  for (std::size_t i = 0; i < contacts->size(); ++i) {
    const auto found = groupsOfId.find(Column((*contacts)[i], 1));
    if (found == groupsOfId.end()) continue;
    for (std::size_t g : found->second) members[g].push_back(i);
  }
  return ContactTree(std::move(groups), std::move(contacts), std::move(members));
}

std::string ContactNodeText(const ContactRecord& contact) {
  std::string text = Column(contact, kMemberIsdnColumn);
  text += '(';
  text += Column(contact, kMemberNameColumn);
  text += ')';
  return text;
}

std::string ContactNodeNumber(std::string_view nodeText) { return TextBeforeParen(nodeText); }

std::string GroupNodeText(const ContactTreeGroup& group, std::size_t contacts) {
  return group.group_name + " (" + std::to_string(contacts) + ")";
}

namespace {

// A contact is the same one across two builds when its record serial is; a record without one
// (never written by the gateway) is known by its group and number instead.
std::string ContactKey(const ContactRecord& r) {
  const std::string& serial = Column(r, 0);
  if (!serial.empty()) return "#" + serial;
  return "@" + Column(r, 1) + "|" + Column(r, kMemberIsdnColumn);
}

}  // namespace

ContactTreeViewState ViewStateAfterRebuild(const ContactTree& before,
                                           const ContactTreeViewState& shown,
                                           const ContactTree& after) {
  ContactTreeViewState state;
  if (before.GroupCount() == 0) return state;

  std::set<std::string> openIds;
  for (std::size_t g : shown.open)
    if (g < before.GroupCount()) openIds.insert(before.Group(g).group_id);
  std::vector<bool> open(after.GroupCount(), false);
  for (std::size_t g = 0; g < after.GroupCount(); ++g)
    open[g] = openIds.count(after.Group(g).group_id) > 0;

  // What the tree held before, to tell what the rebuild brought.
  std::map<std::string, const ContactRecord*> contactsBefore;
  std::map<std::string, const std::string*> groupsBefore;  // id -> name
  for (std::size_t g = 0; g < before.GroupCount(); ++g) {
    groupsBefore.emplace(before.Group(g).group_id, &before.Group(g).group_name);
    for (std::size_t c = 0; c < before.ContactCount(g); ++c)
      contactsBefore.emplace(ContactKey(before.Contact(g, c)), &before.Contact(g, c));
  }
  std::vector<ContactTreeNode> changed;
  for (std::size_t g = 0; g < after.GroupCount(); ++g)
    for (std::size_t c = 0; c < after.ContactCount(g); ++c) {
      const ContactRecord& r = after.Contact(g, c);
      auto was = contactsBefore.find(ContactKey(r));
      if (was == contactsBefore.end() || *was->second != r)
        changed.push_back(ContactTreeNode::ContactNode(g, c));
    }

  auto finish = [&](ContactTreeNode selected) {
    state.selected = selected;
    for (std::size_t g = 0; g < open.size(); ++g)
      if (open[g]) state.open.push_back(g);
    return state;
  };

  if (changed.size() == 1) {
    open[changed.front().group] = true;
    return finish(changed.front());
  }
  if (changed.size() > 1) return finish(ContactTreeNode::GroupNode(changed.front().group));
  for (std::size_t g = 0; g < after.GroupCount(); ++g) {
    auto was = groupsBefore.find(after.Group(g).group_id);
    if (was == groupsBefore.end() || *was->second != after.Group(g).group_name)
      return finish(ContactTreeNode::GroupNode(g));
  }

  // Nothing new: the node selected before, where it is now.
  const ContactTreeNode sel = shown.selected;
  if (!before.Contains(sel)) return finish({});
  const std::string groupId = before.Group(sel.group).group_id;
  std::optional<std::size_t> group;
  for (std::size_t g = 0; g < after.GroupCount() && !group; ++g)
    if (after.Group(g).group_id == groupId) group = g;
  if (sel.kind == ContactTreeNode::Kind::Contact) {
    const std::string key = ContactKey(before.Contact(sel.group, sel.contact));
    for (std::size_t g = 0; g < after.GroupCount(); ++g)
      for (std::size_t c = 0; c < after.ContactCount(g); ++c)
        if (ContactKey(after.Contact(g, c)) == key)
          return finish(ContactTreeNode::ContactNode(g, c));
  }
  return finish(group ? ContactTreeNode::GroupNode(*group) : ContactTreeNode{});
}

std::optional<std::string> NodeRecipients(const ContactTree& tree, ContactTreeNode node) {
  if (!tree.Contains(node)) return std::nullopt;
  if (node.kind == ContactTreeNode::Kind::Contact)
    return ContactNodeNumber(ContactNodeText(tree.Contact(node.group, node.contact)));
  std::string recipients;
  for (std::size_t c = 0; c < tree.ContactCount(node.group); ++c) {
    recipients += ',';
    recipients += ContactNodeNumber(ContactNodeText(tree.Contact(node.group, c)));
  }
  return recipients;
}

std::string GroupIdByName(TFrameLocalDataSmsGw& store, std::string_view owner,
                          std::string_view name) {
  if (owner.empty()) return {};
  // The store filters on a non-empty name only; an empty one would list every group.
  for (const ContactTreeGroup& g : StoredGroups(store, owner, name))
    if (g.group_name == name) return g.group_id;
  return {};
}

bool ContactMenuItemVisible(std::string_view item, ContactTreeNode::Kind selected) {
  const bool member = item.starts_with("Member");
  if (selected == ContactTreeNode::Kind::Contact) return member && item != "MemberAdd";
  return !member || item == "MemberAdd";
}

bool ContactDrop::Accepts(const ContactTree& tree, ContactTreeNode dragged, ContactTreeNode over) {
  return dragged.kind == ContactTreeNode::Kind::Contact && tree.Contains(dragged) &&
         over.kind == ContactTreeNode::Kind::Group && tree.Contains(over) &&
         over.group != dragged.group;
}

std::string ContactDrop::Refusal(const ContactTree& tree, ContactTreeNode dragged,
                                 ContactTreeNode over) {
  if (Accepts(tree, dragged, over)) return {};
  if (dragged.kind != ContactTreeNode::Kind::Contact || !tree.Contains(dragged) ||
      !tree.Contains(over) || over == dragged)
    return {};
  if (over.kind == ContactTreeNode::Kind::Contact) return Text("请把联系人拖到另一个组的组名上");
  return Text("联系人已在该组中，没有移动");
}

bool ContactDrop::Drop(std::string_view owner, const ContactTree& tree, ContactTreeNode dragged,
                       ContactTreeNode onto) {
  refusal_.clear();
  if (owner.empty()) return false;
  if (!Accepts(tree, dragged, onto)) {
    refusal_ = Refusal(tree, dragged, onto);
    return false;
  }
  // The nodes carry their groups' ids, so the contact leaves the group it was dragged from and
  // lands in the one it was dropped on even when two groups share a name.
  // Copies: while the gateway answers, the window keeps handling events and may rebuild the tree.
  const std::string source = tree.Group(dragged.group).group_id;
  const std::string target = tree.Group(onto.group).group_id;
  const std::string number =
      ContactNodeNumber(ContactNodeText(tree.Contact(dragged.group, dragged.contact)));

  // The contact as the store holds it now: the first of that number in the source group. Read as
  // records, so that a "#" in a name or remark cannot shift the fields sent to the gateway.
  auto contacts = store_.OwnerContacts(owner);
  if (!contacts) return false;
  auto found = std::find_if(contacts->begin(), contacts->end(), [&](const ContactRecord& r) {
    return r.size() >= 14 && r[1] == source && r[kMemberIsdnColumn] == number;
  });
  if (found == contacts->end()) {
    refusal_ = Text("该联系人已不在本地通讯录中，没有移动");
    return false;
  }
  // The fields sent back are the gateway's own: the local copy keeps 20 bytes a column, and
  // sending it would cut a longer remark or address at the gateway for good.
  const GatewayRecord back = ReadContactFromGateway(gateway_, owner, source, number, (*found)[0]);
  if (back.status != GatewayRecord::Status::Found) {
    refusal_ = ReadBackNotice(back.status, true);
    return false;
  }
  const ContactRecord& r = back.columns;

  const ContactDetails details{r[3], r[4], r[5], r[7], r[8], r[9], r[10], r[11], r[12], r[13]};
  const std::vector<std::string> reply = SplitFields(gateway_.EditContact(r[0], target, details));
  if (reply.empty() || reply[0].empty()) {
    refusal_ = Text("没有收到服务器的应答，联系人没有移动");
    return false;
  }
  if (reply[0] != kResultSuccess) {
    refusal_ = Text("服务器拒绝了这次移动（") + reply[0] + Text("），联系人仍在原组");
    return false;
  }

  Notify(notify::kLocalMirror, "ContactGEdit", r[0] + "|" + target + "|");
  window_.ReloadContactTree();
  return true;
}

}  // namespace vedra

#pragma once
// The contacts tree of the main window as data: the signed-in subscriber's groups in stored order,
// each with its contacts in the order the store lists them (by name). The window's tree model
// reads this; no node is edited in place, the whole tree is built again after every change.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_search.h"

namespace vedra {

class TFrameLocalDataSmsGw;
class TFrameTcpSmsGw;

// The global variable that hands the recipients to the new-message function.
inline constexpr const char* kContactisdn = "Contactisdn";
// The function every send action of the tree opens.
inline constexpr const char* kMessageModule = "Module1";
inline constexpr const char* kNewMessageFunction = "Func_msgnew";

struct ContactTreeGroup {
  std::string group_id;
  std::string group_name;
};

// A node of the tree: a group (level 0), one of its contacts (level 1), or none.
struct ContactTreeNode {
  enum class Kind { None, Group, Contact };
  Kind kind = Kind::None;
  std::size_t group = 0;
  std::size_t contact = 0;  // within the group

  static ContactTreeNode GroupNode(std::size_t g) { return {Kind::Group, g, 0}; }
  static ContactTreeNode ContactNode(std::size_t g, std::size_t c) { return {Kind::Contact, g, c}; }
  bool operator==(const ContactTreeNode&) const = default;
};

class ContactTree {
 public:
  ContactTree() = default;
  // `members[g]` are the indices into `contacts` of group g's contacts, in tree order.
  ContactTree(std::vector<ContactTreeGroup> groups,
              std::shared_ptr<const std::vector<ContactRecord>> contacts,
              std::vector<std::vector<std::size_t>> members);

  std::size_t GroupCount() const { return groups_.size(); }
  const ContactTreeGroup& Group(std::size_t g) const { return groups_[g]; }
  std::size_t ContactCount(std::size_t g) const { return members_[g].size(); }
  const ContactRecord& Contact(std::size_t g, std::size_t c) const {
    return (*contacts_)[members_[g][c]];
  }
  std::size_t TotalContacts() const;
  bool Contains(ContactTreeNode node) const;

 private:
  std::vector<ContactTreeGroup> groups_;
  std::shared_ptr<const std::vector<ContactRecord>> contacts_;
  std::vector<std::vector<std::size_t>> members_;
};

// The tree of `owner` from the local store: QueryGroup's groups in stored order, under each the
// contacts QueryContact lists for that group, in its order. Empty without an owner or when the
// store cannot answer.
ContactTree BuildContactTree(TFrameLocalDataSmsGw& store, std::string_view owner);

// A contact node's text, "number(name)", and the number read back from such a text: everything
// before the first "(", so a name holding "(" does not disturb it.
std::string ContactNodeText(const ContactRecord& contact);
std::string ContactNodeNumber(std::string_view nodeText);

// A group node's text: the name and, in brackets, how many contacts the group holds, "家人 (6)".
// Only shown: every command sends, looks up and edits the name itself.
std::string GroupNodeText(const ContactTreeGroup& group, std::size_t contacts);

// Which groups the view shows open and which node is selected, for one tree: `open` holds group
// indices in ascending order, `selected` is of kind None when nothing is selected.
struct ContactTreeViewState {
  std::vector<std::size_t> open;
  ContactTreeNode selected;
  bool operator==(const ContactTreeViewState&) const = default;
};

// Where the view of `after`, the tree just built again, should stand when it showed `before` as
// `shown`:
// - every group open before stays open, found again by its id (names may repeat or change);
// - one contact that is new or changed (added, edited, moved to another group) is selected and
//   its group opened;
// - several new or changed contacts (an import, the contacts of a deleted group moving) select
//   the group of the first of them in tree order, opening nothing more;
// - otherwise a new or renamed group is selected;
// - otherwise the node selected before, found again by record serial or group id; a contact that
//   is gone leaves its group selected.
// A first fill (`before` without groups) opens and selects nothing.
ContactTreeViewState ViewStateAfterRebuild(const ContactTree& before,
                                           const ContactTreeViewState& shown,
                                           const ContactTree& after);

// The recipients a double-click or a send action hands over: a contact's number, or for a group
// "," before each of its contacts' numbers in tree order (empty for a group without contacts).
// Nothing for no node.
std::optional<std::string> NodeRecipients(const ContactTree& tree, ContactTreeNode node);

// The group_id of `owner`'s first group, in stored order, whose name is exactly `name`; empty
// when there is none.
std::string GroupIdByName(TFrameLocalDataSmsGw& store, std::string_view owner,
                          std::string_view name);

// The items of the tree's context menu, in menu order, and which of them a node shows.
inline constexpr const char* kContactMenuItems[] = {"GroupAdd",   "GroupEdit",   "GroupDel",
                                                    "GroupSend",  "MemberCheck", "MemberAdd",
                                                    "MemberEdit", "MemberDel",   "MemberSend"};
bool ContactMenuItemVisible(std::string_view item, ContactTreeNode::Kind selected);

// What the tree needs from its window when a contact was moved.
class IContactTreeWindow {
 public:
  virtual ~IContactTreeWindow() = default;
  virtual void ReloadContactTree() = 0;
};

// Moving a contact to another group by dragging it onto that group's node. The move is made at
// the gateway first; only when the gateway accepts it is it repeated in the local store (through
// the local-store notification "ContactGEdit") and the tree built again.
class ContactDrop {
 public:
  ContactDrop(TFrameLocalDataSmsGw& store, TFrameTcpSmsGw& gateway, IContactTreeWindow& window)
      : store_(store), gateway_(gateway), window_(window) {}

  // Only a contact may be dropped, and only onto a group node that is not its own group's.
  static bool Accepts(const ContactTree& tree, ContactTreeNode dragged, ContactTreeNode over);
  // Why a contact released over `over` is not moved, in words for the user; empty when it may be
  // dropped there and when a release there means no move was meant (over the contact itself, over
  // no node, nothing dragged).
  static std::string Refusal(const ContactTree& tree, ContactTreeNode dragged,
                             ContactTreeNode over);

  // Moves `dragged` into the group of `onto` for `owner`. True when moved; a refused drop, a
  // contact no longer in the store and any answer of the gateway but success change nothing, and
  // `refusal()` then says why (empty where Refusal is).
  bool Drop(std::string_view owner, const ContactTree& tree, ContactTreeNode dragged,
            ContactTreeNode onto);
  const std::string& refusal() const { return refusal_; }

 private:
  TFrameLocalDataSmsGw& store_;
  TFrameTcpSmsGw& gateway_;
  IContactTreeWindow& window_;
  std::string refusal_;
};

}  // namespace vedra

/*
 * Shows the contact tree as two levels, with groups at the top and their contacts below. Each
 * index stores its level in internalId: 0 for a group, the group row plus 1 for a contact. Node
 * and parent decode that id, so no pointers into the tree are kept. An open flag per group, sized
 * in SetTree and changed by SetGroupOpen, chooses the group's picture.
 */
#include "contacts/contact_tree_model.h"

#include "gbk.h"
#include "shell/pictures.h"

namespace vedra {

namespace {
// A contact's index carries its group's row + 1; a group's carries 0.
constexpr quintptr kGroupId = 0;
}  // namespace

ContactTreeModel::ContactTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void ContactTreeModel::SetTree(ContactTree tree) {
  beginResetModel();
  tree_ = std::move(tree);
  // Every group starts closed, and the flag list always has exactly one entry per group, so
  // indexing it by a group row stays in range.
  open_.assign(tree_.GroupCount(), false);
  endResetModel();
}

void ContactTreeModel::Clear() { SetTree({}); }

ContactTreeNode ContactTreeModel::Node(const QModelIndex& index) const {
  // An index from another model gives an empty node.
  if (!index.isValid() || index.model() != this) return {};
  if (index.internalId() == kGroupId) return ContactTreeNode::GroupNode(index.row());
  // For example, internalId 3 and row 5 give contact 5 of group 2.
  return ContactTreeNode::ContactNode(index.internalId() - 1, index.row());
}

QModelIndex ContactTreeModel::IndexOf(ContactTreeNode node) const {
  if (!tree_.Contains(node)) return {};
  if (node.kind == ContactTreeNode::Kind::Group) return createIndex(int(node.group), 0, kGroupId);
  // The plus 1 keeps group 0's contacts from taking the id that marks groups.
  return createIndex(int(node.contact), 0, quintptr(node.group + 1));
}

void ContactTreeModel::SetGroupOpen(const QModelIndex& group, bool open) {
  const ContactTreeNode node = Node(group);
  // Non-group nodes and unchanged states emit nothing.
  if (node.kind != ContactTreeNode::Kind::Group || open_[node.group] == open) return;
  open_[node.group] = open;
  // Only the picture roles are reported as changed; the text stays the same.
  emit dataChanged(group, group, {Qt::DecorationRole, ImageIndexRole});
}

QModelIndex ContactTreeModel::index(int row, int column, const QModelIndex& parent) const {
  // Only column 0 exists at either level.
  if (row < 0 || column != 0) return {};
  if (!parent.isValid())
    return std::size_t(row) < tree_.GroupCount() ? createIndex(row, 0, kGroupId) : QModelIndex();
  const ContactTreeNode p = Node(parent);
  if (p.kind != ContactTreeNode::Kind::Group || std::size_t(row) >= tree_.ContactCount(p.group))
    return {};
  return createIndex(row, 0, quintptr(p.group + 1));
}

QModelIndex ContactTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kGroupId) return {};
  // A contact's parent is the group whose row is its id minus 1.
  return createIndex(int(child.internalId() - 1), 0, kGroupId);
}

int ContactTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(tree_.GroupCount());
  const ContactTreeNode p = Node(parent);
  return p.kind == ContactTreeNode::Kind::Group ? int(tree_.ContactCount(p.group)) : 0;
}

int ContactTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ContactTreeModel::data(const QModelIndex& index, int role) const {
  const ContactTreeNode node = Node(index);
  // Nodes outside the current tree, such as those from indexes made before a reset, give no data.
  if (!tree_.Contains(node)) return {};
  const bool group = node.kind == ContactTreeNode::Kind::Group;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return group ? Q(GroupNodeText(tree_.Group(node.group), tree_.ContactCount(node.group)))
                   : Q(ContactNodeText(tree_.Contact(node.group, node.contact)));
    case NameRole:
      return group ? Q(tree_.Group(node.group).group_name)
                   : Q(ContactNodeText(tree_.Contact(node.group, node.contact)));
    case ImageIndexRole:
      // Groups switch between two picture numbers by their open flag, and contacts use 0; the
      // decoration role draws the same number.
      return group ? (open_[node.group] ? 8 : 7) : 0;
    case Qt::DecorationRole:
      return TreeImage(group ? (open_[node.group] ? 8 : 7) : 0);
    default:
      return {};
  }
}

Qt::ItemFlags ContactTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // ItemIsEditable is left out.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // node texts are never edited
}

}  // namespace vedra

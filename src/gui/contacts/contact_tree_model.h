#pragma once
// The contacts tree as a Qt model over the core's tree data: group nodes at the top level, their
// contacts below. Node texts are made when the view asks for them, so a reload costs no widget
// item and no text per contact.
#include <QAbstractItemModel>
#include <vector>

#include "contacts/contact_tree.h"

namespace vedra {

class ContactTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // The node's image in the tree's image list (0 contact, 7 closed group, 8 open group).
  static constexpr int ImageIndexRole = Qt::UserRole + 1;
  // A group's name without the contact count its node shows; a contact's node text.
  static constexpr int NameRole = Qt::UserRole + 2;

  explicit ContactTreeModel(QObject* parent = nullptr);

  // Shows `tree`; every group starts closed.
  void SetTree(ContactTree tree);
  void Clear();
  const ContactTree& tree() const { return tree_; }

  ContactTreeNode Node(const QModelIndex& index) const;
  QModelIndex IndexOf(ContactTreeNode node) const;
  // The image of a group node follows the view: 8 while expanded, 7 while collapsed.
  void SetGroupOpen(const QModelIndex& group, bool open);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  ContactTree tree_;
  std::vector<bool> open_;
};

}  // namespace vedra

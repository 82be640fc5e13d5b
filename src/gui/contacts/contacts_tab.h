#pragma once
// The contacts page of the working pane: the title bar `RzPanel3` "联系人", the tree
// `TreeView1` with its context menu `PopupMenuContact`, and the search panel `PanelCheck` with
// the grid `Member_DBGrid`, which covers the tree while a search is shown. The search box sits in
// the header; it is attached here so that its events reach these handlers.
#include <QWidget>
#include <optional>
#include <string>
#include <utility>

#include "contacts/contact_tree.h"

class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace vedra {

class ContactHitsModel;
class ContactSearchBox;
class ContactTreeModel;
class ContactTreeView;

class ContactsTab : public QWidget, public IContactTreeWindow {
  Q_OBJECT
 public:
  explicit ContactsTab(QWidget* parent = nullptr);

  void AttachSearchBox(ContactSearchBox* box);
  // The header above the tree is a pale tint of the theme colour.
  void SetColour(const QColor& theme);

  ContactTreeView* treeView() const { return TreeView1_; }
  ContactTreeModel* treeModel() const { return model_; }
  QTableView* grid() const { return Member_DBGrid_; }
  ContactHitsModel* hitsModel() const { return hits_; }
  QWidget* searchPanel() const { return PanelCheck_; }
  QMenu* contextMenu() const { return PopupMenuContact_; }
  // Shown in the grid's place when a search finds nothing.
  QLabel* noMatchLabel() const { return LabelNoMatch_; }

  // Builds the tree again from the local store, for the signed-in number in "isdn". The groups
  // open before stay open, and what the rebuild brought (the contact or group just added, changed
  // or moved) is selected and scrolled to.
  void ReloadContactTree() override;
  // Empties the tree; the next rebuild still knows what was open and selected before.
  void ClearContactTree();
  // Closes every group and selects nothing.
  void CollapseTree();
  // Refills the search grid; an empty text leaves it empty.
  void SearchContacts(const QString& text);

 signals:
  // The search box was typed into: the contacts page should be the one in front.
  void pageWanted();

 public slots:
  void TreeView1DblClick();
  void GroupSendClick();
  void MemberSendClick();
  void RzPanel3Click();
  void PopupMenuContactPopup();
  void TreeView1Expanded(const QModelIndex& index);
  void TreeView1Collapsed(const QModelIndex& index);
  bool TreeView1DragOver(const QModelIndex& dragged, const QModelIndex& over) const;
  void TreeView1DragDrop(const QModelIndex& dragged, const QModelIndex& onto);
  void CheckIsdnClick();
  void CheckIsdnChange(const QString& text);
  void CheckIsdnExit();
  void btn_msgClick();
  void Member_DBGridDblClick();
  void N41Click();

 public:
  ContactTreeNode SelectedNode() const;

 private:
  // The tree, the grid or the no-match line, for the box's text and the hits found for it.
  void ShowSearchView(const QString& text);
  ContactTreeViewState CurrentViewState() const;
  void ApplyViewState(const ContactTreeViewState& state);
  // The tree's menu item `groupItem` for a selected group, `memberItem` for a selected contact,
  // as the menu would offer it.
  void TriggerForSelected(const char* groupItem, const char* memberItem);
  // Hands `recipients` to the new-message function in "Contactisdn" and asks for its window.
  static void OpenNewMessage(const std::string& recipients);

  ContactTreeModel* model_;
  ContactTreeView* TreeView1_;
  QPushButton* RzPanel3_;
  QWidget* PanelCheck_;
  QTableView* Member_DBGrid_;
  QLabel* LabelNoMatch_;
  ContactHitsModel* hits_;
  QMenu* PopupMenuContact_;
  QMenu* gridMenu_;
  ContactSearchBox* search_ = nullptr;
  // The tree as it was before ClearContactTree, for the rebuild that follows.
  std::optional<std::pair<ContactTree, ContactTreeViewState>> beforeClear_;
};

}  // namespace vedra

#pragma once
// The view of the contacts tree, `TreeView1`. A left press on a contact starts dragging it at
// once, without a movement threshold; the drag stays inside the tree, so a double-click still
// arrives as one. A right press selects the node under the mouse. A left press on a group opens
// or closes it; any number of groups may be open. From the keyboard: the arrows move and open,
// Enter does what a double-click does, the context-menu key and Shift+F10 open the menu at the
// current node, Delete and F2 ask for deleting and changing it.
#include <QPersistentModelIndex>
#include <QTreeView>
#include <functional>

namespace vedra {

class ContactTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit ContactTreeView(QWidget* parent = nullptr);

  // Whether the contact being dragged may be dropped over `over` (which may be invalid).
  std::function<bool(const QModelIndex& dragged, const QModelIndex& over)> acceptsDrop;

  QModelIndex draggedIndex() const { return dragged_; }
  QModelIndex dropTarget() const { return over_; }

 signals:
  void contactDropped(const QModelIndex& dragged, const QModelIndex& onto);
  // A double-click anywhere in the tree; what it means depends on the selected node.
  void doubleClickedAnywhere();
  // Enter, Delete and F2 on the tree.
  void enterPressed();
  void deletePressed();
  void renamePressed();
  // A contact was let go where it cannot be dropped and a move was plainly meant there.
  void dropRefused(const QModelIndex& dragged, const QModelIndex& over);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

 private:
  void TrackDrag(const QPoint& at);
  void EndDrag();
  // The context menu of the current node, below it; the top of the tree without one.
  void MenuAtCurrent();

  QPersistentModelIndex dragged_;
  QPersistentModelIndex over_;
};

}  // namespace vedra

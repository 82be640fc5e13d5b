#pragma once
// The view of the contacts tree, `TreeView1`. A left press on a contact starts dragging it at
// once, without a movement threshold; the drag stays inside the tree, so a double-click still
// arrives as one. A right press selects the node under the mouse. Selecting a node opens it and
// closes the group of the node that lost the selection.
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

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

 private:
  void TrackDrag(const QPoint& at);
  void EndDrag();

  QPersistentModelIndex dragged_;
  QPersistentModelIndex over_;
};

}  // namespace vedra

#include "contacts/contact_tree_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vedra {

ContactTreeView::ContactTreeView(QWidget* parent) : QTreeView(parent) {
  setObjectName("TreeView1");
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setItemsExpandable(true);
  setExpandsOnDoubleClick(false);  // a double-click sends a message
  setIndentation(27);
  setUniformRowHeights(true);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setDragEnabled(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setIconSize(QSize(16, 16));
}

void ContactTreeView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  QTreeView::mousePressEvent(event);
  if (event->button() == Qt::RightButton && at.isValid()) {
    setCurrentIndex(at);
  } else if (event->button() == Qt::LeftButton && at.isValid() && at.parent().isValid()) {
    dragged_ = at;
    TrackDrag(event->position().toPoint());
  }
}

void ContactTreeView::mouseMoveEvent(QMouseEvent* event) {
  if (dragged_.isValid() && (event->buttons() & Qt::LeftButton)) {
    // Not passed on: moving with the button held would otherwise move the selection.
    TrackDrag(event->position().toPoint());
    return;
  }
  QTreeView::mouseMoveEvent(event);
}

void ContactTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragged_.isValid()) {
    TrackDrag(event->position().toPoint());
    const QPersistentModelIndex dragged = dragged_, onto = over_;
    EndDrag();
    QTreeView::mouseReleaseEvent(event);
    if (onto.isValid() && dragged.isValid()) emit contactDropped(dragged, onto);
    return;
  }
  QTreeView::mouseReleaseEvent(event);
}

void ContactTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit doubleClickedAnywhere();
}

void ContactTreeView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && dragged_.isValid()) {
    EndDrag();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void ContactTreeView::TrackDrag(const QPoint& at) {
  const QModelIndex over = indexAt(at);
  const bool accepted = acceptsDrop && acceptsDrop(dragged_, over);
  const QModelIndex before = over_;
  over_ = accepted ? QPersistentModelIndex(over) : QPersistentModelIndex();
  viewport()->setCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
  if (before != QModelIndex(over_)) viewport()->update();
}

void ContactTreeView::EndDrag() {
  dragged_ = QPersistentModelIndex();
  over_ = QPersistentModelIndex();
  viewport()->unsetCursor();
  viewport()->update();
}

void ContactTreeView::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected) {
  QTreeView::selectionChanged(selected, deselected);
  // After the selection is made: rows that move under a press would otherwise be selected by
  // where they were.
  const QModelIndex current = selected.indexes().value(0);
  const QModelIndex previous = deselected.indexes().value(0);
  auto groupOf = [](const QModelIndex& i) { return i.parent().isValid() ? i.parent() : i; };
  const QModelIndex was = groupOf(previous), now = groupOf(current);
  if (was.isValid() && current.isValid() && was != now) collapse(was);
  if (current.isValid() && !current.parent().isValid() && model()->rowCount(current) > 0)
    expand(current);
}

void ContactTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  if (over_.isValid() && index == over_) {
    // The group a drop would land in.
    QColor mark = palette().color(QPalette::Highlight);
    mark.setAlpha(70);
    painter->fillRect(option.rect, mark);
    painter->setPen(palette().color(QPalette::Highlight));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
  QTreeView::drawRow(painter, option, index);
}

}  // namespace vedra

/*
 * Turns mouse and key events on the contacts tree into the view's own signals and a drag of
 * contacts that is done by hand. A left press on a child row stores it in dragged_. Each later
 * move, and the release, calls TrackDrag, which asks the acceptsDrop callback about the row under
 * the pointer and sets over_ only when the answer is yes; drawRow tints that row. On release,
 * EndDrag clears both before contactDropped or dropRefused is emitted. Keys and keyboard menu
 * requests become signals or go to MenuAtCurrent, which places the menu under the current row.
 */
#include "contacts/contact_tree_view.h"

#include <QContextMenuEvent>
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
  // The pressed row is found first. The base handler then runs for every button, so selection and
  // the current index move as usual before the extra handling below.
  const QModelIndex at = indexAt(event->position().toPoint());
  QTreeView::mousePressEvent(event);
  if (event->button() == Qt::RightButton && at.isValid()) {
    // A right press makes the pressed row current, so the context menu, which follows the
    // selection, acts on that row.
    setCurrentIndex(at);
  } else if (event->button() == Qt::LeftButton && at.isValid() && !at.parent().isValid()) {
    // A top-level row is a group, and a single left press toggles it. It does so only when the
    // group has contacts, so an empty group never shows as open.
    if (model()->rowCount(at) > 0) setExpanded(at, !isExpanded(at));
  } else if (event->button() == Qt::LeftButton && at.isValid() && at.parent().isValid()) {
    // A child row is a contact. The drag starts at once, and TrackDrag already judges the press
    // point as a possible target.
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
    // These are copies because EndDrag clears dragged_ and over_ before the signals go out.
    const QPersistentModelIndex dragged = dragged_, onto = over_;
    // The row under the release, whether it was accepted or not. It tells a refused drop on
    // another row apart from a release over empty space or back on the contact itself.
    const QPersistentModelIndex under = indexAt(event->position().toPoint());
    EndDrag();
    QTreeView::mouseReleaseEvent(event);
    // An accepted target gives contactDropped. Otherwise a refusal is reported only when the
    // release was over a different row.
    if (onto.isValid() && dragged.isValid())
      emit contactDropped(dragged, onto);
    else if (dragged.isValid() && under.isValid() && under != dragged)
      emit dropRefused(dragged, under);
    return;
  }
  QTreeView::mouseReleaseEvent(event);
}

void ContactTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  // This fires on any left double-click, even over empty space or a group. Double-click expansion
  // is off, so a group does not also toggle.
  if (event->button() == Qt::LeftButton) emit doubleClickedAnywhere();
}

void ContactTreeView::keyPressEvent(QKeyEvent* event) {
  // Escape during a drag cancels it without any drop, and the key goes no further.
  if (event->key() == Qt::Key_Escape && dragged_.isValid()) {
    EndDrag();
    return;
  }
  // The keypad modifier is stripped, so Enter on the numeric keypad counts as an unmodified key.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // Only unmodified keys and Shift+F10 are handled here. Any other combination goes straight to
  // the base handler.
  if (mods == Qt::NoModifier || (mods == Qt::ShiftModifier && event->key() == Qt::Key_F10)) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        emit enterPressed();
        return;
      case Qt::Key_Delete:
        emit deletePressed();
        return;
      case Qt::Key_F2:
        emit renamePressed();
        return;
      case Qt::Key_F10:
        if (mods == Qt::ShiftModifier) {
          MenuAtCurrent();
          return;
        }
        // F10 without Shift falls through to the base handler.
        break;
      case Qt::Key_Menu:  // not every platform turns this key into a menu request of its own
        MenuAtCurrent();
        return;
      default:
        break;
    }
  }
  QTreeView::keyPressEvent(event);
}

bool ContactTreeView::event(QEvent* event) {
  // The context-menu key: the platform reports it as a menu request at the mouse pointer, which
  // may be anywhere; the menu belongs at the node it acts on.
  if (event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    MenuAtCurrent();
    event->accept();
    return true;
  }
  return QTreeView::event(event);
}

void ContactTreeView::MenuAtCurrent() {
  const QModelIndex current = currentIndex();
  // With no current row, the menu opens near the top-left of the viewport.
  QPoint at(8, 0);
  if (current.isValid()) {
    scrollTo(current);
    const QRect r = visualRect(current);
    // The rectangle is in viewport coordinates, and the menu opens 8 px in, on the row's bottom
    // edge. For example, a row spanning y 44 to 65 gives the point (left+8, 65).
    at = QPoint(r.left() + 8, r.bottom());
  }
  // This uses the same signal a right-click raises under CustomContextMenu, so one handler serves
  // the mouse and the keyboard.
  emit customContextMenuRequested(at);
}

void ContactTreeView::TrackDrag(const QPoint& at) {
  const QModelIndex over = indexAt(at);
  // When no callback is set, nothing is accepted and the cursor shows as forbidden.
  const bool accepted = acceptsDrop && acceptsDrop(dragged_, over);
  const QModelIndex before = over_;
  // over_ holds only an accepted target. Over empty space or a refused row it is cleared, which
  // removes the mark.
  over_ = accepted ? QPersistentModelIndex(over) : QPersistentModelIndex();
  viewport()->setCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
  // The viewport is repainted only when the marked row changes, so moving within one row does not
  // repaint.
  if (before != QModelIndex(over_)) viewport()->update();
}

void ContactTreeView::EndDrag() {
  dragged_ = QPersistentModelIndex();
  over_ = QPersistentModelIndex();
  viewport()->unsetCursor();
  // This repaint erases the drop mark left by drawRow.
  viewport()->update();
}

void ContactTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // The tint and frame are painted before the base row, so the row's icon and text lie on top. An
  // alpha of 70 out of 255 keeps the text readable.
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

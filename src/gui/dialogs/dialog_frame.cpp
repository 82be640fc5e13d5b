/*
 * Implements the pieces the shell's small dialogs share. These are the main-window lookup, a modal
 * tool dialog that takes the main window's colour and position each time it is shown, and the red
 * error label that empties at the next edit. It also provides the adapters through which the core
 * controllers show messages, close dialogs and ask questions.
 */
#include "dialogs/dialog_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

#include "gbk.h"
#include "message_boxes.h"
#include "shell/theme_widgets.h"

namespace vedra {

QWidget* ShellMainWindow() {
  // Returns the first QMainWindow among the top-level widgets, or nullptr when there is none;
  // TakeMainWindowLook then leaves the dialog as it is.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

ShellDialog::ShellDialog(const QString& title, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool), mainWindow_(mainWindow) {
  setWindowTitle(title);
  setModal(true);
}

void ShellDialog::showEvent(QShowEvent* event) {
  // A dialog made before the main window (the change-password form) finds it now.
  TakeMainWindowLook(this, mainWindow_ ? mainWindow_ : ShellMainWindow());
  QDialog::showEvent(event);
}

void TakeMainWindowLook(QWidget* dialog, QWidget* mainWindow) {
  if (!mainWindow) return;
  PaintWithColour(dialog, mainWindow->palette().color(QPalette::Window));
  // The dialog is sized first, so that the centring uses its final frame.
  dialog->adjustSize();
  QRect frame = dialog->frameGeometry();
  frame.moveCenter(mainWindow->frameGeometry().center());
  if (const QScreen* screen = mainWindow->screen()) {
    const QRect area = screen->availableGeometry();
    // Keeps the frame inside the screen's free area. For example, with the area right edge at
    // 1919, a width of 400 and a centred left of 1700, min(1700, 1519) puts the left at 1519. A
    // frame wider than the area is pinned to the area's left edge.
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height())));
  }
  dialog->move(frame.topLeft());
}

QLabel* MakeErrorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName("LabelError");
  MarkThemeText(label, ThemeText::Error);  // a red that reads on the dialog's theme colour
  label->setWordWrap(true);
  return label;
}

void ClearOnNextEdit(QLabel* error, QWidget* form) {
  const auto clear = [error] { error->clear(); };
  for (QLineEdit* edit : form->findChildren<QLineEdit*>())
    QObject::connect(edit, &QLineEdit::textEdited, error, clear);
  // activated fires only on the user's choice, not on setCurrentIndex, so filling a list from code
  // leaves the message in place.
  for (QComboBox* box : form->findChildren<QComboBox*>())
    QObject::connect(box, &QComboBox::activated, error, clear);
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
    if (button->isCheckable()) QObject::connect(button, &QAbstractButton::clicked, error, clear);
}

QPushButton* MakeButton(const QString& text, const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  return button;
}

void DialogWindow::ShowError(const std::string& gbk) { error_.setText(Q(gbk)); }
// Accepting makes the dialog's exec return Accepted.
void DialogWindow::CloseDialog() { dialog_.accept(); }

bool MessageBoxQuestion::Ask(const std::string& textGbk, const std::string& captionGbk) {
  return vedra::Ask(parent_, Q(captionGbk), Q(textGbk));
}

}  // namespace vedra

#include "dialogs/dialog_frame.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

#include "gbk.h"
#include "message_boxes.h"

namespace vedra {

QWidget* ShellMainWindow() {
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
  QPalette pal = dialog->palette();
  pal.setColor(QPalette::Window, mainWindow->palette().color(QPalette::Window));
  dialog->setPalette(pal);
  dialog->setAutoFillBackground(true);
  dialog->adjustSize();
  QRect frame = dialog->frameGeometry();
  frame.moveCenter(mainWindow->frameGeometry().center());
  if (const QScreen* screen = mainWindow->screen()) {
    const QRect area = screen->availableGeometry();
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height())));
  }
  dialog->move(frame.topLeft());
}

QLabel* MakeErrorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName("LabelError");
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::red);
  label->setPalette(pal);
  label->setWordWrap(true);
  return label;
}

QPushButton* MakeButton(const QString& text, const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  return button;
}

void DialogWindow::ShowError(const std::string& gbk) { error_.setText(Q(gbk)); }
void DialogWindow::CloseDialog() { dialog_.accept(); }

bool MessageBoxQuestion::Ask(const std::string& textGbk, const std::string& captionGbk) {
  return vedra::Ask(parent_, Q(captionGbk), Q(textGbk));
}

}  // namespace vedra

#pragma once
// What every small dialog of the shell shares: a tool window centred on the main window in the
// main window's colour, the red message label, and the bridges from the core controllers'
// window interfaces to Qt.
#include <QDialog>
#include <QLabel>

#include "contacts/dialogs/dialog_support.h"

class QPushButton;

namespace vedra {

// The main window of the application: the dialog's parent when none is given.
QWidget* ShellMainWindow();

// A modal tool window titled `title` that takes the main window's background colour and is
// centred on it each time it is shown. `mainWindow` is also its parent; without one the
// application's main window is looked up when it is shown, and the dialog owns itself.
class ShellDialog : public QDialog {
  Q_OBJECT
 public:
  ShellDialog(const QString& title, QWidget* mainWindow);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* mainWindow_;
};

// Colours `dialog` like `mainWindow` (its palette's Window colour), and centres it on it.
void TakeMainWindowLook(QWidget* dialog, QWidget* mainWindow);

// The red label `LabelError`, empty at start.
QLabel* MakeErrorLabel(QWidget* parent);

// Empties `error` at the user's next edit of any input inside `form` (typing in a box, choosing
// in a list, clicking a radio button or check box): the message speaks of what was submitted,
// and once that has changed it is out of date. The next submit judges the input afresh.
void ClearOnNextEdit(QLabel* error, QWidget* form);

// A push button with its component name.
QPushButton* MakeButton(const QString& text, const char* objectName, QWidget* parent);

// The controllers' window: messages into `LabelError`, closing accepts the dialog.
class DialogWindow : public IDialogWindow {
 public:
  DialogWindow(QDialog& dialog, QLabel& error) : dialog_(dialog), error_(error) {}
  void ShowError(const std::string& gbk) override;
  void CloseDialog() override;

 private:
  QDialog& dialog_;
  QLabel& error_;
};

// The question box "提醒" with OK and Cancel.
class MessageBoxQuestion : public IQuestionBox {
 public:
  explicit MessageBoxQuestion(QWidget* parent) : parent_(parent) {}
  bool Ask(const std::string& textGbk, const std::string& captionGbk) override;

 private:
  QWidget* parent_;
};

}  // namespace vedra

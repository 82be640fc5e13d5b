#pragma once
// The program's question and information boxes, one look for all: a question is answered with
// "是" or "否" (Enter says 是, Escape 否), information is closed with "确定". The main window
// paints them in the theme as they are shown, like every question box and file dialog
// (StandardDialogTheme in shell/theme_widgets.h).
#include <QString>

class QCoreApplication;
class QWidget;

namespace vedra {

// Asks `text` under `title`; true when the user answers "是".
bool Ask(QWidget* parent, const QString& title, const QString& text);
// Tells `text` under `title`; `warning` shows the warning icon instead of the information one.
void Inform(QWidget* parent, const QString& title, const QString& text, bool warning = false);

// A file to open or to save under, chosen in Qt's file dialog over `parent`; empty when the user
// cancels. `start` is a folder or a file (preselected); `filters` are separated by ";;".
// `chosenFilter`, when given, receives the filter the user chose.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& start,
                         const QString& filters);
QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& start,
                         const QString& filters, QString* chosenFilter = nullptr);

// Loads Qt's own Chinese texts (file dialogs, standard buttons, context menus of edit fields)
// from `folder`, by default Qt's translations folder. False, with Qt left in English, when they
// are not installed there: the program works the same.
bool InstallQtTranslations(QCoreApplication& app, const QString& folder = {});

}  // namespace vedra

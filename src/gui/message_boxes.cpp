/*
 * Wraps Qt's file dialogs and message boxes so that each returns a plain value and shows fixed
 * Chinese button words, and installs Qt's own Chinese translation. ChooseFileToOpen and
 * ChooseFileToSave both go through one shared ChooseFile, differing only in accept mode and
 * whether the chosen filter is reported.
 */
#include "message_boxes.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace vedra {
namespace {

// Returns an empty string when the dialog is cancelled or nothing is selected; `chosenFilter` is
// written only after acceptance and only when it is non-null.
QString ChooseFile(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title,
                   const QString& start, const QString& filters, QString* chosenFilter) {
  QFileDialog dialog(parent, title, start, filters);
  dialog.setAcceptMode(mode);
  // Opening insists on a file that exists, while saving also accepts a new name.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted) return {};
  if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& start,
                         const QString& filters) {
  return ChooseFile(parent, QFileDialog::AcceptOpen, title, start, filters, nullptr);
}

QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& start,
                         const QString& filters, QString* chosenFilter) {
  return ChooseFile(parent, QFileDialog::AcceptSave, title, start, filters, chosenFilter);
}

bool Ask(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  // Set here, so that the words do not depend on which translations Qt finds.
  box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
  // Enter answers yes; Escape or closing the box counts as no, so `Ask` then returns false.
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void Inform(QWidget* parent, const QString& title, const QString& text, bool warning) {
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                  QMessageBox::Ok, parent);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

// An empty `folder` means Qt's own translations path. The translator is parented to `app`; if
// loading fails it is deleted and false is returned.
bool InstallQtTranslations(QCoreApplication& app, const QString& folder) {
  auto* translator = new QTranslator(&app);
  const QString from =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), from)) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace vedra

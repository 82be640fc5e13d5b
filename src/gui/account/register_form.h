#pragma once
// The sign-up wizard "注册向导": the service terms, the number, the result.
#include <QDialog>
#include <memory>

#include "account/register_wizard.h"
#include "dialogs/dialog_frame.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace vedra {

// The service terms of page 1: "terms.txt" in the program folder when a deployment put one
// there (UTF-8), else the text shipped with the program.
QString ServiceTerms(const QString& programFolder);

class TFormRegister : public ShellDialog, private IRegisterWindow {
  Q_OBJECT
 public:
  TFormRegister(TFrameTcpSmsGw& gateway, const QString& programFolder,
                QWidget* mainWindow = nullptr);
  int CurrentPage() const;  // 1, 2 or 3

 private:
  void ShowNotice(const std::string& gbk) override;
  void ShowMessageBox(const std::string& textGbk, const std::string& captionGbk) override;
  void ShowResultPage(const std::string& captionGbk, const std::string& labelGbk) override;

  QStackedWidget* pages_;
  QCheckBox* CheckBoxAccept;
  QPushButton* BitBtnNext;
  QLineEdit* e_risdn;
  QGroupBox* GroupBoxResult;
  QLabel* LabelResult;
  RegisterController controller_;
};

}  // namespace vedra

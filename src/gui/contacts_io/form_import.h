#pragma once
// The contact import wizard, "导入联系人": step 1 chooses the format, step 2 the file; the
// import itself runs on a worker thread while the window repaints and the progress bar moves.
// Closing the window during an import stops it after the current row; what was done is
// reported all the same.
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "contacts/transfer/contact_import.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vedra {

class TFrameTcpSmsGw;
class TFrameLocalDataSmsGw;

class TFormImportVedra : public QDialog {
  Q_OBJECT
 public:
  // When its widgets are made: at once, or when the wizard is first shown or used (the start-up
  // registers it that way, so a start that never imports builds no pages).
  enum class Build { Now, OnFirstUse };
  explicit TFormImportVedra(QWidget* parent = nullptr, Build build = Build::Now);
  ~TFormImportVedra() override;

  // The services to use; by default the named objects "FrameTcpSmsGw" and
  // "FrameLocalDataSmsGw" and the global variable "isdn".
  void SetServices(TFrameTcpSmsGw* gateway, TFrameLocalDataSmsGw* store, std::string isdn);
  // Replaces the file dialogs (tests): given the filter list, returns the chosen path or empty.
  using FileChooser = std::function<QString(const QString& filters)>;
  void SetFileChoosers(FileChooser open, FileChooser save);
  // Replaces the report's message box (tests).
  void SetReportSink(std::function<void(const QString&)> sink);

  // "excel" or "txt": the format chosen by "下一步" or "模板下载".
  const std::string& chosenFormat() const { return format_; }
  bool importRunning() const { return worker_.joinable(); }

  // Handlers under the names of their components.
  void RzRadioGroupStytleClick();
  void RzButtonEditFileButtonClick();
  void RzButton1Click();
  void RzButtonCacelClick();
  void RzButtonNextClick();

 signals:
  void importFinished();

 public:
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void done(int result) override;

 private:
  void EnsureBuilt();
  void BuildLayout();
  void ShowStep1();
  void SetControlsEnabled(bool enabled);
  void StartImport(const QString& path);
  void OnProgress(std::size_t done, std::size_t total);
  void OnFinished(const QString& readError, const transfer::ImportOutcome& outcome);
  void Report(const QString& text);
  void JoinWorker();

  QFrame* RzPanelStytle;
  QButtonGroup* formatButtons_;
  QRadioButton* excelItem_;
  QRadioButton* textItem_;
  QLabel* RzPanelExplain;
  QFrame* RzPanelFile;
  QLineEdit* RzButtonEditFile;
  QToolButton* folderButton_;
  QProgressBar* ProgressBar1;
  QPushButton* RzButton1;
  QPushButton* RzButtonCacel;
  QPushButton* RzButtonNext;

  bool built_ = false;
  std::string format_ = "excel";
  TFrameTcpSmsGw* gateway_ = nullptr;
  TFrameLocalDataSmsGw* store_ = nullptr;
  std::string isdn_;
  bool servicesSet_ = false;
  FileChooser open_, save_;
  std::function<void(const QString&)> reportSink_;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace vedra

#pragma once
// The contact import wizard, "导入联系人": step 1 chooses the format, step 2 the file; the
// file is read on a worker thread while the window repaints. "上一步", closing the window or Esc
// while the file is read cancel the read at once (its result, should it still come, is dropped).
// A text file that reads sensibly both as GBK and as UTF-8 gets a step of its own, which shows
// its first rows both ways and lets the user choose one. The rows read (or of the reading
// chosen) are then previewed under the names of the fields they land in, the rows the import
// will refuse marked; nothing is sent before "导入" there. The import runs on a worker thread
// with the progress bar; closing the window during it stops it after the current row. The
// counts of imported and refused rows are always reported, the failures listed after them.
#include <QDialog>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "contacts/transfer/contact_import.h"
#include "contacts/transfer/import_file.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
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
  // Replaces the file reader (tests); by default ReadImportFile. It runs on a worker thread and
  // should return soon after options.cancel is set; the wizard never waits for it.
  using FileReader = std::function<transfer::ImportRows(const std::string& path,
                                                        const transfer::ReadOptions& options)>;
  void SetFileReader(FileReader reader);

  // "excel" or "txt": the format chosen by "下一步" or "模板下载".
  const std::string& chosenFormat() const { return format_; }
  // A file is being read or its rows imported.
  bool importRunning() const { return reading() || worker_.joinable(); }
  bool reading() const { return read_ != nullptr; }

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
  struct ReadJob;
  struct ReadResult;
  enum class Step { Format, File, Encoding, Preview };
  void ShowFileStep();
  void ShowEncodingStep(transfer::ImportRows gbk, transfer::ImportRows utf8);
  void ReturnToEncodingStep();
  void ShowPreviewStep(std::vector<transfer::ImportRow> rows, int encodingChoice);
  // The encoding and preview steps need more room than the first two; the size the window had
  // comes back when it returns to those.
  void EnlargeForTables(int minimumWidth);
  void RestoreSize();
  void GrowToFit();
  void UpdateNextCaption();
  void StartImport(const QString& path);
  void StartRead(const QString& path);
  static void Read(const std::shared_ptr<ReadJob>& job, FileReader reader, const std::string& file);
  void CancelRead();
  void OnReadDone(const std::shared_ptr<ReadJob>& job, ReadResult& result);
  void ReadFailed(const QString& error);
  void RunImport(std::vector<transfer::ImportRow> rows);
  void OnProgress(std::size_t done, std::size_t total);
  void OnFinished(const transfer::ImportOutcome& outcome);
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
  QLabel* readState_;
  QFrame* encodingPanel_;
  QButtonGroup* encodingButtons_;
  QRadioButton* gbkItem_;
  QRadioButton* utf8Item_;
  QTableWidget* gbkRows_;
  QTableWidget* utf8Rows_;
  QFrame* previewPanel_;
  QLabel* previewSummary_;
  QTableWidget* previewRows_;
  QPushButton* RzButton1;
  QPushButton* RzButtonCacel;
  QPushButton* RzButtonNext;

  bool built_ = false;
  Step step_ = Step::Format;
  QSize sizeBeforeTables_;  // valid while the encoding or preview step has enlarged the window
  std::string format_ = "excel";
  TFrameTcpSmsGw* gateway_ = nullptr;
  TFrameLocalDataSmsGw* store_ = nullptr;
  std::string isdn_;
  bool servicesSet_ = false;
  FileChooser open_, save_;
  std::function<void(const QString&)> reportSink_;
  FileReader reader_;
  // The read under way; reset when it is cancelled, so that a late result is known as stale.
  std::shared_ptr<ReadJob> read_;
  // The two readings of a file whose encoding the user chooses.
  std::vector<transfer::ImportRow> gbkReading_, utf8Reading_;
  // The rows previewed, imported by "导入"; and the reading they were taken from (0 GBK, 1 UTF-8,
  // -1 when the file had one reading), to which "上一步" gives them back.
  std::vector<transfer::ImportRow> previewed_;
  int previewedReading_ = -1;
  // The import of the rows read: joined, since it uses the gateway and the store; a cancel
  // stops it after the current row.
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace vedra

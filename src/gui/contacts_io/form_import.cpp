#include "contacts_io/form_import.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/named_objects.h"
#include "app/notifications.h"
#include "gateway/tcp_sms_gw.h"
#include "gbk.h"
#include "localdata/local_store.h"
#include "riser_window.h"
#include "shell/theme_widgets.h"

// The templates are compiled into the static GUI library, whose resources are registered
// explicitly (outside any namespace, as the macro requires).
static void RegisterTemplates() { Q_INIT_RESOURCE(templates); }

namespace vedra {
namespace {

const QString kCancelCaption = QStringLiteral("取    消");
const QString kBackCaption = QStringLiteral("上一步");

const QString kExcelExplain = QStringLiteral(
    "导入文件采用Excel文件格式（*.xls）,"
    "每行单元格依次为（组名，联系人名称，联系人电话，备注，性别，"
    "邮箱地址，家庭住址，家庭电话，公司地址，公司电话，公司传真，此为第一行），其中组名，联系人名称"
    "、"
    "联系人电话为必填");
const QString kTextExplain = QStringLiteral(
    "导入文件采用文本文档格式（*.txt）,"
    "输入规则为（组名，联系人名称，联系人电话，备注，性别，邮箱地址，"
    "家庭住址，家庭电话，公司地址，公司电话，公司传真），其中组名，联系人名称、联系人电话为必填");

// The classic filter first; the formats people also have beside it.
const QString kExcelFilters =
    QStringLiteral("Microsoft Excel (*.xls);;Excel 工作簿 (*.xlsx);;所有文件 (*)");
const QString kTextFilters =
    QStringLiteral("文本文档 (*.txt);;CSV 文件 (*.csv);;vCard 名片 (*.vcf);;所有文件 (*)");

const QString kReadingText = QStringLiteral("正在读取文件……点“上一步”或关闭窗口可取消。");
const QString kReadCancelledText = QStringLiteral("已取消读取文件。");

// How long the wizard's end gives a cancelled read to stop. Readers look at the flag every few
// milliseconds, so the program does not end under a running read; one that is slower to stop
// (a file on a stalled network share) is left behind rather than waited for.
constexpr std::chrono::milliseconds kReadStopGrace{500};

// The first rows of each reading shown on the encoding step, and the columns shown of them.
constexpr int kPreviewRows = 5;
constexpr transfer::Field kPreviewFields[] = {transfer::kGroupName, transfer::kContactName,
                                              transfer::kPhone, transfer::kRemark};

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.15);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

QTableWidget* PreviewTable(QWidget* parent) {
  auto* table = new QTableWidget(0, static_cast<int>(std::size(kPreviewFields)), parent);
  table->setHorizontalHeaderLabels({QStringLiteral("组名"), QStringLiteral("联系人名称"),
                                    QStringLiteral("联系人电话"), QStringLiteral("备注")});
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setFocusPolicy(Qt::NoFocus);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Room for the heading and five rows, no more.
  const int height = table->horizontalHeader()->sizeHint().height() +
                     kPreviewRows * table->verticalHeader()->defaultSectionSize() +
                     2 * table->frameWidth();
  table->setFixedHeight(height);
  return table;
}

void FillPreview(QTableWidget* table, const std::vector<transfer::ImportRow>& rows) {
  const int shown = static_cast<int>(std::min<std::size_t>(rows.size(), kPreviewRows));
  table->clearContents();
  table->setRowCount(shown);
  for (int r = 0; r < shown; ++r)
    for (int c = 0; c < static_cast<int>(std::size(kPreviewFields)); ++c)
      table->setItem(r, c, new QTableWidgetItem(Q(rows[r][kPreviewFields[c]])));
}

}  // namespace

// One read on its worker thread. The thread keeps it alive; the wizard forgets it when the read
// is cancelled, and the destructor takes `owner` away, under the lock the thread posts under.
struct TFormImportVedra::ReadJob {
  std::mutex lock;
  std::condition_variable endedChanged;
  TFormImportVedra* owner = nullptr;
  bool ended = false;  // the thread has let go of the reader and of everything it read
  transfer::CancelFlag cancel{false};
};

// What one read gives: the rows as detected and, when their encoding is uncertain, the file
// read as GBK and as UTF-8.
struct TFormImportVedra::ReadResult {
  transfer::ImportRows rows, gbk, utf8;
};

TFormImportVedra::TFormImportVedra(QWidget* parent, Build build) : QDialog(parent) {
  setObjectName(QString::fromLatin1(names::kFormImportVedra));
  setWindowTitle(QStringLiteral("导入联系人"));
  setModal(true);
  RegisterTemplates();
  if (build == Build::Now) EnsureBuilt();
}

void TFormImportVedra::EnsureBuilt() {
  if (built_) return;
  built_ = true;
  BuildLayout();
  ShowStep1();
  RzRadioGroupStytleClick();
}

void TFormImportVedra::setVisible(bool visible) {
  if (visible) EnsureBuilt();
  // However the wizard is hidden, a read under way ends: its rows must not start an import the
  // user no longer sees.
  if (!visible) CancelRead();
  QDialog::setVisible(visible);
}

TFormImportVedra::~TFormImportVedra() {
  // A read gets the flag first, then a short grace to stop, and is never waited for longer. The
  // import uses the gateway and the store: it is joined (it stops after the current row).
  if (read_) {
    read_->cancel = true;
    std::unique_lock hold(read_->lock);
    read_->owner = nullptr;
    read_->endedChanged.wait_for(hold, kReadStopGrace, [this] { return read_->ended; });
  }
  if (cancel_) *cancel_ = true;
  JoinWorker();
}

void TFormImportVedra::BuildLayout() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(14, 14, 14, 12);

  RzPanelStytle = new QFrame(this);
  RzPanelStytle->setObjectName("RzPanelStytle");
  auto* step1 = new QVBoxLayout(RzPanelStytle);
  step1->setContentsMargins(0, 0, 0, 0);
  step1->addWidget(
      Heading(QStringLiteral("欢迎使用联系人导入向导，本软件支持两种文件导入格式"), RzPanelStytle));
  auto* group = new QGroupBox(QStringLiteral("格式"), RzPanelStytle);
  group->setObjectName("RzRadioGroupStytle");
  auto* columns = new QGridLayout(group);
  excelItem_ = new QRadioButton(QStringLiteral("Microsoft Excel 文件"), group);
  excelItem_->setObjectName("RzRadioGroupStytleItem0");
  textItem_ = new QRadioButton(QStringLiteral("文本文件"), group);
  textItem_->setObjectName("RzRadioGroupStytleItem1");
  columns->addWidget(excelItem_, 0, 0);
  columns->addWidget(textItem_, 0, 1);
  formatButtons_ = new QButtonGroup(this);
  formatButtons_->addButton(excelItem_, 0);
  formatButtons_->addButton(textItem_, 1);
  excelItem_->setChecked(true);
  connect(formatButtons_, &QButtonGroup::idClicked, this,
          [this](int) { RzRadioGroupStytleClick(); });
  step1->addWidget(group);
  RzPanelExplain = new QLabel(RzPanelStytle);
  RzPanelExplain->setObjectName("RzPanelExplain");
  RzPanelExplain->setWordWrap(true);
  RzPanelExplain->setFrameShape(QFrame::StyledPanel);
  RzPanelExplain->setMargin(8);
  RzPanelExplain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  RzPanelExplain->setMinimumHeight(96);
  step1->addWidget(RzPanelExplain);
  auto* more = new QLabel(
      QStringLiteral("也可导入Excel工作簿（*.xlsx）、CSV文件（*.csv，GBK或UTF-8）和手机导出的"
                     "vCard名片（*.vcf）。"),
      RzPanelStytle);
  more->setObjectName("LabelMoreFormats");
  more->setWordWrap(true);
  step1->addWidget(more);
  step1->addStretch();
  root->addWidget(RzPanelStytle, 1);

  RzPanelFile = new QFrame(this);
  RzPanelFile->setObjectName("RzPanelFile");
  auto* step2 = new QVBoxLayout(RzPanelFile);
  step2->setContentsMargins(0, 0, 0, 0);
  step2->addWidget(Heading(QStringLiteral("选择要导入的文件"), RzPanelFile));
  auto* fileRow = new QHBoxLayout;
  RzButtonEditFile = new QLineEdit(RzPanelFile);
  RzButtonEditFile->setObjectName("RzButtonEditFile");
  folderButton_ = new QToolButton(RzPanelFile);
  folderButton_->setObjectName("RzButtonEditFileButton");
  folderButton_->setText(QStringLiteral("…"));
  folderButton_->setToolTip(QStringLiteral("选择文件"));
  connect(folderButton_, &QToolButton::clicked, this, [this] { RzButtonEditFileButtonClick(); });
  fileRow->addWidget(RzButtonEditFile, 1);
  fileRow->addWidget(folderButton_);
  step2->addLayout(fileRow);
  ProgressBar1 = new QProgressBar(RzPanelFile);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setFormat(QStringLiteral("%v / %m"));
  step2->addWidget(ProgressBar1);
  readState_ = new QLabel(RzPanelFile);
  readState_->setObjectName("LabelReadState");
  readState_->setWordWrap(true);
  step2->addWidget(readState_);
  auto* hint = new QLabel(
      QStringLiteral("每一行先添加到服务器，再保存到本机。导入时关闭本窗口，将在当前行完成后停止，"
                     "并报告已完成的部分。"),
      RzPanelFile);
  hint->setObjectName("LabelImportHint");
  hint->setWordWrap(true);
  MarkThemeText(hint, ThemeText::Hint);  // toned down, as far as the theme colour allows
  step2->addWidget(hint);
  step2->addStretch();
  root->addWidget(RzPanelFile, 1);

  encodingPanel_ = new QFrame(this);
  encodingPanel_->setObjectName("PanelEncoding");
  auto* step3 = new QVBoxLayout(encodingPanel_);
  step3->setContentsMargins(0, 0, 0, 0);
  step3->addWidget(Heading(QStringLiteral("选择文件的编码"), encodingPanel_));
  auto* why = new QLabel(
      QStringLiteral("这个文件按两种编码读取都能读通，读出的文字却不同。请对照下面的前几行，"
                     "选择文字显示正确的一种，再点“下一步”导入。"),
      encodingPanel_);
  why->setObjectName("LabelEncodingExplain");
  why->setWordWrap(true);
  step3->addWidget(why);
  encodingButtons_ = new QButtonGroup(this);
  gbkItem_ = new QRadioButton(QStringLiteral("按GBK（简体中文Windows）读取"), encodingPanel_);
  gbkItem_->setObjectName("RadioEncodingGbk");
  gbkRows_ = PreviewTable(encodingPanel_);
  gbkRows_->setObjectName("TableEncodingGbk");
  utf8Item_ = new QRadioButton(QStringLiteral("按UTF-8读取"), encodingPanel_);
  utf8Item_->setObjectName("RadioEncodingUtf8");
  utf8Rows_ = PreviewTable(encodingPanel_);
  utf8Rows_->setObjectName("TableEncodingUtf8");
  encodingButtons_->addButton(gbkItem_, 0);
  encodingButtons_->addButton(utf8Item_, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{gbkItem_, gbkRows_, utf8Item_, utf8Rows_})
    step3->addWidget(w);
  step3->addStretch();
  root->addWidget(encodingPanel_, 1);

  auto* buttons = new QHBoxLayout;
  RzButton1 = new QPushButton(QStringLiteral("模板下载"), this);
  RzButton1->setObjectName("RzButton1");
  RzButtonCacel = new QPushButton(kCancelCaption, this);
  RzButtonCacel->setObjectName("RzButtonCacel");
  RzButtonNext = new QPushButton(QStringLiteral("下一步"), this);
  RzButtonNext->setObjectName("RzButtonNext");
  RzButtonNext->setDefault(true);
  for (QPushButton* b : {RzButton1, RzButtonCacel, RzButtonNext}) b->setAutoDefault(false);
  connect(RzButton1, &QPushButton::clicked, this, [this] { RzButton1Click(); });
  connect(RzButtonCacel, &QPushButton::clicked, this, [this] { RzButtonCacelClick(); });
  connect(RzButtonNext, &QPushButton::clicked, this, [this] { RzButtonNextClick(); });
  buttons->addWidget(RzButton1);
  buttons->addStretch();
  buttons->addWidget(RzButtonCacel);
  buttons->addWidget(RzButtonNext);
  root->addLayout(buttons);
  resize(470, 300);
}

void TFormImportVedra::SetServices(TFrameTcpSmsGw* gateway, TFrameLocalDataSmsGw* store,
                                   std::string isdn) {
  gateway_ = gateway;
  store_ = store;
  isdn_ = std::move(isdn);
  servicesSet_ = true;
}

void TFormImportVedra::SetFileChoosers(FileChooser open, FileChooser save) {
  open_ = std::move(open);
  save_ = std::move(save);
}

void TFormImportVedra::SetReportSink(std::function<void(const QString&)> sink) {
  reportSink_ = std::move(sink);
}

void TFormImportVedra::SetFileReader(FileReader reader) { reader_ = std::move(reader); }

void TFormImportVedra::ShowStep1() {
  step_ = Step::Format;
  RzPanelFile->hide();
  encodingPanel_->hide();
  LeaveEncodingStep();
  RzPanelStytle->show();
  RzButtonEditFile->clear();
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);  // a count only while rows are being imported
  readState_->clear();
  gbkReading_.clear();
  utf8Reading_.clear();
  RzButtonCacel->setText(kCancelCaption);
}

void TFormImportVedra::ShowFileStep() {
  step_ = Step::File;
  RzPanelStytle->hide();
  encodingPanel_->hide();
  LeaveEncodingStep();
  RzPanelFile->show();
  gbkReading_.clear();
  utf8Reading_.clear();
  RzButtonCacel->setText(kBackCaption);
}

void TFormImportVedra::ShowEncodingStep(transfer::ImportRows gbk, transfer::ImportRows utf8) {
  step_ = Step::Encoding;
  gbkReading_ = std::move(gbk.rows);
  utf8Reading_ = std::move(utf8.rows);
  FillPreview(gbkRows_, gbkReading_);
  FillPreview(utf8Rows_, utf8Reading_);
  // No reading is preselected: the user looks and chooses.
  encodingButtons_->setExclusive(false);
  gbkItem_->setChecked(false);
  utf8Item_->setChecked(false);
  encodingButtons_->setExclusive(true);
  RzPanelStytle->hide();
  RzPanelFile->hide();
  encodingPanel_->show();
  RzButtonCacel->setText(kBackCaption);
  // Both previews need more room than the first two steps; the size they had comes back when
  // the step is left.
  layout()->activate();
  QSize wanted = minimumSizeHint().expandedTo(QSize(std::max(width(), 560), 0));
  // The wrapped explanation's height at the width it will have (the minimum hint takes none).
  if (layout()->hasHeightForWidth())
    wanted.setHeight(std::max(wanted.height(), layout()->totalHeightForWidth(wanted.width())));
  if (width() < wanted.width() || height() < wanted.height()) {
    if (!sizeBeforeEncoding_.isValid()) sizeBeforeEncoding_ = size();
    resize(size().expandedTo(wanted));
  }
}

void TFormImportVedra::LeaveEncodingStep() {
  if (sizeBeforeEncoding_.isValid()) {
    layout()->activate();
    resize(sizeBeforeEncoding_.expandedTo(minimumSizeHint()));
    sizeBeforeEncoding_ = QSize();
  }
}

void TFormImportVedra::RzRadioGroupStytleClick() {
  EnsureBuilt();
  RzPanelExplain->setText(textItem_->isChecked() ? kTextExplain : kExcelExplain);
}

void TFormImportVedra::RzButtonEditFileButtonClick() {
  EnsureBuilt();
  const QString filters = format_ == "txt" ? kTextFilters : kExcelFilters;
  const QString path = open_ ? open_(filters)
                             : QFileDialog::getOpenFileName(
                                   this, QStringLiteral("选择要导入的文件"), QString(), filters);
  if (!path.isEmpty()) RzButtonEditFile->setText(path);
}

void TFormImportVedra::RzButton1Click() {
  EnsureBuilt();
  const int item = formatButtons_->checkedId();
  if (item < 0) {
    ShowNotice(QStringLiteral("请选择下载类型"));
    return;
  }
  format_ = item == 0 ? "excel" : "txt";
  const bool excel = format_ == "excel";
  const QString resource = excel ? QStringLiteral(":/templates/contacts_template.xls")
                                 : QStringLiteral(":/templates/contacts_template.txt");
  const QString filter =
      excel ? QStringLiteral("Microsoft Excel (*.xls)") : QStringLiteral("文本文档 (*.txt)");
  const QString suggested =
      excel ? QStringLiteral("联系人导入模板.xls") : QStringLiteral("联系人导入模板.txt");
  const QString path =
      save_ ? save_(filter)
            : QFileDialog::getSaveFileName(this, QStringLiteral("保存模板"), suggested, filter);
  if (path.isEmpty()) return;
  QFile::remove(path);
  if (QFile::copy(resource, path)) {
    QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ShowNotice(QStringLiteral("模板已保存"));
  } else {
    ShowNotice(QStringLiteral("模板保存失败：") + path);
  }
}

void TFormImportVedra::RzButtonCacelClick() {
  EnsureBuilt();
  if (worker_.joinable()) return;  // the import ends by closing the window
  if (reading()) {
    // Back to the file step as it was before "下一步".
    CancelRead();
    return;
  }
  switch (step_) {
    case Step::Encoding:
      ShowFileStep();
      break;
    case Step::File:
      RzButtonCacel->setText(kCancelCaption);
      step_ = Step::Format;
      RzPanelStytle->show();
      RzPanelFile->hide();
      break;
    case Step::Format:
      close();
      break;
  }
}

void TFormImportVedra::RzButtonNextClick() {
  EnsureBuilt();
  if (importRunning()) return;
  switch (step_) {
    case Step::Format:
      format_ = formatButtons_->checkedId() == 1 ? "txt" : "excel";
      readState_->clear();
      ShowFileStep();
      return;
    case Step::File: {
      const QString path = RzButtonEditFile->text().trimmed();
      if (path.isEmpty()) {
        ShowNotice(QStringLiteral("请选择文件"));
        return;
      }
      StartImport(path);
      return;
    }
    case Step::Encoding: {
      const int chosen = encodingButtons_->checkedId();
      if (chosen < 0) {
        ShowNotice(QStringLiteral("请选择文件的编码"));
        return;
      }
      std::vector<transfer::ImportRow> rows = std::move(chosen == 0 ? gbkReading_ : utf8Reading_);
      ShowFileStep();
      RunImport(std::move(rows));
      return;
    }
  }
}

void TFormImportVedra::SetControlsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{RzButtonEditFile, folderButton_, RzButton1,
                                                    RzButtonCacel, RzButtonNext})
    w->setEnabled(enabled);
}

void TFormImportVedra::StartImport(const QString& path) {
  if (!servicesSet_) {
    gateway_ = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
    store_ = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
    isdn_ = Mydmloader::g(gv::kIsdn);
  }
  if (!gateway_ || !store_ || isdn_.empty()) {
    Report(QStringLiteral("请先登录，再导入联系人"));
    return;
  }
  StartRead(path);
}

void TFormImportVedra::StartRead(const QString& path) {
  SetControlsEnabled(false);
  RzButtonCacel->setEnabled(true);  // "上一步" cancels the read
  ProgressBar1->setRange(0, 0);     // busy: a read has no count to show
  ProgressBar1->setTextVisible(false);
  readState_->setText(kReadingText);
  auto job = std::make_shared<ReadJob>();
  job->owner = this;
  read_ = job;
  FileReader reader = reader_ ? reader_ : FileReader(&transfer::ReadImportFile);
  std::thread([job, reader = std::move(reader), file = path.toStdString()]() mutable {
    Read(job, std::move(reader), file);
    std::lock_guard hold(job->lock);
    job->ended = true;
    job->endedChanged.notify_all();
  }).detach();
}

// On the read's thread; the reader and the rows not posted are gone when it returns.
void TFormImportVedra::Read(const std::shared_ptr<ReadJob>& job, FileReader reader,
                            const std::string& file) {
  auto result = std::make_shared<ReadResult>();
  try {
    result->rows = reader(file, transfer::ReadOptions{std::nullopt, &job->cancel});
    if (result->rows.ok() && result->rows.encodingUncertain) {
      result->rows.rows.clear();  // the user chooses between the two readings below
      if (!transfer::Cancelled(&job->cancel))
        result->gbk =
            reader(file, transfer::ReadOptions{transfer::TextEncoding::Gbk, &job->cancel});
      if (!transfer::Cancelled(&job->cancel))
        result->utf8 =
            reader(file, transfer::ReadOptions{transfer::TextEncoding::Utf8, &job->cancel});
    }
  } catch (const std::exception&) {  // out of memory: a message, not the end of the program
    *result = ReadResult{};
    result->rows.error = ToGbk("无法读取文件");
  }
  std::lock_guard hold(job->lock);
  if (!job->owner || transfer::Cancelled(&job->cancel)) return;
  QMetaObject::invokeMethod(
      job->owner, [owner = job->owner, job, result] { owner->OnReadDone(job, *result); },
      Qt::QueuedConnection);
}

void TFormImportVedra::CancelRead() {
  if (!read_) return;
  read_->cancel = true;  // the reader stops soon; what it still posts is stale and dropped
  read_.reset();
  SetControlsEnabled(true);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  readState_->setText(kReadCancelledText);
}

void TFormImportVedra::OnReadDone(const std::shared_ptr<ReadJob>& job, ReadResult& result) {
  if (job != read_) return;  // a read the user abandoned
  read_.reset();
  readState_->clear();
  if (!result.rows.ok()) return ReadFailed(Q(result.rows.error));
  if (result.rows.encodingUncertain) {
    if (!result.gbk.ok()) return ReadFailed(Q(result.gbk.error));
    if (!result.utf8.ok()) return ReadFailed(Q(result.utf8.error));
    SetControlsEnabled(true);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ShowEncodingStep(std::move(result.gbk), std::move(result.utf8));
    return;
  }
  RunImport(std::move(result.rows.rows));
}

void TFormImportVedra::ReadFailed(const QString& error) {
  // Nothing was sent: the wizard stays on its file step so that another file can be chosen.
  SetControlsEnabled(true);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  Report(error);
  emit importFinished();
}

void TFormImportVedra::RunImport(std::vector<transfer::ImportRow> rows) {
  SetControlsEnabled(false);
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(true);
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  worker_ = std::thread([this, rows = std::move(rows), gateway = gateway_, store = store_,
                         isdn = isdn_, cancel = cancel_] {
    transfer::ContactImport import(*gateway, *store, isdn);
    const transfer::ImportOutcome outcome =
        import.Run(rows, [this, cancel](std::size_t done, std::size_t total) {
          QMetaObject::invokeMethod(
              this, [this, done, total] { OnProgress(done, total); }, Qt::QueuedConnection);
          return !*cancel;
        });
    QMetaObject::invokeMethod(
        this, [this, outcome] { OnFinished(outcome); }, Qt::QueuedConnection);
  });
}

void TFormImportVedra::OnProgress(std::size_t done, std::size_t total) {
  ProgressBar1->setRange(0, static_cast<int>(total));
  ProgressBar1->setValue(static_cast<int>(done));
}

void TFormImportVedra::OnFinished(const transfer::ImportOutcome& outcome) {
  JoinWorker();
  SetControlsEnabled(true);
  if (const std::string report = outcome.Report(); !report.empty()) Report(Q(report));
  ShowStep1();
  if (outcome.imported > 0) Notify(notify::kState, notify::kImport);
  emit importFinished();
  QDialog::done(QDialog::Accepted);
}

void TFormImportVedra::Report(const QString& text) {
  if (reportSink_) {
    reportSink_(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
  box.exec();
}

void TFormImportVedra::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void TFormImportVedra::closeEvent(QCloseEvent* event) {
  CancelRead();  // closes at once
  if (importRunning()) {
    // Stops after the current row; the report follows and then the window closes.
    *cancel_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFormImportVedra::reject() {
  CancelRead();  // closes at once
  if (importRunning()) {
    *cancel_ = true;
    return;
  }
  QDialog::reject();
}

void TFormImportVedra::done(int result) {
  QDialog::done(result);
  if (built_ && !importRunning()) ShowStep1();
}

}  // namespace vedra

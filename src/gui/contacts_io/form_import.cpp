#include "contacts_io/form_import.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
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
#include "message_boxes.h"
#include "riser_window.h"
#include "shell/theme_widgets.h"

// The templates are compiled into the static GUI library, whose resources are registered
// explicitly (outside any namespace, as the macro requires).
static void RegisterTemplates() { Q_INIT_RESOURCE(templates); }

namespace vedra {
namespace {

const QString kCancelCaption = QStringLiteral("取    消");
const QString kBackCaption = QStringLiteral("上一步");
const QString kNextCaption = QStringLiteral("下一步");
const QString kImportCaption = QStringLiteral("导入");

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

// The line under the explanation: the other files of the same kind, and how their columns are
// taken.
const QString kExcelMore = QStringLiteral(
    "也可导入Excel工作簿（*."
    "xlsx）。两种都读取打开时显示的工作表：第一行为标题，不导入；从第二行起，"
    "A至K列依次为上面的十一项，组名为空的行沿用上面一行的组名。");
const QString kTextMore = QStringLiteral(
    "也可导入CSV文件（*.csv）和手机导出的vCard名片（*.vcf），编码可为GBK或UTF-8。*.txt和*.csv"
    "每行一个联系人，用逗号分隔，没有标题行，各列依次同上，例如：朋友,张三,13900000001。vCard名片"
    "按项目对应：姓名为联系人名称，每个手机号码导入为一个联系人，第一个分组为组名（没有则为“默认”）"
    "，"
    "备注、性别、邮箱、地址、电话、传真填入对应的列。");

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

// The rows shown on the preview step, with every field.
constexpr int kImportPreviewRows = 10;
const QStringList& FieldNames() {
  static const QStringList names{
      QStringLiteral("组名"),     QStringLiteral("联系人名称"), QStringLiteral("联系人电话"),
      QStringLiteral("备注"),     QStringLiteral("性别"),       QStringLiteral("邮箱地址"),
      QStringLiteral("家庭住址"), QStringLiteral("家庭电话"),   QStringLiteral("公司地址"),
      QStringLiteral("公司电话"), QStringLiteral("公司传真")};
  return names;
}
// A refused row: a light red behind dark text, readable whatever the theme (the table keeps its
// own white base).
const QColor kRefusedRowBackground(255, 214, 214);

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

QTableWidget* ImportPreviewTable(QWidget* parent) {
  auto* table = new QTableWidget(0, static_cast<int>(transfer::kFieldCount), parent);
  table->setHorizontalHeaderLabels(FieldNames());
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setWordWrap(false);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table->horizontalHeader()->setMinimumSectionSize(48);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Eleven fields do not fit beside each other: the table scrolls sideways.
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  const int height = table->horizontalHeader()->sizeHint().height() +
                     kImportPreviewRows * table->verticalHeader()->defaultSectionSize() +
                     table->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                     2 * table->frameWidth();
  table->setFixedHeight(height);
  return table;
}

// The first rows as the import takes them: a row's number is its number in the report, an empty
// group name is the group "默认" it goes to, and a row the import refuses is marked, with the
// reason on each of its cells.
void FillImportPreview(QTableWidget* table, const std::vector<transfer::ImportRow>& rows) {
  const int shown = static_cast<int>(std::min<std::size_t>(rows.size(), kImportPreviewRows));
  table->clearContents();
  table->setRowCount(shown);
  for (int r = 0; r < shown; ++r) {
    const transfer::ImportRow& row = rows[static_cast<std::size_t>(r)];
    const transfer::RowCheck check = transfer::CheckRow(row);
    QString reason;
    if (check == transfer::RowCheck::BadNumber)
      reason = QStringLiteral("“联系人电话”不规则或为空，此行不会导入");
    else if (check == transfer::RowCheck::Unsuitable)
      reason = QStringLiteral("内容过长或含有“|”、“#”，此行不会导入");
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    if (!reason.isEmpty()) number->setText(QString::number(r + 1) + QStringLiteral(" ✗"));
    number->setToolTip(reason);
    table->setVerticalHeaderItem(r, number);
    for (int c = 0; c < static_cast<int>(transfer::kFieldCount); ++c) {
      std::string value = row[static_cast<std::size_t>(c)];
      if (c == transfer::kCorpFax && transfer::RowWasCut(row))
        value = value.substr(0, value.size() - transfer::kRowCutMarker.size()) + "...";
      auto* item = new QTableWidgetItem(Q(value));
      if (c == transfer::kGroupName && value.empty()) {
        item->setText(QStringLiteral("默认"));
        item->setToolTip(QStringLiteral("组名为空，导入到“默认”组"));
        QFont italic = item->font();
        italic.setItalic(true);
        item->setFont(italic);
      }
      if (!reason.isEmpty()) {
        item->setBackground(kRefusedRowBackground);
        item->setForeground(QColor(Qt::black));
        item->setToolTip(reason);
      }
      table->setItem(r, c, item);
    }
  }
  table->setCurrentCell(-1, -1);  // no cell singled out: nothing here is chosen
  table->resizeColumnsToContents();
  for (int c = 0; c < table->columnCount(); ++c)
    table->setColumnWidth(c, std::min(table->columnWidth(c), 220));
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
  auto* more = new QLabel(RzPanelStytle);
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
                     "选择文字显示正确的一种，再点“下一步”查看将导入的各行。"),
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

  previewPanel_ = new QFrame(this);
  previewPanel_->setObjectName("PanelPreview");
  auto* step4 = new QVBoxLayout(previewPanel_);
  step4->setContentsMargins(0, 0, 0, 0);
  step4->addWidget(Heading(QStringLiteral("确认要导入的联系人"), previewPanel_));
  previewSummary_ = new QLabel(previewPanel_);
  previewSummary_->setObjectName("LabelPreviewSummary");
  previewSummary_->setWordWrap(true);
  step4->addWidget(previewSummary_);
  previewRows_ = ImportPreviewTable(previewPanel_);
  previewRows_->setObjectName("TablePreview");
  step4->addWidget(previewRows_);
  auto* nothingSent =
      new QLabel(QStringLiteral("到这里还没有发送任何内容。点“导入”开始导入，点“上一步”重新选择。"),
                 previewPanel_);
  nothingSent->setObjectName("LabelPreviewHint");
  nothingSent->setWordWrap(true);
  MarkThemeText(nothingSent, ThemeText::Hint);
  step4->addWidget(nothingSent);
  step4->addStretch();
  root->addWidget(previewPanel_, 1);

  auto* buttons = new QHBoxLayout;
  RzButton1 = new QPushButton(QStringLiteral("模板下载"), this);
  RzButton1->setObjectName("RzButton1");
  RzButtonCacel = new QPushButton(kCancelCaption, this);
  RzButtonCacel->setObjectName("RzButtonCacel");
  RzButtonNext = new QPushButton(kNextCaption, this);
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
  previewPanel_->hide();
  RestoreSize();
  RzPanelStytle->show();
  RzButtonEditFile->clear();
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);  // a count only while rows are being imported
  readState_->clear();
  gbkReading_.clear();
  utf8Reading_.clear();
  previewed_.clear();
  previewedReading_ = -1;
  previewRows_->setRowCount(0);
  RzButtonCacel->setText(kCancelCaption);
  UpdateNextCaption();
  GrowToFit();
}

void TFormImportVedra::ShowFileStep() {
  step_ = Step::File;
  RzPanelStytle->hide();
  encodingPanel_->hide();
  previewPanel_->hide();
  RestoreSize();
  RzPanelFile->show();
  gbkReading_.clear();
  utf8Reading_.clear();
  previewed_.clear();
  previewedReading_ = -1;
  previewRows_->setRowCount(0);
  RzButtonCacel->setText(kBackCaption);
  UpdateNextCaption();
}

void TFormImportVedra::UpdateNextCaption() {
  // "导入" where the button sends the rows, and while they are sent.
  RzButtonNext->setText(step_ == Step::Preview || worker_.joinable() ? kImportCaption
                                                                     : kNextCaption);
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
  ReturnToEncodingStep();
}

void TFormImportVedra::ReturnToEncodingStep() {
  step_ = Step::Encoding;
  RzPanelStytle->hide();
  RzPanelFile->hide();
  previewPanel_->hide();
  encodingPanel_->show();
  RzButtonCacel->setText(kBackCaption);
  UpdateNextCaption();
  EnlargeForTables(560);
}

void TFormImportVedra::ShowPreviewStep(std::vector<transfer::ImportRow> rows, int encodingChoice) {
  step_ = Step::Preview;
  previewed_ = std::move(rows);
  previewedReading_ = encodingChoice;
  FillImportPreview(previewRows_, previewed_);
  previewSummary_->setText(
      Q(transfer::PreviewSummary(previewed_, static_cast<std::size_t>(kImportPreviewRows))));
  RzPanelStytle->hide();
  RzPanelFile->hide();
  encodingPanel_->hide();
  previewPanel_->show();
  RzButtonCacel->setText(kBackCaption);
  RzButtonNext->setEnabled(!previewed_.empty());  // an empty file has nothing to import
  UpdateNextCaption();
  EnlargeForTables(680);
}

void TFormImportVedra::EnlargeForTables(int minimumWidth) {
  layout()->activate();
  QSize wanted = minimumSizeHint().expandedTo(QSize(std::max(width(), minimumWidth), 0));
  // The wrapped explanation's height at the width it will have (the minimum hint takes none).
  if (layout()->hasHeightForWidth())
    wanted.setHeight(std::max(wanted.height(), layout()->totalHeightForWidth(wanted.width())));
  if (width() < wanted.width() || height() < wanted.height()) {
    if (!sizeBeforeTables_.isValid()) sizeBeforeTables_ = size();
    resize(size().expandedTo(wanted));
  }
}

void TFormImportVedra::GrowToFit() {
  // The wrapped texts of step 1 take the height they need at the window's width; the minimum
  // size alone does not count it. A text just set has not yet reached the heights this layout
  // keeps for the step's panel.
  RzPanelStytle->updateGeometry();
  layout()->activate();
  if (!layout()->hasHeightForWidth()) return;
  const int wanted = layout()->totalHeightForWidth(width());
  if (height() < wanted) resize(width(), wanted);
}

void TFormImportVedra::RestoreSize() {
  if (sizeBeforeTables_.isValid()) {
    layout()->activate();
    resize(sizeBeforeTables_.expandedTo(minimumSizeHint()));
    sizeBeforeTables_ = QSize();
  }
}

void TFormImportVedra::RzRadioGroupStytleClick() {
  EnsureBuilt();
  RzPanelExplain->setText(textItem_->isChecked() ? kTextExplain : kExcelExplain);
  findChild<QLabel*>(QStringLiteral("LabelMoreFormats"))
      ->setText(textItem_->isChecked() ? kTextMore : kExcelMore);
  GrowToFit();
}

void TFormImportVedra::RzButtonEditFileButtonClick() {
  EnsureBuilt();
  const QString filters = format_ == "txt" ? kTextFilters : kExcelFilters;
  const QString path =
      open_ ? open_(filters)
            : ChooseFileToOpen(this, QStringLiteral("选择要导入的文件"), QString(), filters);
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
      save_ ? save_(filter) : ChooseFileToSave(this, QStringLiteral("保存模板"), suggested, filter);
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
    case Step::Preview:
      RzButtonNext->setEnabled(true);  // disabled on the preview of an empty file
      if (previewedReading_ < 0) {
        ShowFileStep();
      } else {
        // Back to the two readings, the one previewed still chosen.
        (previewedReading_ == 0 ? gbkReading_ : utf8Reading_) = std::move(previewed_);
        previewed_.clear();
        previewedReading_ = -1;
        ReturnToEncodingStep();
      }
      break;
    case Step::Encoding:
      ShowFileStep();
      break;
    case Step::File:
      RzButtonCacel->setText(kCancelCaption);
      step_ = Step::Format;
      RzPanelStytle->show();
      RzPanelFile->hide();
      GrowToFit();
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
      ShowPreviewStep(std::move(chosen == 0 ? gbkReading_ : utf8Reading_), chosen);
      return;
    }
    case Step::Preview: {
      std::vector<transfer::ImportRow> rows = std::move(previewed_);
      // The import shows its progress on the file step.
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
  SetControlsEnabled(true);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ShowPreviewStep(std::move(result.rows.rows), -1);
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
  UpdateNextCaption();
}

void TFormImportVedra::OnProgress(std::size_t done, std::size_t total) {
  ProgressBar1->setRange(0, static_cast<int>(total));
  ProgressBar1->setValue(static_cast<int>(done));
}

void TFormImportVedra::OnFinished(const transfer::ImportOutcome& outcome) {
  JoinWorker();
  SetControlsEnabled(true);
  // Always a result, also when every row was imported: the counts, then what failed.
  QString text = Q(outcome.Counts());
  if (const std::string report = outcome.Report(); !report.empty()) text += '\n' + Q(report);
  Report(text);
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
  Inform(this, windowTitle(), text);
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

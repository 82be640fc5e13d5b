#include "contacts_io/form_import.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/named_objects.h"
#include "app/notifications.h"
#include "contacts/transfer/import_file.h"
#include "gateway/tcp_sms_gw.h"
#include "gbk.h"
#include "localdata/local_store.h"
#include "riser_window.h"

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

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.15);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

}  // namespace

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
  QDialog::setVisible(visible);
}

TFormImportVedra::~TFormImportVedra() {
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
  auto* hint = new QLabel(
      QStringLiteral("每一行先添加到服务器，再保存到本机。导入时关闭本窗口，将在当前行完成后停止，"
                     "并报告已完成的部分。"),
      RzPanelFile);
  hint->setObjectName("LabelImportHint");
  hint->setWordWrap(true);
  hint->setEnabled(false);  // drawn in the muted colour of a note
  step2->addWidget(hint);
  step2->addStretch();
  root->addWidget(RzPanelFile, 1);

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

void TFormImportVedra::ShowStep1() {
  RzPanelFile->hide();
  RzPanelStytle->show();
  RzButtonEditFile->clear();
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);  // a count only while rows are being imported
  RzButtonCacel->setText(kCancelCaption);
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
  if (RzButtonCacel->text() == kBackCaption) {
    RzButtonCacel->setText(kCancelCaption);
    RzPanelStytle->show();
    RzPanelFile->hide();
  } else {
    close();
  }
}

void TFormImportVedra::RzButtonNextClick() {
  EnsureBuilt();
  if (RzButtonCacel->text() != kBackCaption) {
    format_ = formatButtons_->checkedId() == 1 ? "txt" : "excel";
    RzPanelStytle->hide();
    RzPanelFile->show();
    RzButtonCacel->setText(kBackCaption);
    return;
  }
  const QString path = RzButtonEditFile->text().trimmed();
  if (path.isEmpty()) {
    ShowNotice(QStringLiteral("请选择文件"));
    return;
  }
  StartImport(path);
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
  SetControlsEnabled(false);
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(true);
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  worker_ = std::thread([this, file = path.toStdString(), gateway = gateway_, store = store_,
                         isdn = isdn_, cancel = cancel_] {
    transfer::ImportRows rows = transfer::ReadImportFile(file);
    transfer::ImportOutcome outcome;
    if (rows.ok()) {
      transfer::ContactImport import(*gateway, *store, isdn);
      outcome = import.Run(rows.rows, [this, cancel](std::size_t done, std::size_t total) {
        QMetaObject::invokeMethod(
            this, [this, done, total] { OnProgress(done, total); }, Qt::QueuedConnection);
        return !*cancel;
      });
    }
    const QString error = Q(rows.error);
    QMetaObject::invokeMethod(
        this, [this, error, outcome] { OnFinished(error, outcome); }, Qt::QueuedConnection);
  });
}

void TFormImportVedra::OnProgress(std::size_t done, std::size_t total) {
  ProgressBar1->setRange(0, static_cast<int>(total));
  ProgressBar1->setValue(static_cast<int>(done));
}

void TFormImportVedra::OnFinished(const QString& readError,
                                  const transfer::ImportOutcome& outcome) {
  JoinWorker();
  SetControlsEnabled(true);
  if (!readError.isEmpty()) {
    // Nothing was sent: the wizard stays on its file step so that another file can be chosen.
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Report(readError);
    emit importFinished();
    return;
  }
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
  if (importRunning()) {
    // Stops after the current row; the report follows and then the window closes.
    *cancel_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFormImportVedra::reject() {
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

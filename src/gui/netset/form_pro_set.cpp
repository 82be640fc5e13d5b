#include "netset/form_pro_set.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "app/notifications.h"
#include "gateway/ftp_sms_gw.h"
#include "gbk.h"
#include "message_boxes.h"

namespace vedra {
namespace {

// The sky blue of the program's test pages and function windows.
const QColor kSkyBlue(166, 202, 240);

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  return edit;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QLatin1String(caption), parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

// A path typed or chosen in the form, as the file functions want it.
std::string LocalPath(const QString& text) {
  return QFile::encodeName(text.trimmed()).toStdString();
}

// The notifications a worker waits for are calls queued to the main window (the windows that
// take notifications); only those are delivered.
void DeliverWindowNotifications() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (dynamic_cast<INotificationSink*>(window))
      QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
}

}  // namespace

QString TFormProSetVedra::FileDialogFilter() {
  const QStringList parts = QString::fromLatin1(netset::kUploadFilter).split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
  return filters.join(QStringLiteral(";;"));
}

TFormProSetVedra::TFormProSetVedra(netset::Transfer transfer, QWidget* parent)
    : QDialog(parent, Qt::Tool), transfer_(std::move(transfer)) {
  setObjectName(QStringLiteral("FormProSetVedra"));
  setWindowTitle(QStringLiteral("网络设置"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, kSkyBlue);
  setPalette(p);

  edit1_ = Edit("Edit1", this);
  edit2_ = Edit("Edit2", this);
  file_ = Edit("RzButtonEditFile", this);
  edit3_ = Edit("Edit3", this);
  download_ = Button("test", "DownLoad", this);
  upload_ = Button("Send", "UpLoad", this);
  auto* chose = Button("Chose", "Chose", this);
  QAction* folder =
      file_->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  folder->setObjectName(QStringLiteral("RzButtonEditFileButton"));
  // A button of the form without any action; kept out of sight rather than offered to click.
  Button("BitBtn1", "BitBtn1", this)->hide();

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("FileName:"), this), 0, 0);
  grid->addWidget(edit1_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("SaveAs:"), this), 1, 0);
  grid->addWidget(edit2_, 1, 1);
  grid->addWidget(download_, 1, 2);
  grid->addWidget(line, 2, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("FileName:"), this), 3, 0);
  grid->addWidget(file_, 3, 1);
  grid->addWidget(chose, 3, 2);
  grid->addWidget(new QLabel(QStringLiteral("SaveAs:"), this), 4, 0);
  grid->addWidget(edit3_, 4, 1);
  grid->addWidget(upload_, 4, 2);
  grid->setRowStretch(5, 1);
  // Tab goes row by row, left to right, as the rows are laid out.
  QWidget* const order[] = {edit1_, edit2_, download_, file_, chose, edit3_, upload_};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  resize(492, 235);

  showMessage = [this](const QString& text) { Inform(this, windowTitle(), text); };
  chooseFile = [this] {
    return ChooseFileToOpen(this, QString(), file_->text(), FileDialogFilter());
  };
  // Enter in a row's box runs that row, as its button would.
  for (QLineEdit* box : {edit1_, edit2_})
    connect(box, &QLineEdit::returnPressed, download_, &QPushButton::click);
  for (QLineEdit* box : {file_, edit3_})
    connect(box, &QLineEdit::returnPressed, upload_, &QPushButton::click);
  connect(download_, &QPushButton::clicked, this, &TFormProSetVedra::testClick);
  connect(upload_, &QPushButton::clicked, this, &TFormProSetVedra::SendClick);
  connect(chose, &QPushButton::clicked, this, &TFormProSetVedra::ChoseClick);
  connect(folder, &QAction::triggered, this, &TFormProSetVedra::ChoseClick);
}

TFormProSetVedra::~TFormProSetVedra() {
  // The transfer tells the main window about the connection and waits for it to be handled, so
  // the window's queued notifications are handled until it is done; nothing else runs meanwhile
  // (this runs inside the shutdown: no timer, input or other queued work may run in it). Its
  // result then has nobody left to tell.
  showMessage = nullptr;
  if (worker_.joinable()) {
    std::unique_lock lock(doneMutex_);
    while (!done_.wait_for(lock, std::chrono::milliseconds(10),
                           [this] { return workerDone_.load(); })) {
      lock.unlock();
      DeliverWindowNotifications();
      lock.lock();
    }
  }
  if (worker_.joinable()) worker_.join();
}

void TFormProSetVedra::ShowModalOver(QWidget* mainWindow) {
  if (mainWindow) move(mainWindow->frameGeometry().center() - rect().center());
  exec();
}

void TFormProSetVedra::testClick() {
  const std::string remote = G(edit1_->text()), local = LocalPath(edit2_->text());
  if (remote.empty() || local.empty())
    return Finish(Q(netset::ResultMessage(netset::kDownloadBoxEmpty, false)));
  RunTransfer(false, [this, remote, local] { return netset::Download(remote, local, transfer_); });
}

void TFormProSetVedra::SendClick() {
  const std::string local = LocalPath(file_->text()), remote = G(edit3_->text());
  if (remote.empty() || local.empty())
    return Finish(Q(netset::ResultMessage(netset::kUploadBoxEmpty, true)));
  RunTransfer(true, [this, remote, local] { return netset::Upload(local, remote, transfer_); });
}

void TFormProSetVedra::ChoseClick() {
  const QString chosen = chooseFile ? chooseFile() : QString();
  if (!chosen.isEmpty()) file_->setText(chosen);
}

void TFormProSetVedra::RunTransfer(bool upload, std::function<std::string()> work) {
  if (running_) return;
  if (worker_.joinable()) worker_.join();
  running_ = true;
  workerDone_ = false;
  download_->setEnabled(false);
  upload_->setEnabled(false);
  worker_ = std::thread([this, upload, work = std::move(work)] {
    std::string result;
    try {
      result = work();
    } catch (const std::exception& e) {
      result = e.what();
    }
    // Queued to the form: dropped by Qt if the form is gone by then.
    QMetaObject::invokeMethod(
        this, [this, upload, result] { Finish(Q(netset::ResultMessage(result, upload))); },
        Qt::QueuedConnection);
    {
      std::lock_guard lock(doneMutex_);
      workerDone_ = true;
    }
    done_.notify_all();
  });
}

void TFormProSetVedra::Finish(const QString& message) {
  if (running_) {
    running_ = false;
    download_->setEnabled(true);
    upload_->setEnabled(true);
  }
  if (showMessage) showMessage(message);
  emit transferFinished();
}

ServiceFactory ProSetFormFactory() {
  return [](TNamedObjectList& list, const char* name) {
    TFrameFtpSmsGw* ftp = list.Get<TFrameFtpSmsGw>(names::kFrameFtpSmsGw);
    netset::Transfer transfer = [ftp](const TransferRequest& request) -> std::string {
      return ftp ? ftp->TransferFile(request) : ftp_result::kNoConnection;
    };
    list.Add(name, std::make_unique<TFormProSetVedra>(std::move(transfer)));
  };
}

}  // namespace vedra

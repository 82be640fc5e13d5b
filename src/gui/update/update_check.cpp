/*
 * Drives the version check and the hidden form that publishes a version. RunUpdateCheck asks the
 * gateway with the configured version, and update::DecideCheck picks whether to open the update
 * form modally, show a notice, or do nothing. ConnectUpdateTimer routes the timer's first tick
 * into it with manual false. TFormVersion sends its text through update::SubmitVersion and shows
 * each message that comes back.
 */
#include "update/update_check.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config.h"
#include "app/mydmloader.h"
#include "gateway/tcp_sms_gw.h"
#include "gbk.h"
#include "message_boxes.h"
#include "riser_window.h"
#include "update/form_update.h"
#include "update/update_rules.h"

namespace vedra {

void RunUpdateCheck(bool manual, QWidget* mainWindow, TINIObject* config) {
  auto* gw = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
  // Without a registered gateway no check runs, not even a manual one, and nothing is shown.
  if (!gw) return;
  const std::string appver = config ? config->record().appver : cfgdefault::kAppVer;
  switch (update::DecideCheck(gw->CheckVersion(appver), manual)) {
    case update::CheckAction::OpenUpdateForm: {
      // On the stack: exec returns only once the form is closed, and the form is destroyed when
      // this case ends.
      TFormUpdate form(DefaultUpdateEnvironment(config), mainWindow);
      if (mainWindow) form.setPalette(mainWindow->palette());  // the main window's colour
      form.exec();
      break;
    }
    case update::CheckAction::NotifyNothing:
      ShowNotice(update::NothingNewerNotice());
      break;
    case update::CheckAction::Nothing:
      break;
  }
}

void ConnectUpdateTimer(QTimer* timer, QWidget* mainWindow, std::function<TINIObject*()> config) {
  QObject::connect(timer, &QTimer::timeout, timer, [timer, mainWindow, config = std::move(config)] {
    // Stopped before the check, because the form's exec runs events and the timer could otherwise
    // fire again while the form is open.
    timer->stop();
    RunUpdateCheck(false, mainWindow, config ? config() : nullptr);
  });
}

TFormVersion::TFormVersion(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormVersion"));
  setWindowTitle(QStringLiteral("版本更新"));
  versionId_ = new QLineEdit(this);
  versionId_->setObjectName(QStringLiteral("VersionId"));
  auto* button = new QPushButton(QStringLiteral("更    改"), this);
  button->setObjectName(QStringLiteral("BitBtn1"));
  button->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("版本号："), this));
  row->addWidget(versionId_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(button, 0, Qt::AlignRight);
  showMessage = [this](const QString& text) { Inform(this, windowTitle(), text); };
  connect(button, &QPushButton::clicked, this, &TFormVersion::BitBtn1Click);
}

void TFormVersion::BitBtn1Click() {
  const update::VersionSubmit result = update::SubmitVersion(
      G(versionId_->text()), Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw));
  for (const std::string& message : result.messages)
    if (showMessage) showMessage(Q(message));
  // When SubmitVersion does not ask to close, the form stays open, with its messages already
  // shown.
  if (result.close) accept();
}

}  // namespace vedra

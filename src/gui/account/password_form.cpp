/*
 * Builds the change-password dialog from three masked boxes, a red error label and two buttons.
 * The update button converts the three texts to GBK, hands them to the controller, and applies its
 * outcome: the error text, an optional notice, and closing on success. Every way of closing passes
 * through done, which empties the boxes first. The factory takes the gateway and the local store
 * from the named-object list and the globals from the loader, throws if any is missing, and adds
 * one form to the list.
 */
#include "account/password_form.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/named_objects.h"
#include "gateway/tcp_sms_gw.h"
#include "gbk.h"
#include "localdata/local_store.h"
#include "riser_window.h"

#include <stdexcept>

namespace vedra {
namespace {

// Password echo hides the typed characters; the object name lets the box be found by name.
QLineEdit* PasswordBox(const char* name, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setEchoMode(QLineEdit::Password);
  box->setMinimumWidth(200);
  return box;
}

}  // namespace

TFormUpdatepdVedra::TFormUpdatepdVedra(TFrameTcpSmsGw& gateway, TFrameLocalDataSmsGw& store,
                                       TGlobalVar& globals, QWidget* mainWindow)
    : ShellDialog(QStringLiteral("修改密码"), mainWindow), controller_(gateway, store, globals) {
  setObjectName("TFormUpdatepdVedra");
  setFixedSize(439, 252);
  auto* heading = new QLabel(QStringLiteral("密码修改"), this);
  QFont font = heading->font();
  font.setPointSize(font.pointSize() + 3);
  font.setBold(true);
  heading->setFont(font);

  EditOldPassword = PasswordBox("EditOldPassword", this);
  EditNewPassword = PasswordBox("EditNewPassword", this);
  EditConfirmPassword = PasswordBox("EditConfirmPassword", this);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  form->addRow(QStringLiteral("旧密码"), EditOldPassword);
  form->addRow(QStringLiteral("新密码"), EditNewPassword);
  form->addRow(QStringLiteral("确认密码"), EditConfirmPassword);

  LabelError = MakeErrorLabel(this);

  auto* update = MakeButton(QStringLiteral("修    改"), "BitBtnUpdate", this);
  auto* cancel = MakeButton(QStringLiteral("取    消"), "BitBtnCancel", this);
  // Update is the default button so Enter submits; cancel gets no auto-default, so focusing it
  // does not take Enter away from update.
  update->setDefault(true);
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(update);
  buttons->addWidget(cancel);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading, 0, Qt::AlignHCenter);
  layout->addSpacing(8);
  layout->addLayout(form);
  layout->addWidget(LabelError);
  layout->addStretch();
  layout->addLayout(buttons);

  ClearOnNextEdit(LabelError, this);
  connect(update, &QPushButton::clicked, this, &TFormUpdatepdVedra::BitBtnUpdateClick);
  connect(cancel, &QPushButton::clicked, this, &TFormUpdatepdVedra::BitBtnCancelClick);
}

int TFormUpdatepdVedra::ShowModal() {
  // Focus goes to the old-password box before the modal loop starts, so typing begins there.
  EditOldPassword->setFocus();
  return exec();
}

void TFormUpdatepdVedra::BitBtnUpdateClick() {
  const PasswordChangeOutcome outcome = controller_.Submit(
      G(EditOldPassword->text()), G(EditNewPassword->text()), G(EditConfirmPassword->text()));
  // The label is always overwritten, so an outcome with no error clears an earlier message.
  LabelError->setText(Q(outcome.error));
  if (!outcome.notice.empty()) ShowNotice(outcome.notice);
  // accept reaches done, so a successful change also empties the boxes.
  if (outcome.clearAndClose) accept();
}

void TFormUpdatepdVedra::BitBtnCancelClick() { reject(); }

void TFormUpdatepdVedra::done(int result) {
  // The form lives for the whole run, so clearing here keeps typed passwords from showing when it
  // opens again.
  ClearBoxes();
  ShellDialog::done(result);
}

void TFormUpdatepdVedra::ClearBoxes() {
  EditOldPassword->clear();
  EditNewPassword->clear();
  EditConfirmPassword->clear();
  LabelError->clear();
}

std::function<void(TNamedObjectList&, const char*)> ChangePasswordFormFactory() {
  return [](TNamedObjectList& list, const char* name) {
    auto* gateway = list.Get<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
    auto* store = list.Get<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
    TGlobalVar* globals = Mydmloader::GlobalVar();
    if (!gateway || !store || !globals)
      throw std::runtime_error("needs the gateway, the local store and the global variables");
    // The list takes the form together with a deleter that deletes it.
    list.Add<TFormUpdatepdVedra>(name, new TFormUpdatepdVedra(*gateway, *store, *globals),
                                 [](TFormUpdatepdVedra* form) { delete form; });
  };
}

}  // namespace vedra

/*
 * Implements the helpers the modules share: GBK conversion at the core boundary, lookup of the
 * gateway, store and global variables, a yes/no question that does not block, and the gateway's
 * user record turned into labelled rows. UserRecordRows pairs each label from UserRecordLabels
 * with the record column at the same position.
 */
#include "module_support.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/named_objects.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "localdata/split.h"
#include "platform/codec.h"

namespace vedra::modules {

// FromGbk yields UTF-8, which fromStdString reads; ToCore goes the other way.
QString FromCore(const std::string& gbk) { return QString::fromStdString(FromGbk(gbk)); }

std::string ToCore(const QString& text) { return ToGbk(text.toStdString()); }

std::optional<DialogServices> CoreServices() {
  auto* gateway = Mydmloader::m<TFrameTcpSmsGw>(names::kFrameTcpSmsGw);
  auto* store = Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  TGlobalVar* globals = Mydmloader::GlobalVar();
  // If any one of the three is missing, the result is nothing, so callers never get a partial set.
  if (!gateway || !store || !globals) return std::nullopt;
  return DialogServices{*gateway, *store, *globals};
}

void AskThenRun(QWidget* parent, const QString& title, const QString& text,
                std::function<void()> yes) {
  auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  box->setObjectName(QStringLiteral("ModuleQuestion"));
  // Deleted on close, so the box goes away whether it was answered or dismissed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* accept = box->addButton(QStringLiteral("是"), QMessageBox::YesRole);
  QPushButton* reject = box->addButton(QStringLiteral("否"), QMessageBox::NoRole);
  // Enter answers 是 and Escape answers 否; only 是 runs `yes`.
  box->setDefaultButton(accept);
  box->setEscapeButton(reject);
  // The box is the connection's context, so the handler and the moved `yes` are released along
  // with it.
  QObject::connect(box, &QMessageBox::buttonClicked, box,
                   [accept, yes = std::move(yes)](QAbstractButton* clicked) {
                     if (clicked == accept && yes) yes();
                   });
  // open() shows the box window-modal and returns at once, without a nested event loop.
  box->open();
}

const std::vector<QString>& UserRecordLabels() {
  // The gateway gives several flags without saying more; they are shown as it sends them.
  static const std::vector<QString> labels = {
      QStringLiteral("手机号码"),     QStringLiteral("姓名"),        QStringLiteral("电子邮件"),
      QStringLiteral("联系电话"),     QStringLiteral("记录时间"),    QStringLiteral("号码转发标志"),
      QStringLiteral("邮件转发标志"), QStringLiteral("用户类型"),    QStringLiteral("最近登录"),
      QStringLiteral("登录网卡地址"), QStringLiteral("心跳时间"),    QStringLiteral("短信签名"),
      QStringLiteral("上行短信保存"), QStringLiteral("下行短信保存")};
  return labels;
}

std::vector<std::pair<QString, QString>> UserRecordRows(const std::string& reply) {
  std::vector<std::pair<QString, QString>> rows;
  // Without a first record the result is empty, rather than fourteen blank rows.
  const std::optional<std::vector<std::string>> record = FirstListedRecord(reply);
  if (!record) return rows;
  const std::vector<QString>& labels = UserRecordLabels();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // A record with fewer columns leaves the rest of the labels blank.
    QString value = i < record->size() ? FromCore((*record)[i]) : QString();
    // The three times come as "YYYYMMDDHHMMSS"; shown as "YYYY-MM-DD HH:MM:SS". Anything else
    // is shown as the gateway sent it.
    const bool time = i == 4 || i == 8 || i == 10;
    // Indices 4, 8 and 10 are 记录时间, 最近登录 and 心跳时间; for example, "12345678901234" becomes
    // "1234-56-78 90:12:34", while thirteen digits or any non-digit are left as sent.
    if (time && value.size() == 14 &&
        std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); }))
      value = QStringLiteral("%1-%2-%3 %4:%5:%6")
                  .arg(value.mid(0, 4), value.mid(4, 2), value.mid(6, 2), value.mid(8, 2),
                       value.mid(10, 2), value.mid(12, 2));
    rows.emplace_back(labels[i], value);
  }
  return rows;
}

}  // namespace vedra::modules

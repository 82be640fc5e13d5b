// "Module61": "用户资料" of the settings tab ("Func_Funuserinfo"): the subscriber's record as
// the gateway holds it (FetchUserInfo), its fourteen columns under Chinese labels, read again
// on "刷新".
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "contacts/dialogs/dialog_support.h"
#include "gateway/command_codes.h"
#include "gateway/result_messages.h"
#include "gateway/tcp_sms_gw.h"
#include "module_support.h"
#include "single_frame_module.h"

namespace {

using vedra::modules::FromCore;

// The frame shows a title with the signed-in number, a read-only two-column table of label and
// value rows, a status line and a refresh button, and Refresh fills them.
class UserInfoFrame : public vedra::modules::ModuleFrame {
 public:
  explicit UserInfoFrame(IVedraHost* host) : host_(host) {
    setObjectName(QStringLiteral("UserInfoFrame"));
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("UserInfoTitle"));
    // The table starts with no rows; Refresh sets the row count from each record it reads.
    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName(QStringLiteral("UserInfoTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("内容")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(0, 140);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("UserInfoStatus"));
    auto* refresh = new QPushButton(QStringLiteral("刷新(&R)"), this);
    refresh->setObjectName(QStringLiteral("UserInfoRefresh"));
    layout->addWidget(title_);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    layout->addWidget(refresh, 0, Qt::AlignRight);
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
  }

  // Opened: the record is read again, as on "刷新".
  void Open() override { Refresh(); }

  void Refresh() {
    // The number comes from the host's "isdn" value; an empty number or missing core services is
    // shown as not signed in, and the table is left untouched.
    const QString isdn = host_->g(QStringLiteral("isdn"));
    // The number is HTML-escaped because the label renders the title as a rich-text heading.
    title_->setText(QStringLiteral("<h3>用户资料 %1</h3>").arg(isdn.toHtmlEscaped()));
    const auto services = vedra::modules::CoreServices();
    if (isdn.isEmpty() || !services) {
      status_->setText(QStringLiteral("请先登录"));
      return;
    }
    status_->setText(QStringLiteral("正在读取..."));
    // repaint draws the status at once, since the synchronous FetchUserInfo call holds this thread
    // until the gateway answers.
    status_->repaint();
    const std::string reply = services->gateway.FetchUserInfo(vedra::modules::ToCore(isdn));
    // An empty list of label and value pairs counts as failure, whatever the reply held.
    const auto rows = vedra::modules::UserRecordRows(reply);
    if (rows.empty()) {
      // What was shown before stays; the line says why nothing new came.
      status_->setText(QStringLiteral("读取用户资料失败：%1")
                           .arg(FromCore(vedra::ReplyMessage(vedra::cmd::kFetchUserInfo, reply))));
      return;
    }
    // Setting the row count first drops rows left over from a longer earlier record; setItem takes
    // ownership of each new item and deletes the one it replaces.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      table_->setItem(r, 0, new QTableWidgetItem(rows[r].first));
      table_->setItem(r, 1, new QTableWidgetItem(rows[r].second));
    }
    status_->setText(QStringLiteral("已从服务器读取"));
  }

 private:
  // Not owned; it is read on every Refresh, so the title follows the current number.
  IVedraHost* host_;
  QLabel* title_;
  QTableWidget* table_;
  QLabel* status_;
};

}  // namespace

// This class is declared in a .cpp file, so moc runs on it through the userinfo_module.moc include
// at the end.
class UserInfoModule : public vedra::modules::SingleFrameModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VedraModule_iid FILE "userinfo.json")
  Q_INTERFACES(IVedraModule)

 public:
  UserInfoModule() : SingleFrameModule(QStringLiteral("Func_Funuserinfo")) {}

 private:
  // Called from c_myfrm whenever no live frame exists; the host handed on is the one attach
  // stored.
  vedra::modules::ModuleFrame* MakeFrame(IVedraHost* host) override {
    return new UserInfoFrame(host);
  }
};

#include "userinfo_module.moc"

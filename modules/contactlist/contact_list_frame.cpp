/*
 * Shows the owner's locally stored contacts in a sortable, filterable table and runs commands on
 * the selected rows: send a message, edit, delete, move to a group and export. The list comes from
 * the store's OwnerContacts through ContactListModel. Reload keeps the same contacts selected
 * across a reload, and ReloadIfChanged reloads only when the store hands out a different list,
 * which is checked when the frame opens and each time its window is activated. Moving sends each
 * change to the gateway and mirrors it into the local store, and every command that changed
 * something ends in ContactsChanged, which asks the host to rebuild the tree and reloads the
 * table. Outcomes are written to the result label.
 */
#include "contact_list_frame.h"

#include <vedra/module.h>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "app/global_var.h"
#include "app/notifications.h"
#include "contact_edit_dialog.h"
#include "contacts/dialogs/member_dialogs.h"
#include "contacts/transfer/export_table.h"
#include "contacts/transfer/export_writers.h"
#include "gateway/tcp_sms_gw.h"
#include "localdata/local_store.h"
#include "module_support.h"

namespace vedra::modules {
namespace {

// Column positions in a ContactRecord: the record's serial, its group id and the contact's number,
// which is also what messages are sent to.
constexpr std::size_t kRecordSn = 0, kGroupId = 1, kIsdn = 3;

// Answers every question with yes: the list asks once for all selected contacts.
class AlreadyAsked : public IQuestionBox {
 public:
  bool Ask(const std::string&, const std::string&) override { return true; }
};

struct ExportChoice {
  const char* filter;
  transfer::ExportFormat format;
};
// The file dialog's filters are built in this order, and ExportClick maps the chosen filter's
// position back into this array. The two CSV entries share "*.csv", so only the filter text tells
// them apart.
const ExportChoice kExportChoices[] = {
    {"Excel 工作簿 (*.xlsx)", transfer::ExportFormat::Xlsx},
    {"Excel 97-2003 工作簿 (*.xls)", transfer::ExportFormat::Xls},
    {"CSV 文件 (*.csv)", transfer::ExportFormat::Csv},
    {"CSV 文件 UTF-8 (*.csv)", transfer::ExportFormat::CsvUtf8},
    {"网页 (*.htm)", transfer::ExportFormat::Html},
    {"RTF 文档 (*.rtf)", transfer::ExportFormat::Rtf},
};

}  // namespace

ContactListFrame::ContactListFrame(IVedraHost* host)
    : host_(host), model_(new ContactListModel(this)) {
  setObjectName(QStringLiteral("ContactListFrame"));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("查找(&F):"), this);
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("ContactFilter"));
  filter_->setPlaceholderText(QStringLiteral("姓名、拼音首字母或手机号码"));
  filter_->setClearButtonEnabled(true);
  label->setBuddy(filter_);
  counts_ = new QLabel(this);
  counts_->setObjectName(QStringLiteral("ContactCount"));
  top->addWidget(label);
  top->addWidget(filter_, 1);
  top->addWidget(counts_);
  layout->addLayout(top);

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("ContactTable"));
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Unsorted at first: the search's own order (the store's, by name). A click on a column's
  // title sorts by it.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table_->setSortingEnabled(true);
  table_->setAlternatingRowColors(true);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setWordWrap(false);
  // Right-clicking the table shows the actions added to it below.
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // One width for each column: the loop reads ColumnCount entries, so the array must hold at least
  // that many.
  const int widths[] = {80, 100, 80, 110, 40, 120, 120, 90, 120, 90, 90, 130};
  for (int c = 0; c < ContactListModel::ColumnCount; ++c) table_->setColumnWidth(c, widths[c]);
  layout->addWidget(table_, 1);

  auto* bottom = new QHBoxLayout;
  send_ = new QPushButton(QStringLiteral("发送短信(&S)"), this);
  send_->setObjectName(QStringLiteral("SendButton"));
  edit_ = new QPushButton(QStringLiteral("更改资料(&E)"), this);
  edit_->setObjectName(QStringLiteral("EditButton"));
  delete_ = new QPushButton(QStringLiteral("删除(&D)"), this);
  delete_->setObjectName(QStringLiteral("DeleteButton"));
  move_ = new QToolButton(this);
  move_->setObjectName(QStringLiteral("MoveButton"));
  move_->setText(QStringLiteral("移动到组(&M)"));
  move_->setPopupMode(QToolButton::InstantPopup);
  moveMenu_ = new QMenu(move_);
  moveMenu_->setObjectName(QStringLiteral("MoveMenu"));
  move_->setMenu(moveMenu_);
  export_ = new QPushButton(QStringLiteral("导出(&X)..."), this);
  export_->setObjectName(QStringLiteral("ExportButton"));
  auto* refresh = new QPushButton(QStringLiteral("刷新(&R)"), this);
  refresh->setObjectName(QStringLiteral("RefreshButton"));
  for (QWidget* w : std::initializer_list<QWidget*>{send_, edit_, delete_, move_, export_})
    bottom->addWidget(w);
  bottom->addStretch(1);
  bottom->addWidget(refresh);
  layout->addLayout(bottom);
  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("ContactResult"));
  layout->addWidget(result_);

  // The same commands on the table's menu, with their keys.
  auto addAction = [this](const QString& text, const QKeySequence& key, auto slot) {
    auto* a = new QAction(text, table_);
    a->setShortcut(key);
    // The keys act only while the table has focus, so Return or Delete typed in the search box
    // neither sends nor deletes.
    a->setShortcutContext(Qt::WidgetShortcut);
    connect(a, &QAction::triggered, this, slot);
    table_->addAction(a);
  };
  addAction(QStringLiteral("发送短信"), QKeySequence(Qt::Key_Return), &ContactListFrame::SendClick);
  addAction(QStringLiteral("更改资料"), QKeySequence(Qt::Key_F2), &ContactListFrame::EditClick);
  addAction(QStringLiteral("删除"), QKeySequence::Delete, &ContactListFrame::DeleteClick);
  addAction(QStringLiteral("导出..."), QKeySequence(), &ContactListFrame::ExportClick);

  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    model_->SetFilter(ToCore(text.trimmed()));
    ShowCounts();
  });
  connect(table_, &QTableView::doubleClicked, this, &ContactListFrame::SendClick);
  connect(send_, &QPushButton::clicked, this, &ContactListFrame::SendClick);
  connect(edit_, &QPushButton::clicked, this, &ContactListFrame::EditClick);
  connect(delete_, &QPushButton::clicked, this, &ContactListFrame::DeleteClick);
  connect(moveMenu_, &QMenu::aboutToShow, this, &ContactListFrame::FillMoveMenu);
  connect(export_, &QPushButton::clicked, this, &ContactListFrame::ExportClick);
  connect(refresh, &QPushButton::clicked, this, &ContactListFrame::Reload);
  ShowCounts();
}

// The search text is selected so that typing replaces the previous search.
void ContactListFrame::Open() {
  ReloadIfChanged();
  filter_->setFocus();
  filter_->selectAll();
}

// Rows can move on a reload, so the selection and current row are remembered by record serial and
// found again afterwards. Without services or an owner the model gets a null list and no groups,
// which empties the table.
void ContactListFrame::Reload() {
  const auto services = CoreServices();
  const std::string owner = ToCore(host_->g(QStringLiteral("isdn")));
  std::set<std::string> selected;
  for (const ContactRecord& c : Selected()) selected.insert(c[kRecordSn]);
  const QString current = table_->currentIndex().data(ContactListModel::RecordSnRole).toString();

  std::shared_ptr<const ContactListModel::Contacts> contacts;
  std::map<std::string, std::string> groups;
  if (services && !owner.empty()) {
    contacts = services->store.OwnerContacts(owner);
    for (const LocalGroup& g : LocalGroups(*services)) groups.emplace(g.group_id, g.group_name);
  }
  model_->SetContacts(contacts, std::move(groups));
  ShowCounts();

  // The same contacts stay selected.
  QItemSelection keep;
  // Contacts that are gone (RowOfRecord below 0) drop out of the selection; each kept row is
  // selected across all its columns.
  for (const std::string& sn : selected)
    if (int row = model_->RowOfRecord(sn); row >= 0)
      keep.select(model_->index(row, 0), model_->index(row, ContactListModel::ColumnCount - 1));
  table_->selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect);
  // NoUpdate moves the current row without touching the selection just restored.
  if (int row = model_->RowOfRecord(current.toStdString()); row >= 0)
    table_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
}

// The comparison is of the list pointer, not of its contents. Without services or an owner it
// always reloads, which leaves the table empty.
void ContactListFrame::ReloadIfChanged() {
  const auto services = CoreServices();
  const std::string owner = ToCore(host_->g(QStringLiteral("isdn")));
  // The store hands out the same list until the contacts table changes.
  if (!services || owner.empty() || services->store.OwnerContacts(owner) != model_->contacts())
    Reload();
}

void ContactListFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The function window this frame sits in: when it becomes active again, the list catches up
  // with what changed meanwhile (in the tree, a dialog, another program).
  if (window() != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
  }
}

bool ContactListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate) ReloadIfChanged();
  // Forgetting a destroyed window keeps showEvent from calling removeEventFilter on it. The filter
  // never swallows an event.
  if (watched == watchedWindow_ && event->type() == QEvent::Destroy) watchedWindow_ = nullptr;
  return QWidget::eventFilter(watched, event);
}

std::vector<ContactRecord> ContactListFrame::Selected() const {
  std::vector<ContactRecord> records;
  // Sorted by row so commands act in table order, top to bottom, whatever order the rows were
  // picked in; rows past the model's count are skipped.
  QModelIndexList rows = table_->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& i : rows)
    if (i.row() < model_->rowCount()) records.push_back(model_->Record(i.row()));
  return records;
}

void ContactListFrame::ShowCounts() {
  const int shown = model_->rowCount();
  const auto total = static_cast<qulonglong>(model_->total());
  // With no search this reads, for example, "共 120 个联系人"; with a search matching 3 of 120, "找到 3
  // 个，共 120 个".
  counts_->setText(model_->Filter().empty()
                       ? QStringLiteral("共 %1 个联系人").arg(total)
                       : QStringLiteral("找到 %1 个，共 %2 个").arg(shown).arg(total));
}

void ContactListFrame::ShowResult(const QString& text) { result_->setText(text); }

// Called only after at least one change succeeded: from the edit dialog's changed signal, after a
// delete that removed something, and after a move that moved something.
void ContactListFrame::ContactsChanged() {
  // The tree is built again from the store, keeping what was open and showing what changed.
  host_->setvalue(QStringLiteral("RefreshList"), QString());  // asked for by the edit form
  host_->notify(IVedraHost::State, QString::fromLatin1(notify::kImport));
  Reload();
}

void ContactListFrame::SendClick() {
  const std::vector<ContactRecord> chosen = Selected();
  if (chosen.empty()) return ShowResult(QStringLiteral("请先选择联系人"));
  // One number as it is, several each after a comma: what the tree hands over for a contact
  // and for a group.
  std::string recipients;
  if (chosen.size() == 1) {
    recipients = chosen[0][kIsdn];
  } else {
    // Each number gets a comma before it, so two contacts with numbers A and B give ",A,B",
    // leading comma included.
    for (const ContactRecord& c : chosen) recipients += "," + c[kIsdn];
  }
  host_->setvalue(QStringLiteral("Contactisdn"), FromCore(recipients));
  // Opens the message function in Module1 with the numbers just stored under "Contactisdn".
  host_->notify(IVedraHost::OpenFunction, QStringLiteral("Module1"), QStringLiteral("Func_msgnew"));
}

void ContactListFrame::EditClick() {
  const std::vector<ContactRecord> chosen = Selected();
  if (chosen.size() != 1) return ShowResult(QStringLiteral("请选择一个联系人来更改资料"));
  const auto services = CoreServices();
  if (!services) return;
  // The form is filled from the gateway's copy of the contact, as the tree's form is.
  const std::string notice = PrepareContactEdit(*services, chosen[0][kGroupId], chosen[0][kIsdn]);
  if (!notice.empty()) return ShowResult(FromCore(notice));
  // Clears any earlier result before the dialog opens.
  ShowResult({});
  // The dialog deletes itself when it closes; open() returns at once, and the change is reported
  // later through changed.
  auto* dialog = new ContactEditDialog(*services, this);
  connect(dialog, &ContactEditDialog::changed, this, [this] {
    ShowResult(QStringLiteral("联系人资料已更改"));
    ContactsChanged();
  });
  dialog->open();
}

void ContactListFrame::DeleteClick() {
  const std::vector<ContactRecord> chosen = Selected();
  if (chosen.empty()) return ShowResult(QStringLiteral("请先选择要删除的联系人"));
  const QString question =
      chosen.size() == 1 ? QStringLiteral("确定要删除您选中的资料吗?")
                         : QStringLiteral("确定要删除选中的 %1 个联系人吗?").arg(chosen.size());
  // The selection is copied into the callback, so the deletion acts on the contacts chosen when
  // the question was asked, even if the table reloads before the answer. With 5 chosen and 3
  // removed, the result reads "已删除 3 个联系人，2 个没有删除…".
  AskThenRun(this, QStringLiteral("提醒"), question, [this, chosen] {
    const auto services = CoreServices();
    if (!services) return;
    AlreadyAsked yes;
    std::size_t removed = 0;
    for (const ContactRecord& c : chosen)
      if (DeleteContactCommand(*services, yes, c[kGroupId], c[kIsdn])) ++removed;
    ShowResult(removed == chosen.size()
                   ? QStringLiteral("已删除 %1 个联系人").arg(removed)
                   : QStringLiteral("已删除 %1 个联系人，%2 个没有删除（服务器没有应答或拒绝）")
                         .arg(removed)
                         .arg(chosen.size() - removed));
    if (removed) ContactsChanged();
  });
}

void ContactListFrame::FillMoveMenu() {
  // The menu is rebuilt each time it is about to show, so it lists the groups as they are now;
  // clear removes the previous actions.
  moveMenu_->clear();
  const auto services = CoreServices();
  if (!services) return;
  for (const LocalGroup& g : LocalGroups(*services)) {
    QAction* a = moveMenu_->addAction(FromCore(g.group_name));
    a->setData(QString::fromStdString(g.group_id));
    connect(a, &QAction::triggered, this,
            [this, id = g.group_id, name = g.group_name] { MoveTo(id, name); });
  }
}

void ContactListFrame::MoveTo(const std::string& groupId, const std::string& groupName) {
  const std::vector<ContactRecord> chosen = Selected();
  if (chosen.empty()) return ShowResult(QStringLiteral("请先选择要移动的联系人"));
  const auto services = CoreServices();
  if (!services) return;
  std::size_t moved = 0, already = 0;
  QString failure;
  // Contacts already in the target group are counted and skipped. Only the last failure text is
  // kept, so with several failures only one of them is reported.
  for (const ContactRecord& c : chosen) {
    if (c[kGroupId] == groupId) {
      ++already;
      continue;
    }
    // What goes to the gateway is the gateway's own copy: the local one keeps 20 bytes a column.
    const GatewayRecord record =
        ReadContactFromGateway(*services, c[kGroupId], c[kIsdn], c[kRecordSn]);
    // Fewer than 14 columns counts as not found: the lines below read columns 0 to 13.
    if (record.status != GatewayRecord::Status::Found || record.columns.size() < 14) {
      failure = FromCore(ReadBackNotice(record.status, true));
      continue;
    }
    const auto& r = record.columns;
    // Column 0 is the record id sent with the edit; columns 3 to 13, skipping 6, fill the details
    // in order.
    const ContactDetails details{r[3], r[4], r[5], r[7], r[8], r[9], r[10], r[11], r[12], r[13]};
    const std::string reply = services->gateway.EditContact(r[0], groupId, details);
    if (!Succeeded(reply)) {
      // Only the reply's code before its first "|" is shown.
      failure = QStringLiteral("服务器拒绝了这次移动（%1），联系人仍在原组")
                    .arg(QString::fromStdString(reply.substr(0, reply.find('|'))));
      continue;
    }
    // Only after the gateway accepted the move does the local store get the record id and new
    // group, each followed by "|".
    MirrorToLocalStore("ContactGEdit", r[0] + "|" + groupId + "|");
    ++moved;
  }
  // For example, with 4 chosen, 1 already in the group, 2 moved and 1 refused, this reads "已将 2
  // 个联系人移到“X”，1 个本来就在该组；" followed by the refusal.
  QString text = QStringLiteral("已将 %1 个联系人移到“%2”").arg(moved).arg(FromCore(groupName));
  if (already) text += QStringLiteral("，%1 个本来就在该组").arg(already);
  if (!failure.isEmpty()) text += QStringLiteral("；") + failure;
  ShowResult(text);
  if (moved) ContactsChanged();
}

void ContactListFrame::ExportClick() {
  std::vector<ContactRecord> chosen = Selected();
  if (chosen.empty()) return ShowResult(QStringLiteral("请先选择要导出的联系人"));
  auto* dialog = new QFileDialog(this, QStringLiteral("导出选中的联系人"));
  dialog->setObjectName(QStringLiteral("ExportDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters;
  for (const ExportChoice& c : kExportChoices) filters << QString::fromUtf8(c.filter);
  dialog->setNameFilters(filters);
  dialog->selectFile(QStringLiteral("联系人"));
  // The rows exported are the table's local records, copied when the button was clicked, not
  // fetched from the gateway.
  connect(dialog, &QFileDialog::fileSelected, this, [this, dialog, chosen](const QString& file) {
    // The chosen filter's position in the dialog's list; no match (-1) is raised to 0, which
    // exports as xlsx.
    const int choice =
        std::max<int>(0, QStringList(dialog->nameFilters()).indexOf(dialog->selectedNameFilter()));
    const transfer::ExportFormat format = kExportChoices[choice].format;
    std::vector<transfer::ExportRow> rows;
    rows.reserve(chosen.size());
    for (const ContactRecord& c : chosen)
      rows.push_back(transfer::ExportRowOf(model_->GroupName(c), c));
    const std::string path = transfer::ExportFileName(file.toStdString(), format);
    const std::string problem = transfer::ExportContacts(rows, format, path);
    ShowResult(problem.empty() ? QStringLiteral("已导出 %1 个联系人到 %2")
                                     .arg(rows.size())
                                     .arg(QString::fromStdString(path))
                               : FromCore(problem));
  });
  // open() returns at once; the export runs only when a file is chosen.
  dialog->open();
}

}  // namespace vedra::modules

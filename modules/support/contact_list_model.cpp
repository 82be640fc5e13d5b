/*
 * Presents the shared contact list as a Qt table. rows_ holds indices into the store's vector, not
 * copies, and Refill rebuilds it whenever the list, the filter or the sort changes. SetContacts
 * and SetFilter wrap that rebuild in a model reset, while sort wraps it in a layout change. Each
 * cell is read from a fixed position in the record, with the group id looked up in the group
 * names.
 */
#include "contact_list_model.h"

#include <algorithm>
#include <numeric>

#include "contacts/dialogs/member_dialogs.h"
#include "module_support.h"

namespace vedra::modules {
namespace {

// Contact record columns as the store gives them.
enum : std::size_t {
  // Positions within a ContactRecord; Field reads by index, so this order must match the store's
  // columns.
  kRecordSn,
  kGroupId,
  kOwner,
  kIsdn,
  kName,
  kRemark,
  kRecordTime,
  kSex,
  kEmail,
  kHomeAddr,
  kHomePhone,
  kCorpAddr,
  kCorpPhone,
  kCorpFax,
};

// A short record gives an empty string instead of reading past its end, so missing trailing
// columns show as blanks; the static keeps the returned reference valid.
const std::string& Field(const ContactRecord& c, std::size_t i) {
  static const std::string empty;
  return i < c.size() ? c[i] : empty;
}

}  // namespace

void ContactListModel::SetContacts(std::shared_ptr<const Contacts> contacts,
                                   std::map<std::string, std::string> groupNames) {
  beginResetModel();
  contacts_ = std::move(contacts);
  groupNames_ = std::move(groupNames);
  Refill();
  endResetModel();
}

void ContactListModel::SetFilter(const std::string& text) {
  // An unchanged filter skips the reset, which would otherwise clear the views' selection.
  if (text == filter_) return;
  beginResetModel();
  filter_ = text;
  Refill();
  endResetModel();
}

void ContactListModel::Refill() {
  rows_.clear();
  // Without a list there are no rows, and rowCount answers 0.
  if (!contacts_) return;
  if (filter_.empty()) {
    rows_.resize(contacts_->size());
    // Unfiltered rows are every index in store order: three contacts give 0, 1, 2.
    std::iota(rows_.begin(), rows_.end(), std::size_t{0});
  } else {
    rows_ = MatchingContacts(*contacts_, filter_);
  }
  // sortColumn_ stays -1 until sort is first called, so rows keep the store's or the search's
  // order.
  if (sortColumn_ < 0) return;
  // The cells once, not once per comparison.
  std::vector<std::string> keys(contacts_->size());
  // keys is sized to the whole list but filled only at the listed indices, so it can be indexed by
  // record position like rows_.
  for (std::size_t r : rows_) keys[r] = Cell((*contacts_)[r], sortColumn_);
  const auto less = [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; };
  // Descending swaps the comparison's arguments instead of reversing the result, so stable_sort
  // still keeps records with equal keys in store order.
  if (sortOrder_ == Qt::AscendingOrder)
    std::stable_sort(rows_.begin(), rows_.end(), less);
  else
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](std::size_t a, std::size_t b) { return less(b, a); });
}

std::string ContactListModel::GroupName(const ContactRecord& contact) const {
  const auto it = groupNames_.find(Field(contact, kGroupId));
  // An unknown or empty group id gives an empty name.
  return it == groupNames_.end() ? std::string() : it->second;
}

std::string ContactListModel::Cell(const ContactRecord& c, int column) const {
  switch (column) {
    case Name:
      return Field(c, kName);
    case Number:
      return Field(c, kIsdn);
    case Group:
      return GroupName(c);
    case Remark:
      return Field(c, kRemark);
    case Sex:
      return SexText(Field(c, kSex));
    case Email:
      return Field(c, kEmail);
    case HomeAddress:
      return Field(c, kHomeAddr);
    case HomePhone:
      return Field(c, kHomePhone);
    case CorpAddress:
      return Field(c, kCorpAddr);
    case CorpPhone:
      return Field(c, kCorpPhone);
    case CorpFax:
      return Field(c, kCorpFax);
    case Added:
      return Field(c, kRecordTime);
    default:
      return {};
  }
}

// Scans only the visible rows, so a record hidden by the filter, or absent, gives -1.
int ContactListModel::RowOfRecord(const std::string& recordSn) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (Field((*contacts_)[rows_[i]], kRecordSn) == recordSn) return static_cast<int>(i);
  return -1;
}

int ContactListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ContactListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const {
  // Checked here because Record does no bounds checking of its own.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const ContactRecord& c = Record(index.row());
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return FromCore(Cell(c, index.column()));
  // The serial lets the frame find the same record again after a reload or a sort moves its row.
  if (role == RecordSnRole) return QString::fromStdString(Field(c, kRecordSn));
  return {};
}

QVariant ContactListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const QString titles[ColumnCount] = {
      QStringLiteral("姓名"),     QStringLiteral("手机号码"), QStringLiteral("所在组"),
      QStringLiteral("备注"),     QStringLiteral("性别"),     QStringLiteral("E-Mail"),
      QStringLiteral("家庭地址"), QStringLiteral("家庭电话"), QStringLiteral("公司地址"),
      QStringLiteral("公司电话"), QStringLiteral("公司传真"), QStringLiteral("添加时间")};
  return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}

void ContactListModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= ColumnCount) return;
  // Announced as a vertical layout change, not a reset: the set of rows stays the same and only
  // its order changes.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  sortColumn_ = column;
  sortOrder_ = order;
  Refill();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace vedra::modules

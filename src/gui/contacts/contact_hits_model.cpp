/*
 * Presents the latest search hits as a two-column table, read straight from the stored records:
 * the name column reads field kMemberNameColumn and the other column reads kMemberIsdnColumn.
 * SetHits replaces all rows with a model reset.
 */
#include "contacts/contact_hits_model.h"

#include "gbk.h"

namespace vedra {

ContactHitsModel::ContactHitsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ContactHitsModel::SetHits(ContactHits hits) {
  beginResetModel();
  hits_ = std::move(hits);
  endResetModel();
}

int ContactHitsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(hits_.size());
}

int ContactHitsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant ContactHitsModel::data(const QModelIndex& index, int role) const {
  // A row outside the stored hits gives no data.
  if (!index.isValid() || std::size_t(index.row()) >= hits_.size()) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const ContactRecord& hit = hits_[index.row()];
  const std::size_t column = index.column() == NameColumn ? kMemberNameColumn : kMemberIsdnColumn;
  // A record too short for the field shows an empty cell instead of reading past its end.
  return column < hit.size() ? Q(hit[column]) : QString();
}

QVariant ContactHitsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Any section other than NameColumn is labelled "电话".
  return section == NameColumn ? QStringLiteral("姓名") : QStringLiteral("电话");
}

}  // namespace vedra

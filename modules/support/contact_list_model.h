#pragma once
// The contact list's table: the subscriber's local contacts as the store lists them, the ones the
// filter text finds (by the contacts tree's own search rules), sorted by any column.
#include <QAbstractTableModel>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contacts/contact_search.h"

namespace vedra::modules {

class ContactListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    Name,
    Number,
    Group,
    Remark,
    Sex,
    Email,
    HomeAddress,
    HomePhone,
    CorpAddress,
    CorpPhone,
    CorpFax,
    Added,
    ColumnCount
  };
  // The record's serial (record_sn), for finding a row again after a reload.
  static constexpr int RecordSnRole = Qt::UserRole + 1;

  using Contacts = std::vector<ContactRecord>;

  explicit ContactListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // A new list (the store's, shared) and the names of the groups by id. The filter stays.
  void SetContacts(std::shared_ptr<const Contacts> contacts,
                   std::map<std::string, std::string> groupNames);
  // The filter text, GBK: empty shows every contact, anything else what the search box of the
  // tree would find for it.
  void SetFilter(const std::string& text);
  const std::string& Filter() const { return filter_; }
  const std::shared_ptr<const Contacts>& contacts() const { return contacts_; }
  std::size_t total() const { return contacts_ ? contacts_->size() : 0; }

  const ContactRecord& Record(int row) const { return (*contacts_)[rows_[row]]; }
  std::string GroupName(const ContactRecord& contact) const;
  int RowOfRecord(const std::string& recordSn) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Sorts by the column's GBK text, which puts common Chinese names in pinyin order; equal
  // texts keep the store's order (by name).
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  std::string Cell(const ContactRecord& contact, int column) const;
  void Refill();

  std::shared_ptr<const Contacts> contacts_;
  std::map<std::string, std::string> groupNames_;
  std::string filter_;
  std::vector<std::size_t> rows_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace vedra::modules

#pragma once
// The search grid's rows: the hits of the last search, read in place, shown as "姓名" and "电话".
#include <QAbstractTableModel>

#include "contacts/contact_search.h"

namespace vedra {

class ContactHitsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { NameColumn = 0, NumberColumn = 1 };

  explicit ContactHitsModel(QObject* parent = nullptr);

  void SetHits(ContactHits hits);
  const ContactHits& hits() const { return hits_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  ContactHits hits_;
};

}  // namespace vedra

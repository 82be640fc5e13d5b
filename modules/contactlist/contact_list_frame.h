#pragma once
// The frame of "联系人列表": every local contact of the signed-in subscriber in a sortable table
// with a filter box that finds what the contacts tree's search box finds, several rows at a time
// selectable, and the commands the tree offers for them: send a message, change, delete, move
// to another group, export.
#include <string>
#include <vector>

#include "contact_list_model.h"
#include "single_frame_module.h"

class IVedraHost;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

namespace vedra::modules {

class ContactListFrame : public ModuleFrame {
  Q_OBJECT
 public:
  explicit ContactListFrame(IVedraHost* host);

  // "Func_contact": reads the contacts again when they changed and puts the caret in the filter.
  void Open() override;
  // Reads the contacts and groups from the store again, keeping the filter and the selection.
  void Reload();

  ContactListModel* model() const { return model_; }
  QTableView* table() const { return table_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<ContactRecord> Selected() const;
  void ShowCounts();
  void ShowResult(const QString& text);
  // After a change at the gateway and in the store: the tree and this list are built again.
  void ContactsChanged();
  void ReloadIfChanged();

  void SendClick();
  void EditClick();
  void DeleteClick();
  void FillMoveMenu();
  void MoveTo(const std::string& groupId, const std::string& groupName);
  void ExportClick();

  IVedraHost* host_;
  ContactListModel* model_;
  QLineEdit* filter_;
  QLabel* counts_;
  QLabel* result_;
  QTableView* table_;
  QPushButton* send_;
  QPushButton* edit_;
  QPushButton* delete_;
  QToolButton* move_;
  QMenu* moveMenu_;
  QPushButton* export_;
  QWidget* watchedWindow_ = nullptr;
};

}  // namespace vedra::modules

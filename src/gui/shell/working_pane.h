#pragma once
// The working pane `pan_left` that fills the main window after login: the header `RzPanel2`, the
// page control `pgcPreview` (the contacts page and the four function pages, tabs on the left) and
// the advertisement strip `AdvPanel`. The function actions live here, named as their components;
// each opens its module function.
#include <QWidget>

class QAction;
class QTabWidget;

namespace vedra {

class ContactsTab;
class HeaderPanel;

class WorkingPane : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAdvertHeight = 57;
  static constexpr int kAdvertWidth = 250;

  explicit WorkingPane(QWidget* parent = nullptr);

  HeaderPanel* header() const { return header_; }
  ContactsTab* contacts() const { return contacts_; }
  QTabWidget* pages() const { return pgcPreview_; }
  void ShowContactsPage();

 private:
  QAction* MakeAction(const char* name, const QString& text, int picture);

  HeaderPanel* header_;
  ContactsTab* contacts_;
  QTabWidget* pgcPreview_;
};

}  // namespace vedra

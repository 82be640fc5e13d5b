// The working window right after a real login against the simulator's demo subscriber: the tray's
// double-click, a group's double-click, a drag to another group (at the gateway, in the local
// copy and still there at the next login) and a search. How a dispatched function's window opens
// (the same one on the second opening, from the menu and from `vedra --open`) is proven by
// dispatch_test.cpp, dispatch_process_test.cpp and main_window_test.cpp's entry points.
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTableView>

#include "contacts/contact_tree_view.h"
#include "signin_e2e_rig.h"

using namespace signine2e;

namespace {

// The group's index in the tree by its name.
QModelIndex GroupNamed(const Rig& rig, const QString& name) {
  for (int g = 0; g < rig.model()->rowCount(); ++g)
    if (rig.model()->index(g, 0).data(ContactTreeModel::NameRole).toString() == name)
      return rig.model()->index(g, 0);
  return {};
}

void Select(Rig& rig, const QModelIndex& index) {
  ContactTreeView* tree = rig.w->contactsTab()->treeView();
  tree->scrollTo(index);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

std::vector<std::string> ServerNumbersOf(Rig& rig, const char* group) {
  std::vector<std::string> numbers;
  for (const auto& row :
       rig.sim->Sql("SELECT member_isdn FROM contacts JOIN contact_groups USING (group_id) WHERE "
                    "group_name = '" +
                    ToGbk(group) + "' ORDER BY member_isdn"))
    numbers.push_back(row[0]);
  return numbers;
}

}  // namespace

class SigninE2ePanesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rig_ = std::make_unique<Rig>();
    rig_->Start();
  }
  void cleanup() { rig_.reset(); }

  void trayDoubleClickWritesANewMessageOnceSignedIn() {
    QSystemTrayIcon* tray = rig_->w->trayIcon();
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(rig_->recorder->Opened(), QStringList());  // nobody to send as yet
    QVERIFY(rig_->SignIn());
    rig_->w->showMinimized();
    emit tray->activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY_WITH_TIMEOUT(!rig_->w->isMinimized(), kPatienceMs);
    QCOMPARE(rig_->recorder->Opened(), QStringList());
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(rig_->recorder->Opened(), QStringList{"Module1 Func_msgnew"});
  }

  void groupDoubleClickAddressesTheWholeGroup() {
    QVERIFY(rig_->SignIn());
    const QModelIndex family = GroupNamed(*rig_, QStringLiteral("家人"));
    QVERIFY(family.isValid());
    Select(*rig_, family);
    ContactTreeView* tree = rig_->w->contactsTab()->treeView();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(family).center());
    const std::string recipients = Mydmloader::g(kContactisdn);
    QVERIFY2(recipients.starts_with(","), recipients.c_str());
    std::vector<std::string> numbers;
    for (std::size_t at = 1; at <= recipients.size();) {
      const std::size_t comma = std::min(recipients.find(',', at), recipients.size());
      numbers.push_back(recipients.substr(at, comma - at));
      at = comma + 1;
    }
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, ServerNumbersOf(*rig_, "家人"));
    QCOMPARE(rig_->recorder->Opened(), QStringList{"Module1 Func_msgnew"});
  }

  void dragToAnotherGroupMovesTheContactEverywhere() {
    QVERIFY(rig_->SignIn());
    const std::string wang = rig_->sim->Sql(
        "SELECT member_isdn FROM contacts WHERE member_name = '" + ToGbk("王磊") + "'")[0][0];
    const QString node = QString::fromStdString(wang) + QStringLiteral("(王磊)");
    QModelIndex family = GroupNamed(*rig_, QStringLiteral("家人"));
    QModelIndex contact;
    for (int c = 0; c < rig_->model()->rowCount(family); ++c)
      if (rig_->model()->index(c, 0, family).data().toString() == node)
        contact = rig_->model()->index(c, 0, family);
    QVERIFY(contact.isValid());
    Select(*rig_, family);
    rig_->ClearLog();

    // With the mouse, as a subscriber drags: press on the contact, let go over "朋友".
    ContactTreeView* tree = rig_->w->contactsTab()->treeView();
    const QPoint from = tree->visualRect(contact).center();
    const QPoint to = tree->visualRect(GroupNamed(*rig_, QStringLiteral("朋友"))).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(tree->viewport(), to);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, to);

    // The gateway's copy of the contact is read first, so that the move sends its whole fields.
    QCOMPARE(rig_->Operations(), (QStringList{"ListContacts", "EditContact"}));
    const std::string friends = rig_->sim->Sql(
        "SELECT group_id FROM contact_groups WHERE "
        "group_name = '" +
        ToGbk("朋友") + "'")[0][0];
    QCOMPARE(
        rig_->sim->Sql("SELECT group_id FROM contacts WHERE member_isdn = '" + wang + "'")[0][0],
        friends);
    auto localGroupOf = [&] {
      for (const Record& r : rig_->LocalContacts())
        if (r.at(3) == wang) return r.at(1);
      return std::string("(missing)");
    };
    QCOMPARE(localGroupOf(), friends);
    const QStringList moved = rig_->TreeLines();
    const int friendsAt = static_cast<int>(moved.indexOf(QStringLiteral("朋友")));
    QVERIFY(moved.indexOf("  " + node) > friendsAt);

    // The local copy still matches the server's total: the next login keeps and shows it.
    rig_->Restart();
    rig_->ClearLog();
    QVERIFY(rig_->SignIn());
    QCOMPARE(rig_->Operations(), (QStringList{"Login", "ListContacts"}));
    QCOMPARE(rig_->TreeLines(), moved);
    QCOMPARE(localGroupOf(), friends);
  }

  void typingZsShowsTheMatchInTheGrid() {
    QVERIFY(rig_->SignIn());
    auto* box = rig_->w->findChild<QLineEdit*>("CheckIsdn");
    rig_->w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig_->w.get()));
    box->setFocus();
    rig_->ClearLog();
    QTest::keyClicks(box, "zs");
    QTableView* grid = rig_->w->contactsTab()->grid();
    QTRY_VERIFY_WITH_TIMEOUT(grid->isVisible(), kPatienceMs);
    // The demo data holds two names with these initials, in the store's order (by name).
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("张三"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("张淑芬"));
    QCOMPARE(grid->model()->index(1, 1).data().toString(),
             QString::fromStdString(rig_->sim->Sql("SELECT member_isdn FROM contacts WHERE "
                                                   "member_name = '" +
                                                   ToGbk("张淑芬") + "'")[0][0]));
    QCOMPARE(rig_->Operations(), QStringList());  // the local copy alone answers
  }

 private:
  std::unique_ptr<Rig> rig_;
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SigninE2ePanesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "signin_e2e_panes_test.moc"

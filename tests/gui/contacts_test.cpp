// The contacts page of the working window, wired to a real local store and, for drops, to the
// simulator: the tree, double-click and send items, the search box and grid, the context menu,
// dragging a contact to another group and the notifications that rebuild the tree.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/mydmloader.h"
#include "app/notifications.h"
#include "contacts/contact_hits_model.h"
#include "contacts/contact_tree_model.h"
#include "contacts/contact_tree_view.h"
#include "contacts/contacts_tab.h"
#include "gateway/gateway_services.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "gbk.h"
#include "localdata/local_store.h"
#include "localdata/local_store_service.h"
#include "main_window.h"
#include "modal_answer.h"
#include "riser_window.h"
#include "shell/working_pane.h"

using namespace vedra;

namespace {

constexpr const char* kOwner = "13800138000";

struct Contact {
  const char* group;
  const char* number;
  const char* name;
};

// A signed-in working window over a store and a simulator holding the same groups and contacts:
// 家人 (张三, 李四), 同事 (王五, 赵六), 空组; or the simulator's demo subscriber's.
struct Harness {
  // With the seed "demo" the simulator's demo subscriber's data instead.
  explicit Harness(const char* seed = "") {
    gwsim::Options options;
    options.seed = seed;
    sim = std::make_unique<gwsim::Simulator>(options);
    if (!sim->Start()) qFatal("simulator: %s", sim->LastError().c_str());
    if (options.seed.empty()) {
      sim->AddSubscriber(kOwner, "123456");
      for (const char* group : {"家人", "同事", "空组"})
        sim->Sql("INSERT INTO contact_groups (owner_isdn, group_name) VALUES ('" +
                 std::string(kOwner) + "', '" + ToGbk(group) + "')");
      const Contact contacts[] = {{"1", "13800000001", "张三"},
                                  {"1", "13800000002", "李四"},
                                  {"2", "13900000003", "王五"},
                                  {"2", "13900000004", "赵六"}};
      for (const Contact& c : contacts)
        sim->Sql("INSERT INTO contacts (group_id, owner_isdn, member_isdn, member_name) VALUES (" +
                 std::string(c.group) + ", '" + kOwner + "', '" + c.number + "', '" +
                 ToGbk(c.name) + "')");
    }

    const std::string folder = QDir(dir.path()).absolutePath().toStdString() + "/";
    QDir(dir.path()).mkdir("datas");
    shell = std::make_unique<ShellController>(folder);
    shell->SetServiceFactory(names::kFrameTcpSmsGw, TcpGatewayFactory());
    shell->SetServiceFactory(names::kFrameLocalDataSmsGw, LocalDataStoreFactory(folder));
    w = std::make_unique<TFrmMainVedra>(*shell);
    Mydmloader::setvalue(gv::kSvrURL, "127.0.0.1");
    Mydmloader::setvalue(gv::kSvrPort, std::to_string(sim->GatewayPort()));
    Mydmloader::setvalue(gv::kIsdn, kOwner);
    CopyServerToStore();
    w->show();
    w->ShowWorkingLayout("Vedra 1.0", QRect(300, 100, 260, 600), kOwner);
    w->ReloadContactTree();
    w->activateWindow();  // focus changes reach the widgets only in the active window
    if (!QTest::qWaitForWindowActive(w.get())) qFatal("window not active");
  }
  ~Harness() {
    Mydmloader::setvalue(gv::kCloseflag, gv::kCloseflagSet);
    w->close();
  }

  // The local copy as a synchronisation leaves it.
  void CopyServerToStore() {
    std::string reply;
    for (const auto& g : sim->Sql("SELECT group_id, owner_isdn, group_name, record_time FROM "
                                  "contact_groups ORDER BY group_id"))
      store().InsertGroup(g[0], g[1], g[2], g[3], "0", reply);
    for (const auto& c :
         sim->Sql("SELECT record_sn, group_id, owner_isdn, member_isdn, member_name, remark, "
                  "record_time, sex, email, home_addr, home_phone, corp_addr, corp_phone, corp_fax "
                  "FROM contacts"))
      store().InsertContact(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10],
                            c[11], c[12], c[13], reply);
  }

  TFrameLocalDataSmsGw& store() {
    return *Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  }
  ContactsTab* tab() { return w->contactsTab(); }
  ContactTreeView* tree() { return tab()->treeView(); }
  ContactTreeModel* model() { return tab()->treeModel(); }
  QModelIndex group(int g) { return model()->index(g, 0); }
  QModelIndex contact(int g, int c) { return model()->index(c, 0, group(g)); }
  void Select(const QModelIndex& index) {
    tree()->scrollTo(index);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
  }
  QLineEdit* searchBox() { return w->findChild<QLineEdit*>("CheckIsdn"); }
  QToolButton* clearButton() { return w->findChild<QToolButton*>("btn_msg"); }
  QWidget* searchPanel() { return w->findChild<QWidget*>("PanelCheck"); }
  QTableView* grid() { return w->findChild<QTableView*>("Member_DBGrid"); }
  // The tree as lines: group texts, contacts indented, each with its image.
  QStringList Lines() {
    QStringList lines;
    for (int g = 0; g < model()->rowCount(); ++g) {
      const QModelIndex gi = group(g);
      lines << QString("%1 [%2]")
                   .arg(gi.data().toString())
                   .arg(gi.data(ContactTreeModel::ImageIndexRole).toInt());
      for (int c = 0; c < model()->rowCount(gi); ++c)
        lines << QString("  %1 [%2]")
                     .arg(contact(g, c).data().toString())
                     .arg(contact(g, c).data(ContactTreeModel::ImageIndexRole).toInt());
    }
    return lines;
  }
  static QString Contactisdn() { return Q(Mydmloader::g(kContactisdn)); }
  static QString NoticeText() {
    TfrmRiser* notice = CurrentNotice();
    return notice ? notice->findChild<QLabel*>("lblMessage")->text() : QString();
  }

  QTemporaryDir dir;
  std::unique_ptr<gwsim::Simulator> sim;
  std::unique_ptr<ShellController> shell;
  std::unique_ptr<TFrmMainVedra> w;
};

// With VEDRA_SCREENSHOTS=DIR: `prepare`, then the window saved there as `name`. Nothing without.
void Shot(Harness& h, const char* name, const std::function<void()>& prepare) {
  const QByteArray dir = qgetenv("VEDRA_SCREENSHOTS");
  if (dir.isEmpty()) return;
  prepare();
  h.w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

}  // namespace

class ContactsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { DestroyNotice(); }

  void treeShowsTheStoredGroupsAndContactsWithTheirImages() {
    Harness h;
    // A group node shows how many contacts it holds; its name stays the name.
    const QStringList closed = {
        "家人 (2) [7]", "  13800000002(李四) [0]", "  13800000001(张三) [0]",
        "同事 (2) [7]", "  13900000003(王五) [0]", "  13900000004(赵六) [0]",
        "空组 (0) [7]"};
    QCOMPARE(h.Lines(), closed);
    QVERIFY(!h.tree()->isExpanded(h.group(0)));
    QVERIFY(!h.tree()->rootIsDecorated());
    QCOMPARE(h.tree()->indentation(), 27);
    QCOMPARE(h.tree()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(h.group(0).data(ContactTreeModel::NameRole).toString(), QStringLiteral("家人"));

    // A click opens a group (image 8) and leaves the others as they are; a second one closes it.
    h.Select(h.group(1));
    QVERIFY(h.tree()->isExpanded(h.group(1)));
    QCOMPARE(h.group(1).data(ContactTreeModel::ImageIndexRole).toInt(), 8);
    h.Select(h.group(0));
    QVERIFY(h.tree()->isExpanded(h.group(1)));
    QCOMPARE(h.group(1).data(ContactTreeModel::ImageIndexRole).toInt(), 8);
    QCOMPARE(h.group(0).data(ContactTreeModel::ImageIndexRole).toInt(), 8);
    h.Select(h.group(1));
    QVERIFY(!h.tree()->isExpanded(h.group(1)));
    QCOMPARE(h.group(1).data(ContactTreeModel::ImageIndexRole).toInt(), 7);
    h.Select(h.group(2));  // an empty group has nothing to open
    QVERIFY(!h.tree()->isExpanded(h.group(2)));

    // The title bar: a contact closes its group; a group is toggled; an empty group stays.
    h.Select(h.contact(0, 1));
    QTest::mouseClick(h.w->findChild<QWidget*>("RzPanel3"), Qt::LeftButton);
    QVERIFY(!h.tree()->isExpanded(h.group(0)));
    h.Select(h.group(1));
    QVERIFY(h.tree()->isExpanded(h.group(1)));
    QTest::mouseClick(h.w->findChild<QWidget*>("RzPanel3"), Qt::LeftButton);
    QVERIFY(!h.tree()->isExpanded(h.group(1)));
    QTest::mouseClick(h.w->findChild<QWidget*>("RzPanel3"), Qt::LeftButton);
    QVERIFY(h.tree()->isExpanded(h.group(1)));
    h.Select(h.group(2));
    QTest::mouseClick(h.w->findChild<QWidget*>("RzPanel3"), Qt::LeftButton);
    QVERIFY(!h.tree()->isExpanded(h.group(2)));
  }

  void doubleClickAndSendItemsHandOverTheRecipients() {
    Harness h;
    auto doubleClick = [&](const QModelIndex& index) {
      Mydmloader::setvalue(kContactisdn, "unchanged");
      h.Select(index);
      QTest::mouseDClick(h.tree()->viewport(), Qt::LeftButton, {},
                         h.tree()->visualRect(index).center());
      return Harness::Contactisdn();
    };
    QCOMPARE(doubleClick(h.group(0)), QString(",13800000002,13800000001"));  // tree order
    QCOMPARE(doubleClick(h.contact(0, 1)), QString("13800000001"));
    QCOMPARE(doubleClick(h.group(2)), QString());  // a group without contacts: empty
    h.tree()->clearSelection();
    Mydmloader::setvalue(kContactisdn, "unchanged");
    h.tab()->TreeView1DblClick();
    QCOMPARE(Harness::Contactisdn(), QString("unchanged"));  // no node: nothing

    h.Select(h.group(1));
    h.w->findChild<QAction*>("GroupSend")->trigger();
    QCOMPARE(Harness::Contactisdn(), QString(",13900000003,13900000004"));
    h.Select(h.contact(1, 1));
    h.w->findChild<QAction*>("MemberSend")->trigger();
    QCOMPARE(Harness::Contactisdn(), QString("13900000004"));
  }

  void contextMenuShowsTheItemsOfTheSelectedNode() {
    Harness h;
    QMenu* menu = h.tab()->contextMenu();
    auto visible = [&] {
      h.tab()->PopupMenuContactPopup();
      QStringList names;
      for (QAction* a : menu->actions())
        if (a->isVisible()) names << a->objectName();
      return names;
    };
    const QStringList group = {"GroupAdd", "GroupEdit", "GroupDel", "GroupSend", "MemberAdd"};
    QCOMPARE(visible(), group);  // nothing selected
    h.Select(h.contact(1, 0));
    QCOMPARE(visible(), (QStringList{"MemberCheck", "MemberEdit", "MemberDel", "MemberSend"}));
    h.Select(h.group(2));
    QCOMPARE(visible(), group);
    QCOMPARE(menu->actions().size(), 9);

    // A right click selects the node under the mouse and opens the menu for it.
    h.Select(h.group(0));
    const QPoint at = h.tree()->visualRect(h.contact(0, 0)).center();
    QTest::mouseClick(h.tree()->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, h.tree()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(h.tree()->viewport(), &event);
    QCOMPARE(h.tree()->selectionModel()->selectedRows(), QModelIndexList{h.contact(0, 0)});
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!menu->findChild<QAction*>("GroupAdd")->isVisible());
    QVERIFY(menu->findChild<QAction*>("MemberEdit")->isVisible());
    menu->close();
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("新  增  组(&N)"));
  }

  void searchBoxShowsTheGridAndSendsToTheHit() {
    Harness h;
    QLineEdit* box = h.searchBox();
    QCOMPARE(box->placeholderText(), QStringLiteral("搜索联系人..."));
    QVERIFY(!h.searchPanel()->isVisible());
    QVERIFY(!h.clearButton()->isVisible());
    h.w->workingPane()->pages()->setCurrentIndex(2);

    box->setFocus();
    QTest::keyClicks(box, "zs");
    QVERIFY(h.searchPanel()->isVisible());
    QCOMPARE(h.w->workingPane()->pages()->currentIndex(), 0);  // the contacts page in front
    QVERIFY(h.clearButton()->isVisible());
    QCOMPARE(h.grid()->model()->rowCount(), 1);
    QCOMPARE(h.grid()->model()->index(0, 0).data().toString(), QStringLiteral("张三"));
    QCOMPARE(h.grid()->model()->index(0, 1).data().toString(), QString("13800000001"));
    QCOMPARE(h.grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    QCOMPARE(h.grid()->columnWidth(0), 50);
    QCOMPARE(h.grid()->currentIndex().row(), 0);
    QTest::mouseDClick(h.grid()->viewport(), Qt::LeftButton, {},
                       h.grid()->visualRect(h.grid()->model()->index(0, 1)).center());
    QCOMPARE(Harness::Contactisdn(), QString("13800000001"));
    // The new-message module is not installed here: the double-click says so.
    QVERIFY(Harness::NoticeText().startsWith(QStringLiteral("“新建短信”的功能模块没有安装")));
    DestroyNotice();

    // A number search, then one that finds nothing: the grid says so on a double-click.
    box->clear();
    QTest::keyClicks(box, "139");
    QCOMPARE(h.grid()->model()->rowCount(), 2);
    QTest::keyClicks(box, "a");
    QCOMPARE(h.grid()->model()->rowCount(), 0);
    QCOMPARE(Harness::NoticeText(), QString());
    QTest::mouseDClick(h.grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 40));
    QCOMPARE(Harness::NoticeText(), QStringLiteral("请选择有效数据"));
    DestroyNotice();
    h.w->findChild<QAction*>("N41")->trigger();
    QCOMPARE(Harness::NoticeText(), QStringLiteral("请选择有效数据"));

    // The clear button empties the box and goes, and the tree is back at once.
    QTest::mouseClick(h.clearButton(), Qt::LeftButton);
    QCOMPARE(box->text(), QString());
    QVERIFY(!h.clearButton()->isVisible());
    QVERIFY(!h.searchPanel()->isVisible());
    QVERIFY(h.tree()->isVisible());
  }

  // Full pinyin typed key by key: every keystroke refills the grid, the initials' hits first.
  void searchBoxFindsByFullPinyinAsItIsTyped() {
    Harness h;
    QLineEdit* box = h.searchBox();
    box->setFocus();
    const struct {
      const char* keys;
      QStringList names;  // the grid after the keys, in order
    } steps[] = {
        {"z", {"张三", "赵六"}}, {"h", {"张三", "赵六"}}, {"a", {"张三", "赵六"}},
        {"n", {"张三"}},         {"g", {"张三"}},         {" ", {"张三"}},
        {"s", {"张三"}},         {"an", {"张三"}},        {"x", {}},
    };
    for (const auto& step : steps) {
      QTest::keyClicks(box, step.keys);
      QStringList names;
      for (int row = 0; row < h.grid()->model()->rowCount(); ++row)
        names << h.grid()->model()->index(row, 0).data().toString();
      QCOMPARE(names, step.names);
      QCOMPARE(h.grid()->isVisible(), !step.names.isEmpty());
    }
    QCOMPARE(box->text(), QString("zhang sanx"));
  }

  // Empty box: the tree (a click into the box changes nothing). Text with hits: the grid. Text
  // without: a line saying so instead of an empty grid. Emptied by the clear button, Esc or
  // deleting the text: the tree again.
  void searchPanelShowsTreeGridOrNoMatch() {
    Harness h;
    QLineEdit* box = h.searchBox();
    QLabel* none = h.tab()->noMatchLabel();
    enum State { Tree, Grid, NoMatch };
    auto state = [&] {
      if (!h.searchPanel()->isVisible()) return h.tree()->isVisible() ? Tree : NoMatch + 1;
      if (h.grid()->isVisible() && !none->isVisible()) return int(Grid);
      if (!h.grid()->isVisible() && none->isVisible() &&
          none->text() == QStringLiteral("没有找到匹配的联系人"))
        return int(NoMatch);
      return NoMatch + 2;
    };
    QCOMPARE(state(), int(Tree));
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(state(), int(Tree));
    QTest::keyClicks(box, "zs");
    QCOMPARE(state(), int(Grid));
    QTest::keyClicks(box, "x");
    QCOMPARE(state(), int(NoMatch));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(state(), int(Grid));
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QCOMPARE(state(), int(Tree));
    QVERIFY(box->hasFocus());
    QTest::keyClicks(box, "999");
    QCOMPARE(state(), int(NoMatch));
    QTest::mouseClick(h.clearButton(), Qt::LeftButton);
    QCOMPARE(state(), int(Tree));
    QTest::keyClicks(box, "1");
    QCOMPARE(state(), int(Grid));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(state(), int(Tree));
    QVERIFY(!h.clearButton()->isVisible());
    Shot(h, "tree-search-no-match.png", [&] { box->insert(QStringLiteral("钱七")); });
  }

  void searchBoxTakesANumberWithSpacesOrAChineseNameWithoutMovingTheCaret() {
    Harness h;
    QLineEdit* box = h.searchBox();
    box->setFocus();
    QTest::keyClicks(box, "138 0013 8000");
    QCOMPARE(box->text(), QString("138 0013 8000"));
    QCOMPARE(box->cursorPosition(), 13);
    box->clear();
    for (QChar c : QStringLiteral("欧阳张三李四王五赵六")) {  // as an input method commits them
      QInputMethodEvent typed;
      typed.setCommitString(c);
      QApplication::sendEvent(box, &typed);
    }
    QCOMPARE(box->text(), QStringLiteral("欧阳张三李四王五赵六"));
    QCOMPARE(box->cursorPosition(), 10);
    box->clear();
    box->insert(QString(40, 'x'));  // a long paste is cut, the caret stays at its end
    QCOMPARE(box->text().size(), 17);
    QCOMPARE(box->cursorPosition(), 17);
  }

  void droppingAContactOnAnotherGroupMovesItEverywhere() {
    Harness h;
    const QModelIndex zhang = h.contact(0, 1);
    const std::string sn = h.model()->tree().Contact(0, 1)[0];
    // Refused over its own group and over a contact node, accepted over another group.
    QVERIFY(!h.tab()->TreeView1DragOver(zhang, h.group(0)));
    QVERIFY(!h.tab()->TreeView1DragOver(zhang, h.contact(1, 0)));
    QVERIFY(!h.tab()->TreeView1DragOver(h.group(1), h.group(0)));
    QVERIFY(h.tab()->TreeView1DragOver(zhang, h.group(2)));

    h.Select(zhang);
    h.tab()->TreeView1DragDrop(zhang, h.group(2));
    QCOMPARE(h.sim->Sql("SELECT group_id FROM contacts WHERE record_sn = " + sn)[0][0],
             std::string("3"));
    // The group it left stays open; it is selected in the group it went to, which opens.
    QCOMPARE(h.Lines(), (QStringList{"家人 (1) [8]", "  13800000002(李四) [0]", "同事 (2) [7]",
                                     "  13900000003(王五) [0]", "  13900000004(赵六) [0]",
                                     "空组 (1) [8]", "  13800000001(张三) [0]"}));
    QCOMPARE(h.tab()->SelectedNode(), ContactTreeNode::ContactNode(2, 0));

    // With the mouse: press on 王五 and let go over 家人 at once, without a threshold.
    h.Select(h.group(1));
    const QModelIndex wang = h.contact(1, 0);
    const QPoint from = h.tree()->visualRect(wang).center();
    const QPoint to = h.tree()->visualRect(h.group(0)).center();
    QTest::mousePress(h.tree()->viewport(), Qt::LeftButton, {}, from);
    QCOMPARE(h.tree()->draggedIndex(), QModelIndex(wang));
    QTest::mouseMove(h.tree()->viewport(), h.tree()->visualRect(h.group(1)).center());
    QVERIFY(!h.tree()->dropTarget().isValid());  // its own group
    QTest::mouseMove(h.tree()->viewport(), to);
    QCOMPARE(h.tree()->dropTarget(), QModelIndex(h.group(0)));
    QTest::mouseRelease(h.tree()->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(h.Lines().mid(0, 5),
             (QStringList{"家人 (2) [8]", "  13800000002(李四) [0]", "  13900000003(王五) [0]",
                          "同事 (1) [8]", "  13900000004(赵六) [0]"}));
    QCOMPARE(h.tab()->SelectedNode(), ContactTreeNode::ContactNode(0, 1));
    QCOMPARE(Harness::NoticeText(), QString());

    // Let go over its own group or over a contact: it stays, and the notice says why. A plain
    // click is no move and says nothing.
    const QModelIndex li = h.contact(0, 0);
    QTest::mouseClick(h.tree()->viewport(), Qt::LeftButton, {}, h.tree()->visualRect(li).center());
    QCOMPARE(Harness::NoticeText(), QString());
    QTest::mousePress(h.tree()->viewport(), Qt::LeftButton, {}, h.tree()->visualRect(li).center());
    QTest::mouseRelease(h.tree()->viewport(), Qt::LeftButton, {},
                        h.tree()->visualRect(h.group(0)).center());
    QCOMPARE(Harness::NoticeText(), QStringLiteral("联系人已在该组中，没有移动"));
    DestroyNotice();
    QTest::mousePress(h.tree()->viewport(), Qt::LeftButton, {}, h.tree()->visualRect(li).center());
    QTest::mouseRelease(h.tree()->viewport(), Qt::LeftButton, {},
                        h.tree()->visualRect(h.contact(1, 0)).center());
    QCOMPARE(Harness::NoticeText(), QStringLiteral("请把联系人拖到另一个组的组名上"));
    DestroyNotice();

    // The gateway no longer has the contact (it is read back before the move): nothing changes,
    // and the notice says so.
    h.sim->Sql("DELETE FROM contacts WHERE member_isdn = '13900000004'");
    const QStringList before = h.Lines();
    h.tab()->TreeView1DragDrop(h.contact(1, 0), h.group(0));
    QCOMPARE(h.Lines(), before);
    QCOMPARE(Harness::NoticeText(), QStringLiteral("服务器上没有该联系人，请重新登录后再试"));
  }

  void notificationsMirrorAndRebuild() {
    Harness h;
    // 1048 writes the local copy; a wrong count says so and changes nothing.
    Notify(notify::kLocalMirror, "ContactGEdit", "1|");
    QCOMPARE(Harness::NoticeText(), QString("Error, local data, ContactGEdit"));
    Notify(notify::kLocalMirror, "GroupAdd",
           std::string("9|") + kOwner + "|" + ToGbk("新组") + "|t|0|");
    QCOMPARE(h.model()->rowCount(), 3);  // the tree waits for its rebuild
    // 1049 "import" clears and rebuilds.
    Notify(notify::kState, notify::kImport);
    QCOMPARE(h.Lines().last(), QString("新组 (0) [7]"));
    QCOMPARE(h.tab()->SelectedNode(), ContactTreeNode::GroupNode(3));  // what the import brought
    // "contactadd" shows the add-contact form with the number a module handed over, and
    // rebuilds the tree once the form has closed.
    Mydmloader::setvalue("contactisdn", "13700000009");
    QString preset;
    modaltest::ModalAnswer answer([&](QWidget* form) {
      if (form->objectName() != "TFormMemberAdd") return false;
      preset = form->findChild<QLineEdit*>("RzEditMemberTel")->text();
      form->findChild<QLineEdit*>("RzEditMemberName")->setText(QStringLiteral("新人"));
      form->findChild<QPushButton*>("RzButtonGroupSubmit")->click();
      return true;
    });
    Notify(notify::kState, notify::kContactAdd);
    QCOMPARE(preset, QString("13700000009"));
    QVERIFY(h.Lines().contains(QString("  13700000009(新人) [0]")));
  }

  // The tree's menu and the contacts menu open the group and contact dialogs; a dialog that
  // changed something leaves the tree rebuilt.
  void menuCommandsOpenTheDialogsAndRebuild() {
    Harness h;
    auto trigger = [&](const char* item, const std::function<bool(QWidget*)>& answer) {
      modaltest::ModalAnswer poll(answer, modaltest::ModalAnswer::Every);
      h.w->findChild<QAction*>(item)->trigger();
    };
    auto okBox = [](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box) box->button(QMessageBox::Yes)->click();
      return box != nullptr;
    };

    // "添加资料(&N)" without a selected node.
    trigger("MemberAdd", [](QWidget* modal) { return modal->close(); });
    QCOMPARE(Harness::NoticeText(), QStringLiteral("请选择组号"));

    h.Select(h.group(0));
    trigger("GroupEdit", [](QWidget* modal) {
      modal->findChild<QLineEdit*>("RzEditGroupName")->setText(QStringLiteral("亲人"));
      modal->findChild<QPushButton*>("RzButtonGroupSubmit")->click();
      return true;
    });
    QCOMPARE(h.Lines().first(), QString("亲人 (2) [8]"));

    h.tree()->expand(h.group(0));
    h.Select(h.contact(0, 0));  // 李四, first by name
    trigger("MemberDel", okBox);
    QCOMPARE(h.Lines().mid(0, 2), (QStringList{"亲人 (1) [8]", "  13800000001(张三) [0]"}));

    h.Select(h.group(2));  // 空组, without contacts: deleted after the question alone
    trigger("GroupDel", okBox);
    QCOMPARE(h.model()->rowCount(), 2);

    h.Select(h.group(1));  // 同事, with contacts: the dialog, its contacts moved to 亲人
    trigger("GroupDel", [](QWidget* modal) {
      if (modal->objectName() != "TFormContactGroupDel") return false;
      modal->findChild<QRadioButton*>("RzRadioButtonNo")->click();
      modal->findChild<QComboBox*>("RzComboBoxGroup")->setCurrentIndex(0);
      modal->findChild<QPushButton*>("RzButtonGroupSubmit")->click();
      return true;
    });
    QCOMPARE(h.Lines(), (QStringList{"亲人 (3) [8]", "  13900000003(王五) [0]",
                                     "  13800000001(张三) [0]", "  13900000004(赵六) [0]"}));
    QCOMPARE(h.tab()->SelectedNode(), ContactTreeNode::GroupNode(0));
  }

  // After a change the tree is built again; what was open stays open and the contact just
  // changed is selected where the user can see it.
  void anEditKeepsOpenGroupsAndSelectsTheChangedContact() {
    Harness h;
    h.Select(h.group(0));
    h.Select(h.group(1));  // two groups open
    h.Select(h.contact(1, 1));
    QCOMPARE(h.contact(1, 1).data().toString(), QString("13900000004(赵六)"));
    {
      modaltest::ModalAnswer answer([](QWidget* form) {
        if (form->objectName() != "TFormContactMemberEdit") return false;
        form->findChild<QLineEdit*>("RzEditMemberName")->setText(QStringLiteral("阿六"));
        form->findChild<QPushButton*>("RzButtonGroupSubmit")->click();
        return true;
      });
      h.w->findChild<QAction*>("MemberEdit")->trigger();
    }
    QCOMPARE(h.Lines(),
             (QStringList{"家人 (2) [8]", "  13800000002(李四) [0]", "  13800000001(张三) [0]",
                          "同事 (2) [8]", "  13900000004(阿六) [0]", "  13900000003(王五) [0]",
                          "空组 (0) [7]"}));
    const QModelIndex edited = h.contact(1, 0);  // first by name now
    QCOMPARE(h.tree()->selectionModel()->selectedRows(), QModelIndexList{edited});
    QCOMPARE(h.tree()->currentIndex(), edited);
    QVERIFY(h.tree()->viewport()->rect().contains(h.tree()->visualRect(edited)));

    // A contact added to a closed group: the group opens to show it, the others stay open.
    h.Select(h.group(2));
    {
      modaltest::ModalAnswer answer([](QWidget* form) {
        if (form->objectName() != "TFormContactMemberAdd") return false;
        form->findChild<QLineEdit*>("RzEditMemberName")->setText(QStringLiteral("钱七"));
        form->findChild<QLineEdit*>("RzEditMemberTel")->setText("13600000007");
        form->findChild<QPushButton*>("RzButtonGroupSubmit")->click();
        return true;
      });
      h.w->findChild<QAction*>("MemberAdd")->trigger();
    }
    QCOMPARE(h.Lines().mid(6), (QStringList{"空组 (1) [8]", "  13600000007(钱七) [0]"}));
    QVERIFY(h.tree()->isExpanded(h.group(0)) && h.tree()->isExpanded(h.group(1)));
    QCOMPARE(h.tab()->SelectedNode(), ContactTreeNode::ContactNode(2, 0));
  }

  // Every command of the tree's menus from the keyboard: the menu key or Shift+F10 opens the menu
  // at the current node, Enter sends as a double-click does, F2 changes and Delete deletes.
  void keyboardReachesTheMenusCommands() {
    Harness h;
    QMenu* menu = h.tab()->contextMenu();
    h.tree()->setFocus();
    QTest::keyClick(h.tree(), Qt::Key_F10, Qt::ShiftModifier);  // nothing selected yet
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->findChild<QAction*>("GroupAdd")->isVisible());
    menu->close();

    QTest::keyClick(h.tree(), Qt::Key_Home);
    QTest::keyClick(h.tree(), Qt::Key_Right);  // opens 家人
    QTest::keyClick(h.tree(), Qt::Key_Down);
    const QModelIndex li = h.contact(0, 0);
    QCOMPARE(h.tree()->selectionModel()->selectedRows(), QModelIndexList{li});

    // The menu key arrives as a menu request at the mouse pointer, here far below the node.
    const QPoint pointer(5, h.tree()->viewport()->height() - 5);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, pointer, h.tree()->mapToGlobal(pointer));
    QApplication::sendEvent(h.tree(), &key);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->findChild<QAction*>("MemberEdit")->isVisible());
    const QPoint below = h.tree()->viewport()->mapToGlobal(h.tree()->visualRect(li).bottomLeft());
    QVERIFY2(qAbs(menu->pos().y() - below.y()) <= 4,
             qPrintable(QString("menu at %1, node at %2").arg(menu->pos().y()).arg(below.y())));
    QCOMPARE(menu->findChild<QAction*>("MemberDel")->shortcut(), QKeySequence(Qt::Key_Delete));
    menu->close();
    // The key itself, where the platform leaves it a key.
    QTest::keyClick(h.tree(), Qt::Key_Menu);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(qAbs(menu->pos().y() - below.y()) <= 4);
    menu->close();

    Mydmloader::setvalue(kContactisdn, "");
    QTest::keyClick(h.tree(), Qt::Key_Return);
    QCOMPARE(Harness::Contactisdn(), QString("13800000002"));

    auto pressAndAnswer = [&](Qt::Key k, const std::function<void(QWidget*)>& answer) {
      QString seen;
      modaltest::ModalAnswer a([&](QWidget* modal) {
        seen = modal->objectName();
        answer(modal);
        return true;
      });
      QTest::keyClick(h.tree(), k);
      return seen;
    };
    auto close = [](QWidget* modal) { modal->close(); };
    QCOMPARE(pressAndAnswer(Qt::Key_F2, close), QString("TFormContactMemberEdit"));
    // Delete asks first; 否 keeps the contact.
    auto cancel = [](QWidget* modal) {
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
    };
    pressAndAnswer(Qt::Key_Delete, cancel);
    QCOMPARE(h.model()->rowCount(h.group(0)), 2);

    // On a group, F2 renames it, starting from its name without the count.
    QTest::keyClick(h.tree(), Qt::Key_Up);
    QString name;
    QCOMPARE(pressAndAnswer(Qt::Key_F2,
                            [&](QWidget* modal) {
                              name = modal->findChild<QLineEdit*>("RzEditGroupName")->text();
                              modal->close();
                            }),
             QString("TFormContactGroupEdit"));
    QCOMPARE(name, QStringLiteral("家人"));
    QTest::keyClick(h.tree(), Qt::Key_End);  // 空组
    QCOMPARE(h.tab()->SelectedNode(), ContactTreeNode::GroupNode(2));
    pressAndAnswer(Qt::Key_Delete, [](QWidget* modal) {
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
    });
    QCOMPARE(h.model()->rowCount(), 2);
  }

  // Not a test: with VEDRA_SCREENSHOTS=DIR the tree after an edit and the counts of the
  // simulator's demo subscriber are saved there.
  void screenshots() {
    if (qgetenv("VEDRA_SCREENSHOTS").isEmpty()) QSKIP("VEDRA_SCREENSHOTS not set");
    {
      Harness h;
      h.Select(h.group(0));
      h.Select(h.group(1));
      h.Select(h.contact(1, 1));
      modaltest::ModalAnswer answer([](QWidget* form) {
        if (form->objectName() != "TFormContactMemberEdit") return false;
        form->findChild<QLineEdit*>("RzEditMemberName")->setText(QStringLiteral("赵小六"));
        form->findChild<QPushButton*>("RzButtonGroupSubmit")->click();
        return true;
      });
      h.w->findChild<QAction*>("MemberEdit")->trigger();
      Shot(h, "tree-after-edit.png", [] {});
    }
    Harness demo("demo");
    Shot(demo, "tree-group-count.png", [] {});
  }

  // A subscriber without groups adds through "新增联系人(&A)" and gets "默认".
  void newContactWithoutGroupsMakesTheDefaultGroup() {
    Harness h;
    h.sim->Sql("DELETE FROM contacts; DELETE FROM contact_groups;");
    std::string reply;
    h.store().DeleteContact(kOwner, "", "", "", reply);
    h.store().DeleteGroup(kOwner, "", reply);
    h.w->ReloadContactTree();
    modaltest::ModalAnswer answer([&](QWidget* form) {
      if (form->objectName() != "TFormMemberAdd") return false;
      form->findChild<QLineEdit*>("RzEditMemberName")->setText(QStringLiteral("张三"));
      form->findChild<QLineEdit*>("RzEditMemberTel")->setText("13800000001");
      form->findChild<QPushButton*>("RzButtonGroupSubmit")->click();
      return true;
    });
    h.w->findChild<QAction*>("N42")->trigger();
    QCOMPARE(h.Lines(), (QStringList{"默认 (1) [7]", "  13800000001(张三) [0]"}));
  }

  // Not a test: with VEDRA_PREVIEW=SECONDS the signed-in window stays on screen that long, with
  // a search shown when VEDRA_PREVIEW_SEARCH is set, so that it can be looked at.
  void preview() {
    const int seconds = qEnvironmentVariableIntValue("VEDRA_PREVIEW");
    if (seconds <= 0) QSKIP("VEDRA_PREVIEW not set");
    Harness h("demo");
    h.Select(h.group(0));
    if (qEnvironmentVariableIsSet("VEDRA_PREVIEW_SEARCH")) {
      h.searchBox()->setFocus();
      QTest::keyClicks(h.searchBox(), qEnvironmentVariable("VEDRA_PREVIEW_SEARCH"));
    }
    QTest::qWait(seconds * 1000);
  }
};

QTEST_MAIN(ContactsTest)
#include "contacts_test.moc"

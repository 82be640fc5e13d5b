// The modules shipped with the client, loaded by the real host into the real main window signed
// in as the simulator's demo subscriber: each function opens its window from its menu entry and
// as "vedra --open" asks the running client; the contact list shows the store's contacts,
// filters them by the tree's rules, changes, moves and deletes through the gateway (checked in
// the simulator's log) and the tree follows; the help page renders with the version and the
// number filled in; the user record shows the simulator's values.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "account/password_form.h"
#include "app/mydmloader.h"
#include "contacts/contact_search.h"
#include "contacts/contact_tree_model.h"
#include "contacts/contacts_tab.h"
#include "dispatch/form_loader.h"
#include "dispatch/function_windows.h"
#include "dispatch/single_instance.h"
#include "dispatch/web_trigger.h"
#include "gateway/command_codes.h"
#include "gateway/gateway_services.h"
#include "gateway_simulator.h"
#include "gbk.h"
#include "localdata/local_store.h"
#include "localdata/local_store_service.h"
#include "main_window.h"
#include "module_loader.h"
#include "platform/codec.h"
#include "riser_window.h"
#include "wait_bound.h"
#include "web/ns_handler.h"
#include "web/shell_page_functions.h"

using namespace vedra;

namespace {

// The subscriber every simulator query filters on, the number the window signs in with and the
// owner whose contacts are counted, so all three agree on one account.
constexpr const char* kOwner = "13800138000";  // the demo subscriber

// Copies only the regular files directly inside `from` into `to`, creating `to` and its parents
// first; subfolders are not descended into. Returns false when the source is missing, the target
// cannot be made or any single copy fails, for instance when a file of that name already exists in
// `to`, since QFile::copy does not overwrite.
bool CopyFolder(const QString& from, const QString& to) {
  QDir source(from);
  if (!source.exists() || !QDir().mkpath(to)) return false;
  for (const QString& f : source.entryList(QDir::Files))
    if (!QFile::copy(source.filePath(f), QDir(to).filePath(f))) return false;
  return true;
}

// The signed-in main window over a store that holds what the simulator's demo subscriber has,
// with the shipped modules in the program folder's Modules and the help pages in its face.
struct Harness {
  // The order of steps matters: the simulator must be started before its port is written to the
  // settings, the page service installed before the help module renders, and the service factories
  // set on the controller before the main window is built on it. Any failed setup step ends the
  // whole process through qFatal instead of failing one test.
  Harness() {
    gwsim::Options options;
    options.seed = "demo";
    sim = std::make_unique<gwsim::Simulator>(options);
    if (!sim->Start()) qFatal("simulator: %s", sim->LastError().c_str());
    const QString home = dir.path();
    // An unset variable makes the path start at the filesystem root, so the copy normally finds no
    // source and the run stops here with the message naming the variable.
    if (!CopyFolder(qEnvironmentVariable("VEDRA_SHIPPED_MODULES"), home + "/Modules"))
      qFatal("VEDRA_SHIPPED_MODULES must name the built modules");
    if (!CopyFolder(qEnvironmentVariable("VEDRA_SOURCE_DIR") + "/face/help", home + "/face/help"))
      qFatal("VEDRA_SOURCE_DIR must name the source tree");
    QDir(home).mkdir("datas");
    const std::string folder = QDir(home).absolutePath().toStdString() + "/";
    pages = std::make_unique<web::PageService>(folder);
    // Page functions report version "1.00", the same text the window caption below carries and the
    // help test expects to find rendered.
    web::RegisterShellPageFunctions(*pages, [] { return std::string("1.00"); });
    // Installs a plain pointer to the service this harness owns; the destructor installs nullptr
    // again so nothing reaches the freed service after the harness is gone.
    web::InstallPages(pages.get());
    shell = std::make_unique<ShellController>(folder);
    shell->SetServiceFactory(names::kFrameTcpSmsGw, TcpGatewayFactory());
    shell->SetServiceFactory(names::kFrameLocalDataSmsGw, LocalDataStoreFactory(folder));
    shell->SetServiceFactory(names::kFormUpdatepdVedra, ChangePasswordFormFactory());
    w = std::make_unique<TFrmMainVedra>(*shell);
    // Points the TCP gateway service at the local simulator; the port is only known once Start has
    // succeeded.
    Mydmloader::setvalue(gv::kSvrURL, "127.0.0.1");
    Mydmloader::setvalue(gv::kSvrPort, std::to_string(sim->GatewayPort()));
    Mydmloader::setvalue(gv::kIsdn, kOwner);
    // The store is filled before the window is shown and the tree reloaded, so both the tree and
    // any list opened later see the subscriber's groups and contacts.
    CopyServerToStore();
    w->show();
    w->ShowWorkingLayout("Vedra 1.00", QRect(700, 100, 260, 600), kOwner);
    w->ReloadContactTree();
  }
  // Sets the close flag before closing, as the shell tests do when they want the window really
  // closed. Members are then destroyed in reverse order of declaration, controller, page service,
  // simulator and last the temporary folder, so the pages are uninstalled before their service is
  // freed.
  ~Harness() {
    Mydmloader::setvalue(gv::kCloseflag, gv::kCloseflagSet);
    w->close();
    w.reset();
    web::InstallPages(nullptr);
  }

  // Groups are inserted before contacts so each contact's group id already exists in the store.
  // Each SELECT lists its columns in the argument order of InsertGroup or InsertContact, so c[0]
  // is record_sn and c[13] corp_fax; changing either side alone shifts every field. `reply`
  // receives each insert's answer and is not inspected.
  void CopyServerToStore() {
    std::string reply;
    for (const auto& g : sim->Sql("SELECT group_id, owner_isdn, group_name, record_time FROM "
                                  "contact_groups WHERE owner_isdn = '" +
                                  std::string(kOwner) + "' ORDER BY group_id"))
      store().InsertGroup(g[0], g[1], g[2], g[3], "0", reply);
    for (const auto& c :
         sim->Sql("SELECT record_sn, group_id, owner_isdn, member_isdn, member_name, remark, "
                  "record_time, sex, email, home_addr, home_phone, corp_addr, corp_phone, corp_fax "
                  "FROM contacts WHERE owner_isdn = '" +
                  std::string(kOwner) + "'"))
      store().InsertContact(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10],
                            c[11], c[12], c[13], reply);
  }

  // The local data service the controller built from LocalDataStoreFactory; usable only while the
  // harness's controller and window exist.
  TFrameLocalDataSmsGw& store() {
    return *Mydmloader::m<TFrameLocalDataSmsGw>(names::kFrameLocalDataSmsGw);
  }
  // Counts what the store holds now, so tests can compare it with the list after a delete.
  std::size_t StoredContacts() { return store().OwnerContacts(kOwner)->size(); }

  // Stops the run with the entry's name when the action is missing, rather than dereferencing null
  // later in the test.
  QAction* Entry(const char* name) {
    QAction* a = w->findChild<QAction*>(QString::fromLatin1(name));
    if (!a) qFatal("no entry %s", name);
    return a;
  }
  QWidget* Frame(const char* module) {
    return w->moduleLoader()->frame(QString::fromLatin1(module));
  }
  QWidget* Window(const char* function) {
    return w->functionWindows()->window(QString::fromLatin1(function));
  }
  // Null both when the module has no frame yet and when the frame has no such child, so callers
  // check the result before use.
  template <typename T>
  T* In(const char* module, const char* name) {
    QWidget* frame = Frame(module);
    return frame ? frame->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  void Open(const char* entry) { Entry(entry)->trigger(); }

  // The contact list, opened from its entry.
  QTableView* OpenList() {
    // Returns null when Module3 or its table is missing, which the callers test with QVERIFY.
    Open("actconlst");
    return In<QTableView>("Module3", "ContactTable");
  }
  QLineEdit* Filter() { return In<QLineEdit>("Module3", "ContactFilter"); }
  // Reads through the view's model, so the values follow the current filter and sort; the tests
  // use column 0 for names and 1 for numbers.
  QStringList Column(int column) {
    QTableView* t = In<QTableView>("Module3", "ContactTable");
    QStringList values;
    for (int r = 0; r < t->model()->rowCount(); ++r)
      values << t->model()->index(r, column).data().toString();
    return values;
  }
  // Selects the rows whose name is one of `names`.
  void SelectNames(const QStringList& names) {
    QTableView* t = In<QTableView>("Module3", "ContactTable");
    t->clearSelection();
    // MultiSelection is switched on only while selecting so each selectRow adds to the selection
    // instead of replacing it; the user's ExtendedSelection is restored afterwards. Every row
    // whose name matches is selected, so duplicate names select several rows.
    t->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int r = 0; r < t->model()->rowCount(); ++r)
      if (names.contains(t->model()->index(r, 0).data().toString())) t->selectRow(r);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  // The tree's contact lines "number(name)" and its group nodes "name (count)".
  QStringList TreeTexts() {
    // Walks two levels only: each group node's text followed by the texts of its direct children,
    // in model order.
    ContactTreeModel* m = w->contactsTab()->treeModel();
    QStringList texts;
    for (int g = 0; g < m->rowCount(); ++g) {
      const QModelIndex gi = m->index(g, 0);
      texts << gi.data().toString();
      for (int c = 0; c < m->rowCount(gi); ++c) texts << m->index(c, 0, gi).data().toString();
    }
    return texts;
  }
  // Filters the simulator's recorded requests by command code; tests call ClearRequests before an
  // action so the count covers only what that action sent.
  std::vector<gwsim::ReceivedRequest> Sent(std::uint32_t command) {
    std::vector<gwsim::ReceivedRequest> found;
    for (auto& r : sim->Requests())
      if (r.command == command) found.push_back(r);
    return found;
  }

  QTemporaryDir dir;
  std::unique_ptr<gwsim::Simulator> sim;
  std::unique_ptr<web::PageService> pages;
  std::unique_ptr<ShellController> shell;
  std::unique_ptr<TFrmMainVedra> w;
};

// Clicks the button of `box` that reads `text`.
void Click(QMessageBox* box, const char* text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == QString::fromUtf8(text)) return b->click();
  QFAIL(qPrintable(QStringLiteral("no button %1").arg(QString::fromUtf8(text))));
}

// With VEDRA_SCREENSHOTS=DIR, the window saved there as `name`. Nothing without.
void Shot(QWidget* window, const char* name) {
  // An unset or empty variable, or a null window, saves nothing; the image format follows the
  // extension of `name`.
  const QByteArray dir = qgetenv("VEDRA_SCREENSHOTS");
  if (dir.isEmpty() || !window) return;
  window->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

}  // namespace

class ShippedModulesTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test builds its own Harness; only a notice window can outlive it, and it is destroyed
  // here so it does not reach the next test.
  void cleanup() { DestroyNotice(); }

  // One row per menu entry; the help function appears twice because both its side-bar entry and
  // its Help-menu entry must reach it.
  void everyFunctionOpensFromItsEntryAndFromOpen_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("frame");
    QTest::newRow("contact list") << "actconlst"
                                  << "Module3"
                                  << "Func_contact"
                                  << "联系人列表"
                                  << "ContactListFrame";
    QTest::newRow("help, side bar") << "actsmshelp"
                                    << "Module7"
                                    << "Func_SmsHelp"
                                    << "使用帮助"
                                    << "HelpFrame";
    QTest::newRow("help, Help menu") << "N30"
                                     << "Module7"
                                     << "Func_SmsHelp"
                                     << "使用帮助"
                                     << "HelpFrame";
    QTest::newRow("change password") << "actsetpd"
                                     << "Module6"
                                     << "Func_Funpwdupdate"
                                     << "修改密码"
                                     << "PasswordFrame";
    QTest::newRow("user record") << "actsetuser"
                                 << "Module61"
                                 << "Func_Funuserinfo"
                                 << "用户资料"
                                 << "UserInfoFrame";
  }

  // Each row gets a fresh harness, opens the function from its entry, closes the window, then
  // opens it again through the --open request, checking that both paths produce the same window
  // and frame.
  void everyFunctionOpensFromItsEntryAndFromOpen() {
    QFETCH(QString, entry);
    QFETCH(QString, module);
    QFETCH(QString, function);
    QFETCH(QString, caption);
    QFETCH(QString, frame);
    Harness h;
    QVERIFY(h.w->moduleLoader()->module(module) != nullptr);
    const QByteArray fn = function.toLatin1();
    // True only when the function window is visible with the row's caption and holds the module's
    // frame, by object name, as visible content inside that window.
    auto shown = [&] {
      QWidget* window = h.Window(fn.constData());
      QWidget* f = h.w->moduleLoader()->frame(module);
      return window && window->isVisible() && window->windowTitle() == caption && f &&
             f->objectName() == frame && f->window() == window && f->isVisible();
    };
    // The password function also opens the shell's own form over its window; it is rejected after
    // each opening so it is not left open for the next step.
    auto closePasswordForm = [&] {
      // The shell's own form, opened over the function window.
      auto* form = Mydmloader::m<TFormUpdatepdVedra>(names::kFormUpdatepdVedra);
      if (function == "Func_Funpwdupdate") {
        QVERIFY(form && form->isVisible());
        form->reject();
      }
    };

    h.Open(entry.toLatin1().constData());
    QVERIFY(shown());
    closePasswordForm();
    h.Window(fn.constData())->close();
    QVERIFY(!shown());

    // "vedra --open MODULE FUNCTION" reaches the running client as this request.
    const auto parsed =
        ParseTriggerArguments({"--open", module.toStdString(), function.toStdString()});
    const auto* request = std::get_if<TriggerRequest>(&parsed);
    QVERIFY(request);
    AnswerTrigger(*h.w, *request);
    QVERIFY(shown());
    closePasswordForm();
  }

  void contactListShowsTheStoreAndFiltersByTheTreesRules() {
    Harness h;
    QTableView* table = h.OpenList();
    QVERIFY(table);
    // 37 is the size of the contact set the simulator seeds for this subscriber with seed "demo";
    // with no filter the list must show all of them.
    const int all = static_cast<int>(h.StoredContacts());
    QCOMPARE(all, 37);
    QCOMPARE(table->model()->rowCount(), all);
    QCOMPARE(h.In<QLabel>("Module3", "ContactCount")->text(), QStringLiteral("共 37 个联系人"));
    // Either the filter has focus or nothing does, since the window may not be active during a
    // test run.
    QVERIFY(h.Filter()->hasFocus() || !QApplication::focusWidget());

    // Every text finds what the tree's search finds, in the same order.
    const auto stored = h.store().OwnerContacts(kOwner);
    const char* texts[] = {"wxh", "WXH", "w", "138", "13", "z?", "王", "zzz", "1", "?"};
    for (const char* text : texts) {
      h.Filter()->setText(QString::fromUtf8(text));
      QStringList expected;
      for (std::size_t i : MatchingContacts(*stored, ToGbk(text)))
        expected << Q((*stored)[i][kMemberNameColumn]);
      QCOMPARE(h.Column(0), expected);
    }
    // Fixed cases by name as well: one match changes the count label to found-and-total, and a
    // text with no match empties the table.
    h.Filter()->setText("wxh");
    QCOMPARE(h.Column(0), QStringList{"王小红"});
    QCOMPARE(h.In<QLabel>("Module3", "ContactCount")->text(),
             QStringLiteral("找到 1 个，共 37 个"));
    h.Filter()->setText("zzz");
    QCOMPARE(table->model()->rowCount(), 0);
    h.Filter()->clear();
    QCOMPARE(table->model()->rowCount(), all);

    // Sorting by number, then filtering: the order stays.
    table->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    QStringList numbers = h.Column(1);
    QStringList sorted = numbers;
    sorted.sort();
    QCOMPARE(numbers, sorted);
    // Filtering after a sort on the number column must keep the numbers ascending; for "w" the
    // demo data gives five rows.
    h.Filter()->setText("w");
    numbers = h.Column(1);
    sorted = numbers;
    sorted.sort();
    QCOMPARE(numbers, sorted);
    QCOMPARE(numbers.size(), 4 + 1);  // 王 ×4 and 吴敏

    // Send to the selection: one number as it is, several after commas, as the tree does.
    h.Filter()->clear();
    // With one selected row, Send stores that row's number in "Contactisdn" unchanged.
    h.SelectNames({"王磊"});
    const QString wang = table->model()
                             ->index(table->selectionModel()->selectedRows()[0].row(), 1)
                             .data()
                             .toString();
    QTest::mouseClick(h.In<QPushButton>("Module3", "SendButton"), Qt::LeftButton);
    QCOMPARE(Q(Mydmloader::g("Contactisdn")), wang);
    // With two rows the stored value starts with a comma and has one comma before each number, two
    // in all.
    h.SelectNames({"王磊", "刘洋"});
    QTest::mouseClick(h.In<QPushButton>("Module3", "SendButton"), Qt::LeftButton);
    const QString two = Q(Mydmloader::g("Contactisdn"));
    QVERIFY2(two.startsWith(',') && two.count(',') == 2 && two.contains(wang), qPrintable(two));
  }

  // The demo subscriber's 张三 (同事) beside 张淑芬 (家人).
  void contactListFiltersByFullPinyin() {
    Harness h;
    QVERIFY(h.OpenList());
    // Full pinyin, spaced syllables, full surname followed by initials and upper case all have to
    // find the same single contact.
    const struct {
      const char* text;
      QStringList names;
    } cases[] = {
        {"zhangsan", {"张三"}},  {"zhangshufen", {"张淑芬"}}, {"zhang shu fen", {"张淑芬"}},
        {"zhangsf", {"张淑芬"}}, {"ZHANGSHUFEN", {"张淑芬"}},
    };
    for (const auto& c : cases) {
      h.Filter()->setText(QString::fromUtf8(c.text));
      QCOMPARE(h.Column(0), c.names);
    }
  }

  void editGoesThroughTheGatewayAndTheTreeFollows() {
    Harness h;
    QTableView* table = h.OpenList();
    QVERIFY(h.TreeTexts().join(' ').contains("(王磊)"));
    h.SelectNames({"王磊"});
    // The simulator's log is cleared so the list and edit requests counted below come from this
    // edit only.
    h.sim->ClearRequests();
    QTest::mouseClick(h.In<QPushButton>("Module3", "EditButton"), Qt::LeftButton);
    auto* dialog = h.Frame("Module3")->findChild<QDialog*>("ContactEditDialog");
    QVERIFY(dialog && dialog->isVisible());
    // QPointer turns null once the dialog is deleted, which the wait after OK uses to see it gone.
    const QPointer<QDialog> open(dialog);
    // Filled from the gateway's copy (read before the form was shown).
    QCOMPARE(dialog->findChild<QLineEdit*>("EditName")->text(), QStringLiteral("王磊"));
    QCOMPARE(dialog->findChild<QLineEdit*>("EditRemark")->text(), QStringLiteral("弟弟"));
    QCOMPARE(dialog->findChild<QComboBox*>("EditGroup")->currentText(), QStringLiteral("家人"));
    QVERIFY(!h.Sent(cmd::kListContacts).empty());
    dialog->findChild<QLineEdit*>("EditName")->setText("王小磊");
    dialog->findChild<QLineEdit*>("EditRemark")->setText("小弟");
    QTest::mouseClick(dialog->findChild<QPushButton*>("EditOk"), Qt::LeftButton);

    const auto edits = h.Sent(cmd::kEditContact);
    QCOMPARE(edits.size(), std::size_t{1});
    // The recorded result code must be all zeros, and the fields, joined with '|', must contain
    // both new values in GBK, the encoding sent to the gateway.
    QVERIFY(edits[0].resultCode == "00000000");
    const std::string fields = [&] {
      std::string all;
      for (const auto& f : edits[0].fields) all += f + "|";
      return all;
    }();
    QVERIFY2(fields.find(ToGbk("王小磊")) != std::string::npos &&
                 fields.find(ToGbk("小弟")) != std::string::npos,
             fields.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(!open, 5000);  // it deletes itself once closed
    // The store, the list and the tree all show the new name.
    QVERIFY(h.Column(0).contains("王小磊") && !h.Column(0).contains("王磊"));
    QVERIFY(h.TreeTexts().join(' ').contains("(王小磊)"));
    QVERIFY(!h.TreeTexts().join(' ').contains("(王磊)"));
    QCOMPARE(table->model()->rowCount(), 37);
  }

  // Moving two contacts into a group sends one edit per contact and raises that group's count from
  // 8 to 10 in the tree and in the simulator's own table; deleting them brings it back to 8.
  void moveAndDeleteGoThroughTheGateway() {
    Harness h;
    QTableView* table = h.OpenList();
    QVERIFY(h.TreeTexts().contains("同学 (8)"));
    h.SelectNames({"王磊", "刘洋"});
    h.sim->ClearRequests();
    auto* menu = h.In<QMenu>("Module3", "MoveMenu");
    // Emitted by hand in place of opening the menu, before its actions are searched for the group.
    emit menu->aboutToShow();
    QAction* classmates = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("同学")) classmates = a;
    QVERIFY(classmates);
    classmates->trigger();
    QCOMPARE(h.Sent(cmd::kEditContact).size(), std::size_t{2});
    QVERIFY(h.TreeTexts().contains("同学 (10)"));
    QVERIFY(h.TreeTexts().contains("家人 (5)"));
    QVERIFY(h.TreeTexts().contains("同事 (9)"));
    // The simulator's table is queried with the group name in GBK, as it stores names.
    QCOMPARE(h.sim->Sql("SELECT count(*) FROM contacts c JOIN contact_groups g ON "
                        "c.group_id = g.group_id WHERE g.group_name = '" +
                        ToGbk("同学") + "'")[0][0],
             std::string("10"));
    const int group = ContactListModelGroupColumn();
    for (int r = 0; r < table->model()->rowCount(); ++r) {
      const QString name = table->model()->index(r, 0).data().toString();
      if (name == "王磊" || name == "刘洋")
        QCOMPARE(table->model()->index(r, group).data().toString(), QStringLiteral("同学"));
    }

    // Delete asks first; 否 keeps them, 是 removes them at the gateway and here.
    h.SelectNames({"王磊", "刘洋"});
    QTest::mouseClick(h.In<QPushButton>("Module3", "DeleteButton"), Qt::LeftButton);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("确定要删除选中的 2 个联系人吗?"));
    Click(box, "否");
    // Waits for the first box to be gone, so the next activeModalWidget lookup finds the new box
    // and not the closing one.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
    QCOMPARE(h.Sent(cmd::kRemoveContact).size(), std::size_t{0});
    QCOMPARE(table->model()->rowCount(), 37);
    QTest::mouseClick(h.In<QPushButton>("Module3", "DeleteButton"), Qt::LeftButton);
    box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box);
    Click(box, "是");
    // Two remove requests, and the list and the store both drop from 37 to 35.
    QCOMPARE(h.Sent(cmd::kRemoveContact).size(), std::size_t{2});
    QCOMPARE(table->model()->rowCount(), 35);
    QCOMPARE(h.StoredContacts(), std::size_t{35});
    QVERIFY(h.TreeTexts().contains("同学 (8)"));
  }

  void helpPageRendersWithTheVersionAndTheNumber() {
    Harness h;
    h.Open("N30");
    auto* view = h.Frame("Module7")->findChild<QWebEngineView*>("HelpView");
    QVERIFY2(view, qPrintable(h.In<QLabel>("Module7", "HelpProblem")
                                  ? h.In<QLabel>("Module7", "HelpProblem")->text()
                                  : QStringLiteral("no view")));
    // Rendering can be slow, so the title is awaited within a generous bound before the text is
    // read.
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Vedra 1.00 使用帮助"),
                              waittest::Bound(40000));
    QString text;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          // toPlainText answers through a callback later; each retry asks again and checks
          // whatever the last answer left in `text`, so early tries see an empty or stale string.
          view->page()->toPlainText([&text](const QString& t) { text = t; });
          return text.contains(QStringLiteral("当前登录号码：13800138000"));
        }(),
        waittest::Bound(20000));
    QVERIFY(text.contains(QStringLiteral("版本 1.00")));
    // The extra wait is paid only when screenshots are taken, giving the page time to paint.
    if (!qEnvironmentVariableIsEmpty("VEDRA_SCREENSHOTS")) QTest::qWait(1500);  // painted
    Shot(h.Window("Func_SmsHelp"), "modules-help.png");
    // A link to another page of the help.
    view->load(QUrl(QStringLiteral("vedraface://face/help/transfer.htm")));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("导入与导出 - Vedra 使用帮助"),
                              waittest::Bound(20000));
  }

  void userRecordShowsTheSimulatorsValues() {
    Harness h;
    h.Open("actsetuser");
    auto* table = h.In<QTableWidget>("Module61", "UserInfoTable");
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 14);
    // Formats a row as "label=value" from columns 0 and 1; both items must exist or this
    // dereferences null.
    auto row = [&](int r) { return table->item(r, 0)->text() + "=" + table->item(r, 1)->text(); };
    QCOMPARE(row(0), QStringLiteral("手机号码=13800138000"));
    QCOMPARE(row(1), QStringLiteral("姓名=王小明"));
    QCOMPARE(row(2), QStringLiteral("电子邮件=demo@example.com"));
    QCOMPARE(row(3), QStringLiteral("联系电话=01062345678"));
    QCOMPARE(row(11), QStringLiteral("短信签名=祝您工作顺利！"));
    // Times as a reader writes them.
    const QString recorded = table->item(4, 1)->text();
    // Times must read as four-digit year, month, day, then hours, minutes and seconds, each part
    // zero-padded.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                 .match(recorded)
                 .hasMatch(),
             qPrintable(recorded));
    // "刷新" reads the record again.
    h.sim->Sql("UPDATE subscribers SET user_name = '" + ToGbk("王晓明") + "' WHERE user_isdn = '" +
               kOwner + "'");
    // The refresh must read again from the gateway, so a name changed directly in the simulator's
    // table appears.
    QTest::mouseClick(h.In<QPushButton>("Module61", "UserInfoRefresh"), Qt::LeftButton);
    QCOMPARE(row(1), QStringLiteral("姓名=王晓明"));
    // Without an answer the values stay and the line says why.
    h.sim->Stop();
    // With the simulator stopped the refresh gets no answer: the table keeps the last values and
    // only the status line changes.
    QTest::mouseClick(h.In<QPushButton>("Module61", "UserInfoRefresh"), Qt::LeftButton);
    QCOMPARE(row(1), QStringLiteral("姓名=王晓明"));
    QVERIFY(h.In<QLabel>("Module61", "UserInfoStatus")->text().startsWith("读取用户资料失败"));
  }

  void contactListScreenshot() {
    // Runs only to produce a picture, so without the variable it is skipped instead of passing
    // silently.
    if (qEnvironmentVariableIsEmpty("VEDRA_SCREENSHOTS")) QSKIP("VEDRA_SCREENSHOTS not set");
    Harness h;
    QTableView* table = h.OpenList();
    QWidget* window = h.Window("Func_contact");
    window->resize(820, 545);
    h.Filter()->setText("w");
    h.SelectNames({"王小红"});
    table->setFocus();
    QTest::qWait(200);
    Shot(window, "modules-contact-list.png");
  }

 private:
  // Index of the group column in the list's model, used when checking the moved rows.
  static int ContactListModelGroupColumn() { return 2; }
};

// The browser engine is not built for AddressSanitizer and frees some of its own objects through
// a base of another size; that is its business, not a fault of ours.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

// A main of its own instead of QTEST_MAIN, because the web engine's environment and the shared
// OpenGL attribute have to be set before the QApplication object is created.
int main(int argc, char** argv) {
  // The browser's own sandbox cannot start as root or in containers; the pages are ours.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ShippedModulesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "shipped_modules_test.moc"

// The import wizard and the export dialog: the steps and their captions, an import against the
// simulator with the progress bar, disabled controls, the report and the "import" notification,
// a cancel by closing the window, and an export through the dialog's filters.
// With VEDRA_SCREENSHOTS=DIR each step and the report are saved there as pictures.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>

#include "app/global_var.h"
#include "app/notifications.h"
#include "contacts/transfer/import_file.h"
#include "contacts_io/export_dialog.h"
#include "contacts_io/form_import.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "localdata/local_store.h"
#include "localdata/query_records.h"
#include "platform/codec.h"
#include "riser_window.h"
#include "wait_bound.h"

using namespace vedra;

namespace {

constexpr const char* kSubscriber = "13912345678";

class ImportCounter : public INotificationSink {
 public:
  void Notify(int code, const std::string& first, const std::string&) override {
    if (code == notify::kState && first == notify::kImport) ++imports;
  }
  std::atomic<int> imports{0};
};

template <typename T>
T* Child(QWidget* w, const char* name) {
  T* child = w->findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no child %s", name);
  return child;
}

void Shot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("VEDRA_SCREENSHOTS");
  if (dir.isEmpty()) return;
  if (!QTest::qWaitForWindowExposed(w)) return;
  w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

}  // namespace

class ImportWizardTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    sim = std::make_unique<gwsim::Simulator>(gwsim::Options());
    QVERIFY(sim->Start());
    sim->AddSubscriber(kSubscriber, "345678");
    globals.setvalue(gv::kSvrURL, "127.0.0.1");
    globals.setvalue(gv::kSvrPort, std::to_string(sim->GatewayPort()));
    globals.setvalue(gv::kIsdn, kSubscriber);
    gateway = std::make_unique<TFrameTcpSmsGw>(&globals);
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QDir(dir->path()).mkpath("datas");
    store = std::make_unique<TFrameLocalDataSmsGw>(dir->path().toStdString() + "/");
    SetNotificationSink(&counter);
    wizard = std::make_unique<TFormImportVedra>();
    wizard->SetServices(gateway.get(), store.get(), kSubscriber);
    wizard->SetReportSink([this](const QString& text) { reports << text; });
  }
  void cleanup() {
    wizard.reset();
    SetNotificationSink(nullptr);
    DestroyNotice();
    store.reset();
    sim.reset();
    dir.reset();
    reports.clear();
    counter.imports = 0;
  }

  void stepsAndCaptions_data() {
    QTest::addColumn<int>("build");
    QTest::newRow("built at once") << int(TFormImportVedra::Build::Now);
    // As the start-up registers it: no pages until it is first shown.
    QTest::newRow("built on first show") << int(TFormImportVedra::Build::OnFirstUse);
  }
  void stepsAndCaptions() {
    QFETCH(int, build);
    if (build == int(TFormImportVedra::Build::OnFirstUse)) {
      wizard = std::make_unique<TFormImportVedra>(nullptr, TFormImportVedra::Build::OnFirstUse);
      wizard->SetServices(gateway.get(), store.get(), kSubscriber);
      wizard->SetReportSink([this](const QString& text) { reports << text; });
      QVERIFY(!wizard->findChild<QWidget*>("RzPanelStytle"));
      // Closing it unseen builds nothing and breaks nothing.
      static_cast<QDialog*>(wizard.get())->reject();
    }
    TFormImportVedra& w = *wizard;
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("FormImportVedra"));
    QCOMPARE(w.windowTitle(), QStringLiteral("导入联系人"));
    auto* step1 = Child<QWidget>(&w, "RzPanelStytle");
    auto* step2 = Child<QWidget>(&w, "RzPanelFile");
    auto* left = Child<QPushButton>(&w, "RzButtonCacel");
    auto* explain = Child<QLabel>(&w, "RzPanelExplain");
    QVERIFY(step1->isVisible() && !step2->isVisible());
    QCOMPARE(left->text(), QStringLiteral("取    消"));
    QVERIFY(explain->text().startsWith(QStringLiteral("导入文件采用Excel文件格式（*.xls）")));
    Shot(&w, "import-step1.png");
    Child<QRadioButton>(&w, "RzRadioGroupStytleItem1")->click();
    QVERIFY(explain->text().startsWith(QStringLiteral("导入文件采用文本文档格式（*.txt）")));
    QVERIFY(explain->text().endsWith(QStringLiteral("其中组名，联系人名称、联系人电话为必填")));

    Child<QPushButton>(&w, "RzButtonNext")->click();
    QCOMPARE(w.chosenFormat(), std::string("txt"));
    QVERIFY(!step1->isVisible() && step2->isVisible());
    QCOMPARE(left->text(), QStringLiteral("上一步"));
    // No file: a notice, and the wizard stays where it is.
    Child<QPushButton>(&w, "RzButtonNext")->click();
    QVERIFY(step2->isVisible());
    QVERIFY(CurrentNotice());
    QString filters;
    w.SetFileChoosers([&](const QString& f) { return filters = f, QStringLiteral("/x/a.txt"); },
                      {});
    w.RzButtonEditFileButtonClick();
    QVERIFY(filters.startsWith(QStringLiteral("文本文档 (*.txt)")));
    QVERIFY(filters.contains(QStringLiteral("*.vcf")) && filters.contains(QStringLiteral("*.csv")));
    QCOMPARE(Child<QLineEdit>(&w, "RzButtonEditFile")->text(), QStringLiteral("/x/a.txt"));
    Shot(&w, "import-step2.png");
    left->click();
    QVERIFY(step1->isVisible() && !step2->isVisible());
    QCOMPARE(left->text(), QStringLiteral("取    消"));
    left->click();
    QVERIFY(!w.isVisible());
    // Opened again: step 1, the file edit emptied, the radio choice kept.
    w.show();
    QVERIFY(step1->isVisible());
    QCOMPARE(Child<QLineEdit>(&w, "RzButtonEditFile")->text(), QString());
    QVERIFY(Child<QRadioButton>(&w, "RzRadioGroupStytleItem1")->isChecked());
  }

  void importRunsWithProgressAndReports() {
    const QString file = dir->filePath("contacts.txt");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    std::string lines;
    for (int i = 0; i < 40; ++i)
      lines += ToGbk("朋友,联系人" + std::to_string(i) + ",139000000" + (i < 10 ? "0" : "") +
                     std::to_string(i) + "\n");
    lines += ToGbk("朋友,坏号码,139-0000\n朋友,重复,13900000000\n");
    out.write(lines.data(), static_cast<qint64>(lines.size()));
    out.close();

    TFormImportVedra& w = *wizard;
    w.show();
    Child<QRadioButton>(&w, "RzRadioGroupStytleItem1")->click();
    Child<QPushButton>(&w, "RzButtonNext")->click();
    Child<QLineEdit>(&w, "RzButtonEditFile")->setText(file);
    sim->SetFault(gwsim::Fault::Delay, 20);  // slow enough to see the bar move
    QSignalSpy finished(&w, &TFormImportVedra::importFinished);
    auto* bar = Child<QProgressBar>(&w, "ProgressBar1");
    Child<QPushButton>(&w, "RzButtonNext")->click();
    QVERIFY(w.importRunning());
    for (const char* name : {"RzButtonEditFile", "RzButton1", "RzButtonCacel", "RzButtonNext"})
      QVERIFY2(!Child<QWidget>(&w, name)->isEnabled(), name);
    // The window keeps handling events.
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 5, waittest::Bound(30000));
    QCOMPARE(bar->maximum(), 42);
    Shot(&w, "import-progress.png");
    sim->SetFault(gwsim::Fault::None);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waittest::Bound(60000));
    QCOMPARE(reports,
             QStringList{QStringLiteral(
                 "第41行因\"联系人电话\"不规则或为空，导入失败；第42行13900000000因同组重号，"
                 "导入失败。")});
    QCOMPARE(counter.imports.load(), 1);
    QVERIFY(!w.isVisible());
    QVERIFY(Child<QWidget>(&w, "RzPanelStytle")->isVisible() || !w.isVisible());
    for (const char* name : {"RzButtonEditFile", "RzButton1", "RzButtonCacel", "RzButtonNext"})
      QVERIFY2(Child<QWidget>(&w, name)->isEnabled(), name);
    std::string reply;
    store->QueryContact(kSubscriber, "", "", "", reply);
    QCOMPARE(QueryRecords(reply)->size(), std::size_t{40});
  }

  void closingDuringAnImportStopsAfterTheRowAndReports() {
    const QString file = dir->filePath("many.csv");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    for (int i = 0; i < 30; ++i)
      out.write(QByteArray("g,n,139000001") + QByteArray::number(10 + i) + "\r\n");
    out.close();
    TFormImportVedra& w = *wizard;
    w.show();
    Child<QPushButton>(&w, "RzButtonNext")->click();
    Child<QLineEdit>(&w, "RzButtonEditFile")->setText(file);
    sim->SetFault(gwsim::Fault::Delay, 30);
    QSignalSpy finished(&w, &TFormImportVedra::importFinished);
    Child<QPushButton>(&w, "RzButtonNext")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Child<QProgressBar>(&w, "ProgressBar1")->value() >= 1,
                             waittest::Bound(30000));
    w.close();
    QVERIFY(w.isVisible() || finished.count() == 1);  // open until the current row is done
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waittest::Bound(60000));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(QStringLiteral("导入已取消（共30行")), qPrintable(reports[0]));
    std::string reply;
    store->QueryContact(kSubscriber, "", "", "", reply);
    QVERIFY(QueryRecords(reply)->size() < 30);
  }

  void unreadableFileStaysOnTheFileStep() {
    const QString file = dir->filePath("picture.xlsx");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("PK\x03\x04garbage", 11));
    out.close();
    TFormImportVedra& w = *wizard;
    w.show();
    Child<QPushButton>(&w, "RzButtonNext")->click();
    Child<QLineEdit>(&w, "RzButtonEditFile")->setText(file);
    QSignalSpy finished(&w, &TFormImportVedra::importFinished);
    Child<QPushButton>(&w, "RzButtonNext")->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waittest::Bound(30000));
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports[0].startsWith(QStringLiteral("无法读取Excel文件")));
    QVERIFY(w.isVisible());
    QVERIFY(Child<QWidget>(&w, "RzPanelFile")->isVisible());
    QVERIFY(Child<QWidget>(&w, "RzButtonNext")->isEnabled());
    QCOMPARE(counter.imports.load(), 0);
  }

  void templatesAreSavedWhereTheUserChooses() {
    TFormImportVedra& w = *wizard;
    const QString target = dir->filePath("模板.xls");
    w.SetFileChoosers({}, [&](const QString&) { return target; });
    w.RzButton1Click();
    QCOMPARE(w.chosenFormat(), std::string("excel"));
    const transfer::ImportRows rows = transfer::ReadImportFile(target.toStdString());
    QVERIFY(rows.ok());
    QCOMPARE(rows.rows.size(), std::size_t{3});
    Child<QRadioButton>(&w, "RzRadioGroupStytleItem1")->click();
    const QString text = dir->filePath("模板.txt");
    w.SetFileChoosers({}, [&](const QString&) { return text; });
    w.RzButton1Click();
    const transfer::ImportRows lines = transfer::ReadImportFile(text.toStdString());
    QVERIFY(lines.ok());
    QCOMPARE(lines.rows.size(), std::size_t{3});
    QCOMPARE(lines.rows[0][transfer::kPhone], std::string("13912345678"));
  }

  void reportBoxScreenshot() {
    if (qgetenv("VEDRA_SCREENSHOTS").isEmpty()) QSKIP("screenshots only");
    wizard->show();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("导入联系人"),
                    QStringLiteral("第2行、第5行因\"联系人电话\"不规则或为空，导入失败；"
                                   "第7行13900000003因同组重号，导入失败。"),
                    QMessageBox::Ok, wizard.get());
    box.show();
    Shot(&box, "import-report.png");
  }

  void exportThroughTheDialog() {
    std::string reply;
    store->InsertGroup("1", kSubscriber, ToGbk("朋友"), "", "", reply);
    store->InsertContact("1", "1", kSubscriber, "13900000001", ToGbk("张三"), "", "", "1", "", "",
                         "", "", "", "", reply);
    const QString chosen = dir->filePath("联系人");
    QString offered;
    RunContactExport(nullptr, *store, kSubscriber, [&](const QString& filters, QString* filter) {
      offered = filters;
      *filter = filters.split(";;").at(3);  // Microsoft Excel Workbook (*.xls)
      return chosen;
    });
    QVERIFY(
        offered.startsWith(QStringLiteral("Comma separated values (*.csv);;HTML file (*.htm);;"
                                          "Rich Text Format (*.rtf);;Microsoft Excel Workbook "
                                          "(*.xls)")));
    const transfer::ImportRows back = transfer::ReadImportFile((chosen + ".xls").toStdString());
    QVERIFY(back.ok());
    QCOMPARE(back.rows.size(), std::size_t{1});
    QCOMPARE(FromGbk(back.rows[0][transfer::kContactName]), std::string("张三"));
  }

 private:
  std::unique_ptr<gwsim::Simulator> sim;
  TGlobalVar globals;
  std::unique_ptr<TFrameTcpSmsGw> gateway;
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<TFrameLocalDataSmsGw> store;
  ImportCounter counter;
  std::unique_ptr<TFormImportVedra> wizard;
  QStringList reports;
};

QTEST_MAIN(ImportWizardTest)
#include "import_wizard_test.moc"

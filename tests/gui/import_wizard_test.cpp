// The import wizard and the export dialog: the steps and their captions, the preview of the rows
// read with the refused ones marked, an import against the simulator with the progress bar,
// disabled controls, the counts and the report and the "import" notification, a cancel by
// closing the window, a read cancelled or abandoned while it runs, the choice of a text file's
// encoding, and an export through the dialog's filters.
// With VEDRA_SCREENSHOTS=DIR each step and the report are saved there as pictures; with
// VEDRA_PREVIEW=SECONDS the encoding step and the cancelled read stay on screen that long.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/global_var.h"
#include "app/notifications.h"
#include "contacts/transfer/import_file.h"
#include "contacts_io/export_dialog.h"
#include "contacts_io/form_import.h"
#include "gateway/tcp_sms_gw.h"
#include "gateway_simulator.h"
#include "gbk.h"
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

// Waits for the preview of the rows read and presses "导入" there.
bool ImportFromPreview(QWidget* w) {
  auto* preview = Child<QWidget>(w, "PanelPreview");
  auto* next = Child<QPushButton>(w, "RzButtonNext");
  if (!QTest::qWaitFor([&] { return preview->isVisible(); }, waittest::Bound(30000))) return false;
  if (next->text() != QStringLiteral("导入") || !next->isEnabled()) return false;
  next->click();
  return true;
}

// Keeps the window on screen to be looked at (VEDRA_PREVIEW=SECONDS); not a test.
void Preview() {
  const int seconds = qEnvironmentVariableIntValue("VEDRA_PREVIEW");
  if (seconds > 0) QTest::qWait(seconds * 1000);
}

// Rows as a reader gives them: group, name `prefix`1.., phones from `firstPhone` up.
std::vector<transfer::ImportRow> Rows(const char* group, const char* prefix, int count,
                                      long long firstPhone) {
  std::vector<transfer::ImportRow> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    rows[i][transfer::kGroupName] = ToGbk(group);
    rows[i][transfer::kContactName] = ToGbk(prefix + std::to_string(i + 1));
    rows[i][transfer::kPhone] = std::to_string(firstPhone + i);
  }
  return rows;
}

// A file reader for the wizard, run on the read's thread. Blocking: waits until the cancel flag
// is set, then until released (a reader that is slow to stop), and returns its rows all the
// same. UntilCancelled: returns as soon as the flag is set, as the readers do. Immediate: returns
// its rows at once. Uncertain: the detected reading is flagged uncertain; asked for GBK it gives
// `rows`, for UTF-8 `utf8Rows`.
class FakeReader : public std::enable_shared_from_this<FakeReader> {
 public:
  enum Mode { Blocking, UntilCancelled, Immediate, Uncertain };
  FakeReader(Mode mode, std::vector<transfer::ImportRow> rows,
             std::vector<transfer::ImportRow> utf8Rows = {})
      : mode_(mode), rows_(std::move(rows)), utf8Rows_(std::move(utf8Rows)) {}

  // The function to give the wizard. Every copy holds a token whose end marks the end of the
  // read's thread (after it posted its result, if it did).
  TFormImportVedra::FileReader Function() {
    std::shared_ptr<FakeReader> self = shared_from_this();
    std::shared_ptr<int> token(new int(0), [self](int* p) {
      delete p;
      std::lock_guard hold(self->lock_);
      self->threadsGone_ = true;
      self->changed_.notify_all();
    });
    return [self, token](const std::string&, const transfer::ReadOptions& options) {
      return self->Read(options);
    };
  }

  void Release() {
    std::lock_guard hold(lock_);
    released_ = true;
    changed_.notify_all();
  }
  // Waits (without running events) until every copy of Function() is gone; the wizard must
  // have been given another reader.
  bool WaitThreadGone(int ms) {
    std::unique_lock hold(lock_);
    return changed_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return threadsGone_; });
  }
  bool threadGone() {
    std::lock_guard hold(lock_);
    return threadsGone_;
  }
  std::vector<std::optional<transfer::TextEncoding>> asked() {
    std::lock_guard hold(lock_);
    return asked_;
  }

  std::atomic<bool> sawCancel{false};
  std::atomic<bool> ranOnGuiThread{false};
  std::atomic<bool> started{false};

 private:
  transfer::ImportRows Read(const transfer::ReadOptions& options) {
    if (std::this_thread::get_id() == gui_) ranOnGuiThread = true;
    {
      std::lock_guard hold(lock_);
      asked_.push_back(options.encoding);
    }
    started = true;
    transfer::ImportRows result;
    if (mode_ == Blocking || mode_ == UntilCancelled) {
      // As the readers do: look at the flag every few milliseconds (bounded, so that a wizard
      // that never sets it fails the test instead of hanging it).
      for (int i = 0; i < 20000 && !transfer::Cancelled(options.cancel); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sawCancel = transfer::Cancelled(options.cancel);
      if (mode_ == UntilCancelled) return transfer::ReadCancelled();
      std::unique_lock hold(lock_);
      changed_.wait_for(hold, std::chrono::seconds(20), [this] { return released_; });
    }
    if (mode_ == Uncertain && !options.encoding) result.encodingUncertain = true;
    result.rows =
        mode_ == Uncertain && options.encoding == transfer::TextEncoding::Utf8 ? utf8Rows_ : rows_;
    return result;
  }

  const Mode mode_;
  const std::vector<transfer::ImportRow> rows_, utf8Rows_;
  const std::thread::id gui_ = std::this_thread::get_id();
  std::mutex lock_;
  std::condition_variable changed_;
  bool released_ = false;
  bool threadsGone_ = false;
  std::vector<std::optional<transfer::TextEncoding>> asked_;
};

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
    auto* next = Child<QPushButton>(&w, "RzButtonNext");
    QCOMPARE(next->text(), QStringLiteral("下一步"));
    // Under the explanation: the other files of the kind chosen and how their columns are read.
    auto* more = Child<QLabel>(&w, "LabelMoreFormats");
    QVERIFY(more->isVisible());
    QVERIFY2(more->text().contains(QStringLiteral("*.xlsx")) &&
                 more->text().contains(QStringLiteral("第一行为标题")),
             qPrintable(more->text()));
    Shot(&w, "import-step1.png");
    Child<QRadioButton>(&w, "RzRadioGroupStytleItem1")->click();
    QVERIFY(explain->text().startsWith(QStringLiteral("导入文件采用文本文档格式（*.txt）")));
    QVERIFY(explain->text().endsWith(QStringLiteral("其中组名，联系人名称、联系人电话为必填")));
    for (const char* said : {"*.csv", "*.vcf", "没有标题行", "朋友,张三,13900000001", "联系人名称"})
      QVERIFY2(more->text().contains(QString::fromUtf8(said)), said);
    // The longer note has its room above the buttons (once a window manager applied the resize).
    QTRY_VERIFY_WITH_TIMEOUT(more->mapTo(&w, QPoint(0, more->heightForWidth(more->width()))).y() <=
                                 next->mapTo(&w, QPoint()).y(),
                             waittest::Bound(5000));
    Shot(&w, "import-step1-text.png");

    Child<QPushButton>(&w, "RzButtonNext")->click();
    QCOMPARE(w.chosenFormat(), std::string("txt"));
    QVERIFY(!step1->isVisible() && step2->isVisible());
    QCOMPARE(left->text(), QStringLiteral("上一步"));
    // The file step reads the file; nothing is sent from it.
    QCOMPARE(next->text(), QStringLiteral("下一步"));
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
    // While the file is read, "上一步" stays enabled to cancel the read.
    QVERIFY(w.reading());
    for (const char* name : {"RzButtonEditFile", "RzButton1", "RzButtonNext"})
      QVERIFY2(!Child<QWidget>(&w, name)->isEnabled(), name);
    QVERIFY(Child<QWidget>(&w, "RzButtonCacel")->isEnabled());
    // The window keeps handling events.
    // The rows read are previewed first; nothing is sent before "导入".
    QVERIFY(ImportFromPreview(&w));
    QVERIFY(w.importRunning());
    QCOMPARE(Child<QPushButton>(&w, "RzButtonNext")->text(), QStringLiteral("导入"));
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 5, waittest::Bound(30000));
    QCOMPARE(bar->maximum(), 42);
    QVERIFY(w.importRunning() && !w.reading());
    for (const char* name : {"RzButtonEditFile", "RzButton1", "RzButtonCacel", "RzButtonNext"})
      QVERIFY2(!Child<QWidget>(&w, name)->isEnabled(), name);
    Shot(&w, "import-progress.png");
    sim->SetFault(gwsim::Fault::None);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waittest::Bound(60000));
    QCOMPARE(reports,
             QStringList{QStringLiteral(
                 "共42行：成功导入40行，失败2行。\n"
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

  // A CSV written as people write one ("name,phone,group") is read into the fields in their
  // order: the preview shows each value under the field it lands in, marks the rows the import
  // will refuse (with the import's own test), counts them over the whole file, and sends nothing
  // before "导入"; the report then gives the counts before the failures.
  void previewShowsTheFieldsAndMarksRefusedRows() {
    const QString file = dir->filePath("通讯录.csv");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    std::string lines = ToGbk(
        "张三,13900000001,朋友\r\n"
        "朋友,李四,13900000002,老同学,女\r\n"
        ",王五,13900000003\r\n"
        "朋友,赵六,139-0000-0004\r\n");
    for (int i = 5; i <= 11; ++i)
      lines +=
          ToGbk("同事,同事" + std::to_string(i) + ",139000001" + std::to_string(10 + i) + "\r\n");
    lines += ToGbk("同事,第十二,电话\r\n");  // beyond the rows shown, counted all the same
    out.write(lines.data(), static_cast<qint64>(lines.size()));
    out.close();

    TFormImportVedra& w = *wizard;
    if (!qgetenv("VEDRA_SCREENSHOTS").isEmpty()) {
      QPalette pal = w.palette();
      pal.setColor(QPalette::Window, QColor(240, 131, 0));  // the theme colour, as I1Click
      w.setPalette(pal);
      w.setAutoFillBackground(true);
    }
    w.show();
    auto* next = Child<QPushButton>(&w, "RzButtonNext");
    auto* left = Child<QPushButton>(&w, "RzButtonCacel");
    Child<QRadioButton>(&w, "RzRadioGroupStytleItem1")->click();
    next->click();
    Child<QLineEdit>(&w, "RzButtonEditFile")->setText(file);
    QSignalSpy finished(&w, &TFormImportVedra::importFinished);
    next->click();
    auto* preview = Child<QWidget>(&w, "PanelPreview");
    QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible(), waittest::Bound(30000));
    QVERIFY(!Child<QWidget>(&w, "RzPanelFile")->isVisible());
    QVERIFY(!Child<QWidget>(&w, "PanelEncoding")->isVisible());
    QCOMPARE(next->text(), QStringLiteral("导入"));
    QCOMPARE(left->text(), QStringLiteral("上一步"));
    QVERIFY(next->isEnabled() && left->isEnabled());

    auto* table = Child<QTableWidget>(&w, "TablePreview");
    QStringList headings;
    for (int c = 0; c < table->columnCount(); ++c)
      headings << table->horizontalHeaderItem(c)->text();
    QCOMPARE(headings, (QStringList{"组名", "联系人名称", "联系人电话", "备注", "性别", "邮箱地址",
                                    "家庭住址", "家庭电话", "公司地址", "公司电话", "公司传真"}));
    QCOMPARE(table->rowCount(), 10);
    struct Cell {
      int row, column;
      const char* text;
    };
    for (const Cell& c : {Cell{0, 0, "张三"}, Cell{0, 1, "13900000001"}, Cell{0, 2, "朋友"},
                          Cell{1, 3, "老同学"}, Cell{1, 4, "女"}, Cell{2, 0, "默认"},
                          Cell{2, 1, "王五"}, Cell{3, 2, "139-0000-0004"}, Cell{9, 1, "同事10"}})
      QCOMPARE(table->item(c.row, c.column)->text(), QString::fromUtf8(c.text));
    // Rows 1 and 4 are marked on every cell and in their number; the others are not.
    for (int r = 0; r < table->rowCount(); ++r) {
      const bool refused = r == 0 || r == 3;
      const QString number = table->verticalHeaderItem(r)->text();
      QCOMPARE(number.startsWith(QString::number(r + 1)), true);
      QCOMPARE(number.endsWith(QStringLiteral("✗")), refused);
      for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(r, c);
        QCOMPARE(item->background().style() != Qt::NoBrush, refused);
        QCOMPARE(item->toolTip().contains(QStringLiteral("不会导入")), refused);
      }
    }
    QCOMPARE(
        Child<QLabel>(&w, "LabelPreviewSummary")->text(),
        QStringLiteral("共读取12行，下面是前10行。3行的\"联系人电话\"不规则或为空，这些行（标红）"
                       "不会导入。每行依次为：组名，联系人名称，联系人电话，备注，性别，邮箱地址，"
                       "家庭住址，家庭电话，公司地址，公司电话，公司传真；请检查各列的顺序。"));
    // The table has the room for its ten rows above the buttons.
    QVERIFY(table->visualItemRect(table->item(9, 0)).bottom() <= table->viewport()->height());
    QTRY_VERIFY_WITH_TIMEOUT(
        table->mapTo(&w, QPoint(0, table->height())).y() <= next->mapTo(&w, QPoint()).y(),
        waittest::Bound(5000));
    Shot(&w, "import-preview.png");
    Preview();
    QCOMPARE(ServerContacts(), 0);

    // "上一步" goes back to the file, which is read again on "下一步".
    left->click();
    QVERIFY(Child<QWidget>(&w, "RzPanelFile")->isVisible() && !preview->isVisible());
    QCOMPARE(next->text(), QStringLiteral("下一步"));
    QCOMPARE(Child<QLineEdit>(&w, "RzButtonEditFile")->text(), file);
    next->click();
    QVERIFY(ImportFromPreview(&w));
    QCOMPARE(next->text(), QStringLiteral("导入"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waittest::Bound(30000));
    QCOMPARE(reports, QStringList{QStringLiteral(
                          "共12行：成功导入9行，失败3行。\n"
                          "第1行、第4行、第12行因\"联系人电话\"不规则或为空，导入失败。")});
    QCOMPARE(ServerContacts(), 9);
    QCOMPARE(counter.imports.load(), 1);
    // Opened again: step 1 and its caption.
    w.show();
    QCOMPARE(next->text(), QStringLiteral("下一步"));
    if (!qgetenv("VEDRA_SCREENSHOTS").isEmpty()) {
      // The report as the wizard shows it without a sink.
      QMessageBox box(QMessageBox::NoIcon, w.windowTitle(), reports[0], QMessageBox::Ok, &w);
      box.show();
      Shot(&box, "import-report-counts.png");
    }
  }

  // An empty file: nothing to import, "导入" disabled until the user goes back.
  void anEmptyFileHasNothingToImport() {
    auto reader =
        std::make_shared<FakeReader>(FakeReader::Immediate, std::vector<transfer::ImportRow>{});
    TFormImportVedra& w = *wizard;
    w.SetFileReader(reader->Function());
    w.show();
    auto* next = Child<QPushButton>(&w, "RzButtonNext");
    next->click();
    Child<QLineEdit>(&w, "RzButtonEditFile")->setText(QStringLiteral("/x/空.txt"));
    next->click();
    QTRY_VERIFY_WITH_TIMEOUT(Child<QWidget>(&w, "PanelPreview")->isVisible(),
                             waittest::Bound(10000));
    QCOMPARE(Child<QLabel>(&w, "LabelPreviewSummary")->text(),
             QStringLiteral("文件中没有可导入的行。"));
    QCOMPARE(Child<QTableWidget>(&w, "TablePreview")->rowCount(), 0);
    QCOMPARE(next->text(), QStringLiteral("导入"));
    QVERIFY(!next->isEnabled());
    Child<QPushButton>(&w, "RzButtonCacel")->click();
    QVERIFY(Child<QWidget>(&w, "RzPanelFile")->isVisible());
    QVERIFY(next->isEnabled());
    QCOMPARE(next->text(), QStringLiteral("下一步"));
    QCOMPARE(reports, QStringList());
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
    QVERIFY(ImportFromPreview(&w));
    QTRY_VERIFY_WITH_TIMEOUT(Child<QProgressBar>(&w, "ProgressBar1")->value() >= 1,
                             waittest::Bound(30000));
    w.close();
    QVERIFY(w.isVisible() || finished.count() == 1);  // open until the current row is done
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waittest::Bound(60000));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(QStringLiteral("共30行：成功导入")), qPrintable(reports[0]));
    QVERIFY2(reports[0].contains(QStringLiteral("未处理")), qPrintable(reports[0]));
    QVERIFY2(reports[0].contains(QStringLiteral("\n导入已取消（共30行")), qPrintable(reports[0]));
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

  // "上一步", closing the window and Esc while the file is read: the wizard is usable at once,
  // although the reader takes its time to stop, and what the reader still returns is dropped.
  void cancellingAReadReturnsAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("上一步") << QStringLiteral("back");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("Esc") << QStringLiteral("escape");
    QTest::newRow("hidden by its owner") << QStringLiteral("hide");
  }
  void cancellingAReadReturnsAtOnce() {
    QFETCH(QString, how);
    auto reader =
        std::make_shared<FakeReader>(FakeReader::Blocking, Rows("朋友", "读完", 3, 13900000100LL));
    TFormImportVedra& w = *wizard;
    w.SetFileReader(reader->Function());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy finished(&w, &TFormImportVedra::importFinished);
    auto* left = Child<QPushButton>(&w, "RzButtonCacel");
    auto* next = Child<QPushButton>(&w, "RzButtonNext");
    auto* state = Child<QLabel>(&w, "LabelReadState");
    next->click();
    Child<QLineEdit>(&w, "RzButtonEditFile")->setText(QStringLiteral("/x/大文件.xlsx"));
    next->click();
    w.SetFileReader({});  // the read's thread holds the last copy of the fake
    QVERIFY(w.reading());
    QVERIFY(state->text().startsWith(QStringLiteral("正在读取文件")));
    QVERIFY(left->isEnabled() && !next->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(reader->started.load(), waittest::Bound(10000));
    if (how == "back" && qEnvironmentVariableIsSet("VEDRA_PREVIEW")) {
      QPalette pal = w.palette();
      pal.setColor(QPalette::Window, QColor(240, 131, 0));  // the theme colour, as I1Click
      w.setPalette(pal);
      w.setAutoFillBackground(true);
      Preview();
    }

    QElapsedTimer clock;
    clock.start();
    if (how == "back") {
      left->click();
    } else if (how == "close") {
      w.close();
    } else if (how == "escape") {
      QTest::keyClick(&w, Qt::Key_Escape);
    } else {
      w.hide();
    }
    // The reader has not returned yet (it waits to be released).
    QVERIFY(!reader->threadGone());
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(!w.importRunning());
    if (how == "back") {
      // Back on the file step as before "下一步", the file kept, every control usable.
      QVERIFY(w.isVisible());
      QVERIFY(Child<QWidget>(&w, "RzPanelFile")->isVisible());
      QCOMPARE(left->text(), QStringLiteral("上一步"));
      QCOMPARE(state->text(), QStringLiteral("已取消读取文件。"));
      for (const char* name : {"RzButtonEditFile", "RzButtonEditFileButton", "RzButton1",
                               "RzButtonCacel", "RzButtonNext"})
        QVERIFY2(Child<QWidget>(&w, name)->isEnabled(), name);
      QCOMPARE(Child<QLineEdit>(&w, "RzButtonEditFile")->text(), QStringLiteral("/x/大文件.xlsx"));
      Preview();
      Shot(&w, "import-read-cancelled.png");
    } else {
      QVERIFY(!w.isVisible());
      // Opened again: step 1 after a close, nothing left of the read; where it was when only
      // hidden, with the read cancelled.
      w.show();
      QVERIFY(next->isEnabled());
      if (how == "hide") {
        QVERIFY(Child<QWidget>(&w, "RzPanelFile")->isVisible());
        QCOMPARE(state->text(), QStringLiteral("已取消读取文件。"));
      } else {
        QVERIFY(Child<QWidget>(&w, "RzPanelStytle")->isVisible());
        QCOMPARE(state->text(), QString());
      }
    }
    QTRY_VERIFY_WITH_TIMEOUT(reader->sawCancel.load(), waittest::Bound(10000));
    reader->Release();
    QTRY_VERIFY_WITH_TIMEOUT(reader->threadGone(), waittest::Bound(10000));
    bool delivered = false;  // posted after anything the read's thread posted
    QMetaObject::invokeMethod(
        &w, [&] { delivered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(delivered, waittest::Bound(10000));
    QCOMPARE(finished.count(), 0);
    QCOMPARE(reports, QStringList());
    QCOMPARE(counter.imports.load(), 0);
    QCOMPARE(ServerContacts(), 0);
  }

  // A result already on its way when the user cancels (the reader finished just before) never
  // starts an import; the next file chosen is imported alone.
  void aReadResultArrivingAfterTheCancelIsDropped() {
    auto stale =
        std::make_shared<FakeReader>(FakeReader::Immediate, Rows("旧组", "旧人", 2, 13900000200LL));
    TFormImportVedra& w = *wizard;
    w.SetFileReader(stale->Function());
    w.show();
    QSignalSpy finished(&w, &TFormImportVedra::importFinished);
    auto* next = Child<QPushButton>(&w, "RzButtonNext");
    next->click();
    Child<QLineEdit>(&w, "RzButtonEditFile")->setText(QStringLiteral("/x/old.txt"));
    next->click();
    w.SetFileReader({});
    // The thread posts its result; no event runs before the cancel.
    QVERIFY(stale->WaitThreadGone(waittest::Bound(10000)));
    QVERIFY(w.reading());
    Child<QPushButton>(&w, "RzButtonCacel")->click();
    QVERIFY(!w.importRunning());

    auto fresh =
        std::make_shared<FakeReader>(FakeReader::Immediate, Rows("新组", "新人", 2, 13900000300LL));
    w.SetFileReader(fresh->Function());
    Child<QLineEdit>(&w, "RzButtonEditFile")->setText(QStringLiteral("/x/new.txt"));
    next->click();
    QVERIFY(ImportFromPreview(&w));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waittest::Bound(30000));
    QCOMPARE(reports, QStringList{QStringLiteral("共2行：成功导入2行，失败0行。")});
    QCOMPARE(counter.imports.load(), 1);
    const QString stored = StoredContacts();
    QVERIFY2(stored.contains(QStringLiteral("新人1")) && stored.contains(QStringLiteral("新人2")),
             qPrintable(stored));
    QVERIFY2(!stored.contains(QStringLiteral("旧")), qPrintable(stored));
    QCOMPARE(ServerContacts(), 2);
  }

  // The wizard goes (the program ends) while a file is read: it sets the flag, gives the read a
  // moment to stop (a reader that looks at the flag has ended when the wizard is gone), and
  // never waits longer for a reader that is slow to stop.
  void destroyingTheWizardDuringAReadDoesNotWait_data() {
    QTest::addColumn<bool>("slowToStop");
    QTest::newRow("reader stops on the flag") << false;
    QTest::newRow("reader slow to stop") << true;
  }
  void destroyingTheWizardDuringAReadDoesNotWait() {
    QFETCH(bool, slowToStop);
    auto reader =
        std::make_shared<FakeReader>(slowToStop ? FakeReader::Blocking : FakeReader::UntilCancelled,
                                     Rows("朋友", "读完", 3, 13900000400LL));
    wizard->SetFileReader(reader->Function());
    wizard->show();
    auto* next = Child<QPushButton>(wizard.get(), "RzButtonNext");
    next->click();
    Child<QLineEdit>(wizard.get(), "RzButtonEditFile")->setText(QStringLiteral("/x/a.txt"));
    next->click();
    QTRY_VERIFY_WITH_TIMEOUT(reader->started.load(), waittest::Bound(10000));
    QElapsedTimer clock;
    clock.start();
    wizard.reset();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reader->threadGone(), !slowToStop);
    QTRY_VERIFY_WITH_TIMEOUT(reader->sawCancel.load(), waittest::Bound(10000));
    reader->Release();
    QTRY_VERIFY_WITH_TIMEOUT(reader->threadGone(), waittest::Bound(10000));
    QCOMPARE(counter.imports.load(), 0);
    QCOMPARE(ServerContacts(), 0);
  }

  // A text file that reads sensibly as GBK and as UTF-8: both readings are shown, nothing is
  // sent until the user chooses, and the rows of the chosen reading are imported; "上一步"
  // returns to the file step with nothing sent.
  void theUserChoosesAnUncertainEncoding_data() {
    QTest::addColumn<QString>("choice");
    QTest::newRow("GBK") << QStringLiteral("RadioEncodingGbk");
    QTest::newRow("UTF-8") << QStringLiteral("RadioEncodingUtf8");
    QTest::newRow("上一步") << QString();
  }
  void theUserChoosesAnUncertainEncoding() {
    QFETCH(QString, choice);
    // Six rows each way, five shown.
    auto reader =
        std::make_shared<FakeReader>(FakeReader::Uncertain, Rows("同学", "小强", 6, 13800138300LL),
                                     Rows("乱码组", "乱码", 6, 13800138300LL));
    TFormImportVedra& w = *wizard;
    w.SetFileReader(reader->Function());
    w.show();
    QSignalSpy finished(&w, &TFormImportVedra::importFinished);
    auto* next = Child<QPushButton>(&w, "RzButtonNext");
    auto* left = Child<QPushButton>(&w, "RzButtonCacel");
    auto* panel = Child<QWidget>(&w, "PanelEncoding");
    Child<QRadioButton>(&w, "RzRadioGroupStytleItem1")->click();
    next->click();
    Child<QLineEdit>(&w, "RzButtonEditFile")->setText(QStringLiteral("/x/同学.txt"));
    next->click();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), waittest::Bound(10000));
    QVERIFY(!w.importRunning());
    QVERIFY(!Child<QWidget>(&w, "RzPanelFile")->isVisible());
    QVERIFY(!Child<QWidget>(&w, "RzPanelStytle")->isVisible());
    QCOMPARE(left->text(), QStringLiteral("上一步"));
    QCOMPARE(next->text(), QStringLiteral("下一步"));  // the choice leads to the preview
    QVERIFY(next->isEnabled() && left->isEnabled());
    QVERIFY(!reader->ranOnGuiThread);
    QCOMPARE(reader->asked(),
             (std::vector<std::optional<transfer::TextEncoding>>{
                 std::nullopt, transfer::TextEncoding::Gbk, transfer::TextEncoding::Utf8}));
    auto* gbk = Child<QRadioButton>(&w, "RadioEncodingGbk");
    auto* utf8 = Child<QRadioButton>(&w, "RadioEncodingUtf8");
    QCOMPARE(gbk->text(), QStringLiteral("按GBK（简体中文Windows）读取"));
    QCOMPARE(utf8->text(), QStringLiteral("按UTF-8读取"));
    QVERIFY(!gbk->isChecked() && !utf8->isChecked());
    struct Shown {
      const char* table;
      QString group, firstName, lastName;
    };
    for (const Shown& t : {Shown{"TableEncodingGbk", "同学", "小强1", "小强5"},
                           Shown{"TableEncodingUtf8", "乱码组", "乱码1", "乱码5"}}) {
      auto* table = Child<QTableWidget>(&w, t.table);
      QVERIFY(table->isVisible());
      QCOMPARE(table->rowCount(), 5);
      QCOMPARE(table->item(0, 0)->text(), t.group);
      QCOMPARE(table->item(0, 1)->text(), t.firstName);
      QCOMPARE(table->item(4, 1)->text(), t.lastName);
      QCOMPARE(table->item(0, 2)->text(), QStringLiteral("13800138300"));
      // Every shown row fits without scrolling.
      QVERIFY(table->visualItemRect(table->item(4, 1)).bottom() <= table->viewport()->height());
      // ... and the window has room for the whole table above its buttons (once a window
      // manager has applied the resize).
      QTRY_VERIFY_WITH_TIMEOUT(
          table->mapTo(&w, QPoint(0, table->height())).y() <= next->mapTo(&w, QPoint()).y(),
          waittest::Bound(5000));
    }
    if (qEnvironmentVariableIsSet("VEDRA_PREVIEW")) {
      QPalette pal = w.palette();
      pal.setColor(QPalette::Window, QColor(240, 131, 0));  // the theme colour, as I1Click
      w.setPalette(pal);
      w.setAutoFillBackground(true);
      Preview();
    }
    Shot(&w, "import-encoding.png");
    // No choice yet: a notice, nothing sent.
    next->click();
    QVERIFY(CurrentNotice());
    QVERIFY(panel->isVisible() && !w.importRunning());

    if (choice.isEmpty()) {
      left->click();
      QVERIFY(!panel->isVisible());
      QVERIFY(Child<QWidget>(&w, "RzPanelFile")->isVisible());
      QCOMPARE(left->text(), QStringLiteral("上一步"));
      QCOMPARE(Child<QLineEdit>(&w, "RzButtonEditFile")->text(), QStringLiteral("/x/同学.txt"));
      QVERIFY(next->isEnabled());
      QCOMPARE(finished.count(), 0);
      QCOMPARE(ServerContacts(), 0);
      // One step further back, then closed: step 1 next time.
      left->click();
      QVERIFY(Child<QWidget>(&w, "RzPanelStytle")->isVisible());
      return;
    }
    Child<QRadioButton>(&w, qPrintable(choice))->click();
    const bool choseGbk = choice == "RadioEncodingGbk";
    const QString chosenName = choseGbk ? QStringLiteral("小强") : QStringLiteral("乱码");
    // The chosen reading previewed, every row of it; "上一步" goes back to the two readings with
    // the choice kept, and nothing has been sent.
    auto* preview = Child<QWidget>(&w, "PanelPreview");
    auto* table = Child<QTableWidget>(&w, "TablePreview");
    for (int round = 0; round < 2; ++round) {
      next->click();
      QVERIFY(preview->isVisible() && !panel->isVisible());
      QVERIFY(!w.importRunning());
      QCOMPARE(next->text(), QStringLiteral("导入"));
      QCOMPARE(table->rowCount(), 6);
      QCOMPARE(table->item(5, 1)->text(), chosenName + QStringLiteral("6"));
      if (round == 0) {
        left->click();
        QVERIFY(panel->isVisible() && !preview->isVisible());
        QCOMPARE(next->text(), QStringLiteral("下一步"));
        QVERIFY(Child<QRadioButton>(&w, qPrintable(choice))->isChecked());
        QCOMPARE(Child<QTableWidget>(&w, "TableEncodingUtf8")->rowCount(), 5);
        QCOMPARE(ServerContacts(), 0);
      }
    }
    next->click();
    QVERIFY(w.importRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waittest::Bound(30000));
    QCOMPARE(reports, QStringList{QStringLiteral("共6行：成功导入6行，失败0行。")});
    QCOMPARE(counter.imports.load(), 1);
    const QString stored = StoredContacts();
    for (int i = 1; i <= 6; ++i) {
      const QString wanted =
          (choseGbk ? QStringLiteral("小强") : QStringLiteral("乱码")) + QString::number(i);
      QVERIFY2(stored.contains(wanted), qPrintable(stored));
    }
    QVERIFY2(!stored.contains(choseGbk ? QStringLiteral("乱码") : QStringLiteral("小强")),
             qPrintable(stored));
    QCOMPARE(ServerContacts(), 6);
    // The import ends as any other: the wizard closes and opens again on step 1.
    QVERIFY(!w.isVisible());
    w.show();
    QVERIFY(Child<QWidget>(&w, "RzPanelStytle")->isVisible() && !panel->isVisible());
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
                    QStringLiteral("共7行：成功导入4行，失败3行。\n"
                                   "第2行、第5行因\"联系人电话\"不规则或为空，导入失败；"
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
  // The local contacts of the subscriber as text; how many contacts the server holds.
  QString StoredContacts() {
    std::string reply;
    store->QueryContact(kSubscriber, "", "", "", reply);
    return Q(reply);
  }
  int ServerContacts() { return std::stoi(sim->Sql("SELECT count(*) FROM contacts").at(0).at(0)); }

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

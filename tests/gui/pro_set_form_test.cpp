// The network settings form against the simulator's file transfer server: both rows, the empty
// boxes, the file dialog's filter, and a window that stays usable while a transfer runs.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/global_var.h"
#include "gateway/ftp_sms_gw.h"
#include "gateway_simulator.h"
#include "netset/form_pro_set.h"
#include "wait_bound.h"

using namespace vedra;

class ProSetFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void downloadRowWritesTheServersFile();
  void uploadRowSendsTheChosenFile();
  void emptyBoxesSendNothing();
  void fileDialogFilter();
  void formGoesAwayDuringATransfer();

 private:
  // Returns "<no button>", "<no end>" or "<no message>" instead of failing, so the QCOMPARE at
  // each call site shows which step went wrong.
  QString Click(const char* button);
  // Null when the form has no line edit with that object name.
  QLineEdit* Box(const char* name) { return form_->findChild<QLineEdit*>(QLatin1String(name)); }

  std::unique_ptr<gwsim::Simulator> sim_;
  std::unique_ptr<TGlobalVar> globals_;
  std::unique_ptr<TFrameFtpSmsGw> ftp_;
  std::unique_ptr<TFormProSetVedra> form_;
  std::unique_ptr<QTemporaryDir> temp_;
  // Every text the form would have shown, in order; cleared by each init.
  QStringList messages_;
};

void ProSetFormTest::init() {
  temp_ = std::make_unique<QTemporaryDir>();
  gwsim::Options options;
  options.ftpFolder = temp_->filePath(QStringLiteral("server")).toStdString();
  QDir().mkpath(QString::fromStdString(options.ftpFolder));
  sim_ = std::make_unique<gwsim::Simulator>(options);
  QVERIFY(sim_->Start());
  globals_ = std::make_unique<TGlobalVar>();
  globals_->setvalue("SvrURL", "127.0.0.1");
  globals_->setvalue("FtpPort", std::to_string(sim_->FtpPort()));
  ftp_ = std::make_unique<TFrameFtpSmsGw>(globals_.get());
  ftp_->SetStartDelay(std::chrono::milliseconds(0));
  TFrameFtpSmsGw* ftp = ftp_.get();
  form_ = std::make_unique<TFormProSetVedra>(
      [ftp](const TransferRequest& r) { return ftp->TransferFile(r); });
  messages_.clear();
  form_->showMessage = [this](const QString& text) { messages_ << text; };
  form_->show();
}

void ProSetFormTest::cleanup() {
  form_.reset();
  ftp_.reset();
  sim_.reset();
}

QString ProSetFormTest::Click(const char* button) {
  QSignalSpy finished(form_.get(), &TFormProSetVedra::transferFinished);
  const qsizetype before = messages_.size();
  auto* b = form_->findChild<QPushButton*>(QLatin1String(button));
  if (!b) return QStringLiteral("<no button>");
  b->click();
  // A transferFinished already emitted during click() is in the spy, so the wait is skipped rather
  // than timing out.
  if (finished.isEmpty() && !finished.wait(waittest::Bound(30000)))
    return QStringLiteral("<no end>");
  // Exactly one new message is required; none, or more than one, gives "<no message>".
  return messages_.size() == before + 1 ? messages_.last() : QStringLiteral("<no message>");
}

void ProSetFormTest::downloadRowWritesTheServersFile() {
  QFile served(QString::fromStdString(sim_->FtpFolder()) + QStringLiteral("/pic.gif"));
  QVERIFY(served.open(QIODevice::WriteOnly));
  // The explicit length of 8 keeps the embedded NUL, so 300 repeats make 2400 bytes, and the
  // byte-for-byte compare below checks binary content.
  const QByteArray bytes = QByteArray("GIF89a\0\x01", 8).repeated(300);
  served.write(bytes);
  served.close();
  const QString saveAs = temp_->filePath(QStringLiteral("saved.gif"));
  Box("Edit1")->setText(QStringLiteral("pic.gif"));
  // The padding around the path shows the form trims the box: the file still lands at saveAs.
  Box("Edit2")->setText(QStringLiteral("  ") + saveAs + QStringLiteral(" "));
  if (!qEnvironmentVariableIsEmpty("VEDRA_SCREENSHOTS")) {
    Box("RzButtonEditFile")->setText(QStringLiteral("/home/user/图片/logo.png"));
    Box("Edit3")->setText(QStringLiteral("logo.png"));
    form_->grab().save(qEnvironmentVariable("VEDRA_SCREENSHOTS") + "/network_form.png");
  }
  QCOMPARE(Click("test"), QStringLiteral("00  下载完成，文件已保存"));
  if (!qEnvironmentVariableIsEmpty("VEDRA_SCREENSHOTS") &&
      QGuiApplication::platformName() == QLatin1String("xcb")) {
    // The box the form shows, with the window manager's title bar: the whole screen, cut to
    // the form and the box.
    QMessageBox box(QMessageBox::Information, form_->windowTitle(), messages_.last(),
                    QMessageBox::Ok, form_.get());
    box.show();
    QTRY_VERIFY_WITH_TIMEOUT(box.isActiveWindow(), waittest::Bound(5000));
    // The union of both frames, widened by 8 pixels on every side.
    const QRect shown = form_->frameGeometry().united(box.frameGeometry()).adjusted(-8, -8, 8, 8);
    box.screen()
        ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
        .save(qEnvironmentVariable("VEDRA_SCREENSHOTS") + "/dialogs-network-result.png");
  }
  QFile saved(saveAs);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QCOMPARE(saved.readAll(), bytes);
  // The button is enabled again once the transfer has finished.
  QVERIFY(form_->findChild<QPushButton*>(QStringLiteral("test"))->isEnabled());

  Box("Edit1")->setText(QStringLiteral("missing.gif"));
  QCOMPARE(Click("test"), QStringLiteral("05  服务器拒绝了下载（文件不存在或不可下载）"));
  const auto transfers = sim_->Transfers();
  // One entry for the saved pic.gif and one for the refused missing.gif.
  QCOMPARE(transfers.size(), size_t(2));
  QCOMPARE(transfers[0].header.substr(0, 4), std::string("0100"));
  QCOMPARE(transfers[0].sizeField, std::string("24"));
  QCOMPARE(transfers[0].header.substr(52, 38), std::string("23001155798wlodl20100506134820000000"
                                                           "00"));
  // From offset 90 on, the header is 48 '0' characters, so the whole header is 138 characters
  // long.
  QCOMPARE(transfers[0].header.substr(90), std::string(48, '0'));
}

void ProSetFormTest::uploadRowSendsTheChosenFile() {
  const QString local = temp_->filePath(QStringLiteral("note.txt"));
  QFile file(local);
  QVERIFY(file.open(QIODevice::WriteOnly));
  const QByteArray bytes(2500, 'n');
  file.write(bytes);
  file.close();
  // Replaces the file dialog, so pressing Chose fills the box without opening a window.
  form_->chooseFile = [&] { return local; };
  form_->findChild<QPushButton*>(QStringLiteral("Chose"))->click();
  QCOMPARE(Box("RzButtonEditFile")->text(), local);
  Box("Edit3")->setText(QStringLiteral("note.txt"));
  QCOMPARE(Click("Send"), QStringLiteral("上传结束，服务器的回答：00000000"));
  QFile stored(QString::fromStdString(sim_->FtpFolder()) + QStringLiteral("/note.txt"));
  QVERIFY(stored.open(QIODevice::ReadOnly));
  QCOMPARE(stored.readAll(), bytes);
  // The size field is the decimal byte count: 2500 for the 2500-byte file.
  QCOMPARE(sim_->Transfers().back().sizeField, std::string("2500"));

  // A file that is gone by the time of the upload is the transfer's own local-file failure.
  Box("RzButtonEditFile")->setText(temp_->filePath(QStringLiteral("gone.txt")));
  QCOMPARE(Click("Send"), QStringLiteral("09  无法读取要上传的文件"));
}

void ProSetFormTest::emptyBoxesSendNothing() {
  // For "test", first and second go to Edit1 and Edit2; for "Send", they go to RzButtonEditFile
  // and Edit3. The message is the expected prefix, which is followed by two spaces.
  struct Case {
    const char* button;
    QString first, second;
    const char* message;
  } cases[] = {
      {"test", QString(), QStringLiteral("/tmp/x"), "NULL"},
      {"test", QStringLiteral("a.gif"), QStringLiteral("   "), "NULL"},
      {"Send", QString(), QStringLiteral("a.txt"), "the input file is empty"},
      {"Send", QStringLiteral("/tmp/x"), QString(), "the input file is empty"},
  };
  for (const Case& c : cases) {
    const bool download = QLatin1String(c.button) == QLatin1String("test");
    Box(download ? "Edit1" : "RzButtonEditFile")->setText(c.first);
    Box(download ? "Edit2" : "Edit3")->setText(c.second);
    // The whitespace-only save path counts as empty, the same as a null string.
    QVERIFY2(Click(c.button).startsWith(QLatin1String(c.message) + "  "), c.message);
  }
  // Enter in a box runs its row.
  for (const char* box : {"Edit1", "Edit2", "RzButtonEditFile", "Edit3"}) {
    const bool download = box == std::string("Edit1") || box == std::string("Edit2");
    Box(box)->clear();
    // No Click here: the message for an empty box is checked right after the key press, and
    // clearing messages_ keeps each check to its own box.
    QTest::keyClick(Box(box), Qt::Key_Return);
    QVERIFY2(!messages_.isEmpty() &&
                 messages_.last().startsWith(download ? "NULL  " : "the input file is empty  "),
             box);
    messages_.clear();
  }
  // None of the eight refusals reached the simulator.
  QVERIFY(sim_->Transfers().empty());
}

void ProSetFormTest::fileDialogFilter() {
  QCOMPARE(TFormProSetVedra::FileDialogFilter(),
           QStringLiteral("bmp (*.bmp);;txt (*.txt);;jpg (*.jpg);;gif (*.gif);;png (*.png);;"
                          "amr (*.amr);;mid (*.mid);;plain (*.plain)"));
  QCOMPARE(form_->windowTitle(), QStringLiteral("网络设置"));
  QCOMPARE(form_->objectName(), QStringLiteral("FormProSetVedra"));
}

void ProSetFormTest::formGoesAwayDuringATransfer() {
  // Every reply is delayed by 500, so the transfer is still running when the form is destroyed.
  sim_->SetFault(gwsim::Fault::Delay, 500);
  Box("Edit1")->setText(QStringLiteral("pic.gif"));
  Box("Edit2")->setText(temp_->filePath(QStringLiteral("x.gif")));
  form_->findChild<QPushButton*>(QStringLiteral("test"))->click();
  QVERIFY(form_->TransferRunning());
  form_.reset();  // waits for the transfer; its result is shown to nobody
  // Processes pending events, so a queued result would have reached messages_ before the check.
  QTest::qWait(0);
  QVERIFY(messages_.isEmpty());
  // The abandoned transfer still reached the server exactly once.
  QCOMPARE(sim_->Transfers().size(), size_t(1));
}

// Creates the application and runs each slot, with init before it and cleanup after it.
QTEST_MAIN(ProSetFormTest)
#include "pro_set_form_test.moc"

// The program's question and information boxes, and Qt's own texts in Chinese: a question is
// answered "是"/"否" wherever it is asked, every box and file dialog shows in the theme colour
// the main window keeps for them, and Qt's standard buttons and file dialog speak Chinese once
// the translations are loaded (and stay usable, in English, without them).
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "message_boxes.h"
#include "modal_answer.h"
#include "shell/theme_widgets.h"

using namespace vedra;

namespace {

QString CancelText() {
  QDialogButtonBox buttons(QDialogButtonBox::Cancel);
  return buttons.button(QDialogButtonBox::Cancel)->text();
}

// What the next message box shows (caption, text, each button and the default), answered with
// `press` (a key) or by clicking the button whose text is `click`.
struct Seen {
  QString caption, text;
  QStringList buttons;
  QString defaultButton;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QColor colour;
};

std::unique_ptr<modaltest::ModalAnswer> Answer(Seen& seen, const QString& click, int key = 0) {
  return std::make_unique<modaltest::ModalAnswer>([&seen, click, key](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return false;
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.colour = box->palette().color(QPalette::Window);
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
    if (key) {
      QTest::keyClick(box, Qt::Key(key));
      return true;
    }
    for (QAbstractButton* b : box->buttons())
      if (b->text() == click) b->click();
    return true;
  });
}

}  // namespace

class MessageBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  // Run first: nothing is loaded yet.
  void withoutTranslationsQtStaysInEnglishAndWorks() {
    QTemporaryDir empty;
    QVERIFY(!InstallQtTranslations(*qApp, empty.path()));
    QCOMPARE(CancelText(), QStringLiteral("Cancel"));
  }

  void translationsMakeQtsButtonsAndFileDialogChinese() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + "/qtbase_zh_CN.qm"))
      QSKIP("Qt's Chinese translations (qt6-translations-l10n) are not installed");
    QVERIFY(InstallQtTranslations(*qApp));
    QCOMPARE(CancelText(), QStringLiteral("取消"));
    QFileDialog dialog(nullptr, QStringLiteral("打开"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
    QVERIFY(lookIn);
    QVERIFY2(!lookIn->text().contains("Look in"), qPrintable(lookIn->text()));
  }

  // Every question has the same two answers; Enter says 是, Escape 否.
  void askAnswersYesOrNoInTheThemeColour() {
    QWidget owner;
    StandardDialogTheme theme(QColor(151, 218, 255));
    struct Case {
      const char* how;
      QString click;
      int key;
      bool answer;
    };
    const Case cases[] = {
        {"click 是", QStringLiteral("是(&Y)"), 0, true},
        {"click 否", QStringLiteral("否(&N)"), 0, false},
        {"Enter", {}, Qt::Key_Return, true},
        {"Escape", {}, Qt::Key_Escape, false},
    };
    for (const Case& c : cases) {
      Seen seen;
      auto answer = Answer(seen, c.click, c.key);
      const bool said = Ask(&owner, QStringLiteral("提醒"), QStringLiteral("确定要删除吗?"));
      answer.reset();
      QVERIFY2(said == c.answer, c.how);
      QCOMPARE(seen.caption, QStringLiteral("提醒"));
      QCOMPARE(seen.text, QStringLiteral("确定要删除吗?"));
      QCOMPARE(seen.icon, QMessageBox::Question);
      QCOMPARE(seen.buttons.size(), 2);
      QVERIFY(seen.buttons.contains(QStringLiteral("是(&Y)")));
      QVERIFY(seen.buttons.contains(QStringLiteral("否(&N)")));
      QCOMPARE(seen.defaultButton, QStringLiteral("是(&Y)"));
      QCOMPARE(seen.colour, QColor(151, 218, 255));
    }
  }

  // The program's file dialog: in the theme colour, a cancel gives nothing, a file typed and
  // saved comes back with the filter chosen.
  void fileDialogInTheThemeColourGivesTheChosenFileAndFilter() {
    QWidget owner;
    StandardDialogTheme theme(QColor(151, 218, 255));
    QTemporaryDir dir;
    const QString filters = QStringLiteral("Comma separated values (*.csv);;HTML file (*.htm)");
    QColor colour;
    {
      modaltest::ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        colour = dialog->palette().color(QPalette::Window);
        dialog->reject();
        return true;
      });
      QCOMPARE(
          ChooseFileToSave(&owner, QStringLiteral("导出联系人"), dir.filePath("联系人"), filters),
          QString());
    }
    QCOMPARE(colour, QColor(151, 218, 255));
    QString chosen;
    {
      modaltest::ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        dialog->selectNameFilter(QStringLiteral("HTML file (*.htm)"));
        dialog->selectFile(dir.filePath("out.htm"));
        QMetaObject::invokeMethod(dialog, "accept");
        return true;
      });
      QCOMPARE(ChooseFileToSave(&owner, QStringLiteral("导出联系人"), dir.filePath("联系人"),
                                filters, &chosen),
               dir.filePath("out.htm"));
    }
    QCOMPARE(chosen, QStringLiteral("HTML file (*.htm)"));
  }

  // Also without an owner, in the theme colour as it is when the box is shown.
  void informHasOneButtonSayingOk() {
    StandardDialogTheme theme(QColor(151, 218, 255));
    for (bool warning : {false, true}) {
      const QColor colour = warning ? QColor(145, 112, 112) : QColor(240, 131, 0);
      theme.SetColour(colour);
      Seen seen;
      auto answer = Answer(seen, {}, Qt::Key_Escape);
      Inform(nullptr, QStringLiteral("导出联系人"), QStringLiteral("已导出"), warning);
      answer.reset();
      QCOMPARE(seen.buttons, QStringList{QStringLiteral("确定")});
      QCOMPARE(seen.icon, warning ? QMessageBox::Warning : QMessageBox::Information);
      QCOMPARE(seen.colour, colour);
    }
  }
};

QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"

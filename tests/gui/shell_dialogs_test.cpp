// The colour dialog, the hot-key dialog and the About box, driven as a user drives them.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "shell/about_form.h"
#include "shell/change_colour_form.h"
#include "shell/hotkey_form.h"

using namespace vedra;

namespace {

void Leave(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->editingFinished();
}

}  // namespace

class ShellDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void colourDialogRecoloursLiveAndRejectsLargeValues() {
    std::vector<std::string> sent;
    TFormChangeColor form(nullptr, [&](const std::string& v) { sent.push_back(v); });
    auto* red = form.findChild<QSlider*>("RzTrackBarRed");
    auto* green = form.findChild<QSlider*>("RzTrackBarGreen");
    auto* editRed = form.findChild<QLineEdit*>("EditRed");
    auto* editBlue = form.findChild<QLineEdit*>("EditBlue");
    auto* error = form.findChild<QLabel*>("LabelError");
    QVERIFY(red && green && editRed && editBlue && error);
    QCOMPARE(editRed->text(), QString("0"));
    QCOMPARE(form.windowTitle(), QStringLiteral("皮肤颜色选择"));
    QVERIFY(sent.empty());  // opening recolours nothing

    green->setValue(40);  // as a drag or a key would
    QCOMPARE(form.findChild<QLineEdit*>("EditGreen")->text(), QString("40"));
    QCOMPARE(sent, std::vector<std::string>{"0|40|0|"});

    Leave(editRed, "300");
    QCOMPARE(error->text(), QStringLiteral("您提交的值应小于等于255"));
    QCOMPARE(red->value(), 0);
    QCOMPARE(sent.size(), 1u);

    Leave(editRed, "128");
    QCOMPARE(red->value(), 128);
    QCOMPARE(sent.back(), std::string("128|40|0|"));
    QCOMPARE(sent.size(), 2u);                                           // one colour per change
    QCOMPARE(error->text(), QStringLiteral("您提交的值应小于等于255"));  // stays until closed

    Leave(editBlue, "abc");
    QCOMPARE(sent.size(), 2u);
    Leave(editBlue, "-7");
    QCOMPARE(form.findChild<QSlider*>("RzTrackBarBlue")->value(), 0);
    QCOMPARE(editBlue->text(), QString("0"));
  }

  void hotKeyCaptureAndSubmit() {
    std::vector<std::pair<std::string, std::string>> applied;
    std::vector<bool> confirmed;
    HotKeyApplyResult answer = HotKeyApplyResult::Registered;
    TFormHotKeySet form(
        [&](const char* s, const std::string& v) {
          applied.emplace_back(s, v);
          return answer;
        },
        {}, nullptr, [&](bool mainGroup) { confirmed.push_back(mainGroup); });
    auto* field = form.findChild<QLineEdit*>("EditMain");
    QVERIFY(field);
    QVERIFY(!field->isEnabled());
    QCOMPARE(field->text(), QStringLiteral("无"));
    form.findChild<QRadioButton*>("RzRadioButton1")->setChecked(true);
    QVERIFY(field->isEnabled());

    QTest::keyClick(field, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field->text(), QString("Ctrl + Shift + 5"));
    QTest::keyClick(field, Qt::Key_Percent, Qt::ShiftModifier);  // a layout's Shift + 5
    QCOMPARE(field->text(), QString("Shift + 5"));
    QTest::keyClick(field, Qt::Key_F5, Qt::AltModifier);
    QCOMPARE(field->text(), QString("Shift + 5"));  // other keys leave it
    QTest::keyClick(field, Qt::Key_A);
    QCOMPARE(field->text(), QString());  // no modifier empties it
    QTest::keyClick(field, Qt::Key_A, Qt::ShiftModifier);
    QCOMPARE(field->text(), QString("Shift + A"));  // the typed letter is not added

    // Nothing captured: the window registers nothing, and the dialog says so and stays.
    QTest::keyClick(field, Qt::Key_Q);
    answer = HotKeyApplyResult::NotAHotKey;
    form.findChild<QPushButton*>("RzButtonGroupSubmit")->click();
    QCOMPARE(applied.back(), (std::pair<std::string, std::string>{"mainhotkeyset", ""}));
    QVERIFY(confirmed.empty());
    QVERIFY(!form.findChild<QLabel*>("LabelError")->text().isEmpty());

    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    answer = HotKeyApplyResult::Refused;
    form.findChild<QPushButton*>("RzButtonGroupSubmit")->click();
    QVERIFY(form.findChild<QLabel*>("LabelError")->text().contains("Ctrl + Alt + X"));
    QVERIFY(confirmed.empty());

    answer = HotKeyApplyResult::Registered;
    form.findChild<QPushButton*>("RzButtonGroupSubmit")->click();
    QCOMPARE(applied.back(),
             (std::pair<std::string, std::string>{"mainhotkeyset", "Ctrl|Alt|88|"}));
    QCOMPARE(confirmed, std::vector<bool>{true});
    QCOMPARE(form.result(), int(QDialog::Accepted));

    // The new-message group with its default.
    form.findChild<QPushButton*>("RzButton1")->click();
    QCOMPARE(applied.back(), (std::pair<std::string, std::string>{"newhotkeyset", "Alt|68|"}));
    QCOMPARE(confirmed.back(), false);
  }

  void hotKeyDialogWithoutGlobalHotKeysSaysSo() {
    int calls = 0;
    TFormHotKeySet form(
        [&](const char*, const std::string&) {
          ++calls;
          return HotKeyApplyResult::Registered;
        },
        QStringLiteral("系统热键不可用"));
    QCOMPARE(form.findChild<QLabel*>("LabelError")->text(), QStringLiteral("系统热键不可用"));
    QVERIFY(!form.findChild<QPushButton*>("RzButtonGroupSubmit")->isEnabled());
    QVERIFY(!form.findChild<QPushButton*>("RzButton1")->isEnabled());
    QCOMPARE(calls, 0);
  }

  void aboutBoxOpensTheSite() {
    std::vector<QUrl> opened;
    TFormReferenceVedra box(QStringLiteral("2.10"), [&](const QUrl& u) { opened.push_back(u); });
    QCOMPARE(box.windowTitle(), QStringLiteral("关于 Vedra"));
    auto* product = box.findChild<QLabel*>("Label1");
    QCOMPARE(product->text(), QStringLiteral("Vedra2.10"));
    box.show();
    QTest::mouseClick(product, Qt::LeftButton);
    QTest::mouseClick(box.findChild<QLabel*>("Label2"), Qt::LeftButton);
    QCOMPARE(opened.size(), 2u);
    QCOMPARE(opened[0], QUrl(TFormReferenceVedra::kSiteAddress));
    box.findChild<QPushButton*>("BitBtn1")->click();
    QVERIFY(!box.isVisible());
  }
};

QTEST_MAIN(ShellDialogsTest)
#include "shell_dialogs_test.moc"

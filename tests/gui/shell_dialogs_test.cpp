// The colour dialog, the hot-key dialog and the About box, driven as a user drives them.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/notifications.h"
#include "app/shell_controller.h"
#include "app_icon.h"
#include "main_window.h"
#include "shell/about_form.h"
#include "shell/change_colour_form.h"
#include "shell/global_hotkeys.h"
#include "shell/hotkey_form.h"
#include "shell/shell_behaviour.h"

using namespace vedra;

namespace {

void Leave(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->editingFinished();
}

// Hot keys as a desktop that grants every grab, and hands a press to the first action that
// grabbed the key, as the X11 implementation does.
class GrantingHotKeys : public IGlobalHotKeys {
 public:
  bool Available() const override { return true; }
  QString UnavailableReason() const override { return {}; }
  bool Register(HotKeyAction action, const HotKey& key) override {
    grabs.emplace_back(action, key);
    return true;
  }
  void UnregisterAll() override { grabs.clear(); }
  // The action a press of `key` reaches.
  std::optional<HotKeyAction> Press(const HotKey& key) const {
    for (const auto& [action, grabbed] : grabs)
      if (grabbed == key) return action;
    return std::nullopt;
  }
  std::vector<std::pair<HotKeyAction, HotKey>> grabs;
};

}  // namespace

class ShellDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void colourDialogRecoloursLiveAndRejectsLargeValues() {
    std::vector<std::string> sent;
    // Opened while the theme is black, the bars start at 0.
    TFormChangeColor form(
        nullptr, [&](const std::string& v) { sent.push_back(v); }, QColor(0, 0, 0));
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

  // The real window's hot keys behind the dialog: a combination the other hot key answers to is
  // refused with a message instead of "设置成功!", and every combination still reaches the
  // hot key it was set for.
  void hotKeyOfTheOtherHotKeyIsRefused() {
    QTemporaryDir home;
    ShellController controller(QDir(home.path()).absolutePath().toStdString() + "/");
    TFrmMainVedra window(controller);
    auto keys = std::make_unique<GrantingHotKeys>();
    GrantingHotKeys* desktop = keys.get();
    window.shell()->SetHotKeys(std::move(keys));
    window.ShowWorkingLayout("Vedra", QRect(400, 200, 260, 545), "13800138000");
    QCOMPARE(desktop->grabs.size(), 2u);  // the defaults, Alt + E and Alt + D

    const HotKey ctrl1{kModControl, '1'};
    struct Case {
      const char* name;
      bool mainGroup;
      Qt::KeyboardModifiers modifiers;  // none: the group's default
      Qt::Key key;
      const char* error;  // empty: registered and confirmed
    } cases[] = {
        {"show/hide takes Alt + D", true, Qt::AltModifier, Qt::Key_D,
         "热键 Alt + D 已用于新建短信窗口，请换一个组合键"},
        {"new message takes Alt + E", false, Qt::AltModifier, Qt::Key_E,
         "热键 Alt + E 已用于主窗口，请换一个组合键"},
        {"new message takes Ctrl + 1", false, Qt::ControlModifier, Qt::Key_1, ""},
        {"show/hide takes Ctrl + 1 after that", true, Qt::ControlModifier, Qt::Key_1,
         "热键 Ctrl + 1 已用于新建短信窗口，请换一个组合键"},
        {"show/hide takes its default again", true, Qt::NoModifier, Qt::Key_unknown, ""},
        {"show/hide takes Alt + Shift + D", true, Qt::AltModifier | Qt::ShiftModifier, Qt::Key_D,
         ""},
    };
    for (const Case& c : cases) {
      std::vector<bool> confirmed;
      // What "热键设置" hands the dialog: the setting goes to the window as notification 1047.
      TFormHotKeySet form(
          [&](const char* setting, const std::string& value) {
            Notify(notify::kSettings, setting, value);
            return window.shell()->LastHotKeyResult();
          },
          {}, &window, [&](bool mainGroup) { confirmed.push_back(mainGroup); });
      form.show();
      if (c.modifiers != Qt::NoModifier) {
        form.findChild<QRadioButton*>(c.mainGroup ? "RzRadioButton1" : "RzRadioButton3")
            ->setChecked(true);
        QTest::keyClick(form.findChild<QLineEdit*>(c.mainGroup ? "EditMain" : "EditNew"), c.key,
                        c.modifiers);
      }
      const std::size_t grabsBefore = desktop->grabs.size();
      form.findChild<QPushButton*>(c.mainGroup ? "RzButtonGroupSubmit" : "RzButton1")->click();
      const QString error = QString::fromUtf8(c.error);
      QCOMPARE(form.findChild<QLabel*>("LabelError")->text(), error);
      if (error.isEmpty()) {
        QCOMPARE(confirmed, std::vector<bool>{c.mainGroup});
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(desktop->grabs.size(), grabsBefore + 1);
      } else {
        QVERIFY2(confirmed.empty(), c.name);
        QVERIFY2(form.isVisible(), c.name);  // the dialog stays for another choice
        QCOMPARE(desktop->grabs.size(), grabsBefore);
      }
    }
    // Each combination reaches the hot key it was set for.
    using A = std::optional<HotKeyAction>;
    QVERIFY(desktop->Press(kDefaultMainHotKey) == A(HotKeyAction::ShowHideMain));
    QVERIFY(desktop->Press(HotKey{kModAlt | kModShift, 'D'}) == A(HotKeyAction::ShowHideMain));
    QVERIFY(desktop->Press(kDefaultNewMessageHotKey) == A(HotKeyAction::NewMessage));
    QVERIFY(desktop->Press(ctrl1) == A(HotKeyAction::NewMessage));
    Mydmloader::setvalue(gv::kIsdn, "");
    Mydmloader::setvalue(gv::kCloseflag, gv::kCloseflagSet);
    window.close();
  }

  void aboutBoxOpensTheSite() {
    std::vector<QUrl> opened;
    // The box shows the program's icon as it was when the box was made, drawn when shown.
    QApplication::setWindowIcon(DefaultApplicationIcon());
    TFormReferenceVedra box(QStringLiteral("2.10"), [&](const QUrl& u) { opened.push_back(u); });
    QApplication::setWindowIcon(QIcon());
    QCOMPARE(box.windowTitle(), QStringLiteral("关于 Vedra"));
    auto* product = box.findChild<QLabel*>("Label1");
    QCOMPARE(product->text(), QStringLiteral("Vedra2.10"));
    box.show();
    const QPixmap icon = box.findChild<QLabel*>("Image1")->pixmap();
    QCOMPARE(icon.size(), QSize(48, 48));
    QCOMPARE(icon.toImage().pixelColor(8, 24), QColor(240, 131, 0));  // the orange bubble
    QTest::mouseClick(product, Qt::LeftButton);
    QTest::mouseClick(box.findChild<QLabel*>("Label2"), Qt::LeftButton);
    QCOMPARE(opened.size(), 2u);
    QCOMPARE(opened[0], QUrl(TFormReferenceVedra::kSiteAddress));
    box.findChild<QPushButton*>("BitBtn1")->click();
    QVERIFY(!box.isVisible());
  }

  // The box has no parent; it still opens over the main window, wherever that is, and inside
  // the screen when the main window is near its edge.
  void aboutBoxOpensCentredOnTheMainWindow() {
    QWidget main;
    main.resize(260, 545);
    TFormReferenceVedra box(QStringLiteral("2.10"));
    const QRect area = main.screen()->availableGeometry();
    main.move(area.left() + 100, area.top() + 80);
    box.CentreOn(main);
    box.show();
    // Within the window frame the box gets only when shown (the screen's centre is far away).
    const QPoint off = box.frameGeometry().center() - main.frameGeometry().center();
    QVERIFY2(off.manhattanLength() <= 8, qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));
    box.hide();
    main.move(area.left() - 200, area.top() + 80);  // partly off the screen's left edge
    box.CentreOn(main);
    QCOMPARE(box.frameGeometry().left(), area.left());
  }
};

QTEST_MAIN(ShellDialogsTest)
#include "shell_dialogs_test.moc"

// The theme colour reaching what is drawn on it: error lines, notes, the menu bar, the search
// box, the tree header, the notice, question boxes and file dialogs, and the custom colour
// dialog starting at the colour in use. Every colour is checked for contrast, not only changed.
// With VEDRA_SCREENSHOTS=DIR the change-password form's error line on three themes and the colour
// dialog are saved there as pictures.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "account/password_form.h"
#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/notifications.h"
#include "contacts/contacts_tab.h"
#include "contacts/search_box.h"
#include "dialogs_fixture.h"
#include "main_window.h"
#include "riser_window.h"
#include "shell/change_colour_form.h"
#include "shell/group_bar.h"
#include "shell/header_panel.h"
#include "shell/shell_behaviour.h"
#include "shell/theme_colours.h"
#include "shell/theme_value.h"
#include "shell/theme_widgets.h"
#include "shell/working_pane.h"

using namespace vedra;
using namespace dialogtest;

namespace {

const QColor kOrange(240, 131, 0);
const QColor kChocolate(145, 112, 112);  // "巧克力"
const QColor kDarkRed(128, 0, 0);

double Contrast(const QColor& a, const QColor& b) { return ContrastRatio(ToRgb(a), ToRgb(b)); }

QColor TextOf(QWidget* w) { return w->palette().color(QPalette::WindowText); }
QColor BackgroundOf(QWidget* w) { return w->palette().color(QPalette::Window); }

void SetTheme(const QColor& c) {
  Notify(notify::kSettings, "backgroundcolor", ThemeValue({c.red(), c.green(), c.blue()}));
}

// The next widget Tab moves to (the focus chain holds the labels too).
QWidget* NextTabStop(QWidget* w) {
  for (QWidget* next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain())
    if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled()) return next;
  return nullptr;
}

void Screenshot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("VEDRA_SCREENSHOTS");
  if (dir.isEmpty()) return;
  if (!QTest::qWaitForWindowExposed(w)) return;
  w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

}  // namespace

class ThemeTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<ShellController> controller_;
  std::unique_ptr<TFrmMainVedra> main_;

 private slots:
  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    controller_ =
        std::make_unique<ShellController>(QDir(home_->path()).absolutePath().toStdString() + "/");
    main_ = std::make_unique<TFrmMainVedra>(*controller_);
    main_->show();
    main_->ShowWorkingLayout("Vedra", QRect(400, 200, 260, 545), "13800138000");
  }
  // The notifications go to the dialogs' world while it lives: the theme straight to the shell.
  void ApplyTheme(const QColor& c) {
    main_->shell()->ApplySetting("backgroundcolor", ThemeValue({c.red(), c.green(), c.blue()}));
  }
  void cleanup() {
    Mydmloader::setvalue(gv::kIsdn, "");
    DestroyNotice();
    main_.reset();
    controller_.reset();
    home_.reset();
  }

  // The working window's parts and the notice on screen follow every change of the theme.
  void themeChangeRecoloursTextSearchBoxTreeHeaderAndNotice() {
    WorkingPane* pane = main_->workingPane();
    auto* number = pane->header()->numberLabel();
    auto* search = pane->header()->searchBox();
    auto* treeHeader = pane->contacts()->findChild<QPushButton*>("RzPanel3");
    QVERIFY(treeHeader);
    // A label on the main window marked as an error line, as a function window's would be.
    auto* error = new QLabel(QStringLiteral("错误"), main_.get());
    MarkThemeText(error, ThemeText::Error);
    ShowNotice(QStringLiteral("通知"));
    TfrmRiser* notice = CurrentNotice();
    QVERIFY(notice);
    auto* noticeText = notice->findChild<QLabel*>("lblMessage");

    QString lastSearch = search->styleSheet();
    QString lastHeader = treeHeader->styleSheet();
    auto* groupBar = pane->findChild<GroupBar*>();
    QVERIFY(groupBar);
    QString lastBar = groupBar->styleSheet();
    for (const QColor& theme : {kChocolate, kDarkRed, QColor(0, 0, 255), kOrange}) {
      SetTheme(theme);
      QCOMPARE(BackgroundOf(main_.get()), theme);
      const ThemeTextColours want = TextColoursFor(theme);
      QCOMPARE(TextOf(main_.get()), ToQColor(want.text));
      QCOMPARE(TextOf(error), ToQColor(want.error));
      QVERIFY2(Contrast(TextOf(error), theme) >= 4.5, qPrintable(theme.name()));
      QCOMPARE(main_->menuBar()->palette().color(QPalette::ButtonText), ToQColor(want.menuText));
      QVERIFY(Contrast(main_->menuBar()->palette().color(QPalette::ButtonText), theme) >= 4.5);
      QVERIFY(number->styleSheet().contains(ToQColor(want.text).name()));
      // The search box's border and the tree header move with the theme.
      QVERIFY(search->styleSheet().contains(ToQColor(want.accent).name()));
      QVERIFY(search->styleSheet() != lastSearch);
      QVERIFY(treeHeader->styleSheet() != lastHeader);
      lastSearch = search->styleSheet();
      lastHeader = treeHeader->styleSheet();
      QVERIFY(groupBar->styleSheet() != lastBar);
      lastBar = groupBar->styleSheet();
      // The notice: its text reads, and its bottom edge is painted in the theme colour.
      QCOMPARE(TextOf(noticeText), ToQColor(want.text));
      Screenshot(main_.get(), qPrintable("colour-main-" + theme.name().mid(1) + ".png"));
      Screenshot(notice, qPrintable("colour-notice-" + theme.name().mid(1) + ".png"));
      const QImage shot = notice->grab().toImage();
      QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 3), theme);
    }
    // A notice made after the change takes the theme too.
    SetTheme(kDarkRed);
    DestroyNotice();
    ShowNotice(QStringLiteral("通知"));
    QCOMPARE(TextOf(CurrentNotice()->findChild<QLabel*>("lblMessage")), QColor(Qt::white));
  }

  // Dialogs opened under a theme: the change-password form's error line, a question box and a
  // file dialog all take it.
  void dialogsTakeTheThemeWithReadableErrorLines() {
    DialogsWorld world;
    TFormUpdatepdVedra form(*world.gw, *world.store, world.globals, main_.get());
    struct Case {
      QColor theme;
      const char* shot;
    } cases[] = {{kOrange, "colour-error-orange.png"},
                 {kChocolate, "colour-error-chocolate.png"},
                 {kDarkRed, "colour-error-darkred.png"}};
    for (const Case& k : cases) {
      ApplyTheme(k.theme);
      form.show();
      Type(&form, "EditOldPassword", "123456");
      // A new password the form refuses before sending: its error line shows.
      Type(&form, "EditNewPassword", "123456789012345678901");
      Type(&form, "EditConfirmPassword", "123456789012345678901");
      Click(&form, "BitBtnUpdate");
      QVERIFY(!form.LabelError->text().isEmpty());
      QCOMPARE(BackgroundOf(&form), k.theme);
      QVERIFY2(Contrast(TextOf(form.LabelError), k.theme) >= 4.5, qPrintable(k.theme.name()));
      QVERIFY(Contrast(TextOf(&form), k.theme) >= 4.5);
      Screenshot(&form, k.shot);
      form.hide();
    }

    ApplyTheme(kChocolate);
    QColor boxColour, boxText;
    {
      modaltest::ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        boxColour = BackgroundOf(box);
        boxText = TextOf(box);
        box->reject();
        return true;
      });
      QMessageBox::question(main_.get(), QStringLiteral("提示"), QStringLiteral("确定吗？"));
    }
    QCOMPARE(boxColour, kChocolate);
    QVERIFY(Contrast(boxText, kChocolate) >= 4.5);

    QColor fileDialogColour;
    {
      modaltest::ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        fileDialogColour = BackgroundOf(dialog);
        dialog->reject();
        return true;
      });
      QFileDialog::getOpenFileName(main_.get(), QStringLiteral("打开"), home_->path(), QString(),
                                   nullptr, QFileDialog::DontUseNativeDialog);
    }
    QCOMPARE(fileDialogColour, kChocolate);
  }

  void colourDialogStartsAtTheCurrentColourWithAPreview() {
    SetTheme(kChocolate);
    struct Seen {
      QString edits;  // "r g b" as the edits show them on opening
      int bars[3] = {-1, -1, -1};
      QColor previewAtStart, mainAtStart, previewDark, mainDark, sampleDark, errorDark;
      bool tabOrder = false;
    } seen;
    const QColor dark(40, 20, 112);
    modaltest::ModalAnswer answer([&](QWidget* modal) {
      auto* form = qobject_cast<TFormChangeColor*>(modal);
      if (!form) return false;
      QSlider* bars[3] = {form->findChild<QSlider*>("RzTrackBarRed"),
                          form->findChild<QSlider*>("RzTrackBarGreen"),
                          form->findChild<QSlider*>("RzTrackBarBlue")};
      QLineEdit* edits[3] = {form->findChild<QLineEdit*>("EditRed"),
                             form->findChild<QLineEdit*>("EditGreen"),
                             form->findChild<QLineEdit*>("EditBlue")};
      for (int i = 0; i < 3; ++i) seen.bars[i] = bars[i]->value();
      seen.edits = edits[0]->text() + " " + edits[1]->text() + " " + edits[2]->text();
      auto* preview = form->findChild<QFrame*>("PanelPreview");
      seen.previewAtStart = BackgroundOf(preview);
      seen.mainAtStart = BackgroundOf(main_.get());
      seen.tabOrder = NextTabStop(bars[0]) == edits[0] && NextTabStop(edits[0]) == bars[1] &&
                      NextTabStop(bars[1]) == edits[1] && NextTabStop(edits[1]) == bars[2] &&
                      NextTabStop(bars[2]) == edits[2];
      bars[0]->setValue(dark.red());  // dragged to a dark colour
      bars[1]->setValue(dark.green());
      seen.previewDark = BackgroundOf(preview);
      seen.mainDark = BackgroundOf(main_.get());
      seen.sampleDark = TextOf(form->findChild<QLabel*>("LabelPreview"));
      seen.errorDark = TextOf(form->findChild<QLabel*>("LabelPreviewError"));
      bars[0]->setValue(145);
      bars[1]->setValue(112);
      Screenshot(form, "colour-dialog.png");
      form->reject();
      return true;
    });
    main_->findChild<QAction*>("N52")->trigger();  // "自定义"
    QCOMPARE(seen.edits, QStringLiteral("145 112 112"));
    QCOMPARE(seen.bars[0], 145);
    QCOMPARE(seen.bars[1], 112);
    QCOMPARE(seen.bars[2], 112);
    QCOMPARE(seen.previewAtStart, kChocolate);
    QCOMPARE(seen.mainAtStart, kChocolate);  // opening sent nothing
    QVERIFY(seen.tabOrder);
    QCOMPARE(seen.previewDark, dark);
    QCOMPARE(seen.mainDark, dark);  // live, as before
    QCOMPARE(seen.sampleDark, QColor(Qt::white));
    QVERIFY(Contrast(seen.errorDark, dark) >= 4.5);
    QCOMPARE(BackgroundOf(main_.get()), kChocolate);
  }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"

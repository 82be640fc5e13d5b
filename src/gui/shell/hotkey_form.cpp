/*
 * Builds a dialog of two groups; each has a default radio button with its fixed text, a custom
 * radio button, a read-only capture field and a submit button. Key presses in either field are
 * caught by eventFilter, turned into new field text by CaptureFieldText, and never reach the
 * field. Submit hands the default or captured text, converted by HotKeyValueFromText, to apply_.
 * The result leads either to confirm_ and accept or to a message in LabelError.
 */
#include "shell/hotkey_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/dialog_frame.h"
#include "gbk.h"
#include "message_boxes.h"
#include "riser_window.h"
#include "shell/hotkey_value.h"
#include "shell/theme_widgets.h"

namespace vedra {

namespace {

// The character a key press counts as: letters and digits only. With Shift held some layouts
// report the shifted symbol of a digit key; the US layout's are mapped back.
char KeyCharacter(const QKeyEvent* e) {
  const int key = e->key();
  // Qt's key codes for A to Z and 0 to 9 are the ASCII codes of the capital letters and digits, so
  // the cast gives the character.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<char>(key);
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  // For example, Shift+1 reported as Key_Exclam, whose code is '!', matches index 1 and counts as
  // '1'.
  for (int d = 0; d < 10; ++d)
    if (key == kShiftedDigits[d]) return static_cast<char>('0' + d);
  // Any other key, such as a function key or a lone modifier, gives 0 and adds no character.
  return 0;
}

}  // namespace

TFormHotKeySet::TFormHotKeySet(Apply apply, const QString& unavailableReason, QWidget* parent,
                               Confirm confirm)
    : QDialog(parent), apply_(std::move(apply)), confirm_(std::move(confirm)) {
  setObjectName("FormHotKeySet");
  setWindowTitle(QStringLiteral("热键设置"));
  if (!confirm_)
    confirm_ = [this](bool mainGroup) {
      if (mainGroup) {
        ShowNotice(QStringLiteral("设置成功!"));
      } else {
        Inform(this, windowTitle(), QStringLiteral("设置成功!"));
      }
    };
  // setting and main are filled before BuildGroup, which reads g.main for its submit button.
  main_.setting = kMainHotKeySet;
  main_.main = true;
  new_.setting = kNewHotKeySet;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildGroup(main_, QStringLiteral("主窗口热键"), "sm_normal",
                               QStringLiteral("Alt + E"), "RzRadioButton1", "EditMain",
                               "RzButtonGroupSubmit"));
  layout->addWidget(BuildGroup(new_, QStringLiteral("新建短信窗口热键"), "RzRadioButton2",
                               QStringLiteral("Alt + D"), "RzRadioButton3", "EditNew",
                               "RzButton1"));
  auto* warning = new QLabel(QStringLiteral("注意：热键设置，要避免热键冲突"), this);
  warning->setObjectName("LabelWarning");
  layout->addWidget(warning);
  LabelError = new QLabel(this);
  LabelError->setObjectName("LabelError");
  MarkThemeText(LabelError, ThemeText::Error);
  LabelError->setWordWrap(true);
  // Room for two lines: the longer messages wrap in the fixed width, and the window does not
  // grow with its label.
  LabelError->setMinimumHeight(2 * LabelError->fontMetrics().lineSpacing());
  layout->addWidget(LabelError);
  if (!unavailableReason.isEmpty()) {
    LabelError->setText(unavailableReason);
    // Only submitting and choosing a custom key are shut off; the default radio button stays as it
    // is.
    for (Group* g : {&main_, &new_}) {
      g->submit->setEnabled(false);
      g->useCustom->setEnabled(false);
    }
  } else {
    // A complaint about a key goes at the next key pressed in a field or the next choice made.
    ClearOnNextEdit(LabelError, this);
    for (Group* g : {&main_, &new_})
      connect(g->field, &QLineEdit::textChanged, LabelError, &QLabel::clear);
  }
  setFixedWidth(360);
}

QWidget* TFormHotKeySet::BuildGroup(Group& g, const QString& title, const char* defaultName,
                                    const QString& defaultText, const char* customName,
                                    const char* fieldName, const char* submitName) {
  auto* box = new QGroupBox(title, this);
  g.useDefault = new QRadioButton(QStringLiteral("默认热键"), box);
  g.useDefault->setObjectName(defaultName);
  g.useDefault->setChecked(true);
  g.defaultText = new QLabel(defaultText, box);
  g.useCustom = new QRadioButton(QStringLiteral("使用热键"), box);
  g.useCustom->setObjectName(customName);
  // The field starts as "无" and disabled; choosing the custom radio button enables it.
  g.field = new QLineEdit(QStringLiteral("无"), box);
  g.field->setObjectName(fieldName);
  g.field->setEnabled(false);
  // The field only shows what was pressed: nothing typed, pasted or composed gets in.
  g.field->setReadOnly(true);
  g.field->setContextMenuPolicy(Qt::NoContextMenu);
  g.field->setAttribute(Qt::WA_InputMethodEnabled, false);
  g.field->setAcceptDrops(false);
  // The dialog filters the field's events, so it sees each key press before the field does.
  g.field->installEventFilter(this);
  g.submit = new QPushButton(QStringLiteral("确定"), box);
  g.submit->setObjectName(submitName);
  QLineEdit* field = g.field;
  // Turning the custom choice on enables and focuses the field; turning it off leaves the field as
  // it is.
  connect(g.useCustom, &QRadioButton::toggled, field, [field](bool on) {
    if (on) {
      field->setEnabled(true);
      field->setFocus();
    }
  });
  const bool mainGroup = g.main;
  connect(g.submit, &QPushButton::clicked, this,
          [this, mainGroup] { Submit(mainGroup ? main_ : new_); });
  auto* grid = new QGridLayout(box);
  grid->addWidget(g.useDefault, 0, 0);
  grid->addWidget(g.defaultText, 0, 1);
  grid->addWidget(g.useCustom, 1, 0);
  grid->addWidget(g.field, 1, 1);
  grid->addWidget(g.submit, 1, 2);
  return box;
}

bool TFormHotKeySet::eventFilter(QObject* watched, QEvent* event) {
  // Any event other than a key press in one of the two fields takes the dialog's usual path.
  if (event->type() != QEvent::KeyPress || (watched != main_.field && watched != new_.field))
    return QDialog::eventFilter(watched, event);
  auto* field = static_cast<QLineEdit*>(watched);
  auto* key = static_cast<QKeyEvent*>(event);
  // Tab and Escape keep moving the focus and closing the dialog, Enter submits the group.
  if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
       key->key() == Qt::Key_Escape) &&
      key->modifiers() == Qt::NoModifier)
    return QDialog::eventFilter(watched, event);
  // A keypad Enter carries KeypadModifier, which is masked out. Enter with Ctrl, Alt or Shift
  // falls through and is captured like any other key.
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
      (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    const Group& g = watched == main_.field ? main_ : new_;
    // Enter is swallowed even when the submit button is disabled.
    if (g.submit->isEnabled()) Submit(g);
    return true;
  }
  const Qt::KeyboardModifiers m = key->modifiers();
  // CaptureFieldText gets the current text, the three modifier flags and the key's character (0
  // for none), and returns the field's new text.
  const std::string text =
      CaptureFieldText(G(field->text()), m & Qt::ControlModifier, m & Qt::AltModifier,
                       m & Qt::ShiftModifier, KeyCharacter(key));
  field->setText(Q(text));
  field->setCursorPosition(field->text().size());
  // The key is consumed, so the line edit itself never handles it.
  return true;
}

void TFormHotKeySet::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    QWidget* focus = focusWidget();
    for (const Group* g : {&main_, &new_}) {
      // The group whose box holds the focus widget, for example one of its radio buttons, is the
      // one submitted; submit's parent widget is that box.
      if (focus && g->submit->parentWidget()->isAncestorOf(focus)) {
        if (g->submit->isEnabled()) Submit(*g);
        // Returns even when submit is disabled, so this Enter never reaches QDialog.
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
}

void TFormHotKeySet::Submit(const Group& g) {
  // When the default is chosen, its label text, such as "Alt + E", goes through
  // HotKeyValueFromText just like captured text.
  const QString text = g.useDefault->isChecked() ? g.defaultText->text() : g.field->text();
  switch (apply_(g.setting, HotKeyValueFromText(G(text)))) {
    case HotKeyApplyResult::Registered:
      LabelError->clear();
      confirm_(g.main);
      accept();
      return;
    case HotKeyApplyResult::NotAHotKey:
      LabelError->setText(
          QStringLiteral("请在输入框中按下组合键：Ctrl、Alt 或 Shift 加一个字母或数字"));
      return;
    case HotKeyApplyResult::Refused:
      LabelError->setText(QStringLiteral("热键 %1 无法注册，可能已被其他程序占用").arg(text));
      return;
    case HotKeyApplyResult::TakenByOther:
      // The message names the other group: a clash in the main group names the new-message window,
      // and the reverse.
      LabelError->setText(
          QStringLiteral("热键 %1 已用于%2，请换一个组合键")
              .arg(text, g.main ? QStringLiteral("新建短信窗口") : QStringLiteral("主窗口")));
      return;
    case HotKeyApplyResult::Unavailable:
      LabelError->setText(QStringLiteral("当前桌面不支持系统热键"));
      return;
  }
}

}  // namespace vedra

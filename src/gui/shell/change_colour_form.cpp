/*
 * A colour picker for the theme: red, green and blue each have a slider and an edit, and the
 * preview panel shows the chosen colour with its text and error colours. Every accepted change
 * repaints the preview and passes the whole colour, built by ThemeValue from the three slider
 * values, to `send_`. The sliders hold the colour; the edits only mirror them, or feed them once
 * accepted. `settingFromEdit_` keeps a slider that is set by code from sending again through its
 * valueChanged handler, so each change is sent exactly once.
 */
#include "shell/change_colour_form.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include "app/notifications.h"
#include "gbk.h"
#include "shell/theme_value.h"
#include "shell/theme_widgets.h"

namespace vedra {

TFormChangeColor::TFormChangeColor(QWidget* parent, Sender send, const QColor& current)
    : QDialog(parent), send_(std::move(send)) {
  setObjectName("FormChangeColor");
  setWindowTitle(QStringLiteral("皮肤颜色选择"));
  if (!send_)
    send_ = [](const std::string& value) {
      // The default sender posts the value as the kBackgroundColor setting on the settings
      // notification.
      vedra::Notify(notify::kSettings, kBackgroundColor, value);
    };
  // The dialog keeps the colour it was designed in, whatever the theme becomes.
  PaintWithColour(this, kDefaultThemeColour);

  auto* group = new QGroupBox(QStringLiteral("颜色选择"), this);
  group->setObjectName("GroupColour");
  auto* grid = new QGridLayout(group);
  const char* rows[3][3] = {{"红色：", "RzTrackBarRed", "EditRed"},
                            {"绿色：", "RzTrackBarGreen", "EditGreen"},
                            {"蓝色：", "RzTrackBarBlue", "EditBlue"}};
  for (int i = 0; i < 3; ++i) {
    auto* bar = new QSlider(Qt::Horizontal, group);
    bar->setObjectName(rows[i][1]);
    bar->setRange(0, 255);
    bar->setTickPosition(QSlider::NoTicks);
    bar->setMinimumWidth(200);
    auto* edit = new QLineEdit(QStringLiteral("0"), group);
    edit->setObjectName(rows[i][2]);
    edit->setFixedWidth(44);
    // Six characters let an over-range entry such as "1000" through to CheckColourEdit, which
    // reports it as too large instead of having it cut short.
    edit->setMaxLength(6);
    grid->addWidget(new QLabel(QString::fromUtf8(rows[i][0]), group), i, 0);
    grid->addWidget(bar, i, 1);
    grid->addWidget(edit, i, 2);
    // Each row's slider and edit are kept as a pair; the handlers capture a copy of the pointers,
    // not the index.
    channels_[i] = {bar, edit};
    const Channel c = channels_[i];
    // Dragged, clicked or moved with the keys; a bar set from its edit sends once, from EditLeft.
    connect(bar, &QSlider::valueChanged, this, [this, c](int p) {
      if (!settingFromEdit_) BarMoved(c, p);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, c] { EditLeft(c); });
  }
  // The keyboard goes through the rows as they stand: each bar, then its edit.
  for (int i = 0; i < 3; ++i) {
    setTabOrder(channels_[i].bar, channels_[i].edit);
    if (i < 2) setTabOrder(channels_[i].edit, channels_[i + 1].bar);
  }

  preview_ = new QFrame(this);
  preview_->setObjectName("PanelPreview");
  static_cast<QFrame*>(preview_)->setFrameShape(QFrame::Box);
  preview_->setMinimumHeight(58);
  previewText_ = new QLabel(QStringLiteral("示例文字 13800138000"), preview_);
  previewText_->setObjectName("LabelPreview");
  previewError_ = new QLabel(QStringLiteral("错误提示示例"), preview_);
  previewError_->setObjectName("LabelPreviewError");
  auto* previewLayout = new QVBoxLayout(preview_);
  previewLayout->addWidget(previewText_);
  previewLayout->addWidget(previewError_);

  LabelError = new QLabel(this);
  LabelError->setObjectName("LabelError");
  MarkThemeText(LabelError, ThemeText::Error);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(new QLabel(QStringLiteral("预览："), this));
  layout->addWidget(preview_);
  layout->addWidget(LabelError);

  // The bars take the colour in use without sending it again.
  settingFromEdit_ = true;
  // For a current colour of (255, 128, 0) the sliders take 255, 128 and 0 and the edits read the
  // same, with the guard keeping this from sending.
  const int start[3] = {current.red(), current.green(), current.blue()};
  for (int i = 0; i < 3; ++i) {
    channels_[i].bar->setValue(start[i]);
    channels_[i].edit->setText(QString::number(start[i]));
  }
  settingFromEdit_ = false;
  ShowPreview();
  // The dialog stays at least 340 pixels wide and cannot be resized.
  setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

void TFormChangeColor::ShowPreview() {
  // The colour comes from the slider values, not the edits, whose text may not have been accepted
  // yet.
  const QColor colour(channels_[0].bar->value(), channels_[1].bar->value(),
                      channels_[2].bar->value());
  PaintWithColour(preview_, colour);
  // The labels take the text and error colours that TextColoursFor gives for this background, so
  // the preview shows how real text would look.
  const ThemeTextColours c = TextColoursFor(colour);
  for (auto [label, rgb] : {std::pair{previewText_, c.text}, std::pair{previewError_, c.error}}) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ToQColor(rgb));
    label->setPalette(pal);
  }
}

void TFormChangeColor::BarMoved(const Channel& c, int position) {
  c.edit->setText(QString::number(position));
  SendColour();
}

void TFormChangeColor::EditLeft(const Channel& c) {
  const ColourEditResult r = CheckColourEdit(G(c.edit->text().trimmed()));
  switch (r.kind) {
    // Text that is not a number is ignored: the slider, the colour and the error label stay as
    // they are.
    case ColourEditResult::Kind::NotANumber:
      return;
    case ColourEditResult::Kind::TooLarge:
      // A value over 255 only shows the error; the slider keeps its old position and nothing is
      // sent.
      LabelError->setText(QStringLiteral("您提交的值应小于等于255"));
      return;
    case ColourEditResult::Kind::Accepted:
      // The guard stops valueChanged from calling BarMoved, so the call below sends once.
      settingFromEdit_ = true;
      c.bar->setValue(r.position);
      settingFromEdit_ = false;
      // The edit is rewritten with the position that was accepted, so it matches its slider.
      c.edit->setText(QString::number(r.position));
      SendColour();
      return;
  }
}

void TFormChangeColor::SendColour() {
  // The preview is repainted before the value goes out.
  ShowPreview();
  send_(ThemeValue(
      {channels_[0].bar->value(), channels_[1].bar->value(), channels_[2].bar->value()}));
}

}  // namespace vedra

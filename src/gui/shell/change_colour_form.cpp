#include "shell/change_colour_form.h"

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

TFormChangeColor::TFormChangeColor(QWidget* parent, Sender send)
    : QDialog(parent), send_(std::move(send)) {
  setObjectName("FormChangeColor");
  setWindowTitle(QStringLiteral("皮肤颜色选择"));
  if (!send_)
    send_ = [](const std::string& value) {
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
    edit->setMaxLength(6);
    grid->addWidget(new QLabel(QString::fromUtf8(rows[i][0]), group), i, 0);
    grid->addWidget(bar, i, 1);
    grid->addWidget(edit, i, 2);
    channels_[i] = {bar, edit};
    const Channel c = channels_[i];
    // Dragged, clicked or moved with the keys; a bar set from its edit sends once, from EditLeft.
    connect(bar, &QSlider::valueChanged, this, [this, c](int p) {
      if (!settingFromEdit_) BarMoved(c, p);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, c] { EditLeft(c); });
  }
  LabelError = new QLabel(this);
  LabelError->setObjectName("LabelError");
  LabelError->setStyleSheet("color: red;");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(LabelError);
  setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

void TFormChangeColor::BarMoved(const Channel& c, int position) {
  c.edit->setText(QString::number(position));
  SendColour();
}

void TFormChangeColor::EditLeft(const Channel& c) {
  const ColourEditResult r = CheckColourEdit(G(c.edit->text().trimmed()));
  switch (r.kind) {
    case ColourEditResult::Kind::NotANumber:
      return;
    case ColourEditResult::Kind::TooLarge:
      LabelError->setText(QStringLiteral("您提交的值应小于等于255"));
      return;
    case ColourEditResult::Kind::Accepted:
      settingFromEdit_ = true;
      c.bar->setValue(r.position);
      settingFromEdit_ = false;
      c.edit->setText(QString::number(r.position));
      SendColour();
      return;
  }
}

void TFormChangeColor::SendColour() {
  send_(ThemeValue(
      {channels_[0].bar->value(), channels_[1].bar->value(), channels_[2].bar->value()}));
}

}  // namespace vedra

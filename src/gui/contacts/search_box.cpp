#include "contacts/search_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "shell/pictures.h"
#include "shell/theme_widgets.h"

namespace vedra {

void ContactSearchBox::SetColour(const QColor& theme) {
  // The theme's hue, dark enough to stand out from the white field and the header.
  setStyleSheet(QStringLiteral("#Panel1 { background: white; border: 1px solid %1; "
                               "border-radius: 3px; }")
                    .arg(ToQColor(TextColoursFor(theme).accent).name()));
}

ContactSearchBox::ContactSearchBox(QWidget* parent) : QWidget(parent) {
  setObjectName("Panel1");
  setAttribute(Qt::WA_StyledBackground);
  SetColour(ToQColor(kDefaultThemeColour));
  CheckIsdn_ = new QLineEdit(this);
  CheckIsdn_->setObjectName("CheckIsdn");
  CheckIsdn_->setFrame(false);
  CheckIsdn_->setMaxLength(kMaxLength);
  // The hint is no text of the box: it shows, in the grey of button shadows, whenever the box is
  // empty, and everything the user types is black.
  CheckIsdn_->setPlaceholderText(QStringLiteral("搜索联系人..."));
  QPalette pal = CheckIsdn_->palette();
  pal.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
  pal.setColor(QPalette::Text, Qt::black);
  CheckIsdn_->setPalette(pal);
  CheckIsdn_->installEventFilter(this);

  btn_msg_ = new QToolButton(this);
  btn_msg_->setObjectName("btn_msg");
  btn_msg_->setToolTip(QStringLiteral("清空"));
  btn_msg_->setIcon(PictureIcon(Picture::Clear));
  btn_msg_->setIconSize(QSize(14, 14));
  btn_msg_->setAutoRaise(true);
  btn_msg_->setFocusPolicy(Qt::NoFocus);  // the box keeps the focus when it is cleared
  btn_msg_->setCursor(Qt::PointingHandCursor);
  btn_msg_->hide();

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 1, 2, 1);
  layout->setSpacing(0);
  layout->addWidget(CheckIsdn_);
  layout->addWidget(btn_msg_);

  connect(CheckIsdn_, &QLineEdit::textChanged, this, &ContactSearchBox::changed);
  connect(btn_msg_, &QToolButton::clicked, this, &ContactSearchBox::clearClicked);
}

bool ContactSearchBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == CheckIsdn_) {
    if (event->type() == QEvent::MouseButtonPress) emit clicked();
    if (event->type() == QEvent::FocusOut) emit exited();
    // Esc empties the box, which brings the tree back; in an empty box it is left to others.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !CheckIsdn_->text().isEmpty()) {
      CheckIsdn_->clear();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vedra

#include "shell/header_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "contacts/search_box.h"
#include "shell/entry_points.h"
#include "shell/pictures.h"

namespace vedra {

HeaderPanel::HeaderPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("RzPanel2");
  setFixedHeight(kHeight);

  auto* avatar = new QWidget(this);
  avatar->setFixedSize(kAvatarSize, kAvatarSize);
  auto* Image2 = new QLabel(avatar);
  Image2->setObjectName("Image2");
  Image2->setGeometry(0, 0, kAvatarSize, kAvatarSize);
  Image2->setPixmap(AvatarPicture(kAvatarSize));
  // The overlay takes the mouse for the avatar (its pop-up of the user's details comes later).
  Label2_ = new QLabel(avatar);
  Label2_->setObjectName("Label2");
  Label2_->setGeometry(0, 0, kAvatarSize, kAvatarSize);
  Label2_->setAttribute(Qt::WA_TranslucentBackground);
  Label2_->setToolTip(QStringLiteral("个人资料"));
  Label2_->setCursor(Qt::PointingHandCursor);

  Labelisdn_ = new QLabel(this);
  Labelisdn_->setObjectName("Labelisdn");
  Labelisdn_->setStyleSheet("color: white; font-weight: bold; font-size: 14px;");

  Image4_ = new QToolButton(this);
  Image4_->setObjectName("Image4");
  Image4_->setIcon(PictureIcon(Picture::NewMessage));
  Image4_->setIconSize(QSize(30, 30));
  Image4_->setAutoRaise(true);
  Image4_->setToolTip(QStringLiteral("新建短信"));
  Image4_->setCursor(Qt::PointingHandCursor);
  Image4_->setFocusPolicy(Qt::NoFocus);
  connect(Image4_, &QToolButton::clicked, this, &HeaderPanel::Image4Click);

  search_ = new ContactSearchBox(this);
  search_->setFixedHeight(24);

  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(avatar);
  top->addWidget(Labelisdn_, 1);
  top->addWidget(Image4_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 5, 4, 5);
  layout->setSpacing(5);
  layout->addLayout(top);
  layout->addWidget(search_);

  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      "#RzPanel2 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
      " stop:0 rgb(250, 160, 50), stop:1 rgb(230, 118, 0)); }");
}

void HeaderPanel::SetNumber(const QString& number) { Labelisdn_->setText(number); }

void HeaderPanel::Image4Click() { OpenEntryPoint("Image4"); }

}  // namespace vedra

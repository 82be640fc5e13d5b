/*
 * Builds the header as a row of avatar, number and new-message button above the search box, and
 * colours all of it from one theme colour. SetColour restyles the number label, the button's icon
 * and the search box, so the constructor calls it only after all three exist.
 */
#include "shell/header_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "contacts/search_box.h"
#include "shell/entry_points.h"
#include "shell/pictures.h"
#include "shell/theme_widgets.h"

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
  // Same geometry as Image2 and created after it, so the overlay lies on top of the picture and
  // gets its mouse events.
  Label2_->setGeometry(0, 0, kAvatarSize, kAvatarSize);
  // Lets the picture show through the overlay.
  Label2_->setAttribute(Qt::WA_TranslucentBackground);
  Label2_->setToolTip(QStringLiteral("个人资料"));
  Label2_->setCursor(Qt::PointingHandCursor);

  Labelisdn_ = new QLabel(this);
  Labelisdn_->setObjectName("Labelisdn");

  Image4_ = new QToolButton(this);
  Image4_->setObjectName("Image4");
  Image4_->setIcon(PictureIcon(Picture::NewMessage));
  Image4_->setIconSize(QSize(30, 30));
  Image4_->setAutoRaise(true);
  Image4_->setToolTip(QStringLiteral("新建短信"));
  Image4_->setCursor(Qt::PointingHandCursor);
  // The button never takes the keyboard focus, not even when it is clicked.
  Image4_->setFocusPolicy(Qt::NoFocus);
  connect(Image4_, &QToolButton::clicked, this, &HeaderPanel::Image4Click);

  search_ = new ContactSearchBox(this);
  search_->setFixedHeight(24);

  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(avatar);
  // Stretch 1 makes the number take the spare width and pushes the button to the right end.
  top->addWidget(Labelisdn_, 1);
  top->addWidget(Image4_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 5, 4, 5);
  layout->setSpacing(5);
  layout->addLayout(top);
  layout->addWidget(search_);

  setAttribute(Qt::WA_StyledBackground);
  SetColour(ToQColor(kDefaultThemeColour));
}

void HeaderPanel::SetColour(const QColor& colour) {
  // Runs top to bottom from a shade of the theme colour to the theme colour itself.
  setStyleSheet(QStringLiteral("#RzPanel2 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                               " stop:0 %1, stop:1 %2); }")
                    .arg(ShadeAwayFromText(colour, 0.12).name(), colour.name()));
  // The number in the text colour that reads on the theme colour (the gradient only moves away
  // from it); the envelope's outline and the search box's border in the theme's hue.
  const ThemeTextColours c = TextColoursFor(colour);
  Labelisdn_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 14px;")
                                .arg(ToQColor(c.text).name()));
  // The icon is drawn again in the accent colour on every call.
  Image4_->setIcon(PictureIcon(Picture::NewMessage, ToQColor(c.accent)));
  search_->SetColour(colour);
}

void HeaderPanel::SetNumber(const QString& number) { Labelisdn_->setText(number); }

// Opens the entry point registered under the button's object name.
void HeaderPanel::Image4Click() { OpenEntryPoint("Image4"); }

}  // namespace vedra

/*
 * Two classes share the work. UserPopupHover watches the area: entering starts a one-shot delay,
 * and when it fires a repeating tick starts. The first tick creates the pop-up, and every tick
 * cancels its pending close and moves it next to the area. TFormUserInfo polls the pointer and
 * starts a one-shot close timer once the pointer is off it. It deletes itself when it closes, and
 * the hover's guarded pointer then becomes null, so the next hover builds a new pop-up with fresh
 * data.
 */
#include "account/user_info_popup.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/notifications.h"
#include "gbk.h"
#include "shell/theme_widgets.h"

namespace vedra {
namespace {

// A picture for a button: the first character of its hint on a coloured tile.
QIcon Tile(const QString& hint, const QColor& colour) {
  // The 28-pixel tile is transparent except for a rounded square inset by 1 pixel, 26 wide with
  // radius 5, that carries the hint's first character in white.
  QPixmap pixmap(28, 28);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 26, 26), 5, 5);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(15);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(0, 0, 28, 28), Qt::AlignCenter, hint.left(1));
  return QIcon(pixmap);
}

}  // namespace

TFormUserInfo::TFormUserInfo(const UserInfoText& info, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      TimerCheck(new QTimer(this)),
      TimerClose(new QTimer(this)) {
  setObjectName("TFormUserInfo");
  setAttribute(Qt::WA_DeleteOnClose);
  // Shown on hover and never activated: without this its buttons would never show their names.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setFixedSize(276, 201);
  setAutoFillBackground(true);

  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  auto* number = new QLabel(Q(info.number), frame);
  number->setObjectName("LabelIsdn");
  QFont big = number->font();
  big.setPointSize(big.pointSize() + 2);
  big.setBold(true);
  number->setFont(big);
  auto* data = new QFormLayout;
  auto value = [frame](const std::string& gbk, const char* name) {
    auto* label = new QLabel(Q(gbk), frame);
    label->setObjectName(name);
    return label;
  };
  data->addRow(QStringLiteral("姓名："), value(info.name, "LabelName"));
  data->addRow(QStringLiteral("电话："), value(info.phone, "LabelPhone"));
  data->addRow(QStringLiteral("Email："), value(info.email, "LabelEmail"));

  auto* buttons = new QGridLayout;
  // The four colours cycle by position among the shown buttons, so neighbours differ.
  const QColor colours[] = {QColor(230, 126, 34), QColor(41, 128, 185), QColor(39, 174, 96),
                            QColor(142, 68, 173)};
  // Only shown buttons are counted, so hidden ones leave no gap: if buttons 1, 3 and 6 have hints,
  // they fill columns 0, 1 and 2 of row 0, and a fifth shown button starts row 1.
  int shown = 0;
  for (std::size_t i = 0; i < kPopupButtons.size(); ++i) {
    const PopupButton& b = kPopupButtons[i];
    auto* button = new QToolButton(frame);
    button->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
    button->setProperty("module", b.module);
    button->setProperty("function", b.function);
    button->setAutoRaise(true);
    button->setIconSize(QSize(28, 28));
    const QString hint = QString::fromUtf8(b.hint);
    // A button with an empty hint is still created, numbered and connected, but hidden.
    if (hint.isEmpty()) {
      button->hide();
    } else {
      button->setToolTip(hint);
      button->setIcon(Tile(hint, colours[shown % 4]));
      buttons->addWidget(button, shown / 4, shown % 4);
      ++shown;
    }
    // The lambda copies the table entry, so a click sends that entry's module and function.
    connect(button, &QToolButton::clicked, this,
            [b] { Notify(notify::kOpenFunction, b.module, b.function); });
  }
  auto* close = new QToolButton(frame);
  close->setObjectName("SpeedButtonClose");
  close->setText(QStringLiteral("关闭"));
  close->setToolTip(QStringLiteral("关闭"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &QWidget::close);

  auto* top = new QHBoxLayout;
  top->addWidget(number);
  top->addStretch();
  top->addWidget(close);
  auto* layout = new QVBoxLayout(frame);
  layout->addLayout(top);
  layout->addLayout(data);
  layout->addStretch();
  layout->addLayout(buttons);
  (new QVBoxLayout(this))->addWidget(frame);
  // With no margins the frame fills the whole window.
  this->layout()->setContentsMargins(0, 0, 0, 0);

  // The default probe asks which top-level window is under the cursor.
  pointerOver_ = [this] { return QApplication::topLevelAt(QCursor::pos()) == this; };
  TimerCheck->setObjectName("TimerCheck");
  TimerClose->setObjectName("TimerClose");
  TimerCheck->setInterval(kPointerCheckMs);
  TimerClose->setInterval(kCloseDelayMs);
  TimerClose->setSingleShot(true);
  connect(TimerCheck, &QTimer::timeout, this, &TFormUserInfo::TimerCheckTimer);
  connect(TimerClose, &QTimer::timeout, this, &QWidget::close);
  TimerCheck->start();
}

void TFormUserInfo::TimerCheckTimer() {
  // An already running close timer is not restarted, so the delay counts from when the pointer
  // left, not from the latest check.
  if (pointerOver_())
    TimerClose->stop();
  else if (!TimerClose->isActive())
    TimerClose->start();
}

UserPopupHover::UserPopupHover(QWidget* area, std::function<UserInfoText()> info, QObject* parent)
    : QObject(parent),
      area_(area),
      info_(std::move(info)),
      TimerUserInfoExist(new QTimer(this)),
      TimerUserInfo(new QTimer(this)) {
  TimerUserInfoExist->setObjectName("TimerUserInfoExist");
  TimerUserInfoExist->setInterval(kHoverDelayMs);
  TimerUserInfoExist->setSingleShot(true);
  TimerUserInfo->setObjectName("TimerUserInfo");
  TimerUserInfo->setInterval(kHoverTickMs);
  // qOverload picks QTimer's argument-less start, so the delay firing once starts the repeating
  // tick.
  connect(TimerUserInfoExist, &QTimer::timeout, TimerUserInfo, qOverload<>(&QTimer::start));
  connect(TimerUserInfo, &QTimer::timeout, this, &UserPopupHover::TimerUserInfoTimer);
  area_->setToolTip(QStringLiteral("个人资料"));
  area_->installEventFilter(this);
}

bool UserPopupHover::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_) {
    if (event->type() == QEvent::Enter) {
      // Each entry restarts the delay, so the pointer must stay the full interval.
      TimerUserInfoExist->start();
    } else if (event->type() == QEvent::Leave) {
      // Leaving stops both timers but not the pop-up, which closes by its own timers unless the
      // pointer is over it.
      TimerUserInfoExist->stop();
      TimerUserInfo->stop();
    } else if (event->type() == QEvent::ToolTip && popup_) {
      return true;  // the pop-up says more than the hint
    }
  }
  return QObject::eventFilter(watched, event);
}

void UserPopupHover::TimerUserInfoTimer() {
  if (!popup_) {
    // The user data is fetched only when a pop-up is created, not on later ticks.
    popup_ = new TFormUserInfo(info_());
    // In the main window's colour, like every shell window, with text that reads on it.
    PaintWithColour(popup_, area_->window()->palette().color(QPalette::Window));
    // The wrapper hands the probe this pop-up; it captures this hover, which is why the destructor
    // deletes the pop-up first.
    if (probe_) popup_->SetPointerProbe([this, p = popup_.data()] { return probe_(p); });
  } else {
    popup_->StopClosing();
  }
  const QPoint corner = area_->mapToGlobal(QPoint(0, 0));
  // With no screen, a very large rectangle at the origin serves as the bounds.
  QRect screen(0, 0, 1 << 20, 1 << 20);
  if (const QScreen* s = area_->screen()) screen = s->availableGeometry();
  const ScreenPoint p =
      PopupPosition({corner.x(), corner.y()}, popup_->width(), popup_->height(), screen.left(),
                    screen.top(), screen.right() + 1, screen.bottom() + 1);
  popup_->move(p.x, p.y);
  // Only the first tick shows the pop-up; later ticks only move it.
  if (!popup_->isVisible()) popup_->show();
}

}  // namespace vedra

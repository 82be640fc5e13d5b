#include "riser_window.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include "platform/codec.h"
#include "shell/theme_widgets.h"

namespace vedra {
namespace {

QColor& ThemeColour() {
  static QColor colour = ToQColor(kDefaultThemeColour);
  return colour;
}

QPointer<TfrmRiser>& Current() {
  static QPointer<TfrmRiser> notice;
  return notice;
}

std::function<QRect()>& Provider() {
  static std::function<QRect()> provider;
  return provider;
}

NoticeRect Relative(const QRect& r, const QPoint& origin) {
  const QRect m = r.translated(-origin);
  return {m.x(), m.y(), m.x() + m.width(), m.y() + m.height()};
}

// The notification area relative to the primary screen's top-left corner.
NoticeRect NotificationArea(const QRect& screen, const QRect& workArea) {
  if (Provider()) {
    const QRect tray = Provider()();
    // A tray on another monitor would start and stop the notice out of sight.
    if (tray.isValid() && tray.intersects(screen)) return Relative(tray, screen.topLeft());
  }
  return TaskBarStrip(Relative(screen, screen.topLeft()), Relative(workArea, screen.topLeft()));
}

}  // namespace

TfrmRiser::TfrmRiser(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus |
                          // Window managers keep the windows they manage on screen, which
                          // would turn the slide in from outside into a jump.
                          Qt::BypassWindowManagerHint),
      imgIcon_(new QLabel(this)),
      lblMessage_(new QLabel(this)),
      timer1_(new QTimer(this)),
      timer2_(new QTimer(this)) {
  setObjectName("frmRiser");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kClientWidth, kClientHeight);

  imgIcon_->setObjectName("imgIcon");
  imgIcon_->setGeometry(8, 9, 41, 40);
  imgIcon_->setAlignment(Qt::AlignCenter);
  imgIcon_->setPixmap(
      style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(QSize(40, 40)));

  lblMessage_->setObjectName("lblMessage");
  const QRect icon = imgIcon_->geometry();
  const int labelLeft = icon.x() + icon.width() + 2;
  lblMessage_->setGeometry(labelLeft, 5, kClientWidth - labelLeft - 5, 89);
  lblMessage_->setAlignment(Qt::AlignCenter);
  lblMessage_->setWordWrap(true);
  // Texts come from server replies too; markup in them is shown, never interpreted.
  lblMessage_->setTextFormat(Qt::PlainText);
  QFont font = lblMessage_->font();
  font.setFamilies({"WenQuanYi Zen Hei", "Noto Sans CJK SC", "Source Han Sans SC"});
  font.setPixelSize(14);
  lblMessage_->setFont(font);
  SetColour(ThemeColour());

  timer1_->setObjectName("Timer1");
  timer1_->setInterval(10);
  connect(timer1_, &QTimer::timeout, this, &TfrmRiser::Timer1Timer);
  timer2_->setObjectName("Timer2");
  timer2_->setInterval(5000);
  timer2_->setSingleShot(true);
  connect(timer2_, &QTimer::timeout, this, &TfrmRiser::Timer2Timer);
}

void TfrmRiser::SetColour(const QColor& colour) {
  colour_ = colour;
  // The text in the colour that reads on the theme (black on the default orange, where white
  // had 2.6:1), with a faint halo of the opposite tone over the gradient's ends.
  const QColor text = ToQColor(TextColoursFor(colour).text);
  QPalette palette = lblMessage_->palette();
  palette.setColor(QPalette::WindowText, text);
  lblMessage_->setPalette(palette);
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(lblMessage_->graphicsEffect());
  if (!shadow) {
    shadow = new QGraphicsDropShadowEffect(lblMessage_);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(2);
    lblMessage_->setGraphicsEffect(shadow);
  }
  const bool darkText = text.lightness() < 128;
  shadow->setColor(darkText ? QColor(255, 255, 255, 80) : QColor(0, 0, 0, 120));
  update();
}

void TfrmRiser::Slide(const QString& text) {
  // The five seconds of rest begin when the window has come to rest again; counting them during
  // the slide could close it before it arrives.
  timer2_->stop();
  lblMessage_->setText(text);

  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect geometry = screen ? screen->geometry() : QRect();
  const QRect workArea = screen ? screen->availableGeometry() : QRect();
  slide_ = PlanNoticeSlide(NotificationArea(geometry, workArea), geometry.width(),
                           geometry.height(), width(), height());
  origin_ = geometry.topLeft();
  left_ = slide_.startLeft;
  top_ = slide_.startTop;
  move(origin_ + QPoint(left_, top_));
  if (isVisible())
    raise();  // windows opened since may cover it; a window being shown comes up on top anyway
  else
    show();
  timer1_->start();
}

void TfrmRiser::Timer1Timer() {
  left_ += slide_.stepX;
  top_ += slide_.stepY;
  move(origin_ + QPoint(left_, top_));
  if (slide_.Finished(left_, top_)) {
    timer1_->stop();
    timer2_->start();
  }
}

void TfrmRiser::Timer2Timer() { close(); }

void TfrmRiser::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(0, 0, 0, height());
  // A gradient from the theme colour away from the text colour: the text reads all over it.
  fill.setColorAt(0.0, ShadeAwayFromText(colour_, 0.15));
  fill.setColorAt(0.35, ShadeAwayFromText(colour_, 0.05));
  fill.setColorAt(1.0, colour_);
  p.fillRect(rect(), fill);
  // A soft highlight inside a darker frame keeps the edge visible on any background.
  p.setPen(QColor(255, 255, 255, 90));
  p.drawRect(r.adjusted(1, 1, -1, -1));
  p.setPen(colour_.darker(150));
  p.drawRect(r);
}

void TfrmRiser::mousePressEvent(QMouseEvent* event) {
  event->accept();
  close();
}

void TfrmRiser::closeEvent(QCloseEvent* event) {
  timer1_->stop();
  timer2_->stop();
  if (Current() == this) Current() = nullptr;
  QWidget::closeEvent(event);
}

void ShowNotice(const QString& text) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;  // before the application or after it: nothing to show on
  if (QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(
        app, [text] { ShowNotice(text); }, Qt::QueuedConnection);
    return;
  }
  QPointer<TfrmRiser>& notice = Current();
  if (!notice) notice = new TfrmRiser();
  notice->Slide(text);
}

void ShowNotice(const std::string& gbk) { ShowNotice(QString::fromStdString(FromGbk(gbk))); }

void DestroyNotice() {
  Provider() = nullptr;
  if (TfrmRiser* notice = Current().data()) {
    Current() = nullptr;
    delete notice;
  }
}

TfrmRiser* CurrentNotice() { return Current().data(); }

void SetNoticeColour(const QColor& colour) {
  ThemeColour() = colour;
  if (TfrmRiser* notice = Current().data()) notice->SetColour(colour);
}

void SetNotificationAreaProvider(std::function<QRect()> provider) {
  Provider() = std::move(provider);
}

}  // namespace vedra

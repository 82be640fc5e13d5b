/*
 * Draws all of the program's pictures with QPainter. Draw paints each Picture case on a 32-unit
 * grid out of a few shape helpers. Render scales that grid onto a transparent pixmap of the size
 * asked. PictureIcon bundles four such sizes into one icon and caches it by picture and accent
 * colour. TreeImage maps the tree's image numbers onto those icons, while the avatar and the
 * advertisement strip are painted straight onto their own pixmaps.
 */
#include "shell/pictures.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vedra {

namespace {

// Every picture is drawn on a 32 x 32 grid and scaled to the size asked for.
constexpr int kGrid = 32;

const QColor kInk(70, 70, 80);
const QColor kBlue(46, 125, 205);
const QColor kDefaultAccent(240, 131, 0);
const QColor kGreen(67, 160, 71);
const QColor kYellow(246, 190, 60);

// Round caps and joins make short strokes, such as the bubble's dots, end rounded; the width is 2
// grid units unless one is given.
QPen Pen(const QColor& c, qreal w = 2) {
  return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A head and shoulders standing on `at` (the middle of the shoulders' base).
void Person(QPainter& p, QPointF at, qreal scale, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // The head's centre sits 15 units (times scale) above `at` with radius 5.5, so its lowest point
  // is 9.5 up. The shoulder curve has both control points 10 up and peaks at 7.5 (three quarters
  // of that height at its midpoint), leaving a 2-unit neck gap. For Contact, at (16, 29) with
  // scale 1, the head spans y 8.5 to 19.5.
  p.drawEllipse(at + QPointF(0, -15 * scale), 5.5 * scale, 5.5 * scale);
  QPainterPath body;
  body.moveTo(at + QPointF(-10 * scale, 0));
  body.cubicTo(at + QPointF(-10 * scale, -10 * scale), at + QPointF(10 * scale, -10 * scale),
               at + QPointF(10 * scale, 0));
  // Closing the path adds the straight base from the right shoulder back to the left.
  body.closeSubpath();
  p.drawPath(body);
}

void Envelope(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(Pen(c));
  p.setBrush(Qt::white);
  p.drawRoundedRect(r, 2, 2);
  // The flap is an open V from the top corners, one unit in, to just below the centre; the brush
  // is cleared before it is drawn, so it is stroked and not filled.
  QPainterPath flap;
  flap.moveTo(r.topLeft() + QPointF(1, 1));
  flap.lineTo(QPointF(r.center().x(), r.center().y() + 1));
  flap.lineTo(r.topRight() + QPointF(-1, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(flap);
}

void Folder(QPainter& p, bool open) {
  p.setPen(Pen(kYellow.darker(140), 1.5));
  p.setBrush(kYellow.darker(110));
  // The back is the outline with its tab: along the top from x 3 to 12, a slope down to y 12 at x
  // 15, then the full body down to y 26.
  QPainterPath back;
  back.moveTo(3, 9);
  back.lineTo(12, 9);
  back.lineTo(15, 12);
  back.lineTo(29, 12);
  back.lineTo(29, 26);
  back.lineTo(3, 26);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(kYellow);
  // Open gives a slanted front, x 7 to 31 at the top and 3 to 27 at the bottom, so the back shows
  // at the left; closed gives a straight front covering the back's body from y 14.
  if (open) {
    QPolygonF front({{7, 15}, {31, 15}, {27, 26}, {3, 26}});
    p.drawPolygon(front);
  } else {
    p.drawRoundedRect(QRectF(3, 14, 26, 12), 1.5, 1.5);
  }
}

void Gear(QPainter& p, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // save and restore confine the translate and rotations to the teeth, so the body and hub are
  // drawn in plain grid coordinates round (16, 16).
  p.save();
  p.translate(16, 16);
  for (int i = 0; i < 8; ++i) {
    // Each tooth reaches from 14 to 6 units out from the centre; eight teeth 45 degrees apart make
    // a full turn, and the body of radius 10 covers their inner ends.
    p.drawRoundedRect(QRectF(-3, -14, 6, 8), 1.5, 1.5);
    p.rotate(45);
  }
  p.restore();
  p.drawEllipse(QPointF(16, 16), 10, 10);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 16), 4, 4);
}

void Bubble(QPainter& p, const QColor& c) {
  p.setPen(Pen(c.darker(130), 1.5));
  p.setBrush(c);
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(3, 5, 26, 17), 6, 6);
  QPainterPath tail;
  tail.moveTo(9, 20);
  tail.lineTo(7, 28);
  tail.lineTo(16, 21);
  // Uniting the tail with the rounded rectangle gives one outline, so no stroke is drawn where the
  // two meet.
  p.drawPath(bubble.united(tail));
  p.setPen(Pen(Qt::white, 2));
  for (int x : {10, 16, 22}) p.drawPoint(QPointF(x, 13.5));
}

void Star(QPainter& p, const QColor& c) {
  QPolygonF star;
  // Ten points alternate between the outer radius 13.5 and the inner radius 6, 36 degrees apart,
  // starting at -90 degrees so the first is the top: i = 0 gives (16, 3.5). The centre sits at y
  // 17, one unit below the grid's middle.
  for (int i = 0; i < 10; ++i) {
    const qreal r = i % 2 ? 6 : 13.5;
    const qreal a = (i * 36 - 90) * 3.14159265 / 180;
    star << QPointF(16 + r * std::cos(a), 17 + r * std::sin(a));
  }
  p.setPen(Pen(c.darker(130), 1.5));
  p.setBrush(c);
  p.drawPolygon(star);
}

// Paints one picture in grid units; the caller sets the scale. Only TabFunctions, NewMessage,
// Drafts and Recommended use `accent`. For every other case a different accent gives the same
// picture under a separate cache entry.
void Draw(QPainter& p, Picture picture, const QColor& accent = kDefaultAccent) {
  switch (picture) {
    case Picture::Contact:
      Person(p, {16, 29}, 1.0, kBlue);
      break;
    case Picture::GroupClosed:
      Folder(p, false);
      break;
    case Picture::GroupOpen:
      Folder(p, true);
      break;
    case Picture::TabContacts:
      // The lighter figure behind is drawn first, so the front figure overlaps it.
      Person(p, {21, 25}, 0.85, kBlue.lighter(140));
      Person(p, {12, 29}, 1.0, kBlue);
      break;
    case Picture::TabFunctions:
      Envelope(p, QRectF(4, 8, 24, 17), accent);
      break;
    case Picture::TabSettings:
      Gear(p, kInk);
      break;
    case Picture::TabClassic:
      Star(p, kYellow);
      break;
    case Picture::TabManual:
      p.setPen(Pen(kGreen.darker(130), 1.5));
      p.setBrush(kGreen);
      p.drawRoundedRect(QRectF(7, 4, 19, 24), 2, 2);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(7, 24, 19, 4));
      p.setPen(Pen(Qt::white, 2));
      p.drawLine(QPointF(12, 10), QPointF(21, 10));
      p.drawLine(QPointF(12, 15), QPointF(19, 15));
      break;
    case Picture::NewMessage:
      Envelope(p, QRectF(2, 9, 22, 16), accent);
      p.setPen(Pen(kGreen, 3));
      // A green plus at the top right, centred on (25, 9).
      p.drawLine(QPointF(25, 4), QPointF(25, 14));
      p.drawLine(QPointF(20, 9), QPointF(30, 9));
      break;
    case Picture::SentMessages:
      Envelope(p, QRectF(2, 9, 22, 16), kBlue);
      p.setPen(Pen(kGreen, 2.5));
      // An arrow pointing right, its head at (29, 6).
      p.drawLine(QPointF(19, 6), QPointF(29, 6));
      p.drawLine(QPointF(25, 2), QPointF(29, 6));
      p.drawLine(QPointF(25, 10), QPointF(29, 6));
      break;
    case Picture::Drafts:
      p.setPen(Pen(kInk, 1.5));
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(5, 3, 18, 25), 2, 2);
      p.setPen(Pen(kInk.lighter(160), 1.5));
      for (int y : {9, 14, 19}) p.drawLine(QPointF(9, y), QPointF(19, y));
      p.setPen(Pen(accent, 4));
      // A thick stroke in the accent runs across the sheet's lower right corner.
      p.drawLine(QPointF(17, 27), QPointF(28, 14));
      break;
    case Picture::Scheduled:
      p.setPen(Pen(kBlue, 2));
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(16, 16), 12, 12);
      p.setPen(Pen(kInk, 2.5));
      p.drawLine(QPointF(16, 16), QPointF(16, 8));
      p.drawLine(QPointF(16, 16), QPointF(22, 19));
      break;
    case Picture::Password:
      p.setPen(Pen(kYellow.darker(150), 3));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(11, 12), 6, 6);
      p.drawLine(QPointF(15, 16), QPointF(27, 28));
      p.drawLine(QPointF(22, 23), QPointF(19, 26));
      p.drawLine(QPointF(25, 26), QPointF(22, 29));
      break;
    case Picture::UserInfo:
      p.setPen(Pen(kBlue, 1.5));
      p.setBrush(QColor(232, 242, 252));
      p.drawRoundedRect(QRectF(2, 6, 28, 21), 3, 3);
      Person(p, {10, 24}, 0.6, kBlue);
      p.setPen(Pen(kInk, 2));
      p.drawLine(QPointF(18, 13), QPointF(26, 13));
      p.drawLine(QPointF(18, 19), QPointF(24, 19));
      break;
    case Picture::Recommended:
      Star(p, accent);
      break;
    case Picture::Phrases:
      Bubble(p, kGreen);
      break;
    case Picture::Help: {
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawEllipse(QPointF(16, 16), 13, 13);
      QFont f("DejaVu Sans");
      f.setPixelSize(19);
      f.setBold(true);
      p.setFont(f);
      p.setPen(Qt::white);
      // The mark is centred in the whole grid, which the circle of radius 13 round (16, 16) also
      // fills.
      p.drawText(QRectF(0, 0, kGrid, kGrid), Qt::AlignCenter, "?");
      break;
    }
    case Picture::Clear:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(180, 180, 180));
      p.drawEllipse(QPointF(16, 16), 13, 13);
      p.setPen(Pen(Qt::white, 3.5));
      p.drawLine(QPointF(11, 11), QPointF(21, 21));
      p.drawLine(QPointF(21, 11), QPointF(11, 21));
      break;
  }
}

// The transparent fill leaves everything outside the shapes see-through; scaling by size / 32 maps
// the grid onto the pixmap, for example 0.75 for a 24-pixel icon.
QPixmap Render(Picture picture, int size, const QColor& accent) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(qreal(size) / kGrid, qreal(size) / kGrid);
  Draw(p, picture, accent);
  return pm;
}

}  // namespace

QIcon PictureIcon(Picture picture) { return PictureIcon(picture, kDefaultAccent); }

QIcon PictureIcon(Picture picture, const QColor& accent) {
  // An icon is built once per pair of picture and accent colour and kept for the life of the
  // program; later calls return it without drawing.
  static QHash<QPair<int, QRgb>, QIcon> made;
  const QPair<int, QRgb> key(int(picture), accent.rgb());
  auto it = made.find(key);
  if (it != made.end()) return *it;
  QIcon icon;
  // Each of the four sizes is drawn at its own resolution rather than scaled from one pixmap.
  for (int size : {16, 24, 32, 48}) icon.addPixmap(Render(picture, size, accent));
  made.insert(key, icon);
  return icon;
}

// Only indexes 0, 7 and 8 have images; any other index gives a null QIcon.
QIcon TreeImage(int index) {
  switch (index) {
    case 0:
      return PictureIcon(Picture::Contact);
    case 7:
      return PictureIcon(Picture::GroupClosed);
    case 8:
      return PictureIcon(Picture::GroupOpen);
    default:
      return {};
  }
}

QPixmap AvatarPicture(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2));
  QLinearGradient g(0, 0, 0, size);
  g.setColorAt(0, QColor(120, 190, 250));
  g.setColorAt(1, QColor(40, 110, 190));
  p.setBrush(g);
  // The frame is drawn before the scale, in pixels: one pixel in from the edge for the 2-pixel
  // outline, and with 6-pixel corners at any size.
  p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 6, 6);
  p.scale(qreal(size) / kGrid, qreal(size) / kGrid);
  // At scale 1.15 the nearly opaque white figure's head centre lies at y 29 - 17.25 = 11.75.
  Person(p, {16, 29}, 1.15, QColor(255, 255, 255, 235));
  return pm;
}

QPixmap AdvertPicture(int width, int height) {
  // No transparent fill is needed, because the gradient covers the whole pixmap.
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, width, 0);
  g.setColorAt(0, QColor(255, 170, 60));
  g.setColorAt(1, QColor(230, 100, 20));
  p.fillRect(pm.rect(), g);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 40));
  // Two faint circles lie partly outside the strip; the painter clips whatever falls beyond the
  // pixmap.
  p.drawEllipse(QPointF(width - 30, 10), 45, 45);
  p.drawEllipse(QPointF(20, height + 5), 30, 30);
  p.save();
  // Phrases is drawn unscaled at 32 pixels and centred vertically: a 60-pixel strip puts its top
  // at 14.
  p.translate(10, (height - 32) / 2);
  Draw(p, Picture::Phrases);
  p.restore();
  QFont f = p.font();
  f.setFamilies({"WenQuanYi Zen Hei", "Noto Sans CJK SC"});
  f.setPixelSize(15);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  // Both text lines begin at x 50, clear of the bubble at x 10, and end 6 pixels from the right
  // edge; the family list gives a fallback font for the Chinese text.
  p.drawText(QRect(50, 6, width - 56, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("短信随身 · 联系人随行"));
  f.setPixelSize(11);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(50, 29, width - 56, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("电脑上收发短信，快捷又方便"));
  return pm;
}

}  // namespace vedra

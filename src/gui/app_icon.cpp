#include "app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vedra {

QIcon DefaultApplicationIcon() {
  static const QIcon icon = [] {
    QIcon result;
    for (int size : {16, 24, 32, 48, 64}) {
      QPixmap pm(size, size);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath bubble;
      qreal m = size * 0.06;
      bubble.addRoundedRect(QRectF(m, m, size - 2 * m, size * 0.78), size * 0.2, size * 0.2);
      QPolygonF tail{
          {size * 0.25, size * 0.78}, {size * 0.22, size - m}, {size * 0.48, size * 0.78}};
      bubble.addPolygon(tail);
      p.fillPath(bubble.simplified(), QColor(240, 131, 0));
      p.setPen(Qt::white);
      QFont f("Sans", 1, QFont::Bold);
      f.setPixelSize(int(size * 0.55));
      p.setFont(f);
      p.drawText(QRectF(0, 0, size, size * 0.8), Qt::AlignCenter, "V");
      p.end();
      result.addPixmap(pm);
    }
    return result;
  }();
  return icon;
}

}  // namespace vedra

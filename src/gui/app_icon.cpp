#include "app_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <iterator>
#include <map>

namespace vedra {

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64};

QPixmap DrawIcon(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath bubble;
  qreal m = size * 0.06;
  bubble.addRoundedRect(QRectF(m, m, size - 2 * m, size * 0.78), size * 0.2, size * 0.2);
  QPolygonF tail{{size * 0.25, size * 0.78}, {size * 0.22, size - m}, {size * 0.48, size * 0.78}};
  bubble.addPolygon(tail);
  p.fillPath(bubble.simplified(), QColor(240, 131, 0));
  p.setPen(Qt::white);
  QFont f("Sans", 1, QFont::Bold);
  f.setPixelSize(int(size * 0.55));
  p.setFont(f);
  p.drawText(QRectF(0, 0, size, size * 0.8), Qt::AlignCenter, "V");
  p.end();
  return pm;
}

// Draws each of the icon's sizes when something first shows it: a start that shows no icon
// (no notification area, no window decoration) matches no font for the "V".
class DefaultIconEngine : public QIconEngine {
 public:
  QIconEngine* clone() const override { return new DefaultIconEngine(*this); }
  QString key() const override { return QStringLiteral("VedraDefaultIcon"); }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int s : kSizes) sizes.append(QSize(s, s));
    return sizes;
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min({size.width(), size.height(), kSizes[std::size(kSizes) - 1]});
    return QSize(side, side);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // The smallest drawn size that covers the request, scaled down to it (the largest when
    // none does), as an icon made of fixed pixmaps answers.
    const int wanted = std::max(size.width(), size.height());
    int chosen = kSizes[std::size(kSizes) - 1];
    for (int s : kSizes)
      if (s >= wanted) {
        chosen = s;
        break;
      }
    QPixmap& pm = drawn_[chosen];
    if (pm.isNull()) pm = DrawIcon(chosen);
    const QSize actual = actualSize(size, mode, state);
    QPixmap result =
        pm.size() == actual ? pm : pm.scaled(actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Disabled and selected looks come from the style, as for any icon made of pixmaps.
    if (mode != QIcon::Normal && qApp) {
      QStyleOption option;
      option.palette = QGuiApplication::palette();
      result = QApplication::style()->generatedIconPixmap(mode, result, &option);
    }
    return result;
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

 private:
  std::map<int, QPixmap> drawn_;
};

}  // namespace

QIcon DefaultApplicationIcon() {
  static const QIcon icon(new DefaultIconEngine);
  return icon;
}

}  // namespace vedra

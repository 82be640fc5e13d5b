#include "shell/theme_widgets.h"

#include <QWidget>

namespace vedra {

void PaintWithColour(QWidget* window, const QColor& colour) {
  QPalette pal = window->palette();
  pal.setColor(QPalette::Window, colour);
  window->setPalette(pal);
  window->setAutoFillBackground(true);
  window->update();
}

}  // namespace vedra

#pragma once
// Painting a window in the theme colour.
#include <QColor>

#include "shell/theme.h"

class QWidget;

namespace vedra {

inline QColor ToQColor(const Rgb& c) { return QColor(c.red, c.green, c.blue); }

// The window's background becomes `colour`; its child controls keep their own look.
void PaintWithColour(QWidget* window, const QColor& colour);
inline void PaintWithColour(QWidget* window, const Rgb& colour) {
  PaintWithColour(window, ToQColor(colour));
}

}  // namespace vedra

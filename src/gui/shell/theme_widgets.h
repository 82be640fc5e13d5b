#pragma once
// Painting a window in the theme colour, and the text drawn on it in colours that read there.
#include <QColor>
#include <QObject>

#include "shell/theme.h"
#include "shell/theme_colours.h"

class QMenuBar;
class QWidget;

namespace vedra {

inline QColor ToQColor(const Rgb& c) { return QColor(c.red, c.green, c.blue); }
inline Rgb ToRgb(const QColor& c) { return {c.red(), c.green(), c.blue()}; }
inline ThemeTextColours TextColoursFor(const QColor& theme) { return TextColoursFor(ToRgb(theme)); }

// `theme` moved the fraction `t` away from its text colour (lighter under black text, darker
// under white): a gradient between the two keeps the text's contrast all over.
inline QColor ShadeAwayFromText(const QColor& theme, double t) {
  const Rgb text = TextColoursFor(theme).text;
  const Rgb away = text.red == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  return ToQColor(MixColours(ToRgb(theme), away, t));
}

// What a label on the theme colour says: an error line, or a note set apart from ordinary text.
enum class ThemeText { Error, Hint };
// Marks `label` so that every painting of its window gives it that role's colour; it takes the
// colour for its window's present background at once.
void MarkThemeText(QWidget* label, ThemeText role);
// The colour of `role` on `theme`.
QColor ThemeTextColour(const QColor& theme, ThemeText role);

// The window's background becomes `colour`, its text the colour that reads on it, and the
// labels marked with MarkThemeText their role's colour; child controls keep their own look.
void PaintWithColour(QWidget* window, const QColor& colour);
inline void PaintWithColour(QWidget* window, const Rgb& colour) {
  PaintWithColour(window, ToQColor(colour));
}
// The menu bar: its background and the text of its entries.
void PaintMenuBar(QMenuBar* bar, const QColor& colour);

// Paints every question box, file dialog and input dialog of the application with
// PaintWithColour as it is shown, wherever it was made (the program's Ask and Inform, a module's
// question, Qt's static functions), with or without an owner. Watches the application while it
// lives; the main window keeps one in the theme colour.
class StandardDialogTheme : public QObject {
  Q_OBJECT
 public:
  explicit StandardDialogTheme(const QColor& colour, QObject* parent = nullptr);
  // For the dialogs shown from now on.
  void SetColour(const QColor& colour) { colour_ = colour; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QColor colour_;
};

}  // namespace vedra

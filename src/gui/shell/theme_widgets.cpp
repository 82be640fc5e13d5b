/*
 * Paints windows in the theme colour and keeps their marked labels readable on it. MarkThemeText
 * tags a label with a dynamic property holding its role. Each time PaintWithColour paints a
 * window, it recolours every tagged descendant. PaintMenuBar and StandardDialogTheme both build on
 * PaintWithColour, the latter for standard dialogs across the application as they are shown.
 */
#include "shell/theme_widgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QWidget>

namespace vedra {

namespace {

constexpr const char* kRoleProperty = "vedraThemeText";

void SetTextColour(QWidget* w, const QColor& colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, colour);
  w->setPalette(pal);
}

}  // namespace

QColor ThemeTextColour(const QColor& theme, ThemeText role) {
  const ThemeTextColours c = TextColoursFor(theme);
  return ToQColor(role == ThemeText::Error ? c.error : c.hint);
}

void MarkThemeText(QWidget* label, ThemeText role) {
  // The role stays on the label, so any later painting of an ancestor finds it again.
  label->setProperty(kRoleProperty, static_cast<int>(role));
  // On themes of middle brightness no red reaches 4.5:1 and the error line is almost the text
  // colour: bold tells it apart without colour.
  if (role == ThemeText::Error) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  // A label without a parent is coloured for its own background.
  const QWidget* parent = label->parentWidget() ? label->parentWidget() : label;
  SetTextColour(label, ThemeTextColour(parent->palette().color(QPalette::Window), role));
}

void PaintWithColour(QWidget* window, const QColor& colour) {
  const ThemeTextColours c = TextColoursFor(colour);
  QPalette pal = window->palette();
  pal.setColor(QPalette::Window, colour);
  pal.setColor(QPalette::WindowText, ToQColor(c.text));
  window->setPalette(pal);
  // Without auto-fill the Window colour would not be painted behind the window's contents.
  window->setAutoFillBackground(true);
  // findChildren searches all descendants, so marked labels inside nested widgets are reached too.
  for (QWidget* child : window->findChildren<QWidget*>()) {
    const QVariant role = child->property(kRoleProperty);
    if (role.isValid())
      SetTextColour(
          child,
          ToQColor(static_cast<ThemeText>(role.toInt()) == ThemeText::Error ? c.error : c.hint));
  }
  window->update();
}

void PaintMenuBar(QMenuBar* bar, const QColor& colour) {
  PaintWithColour(bar, colour);
  // The entries are drawn as button text; the menus it opens are windows of their own and keep
  // their look.
  QPalette pal = bar->palette();
  pal.setColor(QPalette::ButtonText, ToQColor(TextColoursFor(colour).menuText));
  bar->setPalette(pal);
}

StandardDialogTheme::StandardDialogTheme(const QColor& colour, QObject* parent)
    : QObject(parent), colour_(colour) {
  // Filtering the whole application catches dialogs made anywhere, with or without an owner.
  QCoreApplication::instance()->installEventFilter(this);
}

bool StandardDialogTheme::eventFilter(QObject* watched, QEvent* event) {
  // colour_ is read at each Show, so after SetColour a dialog shown again takes the new colour.
  if (event->type() == QEvent::Show &&
      (qobject_cast<QMessageBox*>(watched) || qobject_cast<QFileDialog*>(watched) ||
       qobject_cast<QInputDialog*>(watched))) {
    PaintWithColour(static_cast<QWidget*>(watched), colour_);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vedra

/*
 * Lays out a group bar as a caption label over one flat tool button per action, and colours it
 * with one style sheet built from the theme colour. The constructor applies the default theme
 * colour, and each later SetColour call replaces the whole sheet.
 */
#include "shell/group_bar.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/theme_widgets.h"

namespace vedra {

void GroupBar::SetColour(const QColor& theme) {
  const Rgb hue = ToRgb(theme);
  const Rgb white{255, 255, 255};
  // The gradient's lower stop, which is also the background ReadableShade checks the caption's
  // text colour against.
  const Rgb bottom = MixColours(hue, white, 0.75);
  setStyleSheet(
      QStringLiteral(
          "vedra--GroupBar { background: white; }"
          "QLabel { font-weight: bold; color: %1; padding: 4px 8px; border-bottom: 1px solid %2;"
          " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %3, stop:1 %4); }"
          "QToolButton { border: none; padding: 6px 10px; text-align: left; color: #333; }"
          "QToolButton:hover { background: %5; border-radius: 4px; }")
          .arg(ToQColor(ReadableShade(MixColours(hue, {0, 0, 0}, 0.5), bottom)).name(),
               ToQColor(MixColours(hue, white, 0.45)).name(),
               ToQColor(MixColours(hue, white, 0.9)).name(), ToQColor(bottom).name(),
               ToQColor(MixColours(hue, white, 0.87)).name()));
}

GroupBar::GroupBar(const QString& caption, const QList<QAction*>& actions, QWidget* parent)
    : QWidget(parent) {
  // Without this a plain QWidget subclass does not paint the style sheet's background.
  setAttribute(Qt::WA_StyledBackground);
  SetColour(ToQColor(kDefaultThemeColour));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* title = new QLabel(caption, this);
  title->setObjectName("GroupCaption");
  layout->addWidget(title);
  for (QAction* action : actions) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(24, 24));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(button);
  }
  // The stretch keeps the buttons packed under the caption when the bar is taller than they need.
  layout->addStretch();
}

}  // namespace vedra

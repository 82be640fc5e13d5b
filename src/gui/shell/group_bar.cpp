#include "shell/group_bar.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vedra {

GroupBar::GroupBar(const QString& caption, const QList<QAction*>& actions, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      "vedra--GroupBar { background: white; }"
      "QLabel { font-weight: bold; color: #5a3a10; padding: 4px 8px; border-bottom: 1px solid "
      "#e0b070; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff6e8, "
      "stop:1 #fde2bb); }"
      "QToolButton { border: none; padding: 6px 10px; text-align: left; color: #333; }"
      "QToolButton:hover { background: #fff0dc; border-radius: 4px; }");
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
  layout->addStretch();
}

}  // namespace vedra

#pragma once
// A group bar of the function tabs: the group's caption above one entry per action.
#include <QColor>
#include <QList>
#include <QWidget>

class QAction;

namespace vedra {

class GroupBar : public QWidget {
  Q_OBJECT
 public:
  GroupBar(const QString& caption, const QList<QAction*>& actions, QWidget* parent = nullptr);
  // The caption is a pale tint of the theme colour, like the contact tree's header.
  void SetColour(const QColor& theme);
};

}  // namespace vedra

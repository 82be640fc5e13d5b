#pragma once
// A group bar of the function tabs: the group's caption above one entry per action.
#include <QList>
#include <QWidget>

class QAction;

namespace vedra {

class GroupBar : public QWidget {
  Q_OBJECT
 public:
  GroupBar(const QString& caption, const QList<QAction*>& actions, QWidget* parent = nullptr);
};

}  // namespace vedra

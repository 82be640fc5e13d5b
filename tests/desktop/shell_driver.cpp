// The real main window, signed in without a gateway, for the desktop checks under a window
// manager and a tray host (shell_desktop_check.sh). Commands on standard input, one a line:
//   open MODULE FUNCTION     opens a function window
//   setting NAME VALUES      notification 1047
//   trigger ENTRY            chooses a menu entry by its component name
//   geometry                 prints "main L T W H" and "FUNCTION L T W H" for every window
//   quit
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include <QAction>
#include <QMoveEvent>
#include "app/global_var.h"
#include "app/mydmloader.h"
#include "app/notifications.h"
#include "dispatch/form_loader.h"
#include "dispatch/function_windows.h"
#include "main_window.h"
#include "shell/about_form.h"
#include "shell/desktop_pointer.h"
#include "vedra_application.h"

using namespace vedra;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shell_driver PROGRAM-FOLDER\n");
    return 2;
  }
  VedraApplication app(argc, argv);
  VedraApplication::setQuitOnLastWindowClosed(false);
  ShellController controller(QDir(argv[1]).absolutePath().toStdString() + "/");
  controller.SetServiceFactory(names::kFormReferenceVedra, AboutBoxFactory(controller));
  TFrmMainVedra window(controller);
  window.show();
  window.ShowWorkingLayout("Vedra1.00", QRect(700, 120, 260, 545), "13800138000");
  Mydmloader::setvalue(gv::kIsdn, "13800138000");

  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string line;
    if (!std::getline(std::cin, line)) {
      app.quit();
      return;
    }
    QStringList words = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    if (words[0] == "open" && words.size() == 3) {
      window.Dispatch(words[1], words[2]);
    } else if (words[0] == "setting" && words.size() == 3) {
      Notify(notify::kSettings, words[1].toStdString(), words[2].toStdString());
    } else if (words[0] == "trigger" && words.size() == 2) {
      // A menu entry; one that opens a modal dialog returns when the dialog is closed.
      if (auto* action = window.findChild<QAction*>(words[1])) action->trigger();
    } else if (words[0] == "geometry") {
      auto print = [](const QString& name, const QWidget* w) {
        const QRect f = w->frameGeometry();
        std::printf("%s %d %d %d %d %s\n", qPrintable(name), f.left(), f.top(), f.width(),
                    f.height(), w->isVisible() && !w->isMinimized() ? "shown" : "hidden");
      };
      print("main", &window);
      if (FunctionWindows* list = window.functionWindows())
        for (const QString& f : list->functions()) print(f, list->window(f));
      std::printf("end\n");
      std::fflush(stdout);
    } else if (words[0] == "quit") {
      app.quit();
    }
  });
  struct MoveLog : QObject {
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && w->isWindow() && e->type() == QEvent::Move) {
        const auto* m = static_cast<QMoveEvent*>(e);
        std::fprintf(stderr, "move %s %d,%d -> %d,%d spontaneous=%d held=%d\n",
                     w->metaObject()->className(), m->oldPos().x(), m->oldPos().y(), m->pos().x(),
                     m->pos().y(), e->spontaneous(), PointerButtonHeld());
      }
      return false;
    }
  } moveLog;
  if (qEnvironmentVariableIsSet("SHELL_DRIVER_MOVES")) app.installEventFilter(&moveLog);
  std::printf("ready\n");
  std::fflush(stdout);
  const int rc = app.exec();
  std::_Exit(rc);  // the desktop check ends here; the shutdown sequence has tests of its own
}

#include "vedra_application.h"

#include <QApplication>

namespace vedra {
int RunVedra(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
}  // namespace vedra

#include <QCoreApplication>

#include "vedra_application.h"

int main(int argc, char** argv) {
  // The program does not link the browser engine; a module that shows pages brings it in later.
  // The engine shares OpenGL contexts between its views, which can only be switched on before
  // the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return vedra::RunVedra(argc, argv);
}

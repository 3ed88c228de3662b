// K31_000: the fare display board simulator.
#include "app/Program.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  Program program;
  program.Start();
  return app.exec();
}

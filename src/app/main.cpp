// K31_000: the fare display board simulator.
#include "app/Program.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The board speaks Japanese whatever the desktop's language: Qt's own buttons too
  // ("はい" / "いいえ" on the quit question, "キャンセル" in the choosers).
  QTranslator qtJapanese;
  if (qtJapanese.load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(&qtJapanese);
  app.setQuitOnLastWindowClosed(false);
  Program program;
  program.Start();
  return app.exec();
}

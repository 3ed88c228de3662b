// hy3csv: converts a route's fare data file (*.hy3) to a CSV table and back, checking what it
// reads by the board's own load, so routes can be kept in a spreadsheet. The commands live in
// route/Hy3Csv.
#include "route/Hy3Csv.h"

#include <QString>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return Hy3Csv::Run(
      args,
      [](Hy3Csv::Stream to, const QString& text) {
        std::FILE* f = to == Hy3Csv::Stream::Out ? stdout : stderr;
        std::fputs(text.toLocal8Bit().constData(), f);
        std::fflush(f);
      },
      Hy3Csv::ProcessStreams());
}

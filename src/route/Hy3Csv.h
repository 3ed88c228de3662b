// Hy3Csv: the fare data converter behind tools/hy3csv. It turns a route's fare data file
// (*.hy3) into a CSV table and back, and checks a file, judging every file by the board's own
// load (route/FareDataCheck.h), so that what it passes is what the board loads.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace Hy3Csv {

enum class Stream { Out, Err };
// Receives the messages in order, each ending in a line feed, in Japanese.
using Printer = std::function<void(Stream, const QString& text)>;

// One command line without the program's name. Returns the exit status: 0 done (warnings may
// have been printed), 1 the file is one the board refuses or could not be read or written,
// 2 a wrong command line.
int Run(const QStringList& args, const Printer& print);

}  // namespace Hy3Csv

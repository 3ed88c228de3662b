// Hy3Csv: the fare data converter behind tools/hy3csv. It turns a route's fare data file
// (*.hy3) into a CSV table and back, and checks a file, judging every file by the board's own
// load (route/FareDataCheck.h), so that what it passes is what the board loads.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace Hy3Csv {

enum class Stream { Out, Err };
// Receives the messages in order, each ending in a line feed, in Japanese.
using Printer = std::function<void(Stream, const QString& text)>;

// A file named "-" is the standard input (to read) or output (to write). The tool gives its
// own streams; without them "-" is refused.
struct StandardStreams {
  // The whole input, at most `bound` bytes; false with a reason when it could not be read or
  // is larger.
  std::function<bool(qint64 bound, QByteArray& bytes, QString& error)> read;
  // Writes all the bytes; false with a reason when the output would not take them.
  std::function<bool(const QByteArray& bytes, QString& error)> write;
};

// One command line without the program's name. Returns the exit status: 0 done (warnings may
// have been printed), 1 the file is one the board refuses or could not be read or written,
// 2 a wrong command line. A file written to the standard output moves every message to the
// error stream, so the output holds the file alone.
int Run(const QStringList& args, const Printer& print, const StandardStreams& streams = {});

// The standard streams of this process (stdin and stdout, in binary).
StandardStreams ProcessStreams();

}  // namespace Hy3Csv

// CommandLine: what K31_000 does with its arguments before any window exists: --help and
// --version, an unknown option, and whether there is a display to open the windows on.
#pragma once

#include "app/RecordStart.h"
#include "app/RideStart.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace CommandLine {

struct Options {
  bool help = false;
  bool version = false;
  // The first argument that is neither ours nor one of Qt's own; or the reason an option of
  // Qt's is incomplete. Either ends the program with the usage.
  QString error;
  QString platform;     // "-platform NAME", which Qt reads itself
  bool display = false; // "-display NAME" was given
  RideStart::Request ride;  // --ride and its options
  RecordStart::Request record;  // --record and its options
  // "--serve [ADDRESS:]PORT": the board in a browser, on 127.0.0.1 unless an address is named.
  bool serve = false;
  QString serveAddress = QStringLiteral("127.0.0.1");
  quint16 servePort = 0;
};

// Reads the arguments after the program name, left to right: the first of --help, --version
// or a wrong argument decides. Qt's own options (-platform, -display, -style, -session ...)
// pass, as Qt takes them from the same command line.
Options Parse(const QStringList& arguments);

QString Usage();
QString VersionText();

// The one line that says why no window can be opened, empty when one can: the platform Qt is
// going to use (-platform, else QT_QPA_PLATFORM, else X11 or Wayland) needs a display and none
// is named. `env` reads an environment variable.
using Environment = std::function<QByteArray(const char*)>;
QString DisplayProblem(const Options& options, const Environment& env);

// All of the above for main(): the exit code when the program ends here (0 after --help or
// --version, 2 after a wrong argument, 1 without a display), nothing when the windows may open.
std::optional<int> Handle(int argc, char** argv);

// Between these two calls (around the QApplication's construction) a platform that cannot
// start, such as a display that is named but not there, ends the program with one line and
// exit code 1 instead of Qt's abort; Qt's other messages of that time are passed on after.
void GuardPlatformStart();
void EndPlatformGuard();

}  // namespace CommandLine

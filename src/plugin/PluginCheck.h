// PluginCheck: the ticket plug-in checker behind tools/plgcheck, the plug-in author's
// counterpart of hy3csv check. It reads each file exactly as the board's plug-in bridge does
// and prints every problem with its line.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace PluginCheck {

enum class Stream { Out, Err };
// Receives the messages in order, each ending in a line feed, in Japanese.
using Printer = std::function<void(Stream, const QString& text)>;

// The files to check (no program name). Returns 0 when the board loads every one (warnings may
// have been printed), 1 when it refuses any, 2 for a wrong command line.
int Run(const QStringList& args, const Printer& print);

}  // namespace PluginCheck

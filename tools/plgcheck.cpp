// plgcheck: checks ticket plug-ins (*.4SP) the way the board reads them and prints every
// problem with its line. The command lives in plugin/PluginCheck.
#include "plugin/PluginCheck.h"

#include <QString>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return PluginCheck::Run(args, [](PluginCheck::Stream to, const QString& text) {
    std::FILE* f = to == PluginCheck::Stream::Out ? stdout : stderr;
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fflush(f);
  });
}

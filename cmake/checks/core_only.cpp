// Links the whole core library into a program without Qt Widgets: no core unit may call into
// the user interface.
#include "route/DataIo.h"
#include "settings/IniCodec.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  return IniCodec::encode(SettingsRecord()).size() == IniCodec::kFixedSize ? 0 : 1;
}

// mdlIniIo: reading and writing the settings file.
#include "settings/mdlIniIo.h"

namespace mdlIniIo {
void LoadIni() {}
void SaveIni() {}
}  // namespace mdlIniIo

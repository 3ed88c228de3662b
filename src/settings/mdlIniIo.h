// mdlIniIo: the settings file: read once at start-up, written once at quit.
#pragma once

namespace mdlIniIo {
void LoadIni();
void SaveIni();
}  // namespace mdlIniIo

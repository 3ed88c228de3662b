// FirstRunSettings: the settings a first start begins with when the bundled samples are at
// hand, so that setting route 12 and opening the ticket preview work at once: the options point
// at the sample route's folder, its chimes and the bar-code ticket plug-in; the board wears the
// amber LED look.
#pragma once

#include "settings/SettingsRecord.h"

#include <QRect>
#include <QString>
#include <optional>

namespace FirstRunSettings {

// The strip's scroll: a value v moves the strip v / 200 pixels a pass at 5000 passes a second,
// 25 v pixels or 12.5 v dots a second (a dot every second pixel). At 5, 62.5 dots a second, a
// 16-dot character moves its own height in a quarter of a second and stays about two seconds in
// the six-character frame: a long name can be read as it rolls.
constexpr int32_t kReadableSpeed = 5;
constexpr int32_t kScrollWait = 1500;  // ms the name rests at its start before each run

struct Samples {
  // The sample route: its fare data, announcements and chimes. Empty: the folder the board is
  // started in (run.sh starts it in data/sample), and the paths stay relative to it.
  QString routeDir;
  // The ticket plug-ins (relative to the start folder when routeDir is empty).
  QString pluginDir;
  // The fare and announcement folders: where the user's own routes are written (an import)
  // and looked for first. Empty: routeDir.
  QString userDir;
};

// The record a first start writes: the board's own defaults in the amber LED look, the
// samples, the readable scroll, and the panel at the top-left and the console at the bottom-
// right of `screen`.
SettingsRecord Build(const Samples& samples, const QRect& screen);

// The samples an installed program brings (<prefix>/share/k31 beside <prefix>/bin, found from
// the program's own folder so the prefix can move); nothing when the program does not run from
// an installation, as in the build folder.
std::optional<Samples> InstalledSamples();

// The board's own data folder, $XDG_DATA_HOME/K31 (~/.local/share/K31): an installed board's
// samples are read-only, so the user's routes live here. Empty when the system names none.
QString UserDataDir();

}  // namespace FirstRunSettings

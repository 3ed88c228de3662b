// FirstRunSettings: the sample paths and first-start values of a new settings file.
#include "settings/FirstRunSettings.h"

#include "settings/Looks.h"
#include "support/ApiLib.h"

#include <QDir>
#include <QFileInfo>
#include <QSize>
#include <QStandardPaths>

#ifndef K31_SAMPLES_FROM_BIN
#define K31_SAMPLES_FROM_BIN "../share/k31"
#endif

namespace FirstRunSettings {

namespace {

// A folder and a name joined as the board joins them: nothing is added to an empty folder.
QString In(const QString& folder, const char* name) {
  const QString file = QString::fromLatin1(name);
  if (folder.isEmpty()) return file;
  return folder.endsWith(QLatin1Char('/')) ? folder + file : folder + QLatin1Char('/') + file;
}

// The console's size at a first start: the keypad layout's width and its height.
QSize ConsoleSize() { return {ApiLib::TwipsToPx(5385), 430}; }

}  // namespace

SettingsRecord Build(const Samples& samples, const QRect& screen) {
  SettingsRecord r = SettingsRecord::DesignDefaults();
  // What the model sets before any file is read.
  r.panel.UseSeiriNumAuto = 1;
  // The look of a board in a bus, amber lamps behind smoked glass, rather than the design's
  // grey slabs; "既定" in the options gives the design's colours back.
  Looks::Apply(*Looks::Find(Looks::LedAmber), r);
  // The fare and announcement folders: the user's own folder when there is one (an installed
  // board, whose samples are read-only and found after it), else the route's own folder, empty
  // (the start folder) when the samples are there, which keeps a sample tree movable.
  const QString dataDir = samples.userDir.isEmpty() ? samples.routeDir : samples.userDir;
  if (!dataDir.isEmpty()) {
    r.dataDir.FareDataDir = dataDir;
    r.dataDir.TapeDataDir = dataDir;
  }
  r.sound.RouteSetSound = In(samples.routeDir, "route_set.wav");
  r.sound.StepSound = In(samples.routeDir, "step.wav");
  r.sound.PreTapeSound = In(samples.routeDir, "pre_tape.wav");
  r.seiriken.UseSeiriPrev = 1;
  r.seiriken.SeiriPlgFile = In(samples.pluginDir, "Barcode.4SP");
  // Windows where a first start puts them: the panel top-left, the console bottom-right.
  const QSize console = ConsoleSize();
  r.ctl.CtlLeft = ApiLib::PxToTwips(screen.x() + screen.width() - console.width());
  r.ctl.CtlTop = ApiLib::PxToTwips(screen.y() + screen.height() - console.height());
  r.formPos.PanelLeft = ApiLib::PxToTwips(screen.x());
  r.formPos.PanelTop = ApiLib::PxToTwips(screen.y());
  r.ctl.ChimeiSpeed = kReadableSpeed;
  r.ctl.ChimeiScrollWait = kScrollWait;
  return r;
}

std::optional<Samples> InstalledSamples() {
  const QString root = QDir::cleanPath(ApiLib::ProgramDir() + QLatin1Char('/') +
                                       QString::fromUtf8(K31_SAMPLES_FROM_BIN));
  const Samples s{root + QStringLiteral("/sample"), root + QStringLiteral("/plugins"), UserDataDir()};
  // The route's fare file says the samples are really there, not just a folder of that name.
  if (!QFileInfo(In(s.routeDir, "12.hy3")).isFile()) return std::nullopt;
  return s;
}

QString UserDataDir() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return base.isEmpty() ? QString() : base + QStringLiteral("/K31");
}

}  // namespace FirstRunSettings

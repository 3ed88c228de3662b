// RouteFolders: the board's own data folder in front of the installed samples.
#include "route/RouteFolders.h"

#include "route/DataIo.h"
#include "settings/FirstRunSettings.h"
#include "support/ApiLib.h"

#include <QDir>

namespace RouteFolders {

namespace {

bool SameFolder(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  return QDir::cleanPath(a) == QDir::cleanPath(b);
}

}  // namespace

std::vector<Pair> Search(const DataDirInfo& configured) {
  const QString own = FirstRunSettings::UserDataDir();
  const std::optional<FirstRunSettings::Samples> samples = FirstRunSettings::InstalledSamples();
  const QString sampleDir = samples ? samples->routeDir : QString();
  auto isOwn = [&](const QString& dir) { return SameFolder(dir, own) || SameFolder(dir, sampleDir); };

  const bool fareOwn = !own.isEmpty() && isOwn(configured.FareDataDir);
  const bool tapeOwn = !own.isEmpty() && isOwn(configured.TapeDataDir);
  std::vector<Pair> out;
  out.push_back({fareOwn ? own : configured.FareDataDir, tapeOwn ? own : configured.TapeDataDir});
  if (fareOwn && !sampleDir.isEmpty())
    out.push_back({sampleDir, tapeOwn ? sampleDir : configured.TapeDataDir});
  return out;
}

Pair ForRoute(const DataDirInfo& configured, const QString& routeNo) {
  const std::vector<Pair> search = Search(configured);
  for (const Pair& p : search)
    if (ApiLib::FileExists(DataIo::FareFilePath(p.fare, routeNo))) return p;
  return search.front();
}

Pair WriteTo(const DataDirInfo& configured) { return Search(configured).front(); }

}  // namespace RouteFolders

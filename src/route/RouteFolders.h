// RouteFolders: where a route's fare data and announcement files are looked for and where a new
// route is written. An installed board brings its samples in a folder nobody may write, so it
// keeps the user's own routes in a folder of its own ($XDG_DATA_HOME/K31) and looks there
// first, then in the samples. Any other folder the user chose is used alone, as it always was.
#pragma once

#include "settings/SettingsRecord.h"

#include <QString>
#include <vector>

namespace RouteFolders {

struct Pair {
  QString fare;
  QString tape;
  bool operator==(const Pair&) const = default;
};

// The folders to look in, in order. A fare folder that is the board's own, or the installed
// samples' (an earlier first start pointed there), reads as the board's own folder followed by
// the samples; the announcement folder goes with it when it is one of the two as well.
std::vector<Pair> Search(const DataDirInfo& configured);

// The pair whose folder holds the route's fare data file: the first that has it, else the
// first of the search (so a route that is nowhere is reported as before).
Pair ForRoute(const DataDirInfo& configured, const QString& routeNo);

// Where a new route goes: the first pair of the search, never the samples.
Pair WriteTo(const DataDirInfo& configured);

}  // namespace RouteFolders

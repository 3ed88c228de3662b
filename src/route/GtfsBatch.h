// GtfsBatch: every pattern of a feed (or of one route) imported at once, one route file and
// one tape a pattern, under route numbers kept in a small mapping file (route_id, pattern,
// number) so that a pattern keeps its number when the feed is updated. A pattern the board
// cannot hold is listed with the reason and skipped.
#pragma once

#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsImport.h"
#include "route/GtfsRoute.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace GtfsBatch {

// The mapping file's name when none is given: beside the fare data.
inline constexpr const char* kNumbersFileName = "gtfs-numbers.csv";

struct Entry {
  QString routeId;
  QString pattern;  // the pattern's stop_ids in travelling order, joined by ">"
  QString number;   // one to five digits
};

struct NumbersFile {
  std::vector<Entry> entries;
  bool exists = false;
  QString error;  // Japanese, names the file and the line; empty when it read (or is not there)
  bool ok() const { return error.isEmpty(); }
};

// The mapping file; one that is not there is an empty mapping.
NumbersFile ReadNumbers(const QString& path);
// The mapping as the file holds it: UTF-8, a heading "route_id,pattern,number", one row a
// pattern.
QByteArray EncodeNumbers(const std::vector<Entry>& entries);
// What identifies a pattern across versions of a feed.
QString PatternKey(const gtfs::Feed& feed, const gtfs::Pattern& pattern);

struct Item {
  size_t pattern = 0;  // index into the patterns planned
  int place = 0;       // 1-based among its route's patterns, as the listing counts them
  QString number;
  bool fresh = false;  // numbered on this run
  gtfs::ImportResult result;  // not ok(): skipped for the reason it gives
};

struct Plan {
  std::vector<Item> items;
  std::vector<Entry> numbers;  // the whole mapping after this run
  bool numbersChanged = false;
  QStringList existing;        // route files that writing would replace
  QString error;
  bool ok() const { return error.isEmpty(); }
};

// Numbers every pattern of `route` (-1: of every route) and imports its representative trip.
// A new pattern takes the next number after the highest in the mapping that no route file in
// the folders has.
Plan MakePlan(const gtfs::Feed& feed, const std::vector<gtfs::Pattern>& patterns, int route,
              const NumbersFile& numbers, const QString& fareDir, const QString& tapeDir, bool strict);

struct Outcome {
  QStringList lines;  // the summary table, then what was skipped and why
  int written = 0;
  int skipped = 0;
  QString error;      // a file could not be written; what was written before stays
  bool ok() const { return error.isEmpty(); }
};

// Writes the mapping (when it changed) and every pattern that fits.
Outcome Execute(const gtfs::Feed& feed, const std::vector<gtfs::Pattern>& patterns, const Plan& plan,
                const QString& numbersPath, const QString& fareDir, const QString& tapeDir,
                const GtfsRoute::Origin& origin);

}  // namespace GtfsBatch

// GtfsImport: a trip of a feed turned into the board's route: the fare data records (stop
// names, ticket numbers, fares by ticket number) and the announcement tape, plus the route
// listing (each route's distinct stop sequences) that helps to pick the trip.
#pragma once

#include "console/DataIo.h"
#include "gtfs/GtfsFeed.h"
#include "sound/TapeFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gtfs {

// One distinct stop sequence of a route and the trips that run it.
struct Pattern {
  int route = 0;
  std::vector<int32_t> stops;  // indices into Feed::stops, in travelling order
  int trip = 0;                // the representative: the first such trip in trips.txt
  int tripCount = 0;
};

// Routes in routes.txt order; a route's patterns with the most trips first. Trips that cannot
// be imported (Trip::defect) or have fewer than two stops are left out.
std::vector<Pattern> Patterns(const Feed& feed);

// A route whose every fare is one price paid on boarding (payment_method 1).
struct FlatFare {
  bool flat = false;
  int64_t price = 0;
};

// Fares of one route between two stops, by the stops' zones: fare_rules for this route first,
// then rules for any route; within each, a rule naming both zones before one naming only one
// of them, before one naming none. Where several fares match the same way, the cheapest is
// taken. A feed without fare_rules and with a single fare has that fare everywhere.
class FareLookup {
public:
  FareLookup(const Feed& feed, int route);
  std::optional<int64_t> fare(int fromStop, int toStop) const;
  FlatFare flat() const { return flat_; }

private:
  struct Entry {
    int64_t price = 0;
    int payment = 0;
  };
  static uint64_t key(bool routeOwn, int origin, int destination);
  const Feed& feed_;
  std::unordered_map<uint64_t, Entry> entries_;
  std::optional<int64_t> everywhere_;
  FlatFare flat_;
};

struct ImportRequest {
  QString tripId;
  int from = 0;  // 1-based positions in the trip; 0 for its first stop
  int to = 0;    // 0 for its last stop
  bool strict = false;  // a stop pair without a fare is an error
};

// A pair of records (1-based) the feed gives no fare for.
struct MissingPair {
  int from = 0;
  int to = 0;
};

// A record whose name held characters the board's code page cannot: they became kReplacement.
struct ReplacedName {
  int record = 0;
  QString original;
  QString characters;  // the characters replaced, each once
};

// What the board shows in place of a character it cannot hold.
inline constexpr char16_t kReplacement = u'〓';

struct ImportResult {
  QString error;  // Japanese; empty on success
  bool ok() const { return error.isEmpty(); }

  int trip = -1;
  int route = -1;
  int firstPosition = 0;  // positions of the trip taken, 1-based
  int lastPosition = 0;
  FlatFare flat;
  std::vector<DataIo::StopRecord> records;
  QList<sound::TapeEntry> tape;
  std::vector<int> stops;        // per record: the trip's stop (index into Feed::stops)
  QStringList readings;          // per record: the reading spoken, empty where none
  std::vector<int> firstIssuer;  // per ticket k (index k, 1..tickets): the record issuing it first
  int tickets = 0;
  std::vector<MissingPair> missing;
  std::vector<ReplacedName> replaced;
};

ImportResult ImportTrip(const Feed& feed, const ImportRequest& request);

// What the import did, line by line, as the command prints it and the dialog shows it.
QStringList Summary(const Feed& feed, const ImportResult& result);

// The name the board shows for a stop: its parent station's where it is a pole under one.
QString StopDisplayName(const Feed& feed, int stop);
// The stop whose name that is.
int NamingStop(const Feed& feed, int stop);

// "次は、〇〇です。" and "次は、終点、〇〇です。"
QString AnnouncementText(const QString& name, bool last);

// A route number as the board takes it: one to five digits.
bool ValidRouteNo(const QString& routeNo);

struct WrittenRoute {
  QString fareFile;   // paths written
  QString tapeFile;
  bool fareReplaced = false;  // an earlier file of that name was there
  bool tapeReplaced = false;
  QString error;      // empty on success
  bool ok() const { return error.isEmpty(); }
};

// Writes <fareDir>/<N>.hy3 and <tapeDir>/<N>Tp.csv (N: the route number's file-name form).
// Each file is written whole or not at all; the fare data file is written first.
WrittenRoute WriteRoute(const ImportResult& result, const QString& routeNo, const QString& fareDir,
                        const QString& tapeDir);

}  // namespace gtfs

// GtfsImport: a trip of a feed turned into a route for the board: per stop its name, the
// ticket number it issues and the fares by ticket number, and the announcement tape; plus the
// route listing (each route's distinct stop sequences) that helps to pick the trip. Writing
// the route's files is route/GtfsRoute's, beside the fare data file's own codec.
#pragma once

#include "gtfs/GtfsFeed.h"
#include "sound/TapeFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gtfs {

// What the board's route holds: 301 stops and 50 ticket numbers (its fifty fare cells).
inline constexpr int kMaxStops = 301;
inline constexpr int kMaxTickets = 50;

// One stop of the route as the board will hold it.
struct RouteStop {
  QString Chimei;       // the name, in characters the board's code page holds
  int16_t SeiriNum = 0; // the ticket number issued here (0 on a flat-fare route: none)
  std::array<int16_t, kMaxTickets + 1> Fare{};  // Fare[k]: the fare here for ticket k (1..50)

  bool operator==(const RouteStop&) const = default;
};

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
  // Where a limit of the board refused the trip: a range of its stops that fits.
  int suggestFrom = 0;
  int suggestTo = 0;

  int trip = -1;
  int route = -1;
  int firstPosition = 0;  // positions of the trip taken, 1-based
  int lastPosition = 0;
  FlatFare flat;
  std::vector<RouteStop> records;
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

}  // namespace gtfs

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
// of them, before one naming none. Where several fares match the same way, every price is
// kept: a trip that calls at a zone again (a loop through its terminal) is given one price for
// each call, cheapest first, and `passes` (the calls beyond the first, see ImportTrip) picks
// the (passes+1)-th cheapest, the dearest when there are fewer. A feed without fare_rules and
// with a single fare has that fare everywhere.
class FareLookup {
public:
  FareLookup(const Feed& feed, int route);
  std::optional<int64_t> fare(int fromStop, int toStop, int passes = 0) const {
    int prices = 0;
    return fare(fromStop, toStop, passes, prices);
  }
  // `prices`: how many prices the pair has.
  std::optional<int64_t> fare(int fromStop, int toStop, int passes, int& prices) const;
  FlatFare flat() const { return flat_; }
  int route() const { return route_; }
  const Feed& feed() const { return feed_; }

private:
  static uint64_t key(bool routeOwn, int origin, int destination);
  const Feed& feed_;
  int route_ = -1;
  std::unordered_map<uint64_t, std::vector<int64_t>> entries_;  // prices, cheapest first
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
  // The error without the command line's advice ("--stops 1-51 のように…"), for a window that
  // offers its own way to choose the stops.
  QString reason;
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
  int repeatPriced = 0;          // pairs priced past the cheapest for a zone called at again
  QString headsign;              // where the trip is bound, as the feed says it
};

// `fares`, where given, is the lookup of the trip's route made once for many of its trips (a
// large feed's rules take longer to gather than a trip to import); one of another route is
// not used.
ImportResult ImportTrip(const Feed& feed, const ImportRequest& request, const FareLookup* fares = nullptr);

// What the import did, line by line, as the command prints it and the dialog shows it.
QStringList Summary(const Feed& feed, const ImportResult& result);

// The name the board shows for a stop: its parent station's where it is a pole under one.
QString StopDisplayName(const Feed& feed, int stop);
// The stop whose name that is.
int NamingStop(const Feed& feed, int stop);

// "次は、〇〇です。" and "次は、終点、〇〇です。"
QString AnnouncementText(const QString& name, bool last);
// The tape's first entry, said as the bus stands at its first stop: "ご乗車ありがとうございます。
// この バスは、〇〇行きです。"
QString GreetingText(const QString& destination);

// A stop name without the pole's own words ("南幸町二丁目１番のりば" -> "南幸町二丁目"), where
// the name ends in a pole suffix of a known form; the name itself otherwise.
QString WithoutPoleSuffix(const QString& name);

// Where a headsign says the bus is bound, without its own "行き" ("東町行き" -> "東町"; "東町行"
// -> "東町" where 東町 is one of stopNames).
QString BoundFor(const QString& headsign, const QStringList& stopNames);

// The trip's headsign: trip_headsign, else the stop_headsign at its first stop; empty for none.
QString Headsign(const Feed& feed, int trip);
// The seconds the trip leaves its first stop (its arrival there where no departure is given);
// kNoTime when neither is.
int32_t FirstDeparture(const Trip& trip);

// The trips that run the same stops as `trip`, in trips.txt order.
std::vector<int> PatternTrips(const Feed& feed, int trip);

// The timetable of the imported trip's pattern over the imported stops, as N.times.csv holds
// it: UTF-8, a heading row (trip_id, service_id, headsign, then each record's name as the fare
// data holds it) and one row a trip, earliest first, with the departure time at each stop
// ("07:10:00"), "arrival-departure" ("07:08:00-07:10:00") where the two differ, empty where the
// feed gives no time.
QByteArray TimetableCsv(const Feed& feed, const ImportResult& result);

// Why a feed cannot price a route at all (a fare table missing), empty when it can.
QString MissingFareTables(const Feed& feed);

}  // namespace gtfs

// GtfsFeed: the parts of a GTFS-JP feed a route import needs (agency, routes, trips, stops,
// stop_times, fare_attributes, fare_rules, fare_rider_categories, translations, and the service
// days of calendar, calendar_dates and feed_info), read from a FeedSource into plain tables with
// their ids resolved to indices.
#pragma once

#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsSource.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gtfs {

struct Agency {
  QString id;
  QString name;
};

struct Route {
  QString id;
  QString agencyId;
  QString shortName;
  QString longName;
};

struct Stop {
  QString id;
  QString name;
  QString zoneId;
  QString parentId;
  int locationType = 0;  // 0 stop or pole, 1 station (a parent of poles)
  int parent = -1;       // index of the parent station, -1 for none
  int zone = -1;         // index into Feed::zones, -1 for no zone
};

// Times of day are seconds from the start of the service day, as the feed counts them:
// 25:10:00 is a trip still running after midnight, and stays 25:10:00. kNoTime: not given.
inline constexpr int32_t kNoTime = -1;

struct StopTime {
  int32_t stop = 0;      // index into Feed::stops
  int32_t sequence = 0;  // stop_sequence
  int8_t pickupType = 0; // 1: nobody may board here
  int8_t dropOffType = 0;
  int32_t line = 0;      // line of stop_times.txt
  int32_t arrival = kNoTime;
  int32_t departure = kNoTime;
  int32_t headsign = -1; // stop_headsign: index into Feed::stopHeadsigns, -1 for none
};

struct Trip {
  QString id;
  int route = 0;         // index into Feed::routes
  int service = -1;      // index into Feed::services
  QString headsign;
  int direction = -1;    // direction_id, -1 when not given
  qint64 line = 0;       // line of trips.txt
  std::vector<StopTime> times;  // in stop_sequence order once the feed is read
  QString defect;        // why this trip cannot be imported (a stop it names is missing ...)
};

// The days a service_id runs: calendar.txt's weekdays between its dates, changed by
// calendar_dates.txt's added (exception_type 1) and removed (2) dates.
struct Service {
  QString id;
  bool inCalendar = false;  // calendar.txt has a row for it
  uint8_t weekdays = 0;     // bit 0 Monday ... bit 6 Sunday
  QDate start, end;
  std::vector<QDate> added, removed;

  bool runsOn(const QDate& date) const;
};

// feed_info.txt, where the feed has one.
struct FeedInfo {
  bool present = false;
  QString publisher;
  QString version;
  QDate start, end;
};

struct RiderFare {
  QString category;
  int64_t price = 0;
};

struct Fare {
  QString id;
  int64_t price = 0;     // in the currency's whole units (yen)
  QString currency;
  int paymentMethod = 0; // 0 paid on alighting, 1 paid on boarding
  QString agencyId;
  qint64 line = 0;
  std::vector<RiderFare> riderFares;  // fare_rider_categories.txt
};

struct FareRule {
  int fare = 0;          // index into Feed::fares
  int route = -1;        // -1: any route
  int origin = -1;       // zones; -1: any
  int destination = -1;
  bool hasContains = false;  // contains_id rules price whole journeys, not stop pairs
  qint64 line = 0;
};

// Ids to indices, looked up by their UTF-8 bytes so the large tables need no conversion per
// row: open addressing over one arena of key bytes, a few times quicker than a node map for
// the half a million lookups of a large stop_times.txt.
class IdIndex {
public:
  // The value stored for id, -1 when there is none.
  [[gnu::always_inline]] int find(std::string_view id) const {
    if (slots_.empty()) return -1;
    const uint64_t h = hash(id);
    for (size_t i = size_t(h) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.value < 0) return -1;
      if (s.hash == h && same(s, id)) return s.value;
    }
  }
  // Stores value for id unless the id is there; returns the value stored for it either way.
  int insert(std::string_view id, int value);
  size_t size() const { return count_; }

private:
  struct Slot {
    uint64_t hash = 0;
    uint64_t offset = 0;
    uint32_t length = 0;
    int32_t value = -1;  // -1: empty
  };
  bool same(const Slot& s, std::string_view id) const {
    return SameBytes(std::string_view(arena_.data() + s.offset, s.length), id);
  }
  // The last 0 to 7 bytes as a word, in fixed-size loads (a copy of a variable length is a
  // call, and most ids are shorter than a word).
  static uint64_t tail(const char* p, size_t n) {
    uint64_t w = 0;
    if (n & 4) {
      uint32_t x;
      std::memcpy(&x, p, 4);
      w = x;
      p += 4;
    }
    if (n & 2) {
      uint16_t x;
      std::memcpy(&x, p, 2);
      w = (w << 16) | x;
      p += 2;
    }
    if (n & 1) w = (w << 8) | uint8_t(*p);
    return w;
  }
  static uint64_t hash(std::string_view s) {
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
      h ^= h >> 29;
    }
    const uint64_t w = tail(s.data() + i, s.size() - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 32);
  }
  void grow();

  std::vector<Slot> slots_;
  std::string arena_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

class Feed {
public:
  QString description;  // the feed as the user named it
  std::vector<Agency> agencies;
  std::vector<Route> routes;
  std::vector<Stop> stops;
  std::vector<Trip> trips;
  std::vector<Fare> fares;
  std::vector<FareRule> fareRules;
  std::vector<QString> zones;
  std::vector<Service> services;   // by the ids trips.txt, calendar.txt and calendar_dates.txt name
  std::vector<QString> stopHeadsigns;
  FeedInfo info;
  // Which optional tables the feed has: without calendars every trip counts as running every
  // day; without fare tables no fare can be told.
  bool hasCalendar = false;
  bool hasFareAttributes = false;
  bool hasFareRules = false;
  // fare_rules by their route: the rules naming each route, and those for any route.
  std::vector<std::vector<int32_t>> routeRules;
  std::vector<int32_t> sharedRules;
  // What the reader skipped and why ("fare_rules.txt 12行目「fare_id」: ..."), the first few.
  QStringList notes;
  int moreNotes = 0;  // skipped beyond those listed
  bool hasRiderCategories = false;

  int findRoute(std::string_view id) const { return find(routeIds, id); }
  int findTrip(std::string_view id) const { return find(tripIds, id); }
  int findStop(std::string_view id) const { return find(stopIds, id); }
  int findFare(std::string_view id) const { return find(fareIds, id); }
  int findZone(std::string_view id) const { return find(zoneIds, id); }
  int findService(std::string_view id) const { return find(serviceIds, id); }
  int findRoute(const QString& id) const { return findRoute(std::string_view(id.toUtf8().constData())); }
  int findTrip(const QString& id) const;

  // The reading (ja-Hrkt) of a stop's name as the feed gives it: for the stop itself, for its
  // name as a whole, or assembled from readings of parts of the name (older feeds translate
  // "川崎駅西口" and "番のりば" apart). Empty when the feed gives none for any part.
  QString Reading(int stop, const QString& name) const;

  // Whether a trip runs on a date by its service's days (every trip does in a feed without
  // calendar.txt and calendar_dates.txt).
  bool Runs(const Trip& trip, const QDate& date) const;
  // The last day the feed says it is good for: feed_info's end date, else the last day of any
  // service. Null when it says none.
  QDate EndDate() const;

  // ---- filled by the reader ----
  IdIndex routeIds, tripIds, stopIds, fareIds, zoneIds, serviceIds, headsignIds;
  QHash<QString, QString> readingByStopId;  // translations by stop_id
  QHash<QString, QString> readingByTripId;  // trip_headsign translations by trip_id
  QHash<QString, QString> readingByText;    // translations by the Japanese text
  int longestReadingText = 0;

  void note(const QString& text);

private:
  [[gnu::always_inline]] static int find(const IdIndex& map, std::string_view id) { return map.find(id); }
};

struct ReadResult {
  std::unique_ptr<Feed> feed;  // null on an error
  TableError error;            // names the table, the line and the column
  bool cancelled = false;
  QString message() const;     // the error as the user reads it
};

// "8:05:00" or "25:10:00" as seconds; false for anything else (minutes and seconds 0 to 59,
// hours 0 to 99).
bool ParseTime(std::string_view text, int32_t& seconds);
// Seconds as "08:05:00" or "25:10:00"; empty for kNoTime.
QString FormatTime(int32_t seconds);
// "20170401" as a date; a null date for anything else.
QDate ParseDate(std::string_view text);

// Progress of a read: bytes so far against the tables' stated sizes together (-1 when the
// feed does not say). Returning false cancels the read.
using Progress = std::function<bool(qint64 done, qint64 total)>;

ReadResult ReadFeed(FeedSource& source, const Limits& limits = Limits(), const Progress& progress = {});
// OpenFeed and ReadFeed together.
ReadResult ReadFeedAt(const QString& path, const Limits& limits = Limits(), const Progress& progress = {});

}  // namespace gtfs

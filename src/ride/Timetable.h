// Timetable: a route's trips with the time the bus leaves each stop, read from N.times.csv beside
// the fare data (or made up on a fixed interval for a route without one), and the moments a
// timetable ride steps the board, with the runs of stops that share a minute spread apart.
#pragma once

#include "support/Problem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace timetable {

constexpr int32_t kNoTime = -1;
constexpr int kMaxHours = 99;                       // feeds run past 24:00 and a little beyond 48
constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;  // a busy route's day is well under 1 MB
constexpr int kMaxTrips = 20000;

struct Trip {
  QString id, service, headsign;
  // Seconds since the service day's midnight at each stop of the route, in record order, with
  // the gaps of the file filled in evenly; arrival equals departure where the file gives one.
  std::vector<int32_t> arrival, departure;
  int line = 0;  // the row in the file; 0 for a made-up trip

  int32_t firstDeparture() const { return departure.empty() ? kNoTime : departure.front(); }
  int32_t lastArrival() const { return arrival.empty() ? kNoTime : arrival.back(); }
};

struct Table {
  QStringList stops;        // the heading's stop names, as the fare data holds them
  std::vector<Trip> trips;  // earliest first departure first
  bool fixedInterval = false;
};

struct ReadResult {
  Table table;
  Problems problems;  // an error: no table; warnings: rows left out
  bool ok() const { return !problems.hasError(); }
};

// "07:10:00" or "25:10:00" as seconds; false for anything else.
bool ParseTime(const QString& text, int32_t& seconds);
// Seconds as "07:10:00" (hours past 24 as they are).
QString TimeText(int32_t seconds);

// The file's bytes against the route's stop names (records 1..n). `file` names it in problems.
ReadResult ParseTimetable(const QByteArray& bytes, const QStringList& routeStops, const QString& file = {});
// The file itself: a regular file of a bounded size; a missing file is an error like any other.
ReadResult ReadTimetable(const QString& path, const QStringList& routeStops);
// Where the route's table is: <fare folder>/<route file name>.times.csv.
QString TimetablePath(const QString& fareDataDir, const QString& routeNo);

// One trip for a route without a table: it leaves the first stop at `firstDeparture` and each
// next stop `intervalSeconds` later.
Table FixedInterval(const QStringList& routeStops, int32_t firstDeparture, int intervalSeconds);

// The moment the board steps from stop k to k+1 (0-based k, one fewer than the stops): the
// departure from stop k, with every run of equal times spread evenly up to the next later time,
// so that the steps are at least a second apart and strictly in order.
std::vector<int32_t> StepTimes(const Trip& trip);

// The trip's choice in words: "07:10 東町 (平日)".
QString TripCaption(const Trip& trip);

}  // namespace timetable

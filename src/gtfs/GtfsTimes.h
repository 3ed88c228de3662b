// GtfsTimes: a feed's trips by their times and days: which trip leaves a route's first stop at
// a time on a date, the days a service runs in words, a compact row of departures, and the
// stop where patterns that start and end alike go their own ways. The listing and the
// command's --at use it.
#pragma once

#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsImport.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace gtfs {

// "08:00" or "25:10" (hours 0 to 47) as seconds; false for anything else.
bool ParseClock(const QString& text, int32_t& seconds);
// Seconds as "8:05" (minutes only, hours past 24 as they are).
QString ClockText(int32_t seconds);

struct FoundTrip {
  int trip = -1;          // index into Feed::trips; -1 with error set
  bool exact = false;     // it leaves in the very minute asked for
  int sameMinute = 0;     // other trips of the route that leave in that minute too
  QString error;
};

// The trip of a route leaving its first stop in the minute `seconds` on `date`, or else the
// next one after it that day; the first in trips.txt where several leave alike.
FoundTrip TripAt(const Feed& feed, int route, int32_t seconds, const QDate& date);

// The days a service runs: "月～金、2017-04-01～2017-04-30、運休 10 日".
QString ServiceDays(const Feed& feed, int service);

// Departures as one short row by the hour: "6時 27 50 | 7時 10".
QString CompactTimes(std::vector<int32_t> seconds);

// For each pattern, the names of the stops where it parts from the other patterns of its
// route that have the same first and last stop; empty where no other pattern does.
std::vector<QStringList> PartingStops(const Feed& feed, const std::vector<Pattern>& patterns);

// The trips of each pattern, in trips.txt order, found in one pass over the trips.
std::vector<std::vector<int>> TripsOfPatterns(const Feed& feed, const std::vector<Pattern>& patterns);

// The distinct headsigns of trips, in their order.
QStringList Headsigns(const Feed& feed, const std::vector<int>& trips);

}  // namespace gtfs

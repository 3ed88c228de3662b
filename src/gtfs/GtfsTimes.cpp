// GtfsTimes: trips by time and day.
#include "gtfs/GtfsTimes.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <tuple>

namespace gtfs {

bool ParseClock(const QString& text, int32_t& seconds) {
  static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
  const QRegularExpressionMatch m = clock.match(text.trimmed());
  if (!m.hasMatch()) return false;
  const int h = m.captured(1).toInt(), min = m.captured(2).toInt();
  if (h > 47 || min > 59) return false;
  seconds = h * 3600 + min * 60;
  return true;
}

QString ClockText(int32_t seconds) {
  if (seconds < 0) return QString();
  return QStringLiteral("%1:%2").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

FoundTrip TripAt(const Feed& feed, int route, int32_t seconds, const QDate& date) {
  FoundTrip found;
  const int32_t minuteEnd = seconds + 59;
  int best = -1;
  int32_t bestTime = 0;
  for (size_t t = 0; t < feed.trips.size(); ++t) {
    const Trip& trip = feed.trips[t];
    if (trip.route != route || !trip.defect.isEmpty() || trip.times.size() < 2 || !feed.Runs(trip, date)) continue;
    const int32_t leaves = FirstDeparture(trip);
    if (leaves == kNoTime || leaves < seconds) continue;
    if (leaves <= minuteEnd) {
      if (found.exact) {
        ++found.sameMinute;
        continue;
      }
      found.exact = true;
      best = int(t);
      bestTime = leaves;
    } else if (!found.exact && (best < 0 || leaves < bestTime)) {
      best = int(t);
      bestTime = leaves;
    }
  }
  found.trip = best;
  if (best < 0)
    found.error = QStringLiteral("系統「%1」に %2 の %3 以降に始発の停留所を出る便はありません")
                      .arg(feed.routes[size_t(route)].id, date.toString(Qt::ISODate), ClockText(seconds));
  return found;
}

namespace {

QString weekdays(uint8_t mask) {
  if (mask == 0x7F) return QStringLiteral("毎日");
  if (mask == 0x1F) return QStringLiteral("月～金");
  if (mask == 0x3F) return QStringLiteral("月～土");
  static const char16_t kNames[] = u"月火水木金土日";
  QString out;
  for (int d = 0; d < 7; ++d)
    if (mask & (1u << d)) out += QChar(kNames[d]);
  return out;
}

QString dates(const std::vector<QDate>& list) {
  QStringList shown;
  for (size_t i = 0; i < list.size() && i < 3; ++i) shown << list[i].toString(Qt::ISODate);
  QString out = shown.join(QStringLiteral("、"));
  if (list.size() > 3) out += QStringLiteral(" ほか %1 日").arg(list.size() - 3);
  return out;
}

}  // namespace

QString ServiceDays(const Feed& feed, int service) {
  if (service < 0) return QStringLiteral("運行日の指定なし");
  const Service& s = feed.services[size_t(service)];
  QStringList parts;
  if (s.inCalendar) {
    parts << (s.weekdays ? weekdays(s.weekdays) : QStringLiteral("曜日の指定なし"))
          << QStringLiteral("%1～%2").arg(s.start.toString(Qt::ISODate), s.end.toString(Qt::ISODate));
    if (!s.added.empty()) parts << QStringLiteral("追加 %1 日").arg(s.added.size());
    if (!s.removed.empty()) parts << QStringLiteral("運休 %1 日").arg(s.removed.size());
  } else if (!s.added.empty()) {
    parts << QStringLiteral("%1 のみ").arg(dates(s.added));
  } else if (feed.hasCalendar) {
    parts << QStringLiteral("運行日がありません (calendar.txt にも calendar_dates.txt にもありません)");
  } else {
    parts << QStringLiteral("毎日 (運行日の表がありません)");
  }
  return parts.join(QStringLiteral("、"));
}

QString CompactTimes(std::vector<int32_t> seconds) {
  seconds.erase(std::remove(seconds.begin(), seconds.end(), kNoTime), seconds.end());
  std::sort(seconds.begin(), seconds.end());
  QStringList hours;
  int hour = -1;
  QString row;
  for (const int32_t s : seconds) {
    if (s / 3600 != hour) {
      if (!row.isEmpty()) hours << row;
      hour = s / 3600;
      row = QStringLiteral("%1時").arg(hour);
    }
    row += QStringLiteral(" %1").arg(s / 60 % 60, 2, 10, QLatin1Char('0'));
  }
  if (!row.isEmpty()) hours << row;
  return hours.join(QStringLiteral(" | "));
}

std::vector<QStringList> PartingStops(const Feed& feed, const std::vector<Pattern>& patterns) {
  std::vector<QStringList> out(patterns.size());
  std::map<std::tuple<int, int, int>, std::vector<size_t>> alike;  // route, first, last -> patterns
  for (size_t i = 0; i < patterns.size(); ++i)
    alike[{patterns[i].route, patterns[i].stops.front(), patterns[i].stops.back()}].push_back(i);
  for (const auto& [key, group] : alike) {
    if (group.size() < 2) continue;
    for (const size_t p : group) {
      const std::vector<int32_t>& mine = patterns[p].stops;
      std::vector<int32_t> where;
      for (const size_t q : group) {
        if (q == p) continue;
        const std::vector<int32_t>& other = patterns[q].stops;
        size_t i = 0;
        while (i < mine.size() && i < other.size() && mine[i] == other[i]) ++i;
        if (i < mine.size() && std::find(where.begin(), where.end(), mine[i]) == where.end()) where.push_back(mine[i]);
      }
      // In the order the pattern reaches them.
      for (const int32_t stop : mine)
        if (std::find(where.begin(), where.end(), stop) != where.end()) {
          const QString name = StopDisplayName(feed, stop);
          if (!out[p].contains(name)) out[p] << name;
          where.erase(std::find(where.begin(), where.end(), stop));
        }
    }
  }
  return out;
}

std::vector<std::vector<int>> TripsOfPatterns(const Feed& feed, const std::vector<Pattern>& patterns) {
  std::vector<std::vector<int>> out(patterns.size());
  std::map<std::pair<int, std::vector<int32_t>>, size_t> byStops;
  for (size_t i = 0; i < patterns.size(); ++i) byStops.emplace(std::pair{patterns[i].route, patterns[i].stops}, i);
  std::pair<int, std::vector<int32_t>> key;
  for (size_t t = 0; t < feed.trips.size(); ++t) {
    const Trip& trip = feed.trips[t];
    if (!trip.defect.isEmpty()) continue;
    key.first = trip.route;
    key.second.clear();
    for (const StopTime& st : trip.times) key.second.push_back(st.stop);
    const auto it = byStops.find(key);
    if (it != byStops.end()) out[it->second].push_back(int(t));
  }
  return out;
}

QStringList Headsigns(const Feed& feed, const std::vector<int>& trips) {
  QStringList out;
  for (const int t : trips) {
    const QString h = Headsign(feed, t);
    if (!h.isEmpty() && !out.contains(h)) out << h;
  }
  return out;
}

}  // namespace gtfs

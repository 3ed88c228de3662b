// Small GTFS-JP feeds built in the test: tables as rows, written as bytes, a folder or a zip
// (made with libzip), in whatever layout a test needs to show.
#pragma once

#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsSource.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>
#include <zip.h>

namespace gtfstest {

struct Table {
  QStringList header;
  QList<QStringList> rows;
};

// How the tables are written out.
struct Style {
  bool bom = false;
  bool crlf = false;
  bool quoteAll = false;
  bool reverseColumns = false;  // the columns in another order ...
  bool extraColumn = false;     // ... or with one the reader does not know
};

inline QString CsvField(const QString& f, bool quoteAll) {
  const bool needs = quoteAll || f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) ||
                     f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'));
  if (!needs) return f;
  QString q = f;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

inline QByteArray WriteTable(const Table& t, const Style& s) {
  std::vector<int> order;
  for (int i = 0; i < t.header.size(); ++i) order.push_back(i);
  if (s.reverseColumns) std::reverse(order.begin(), order.end());
  const QString eol = s.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  auto line = [&](const QStringList& row, const QString& extra) {
    QStringList out;
    for (int i : order) out << CsvField(row.value(i), s.quoteAll);
    if (s.extraColumn) out.insert(out.size() / 2, CsvField(extra, s.quoteAll));
    return out.join(QLatin1Char(',')) + eol;
  };
  QString text = line(t.header, QStringLiteral("jp_extra_note"));
  for (const QStringList& r : t.rows) text += line(r, QStringLiteral("x, \"y\""));
  QByteArray bytes = text.toUtf8();
  if (s.bom) bytes.prepend("\xEF\xBB\xBF");
  return bytes;
}

// A feed being built: one agency; stops, routes, trips with their stop times, fares.
struct MiniFeed {
  QMap<QString, Table> tables;

  MiniFeed() {
    tables[QStringLiteral("agency.txt")] = {{"agency_id", "agency_name", "agency_url", "agency_timezone"},
                                            {{"A1", "テスト交通", "http://example.jp/", "Asia/Tokyo"}}};
    tables[QStringLiteral("stops.txt")] = {{"stop_id", "stop_name", "stop_lat", "stop_lon", "zone_id",
                                            "location_type", "parent_station"}, {}};
    tables[QStringLiteral("routes.txt")] = {{"route_id", "agency_id", "route_short_name", "route_long_name",
                                             "route_type"}, {}};
    tables[QStringLiteral("trips.txt")] = {{"route_id", "service_id", "trip_id", "trip_headsign", "direction_id"}, {}};
    tables[QStringLiteral("stop_times.txt")] = {{"trip_id", "arrival_time", "departure_time", "stop_id",
                                                 "stop_sequence", "pickup_type", "drop_off_type"}, {}};
  }

  MiniFeed& stop(const QString& id, const QString& name, const QString& zone = QString(),
                 const QString& parent = QString(), const QString& type = QStringLiteral("0")) {
    tables[QStringLiteral("stops.txt")].rows << QStringList{id, name, "35.0", "139.0", zone, type, parent};
    return *this;
  }
  MiniFeed& route(const QString& id, const QString& shortName = QStringLiteral("1"),
                  const QString& longName = QStringLiteral("テスト線")) {
    tables[QStringLiteral("routes.txt")].rows << QStringList{id, "A1", shortName, longName, "3"};
    return *this;
  }
  // A trip through the stops in this order; stop_sequence counts in tens, as many feeds do.
  MiniFeed& trip(const QString& routeId, const QString& tripId, const QStringList& stops,
                 const QList<int>& noPickupAt = {}) {
    tables[QStringLiteral("trips.txt")].rows << QStringList{routeId, "平日", tripId, "駅前", "0"};
    for (int i = 0; i < stops.size(); ++i)
      tables[QStringLiteral("stop_times.txt")].rows
          << QStringList{tripId, "8:00:00", "8:00:00", stops[i], QString::number(10 * (i + 1)),
                         noPickupAt.contains(i) ? "1" : "0", "0"};
    return *this;
  }
  // A trip with its times: one a stop, "07:05:00" or arrival and departure "07:03:00-07:05:00".
  MiniFeed& timedTrip(const QString& routeId, const QString& tripId, const QString& service, const QStringList& stops,
                      const QStringList& times, const QString& headsign = QStringLiteral("駅前")) {
    tables[QStringLiteral("trips.txt")].rows << QStringList{routeId, service, tripId, headsign, "0"};
    for (int i = 0; i < stops.size(); ++i) {
      const QString t = times.value(i);
      const QString arrival = t.section(QLatin1Char('-'), 0, 0), departure = t.section(QLatin1Char('-'), -1);
      tables[QStringLiteral("stop_times.txt")].rows
          << QStringList{tripId, arrival, departure, stops[i], QString::number(i + 1), "0", "0"};
    }
    return *this;
  }
  // days: Monday to Sunday as seven 0/1 ("1111100"); dates as GTFS writes them ("20250401").
  MiniFeed& calendar(const QString& service, const QString& days, const QString& start, const QString& end) {
    Table& t = tables[QStringLiteral("calendar.txt")];
    if (t.header.isEmpty())
      t.header = QStringList{"service_id", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday",
                             "sunday", "start_date", "end_date"};
    QStringList row{service};
    for (const QChar c : days) row << QString(c);
    row << start << end;
    t.rows << row;
    return *this;
  }
  MiniFeed& calendarDate(const QString& service, const QString& date, int exceptionType) {
    Table& t = tables[QStringLiteral("calendar_dates.txt")];
    if (t.header.isEmpty()) t.header = QStringList{"service_id", "date", "exception_type"};
    t.rows << QStringList{service, date, QString::number(exceptionType)};
    return *this;
  }
  MiniFeed& feedInfo(const QString& version, const QString& start, const QString& end) {
    tables[QStringLiteral("feed_info.txt")] = {{"feed_publisher_name", "feed_publisher_url", "feed_lang",
                                                "feed_start_date", "feed_end_date", "feed_version"},
                                               {{"テスト交通", "http://example.jp/", "ja", start, end, version}}};
    return *this;
  }

  MiniFeed& fare(const QString& id, int price, int payment = 0) {
    fareTables(true, false);
    tables[QStringLiteral("fare_attributes.txt")].rows
        << QStringList{id, QString::number(price), "JPY", QString::number(payment), "0"};
    return *this;
  }
  MiniFeed& rule(const QString& fareId, const QString& routeId, const QString& origin, const QString& destination) {
    fareTables(false, true);
    tables[QStringLiteral("fare_rules.txt")].rows << QStringList{fareId, routeId, origin, destination, ""};
    return *this;
  }
  // The fare tables, with no rows where there are none yet.
  MiniFeed& fareTables(bool attributes = true, bool rules = true) {
    Table& a = tables[QStringLiteral("fare_attributes.txt")];
    if (attributes && a.header.isEmpty()) a.header = QStringList{"fare_id", "price", "currency_type", "payment_method", "transfers"};
    Table& r = tables[QStringLiteral("fare_rules.txt")];
    if (rules && r.header.isEmpty()) r.header = QStringList{"fare_id", "route_id", "origin_id", "destination_id", "contains_id"};
    if (a.header.isEmpty()) tables.remove(QStringLiteral("fare_attributes.txt"));
    if (r.header.isEmpty()) tables.remove(QStringLiteral("fare_rules.txt"));
    return *this;
  }
  MiniFeed& reading(const QString& stopId, const QString& kana) {
    Table& t = tables[QStringLiteral("translations.txt")];
    if (t.header.isEmpty())
      t.header = QStringList{"table_name", "field_name", "language", "translation", "record_id", "record_sub_id", "field_value"};
    t.rows << QStringList{"stops", "stop_name", "ja-Hrkt", kana, stopId, "", ""};
    return *this;
  }

  QMap<QString, QByteArray> bytes(const Style& s = Style()) const {
    QMap<QString, QByteArray> out;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) out.insert(it.key(), WriteTable(*it, s));
    return out;
  }
};

inline gtfs::ReadResult ReadBytes(const QMap<QString, QByteArray>& tables, const gtfs::Limits& limits = gtfs::Limits()) {
  auto src = gtfs::MemorySource(tables, QStringLiteral("test"));
  return gtfs::ReadFeed(*src, limits);
}

inline gtfs::ReadResult Read(const MiniFeed& feed) { return ReadBytes(feed.bytes()); }

struct ZipEntry {
  QString name;  // a name ending in "/" is a folder
  QByteArray data;
};

// A zip archive made by libzip, deflated unless `stored`.
inline QByteArray MakeZip(const std::vector<ZipEntry>& entries, bool stored = false) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("feed.zip"));
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) return QByteArray();
  for (const ZipEntry& e : entries) {
    const QByteArray name = e.name.toUtf8();
    if (e.name.endsWith(QLatin1Char('/'))) {
      zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    const zip_int64_t index = zip_file_add(za, name.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      continue;
    }
    zip_set_file_compression(za, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    return QByteArray();
  }
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tables as zip entries, optionally inside a folder of the archive.
inline std::vector<ZipEntry> ZipEntries(const QMap<QString, QByteArray>& tables, const QString& folder = QString()) {
  std::vector<ZipEntry> entries;
  if (!folder.isEmpty()) entries.push_back({folder + QLatin1Char('/'), {}});
  for (auto it = tables.cbegin(); it != tables.cend(); ++it)
    entries.push_back({folder.isEmpty() ? it.key() : folder + QLatin1Char('/') + it.key(), *it});
  return entries;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline bool WriteFolder(const QString& dir, const QMap<QString, QByteArray>& tables) {
  if (!QDir().mkpath(dir)) return false;
  for (auto it = tables.cbegin(); it != tables.cend(); ++it)
    if (!WriteFile(QDir(dir).filePath(it.key()), *it)) return false;
  return true;
}

// A route of stops S1..Sn on one trip T1 of route R1, stop i in zone zoneOf[i], with the price
// of each zone pair the test chooses (a pair left out has no fare rule). `price` is the truth
// the tests check the import against.
struct ZoneRoute {
  std::vector<int> zoneOf;                      // per stop, 0-based
  std::map<std::pair<int, int>, int> price;     // (origin zone, destination zone) -> yen

  MiniFeed feed() const {
    MiniFeed f;
    f.route(QStringLiteral("R1"));
    QStringList ids;
    for (size_t i = 0; i < zoneOf.size(); ++i) {
      const QString id = QStringLiteral("S%1").arg(i + 1);
      f.stop(id, QStringLiteral("停留所%1").arg(i + 1), QStringLiteral("Z%1").arg(zoneOf[i]));
      ids << id;
    }
    f.trip(QStringLiteral("R1"), QStringLiteral("T1"), ids);
    f.fareTables();
    std::map<int, bool> fares;
    for (const auto& [pair, yen] : price) {
      if (!fares[yen]) f.fare(QStringLiteral("F%1").arg(yen), yen);
      fares[yen] = true;
      f.rule(QStringLiteral("F%1").arg(yen), QStringLiteral("R1"), QStringLiteral("Z%1").arg(pair.first),
             QStringLiteral("Z%1").arg(pair.second));
    }
    return f;
  }
  // The fare from stop i to stop j (0-based) as the board must hold it.
  int fare(int i, int j) const {
    const auto it = price.find({zoneOf[size_t(i)], zoneOf[size_t(j)]});
    return it == price.end() ? 0 : it->second;
  }
};

// A route of n stops in zones of `perZone` consecutive stops, priced by the zones travelled.
inline ZoneRoute Banded(int stops, int perZone) {
  ZoneRoute z;
  for (int i = 0; i < stops; ++i) z.zoneOf.push_back(i / perZone);
  const int zones = z.zoneOf.back() + 1;
  for (int a = 0; a < zones; ++a)
    for (int b = a; b < zones; ++b) z.price[{a, b}] = 170 + 20 * (b - a);
  return z;
}

// The standard's sample feed as its publisher ships it: a zip with the tables in a folder.
inline QString SampleZip(const QTemporaryDir& tmp) {
  std::vector<ZipEntry> entries{{QStringLiteral("mlit-sample/"), {}}};
  QDirIterator it(QStringLiteral(K31_SOURCE_DIR "/data/gtfs/mlit-sample"), QDir::Files);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) entries.push_back({QStringLiteral("mlit-sample/") + it.fileName(), f.readAll()});
  }
  const QString path = tmp.filePath(QStringLiteral("feed.zip"));
  WriteFile(path, MakeZip(entries));
  return path;
}

}  // namespace gtfstest

// GtfsFeed: reading the tables. A value the import relies on that does not read stops the
// whole feed with a message naming where; a row that only refers to something missing is
// skipped and noted, as published feeds often carry such leftovers.
#include "gtfs/GtfsFeed.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace gtfs {

namespace {

constexpr int kNotesKept = 20;

QString where(const CsvTable& t, int column, const QString& columnName) {
  Q_UNUSED(column);
  return QStringLiteral("%1 %2行目「%3」").arg(t.table()).arg(t.line()).arg(columnName);
}

// The messages are made out of line: the checks run for every field of millions of rows and
// stay small enough to be inlined there.
[[gnu::noinline, gnu::cold]] bool notAnInt(CsvTable& t, int column, const char* name, int lo, int hi) {
  t.fail(column, QStringLiteral("%1 は %2 から %3 までの整数です (「%4」)")
                     .arg(QLatin1String(name)).arg(lo).arg(hi).arg(Utf8(t.field(column))));
  return false;
}

[[gnu::noinline, gnu::cold]] bool emptyId(CsvTable& t, int column, const char* name) {
  t.fail(column, QStringLiteral("%1 が空です").arg(QLatin1String(name)));
  return false;
}

// A small integer field: empty reads as `empty`.
[[gnu::always_inline]] inline bool intField(CsvTable& t, int column, const char* name, int lo, int hi, int empty, int& out) {
  const std::string_view f = t.field(column);
  if (f.empty()) {
    out = empty;
    return true;
  }
  int64_t v = 0;
  if (!ParseInt(f, v) || v < lo || v > hi) return notAnInt(t, column, name, lo, hi);
  out = int(v);
  return true;
}

[[gnu::always_inline]] inline bool idField(CsvTable& t, int column, const char* name, std::string_view& out) {
  out = t.field(column);
  if (out.empty()) return emptyId(t, column, name);
  return true;
}

int intern(IdIndex& map, std::vector<QString>& names, std::string_view id) {
  if (id.empty()) return -1;
  const int index = map.insert(id, int(names.size()));
  if (size_t(index) == names.size()) names.push_back(Utf8(id));
  return index;
}

// Records an id; false (with the table failed) when it is there already.
bool addId(CsvTable& t, int column, IdIndex& map, std::string_view id, int index, std::vector<qint64>& lines) {
  const int stored = map.insert(id, index);
  if (stored != index) {
    t.fail(column, QStringLiteral("「%1」が重複しています (%2行目にもあります)")
                       .arg(Utf8(id), QString::number(lines[size_t(stored)])));
    return false;
  }
  lines.push_back(t.line());
  return true;
}

class Reader {
public:
  Reader(FeedSource& source, const Limits& limits, const Progress& progress)
      : source_(source), limits_(limits) {
    qint64 total = 0;
    for (const char* name : {"agency.txt", "routes.txt", "trips.txt", "stops.txt", "stop_times.txt",
                             "fare_attributes.txt", "fare_rules.txt", "fare_rider_categories.txt",
                             "translations.txt", "calendar.txt", "calendar_dates.txt", "feed_info.txt"}) {
      const QString table = QLatin1String(name);
      if (!source_.has(table)) continue;
      const qint64 s = source_.size(table);
      if (s < 0) {
        total = -1;
        break;
      }
      total += s;
    }
    if (progress)
      budget_.progress = [progress, total](qint64 done) { return progress(done, total); };
  }

  ReadResult run() {
    feed_ = std::make_unique<Feed>();
    feed_->description = source_.description();
    feed_->hasCalendar = source_.has(QStringLiteral("calendar.txt")) || source_.has(QStringLiteral("calendar_dates.txt"));
    feed_->hasFareAttributes = source_.has(QStringLiteral("fare_attributes.txt"));
    feed_->hasFareRules = source_.has(QStringLiteral("fare_rules.txt"));
    const bool ok = table("agency.txt", false, &Reader::agency) &&
                    table("stops.txt", true, &Reader::stops) &&
                    table("routes.txt", true, &Reader::routes) &&
                    table("trips.txt", true, &Reader::trips) &&
                    table("stop_times.txt", true, &Reader::stopTimes) &&
                    table("fare_attributes.txt", false, &Reader::fareAttributes) &&
                    table("fare_rules.txt", false, &Reader::fareRules) &&
                    table("fare_rider_categories.txt", false, &Reader::riderCategories) &&
                    table("translations.txt", false, &Reader::translations) &&
                    table("calendar.txt", false, &Reader::calendar) &&
                    table("calendar_dates.txt", false, &Reader::calendarDates) &&
                    table("feed_info.txt", false, &Reader::feedInfo);
    ReadResult r;
    r.cancelled = budget_.cancelled;
    if (!ok) {
      r.error = error_;
      return r;
    }
    finish();
    r.feed = std::move(feed_);
    return r;
  }

private:
  using Body = bool (Reader::*)(CsvTable&);

  bool table(const char* name, bool required, Body body) {
    const QString tableName = QLatin1String(name);
    if (!source_.has(tableName)) {
      if (!required) return true;
      error_.table = tableName;
      error_.message = QStringLiteral("%1 にこのファイルがありません (GTFS-JP のフィードに必要です)")
                           .arg(source_.description());
      return false;
    }
    QString why;
    std::unique_ptr<ByteStream> in = source_.open(tableName, &why);
    if (!in) {
      error_.table = tableName;
      error_.message = why;
      return false;
    }
    CsvTable t(*in, tableName, limits_, budget_);
    const bool ok = t.readHeader() && (this->*body)(t) && !t.failed();
    if (!ok) {
      error_ = t.error();
      if (error_.ok()) {
        error_.table = tableName;
        error_.message = QStringLiteral("読めません");
      }
    }
    return ok;
  }

  bool agency(CsvTable& t) {
    const int id = t.column("agency_id");
    const int name = t.column("agency_name");
    while (t.next()) feed_->agencies.push_back({t.text(id), t.text(name)});
    return !t.failed();
  }

  bool stops(CsvTable& t) {
    int id, name;
    if (!t.require("stop_id", id) || !t.require("stop_name", name)) return false;
    const int zone = t.column("zone_id");
    const int type = t.column("location_type");
    const int parent = t.column("parent_station");
    std::vector<qint64> lines;
    while (t.next()) {
      std::string_view sid;
      Stop s;
      if (!idField(t, id, "stop_id", sid) || !intField(t, type, "location_type", 0, 4, 0, s.locationType))
        return false;
      if (!addId(t, id, feed_->stopIds, sid, int(feed_->stops.size()), lines)) return false;
      s.id = Utf8(sid);
      s.name = t.text(name);
      s.zone = intern(feed_->zoneIds, feed_->zones, t.field(zone));
      if (s.zone >= 0) s.zoneId = feed_->zones[size_t(s.zone)];
      s.parentId = t.text(parent);
      feed_->stops.push_back(std::move(s));
    }
    stopLines_ = std::move(lines);
    return !t.failed();
  }

  bool routes(CsvTable& t) {
    int id;
    if (!t.require("route_id", id)) return false;
    const int agency = t.column("agency_id");
    const int shortName = t.column("route_short_name");
    const int longName = t.column("route_long_name");
    std::vector<qint64> lines;
    while (t.next()) {
      std::string_view rid;
      if (!idField(t, id, "route_id", rid)) return false;
      if (!addId(t, id, feed_->routeIds, rid, int(feed_->routes.size()), lines)) return false;
      feed_->routes.push_back({Utf8(rid), t.text(agency), t.text(shortName), t.text(longName)});
    }
    return !t.failed();
  }

  bool trips(CsvTable& t) {
    int route, id;
    if (!t.require("route_id", route) || !t.require("trip_id", id)) return false;
    const int headsign = t.column("trip_headsign");
    const int direction = t.column("direction_id");
    const int service = t.column("service_id");
    std::vector<qint64> lines;
    while (t.next()) {
      std::string_view tid, rid;
      Trip trip;
      if (!idField(t, id, "trip_id", tid) || !idField(t, route, "route_id", rid) ||
          !intField(t, direction, "direction_id", 0, 1, -1, trip.direction))
        return false;
      trip.route = feed_->findRoute(rid);
      if (trip.route < 0) {
        feed_->note(QStringLiteral("%1: routes.txt にない系統「%2」の便なので使いません")
                        .arg(where(t, route, QStringLiteral("route_id")), Utf8(rid)));
        continue;
      }
      if (!addId(t, id, feed_->tripIds, tid, int(feed_->trips.size()), lines)) return false;
      trip.id = Utf8(tid);
      trip.service = serviceIndex(t.field(service));
      trip.headsign = t.text(headsign);
      trip.line = t.line();
      feed_->trips.push_back(std::move(trip));
    }
    return !t.failed();
  }

  bool stopTimes(CsvTable& t) {
    int trip, stop, sequence;
    if (!t.require("trip_id", trip) || !t.require("stop_id", stop) || !t.require("stop_sequence", sequence))
      return false;
    const int pickup = t.column("pickup_type");
    const int dropOff = t.column("drop_off_type");
    const int arrival = t.column("arrival_time");
    const int departure = t.column("departure_time");
    const int stopHeadsign = t.column("stop_headsign");
    // Rows of one trip come together in every feed seen: remember the last trip's index.
    std::string lastTripId;
    int lastTrip = -1;
    bool lastKnown = false;
    while (t.next()) {
      std::string_view tid, sid;
      if (!idField(t, trip, "trip_id", tid) || !idField(t, stop, "stop_id", sid)) return false;
      int64_t seq = 0;
      if (!ParseInt(t.field(sequence), seq) || seq < 0 || seq > std::numeric_limits<int32_t>::max()) {
        t.fail(sequence, QStringLiteral("stop_sequence は 0 以上の整数です (「%1」)").arg(Utf8(t.field(sequence))));
        return false;
      }
      int p = 0, d = 0;
      if (!intField(t, pickup, "pickup_type", 0, 3, 0, p) || !intField(t, dropOff, "drop_off_type", 0, 3, 0, d))
        return false;
      if (!lastKnown || !SameBytes(tid, lastTripId)) {
        // Trips of a feed mostly call at as many stops as the one before: room for that many
        // spares the copies of a growing list.
        const size_t previousCalls = lastTrip >= 0 ? feed_->trips[size_t(lastTrip)].times.size() : 0;
        lastTripId.assign(tid);
        lastTrip = feed_->findTrip(tid);
        if (lastTrip >= 0 && feed_->trips[size_t(lastTrip)].times.empty())
          feed_->trips[size_t(lastTrip)].times.reserve(previousCalls);
        lastKnown = true;
        if (lastTrip < 0)
          feed_->note(QStringLiteral("%1: trips.txt にない便「%2」の行なので使いません")
                          .arg(where(t, trip, QStringLiteral("trip_id")), Utf8(tid)));
      }
      if (lastTrip < 0) continue;
      Trip& tr = feed_->trips[size_t(lastTrip)];
      const int s = feed_->findStop(sid);
      if (s < 0) {
        if (tr.defect.isEmpty())
          tr.defect = QStringLiteral("%1: stops.txt にない停留所「%2」を通ります")
                          .arg(where(t, stop, QStringLiteral("stop_id")), Utf8(sid));
        continue;
      }
      StopTime st{s, int32_t(seq), int8_t(p), int8_t(d), int32_t(std::min<qint64>(t.line(), INT32_MAX))};
      // Times only tell trips apart in the listing and fill the timetable: one that does not
      // read is left out with a note rather than costing the whole feed.
      for (const auto& [column, into, name] : {std::tuple{arrival, &st.arrival, "arrival_time"},
                                               std::tuple{departure, &st.departure, "departure_time"}}) {
        const std::string_view f = t.field(column);
        if (!f.empty() && !ParseTime(f, *into))
          feed_->note(QStringLiteral("%1: 時刻「%2」が読めないので使いません")
                          .arg(where(t, column, QLatin1String(name)), Utf8(f)));
      }
      const std::string_view hs = t.field(stopHeadsign);
      if (!hs.empty()) st.headsign = intern(feed_->headsignIds, feed_->stopHeadsigns, hs);
      tr.times.push_back(st);
    }
    return !t.failed();
  }

  bool fareAttributes(CsvTable& t) {
    int id, price;
    if (!t.require("fare_id", id) || !t.require("price", price)) return false;
    const int currency = t.column("currency_type");
    const int payment = t.column("payment_method");
    const int agency = t.column("agency_id");
    std::vector<qint64> lines;
    while (t.next()) {
      std::string_view fid;
      Fare f;
      if (!idField(t, id, "fare_id", fid)) return false;
      if (!ParseWholeAmount(t.field(price), f.price)) {
        t.fail(price, QStringLiteral("運賃は 0 以上の整数です (「%1」)").arg(Utf8(t.field(price))));
        return false;
      }
      if (!intField(t, payment, "payment_method", 0, 1, 0, f.paymentMethod)) return false;
      if (!addId(t, id, feed_->fareIds, fid, int(feed_->fares.size()), lines)) return false;
      f.id = Utf8(fid);
      f.currency = t.text(currency);
      f.agencyId = t.text(agency);
      f.line = t.line();
      feed_->fares.push_back(std::move(f));
    }
    return !t.failed();
  }

  bool fareRules(CsvTable& t) {
    int id;
    if (!t.require("fare_id", id)) return false;
    const int route = t.column("route_id");
    const int origin = t.column("origin_id");
    const int destination = t.column("destination_id");
    const int contains = t.column("contains_id");
    while (t.next()) {
      std::string_view fid;
      if (!idField(t, id, "fare_id", fid)) return false;
      FareRule r;
      r.fare = feed_->findFare(fid);
      if (r.fare < 0) {
        feed_->note(QStringLiteral("%1: fare_attributes.txt にない運賃「%2」なので使いません")
                        .arg(where(t, id, QStringLiteral("fare_id")), Utf8(fid)));
        continue;
      }
      const std::string_view rid = t.field(route);
      if (!rid.empty()) {
        r.route = feed_->findRoute(rid);
        if (r.route < 0) {
          feed_->note(QStringLiteral("%1: routes.txt にない系統「%2」の運賃なので使いません")
                          .arg(where(t, route, QStringLiteral("route_id")), Utf8(rid)));
          continue;
        }
      }
      r.origin = intern(feed_->zoneIds, feed_->zones, t.field(origin));
      r.destination = intern(feed_->zoneIds, feed_->zones, t.field(destination));
      r.hasContains = !t.field(contains).empty();
      r.line = t.line();
      feed_->fareRules.push_back(r);
    }
    return !t.failed();
  }

  bool riderCategories(CsvTable& t) {
    int id, category, price;
    if (!t.require("fare_id", id) || !t.require("rider_category_id", category) || !t.require("price", price))
      return false;
    while (t.next()) {
      std::string_view fid;
      if (!idField(t, id, "fare_id", fid)) return false;
      RiderFare rf;
      if (!ParseWholeAmount(t.field(price), rf.price)) {
        t.fail(price, QStringLiteral("運賃は 0 以上の整数です (「%1」)").arg(Utf8(t.field(price))));
        return false;
      }
      const int f = feed_->findFare(fid);
      if (f < 0) {
        feed_->note(QStringLiteral("%1: fare_attributes.txt にない運賃「%2」なので使いません")
                        .arg(where(t, id, QStringLiteral("fare_id")), Utf8(fid)));
        continue;
      }
      rf.category = t.text(category);
      feed_->fares[size_t(f)].riderFares.push_back(rf);
      feed_->hasRiderCategories = true;
    }
    return !t.failed();
  }

  // Two layouts exist: GTFS-JP's first (trans_id = the Japanese text, lang, translation) and
  // today's GTFS one (table_name, field_name, language, translation, record_id, field_value).
  bool translations(CsvTable& t) {
    const int transId = t.column("trans_id");
    const int lang = t.column("lang");
    const int language = t.column("language");
    const int translation = t.column("translation");
    const int tableName = t.column("table_name");
    const int fieldName = t.column("field_name");
    const int recordId = t.column("record_id");
    const int fieldValue = t.column("field_value");
    if (translation < 0) return true;  // nothing to take from it
    auto isKana = [](std::string_view code) {
      return code.size() == 7 && (code[0] | 0x20) == 'j' && (code[1] | 0x20) == 'a' && code[2] == '-' &&
             (code[3] | 0x20) == 'h' && (code[4] | 0x20) == 'r' && (code[5] | 0x20) == 'k' &&
             (code[6] | 0x20) == 't';
    };
    while (t.next()) {
      if (!isKana(t.field(language >= 0 ? language : lang))) continue;
      const QString reading = t.text(translation).trimmed();
      if (reading.isEmpty()) continue;
      if (transId >= 0 && language < 0) {
        addText(t.text(transId), reading);
        continue;
      }
      const std::string_view table = t.field(tableName);
      const std::string_view field = t.field(fieldName);
      if (table == "stops" && (field.empty() || field == "stop_name") && !t.field(recordId).empty()) {
        feed_->readingByStopId.insert(t.text(recordId), reading);
      } else if (table == "trips" && field == "trip_headsign" && !t.field(recordId).empty()) {
        feed_->readingByTripId.insert(t.text(recordId), reading);
      } else if (!t.field(fieldValue).empty()) {
        addText(t.text(fieldValue), reading);
      }
    }
    return !t.failed();
  }

  int serviceIndex(std::string_view id) {
    if (id.empty()) return -1;
    const int index = feed_->serviceIds.insert(id, int(feed_->services.size()));
    if (size_t(index) == feed_->services.size()) {
      Service s;
      s.id = Utf8(id);
      feed_->services.push_back(std::move(s));
    }
    return index;
  }

  bool date(CsvTable& t, int column, const char* name, QDate& out) {
    out = ParseDate(t.field(column));
    if (out.isValid()) return true;
    feed_->note(QStringLiteral("%1: 日付「%2」が読めないので行を使いません")
                    .arg(where(t, column, QLatin1String(name)), Utf8(t.field(column))));
    return false;
  }

  bool calendar(CsvTable& t) {
    int id, start, end;
    if (!t.require("service_id", id) || !t.require("start_date", start) || !t.require("end_date", end)) return false;
    static const char* const kDays[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    int days[7];
    for (int d = 0; d < 7; ++d) days[d] = t.column(kDays[d]);
    while (t.next()) {
      std::string_view sid;
      if (!idField(t, id, "service_id", sid)) return false;
      Service s;
      if (!date(t, start, "start_date", s.start) || !date(t, end, "end_date", s.end)) continue;
      for (int d = 0; d < 7; ++d) {
        int on = 0;
        if (!intField(t, days[d], kDays[d], 0, 1, 0, on)) return false;
        if (on) s.weekdays |= uint8_t(1u << d);
      }
      Service& kept = feed_->services[size_t(serviceIndex(sid))];
      kept.inCalendar = true;
      kept.weekdays = s.weekdays;
      kept.start = s.start;
      kept.end = s.end;
    }
    return !t.failed();
  }

  bool calendarDates(CsvTable& t) {
    int id, when, type;
    if (!t.require("service_id", id) || !t.require("date", when) || !t.require("exception_type", type)) return false;
    while (t.next()) {
      std::string_view sid;
      int exception = 0;
      if (!idField(t, id, "service_id", sid) || !intField(t, type, "exception_type", 1, 2, 0, exception)) return false;
      QDate d;
      if (exception == 0 || !date(t, when, "date", d)) continue;
      Service& s = feed_->services[size_t(serviceIndex(sid))];
      (exception == 1 ? s.added : s.removed).push_back(d);
    }
    return !t.failed();
  }

  bool feedInfo(CsvTable& t) {
    const int publisher = t.column("feed_publisher_name");
    const int version = t.column("feed_version");
    const int start = t.column("feed_start_date");
    const int end = t.column("feed_end_date");
    if (!t.next()) return !t.failed();
    FeedInfo& info = feed_->info;
    info.present = true;
    info.publisher = t.text(publisher);
    info.version = t.text(version);
    info.start = ParseDate(t.field(start));
    info.end = ParseDate(t.field(end));
    return !t.failed();
  }

  void addText(const QString& text, const QString& reading) {
    if (text.isEmpty()) return;
    feed_->readingByText.insert(text, reading);
    feed_->longestReadingText = std::max(feed_->longestReadingText, int(text.size()));
  }

  void finish() {
    Feed& f = *feed_;
    f.routeRules.assign(f.routes.size(), {});
    for (size_t i = 0; i < f.fareRules.size(); ++i) {
      const int route = f.fareRules[i].route;
      (route >= 0 ? f.routeRules[size_t(route)] : f.sharedRules).push_back(int32_t(i));
    }
    for (Stop& s : f.stops) {
      if (s.parentId.isEmpty()) continue;
      s.parent = f.findStop(std::string_view(s.parentId.toUtf8().constData()));
      if (s.parent < 0)
        f.note(QStringLiteral("stops.txt: 停留所「%1」の親 (parent_station)「%2」がありません").arg(s.id, s.parentId));
    }
    for (Service& s : f.services) {
      std::sort(s.added.begin(), s.added.end());
      std::sort(s.removed.begin(), s.removed.end());
    }
    for (Trip& tr : f.trips) {
      // Feeds list a trip's calls in order: the sort (and its buffer) is for the few that do not.
      const auto bySequence = [](const StopTime& a, const StopTime& b) { return a.sequence < b.sequence; };
      if (!std::is_sorted(tr.times.begin(), tr.times.end(), bySequence))
        std::stable_sort(tr.times.begin(), tr.times.end(), bySequence);
      for (size_t i = 1; i < tr.times.size() && tr.defect.isEmpty(); ++i)
        if (tr.times[i].sequence == tr.times[i - 1].sequence)
          tr.defect = QStringLiteral("stop_times.txt %1行目「stop_sequence」: 便「%2」の %3 が %4行目と重複しています")
                          .arg(QString::number(tr.times[i].line), tr.id, QString::number(tr.times[i].sequence),
                               QString::number(tr.times[i - 1].line));
    }
  }

  FeedSource& source_;
  Limits limits_;
  ReadBudget budget_;
  std::unique_ptr<Feed> feed_;
  TableError error_;
  std::vector<qint64> stopLines_;
};

}  // namespace

int IdIndex::insert(std::string_view id, int value) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const uint64_t h = hash(id);
  for (size_t i = size_t(h) & mask_;; i = (i + 1) & mask_) {
    Slot& s = slots_[i];
    if (s.value < 0) {
      s = {h, uint64_t(arena_.size()), uint32_t(id.size()), value};
      if (!id.empty()) arena_.append(id.data(), id.size());
      ++count_;
      return value;
    }
    if (s.hash == h && same(s, id)) return s.value;
  }
}

void IdIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(std::max<size_t>(16, old.size() * 2), Slot{});
  mask_ = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.value < 0) continue;
    size_t i = size_t(s.hash) & mask_;
    while (slots_[i].value >= 0) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

int Feed::findTrip(const QString& id) const {
  const QByteArray u = id.toUtf8();
  return findTrip(std::string_view(u.constData(), size_t(u.size())));
}

void Feed::note(const QString& text) {
  if (notes.size() < kNotesKept) notes << text;
  else ++moreNotes;
}

QString Feed::Reading(int stop, const QString& name) const {
  if (stop >= 0 && size_t(stop) < stops.size()) {
    const auto it = readingByStopId.constFind(stops[size_t(stop)].id);
    if (it != readingByStopId.constEnd()) return *it;
  }
  const auto whole = readingByText.constFind(name);
  if (whole != readingByText.constEnd()) return *whole;
  if (readingByText.isEmpty()) return QString();
  // The longest part with a reading at each place, the rest of the name as it is.
  QString out;
  bool any = false;
  int i = 0;
  const int n = int(name.size());
  while (i < n) {
    int taken = 0;
    for (int len = std::min(longestReadingText, n - i); len >= 1; --len) {
      const auto it = readingByText.constFind(name.mid(i, len));
      if (it != readingByText.constEnd()) {
        out += *it;
        taken = len;
        any = true;
        break;
      }
    }
    if (taken == 0) {
      out += name[i];
      taken = 1;
    }
    i += taken;
  }
  return any ? out : QString();
}

bool Service::runsOn(const QDate& date) const {
  if (std::binary_search(removed.begin(), removed.end(), date)) return false;
  if (std::binary_search(added.begin(), added.end(), date)) return true;
  return inCalendar && date >= start && date <= end && (weekdays & (1u << (date.dayOfWeek() - 1)));
}

bool Feed::Runs(const Trip& trip, const QDate& date) const {
  if (!hasCalendar) return true;
  return trip.service >= 0 && services[size_t(trip.service)].runsOn(date);
}

QDate Feed::EndDate() const {
  if (info.end.isValid()) return info.end;
  QDate last;
  for (const Service& s : services) {
    if (s.inCalendar && (!last.isValid() || s.end > last)) last = s.end;
    if (!s.added.empty() && (!last.isValid() || s.added.back() > last)) last = s.added.back();
  }
  return last;
}

bool ParseTime(std::string_view text, int32_t& seconds) {
  // H:MM:SS or HH:MM:SS and nothing else, so the colons stand at fixed places from the end.
  const size_t n = text.size();
  if (n != 7 && n != 8) return false;
  const char* c = text.data();
  auto digit = [](char ch) { return unsigned(uint8_t(ch)) - '0'; };
  if (c[n - 6] != ':' || c[n - 3] != ':') return false;
  const unsigned h1 = digit(c[0]), h0 = n == 8 ? digit(c[1]) : 0;
  const unsigned m1 = digit(c[n - 5]), m0 = digit(c[n - 4]), s1 = digit(c[n - 2]), s0 = digit(c[n - 1]);
  if (h1 > 9 || h0 > 9 || m1 > 5 || m0 > 9 || s1 > 5 || s0 > 9) return false;
  const unsigned hours = n == 8 ? h1 * 10 + h0 : h1;
  seconds = int32_t(hours * 3600 + (m1 * 10 + m0) * 60 + s1 * 10 + s0);
  return true;
}

QString FormatTime(int32_t seconds) {
  if (seconds < 0) return QString();
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QDate ParseDate(std::string_view text) {
  if (text.size() != 8) return QDate();
  int v[3] = {0, 0, 0};
  for (size_t i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return QDate();
    int& into = v[i < 4 ? 0 : i < 6 ? 1 : 2];
    into = into * 10 + (text[i] - '0');
  }
  return QDate(v[0], v[1], v[2]);
}

QString ReadResult::message() const {
  if (cancelled) return QStringLiteral("取り込みを中止しました");
  return Describe(error);
}

ReadResult ReadFeed(FeedSource& source, const Limits& limits, const Progress& progress) {
  return Reader(source, limits, progress).run();
}

ReadResult ReadFeedAt(const QString& path, const Limits& limits, const Progress& progress) {
  OpenedSource opened = OpenFeed(path, limits);
  if (!opened.source) {
    ReadResult r;
    r.error.message = opened.error;
    return r;
  }
  return ReadFeed(*opened.source, limits, progress);
}

}  // namespace gtfs

// GtfsFeed: reading the tables. A value the import relies on that does not read stops the
// whole feed with a message naming where; a row that only refers to something missing is
// skipped and noted, as published feeds often carry such leftovers.
#include "gtfs/GtfsFeed.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <deque>
#include <future>
#include <limits>
#include <thread>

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

// The last id looked up and what it gave, for tables whose rows repeat an id row after row.
struct LastLookup {
  std::string id;
  int value = -1;
  bool any = false;

  template <class Look>
  [[gnu::always_inline]] int get(std::string_view key, Look&& look) {
    if (any && SameBytes(key, id)) return value;
    value = look(key);
    id.assign(key);
    any = true;
    return value;
  }
};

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
    if (body == &Reader::stopTimes) return stopTimesInPieces(*in, tableName);
    CsvTable t(*in, tableName, limits_, budget_);
    return ended(t, t.readHeader() && (this->*body)(t));
  }

  bool ended(const CsvTable& t, bool read) {
    const bool ok = read && !t.failed();
    if (!ok) {
      error_ = t.error();
      if (error_.ok()) {
        error_.table = t.table();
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

  // ---- stop_times.txt ----------------------------------------------------------------------
  // Most of a feed's bytes are here. The table is read in pieces, each cut after a line end;
  // other threads split the pieces into calls while the next piece is read, and the calls join
  // their trips here in the file's order, so notes, defects and numbering come out as a read
  // from top to bottom gives them. A cut that fell inside a quoted field, or anything else
  // that goes wrong in a piece, is read again from that piece's start in order, which then
  // also words the error exactly as a plain read would.

  struct TimeColumns {
    int trip = -1, stop = -1, sequence = -1, pickup = -1, dropOff = -1, arrival = -1, departure = -1, headsign = -1;
  };

  // One record of the table as read, before it joins its trip. Texts the join may need (an
  // id it reports, a time that did not read, a headsign) follow one another in a piece's
  // text bytes, each after its length, as the flags say.
  enum : uint8_t { kNewRun = 1, kTripText = 2, kStopText = 4, kArrivalText = 8, kDepartureText = 16, kHeadsignText = 32 };
  struct Call {
    qint64 line = 0;  // in its piece
    int32_t trip = -1;  // read where a new run of one trip's rows begins
    int32_t stop = -1;
    int32_t sequence = 0;
    int32_t arrival = kNoTime;
    int32_t departure = kNoTime;
    int8_t pickup = 0;
    int8_t dropOff = 0;
    uint8_t flags = 0;
  };

  // The trip of the rows just read: rows of one trip come together in every feed seen.
  struct Run {
    std::string id;
    bool any = false;
  };

  struct Mark {
    qint64 line;   // in its piece
    uint32_t at;   // the calls before it
    int32_t trip;  // a new run's
    uint32_t text; // where its text is kept
    uint8_t kind;  // kNewRun, kStopText, kArrivalText, kDepartureText or kHeadsignText
  };

  struct Piece {
    QByteArray bytes;    // whole records from `from` on, from a record's start
    qsizetype from = 0;  // the table's heading before them, in the first piece
    std::vector<StopTime> times;
    std::vector<Mark> marks;
    std::string texts;
    std::string firstTrip, lastTrip;
    qint64 lines = 0, records = 0;
    bool ok = false;  // read to its end without a fault
    std::future<void> done;
  };

  static void keepText(std::string& texts, std::string_view s) {
    const uint32_t n = uint32_t(s.size());
    texts.append(reinterpret_cast<const char*>(&n), sizeof n);
    texts.append(s.data(), s.size());
  }
  static std::string_view takeText(const std::string& texts, size_t& at) {
    uint32_t n = 0;
    std::memcpy(&n, texts.data() + at, sizeof n);
    const std::string_view s(texts.data() + at + sizeof n, n);
    at += sizeof n + n;
    return s;
  }

  bool timeColumns(CsvTable& t, TimeColumns& c) {
    if (!t.require("trip_id", c.trip) || !t.require("stop_id", c.stop) || !t.require("stop_sequence", c.sequence))
      return false;
    c.pickup = t.column("pickup_type");
    c.dropOff = t.column("drop_off_type");
    c.arrival = t.column("arrival_time");
    c.departure = t.column("departure_time");
    c.headsign = t.column("stop_headsign");
    return true;
  }

  // The current record as a call. Only reads the feed (its trips and stops), so pieces may be
  // read on several threads; false with the table failed where a value does not read.
  bool readCall(CsvTable& t, const TimeColumns& c, Run& run, Call& call, std::string& texts) const {
    std::string_view tid, sid;
    if (!idField(t, c.trip, "trip_id", tid) || !idField(t, c.stop, "stop_id", sid)) return false;
    int64_t seq = 0;
    if (!ParseInt(t.field(c.sequence), seq) || seq < 0 || seq > std::numeric_limits<int32_t>::max()) {
      t.fail(c.sequence, QStringLiteral("stop_sequence は 0 以上の整数です (「%1」)").arg(Utf8(t.field(c.sequence))));
      return false;
    }
    int p = 0, d = 0;
    if (!intField(t, c.pickup, "pickup_type", 0, 3, 0, p) || !intField(t, c.dropOff, "drop_off_type", 0, 3, 0, d))
      return false;
    call.line = t.line();
    call.sequence = int32_t(seq);
    call.pickup = int8_t(p);
    call.dropOff = int8_t(d);
    call.flags = 0;
    call.arrival = call.departure = kNoTime;
    if (!run.any || !SameBytes(tid, run.id)) {
      run.id.assign(tid);
      run.any = true;
      call.flags |= kNewRun;
      call.trip = feed_->findTrip(tid);
      if (call.trip < 0) {
        call.flags |= kTripText;
        keepText(texts, tid);
      }
    }
    call.stop = feed_->findStop(sid);
    if (call.stop < 0) {
      call.flags |= kStopText;
      keepText(texts, sid);
      return true;
    }
    // Times only tell trips apart in the listing and fill the timetable: one that does not
    // read is left out with a note rather than costing the whole feed.
    const std::string_view arrival = t.field(c.arrival);
    if (!arrival.empty() && !ParseTime(arrival, call.arrival)) {
      call.flags |= kArrivalText;
      keepText(texts, arrival);
    }
    const std::string_view departure = t.field(c.departure);
    if (!departure.empty() && !ParseTime(departure, call.departure)) {
      call.flags |= kDepartureText;
      keepText(texts, departure);
    }
    const std::string_view hs = t.field(c.headsign);
    if (!hs.empty()) {
      call.flags |= kHeadsignText;
      keepText(texts, hs);
    }
    return true;
  }

  static QString whereInTimes(qint64 line, const char* column) {
    return QStringLiteral("stop_times.txt %1行目「%2」").arg(line).arg(QLatin1String(column));
  }

  // A new run of rows: the trip they belong to, or a note that there is none.
  void startRun(int32_t trip, qint64 line, std::string_view tripText) {
    std::vector<Trip>& trips = feed_->trips;
    // Trips of a feed mostly call at as many stops as the one before: room for that many
    // spares the copies of a growing list.
    const size_t previousCalls = lastTrip_ >= 0 ? trips[size_t(lastTrip_)].times.size() : 0;
    lastTrip_ = trip;
    if (lastTrip_ >= 0 && trips[size_t(lastTrip_)].times.empty()) trips[size_t(lastTrip_)].times.reserve(previousCalls);
    if (lastTrip_ < 0)
      feed_->note(QStringLiteral("%1: trips.txt にない便「%2」の行なので使いません").arg(whereInTimes(line, "trip_id"), Utf8(tripText)));
  }
  void missingStop(qint64 line, std::string_view stopText) {
    Trip& tr = feed_->trips[size_t(lastTrip_)];
    if (tr.defect.isEmpty())
      tr.defect = QStringLiteral("%1: stops.txt にない停留所「%2」を通ります").arg(whereInTimes(line, "stop_id"), Utf8(stopText));
  }
  // Times only tell trips apart in the listing and fill the timetable: one that does not
  // read is left out with a note rather than costing the whole feed.
  void unreadTime(qint64 line, const char* column, std::string_view text) {
    feed_->note(QStringLiteral("%1: 時刻「%2」が読めないので使いません").arg(whereInTimes(line, column), Utf8(text)));
  }

  // A call joins its trip, on the table's line `line`.
  void joinCall(const Call& c, bool newRun, qint64 line, const std::string& texts, size_t& at) {
    const std::string_view tripText = (c.flags & kTripText) ? takeText(texts, at) : std::string_view();
    const std::string_view stopText = (c.flags & kStopText) ? takeText(texts, at) : std::string_view();
    const std::string_view arrivalText = (c.flags & kArrivalText) ? takeText(texts, at) : std::string_view();
    const std::string_view departureText = (c.flags & kDepartureText) ? takeText(texts, at) : std::string_view();
    const std::string_view headsign = (c.flags & kHeadsignText) ? takeText(texts, at) : std::string_view();
    if (newRun) startRun(c.trip, line, tripText);
    if (lastTrip_ < 0) return;
    if (c.stop < 0) return missingStop(line, stopText);
    StopTime st{c.stop, c.sequence, c.pickup, c.dropOff, int32_t(std::min<qint64>(line, INT32_MAX))};
    st.arrival = c.arrival;
    st.departure = c.departure;
    if (c.flags & kArrivalText) unreadTime(line, "arrival_time", arrivalText);
    if (c.flags & kDepartureText) unreadTime(line, "departure_time", departureText);
    if (c.flags & kHeadsignText) st.headsign = intern(feed_->headsignIds, feed_->stopHeadsigns, headsign);
    feed_->trips[size_t(lastTrip_)].times.push_back(st);
  }

  // The rest of the table, record by record, each call joining its trip as it is read.
  bool callsInOrder(CsvTable& t, const TimeColumns& c) {
    std::string texts;
    Call call;
    while (t.next()) {
      texts.clear();
      if (!readCall(t, c, run_, call, texts)) return false;
      size_t at = 0;
      joinCall(call, call.flags & kNewRun, t.line(), texts, at);
    }
    return !t.failed();
  }

  bool stopTimes(CsvTable& t) {
    TimeColumns c;
    return timeColumns(t, c) && callsInOrder(t, c);
  }

  // A piece's calls as its trips will hold them (lines counted in the piece), and marks where
  // the join has more to do than append them: a new run of rows, a stop that is not there, a
  // time that did not read, a headsign.
  void readPiece(Piece& p, const TimeColumns& c, const QString& name) const {
    CsvTable t(QByteArrayView(p.bytes).sliced(p.from), name, limits_, TablePlace{1, 0, false});
    Run run;
    Call call;
    p.times.clear();
    p.marks.clear();
    p.texts.clear();
    p.ok = false;
    p.times.reserve(size_t(p.bytes.size()) / 32);
    bool known = false;  // the run's trip is in trips.txt
    while (t.next()) {
      const size_t before = p.texts.size();
      if (!readCall(t, c, run, call, p.texts)) return;
      size_t at = before;
      const uint32_t here = uint32_t(p.times.size());
      auto mark = [&](uint8_t kind) {
        Mark m{call.line, here, call.trip, uint32_t(at), kind};
        takeText(p.texts, at);
        p.marks.push_back(m);
      };
      if (call.flags & kNewRun) {
        if (p.marks.empty() && p.times.empty()) p.firstTrip = run.id;
        known = call.trip >= 0;
        p.marks.push_back(Mark{call.line, here, call.trip, uint32_t(at), kNewRun});
        if (call.flags & kTripText) takeText(p.texts, at);
      }
      if (!known) continue;
      if (call.flags & kStopText) {
        mark(kStopText);
        continue;
      }
      if (call.flags & kArrivalText) mark(kArrivalText);
      if (call.flags & kDepartureText) mark(kDepartureText);
      if (call.flags & kHeadsignText) mark(kHeadsignText);
      p.times.push_back(StopTime{call.stop, call.sequence, call.pickup, call.dropOff,
                                 int32_t(std::min<qint64>(call.line, INT32_MAX)), call.arrival, call.departure, -1});
    }
    if (t.failed()) return;
    p.lastTrip = run.id;
    p.lines = t.nextLine() - 1;
    p.records = t.rows();
    p.ok = true;
  }

  // A piece read without a fault joins the trips; false leaves it to be read again in order.
  bool joinPiece(Piece& p, qint64& line, qint64& records) {
    p.done.get();
    if (!p.ok || records + p.records > limits_.maxRows + 1) return false;
    const qint64 offset = line - 1;
    size_t done = 0;  // calls appended
    auto append = [&](size_t upto) {
      if (upto <= done) return;
      if (lastTrip_ >= 0) {
        std::vector<StopTime>& to = feed_->trips[size_t(lastTrip_)].times;
        const size_t first = to.size();
        to.insert(to.end(), p.times.begin() + qsizetype(done), p.times.begin() + qsizetype(upto));
        for (size_t i = first; i < to.size(); ++i) to[i].line = int32_t(std::min<qint64>(offset + to[i].line, INT32_MAX));
      }
      done = upto;
    };
    for (size_t i = 0; i < p.marks.size(); ++i) {
      const Mark& m = p.marks[i];
      append(m.at);
      const qint64 at = offset + m.line;
      size_t textAt = m.text;
      switch (m.kind) {
        case kNewRun:
          // The first rows may go on with the trip the last piece ended in.
          if (i == 0 && run_.any && SameBytes(p.firstTrip, run_.id)) break;
          startRun(m.trip, at, m.trip < 0 ? takeText(p.texts, textAt) : std::string_view());
          break;
        case kStopText:
          if (lastTrip_ >= 0) missingStop(at, takeText(p.texts, textAt));
          break;
        case kArrivalText:
        case kDepartureText:
          if (lastTrip_ >= 0)
            unreadTime(at, m.kind == kArrivalText ? "arrival_time" : "departure_time", takeText(p.texts, textAt));
          break;
        case kHeadsignText:
          if (lastTrip_ >= 0) p.times[m.at].headsign = intern(feed_->headsignIds, feed_->stopHeadsigns, takeText(p.texts, textAt));
          break;
      }
    }
    append(p.times.size());
    if (!p.marks.empty() || !p.times.empty()) {
      run_.id = p.lastTrip;
      run_.any = true;
    }
    line += p.lines;
    records += p.records;
    return true;
  }

  // Bytes already read, then the rest of the table's stream (or the fault that stopped it).
  class Replay : public ByteSource {
  public:
    // Each part from its offset on.
    Replay(std::vector<std::pair<QByteArray, qsizetype>> parts, TableStream* rest, bool broken)
        : parts_(std::move(parts)), rest_(rest), broken_(broken) {
      if (!parts_.empty()) at_ = parts_[0].second;
    }
    qint64 read(char* buf, qint64 max) override {
      while (part_ < parts_.size()) {
        const QByteArray& b = parts_[part_].first;
        const qint64 n = std::min<qint64>(max, b.size() - at_);
        if (n > 0) {
          std::memcpy(buf, b.constData() + at_, size_t(n));
          at_ += n;
          return n;
        }
        if (++part_ < parts_.size()) at_ = parts_[part_].second;
      }
      if (broken_) return -1;
      return rest_ ? rest_->read(buf, max) : 0;
    }
    QString errorString() const override { return rest_ ? rest_->errorString() : QString(); }

  private:
    std::vector<std::pair<QByteArray, qsizetype>> parts_;
    size_t part_ = 0;
    qint64 at_ = 0;
    TableStream* rest_;
    bool broken_;
  };

  bool stopTimesInPieces(ByteStream& in, const QString& name) {
    constexpr qsizetype kRead = qsizetype(1) << 20;
    TableStream counted(in, limits_, budget_);
    const qsizetype pieceBytes = std::max(limits_.pieceBytes, 1);
    const qsizetype room = pieceBytes + kRead;
    QByteArray buf;  // read and not yet handed to a piece
    bool eof = false, broken = false;
    buf.reserve(room);
    auto fill = [&](qsizetype want) {
      while (!eof && !broken && buf.size() < want) {
        const qsizetype old = buf.size();
        buf.resize(old + kRead);
        const qint64 n = counted.read(buf.data() + old, kRead);
        buf.resize(old + qsizetype(std::max<qint64>(n, 0)));
        if (n < 0) broken = true;
        else if (n == 0) eof = true;
      }
    };
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 5) - 1;
    std::deque<std::unique_ptr<Piece>> pieces;  // handed out, not yet joined
    TimeColumns c;
    std::vector<std::string> header;
    bool headed = false;
    qint64 line = 1, records = 0;  // where the first piece not joined starts
    bool inOrder = false;          // a piece did not read: the rest goes record by record
    qsizetype from = 0;            // the heading's bytes, before the first piece
    std::vector<std::unique_ptr<Piece>> spare;
    while (!inOrder) {
      fill(pieceBytes);
      if (broken) break;
      // The piece ends after the last line end within its size, or after the first beyond it
      // when a line is longer (read on to it, up to the record bound).
      qsizetype cut = buf.size();
      if (!eof || buf.size() > pieceBytes) {
        cut = buf.lastIndexOf('\n', std::min(pieceBytes, buf.size()) - 1) + 1;
        qsizetype looked = pieceBytes;
        while (cut == 0) {
          const qsizetype at = buf.indexOf('\n', looked);
          if (at >= 0) {
            cut = at + 1;
            break;
          }
          looked = buf.size();
          if (eof || broken || buf.size() > pieceBytes + limits_.maxRecordBytes) break;
          fill(buf.size() + kRead);
        }
        if (cut == 0 && eof) cut = buf.size();
      }
      if (broken || cut == 0) break;  // faults, in order
      const bool last = eof && cut == buf.size();
      if (!headed && last) break;      // a table of one piece, in order
      if (!headed) {
        CsvTable h(QByteArrayView(buf.constData(), cut), name, limits_, TablePlace{});
        if (!h.readHeader()) break;
        if (!timeColumns(h, c)) return ended(h, false);
        header = h.header();
        line = h.nextLine();
        records = h.rows();
        from = qsizetype(h.consumed());
        headed = true;
      }
      // Pieces joined are used again, with their room: fresh megabytes would cost a page
      // fault each few kilobytes.
      std::unique_ptr<Piece> piece;
      if (spare.empty()) {
        piece = std::make_unique<Piece>();
      } else {
        piece = std::move(spare.back());
        spare.pop_back();
      }
      piece->from = from;
      from = 0;
      QByteArray& next = piece->bytes;  // becomes the buffer, with what follows the cut
      next.resize(0);
      next.reserve(std::max(room, buf.size() - cut));
      next.append(buf.constData() + cut, buf.size() - cut);
      buf.truncate(cut);
      std::swap(piece->bytes, buf);
      Piece* p = piece.get();
      p->done = std::async(std::launch::async, [this, p, &c, &name] { readPiece(*p, c, name); });
      pieces.push_back(std::move(piece));
      while (!pieces.empty() && (pieces.size() > threads || last)) {
        if (!joinPiece(*pieces.front(), line, records)) {
          inOrder = true;
          break;
        }
        spare.push_back(std::move(pieces.front()));
        pieces.pop_front();
      }
      if (last && pieces.empty()) return true;
    }
    // Whatever is left, from the first piece not joined, record by record.
    while (!inOrder && !pieces.empty() && joinPiece(*pieces.front(), line, records)) pieces.pop_front();
    std::vector<std::pair<QByteArray, qsizetype>> parts;
    for (const auto& p : pieces) {
      if (p->done.valid()) p->done.wait();
      parts.emplace_back(p->bytes, p->from);
    }
    parts.emplace_back(buf, from);
    pieces.clear();
    Replay replay(std::move(parts), eof ? nullptr : &counted, broken);
    CsvTable t(replay, &counted, name, limits_, headed ? TablePlace{line, records, false} : TablePlace{});
    if (!headed) return ended(t, t.readHeader() && stopTimes(t));
    t.setHeader(std::move(header));
    return ended(t, callsInOrder(t, c));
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
    // Rules are mostly listed by route and origin: the last of each is looked up once.
    LastLookup lastRoute, lastOrigin;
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
        r.route = lastRoute.get(rid, [&](std::string_view k) { return feed_->findRoute(k); });
        if (r.route < 0) {
          feed_->note(QStringLiteral("%1: routes.txt にない系統「%2」の運賃なので使いません")
                          .arg(where(t, route, QStringLiteral("route_id")), Utf8(rid)));
          continue;
        }
      }
      r.origin = lastOrigin.get(t.field(origin), [&](std::string_view k) { return intern(feed_->zoneIds, feed_->zones, k); });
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
  Run run_;           // stop_times.txt: the trip of the rows joined last
  int lastTrip_ = -1;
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

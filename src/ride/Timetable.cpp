// Timetable: reading N.times.csv and the moments of a timetable ride.
#include "ride/Timetable.h"

#include "route/DataIo.h"
#include "support/RegularFile.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>

namespace timetable {

namespace {

constexpr int kFixedColumns = 3;  // trip_id, service_id, headsign

// The fields of every record: RFC 4180 quoting, CR LF or LF, blank lines skipped. A quote that
// never closes is reported by the line it opened on.
struct Record {
  QStringList fields;
  int line = 0;
};

bool SplitRecords(const QString& text, std::vector<Record>& out, int& badLine) {
  Record rec;
  QString field;
  bool quoted = false, wasQuoted = false;
  int line = 1, quoteLine = 0;
  rec.line = 1;
  const qsizetype n = text.size();
  auto endRecord = [&] {
    rec.fields << field;
    field.clear();
    const bool blank = rec.fields.size() == 1 && rec.fields[0].isEmpty() && !wasQuoted;
    if (!blank) out.push_back(std::move(rec));
    rec = Record();
    wasQuoted = false;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < n && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == u'\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == u'"' && field.trimmed().isEmpty()) {
      field.clear();
      quoted = wasQuoted = true;
      quoteLine = line;
    } else if (c == u',') {
      rec.fields << field;
      field.clear();
    } else if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
      continue;
    } else if (c == u'\n' || c == u'\r') {
      endRecord();
      rec.line = ++line;
    } else {
      field += c;
    }
  }
  if (quoted) {
    badLine = quoteLine;
    return false;
  }
  if (!field.isEmpty() || !rec.fields.isEmpty() || wasQuoted) endRecord();
  return true;
}

// "07:10:00" or "07:08:00-07:10:00"; empty is no time.
bool ParseCell(const QString& cell, int32_t& arrival, int32_t& departure) {
  const QString t = cell.trimmed();
  if (t.isEmpty()) {
    arrival = departure = kNoTime;
    return true;
  }
  const qsizetype dash = t.indexOf(u'-');
  if (dash < 0) {
    if (!ParseTime(t, departure)) return false;
    arrival = departure;
    return true;
  }
  if (!ParseTime(t.left(dash), arrival) || !ParseTime(t.mid(dash + 1), departure)) return false;
  return arrival <= departure;
}

// The stops the file gives no time fill in evenly between the times around them.
void FillGaps(std::vector<int32_t>& arr, std::vector<int32_t>& dep) {
  const size_t n = dep.size();
  size_t known = 0;
  for (size_t i = 1; i < n; ++i) {
    if (dep[i] == kNoTime) continue;
    for (size_t g = known + 1; g < i; ++g) {
      const int64_t from = dep[known], to = arr[i];
      dep[g] = arr[g] = int32_t(from + (to - from) * int64_t(g - known) / int64_t(i - known));
    }
    known = i;
  }
}

}  // namespace

bool ParseTime(const QString& text, int32_t& seconds) {
  const QStringList parts = text.trimmed().split(u':');
  if (parts.size() != 3) return false;
  int v[3];
  for (int i = 0; i < 3; ++i) {
    const QString& p = parts[i];
    if (p.isEmpty() || p.size() > 2 || (i > 0 && p.size() != 2)) return false;
    for (const QChar c : p)
      if (c < u'0' || c > u'9') return false;
    v[i] = p.toInt();
  }
  if (v[0] > kMaxHours || v[1] > 59 || v[2] > 59) return false;
  seconds = v[0] * 3600 + v[1] * 60 + v[2];
  return true;
}

QString TimeText(int32_t seconds) {
  if (seconds < 0) return QString();
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

ReadResult ParseTimetable(const QByteArray& bytes, const QStringList& routeStops, const QString& file) {
  ReadResult r;
  auto fail = [&](const QString& what, int line = 0, const QString& field = {}) {
    r.problems.add(Problem::error(what, file, line, field));
    r.table = Table();
    return r;
  };
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) return fail(QStringLiteral("UTF-8 で書かれていません"));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  if (text.contains(QChar(0))) return fail(QStringLiteral("テキストのファイルではありません"));

  std::vector<Record> records;
  int badLine = 0;
  if (!SplitRecords(text, records, badLine)) return fail(QStringLiteral("引用符 \" が閉じていません"), badLine);
  if (records.empty()) return fail(QStringLiteral("見出しの行がありません"));

  // The heading: the three columns, then the route's stops one by one.
  const Record& head = records.front();
  static const char* const kFixed[kFixedColumns] = {"trip_id", "service_id", "headsign"};
  for (int i = 0; i < kFixedColumns; ++i)
    if (head.fields.size() <= i || head.fields[i].trimmed() != QLatin1String(kFixed[i]))
      return fail(QStringLiteral("見出しの %1 列目が「%2」ではありません").arg(i + 1).arg(QLatin1String(kFixed[i])), head.line);
  const QStringList stops = head.fields.mid(kFixedColumns);
  const qsizetype common = std::min(stops.size(), routeStops.size());
  for (qsizetype i = 0; i < common; ++i)
    if (stops[i] != routeStops[i])
      return fail(QStringLiteral("この系統の時刻表ではありません: %1 番目の停留所が、時刻表では「%2」、運賃データでは「%3」です")
                      .arg(i + 1)
                      .arg(stops[i], routeStops[i]),
                  head.line, QString::number(kFixedColumns + i + 1));
  if (stops.size() != routeStops.size()) {
    const qsizetype i = common;
    const QString where = stops.size() > routeStops.size()
                              ? QStringLiteral("時刻表には %1 番目の停留所「%2」があり、運賃データは %3 停留所です").arg(i + 1).arg(stops[i]).arg(routeStops.size())
                              : QStringLiteral("運賃データには %1 番目の停留所「%2」があり、時刻表は %3 停留所です").arg(i + 1).arg(routeStops[i]).arg(stops.size());
    return fail(QStringLiteral("この系統の時刻表ではありません: ") + where, head.line);
  }
  if (stops.size() < 2) return fail(QStringLiteral("停留所が 2 つ以上ありません"), head.line);
  r.table.stops = stops;

  // The trips: a row that cannot be ridden is left out with the reason, the others still run.
  for (size_t k = 1; k < records.size(); ++k) {
    const Record& row = records[k];
    if (int(r.table.trips.size()) >= kMaxTrips) {
      r.problems.add(Problem::warning(QStringLiteral("便が %1 を超えるため、残りは読みません").arg(kMaxTrips), file, row.line));
      break;
    }
    if (row.fields.size() != kFixedColumns + stops.size()) {
      r.problems.add(Problem::warning(QStringLiteral("列の数が見出しと違います (%1 列、見出しは %2 列)")
                                          .arg(row.fields.size())
                                          .arg(kFixedColumns + stops.size()),
                                      file, row.line));
      continue;
    }
    Trip trip;
    trip.id = row.fields[0].trimmed();
    trip.service = row.fields[1].trimmed();
    trip.headsign = row.fields[2].trimmed();
    trip.line = row.line;
    trip.arrival.resize(size_t(stops.size()));
    trip.departure.resize(size_t(stops.size()));
    QString why;
    int32_t last = kNoTime;
    for (qsizetype s = 0; s < stops.size() && why.isEmpty(); ++s) {
      int32_t& a = trip.arrival[size_t(s)];
      int32_t& d = trip.departure[size_t(s)];
      if (!ParseCell(row.fields[kFixedColumns + s], a, d)) {
        why = QStringLiteral("「%1」の時刻「%2」が読めません").arg(stops[s], row.fields[kFixedColumns + s].trimmed());
      } else if (a != kNoTime && last != kNoTime && a < last) {
        why = QStringLiteral("「%1」の時刻が前の停留所より早くなっています").arg(stops[s]);
      } else if (d != kNoTime) {
        last = d;
      }
    }
    if (why.isEmpty() && trip.id.isEmpty()) why = QStringLiteral("trip_id が空です");
    if (why.isEmpty() && (trip.departure.front() == kNoTime || trip.arrival.back() == kNoTime))
      why = QStringLiteral("始発と終点の時刻がありません");
    if (!why.isEmpty()) {
      r.problems.add(Problem::warning(QStringLiteral("便「%1」を除きました: %2").arg(trip.id, why), file, row.line));
      continue;
    }
    FillGaps(trip.arrival, trip.departure);
    r.table.trips.push_back(std::move(trip));
  }
  if (r.table.trips.empty()) return fail(QStringLiteral("運行できる便がありません"));
  std::stable_sort(r.table.trips.begin(), r.table.trips.end(),
                   [](const Trip& a, const Trip& b) { return a.firstDeparture() < b.firstDeparture(); });
  return r;
}

ReadResult ReadTimetable(const QString& path, const QStringList& routeStops) {
  const ApiLib::FileRead file = ApiLib::ReadRegularFile(path, kMaxFileBytes);
  if (!file.ok()) {
    ReadResult r;
    r.problems.add(Problem::error(file.message(kMaxFileBytes), path));
    return r;
  }
  return ParseTimetable(file.bytes, routeStops, path);
}

QString TimetablePath(const QString& fareDataDir, const QString& routeNo) {
  return DataIo::FolderPrefix(fareDataDir) + DataIo::RouteFileName(routeNo) + QStringLiteral(".times.csv");
}

Table FixedInterval(const QStringList& routeStops, int32_t firstDeparture, int intervalSeconds) {
  Table t;
  t.stops = routeStops;
  t.fixedInterval = true;
  Trip trip;
  trip.id = QStringLiteral("一定間隔");
  const int gap = std::max(1, intervalSeconds);
  for (qsizetype i = 0; i < routeStops.size(); ++i) {
    const int32_t at = firstDeparture + int32_t(i) * gap;
    trip.arrival.push_back(at);
    trip.departure.push_back(at);
  }
  if (routeStops.size() >= 2) t.trips.push_back(std::move(trip));
  return t;
}

std::vector<int32_t> StepTimes(const Trip& trip) {
  const size_t n = trip.departure.size();
  if (n < 2) return {};
  std::vector<int32_t> at(trip.departure.begin(), trip.departure.end() - 1);
  const int32_t end = trip.lastArrival();
  // A bus never leaves before its time: a run of one minute keeps its first step there and the
  // rest follow evenly up to the next time the table gives (or the arrival at the end).
  for (size_t i = 0; i < at.size();) {
    size_t j = i;
    while (j + 1 < at.size() && at[j + 1] == at[i]) ++j;
    const size_t run = j - i + 1;
    if (run > 1) {
      const int32_t t = at[i];
      int32_t next = j + 1 < at.size() ? at[j + 1] : end;
      if (next <= t) next = t + int32_t(run) * 10;
      for (size_t m = 1; m < run; ++m) at[i + m] = t + int32_t(int64_t(next - t) * int64_t(m) / int64_t(run));
    }
    i = j + 1;
  }
  // Never two steps in one second, even where the table runs tighter than that.
  for (size_t k = 1; k < at.size(); ++k) at[k] = std::max(at[k], at[k - 1] + 1);
  return at;
}

QString TripCaption(const Trip& trip) {
  const int32_t t = trip.firstDeparture();
  QString s = QStringLiteral("%1:%2").arg(t / 3600, 2, 10, QLatin1Char('0')).arg(t / 60 % 60, 2, 10, QLatin1Char('0'));
  if (!trip.headsign.isEmpty()) s += QLatin1Char(' ') + trip.headsign;
  if (!trip.service.isEmpty()) s += QStringLiteral(" (%1)").arg(trip.service);
  return s;
}

}  // namespace timetable

// GtfsBatch: the mapping file and the run over every pattern.
#include "route/GtfsBatch.h"

#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsSource.h"
#include "route/DataIo.h"
#include "support/RegularFile.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <optional>
#include <set>

namespace GtfsBatch {

namespace {

// A mapping of some thousand patterns of seventy stops each is well under this.
constexpr qint64 kMaxNumbersBytes = qint64(16) << 20;

QString csvField(const QString& f) {
  if (!f.contains(QLatin1Char(',')) && !f.contains(QLatin1Char('"')) && !f.contains(QLatin1Char('\n')) &&
      !f.contains(QLatin1Char('\r')) && f.trimmed() == f)
    return f;
  QString q = f;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QString routeName(const gtfs::Route& r) {
  QStringList parts;
  if (!r.shortName.isEmpty()) parts << r.shortName;
  if (!r.longName.isEmpty()) parts << r.longName;
  if (parts.isEmpty()) parts << r.id;
  return parts.join(QLatin1Char(' '));
}

}  // namespace

NumbersFile ReadNumbers(const QString& path) {
  NumbersFile out;
  const ApiLib::FileRead read = ApiLib::ReadRegularFile(path, kMaxNumbersBytes);
  if (read.error == ApiLib::FileReadError::Missing) return out;
  out.exists = true;
  if (!read.ok()) {
    out.error = QStringLiteral("系統番号の対応表 %1 を読めません: %2").arg(path, read.message(kMaxNumbersBytes));
    return out;
  }
  const QString name = QFileInfo(path).fileName();
  auto source = gtfs::MemorySource({{name, read.bytes}}, path);
  QString why;
  std::unique_ptr<gtfs::ByteStream> in = source->open(name, &why);
  gtfs::ReadBudget budget;
  gtfs::CsvTable t(*in, name, gtfs::Limits(), budget);
  int route = -1, pattern = -1, number = -1;
  QHash<QString, qint64> numberLine;
  QHash<QString, qint64> patternLine;
  auto fail = [&](const QString& message) {
    out.error = QStringLiteral("系統番号の対応表 %1: %2").arg(path, message);
    out.entries.clear();
  };
  if (!t.readHeader() || !t.require("route_id", route) || !t.require("pattern", pattern) || !t.require("number", number)) {
    fail(gtfs::Describe(t.error()));
    return out;
  }
  while (t.next()) {
    Entry e{t.text(route), t.text(pattern), t.text(number)};
    const QString where = QStringLiteral("%1行目: ").arg(t.line());
    if (e.routeId.isEmpty() || e.pattern.isEmpty()) {
      fail(where + QStringLiteral("route_id と pattern が要ります"));
      return out;
    }
    if (!GtfsRoute::ValidRouteNo(e.number)) {
      fail(where + QStringLiteral("系統番号「%1」は 1～5 桁の数字で書いてください").arg(e.number));
      return out;
    }
    const QString file = DataIo::RouteFileName(e.number);
    if (numberLine.contains(file)) {
      fail(where + QStringLiteral("系統番号 %1 は %2行目にもあります").arg(e.number).arg(numberLine.value(file)));
      return out;
    }
    const QString key = e.routeId + QLatin1Char('\n') + e.pattern;
    if (patternLine.contains(key)) {
      fail(where + QStringLiteral("系統「%1」の同じパターンが %2行目にもあります").arg(e.routeId).arg(patternLine.value(key)));
      return out;
    }
    numberLine.insert(file, t.line());
    patternLine.insert(key, t.line());
    out.entries.push_back(std::move(e));
  }
  if (t.failed()) fail(gtfs::Describe(t.error()));
  return out;
}

QByteArray EncodeNumbers(const std::vector<Entry>& entries) {
  QString text = QStringLiteral("route_id,pattern,number\n");
  for (const Entry& e : entries)
    text += csvField(e.routeId) + QLatin1Char(',') + csvField(e.pattern) + QLatin1Char(',') + e.number + QLatin1Char('\n');
  return text.toUtf8();
}

QString PatternKey(const gtfs::Feed& feed, const gtfs::Pattern& pattern) {
  QStringList ids;
  for (const int32_t s : pattern.stops) ids << feed.stops[size_t(s)].id;
  return ids.join(QLatin1Char('>'));
}

Plan MakePlan(const gtfs::Feed& feed, const std::vector<gtfs::Pattern>& patterns, int route,
              const NumbersFile& numbers, const QString& fareDir, const QString& tapeDir, bool strict) {
  Plan plan;
  plan.numbers = numbers.entries;
  QHash<QString, QString> known;  // route_id and pattern -> number
  std::set<QString> taken;        // file-name forms
  int highest = 0;
  for (const Entry& e : plan.numbers) {
    known.insert(e.routeId + QLatin1Char('\n') + e.pattern, e.number);
    taken.insert(DataIo::RouteFileName(e.number));
    highest = std::max(highest, e.number.toInt());
  }
  int place = 0, shownRoute = -1;
  std::optional<gtfs::FareLookup> fares;  // the route's, for all its patterns (they come together)
  for (size_t i = 0; i < patterns.size(); ++i) {
    const gtfs::Pattern& p = patterns[i];
    place = p.route == shownRoute ? place + 1 : 1;
    shownRoute = p.route;
    if (route >= 0 && p.route != route) continue;
    Item item;
    item.pattern = i;
    item.place = place;
    const QString routeId = feed.routes[size_t(p.route)].id;
    const QString key = PatternKey(feed, p);
    item.number = known.value(routeId + QLatin1Char('\n') + key);
    if (item.number.isEmpty()) {
      // A number no route of the folders has yet.
      QString next;
      do {
        if (++highest > 99999) {
          plan.error = QStringLiteral("系統番号が 99999 を超えるので、これ以上のパターンに番号を付けられません");
          return plan;
        }
        next = QString::number(highest);
      } while (taken.count(next) || !GtfsRoute::ExistingRouteFiles(fareDir, tapeDir, next).isEmpty());
      taken.insert(next);
      item.number = next;
      item.fresh = true;
      plan.numbers.push_back({routeId, key, next});
      plan.numbersChanged = true;
    }
    if (!fares || fares->route() != p.route) fares.emplace(feed, p.route);
    item.result = gtfs::ImportTrip(feed, {feed.trips[size_t(p.trip)].id, 0, 0, strict}, &*fares);
    if (item.result.ok()) plan.existing << GtfsRoute::ExistingRouteFiles(fareDir, tapeDir, item.number);
    plan.items.push_back(std::move(item));
  }
  if (!numbers.exists) plan.numbersChanged = true;
  return plan;
}

Outcome Execute(const gtfs::Feed& feed, const std::vector<gtfs::Pattern>& patterns, const Plan& plan,
                const QString& numbersPath, const QString& fareDir, const QString& tapeDir,
                const GtfsRoute::Origin& origin) {
  Outcome out;
  if (plan.numbersChanged) {
    const int err = ApiLib::WriteWholeFile(numbersPath, EncodeNumbers(plan.numbers));
    if (err != 0) {
      out.error = QStringLiteral("系統番号の対応表 %1 に書き込めません: %2").arg(numbersPath, ApiLib::SystemErrorText(err));
      return out;
    }
  }
  GtfsRoute::Origin when = origin;
  if (!when.importedAt.isValid()) when.importedAt = QDateTime::currentDateTime();
  out.lines << QStringLiteral("系統番号 | 系統 | パターン | 始発 → 終点 | 停留所 | 整理券 | 結果");
  QStringList skipped;
  for (const Item& item : plan.items) {
    const gtfs::Pattern& p = patterns[item.pattern];
    const QString row = QStringLiteral("%1 | %2 %3 | %4 | %5 → %6 | %7")
                            .arg(item.number, feed.routes[size_t(p.route)].id, routeName(feed.routes[size_t(p.route)]),
                                 QString::number(item.place), gtfs::StopDisplayName(feed, p.stops.front()),
                                 gtfs::StopDisplayName(feed, p.stops.back()), QString::number(p.stops.size()));
    if (!item.result.ok()) {
      ++out.skipped;
      out.lines << row + QStringLiteral(" | - | 取り込めません");
      skipped << QStringLiteral("系統番号 %1 (%2 パターン %3) は取り込めません: %4")
                     .arg(item.number, feed.routes[size_t(p.route)].id, QString::number(item.place),
                          item.result.reason.isEmpty() ? item.result.error : item.result.reason);
      continue;
    }
    const GtfsRoute::Written w = GtfsRoute::Write(item.result, item.number, fareDir, tapeDir, &feed, when);
    if (!w.ok()) {
      out.error = w.error;
      break;
    }
    ++out.written;
    const QString tickets = item.result.flat.flat ? QStringLiteral("均一 %1 円").arg(item.result.flat.price)
                                                   : QString::number(item.result.tickets);
    QString result = w.fareReplaced || w.tapeReplaced ? QStringLiteral("上書きしました") : QStringLiteral("書きました");
    if (!item.result.missing.empty()) result += QStringLiteral(" (運賃のない組み合わせ %1)").arg(item.result.missing.size());
    out.lines << row + QStringLiteral(" | %1 | %2").arg(tickets, result);
  }
  out.lines << skipped;
  return out;
}

}  // namespace GtfsBatch

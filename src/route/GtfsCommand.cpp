// GtfsCommand: the command line around the feed reader and the importer.
#include "route/GtfsCommand.h"

#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsImport.h"
#include "gtfs/GtfsTimes.h"
#include "route/GtfsBatch.h"
#include "route/GtfsRoute.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>

namespace GtfsCommand {

using namespace gtfs;

namespace {

struct Output {
  std::function<void(const QString& line)> out;
  std::function<void(const QString& line)> err;
};

struct Options {
  QString feed;
  bool list = false, all = false;
  QString trip, routeNo, stops, out, route, at, date, numbers;
  bool strict = false, force = false, mkdir = false;
  bool atTime() const { return !at.isEmpty(); }
  bool writes() const { return !list; }
};

// "--name value" or "--name=value".
bool parse(const QStringList& args, Options& o, QString& why) {
  for (int i = 0; i < args.size(); ++i) {
    QString a = args[i];
    QString value;
    bool inlineValue = false;
    if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
      value = a.mid(a.indexOf(QLatin1Char('=')) + 1);
      a = a.left(a.indexOf(QLatin1Char('=')));
      inlineValue = true;
    }
    auto take = [&](QString& into) {
      if (inlineValue) {
        into = value;
        return true;
      }
      if (i + 1 >= args.size()) {
        why = QStringLiteral("%1 の後に値がありません").arg(a);
        return false;
      }
      into = args[++i];
      return true;
    };
    const std::pair<const char*, bool*> flags[] = {{"--list", &o.list}, {"--all", &o.all}, {"--strict", &o.strict},
                                                   {"--force", &o.force}, {"--mkdir", &o.mkdir}};
    const std::pair<const char*, QString*> values[] = {
        {"--trip", &o.trip}, {"--route-no", &o.routeNo}, {"--stops", &o.stops}, {"--out", &o.out},
        {"--route", &o.route}, {"--at", &o.at}, {"--date", &o.date}, {"--numbers", &o.numbers}};
    bool known = false;
    for (const auto& [name, flag] : flags)
      if (a == QLatin1String(name)) {
        *flag = true;
        known = true;
      }
    for (const auto& [name, into] : values)
      if (a == QLatin1String(name)) {
        if (!take(*into)) return false;
        known = true;
      }
    if (known) continue;
    if (a.startsWith(QLatin1String("--"))) {
      why = QStringLiteral("%1 は使えません").arg(a);
      return false;
    } else if (o.feed.isEmpty()) {
      o.feed = a;
    } else {
      why = QStringLiteral("フィードは1つだけ指定してください (%1)").arg(a);
      return false;
    }
  }
  if (o.feed.isEmpty()) {
    why = QStringLiteral("フィードを指定してください");
    return false;
  }
  const int modes = int(o.list) + int(!o.trip.isEmpty()) + int(o.atTime()) + int(o.all);
  if (modes != 1) {
    why = QStringLiteral("--list か --trip のどちらか一方を指定してください (ほかに --route と --at、--all が使えます)");
    return false;
  }
  if (o.atTime() && o.route.isEmpty()) {
    why = QStringLiteral("--at には --route で系統 (route_id) を指定してください");
    return false;
  }
  if (!o.route.isEmpty() && !o.atTime() && !o.all && !o.list) {
    why = QStringLiteral("--route は --at、--all か --list と使います");
    return false;
  }
  if (!o.date.isEmpty() && !o.atTime()) {
    why = QStringLiteral("--date は --at と使います");
    return false;
  }
  if (!o.numbers.isEmpty() && !o.all) {
    why = QStringLiteral("--numbers は --all と使います");
    return false;
  }
  if ((o.all || o.list) && !o.stops.isEmpty()) {
    why = QStringLiteral("--stops は --trip か --at の便に使います");
    return false;
  }
  if (o.all && !o.routeNo.isEmpty()) {
    why = QStringLiteral("--all の系統番号は対応表 (--numbers) で決まります。--route-no は使えません");
    return false;
  }
  if (!o.list && !o.all && !GtfsRoute::ValidRouteNo(o.routeNo)) {
    why = o.routeNo.isEmpty() ? QStringLiteral("--route-no で系統番号を指定してください")
                              : QStringLiteral("系統番号「%1」は 1～5 桁の数字で指定してください").arg(o.routeNo);
    return false;
  }
  return true;
}

QString routeTitle(const Route& r) {
  QStringList parts{r.id};
  if (!r.shortName.isEmpty()) parts << r.shortName;
  if (!r.longName.isEmpty()) parts << r.longName;
  return parts.join(QLatin1Char(' '));
}

// A word when the feed's last day has passed: its trips may no longer be the ones that run.
void warnIfOutdated(const Feed& feed, const Output& io) {
  const QDate end = feed.EndDate();
  if (!end.isValid() || end >= QDate::currentDate()) return;
  const QString from = feed.info.end.isValid() ? QStringLiteral("feed_info.txt の feed_end_date")
                                               : QStringLiteral("calendar.txt / calendar_dates.txt の最後の運行日");
  io.out(QStringLiteral("注意: このフィードの有効期限 %1 (%2) を過ぎています。事業者の新しいフィードを確かめてください")
             .arg(end.toString(Qt::ISODate), from));
}

void list(const Feed& feed, int onlyRoute, const Output& io) {
  io.out(QStringLiteral("フィード: %1").arg(feed.description));
  for (const Agency& a : feed.agencies) io.out(QStringLiteral("事業者: %1").arg(a.name));
  warnIfOutdated(feed, io);
  const std::vector<Pattern> patterns = Patterns(feed);
  const std::vector<std::vector<int>> tripsOf = TripsOfPatterns(feed, patterns);
  const std::vector<QStringList> parting = PartingStops(feed, patterns);
  int shown = -1;
  int number = 0;
  for (size_t i = 0; i < patterns.size(); ++i) {
    const Pattern& p = patterns[i];
    if (p.route != shown) {
      shown = p.route;
      number = 0;
      if (onlyRoute < 0 || p.route == onlyRoute) {
        const FlatFare flat = FareLookup(feed, p.route).flat();
        io.out(QStringLiteral("系統 %1%2").arg(routeTitle(feed.routes[size_t(p.route)]),
                                               flat.flat ? QStringLiteral(" [均一運賃 %1 円、乗車時払い]").arg(flat.price)
                                                         : QString()));
      }
    }
    ++number;
    if (onlyRoute >= 0 && p.route != onlyRoute) continue;
    io.out(QStringLiteral("  パターン %1: %2 停留所 %3 → %4、%5 便  代表便 %6")
               .arg(QString::number(number), QString::number(p.stops.size()),
                    StopDisplayName(feed, p.stops.front()), StopDisplayName(feed, p.stops.back()),
                    QString::number(p.tripCount), feed.trips[size_t(p.trip)].id));
    const QStringList headsigns = Headsigns(feed, tripsOf[i]);
    if (!headsigns.isEmpty()) io.out(QStringLiteral("    行き先: %1").arg(headsigns.join(QStringLiteral("、"))));
    if (!parting[i].isEmpty()) io.out(QStringLiteral("    経由: %1").arg(parting[i].join(QStringLiteral("、"))));
    // Departures from the first stop by service, services in the order their trips come.
    std::vector<int> services;
    std::map<int, std::vector<int32_t>> leaves;
    for (const int t : tripsOf[i]) {
      const Trip& trip = feed.trips[size_t(t)];
      if (!leaves.count(trip.service)) services.push_back(trip.service);
      leaves[trip.service].push_back(FirstDeparture(trip));
    }
    for (const int s : services) {
      const QString times = CompactTimes(leaves[s]);
      const QString name = s >= 0 ? feed.services[size_t(s)].id : QStringLiteral("(service_id なし)");
      io.out(QStringLiteral("    %1 (%2): %3").arg(name, ServiceDays(feed, s),
                                                  times.isEmpty() ? QStringLiteral("発車時刻なし") : times));
    }
  }
  if (patterns.empty()) io.out(QStringLiteral("取り込める便がありません"));
  for (const Trip& t : feed.trips)
    if (!t.defect.isEmpty()) io.out(QStringLiteral("注意: 便 %1 は取り込めません: %2").arg(t.id, t.defect));
  for (const QString& n : feed.notes) io.out(QStringLiteral("注意: %1").arg(n));
  if (feed.moreNotes > 0) io.out(QStringLiteral("注意: ほかに %1 行を読み飛ばしました").arg(feed.moreNotes));
}

// The --out folder: there already, or made when asked for. A typo is no new folder.
bool prepareFolder(const QString& out, bool mkdir, QString& why) {
  const QString dir = out.isEmpty() ? QStringLiteral(".") : out;
  const QFileInfo info(dir);
  if (info.isDir()) return true;
  if (info.exists() || info.isSymLink()) {
    why = QStringLiteral("出力先 %1 はフォルダーではありません").arg(dir);
    return false;
  }
  if (!mkdir) {
    why = QStringLiteral("出力先のフォルダー %1 がありません (作るときは --mkdir を付けてください)").arg(dir);
    return false;
  }
  if (!QDir().mkpath(dir)) {
    why = QStringLiteral("フォルダー %1 を作れません").arg(dir);
    return false;
  }
  return true;
}

void refuseReplacing(const QStringList& files, const Output& io) {
  io.err(QStringLiteral("次のファイルがすでにあります。置き換えるときは --force を付けてください:"));
  for (const QString& f : files) io.err(QStringLiteral("  %1").arg(f));
}

int runAll(const Feed& feed, const Options& o, int route, const Output& io) {
  const std::vector<Pattern> patterns = Patterns(feed);
  const QString folder = o.out.isEmpty() ? QStringLiteral(".") : o.out;
  QString why;
  if (!prepareFolder(o.out, o.mkdir, why)) {
    io.err(why);
    return 1;
  }
  const QString numbersPath = o.numbers.isEmpty() ? QDir(folder).filePath(QLatin1String(GtfsBatch::kNumbersFileName))
                                                  : o.numbers;
  const GtfsBatch::NumbersFile numbers = GtfsBatch::ReadNumbers(numbersPath);
  if (!numbers.ok()) {
    io.err(numbers.error);
    return 1;
  }
  const GtfsBatch::Plan plan = GtfsBatch::MakePlan(feed, patterns, route, numbers, o.out, o.out, o.strict);
  if (!plan.ok()) {
    io.err(plan.error);
    return 1;
  }
  if (plan.items.empty()) {
    io.err(QStringLiteral("取り込めるパターンがありません"));
    return 1;
  }
  if (!plan.existing.isEmpty() && !o.force) {
    refuseReplacing(plan.existing, io);
    if (numbers.exists)
      io.err(QStringLiteral("(系統番号は対応表 %1 のとおりです。更新したフィードで書き直すときも --force を付けてください)").arg(numbersPath));
    return 1;
  }
  const GtfsBatch::Outcome done = GtfsBatch::Execute(feed, patterns, plan, numbersPath, o.out, o.out, {o.feed, {}});
  for (const QString& line : done.lines) io.out(line);
  if (!done.ok()) {
    io.err(done.error);
    return 1;
  }
  io.out(QStringLiteral("%1 パターンを書きました%2。系統番号の対応表: %3%4")
             .arg(QString::number(done.written),
                  done.skipped ? QStringLiteral("、%1 パターンは取り込めません").arg(done.skipped) : QString(), numbersPath,
                  plan.numbersChanged ? QStringLiteral(" (書きました)") : QString()));
  return done.written > 0 ? 0 : 1;
}

}  // namespace

int Run(const QStringList& args, const Hy3Csv::Printer& print) {
  const Output io{[&](const QString& l) { print(Hy3Csv::Stream::Out, l + QLatin1Char('\n')); },
                  [&](const QString& l) { print(Hy3Csv::Stream::Err, l + QLatin1Char('\n')); }};
  Options o;
  QString why;
  if (!parse(args, o, why)) {
    io.err(why);
    io.err(QString::fromUtf8(K31_GTFS_COMMAND_USAGE).chopped(1));
    return 2;
  }
  ImportRequest request;
  request.tripId = o.trip;
  request.strict = o.strict;
  if (!o.stops.isEmpty()) {
    static const QRegularExpression range(QStringLiteral("^(\\d{1,6})-(\\d{1,6})$"));
    const QRegularExpressionMatch m = range.match(o.stops);
    if (!m.hasMatch()) {
      io.err(QStringLiteral("--stops は「3-40」のように A-B で指定してください (%1)").arg(o.stops));
      return 2;
    }
    request.from = m.captured(1).toInt();
    request.to = m.captured(2).toInt();
    if (request.from < 1) {
      io.err(QStringLiteral("--stops の停留所は 1 番目から数えます (%1)").arg(o.stops));
      return 2;
    }
  }
  int32_t at = 0;
  if (o.atTime() && !ParseClock(o.at, at)) {
    io.err(QStringLiteral("--at は「8:05」のように時:分で指定してください (%1)").arg(o.at));
    return 2;
  }
  QDate date = QDate::currentDate();
  if (!o.date.isEmpty()) {
    date = QDate::fromString(o.date, Qt::ISODate);
    if (!date.isValid() || o.date.size() != 10) {
      io.err(QStringLiteral("--date は「2025-04-01」のように年-月-日で指定してください (%1)").arg(o.date));
      return 2;
    }
  }

  const ReadResult read = ReadFeedAt(o.feed);
  if (!read.feed) {
    io.err(read.message());
    return 1;
  }
  const Feed& feed = *read.feed;
  int route = -1;
  if (!o.route.isEmpty()) {
    route = feed.findRoute(o.route);
    if (route < 0) {
      io.err(QStringLiteral("系統「%1」は routes.txt にありません (--list で系統を確かめてください)").arg(o.route));
      return 1;
    }
  }
  if (o.list) {
    list(feed, route, io);
    return 0;
  }
  if (o.all) return runAll(feed, o, route, io);

  QStringList notes;
  if (o.atTime()) {
    const FoundTrip found = TripAt(feed, route, at, date);
    if (found.trip < 0) {
      io.err(found.error);
      return 1;
    }
    const Trip& trip = feed.trips[size_t(found.trip)];
    request.tripId = trip.id;
    if (!found.exact)
      notes << QStringLiteral("注意: %1 の %2 ちょうどに出る便はないので、次の %3 発の便 %4 にしました")
                   .arg(date.toString(Qt::ISODate), ClockText(at), ClockText(FirstDeparture(trip)), trip.id);
    else
      notes << QStringLiteral("%1 の %2 発の便 %3 です").arg(date.toString(Qt::ISODate), ClockText(at), trip.id);
    if (found.sameMinute > 0)
      notes << QStringLiteral("注意: 同じ時刻に出る便がほかに %1 便あります (最初の便にしました。--list で確かめてください)")
                   .arg(found.sameMinute);
  }
  const ImportResult imported = ImportTrip(feed, request);
  if (!imported.ok()) {
    io.err(imported.error);
    return 1;
  }
  if (!prepareFolder(o.out, o.mkdir, why)) {
    io.err(why);
    return 1;
  }
  const QStringList existing = GtfsRoute::ExistingRouteFiles(o.out, o.out, o.routeNo);
  if (!existing.isEmpty() && !o.force) {
    refuseReplacing(existing, io);
    return 1;
  }
  const GtfsRoute::Written written = GtfsRoute::Write(imported, o.routeNo, o.out, o.out, &feed, {o.feed, {}});
  if (!written.ok()) {
    io.err(written.error);
    return 1;
  }
  for (const QString& line : notes) io.out(line);
  for (const QString& line : Summary(feed, imported)) io.out(line);
  io.out(QStringLiteral("運賃データ %1 を%2 (%3 停留所)")
             .arg(written.fareFile, written.fareReplaced ? QStringLiteral("上書きしました") : QStringLiteral("書きました"),
                  QString::number(imported.records.size())));
  io.out(QStringLiteral("放送用データ %1 を%2 (%3 件)")
             .arg(written.tapeFile, written.tapeReplaced ? QStringLiteral("上書きしました") : QStringLiteral("書きました"),
                  QString::number(imported.tape.size())));
  io.out(QStringLiteral("時刻表 %1 と取り込み元の記録 %2 を書きました").arg(written.timesFile, written.sourceFile));
  return 0;
}

}  // namespace GtfsCommand

// GtfsCommand: the command line around the feed reader and the importer.
#include "route/GtfsCommand.h"

#include "route/GtfsRoute.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsImport.h"

#include <QRegularExpression>

namespace GtfsCommand {

using namespace gtfs;

namespace {

struct Output {
  std::function<void(const QString& line)> out;
  std::function<void(const QString& line)> err;
};

struct Options {
  QString feed;
  bool list = false;
  QString trip, routeNo, stops, out;
  bool strict = false;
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
    if (a == QLatin1String("--list")) o.list = true;
    else if (a == QLatin1String("--strict")) o.strict = true;
    else if (a == QLatin1String("--trip")) { if (!take(o.trip)) return false; }
    else if (a == QLatin1String("--route-no")) { if (!take(o.routeNo)) return false; }
    else if (a == QLatin1String("--stops")) { if (!take(o.stops)) return false; }
    else if (a == QLatin1String("--out")) { if (!take(o.out)) return false; }
    else if (a.startsWith(QLatin1String("--"))) {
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
  if (o.list == !o.trip.isEmpty()) {
    why = QStringLiteral("--list か --trip のどちらか一方を指定してください");
    return false;
  }
  if (!o.list && !GtfsRoute::ValidRouteNo(o.routeNo)) {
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

void list(const Feed& feed, const Output& io) {
  io.out(QStringLiteral("フィード: %1").arg(feed.description));
  for (const Agency& a : feed.agencies) io.out(QStringLiteral("事業者: %1").arg(a.name));
  const std::vector<Pattern> patterns = Patterns(feed);
  int shown = -1;
  int number = 0;
  for (const Pattern& p : patterns) {
    if (p.route != shown) {
      shown = p.route;
      number = 0;
      const FlatFare flat = FareLookup(feed, p.route).flat();
      io.out(QStringLiteral("系統 %1%2").arg(routeTitle(feed.routes[size_t(p.route)]),
                                             flat.flat ? QStringLiteral(" [均一運賃 %1 円、乗車時払い]").arg(flat.price)
                                                       : QString()));
    }
    io.out(QStringLiteral("  パターン %1: %2 停留所 %3 → %4、%5 便  代表便 %6")
               .arg(QString::number(++number), QString::number(p.stops.size()),
                    StopDisplayName(feed, p.stops.front()), StopDisplayName(feed, p.stops.back()),
                    QString::number(p.tripCount), feed.trips[size_t(p.trip)].id));
  }
  if (patterns.empty()) io.out(QStringLiteral("取り込める便がありません"));
  for (const Trip& t : feed.trips)
    if (!t.defect.isEmpty()) io.out(QStringLiteral("注意: 便 %1 は取り込めません: %2").arg(t.id, t.defect));
  for (const QString& n : feed.notes) io.out(QStringLiteral("注意: %1").arg(n));
  if (feed.moreNotes > 0) io.out(QStringLiteral("注意: ほかに %1 行を読み飛ばしました").arg(feed.moreNotes));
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

  const ReadResult read = ReadFeedAt(o.feed);
  if (!read.feed) {
    io.err(read.message());
    return 1;
  }
  const Feed& feed = *read.feed;
  if (o.list) {
    list(feed, io);
    return 0;
  }

  const ImportResult imported = ImportTrip(feed, request);
  if (!imported.ok()) {
    io.err(imported.error);
    return 1;
  }
  const GtfsRoute::Written written = GtfsRoute::Write(imported, o.routeNo, o.out, o.out);
  if (!written.ok()) {
    io.err(written.error);
    return 1;
  }
  for (const QString& line : Summary(feed, imported)) io.out(line);
  io.out(QStringLiteral("運賃データ %1 を%2 (%3 停留所)")
             .arg(written.fareFile, written.fareReplaced ? QStringLiteral("上書きしました") : QStringLiteral("書きました"),
                  QString::number(imported.records.size())));
  io.out(QStringLiteral("放送用データ %1 を%2 (%3 件)")
             .arg(written.tapeFile, written.tapeReplaced ? QStringLiteral("上書きしました") : QStringLiteral("書きました"),
                  QString::number(imported.tape.size())));
  return 0;
}

}  // namespace GtfsCommand

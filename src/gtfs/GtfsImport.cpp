// GtfsImport: patterns, fares by zone, ticket numbers and the tape of one trip.
#include "gtfs/GtfsImport.h"

#include "support/ApiLib.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace gtfs {

namespace {

constexpr int kMaxRecords = kMaxStops;
constexpr int kExamples = 5;  // missing pairs named in the summary

// Tabs and line ends in a name would break the strip and the tape's lines.
QString cleanName(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  // Spaces inside the name (an ideographic space between two parts, say) are the name's own.
  return out.trimmed();
}

// The text as the board will read it back: every character the code page cannot hold
// replaced by kReplacement (`replaced` collects those characters once each), and the rest in
// the form the code page gives back (a wave dash 〜 reads back as ～, for one).
QString boardText(const QString& text, QString* replaced) {
  const QByteArray whole = ApiLib::ToSjis(text);
  // The codec writes '?' for what it cannot hold: without one, everything was held.
  if (whole.count('?') == text.count(QLatin1Char('?'))) return ApiLib::FromSjis(whole);
  QString out;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const qsizetype len = (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) ? 2 : 1;
    const QString ch = text.mid(i, len);
    if (ch != QLatin1String("?") && ApiLib::ToSjis(ch) == QByteArray("?")) {
      out += QChar(kReplacement);
      if (replaced && !replaced->contains(ch)) *replaced += ch;
    } else {
      out += ch;
    }
    i += len;
  }
  return ApiLib::FromSjis(ApiLib::ToSjis(out));
}

// A field of the timetable: quoted where it holds a comma, a quote or a line end.
QString csvField(const QString& f) {
  if (!f.contains(QLatin1Char(',')) && !f.contains(QLatin1Char('"')) && !f.contains(QLatin1Char('\n')) &&
      !f.contains(QLatin1Char('\r')))
    return f;
  QString q = f;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// The reading of a name whose pole suffix was dropped: the reading without the suffix's own
// words, or the reading of the shorter name by its parts when the suffix cannot be told apart
// in the kana ("…ごじゅうななばんのりば").
QString readingWithoutSuffix(const Feed& feed, const QString& reading, const QString& shortName) {
  static const QRegularExpression kana(QStringLiteral(
      "[\\s　]*(?:[0-9０-９]+[\\s　]*ばん[\\s　]*のりば|[0-9０-９A-Za-zＡ-Ｚａ-ｚ]*[\\s　]*のりば)$"));
  QString out = reading;
  const QRegularExpressionMatch m = kana.match(reading);
  if (m.hasMatch() && m.capturedStart() > 0) out = reading.left(m.capturedStart());
  else out = WithoutPoleSuffix(reading);
  if (out != reading && !out.endsWith(QStringLiteral("ばん")) && !out.isEmpty()) return out.trimmed();
  return feed.Reading(-1, shortName);
}

QString stopLabel(const ImportResult& r, int record) {
  return QStringLiteral("%1番目「%2」").arg(record).arg(r.records[size_t(record - 1)].Chimei);
}

}  // namespace

// ---- patterns -------------------------------------------------------------------------------

std::vector<Pattern> Patterns(const Feed& feed) {
  std::vector<std::vector<Pattern>> byRoute(feed.routes.size());
  // Per route: a stop sequence -> its pattern's place.
  std::vector<std::map<std::vector<int32_t>, size_t>> seen(feed.routes.size());
  std::vector<int32_t> seq;
  for (size_t t = 0; t < feed.trips.size(); ++t) {
    const Trip& trip = feed.trips[t];
    if (!trip.defect.isEmpty() || trip.times.size() < 2) continue;
    seq.clear();
    for (const StopTime& st : trip.times) seq.push_back(st.stop);
    auto& index = seen[size_t(trip.route)];
    auto& list = byRoute[size_t(trip.route)];
    const auto it = index.find(seq);
    if (it == index.end()) {
      index.emplace(seq, list.size());
      list.push_back({trip.route, seq, int(t), 1});
    } else {
      ++list[it->second].tripCount;
    }
  }
  std::vector<Pattern> all;
  for (auto& list : byRoute) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Pattern& a, const Pattern& b) { return a.tripCount > b.tripCount; });
    for (Pattern& p : list) all.push_back(std::move(p));
  }
  return all;
}

// ---- fares ----------------------------------------------------------------------------------

uint64_t FareLookup::key(bool routeOwn, int origin, int destination) {
  return (uint64_t(routeOwn) << 62) | (uint64_t(uint32_t(origin + 1)) << 31) | uint64_t(uint32_t(destination + 1));
}

FareLookup::FareLookup(const Feed& feed, int route) : feed_(feed), route_(route) {
  const QString agency = route >= 0 ? feed.routes[size_t(route)].agencyId : QString();
  std::vector<const FareRule*> own, shared;
  auto take = [&](const FareRule& r, bool isOwn) {
    if (r.hasContains) return;
    const Fare& f = feed.fares[size_t(r.fare)];
    // A rule for any route still belongs to its fare's agency.
    if (!isOwn && !f.agencyId.isEmpty() && !agency.isEmpty() && f.agencyId != agency) return;
    (isOwn ? own : shared).push_back(&r);
    entries_[key(isOwn, r.origin, r.destination)].push_back(f.price);
  };
  if (route >= 0 && size_t(route) < feed.routeRules.size())
    for (const int32_t i : feed.routeRules[size_t(route)]) take(feed.fareRules[size_t(i)], true);
  for (const int32_t i : feed.sharedRules) take(feed.fareRules[size_t(i)], false);
  for (auto& [k, prices] : entries_) std::sort(prices.begin(), prices.end());
  const bool anyOwn = !own.empty();
  if (feed.fareRules.empty() && feed.fares.size() == 1) everywhere_ = feed.fares.front().price;

  // Flat: every fare that can apply to the route is one price paid on boarding.
  const std::vector<const FareRule*>& applicable = anyOwn ? own : shared;
  if (everywhere_) {
    flat_ = {feed.fares.front().paymentMethod == 1, *everywhere_};
  } else if (!applicable.empty()) {
    const Fare& first = feed.fares[size_t(applicable.front()->fare)];
    bool flat = true;
    for (const FareRule* r : applicable) {
      const Fare& f = feed.fares[size_t(r->fare)];
      if (f.paymentMethod != 1 || f.price != first.price) {
        flat = false;
        break;
      }
    }
    flat_ = {flat, flat ? first.price : 0};
  }
}

std::optional<int64_t> FareLookup::fare(int fromStop, int toStop, int passes, int& prices) const {
  prices = 0;
  if (everywhere_) {
    prices = 1;
    return everywhere_;
  }
  const int a = feed_.stops[size_t(fromStop)].zone;
  const int b = feed_.stops[size_t(toStop)].zone;
  for (const bool own : {true, false}) {
    for (const auto& [o, d] : {std::pair{a, b}, std::pair{a, -1}, std::pair{-1, b}, std::pair{-1, -1}}) {
      const auto it = entries_.find(key(own, o, d));
      if (it == entries_.end()) continue;
      const std::vector<int64_t>& p = it->second;
      prices = int(p.size());
      return p[std::min(size_t(std::max(passes, 0)), p.size() - 1)];
    }
  }
  return std::nullopt;
}

// ---- names ----------------------------------------------------------------------------------

int NamingStop(const Feed& feed, int stop) {
  const Stop& s = feed.stops[size_t(stop)];
  if (s.parent >= 0 && !cleanName(feed.stops[size_t(s.parent)].name).isEmpty()) return s.parent;
  return stop;
}

QString WithoutPoleSuffix(const QString& name) {
  static const QRegularExpression suffix(
      QStringLiteral("[\\s　]*(?:[0-9０-９]+番(?:のりば|乗り場)|[0-9０-９A-Za-zＡ-Ｚａ-ｚ]*のりば)$"));
  const QRegularExpressionMatch m = suffix.match(name);
  if (!m.hasMatch() || m.capturedStart() == 0) return name;
  return name.left(m.capturedStart());
}

QString StopDisplayName(const Feed& feed, int stop) {
  const int naming = NamingStop(feed, stop);
  const Stop& s = feed.stops[size_t(naming)];
  const QString name = cleanName(s.name);
  if (name.isEmpty()) return s.id;
  // A pole standing alone carries its pole's words in its name; the board shows the stop.
  return naming == stop ? WithoutPoleSuffix(name) : name;
}

QString AnnouncementText(const QString& name, bool last) {
  return last ? QStringLiteral("次は、終点、%1です。").arg(name) : QStringLiteral("次は、%1です。").arg(name);
}

QString GreetingText(const QString& destination) {
  return QStringLiteral("ご乗車ありがとうございます。この バスは、%1行きです。").arg(destination);
}

QString BoundFor(const QString& headsign, const QStringList& stopNames) {
  if (headsign.endsWith(QStringLiteral("行き")) && headsign.size() > 2) return headsign.chopped(2).trimmed();
  // A bare 行 ends names too (銀行, 急行): only where what is left is a stop of the trip.
  if (headsign.endsWith(QChar(u'行')) && stopNames.contains(headsign.chopped(1).trimmed()))
    return headsign.chopped(1).trimmed();
  return headsign;
}

QString Headsign(const Feed& feed, int trip) {
  const Trip& t = feed.trips[size_t(trip)];
  const QString own = cleanName(t.headsign);
  if (!own.isEmpty() || t.times.empty() || t.times.front().headsign < 0) return own;
  return cleanName(feed.stopHeadsigns[size_t(t.times.front().headsign)]);
}

int32_t FirstDeparture(const Trip& trip) {
  if (trip.times.empty()) return kNoTime;
  const StopTime& st = trip.times.front();
  return st.departure != kNoTime ? st.departure : st.arrival;
}

std::vector<int> PatternTrips(const Feed& feed, int trip) {
  std::vector<int> out;
  const Trip& like = feed.trips[size_t(trip)];
  for (size_t t = 0; t < feed.trips.size(); ++t) {
    const Trip& o = feed.trips[t];
    if (o.route != like.route || !o.defect.isEmpty() || o.times.size() != like.times.size()) continue;
    bool same = true;
    for (size_t i = 0; i < o.times.size() && same; ++i) same = o.times[i].stop == like.times[i].stop;
    if (same) out.push_back(int(t));
  }
  return out;
}

QString MissingFareTables(const Feed& feed) {
  if (!feed.hasFareAttributes)
    return QStringLiteral("fare_attributes.txt がフィードにないので運賃が分かりません (GTFS-JP のフィードには運賃が必要です)");
  // Without rules, one fare can only be the fare everywhere; more cannot be placed.
  if (!feed.hasFareRules && feed.fares.size() != 1)
    return QStringLiteral("fare_rules.txt がフィードにないので、fare_attributes.txt の %1 種類の運賃のどれがどの停留所の間のものか分かりません")
        .arg(feed.fares.size());
  return QString();
}

// ---- the import -----------------------------------------------------------------------------

ImportResult ImportTrip(const Feed& feed, const ImportRequest& request, const FareLookup* fares) {
  ImportResult r;
  r.trip = feed.findTrip(request.tripId);
  if (r.trip < 0) {
    r.error = QStringLiteral("便「%1」は trips.txt にありません (--list で便を確かめてください)").arg(request.tripId);
    return r;
  }
  const Trip& trip = feed.trips[size_t(r.trip)];
  r.route = trip.route;
  if (!trip.defect.isEmpty()) {
    r.error = QStringLiteral("便「%1」は取り込めません: %2").arg(trip.id, trip.defect);
    return r;
  }
  const int n = int(trip.times.size());
  if (n < 2) {
    r.error = QStringLiteral("便「%1」の停留所は %2 つです (2 つ以上必要です)").arg(trip.id, QString::number(n));
    return r;
  }
  const int from = request.from > 0 ? request.from : 1;
  const int to = request.to > 0 ? request.to : n;
  if (from >= to || to > n) {
    r.error = QStringLiteral("--stops %1-%2 はこの便の停留所 1～%3 の中で 2 つ以上を選んでください")
                  .arg(from).arg(to).arg(n);
    return r;
  }
  r.firstPosition = from;
  r.lastPosition = to;
  const int m = to - from + 1;
  if (m > kMaxRecords) {
    const int stop = trip.times[size_t(from - 1 + kMaxRecords)].stop;
    r.reason = QStringLiteral("停留所が %1 あり、表示器の %2 停留所を超えます: 便の %3 番目「%4」で上限を超えます。")
                   .arg(QString::number(m), QString::number(kMaxRecords), QString::number(from + kMaxRecords),
                        StopDisplayName(feed, stop));
    r.error = r.reason + QStringLiteral("--stops %1-%2 のように範囲を選んでください")
                             .arg(QString::number(from), QString::number(from + kMaxRecords - 1));
    r.suggestFrom = from;
    r.suggestTo = from + kMaxRecords - 1;
    return r;
  }

  if (const QString why = MissingFareTables(feed); !why.isEmpty()) {
    r.error = why;
    return r;
  }

  // Names and readings.
  r.records.resize(size_t(m));
  for (int i = 0; i < m; ++i) {
    const int stop = trip.times[size_t(from - 1 + i)].stop;
    r.stops.push_back(stop);
    const QString name = StopDisplayName(feed, stop);
    QString replaced;
    r.records[size_t(i)].Chimei = boardText(name, &replaced);
    if (!replaced.isEmpty()) r.replaced.push_back({i + 1, name, replaced});
    const int naming = NamingStop(feed, stop);
    const QString full = cleanName(feed.stops[size_t(naming)].name);
    QString reading = cleanName(feed.Reading(naming, full.isEmpty() ? name : full));
    if (!reading.isEmpty() && !full.isEmpty() && name != full) reading = cleanName(readingWithoutSuffix(feed, reading, name));
    r.readings << boardText(reading, nullptr);
  }
  r.headsign = Headsign(feed, r.trip);

  std::optional<FareLookup> own;
  if (!fares || fares->route() != trip.route || &fares->feed() != &feed) fares = &own.emplace(feed, trip.route);
  const FareLookup& lookup = *fares;
  r.flat = lookup.flat();
  if (r.flat.flat) {
    if (r.flat.price > INT16_MAX) {
      r.error = QStringLiteral("均一運賃 %1 円は表示器の %2 を超えます").arg(r.flat.price).arg(INT16_MAX);
      return r;
    }
    // Paid on boarding: no tickets; the fare shows in cell 1 wherever passengers can board.
    for (int i = 0; i < m; ++i) {
      const bool boards = i < m - 1 && trip.times[size_t(from - 1 + i)].pickupType != 1;
      r.records[size_t(i)].SeiriNum = 0;
      r.records[size_t(i)].Fare[1] = boards ? int16_t(r.flat.price) : int16_t(0);
    }
  } else {
    // The fares between every pair of records, as the board will hold them (0 where the
    // feed has none).
    std::vector<int16_t> board(size_t(m) * size_t(m), 0);
    auto at = [&](int i, int j) -> int16_t& { return board[size_t(i) * size_t(m) + size_t(j)]; };
    // A zone the trip calls at again has a price for each call. For the ride i -> j, every
    // call at the destination's zone among i+1..j and at the origin's zone among i..j-1
    // beyond the first of each is a pass of a repeated zone; p passes take the (p+1)-th
    // cheapest price.
    std::vector<int> zone(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) zone[size_t(i)] = feed.stops[size_t(r.stops[size_t(i)])].zone;
    std::vector<int> callsAt(feed.zones.size(), 0);
    for (int i = 0; i < m; ++i) {
      int originCalls = 0;
      for (int j = i + 1; j < m; ++j) {
        if (zone[size_t(i)] >= 0 && zone[size_t(j - 1)] == zone[size_t(i)]) ++originCalls;
        if (zone[size_t(j)] >= 0) ++callsAt[size_t(zone[size_t(j)])];
        const int passes = (zone[size_t(i)] >= 0 ? originCalls - 1 : 0) +
                           (zone[size_t(j)] >= 0 ? callsAt[size_t(zone[size_t(j)])] - 1 : 0);
        int prices = 0;
        const std::optional<int64_t> f = lookup.fare(r.stops[size_t(i)], r.stops[size_t(j)], passes, prices);
        if (f && passes > 0 && prices > 1) ++r.repeatPriced;
        if (!f) {
          r.missing.push_back({i + 1, j + 1});
          continue;
        }
        if (*f > INT16_MAX) {
          r.error = QStringLiteral("%1 から %2 までの運賃 %3 円は表示器の %4 を超えます")
                        .arg(stopLabel(r, i + 1), stopLabel(r, j + 1), QString::number(*f), QString::number(INT16_MAX));
          return r;
        }
        at(i, j) = int16_t(*f);
      }
      for (int j = i + 1; j < m; ++j)
        if (zone[size_t(j)] >= 0) callsAt[size_t(zone[size_t(j)])] = 0;
    }
    if (request.strict && !r.missing.empty()) {
      const MissingPair& p = r.missing.front();
      r.error = QStringLiteral("運賃のない停留所の組み合わせが %1 あります (最初は %2から%3まで)。"
                               "fare_rules.txt を確かめてください")
                    .arg(r.missing.size()).arg(stopLabel(r, p.from), stopLabel(r, p.to));
      return r;
    }
    // Ticket numbers: a stop issues its predecessor's number when no later stop's fare can
    // tell the two apart.
    r.firstIssuer.assign(1, -1);
    r.firstIssuer.push_back(0);
    r.records[0].SeiriNum = 1;
    int ticket = 1;
    for (int q = 1; q < m; ++q) {
      bool same = true;
      for (int d = q + 1; d < m && same; ++d) same = at(q, d) == at(q - 1, d);
      if (!same) {
        if (++ticket > kMaxTickets) {
          r.reason = QStringLiteral("整理券番号が %1 を超えます: %2(便の %3 番目)で %4 番目の整理券になります。")
                         .arg(QString::number(kMaxTickets), stopLabel(r, q + 1), QString::number(from + q),
                              QString::number(ticket));
          r.error = r.reason + QStringLiteral("--stops %1-%2 のように範囲を分けてください")
                                   .arg(QString::number(from), QString::number(from + q));
          r.suggestFrom = from;
          r.suggestTo = from + q;
          return r;
        }
        r.firstIssuer.push_back(q);
      }
      r.records[size_t(q)].SeiriNum = int16_t(ticket);
    }
    r.tickets = ticket;
    // Column k at record j: the fare from the stop that first issued ticket k. The ticket
    // a stop issues new itself holds the fare to the next stop, the least a passenger who
    // takes it will pay (no one holding it gets off here).
    for (int j = 0; j < m; ++j) {
      for (int k = 1; k <= ticket; ++k) {
        const int s = r.firstIssuer[size_t(k)];
        if (s < j) r.records[size_t(j)].Fare[size_t(k)] = at(s, j);
        else if (s == j) r.records[size_t(j)].Fare[size_t(k)] = at(j, j + 1);
      }
    }
  }

  // The tape: one entry a stop. Entry 1 is not linked, since the route setting already shows
  // the first stop; every later entry steps the display to the stop it announces.
  // The first entry greets the passengers at the first stop with where the bus is bound.
  auto spokenName = [&](int i) { return r.readings[i].isEmpty() ? r.records[size_t(i)].Chimei : r.readings[i]; };
  QString destination = spokenName(m - 1);
  if (!r.headsign.isEmpty()) {
    // "東町行" is bound for 東町: the greeting says "行き" itself.
    QStringList names;
    for (int i = 0; i < m; ++i) names << r.records[size_t(i)].Chimei;
    const QString bound = BoundFor(r.headsign, names);
    // The trip's own translation of its headsign, where it has one, says the whole headsign.
    const QString ownReading = trip.headsign.isEmpty() ? QString() : cleanName(feed.readingByTripId.value(trip.id));
    QString reading = ownReading;
    if (reading.isEmpty()) reading = cleanName(feed.Reading(-1, bound));
    if (reading.isEmpty() && bound != r.headsign) reading = cleanName(feed.Reading(-1, r.headsign));
    // A reading of the whole headsign says its 行き too: only where the headsign did.
    if (bound != r.headsign && (reading == ownReading || reading == cleanName(feed.Reading(-1, r.headsign))))
      for (const QString& yuki : {QStringLiteral("ゆき"), QStringLiteral("いき"), QStringLiteral("行き"), QStringLiteral("行")})
        if (reading.endsWith(yuki) && reading.size() > yuki.size()) {
          reading.chop(yuki.size());
          break;
        }
    destination = boardText(reading.isEmpty() ? bound : reading, nullptr);
  }
  for (int i = 0; i < m; ++i) {
    sound::TapeEntry e;
    e.Text = i == 0 ? GreetingText(destination) : AnnouncementText(spokenName(i), i == m - 1);
    e.LinkFlag = i == 0 ? 0 : 1;
    e.SoundFlag = 1;
    r.tape << e;
  }
  return r;
}

QStringList Summary(const Feed& feed, const ImportResult& r) {
  QStringList lines;
  if (!r.ok() || r.trip < 0) return lines;
  const Trip& trip = feed.trips[size_t(r.trip)];
  const Route& route = feed.routes[size_t(r.route)];
  const QString routeName = route.shortName.isEmpty() ? route.longName
                            : route.longName.isEmpty() ? route.shortName
                                                       : route.shortName + QLatin1Char(' ') + route.longName;
  lines << QStringLiteral("便 %1 (系統 %2 %3): 停留所 %4～%5 番目の %6 停留所 (%7 → %8)")
               .arg(trip.id, route.id, routeName, QString::number(r.firstPosition), QString::number(r.lastPosition),
                    QString::number(r.records.size()), r.records.front().Chimei, r.records.back().Chimei);
  if (!r.headsign.isEmpty()) lines << QStringLiteral("行き先: %1").arg(r.headsign);
  if (r.flat.flat) {
    lines << QStringLiteral("均一運賃 %1 円 (乗車時払い): 整理券なし (整理券番号 0)。乗車できる停留所では運賃欄 1 に %1 円を表示します")
                 .arg(r.flat.price);
  } else {
    lines << QStringLiteral("整理券番号 1～%1").arg(r.tickets);
    if (r.repeatPriced > 0)
      lines << QStringLiteral("運賃: 同じ区間 (zone_id) に再び停まる %1 組の停留所の組み合わせは、通った回数に応じて"
                              "その組み合わせの運賃の安い方から数えた運賃にしました")
                   .arg(r.repeatPriced);
    if (r.missing.empty()) {
      lines << QStringLiteral("運賃: すべての停留所の組み合わせに運賃があります");
    } else {
      QStringList ex;
      for (size_t i = 0; i < r.missing.size() && int(i) < kExamples; ++i)
        ex << QStringLiteral("%1→%2").arg(r.records[size_t(r.missing[i].from - 1)].Chimei,
                                          r.records[size_t(r.missing[i].to - 1)].Chimei);
      lines << QStringLiteral("注意: 運賃のない停留所の組み合わせが %1 あります (表示は 0): %2%3")
                   .arg(QString::number(r.missing.size()), ex.join(QStringLiteral("、")),
                        r.missing.size() > size_t(kExamples) ? QStringLiteral(" ほか") : QString());
    }
  }
  for (const ReplacedName& n : r.replaced)
    lines << QStringLiteral("注意: %1番目の停留所名「%2」の「%3」は Shift-JIS にないので「%4」にしました")
                 .arg(n.record).arg(n.original, n.characters, QString(QChar(kReplacement)));
  const int withReading = int(std::count_if(r.readings.begin(), r.readings.end(), [](const QString& s) { return !s.isEmpty(); }));
  if (withReading > 0)
    lines << QStringLiteral("読み: %1 停留所の放送に translations.txt の読み (ja-Hrkt) を使いました").arg(withReading);
  if (feed.hasRiderCategories)
    lines << QStringLiteral("fare_rider_categories.txt の区分別運賃は取り込まず、fare_attributes.txt の運賃を使いました");
  if (!feed.notes.isEmpty())
    lines << QStringLiteral("注意: フィードに使えない行や参照が %1 件あり、読み飛ばしました").arg(feed.notes.size() + feed.moreNotes);
  return lines;
}

QByteArray TimetableCsv(const Feed& feed, const ImportResult& r) {
  if (!r.ok() || r.trip < 0) return QByteArray();
  std::vector<int> trips = PatternTrips(feed, r.trip);
  std::stable_sort(trips.begin(), trips.end(), [&](int a, int b) {
    const int32_t da = FirstDeparture(feed.trips[size_t(a)]), db = FirstDeparture(feed.trips[size_t(b)]);
    return (da == kNoTime ? INT32_MAX : da) < (db == kNoTime ? INT32_MAX : db);
  });
  QStringList heading{QStringLiteral("trip_id"), QStringLiteral("service_id"), QStringLiteral("headsign")};
  // The names as the route's records hold them, so the table can be checked against the route.
  for (const RouteStop& rec : r.records) heading << csvField(rec.Chimei);
  QString out = heading.join(QLatin1Char(',')) + QLatin1Char('\n');
  for (const int t : trips) {
    const Trip& trip = feed.trips[size_t(t)];
    QStringList row{csvField(trip.id), csvField(trip.service >= 0 ? feed.services[size_t(trip.service)].id : QString()),
                    csvField(Headsign(feed, t))};
    for (int p = r.firstPosition; p <= r.lastPosition; ++p) {
      const StopTime& st = trip.times[size_t(p - 1)];
      const int32_t departure = st.departure != kNoTime ? st.departure : st.arrival;
      QString cell = FormatTime(departure);
      if (st.arrival != kNoTime && st.arrival != departure) cell = FormatTime(st.arrival) + QLatin1Char('-') + cell;
      row << cell;
    }
    out += row.join(QLatin1Char(',')) + QLatin1Char('\n');
  }
  return out.toUtf8();
}

}  // namespace gtfs

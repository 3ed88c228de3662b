// GtfsImport: patterns, fares by zone, ticket numbers and the tape of one trip.
#include "gtfs/GtfsImport.h"

#include "support/ApiLib.h"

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

FareLookup::FareLookup(const Feed& feed, int route) : feed_(feed) {
  const QString agency = route >= 0 ? feed.routes[size_t(route)].agencyId : QString();
  std::vector<const FareRule*> own, shared;
  auto take = [&](const FareRule& r, bool isOwn) {
    if (r.hasContains) return;
    const Fare& f = feed.fares[size_t(r.fare)];
    // A rule for any route still belongs to its fare's agency.
    if (!isOwn && !f.agencyId.isEmpty() && !agency.isEmpty() && f.agencyId != agency) return;
    (isOwn ? own : shared).push_back(&r);
    const Entry e{f.price, f.paymentMethod};
    const auto [it, fresh] = entries_.emplace(key(isOwn, r.origin, r.destination), e);
    if (!fresh && f.price < it->second.price) it->second = e;
  };
  if (route >= 0 && size_t(route) < feed.routeRules.size())
    for (const int32_t i : feed.routeRules[size_t(route)]) take(feed.fareRules[size_t(i)], true);
  for (const int32_t i : feed.sharedRules) take(feed.fareRules[size_t(i)], false);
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

std::optional<int64_t> FareLookup::fare(int fromStop, int toStop) const {
  if (everywhere_) return everywhere_;
  const int a = feed_.stops[size_t(fromStop)].zone;
  const int b = feed_.stops[size_t(toStop)].zone;
  for (const bool own : {true, false}) {
    for (const auto& [o, d] : {std::pair{a, b}, std::pair{a, -1}, std::pair{-1, b}, std::pair{-1, -1}}) {
      const auto it = entries_.find(key(own, o, d));
      if (it != entries_.end()) return it->second.price;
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

QString StopDisplayName(const Feed& feed, int stop) {
  const Stop& s = feed.stops[size_t(NamingStop(feed, stop))];
  const QString name = cleanName(s.name);
  return name.isEmpty() ? s.id : name;
}

QString AnnouncementText(const QString& name, bool last) {
  return last ? QStringLiteral("次は、終点、%1です。").arg(name) : QStringLiteral("次は、%1です。").arg(name);
}

// ---- the import -----------------------------------------------------------------------------

ImportResult ImportTrip(const Feed& feed, const ImportRequest& request) {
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
    r.error = QStringLiteral("停留所が %1 あり、表示器の %2 停留所を超えます: 便の %3 番目「%4」で上限を超えます。"
                             "--stops %5-%6 のように範囲を選んでください")
                  .arg(QString::number(m), QString::number(kMaxRecords), QString::number(from + kMaxRecords),
                       StopDisplayName(feed, stop), QString::number(from), QString::number(from + kMaxRecords - 1));
    r.suggestFrom = from;
    r.suggestTo = from + kMaxRecords - 1;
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
    r.readings << boardText(cleanName(feed.Reading(NamingStop(feed, stop), name)), nullptr);
  }

  const FareLookup lookup(feed, trip.route);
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
    for (int i = 0; i < m; ++i) {
      for (int j = i + 1; j < m; ++j) {
        const std::optional<int64_t> f = lookup.fare(r.stops[size_t(i)], r.stops[size_t(j)]);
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
          r.error = QStringLiteral("整理券番号が %1 を超えます: %2(便の %3 番目)で %4 番目の整理券になります。"
                                   "--stops %5-%6 のように範囲を分けてください")
                        .arg(QString::number(kMaxTickets), stopLabel(r, q + 1), QString::number(from + q),
                             QString::number(ticket), QString::number(from), QString::number(from + q));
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
  for (int i = 0; i < m; ++i) {
    sound::TapeEntry e;
    const QString spoken = r.readings[i].isEmpty() ? r.records[size_t(i)].Chimei : r.readings[i];
    e.Text = AnnouncementText(spoken, i == m - 1);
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
  if (r.flat.flat) {
    lines << QStringLiteral("均一運賃 %1 円 (乗車時払い): 整理券なし (整理券番号 0)。乗車できる停留所では運賃欄 1 に %1 円を表示します")
                 .arg(r.flat.price);
  } else {
    lines << QStringLiteral("整理券番号 1～%1").arg(r.tickets);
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

}  // namespace gtfs

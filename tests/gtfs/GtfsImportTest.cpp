// Importing a trip: the fares the board holds are the feed's, the ticket numbers follow the
// rule, the limits name the stop, and what is written loads on the board.
#include "GtfsFixtures.h"

#include "route/DataIo.h"
#include "route/GtfsRoute.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsImport.h"
#include "sound/TapeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <tuple>

using namespace gtfstest;

namespace {

const QString kSample = QStringLiteral(K31_SOURCE_DIR "/data/gtfs/mlit-sample");

struct Imported {
  std::unique_ptr<gtfs::Feed> feed;
  gtfs::ImportResult result;
};

Imported Import(const MiniFeed& f, const QString& trip = QStringLiteral("T1"), int from = 0, int to = 0,
                bool strict = false) {
  Imported out;
  gtfs::ReadResult read = Read(f);
  EXPECT_TRUE(read.feed) << read.message().toStdString();
  if (!read.feed) return out;
  out.feed = std::move(read.feed);
  out.result = gtfs::ImportTrip(*out.feed, {trip, from, to, strict});
  return out;
}

// Checks the records against the truth: fare(i, j) between records i and j (0-based) as the
// feed gives it, 0 where it gives none.
void ExpectFaresAndTickets(const gtfs::ImportResult& r, const std::function<int(int, int)>& fare) {
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  const int m = int(r.records.size());
  // The ticket rule, from the truth alone.
  std::vector<int> ticket(static_cast<size_t>(m));
  std::vector<int> first{-1, 0};
  ticket[0] = 1;
  for (int q = 1; q < m; ++q) {
    bool same = true;
    for (int d = q + 1; d < m; ++d) same = same && fare(q, d) == fare(q - 1, d);
    ticket[size_t(q)] = ticket[size_t(q - 1)] + (same ? 0 : 1);
    if (!same) first.push_back(q);
  }
  for (int j = 0; j < m; ++j) {
    SCOPED_TRACE(QStringLiteral("record %1").arg(j + 1).toStdString());
    const gtfs::RouteStop& rec = r.records[size_t(j)];
    EXPECT_EQ(rec.SeiriNum, ticket[size_t(j)]);
    for (int k = 1; k <= gtfs::kMaxTickets; ++k) {
      const int issuer = k < int(first.size()) ? first[size_t(k)] : m;
      int expected = 0;
      if (issuer < j) expected = fare(issuer, j);           // a ticket issued before this stop
      else if (issuer == j) expected = fare(j, j + 1);      // issued here: the fare to the next stop
      EXPECT_EQ(rec.Fare[size_t(k)], expected) << "ticket " << k;
    }
  }
}

}  // namespace

TEST(GtfsImport, FaresAreTheFeedsForEveryTicketIssuedBefore) {
  // Feeds of every shape: zones shared by neighbours, zones of their own, fares that fall
  // again further on, pairs left out, a loop back into the first zone.
  std::vector<std::pair<std::string, ZoneRoute>> routes;
  routes.push_back({"banded", Banded(20, 3)});
  routes.push_back({"a zone each", Banded(12, 1)});
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    ZoneRoute z;
    const int stops = 2 + int(rng() % 40);
    const int zones = 1 + int(rng() % 8);
    for (int i = 0; i < stops; ++i) z.zoneOf.push_back(int(rng() % unsigned(zones)));
    for (int a = 0; a < zones; ++a)
      for (int b = 0; b < zones; ++b)
        if (rng() % 6 != 0) z.price[{a, b}] = 150 + 10 * int(rng() % 12);
    routes.push_back({"random " + std::to_string(seed), z});
  }
  for (const auto& [name, z] : routes) {
    SCOPED_TRACE(name);
    const Imported im = Import(z.feed());
    ExpectFaresAndTickets(im.result, [&](int i, int j) { return j < int(z.zoneOf.size()) ? z.fare(i, j) : 0; });
  }
}

TEST(GtfsImport, SampleFeedFaresMatchItsFareRules) {
  const gtfs::ReadResult read = gtfs::ReadFeedAt(kSample);
  ASSERT_TRUE(read.feed) << read.message().toStdString();
  const gtfs::Feed& feed = *read.feed;

  // The truth straight from the files: price by fare_id, fare_id by route and zones.
  auto lines = [](const QString& name) {
    QFile f(kSample + QLatin1Char('/') + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList out = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    out.removeFirst();
    for (QString& l : out) l = l.trimmed();
    return out;
  };
  QMap<QString, int> price;
  for (const QString& l : lines("fare_attributes.txt")) price[l.section(',', 0, 0)] = l.section(',', 1, 1).toInt();
  QMap<QString, int> byZones;
  for (const QString& l : lines("fare_rules.txt"))
    byZones[l.section(',', 1, 3)] = price.value(l.section(',', 0, 0));
  QMap<QString, QString> zoneOf;
  for (const QString& l : lines("stops.txt")) zoneOf[l.section(',', 0, 0)] = l.section(',', 5, 5);

  for (const QString& tripId : {QStringLiteral("21000-0-平日（月～金）-001"), QStringLiteral("21000-0-平日（月～金）-003")}) {
    SCOPED_TRACE(tripId.toStdString());
    const gtfs::ImportResult r = gtfs::ImportTrip(feed, {tripId, 0, 0, true});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_FALSE(r.flat.flat);
    EXPECT_EQ(r.records.size(), 21u);
    EXPECT_TRUE(r.missing.empty());
    ExpectFaresAndTickets(r, [&](int i, int j) {
      if (j >= int(r.stops.size())) return 0;
      const QString key = QStringLiteral("21000-0,%1,%2").arg(zoneOf[feed.stops[size_t(r.stops[size_t(i)])].id],
                                                              zoneOf[feed.stops[size_t(r.stops[size_t(j)])].id]);
      EXPECT_TRUE(byZones.contains(key)) << key.toStdString();
      return byZones.value(key);
    });
    // Poles under the station 川崎駅西口 carry its name.
    EXPECT_EQ(r.records.front().Chimei, QStringLiteral("川崎駅西口"));
    EXPECT_EQ(r.records.back().Chimei, QStringLiteral("川崎駅西口"));
  }
}

TEST(GtfsImport, FareRulesByRouteAndZonePriority) {
  struct Rule {
    const char* fare;
    const char* route;
    const char* origin;
    const char* destination;
  };
  struct Case {
    const char* name;
    std::vector<Rule> rules;
    int expected;  // S1 -> S2 on route R1; -1 for no fare
  };
  const Case cases[] = {
      {"both zones", {{"F200", "R1", "Z1", "Z2"}}, 200},
      {"the route's own rule before one for any route", {{"F300", "", "Z1", "Z2"}, {"F200", "R1", "Z1", "Z2"}}, 200},
      {"both zones before the origin alone", {{"F300", "R1", "Z1", ""}, {"F200", "R1", "Z1", "Z2"}}, 200},
      {"the origin alone before no zone", {{"F300", "R1", "", ""}, {"F250", "R1", "Z1", ""}}, 250},
      {"a rule for any route where the route has none", {{"F300", "", "Z1", "Z2"}, {"F200", "R2", "Z1", "Z2"}}, 300},
      {"the cheaper of two that match alike", {{"F300", "R1", "Z1", "Z2"}, {"F200", "R1", "Z1", "Z2"}}, 200},
      {"another route's rule is not this one's", {{"F200", "R2", "Z1", "Z2"}}, -1},
      {"the other direction is another pair", {{"F200", "R1", "Z2", "Z1"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniFeed f;
    f.stop("S1", "一", "Z1").stop("S2", "二", "Z2").route("R1").route("R2").trip("R1", "T1", {"S1", "S2"});
    for (int p : {200, 250, 300}) f.fare(QStringLiteral("F%1").arg(p), p);
    for (const Rule& r : c.rules) f.rule(r.fare, r.route, r.origin, r.destination);
    const gtfs::ReadResult read = Read(f);
    ASSERT_TRUE(read.feed);
    const auto fare = gtfs::FareLookup(*read.feed, 0).fare(0, 1);
    EXPECT_EQ(fare ? int(*fare) : -1, c.expected);
  }

  // No fare_rules and a single fare: that fare everywhere.
  MiniFeed single;
  single.stop("S1", "一").stop("S2", "二").route("R1").trip("R1", "T1", {"S1", "S2"}).fare("F1", 180);
  const Imported im = Import(single);
  ASSERT_TRUE(im.result.ok()) << im.result.error.toStdString();
  EXPECT_EQ(im.result.records[1].Fare[1], 180);
}

TEST(GtfsImport, MissingPairsAreZeroReportedOrRefused) {
  ZoneRoute z = Banded(6, 1);
  z.price.erase({0, 3});
  z.price.erase({2, 5});
  const MiniFeed f = z.feed();
  const Imported im = Import(f);
  ASSERT_TRUE(im.result.ok()) << im.result.error.toStdString();
  ASSERT_EQ(im.result.missing.size(), 2u);
  EXPECT_EQ(im.result.missing[0].from, 1);
  EXPECT_EQ(im.result.missing[0].to, 4);
  ExpectFaresAndTickets(im.result, [&](int i, int j) { return j < 6 ? z.fare(i, j) : 0; });
  const QString summary = gtfs::Summary(*im.feed, im.result).join('\n');
  EXPECT_TRUE(summary.contains("運賃のない停留所の組み合わせが 2 あります")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("停留所1→停留所4、停留所3→停留所6")) << summary.toStdString();

  const Imported strict = Import(f, "T1", 0, 0, true);
  EXPECT_FALSE(strict.result.ok());
  EXPECT_TRUE(strict.result.error.contains("2 あります (最初は 1番目「停留所1」から4番目「停留所4」まで)"))
      << strict.result.error.toStdString();
}

TEST(GtfsImport, LimitsNameTheStopAndSuggestARange) {
  struct Case {
    const char* name;
    int stops, perZone, from, to;
    QString error;  // empty: imports
    int records = 0, tickets = 0;
  };
  const Case cases[] = {
      {"77 stops, a ticket each", 77, 1, 0, 0,
       "整理券番号が 50 を超えます: 51番目「停留所51」(便の 51 番目)で 51 番目の整理券になります。--stops 1-51"},
      // The last stop of a range never issues a ticket: 51 stops need 50.
      {"the first 51 of them", 77, 1, 1, 51, "", 51, 50},
      {"the last 51 of them", 77, 1, 27, 77, "", 51, 50},
      {"the last 52 of them", 77, 1, 26, 77, "整理券番号が 50 を超えます: 51番目「停留所76」(便の 76 番目)"},
      {"77 stops sharing zones", 77, 3, 0, 0, "", 77, 26},
      {"302 stops", 302, 10, 0, 0, "停留所が 302 あり、表示器の 301 停留所を超えます: 便の 302 番目「停留所302」で上限を超えます。--stops 1-301"},
      {"301 of the 302", 302, 10, 2, 302, "", 301, 31},
      {"a range past the trip", 20, 1, 5, 21, "--stops 5-21 はこの便の停留所 1～20 の中で 2 つ以上を選んでください"},
      {"a range of one stop", 20, 1, 5, 5, "--stops 5-5 は"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZoneRoute z = Banded(c.stops, c.perZone);
    const Imported im = Import(z.feed(), "T1", c.from, c.to);
    if (!c.error.isEmpty()) {
      EXPECT_TRUE(im.result.error.startsWith(c.error)) << im.result.error.toStdString();
      continue;
    }
    ASSERT_TRUE(im.result.ok()) << im.result.error.toStdString();
    EXPECT_EQ(int(im.result.records.size()), c.records);
    EXPECT_EQ(im.result.tickets, c.tickets);
    const int offset = c.from > 0 ? c.from - 1 : 0;
    EXPECT_EQ(im.result.records.front().Chimei, QStringLiteral("停留所%1").arg(offset + 1));
    ExpectFaresAndTickets(im.result, [&](int i, int j) {
      return j < c.records ? z.fare(i + offset, j + offset) : 0;
    });
  }
}

TEST(GtfsImport, NamesComeFromParentsAndFitTheCodePage) {
  MiniFeed f;
  f.stop("ST", "市役所", "", "", "1")
      .stop("ST-1", "市役所1番のりば", "Z1", "ST")
      .stop("S2", "𠮷田町♡", "Z1")
      .stop("S3", "髙島屋前①", "Z1")
      .stop("S4", "\t中央　北口\n", "Z1")
      .stop("S5", "終点", "Z1", "NOWHERE")
      .route("R1")
      .trip("R1", "T1", {"ST-1", "S2", "S3", "S4", "S5"})
      .fare("F1", 200)
      .rule("F1", "R1", "Z1", "Z1");
  const Imported im = Import(f);
  ASSERT_TRUE(im.result.ok()) << im.result.error.toStdString();
  const auto& rec = im.result.records;
  EXPECT_EQ(rec[0].Chimei, QStringLiteral("市役所"));
  EXPECT_EQ(rec[1].Chimei, QStringLiteral("〓田町〓"));
  EXPECT_EQ(rec[2].Chimei, QStringLiteral("髙島屋前①"));  // both are in code page 932
  EXPECT_EQ(rec[3].Chimei, QStringLiteral("中央　北口"));  // its own space kept, tab and line end not
  EXPECT_EQ(rec[4].Chimei, QStringLiteral("終点"));       // a parent that is not there
  ASSERT_EQ(im.result.replaced.size(), 1u);
  EXPECT_EQ(im.result.replaced[0].record, 2);
  EXPECT_EQ(im.result.replaced[0].characters, QStringLiteral("𠮷♡"));
  const QString summary = gtfs::Summary(*im.feed, im.result).join('\n');
  EXPECT_TRUE(summary.contains("2番目の停留所名「𠮷田町♡」の「𠮷♡」は Shift-JIS にないので「〓」にしました"))
      << summary.toStdString();
  EXPECT_EQ(im.result.tape[1].Text, QStringLiteral("次は、〓田町〓です。"));

  // What the file holds is what the board reads back.
  const std::vector<DataIo::StopRecord> records = GtfsRoute::FareRecords(im.result);
  const DataIo::DecodedFareData back = DataIo::DecodeFareData(DataIo::EncodeFareData(records));
  ASSERT_TRUE(back.problem.ok());
  EXPECT_EQ(back.records, records);
  EXPECT_EQ(back.records[1].Chimei, QStringLiteral("〓田町〓"));
}

TEST(GtfsImport, FlatFarePaidOnBoardingShowsInCellOneWhereOneBoards) {
  MiniFeed f;
  f.stop("S1", "始発", "Z").stop("S2", "中町", "Z").stop("S3", "降車専用", "Z").stop("S4", "終点", "Z")
      .route("R1")
      .trip("R1", "T1", {"S1", "S2", "S3", "S4"}, {2})
      .fare("F1", 210, 1)
      .rule("F1", "R1", "Z", "Z");
  const Imported im = Import(f);
  ASSERT_TRUE(im.result.ok()) << im.result.error.toStdString();
  EXPECT_TRUE(im.result.flat.flat);
  EXPECT_EQ(im.result.flat.price, 210);
  const int cell1[] = {210, 210, 0, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(im.result.records[size_t(i)].SeiriNum, 0);
    EXPECT_EQ(im.result.records[size_t(i)].Fare[1], cell1[i]);
    for (int k = 2; k <= gtfs::kMaxTickets; ++k) EXPECT_EQ(im.result.records[size_t(i)].Fare[size_t(k)], 0);
  }

  // Paid on boarding but priced by zone is no flat route.
  f.fare("F2", 250, 1).rule("F2", "R1", "Z", "Y");
  EXPECT_FALSE(Import(f).result.flat.flat);
  // The sample's loop route 川56 is one.
  const gtfs::ReadResult sample = gtfs::ReadFeedAt(kSample);
  ASSERT_TRUE(sample.feed);
  const gtfs::ImportResult r = gtfs::ImportTrip(*sample.feed, {QStringLiteral("25000-1-平日（月～金）-002"), 0, 0, true});
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_TRUE(r.flat.flat);
  EXPECT_EQ(r.records.front().Fare[1], 210);
  EXPECT_EQ(r.records.back().Fare[1], 0);
}

TEST(GtfsImport, TapeAnnouncesEveryStopAndSpeaksTheFeedsReadings) {
  MiniFeed f;
  f.stop("S1", "矢向駅", "Z").stop("S2", "神田", "Z").stop("S3", "末吉橋", "Z")
      .route("R1")
      .trip("R1", "T1", {"S1", "S2", "S3"})
      .fare("F1", 200)
      .rule("F1", "R1", "Z", "Z")
      .reading("S1", "やこうえき")
      .reading("S3", "すえよしばし");
  const Imported im = Import(f);
  ASSERT_TRUE(im.result.ok()) << im.result.error.toStdString();
  const QStringList texts{"ご乗車ありがとうございます。この バスは、駅前行きです。", "次は、神田です。",
                          "次は、終点、すえよしばしです。"};
  ASSERT_EQ(im.result.tape.size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(im.result.tape[i].Text, texts[i]);
    EXPECT_EQ(im.result.tape[i].LinkFlag, i == 0 ? 0 : 1);
    EXPECT_EQ(im.result.tape[i].SoundFlag, 1);
  }

  // A headsign that says "行き" itself is not said twice; a bare 行 goes only after a stop's name.
  struct Bound {
    QString headsign, reading, said;
    bool byTrip = false;  // translated by the trip's id rather than by the text
  };
  const Bound bounds[] = {
      {"末吉橋行き", "", "末吉橋"},
      {"末吉橋行", "すえよしばしゆき", "すえよしばし"},
      {"末吉橋行", "", "末吉橋"},
      {"日本銀行", "", "日本銀行"},
      {"行き", "", "行き"},
      {"末吉橋", "すえよしばし", "すえよしばし", true},
      {"末吉橋行き", "すえよしばしゆき", "すえよしばし", true},
      {"東雪", "ひがしゆき", "ひがしゆき", true},  // a name that ends in the sound is left whole
  };
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.headsign.toStdString());
    MiniFeed g = f;
    g.tables["trips.txt"].rows[0][3] = b.headsign;
    if (!b.reading.isEmpty())
      g.tables["translations.txt"].rows << QStringList{"trips", "trip_headsign", "ja-Hrkt", b.reading,
                                                       b.byTrip ? "T1" : "", "", b.byTrip ? "" : b.headsign};
    const Imported bi = Import(g);
    ASSERT_TRUE(bi.result.ok()) << bi.result.error.toStdString();
    EXPECT_EQ(bi.result.tape.front().Text, "ご乗車ありがとうございます。この バスは、" + b.said + "行きです。");
  }

  // GTFS-JP's first layout translates texts, also parts of names (as the sample does).
  const gtfs::ReadResult sample = gtfs::ReadFeedAt(kSample);
  ASSERT_TRUE(sample.feed);
  const gtfs::ImportResult r = gtfs::ImportTrip(*sample.feed, {QStringLiteral("21000-0-平日（月～金）-001"), 0, 0, false});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.tape.front().Text, QStringLiteral("ご乗車ありがとうございます。この バスは、すえよしばしやこうじゅんかん行きです。"));
  EXPECT_EQ(r.tape[4].Text, QStringLiteral("次は、やこう南町です。"));
  EXPECT_EQ(r.tape.back().Text, QStringLiteral("次は、終点、かわさきえきにしぐちです。"));
}

TEST(GtfsImport, WrittenRouteLoadsOnTheBoard) {
  const gtfs::ReadResult sample = gtfs::ReadFeedAt(kSample);
  ASSERT_TRUE(sample.feed);
  QTemporaryDir fares, tapes;
  for (const auto& [trip, routeNo] : {std::pair{QStringLiteral("21000-0-平日（月～金）-002"), QStringLiteral("00057")},
                                      std::pair{QStringLiteral("25000-1-平日（月～金）-001"), QStringLiteral("56")}}) {
    SCOPED_TRACE(routeNo.toStdString());
    const gtfs::ImportResult r = gtfs::ImportTrip(*sample.feed, {trip, 0, 0, false});
    ASSERT_TRUE(r.ok());
    const GtfsRoute::Written w = GtfsRoute::Write(r, routeNo, fares.path() + "\\", tapes.path());
    ASSERT_TRUE(w.ok()) << w.error.toStdString();
    EXPECT_FALSE(w.fareReplaced);

    DataIo::RouteData route;
    QString tapeRoute;
    const DataIo::LoadResult load = DataIo::LoadRoute(
        route, {routeNo, 1, fares.path(), [&](const QString& name) { tapeRoute = name; }});
    ASSERT_TRUE(load.ok()) << load.message.toStdString();
    ASSERT_EQ(route.RecordCount, int(r.records.size()));
    const std::vector<DataIo::StopRecord> records = GtfsRoute::FareRecords(r);
    for (int i = 0; i < route.RecordCount; ++i) {
      EXPECT_EQ(route.table(i + 1), records[size_t(i)]);
      for (int k = 1; k <= gtfs::kMaxTickets; ++k) EXPECT_EQ(records[size_t(i)].Col[size_t(k)], r.records[size_t(i)].Fare[size_t(k)]);
      for (int c = gtfs::kMaxTickets + 1; c <= DataIo::kDataColumns; ++c) EXPECT_EQ(records[size_t(i)].Col[size_t(c)], 0);
    }

    const QString tapeFile = sound::FindTapeFile(tapes.path(), tapeRoute);
    EXPECT_EQ(tapeFile, w.tapeFile);
    const sound::TapeFileResult tape = sound::ReadTapeFile(tapeFile);
    ASSERT_TRUE(tape.ok) << tape.error.toStdString();
    ASSERT_EQ(tape.entries.size(), r.tape.size());
    for (int i = 0; i < tape.entries.size(); ++i) {
      EXPECT_EQ(tape.entries[i].Text, r.tape[i].Text);
      EXPECT_EQ(tape.entries[i].LinkFlag, r.tape[i].LinkFlag);
      EXPECT_EQ(tape.entries[i].SoundFlag, r.tape[i].SoundFlag);
    }
    // Writing again replaces both, and says so.
    const GtfsRoute::Written again = GtfsRoute::Write(r, routeNo, fares.path(), tapes.path());
    EXPECT_TRUE(again.fareReplaced && again.tapeReplaced);
  }
}

TEST(GtfsPatterns, DistinctStopSequencesWithTheirTrips) {
  MiniFeed f;
  f.stop("A", "甲").stop("B", "乙").stop("C", "丙").stop("D", "丁")
      .route("R1").route("R2")
      .trip("R1", "short", {"A", "B"})
      .trip("R1", "full1", {"A", "B", "C"})
      .trip("R2", "other", {"D", "C"})
      .trip("R1", "full2", {"A", "B", "C"})
      .trip("R1", "back", {"C", "B", "A"})
      .trip("R1", "full3", {"A", "B", "C"})
      .trip("R1", "lone", {"A"});
  const gtfs::ReadResult read = Read(f);
  ASSERT_TRUE(read.feed);
  const std::vector<gtfs::Pattern> p = gtfs::Patterns(*read.feed);
  struct Expected {
    int route;
    const char* trip;
    int stops, trips;
  };
  const Expected expected[] = {{0, "full1", 3, 3}, {0, "short", 2, 1}, {0, "back", 3, 1}, {1, "other", 2, 1}};
  ASSERT_EQ(p.size(), std::size(expected));
  for (size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p[i].route, expected[i].route);
    EXPECT_EQ(read.feed->trips[size_t(p[i].trip)].id, QString::fromUtf8(expected[i].trip));
    EXPECT_EQ(int(p[i].stops.size()), expected[i].stops);
    EXPECT_EQ(p[i].tripCount, expected[i].trips);
  }
}

namespace {

// A loop through its terminal: the trip calls at the terminal's pole T twice. The feed prices
// every ride by the positions travelled, so a zone pair with T has one price for each call of
// T, in the file order asked for.
MiniFeed LoopFeed(bool dearestFirst) {
  const QStringList calls{"A", "B", "T", "C", "T", "D"};
  MiniFeed f;
  f.route("R1");
  for (const QString& id : {"A", "B", "T", "C", "D"}) f.stop(id, "停留所" + id, "Z" + id);
  f.trip("R1", "T1", calls);
  std::vector<std::tuple<QString, QString, int>> rules;
  for (int i = 0; i < calls.size(); ++i)
    for (int j = i + 1; j < calls.size(); ++j) rules.emplace_back("Z" + calls[i], "Z" + calls[j], 150 + 10 * (j - i));
  if (dearestFirst) std::reverse(rules.begin(), rules.end());
  std::set<int> fares;
  for (const auto& [origin, destination, yen] : rules) {
    if (fares.insert(yen).second) f.fare(QStringLiteral("F%1").arg(yen), yen);
    f.rule(QStringLiteral("F%1").arg(yen), "R1", origin, destination);
  }
  return f;
}

}  // namespace

TEST(GtfsImport, LoopThroughTheTerminalTakesThePriceOfEachCall) {
  for (const bool dearestFirst : {false, true}) {
    SCOPED_TRACE(dearestFirst ? "dearest rule first" : "cheapest rule first");
    const Imported im = Import(LoopFeed(dearestFirst), "T1", 0, 0, true);
    ASSERT_TRUE(im.result.ok()) << im.result.error.toStdString();
    const int m = int(im.result.records.size());
    ExpectFaresAndTickets(im.result, [&](int i, int j) { return j < m ? 150 + 10 * (j - i) : 0; });
    // The ride from the first stop to the second call at T is the one of four stops.
    EXPECT_EQ(im.result.records[4].Fare[1], 190);

    // Along the trip no ticket's fare drops (the feed's never do).
    for (int k = 1; k <= im.result.tickets; ++k) {
      const int issuer = im.result.firstIssuer[size_t(k)];
      for (int j = issuer + 2; j < m; ++j)
        EXPECT_GE(im.result.records[size_t(j)].Fare[size_t(k)], im.result.records[size_t(j - 1)].Fare[size_t(k)])
            << "ticket " << k << " at record " << j + 1;
    }
    EXPECT_EQ(im.result.repeatPriced, 3);  // A and B to T's second call, T's first call to D
    const QString summary = gtfs::Summary(*im.feed, im.result).join('\n');
    EXPECT_TRUE(summary.contains("同じ区間 (zone_id) に再び停まる 3 組")) << summary.toStdString();
  }

  // Passes beyond the prices a pair has take its dearest.
  const gtfs::ReadResult read = Read(LoopFeed(false));
  ASSERT_TRUE(read.feed);
  const gtfs::FareLookup lookup(*read.feed, 0);
  const int a = read.feed->findStop("A"), t = read.feed->findStop("T");
  for (const auto& [passes, yen] : {std::pair{0, 170}, std::pair{1, 190}, std::pair{5, 190}})
    EXPECT_EQ(lookup.fare(a, t, passes).value_or(-1), yen) << passes << " passes";
}

TEST(GtfsImport, FeedWithoutFareTablesIsRefusedUnlessPlainlyFlat) {
  struct Case {
    const char* name;
    bool attributes, rules;
    int fares;
    QString error;  // the start; empty: imports
  };
  const Case cases[] = {
      {"no fare table at all", false, false, 0, "fare_attributes.txt がフィードにない"},
      {"rules without attributes", false, true, 0, "fare_attributes.txt がフィードにない"},
      {"two fares without rules", true, false, 2, "fare_rules.txt がフィードにないので、fare_attributes.txt の 2 種類"},
      {"one fare without rules: that fare everywhere", true, false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniFeed f;
    f.stop("S1", "一", "Z1").stop("S2", "二", "Z2").route("R1").trip("R1", "T1", {"S1", "S2"});
    for (int i = 0; i < c.fares; ++i) f.fare(QStringLiteral("F%1").arg(i), 200 + 10 * i);
    f.fareTables(c.attributes, c.rules);
    if (!c.attributes) f.tables.remove("fare_attributes.txt");
    const Imported im = Import(f);
    if (c.error.isEmpty()) {
      ASSERT_TRUE(im.result.ok()) << im.result.error.toStdString();
      EXPECT_EQ(im.result.records[1].Fare[1], 200);
    } else {
      EXPECT_TRUE(im.result.error.startsWith(c.error)) << im.result.error.toStdString();
    }
  }
}

TEST(GtfsImport, PoleSuffixesAreDroppedFromNamesAndReadings) {
  struct Case {
    QString name, reading;
    QString shown, spoken;
  };
  const Case cases[] = {
      {"南幸町二丁目１番のりば", "みなみさいわいちょうにちょうめ１ばんのりば", "南幸町二丁目", "みなみさいわいちょうにちょうめ"},
      {"市民病院3番乗り場", "", "市民病院", ""},
      {"駅前Aのりば", "えきまえAのりば", "駅前", "えきまえ"},
      {"のりば", "", "のりば", ""},                   // nothing would be left
      {"中央通り", "ちゅうおうどおり", "中央通り", "ちゅうおうどおり"},
      {"本町二丁目 ２番のりば", "", "本町二丁目", ""},
  };
  MiniFeed f;
  QStringList ids;
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const QString id = QStringLiteral("S%1").arg(i);
    f.stop(id, cases[i].name, "Z");
    if (!cases[i].reading.isEmpty()) f.reading(id, cases[i].reading);
    ids << id;
  }
  f.route("R1").trip("R1", "T1", ids).fare("F1", 200).rule("F1", "R1", "Z", "Z");
  const Imported im = Import(f);
  ASSERT_TRUE(im.result.ok()) << im.result.error.toStdString();
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].name.toStdString());
    EXPECT_EQ(im.result.records[size_t(i)].Chimei, cases[i].shown);
    EXPECT_EQ(im.result.readings[i], cases[i].spoken);
  }
}

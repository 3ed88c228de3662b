// Reading a feed: every layout a publisher writes reads the same, a broken feed names the
// file, the line and the field, and every size is bounded.
#include "GtfsFixtures.h"

#include "gtfs/GtfsCsv.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace gtfstest;

namespace {

// A stop name with a comma, a quote and a line end: only quoting carries it.
const QString kAwkwardName = QStringLiteral("駅前, \"北\"\n口");

MiniFeed SmallFeed() {
  MiniFeed f;
  f.stop("P1", "中央駅", "", "", "1")
      .stop("P1-1", "中央駅1番のりば", "Z1", "P1")
      .stop("S2", kAwkwardName, "Z2")
      .stop("S3", "終点", "Z3")
      .route("R1")
      .trip("R1", "T1", {"P1-1", "S2", "S3"})
      .trip("R1", "T2", {"P1-1", "S3"})
      .fare("F1", 200)
      .fare("F2", 260)
      .rule("F1", "R1", "Z1", "Z2")
      .rule("F2", "R1", "Z1", "Z3")
      .rule("F1", "R1", "Z2", "Z3")
      .reading("P1", "ちゅうおうえき");
  return f;
}

// Everything the import reads from a feed, as one text to compare.
QString Digest(const gtfs::Feed& f) {
  QStringList out;
  for (const auto& s : f.stops)
    out << QStringLiteral("stop %1|%2|%3|%4|%5").arg(s.id, s.name, s.zoneId).arg(s.parent).arg(s.locationType);
  for (const auto& r : f.routes) out << QStringLiteral("route %1|%2|%3").arg(r.id, r.shortName, r.longName);
  for (const auto& t : f.trips) {
    QStringList stops;
    for (const auto& st : t.times) stops << QString::number(st.stop) + QLatin1Char('/') + QString::number(st.pickupType);
    out << QStringLiteral("trip %1|%2|%3|%4").arg(t.id).arg(t.route).arg(stops.join(QLatin1Char(' ')), t.defect);
  }
  for (const auto& fa : f.fares) out << QStringLiteral("fare %1|%2|%3").arg(fa.id).arg(fa.price).arg(fa.paymentMethod);
  for (const auto& r : f.fareRules)
    out << QStringLiteral("rule %1|%2|%3|%4").arg(r.fare).arg(r.route).arg(r.origin).arg(r.destination);
  for (auto it = f.readingByStopId.cbegin(); it != f.readingByStopId.cend(); ++it)
    out << QStringLiteral("reading %1|%2").arg(it.key(), *it);
  return out.join(QLatin1Char('\n'));
}

}  // namespace

TEST(GtfsFeedRead, EveryLayoutReadsTheSameFeed) {
  const MiniFeed feed = SmallFeed();
  const gtfs::ReadResult plain = Read(feed);
  ASSERT_TRUE(plain.feed) << plain.message().toStdString();
  EXPECT_EQ(plain.feed->stops[2].name, kAwkwardName);
  EXPECT_EQ(plain.feed->stops[1].parent, 0);
  const QString expected = Digest(*plain.feed);

  QTemporaryDir tmp;
  struct Case {
    const char* name;
    Style style;
    enum { Memory, Zip, ZipInFolder, StoredZip, Folder, FolderInFolder } where;
  };
  const Case cases[] = {
      {"CR LF with a byte-order mark", {true, true, false, false, false}, Case::Memory},
      {"every field quoted", {false, false, true, false, false}, Case::Memory},
      {"columns reordered and one added", {false, true, false, true, true}, Case::Memory},
      {"a zip", {true, true, false, false, false}, Case::Zip},
      {"a zip with a folder inside", {}, Case::ZipInFolder},
      {"a zip that stores without compressing", {false, false, true, true, true}, Case::StoredZip},
      {"a folder", {true, false, false, false, false}, Case::Folder},
      {"a folder holding the feed's folder", {}, Case::FolderInFolder},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QMap<QString, QByteArray> tables = feed.bytes(c.style);
    const QString base = tmp.filePath(QString::number(++n));
    gtfs::ReadResult r;
    switch (c.where) {
      case Case::Memory:
        r = ReadBytes(tables);
        break;
      case Case::Zip:
      case Case::ZipInFolder:
      case Case::StoredZip: {
        const QByteArray zip = MakeZip(ZipEntries(tables, c.where == Case::ZipInFolder ? QStringLiteral("feed") : QString()),
                                       c.where == Case::StoredZip);
        ASSERT_TRUE(WriteFile(base + ".zip", zip));
        r = gtfs::ReadFeedAt(base + ".zip");
        break;
      }
      case Case::Folder:
        ASSERT_TRUE(WriteFolder(base, tables));
        r = gtfs::ReadFeedAt(base);
        break;
      case Case::FolderInFolder:
        ASSERT_TRUE(WriteFolder(base + "/gtfs-jp_20240401", tables));
        r = gtfs::ReadFeedAt(base);
        break;
    }
    ASSERT_TRUE(r.feed) << r.message().toStdString();
    EXPECT_EQ(Digest(*r.feed), expected);
  }
}

TEST(GtfsFeedRead, BrokenFeedNamesTheFileTheLineAndTheField) {
  struct Case {
    const char* name;
    QString table;
    std::function<void(QByteArray&)> breakIt;
    QString expected;  // the start of the message
  };
  auto replace = [](const char* from, const char* to) {
    return [=](QByteArray& b) { b.replace(QByteArray(from), QByteArray(to)); };
  };
  const Case cases[] = {
      {"a number that is none", "stop_times.txt", replace("T1,8:00:00,8:00:00,S2,20", "T1,8:00:00,8:00:00,S2,2O"),
       "stop_times.txt 3行目「stop_sequence」"},
      {"a location type out of range", "stops.txt", replace("Z3,0,", "Z3,7,"), "stops.txt 6行目「location_type」"},
      {"a price with a fraction", "fare_attributes.txt", replace("F2,260,", "F2,260.5,"),
       "fare_attributes.txt 3行目「price」"},
      {"a quote left open", "stops.txt", replace("S3,終点", "S3,\"終点"), "stops.txt 6行目「stop_name」"},
      {"a byte that is not UTF-8", "routes.txt", replace("テスト線", "\x83\x65\x83\x58\x83\x67"),
       "routes.txt 2行目「route_long_name」"},
      {"a missing column", "trips.txt", replace("trip_id", "trip_no"), "trips.txt 1行目: 列「trip_id」がありません"},
      {"a duplicate id", "stops.txt", replace("S3,終点", "S2,終点"), "stops.txt 6行目「stop_id」"},
      {"an empty id", "fare_rules.txt", replace("F2,R1", ",R1"), "fare_rules.txt 3行目「fare_id」"},
      {"an empty table", "routes.txt", [](QByteArray& b) { b.clear(); }, "routes.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QMap<QString, QByteArray> tables = SmallFeed().bytes();
    ASSERT_TRUE(tables.contains(c.table));
    QByteArray& t = tables[c.table];
    const QByteArray before = t;
    c.breakIt(t);
    ASSERT_NE(t, before) << "the case does not change the table";
    const gtfs::ReadResult r = ReadBytes(tables);
    EXPECT_FALSE(r.feed);
    EXPECT_TRUE(r.message().startsWith(c.expected)) << r.message().toStdString();
  }

  // A required table that is not there at all.
  QMap<QString, QByteArray> noStopTimes = SmallFeed().bytes();
  noStopTimes.remove(QStringLiteral("stop_times.txt"));
  EXPECT_TRUE(ReadBytes(noStopTimes).message().startsWith(QStringLiteral("stop_times.txt: ")));
}

TEST(GtfsFeedRead, LeftoversAreSkippedAndNoted) {
  MiniFeed f = SmallFeed();
  f.tables["stop_times.txt"].rows << QStringList{"T9", "", "", "S3", "10", "", ""};  // no such trip
  f.tables["fare_rules.txt"].rows << QStringList{"F9", "R1", "Z1", "Z3", ""};          // no such fare
  f.trip("R1", "T3", {"P1-1", "S404"});                                                  // no such stop
  const gtfs::ReadResult r = Read(f);
  ASSERT_TRUE(r.feed) << r.message().toStdString();
  const QString notes = r.feed->notes.join('\n');
  EXPECT_TRUE(notes.contains("stop_times.txt 7行目「trip_id」")) << notes.toStdString();
  EXPECT_TRUE(notes.contains("fare_rules.txt 5行目「fare_id」")) << notes.toStdString();
  const gtfs::Trip& t3 = r.feed->trips[size_t(r.feed->findTrip(QStringLiteral("T3")))];
  EXPECT_TRUE(t3.defect.contains("S404")) << t3.defect.toStdString();
}

TEST(GtfsFeedRead, EverySizeIsBounded) {
  const QMap<QString, QByteArray> tables = SmallFeed().bytes();
  struct Case {
    const char* name;
    gtfs::Limits limits;
    QString expected;
  };
  gtfs::Limits longLine;
  longLine.maxRecordBytes = 40;
  gtfs::Limits rows;
  rows.maxRows = 2;
  gtfs::Limits table;
  table.maxTableBytes = 100;
  gtfs::Limits total;
  total.maxTotalBytes = 600;
  const Case cases[] = {
      {"a record longer than its bound", longLine, "1行が長すぎます"},
      {"more rows than the bound", rows, "行が多すぎます"},
      {"a table larger than its bound", table, "大きすぎます"},
      {"a feed larger than its bound", total, "フィード全体が大きすぎます"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gtfs::ReadResult r = ReadBytes(tables, c.limits);
    EXPECT_FALSE(r.feed);
    EXPECT_TRUE(r.message().contains(c.expected)) << r.message().toStdString();
  }

  // A zip bomb: 64 MiB of one byte deflates to a few kilobytes; the table bound stops it
  // after a bounded read.
  QMap<QString, QByteArray> bomb = tables;
  bomb["stop_times.txt"] = QByteArray("trip_id,stop_id,stop_sequence\n") + QByteArray(64 << 20, 'A');
  const QByteArray zip = MakeZip(ZipEntries(bomb));
  ASSERT_LT(zip.size(), 1 << 20);
  gtfs::Limits small;
  small.maxTableBytes = 4 << 20;
  const gtfs::OpenedSource opened = gtfs::OpenZipBytes(zip, QStringLiteral("bomb.zip"), small);
  ASSERT_TRUE(opened.source) << opened.error.toStdString();
  const gtfs::ReadResult r = gtfs::ReadFeed(*opened.source, small);
  EXPECT_FALSE(r.feed);
  EXPECT_TRUE(r.message().startsWith(QStringLiteral("stop_times.txt"))) << r.message().toStdString();
}

TEST(GtfsZip, TruncatedOrDamagedArchivesGiveAMessage) {
  const QByteArray zip = MakeZip(ZipEntries(SmallFeed().bytes(), QStringLiteral("feed")));
  ASSERT_GT(zip.size(), 200);
  QTemporaryDir tmp;
  // Cut anywhere: the archive's directory at the end goes first, so no cut reads as a feed.
  for (const qsizetype keep : {qsizetype(0), qsizetype(3), zip.size() / 3, zip.size() / 2, zip.size() - 30, zip.size() - 1}) {
    SCOPED_TRACE(keep);
    const QString path = tmp.filePath(QStringLiteral("cut%1.zip").arg(keep));
    ASSERT_TRUE(WriteFile(path, zip.left(keep)));
    const gtfs::ReadResult r = gtfs::ReadFeedAt(path);
    EXPECT_FALSE(r.feed);
    EXPECT_TRUE(r.message().startsWith(path)) << r.message().toStdString();
  }

  // A flipped byte inside a stored table: the table's check sum no longer agrees.
  const QByteArray stored = MakeZip(ZipEntries(SmallFeed().bytes()), true);
  QByteArray damaged = stored;
  const qsizetype at = damaged.indexOf("中央駅1番のりば");
  ASSERT_GT(at, 0);
  damaged[at + 1] = char(damaged[at + 1] ^ 0x01);
  const gtfs::OpenedSource opened = gtfs::OpenZipBytes(damaged, QStringLiteral("damaged.zip"));
  ASSERT_TRUE(opened.source);
  const gtfs::ReadResult r = gtfs::ReadFeed(*opened.source);
  EXPECT_FALSE(r.feed);
  EXPECT_TRUE(r.message().startsWith(QStringLiteral("stops.txt"))) << r.message().toStdString();
}

TEST(GtfsFolder, OnlyRegularFilesAreRead) {
  QTemporaryDir tmp;
  const QMap<QString, QByteArray> tables = SmallFeed().bytes();
  // Through a link to a regular file: reads.
  const QString real = tmp.filePath(QStringLiteral("real"));
  ASSERT_TRUE(WriteFolder(real, tables));
  const QString linked = tmp.filePath(QStringLiteral("linked"));
  QMap<QString, QByteArray> rest = tables;
  rest.remove(QStringLiteral("stops.txt"));
  ASSERT_TRUE(WriteFolder(linked, rest));
  ASSERT_TRUE(QFile::link(real + "/stops.txt", linked + "/stops.txt"));
  EXPECT_TRUE(gtfs::ReadFeedAt(linked).feed);

  // A pipe under a table's name would hold a plain open() for ever.
  const QString piped = tmp.filePath(QStringLiteral("piped"));
  ASSERT_TRUE(WriteFolder(piped, rest));
  ASSERT_EQ(::mkfifo(QFile::encodeName(piped + "/stops.txt").constData(), 0600), 0);
  gtfs::ReadResult r = gtfs::ReadFeedAt(piped);
  EXPECT_FALSE(r.feed);
  EXPECT_TRUE(r.message().startsWith(QStringLiteral("stops.txt: "))) << r.message().toStdString();

  // And a pipe named as the feed itself.
  const QString pipeFeed = tmp.filePath(QStringLiteral("feed.zip"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipeFeed).constData(), 0600), 0);
  r = gtfs::ReadFeedAt(pipeFeed);
  EXPECT_FALSE(r.feed);
  EXPECT_TRUE(r.message().contains(QStringLiteral("通常のファイルではありません"))) << r.message().toStdString();
}

TEST(GtfsFeedRead, ProgressIsReportedAndCanCancel) {
  MiniFeed f = SmallFeed();
  QStringList ids;
  for (int i = 0; i < 30000; ++i) ids << (i % 2 ? QStringLiteral("S2") : QStringLiteral("S3"));
  f.trip("R1", "LONG", ids);
  const QMap<QString, QByteArray> tables = f.bytes();
  auto src = gtfs::MemorySource(tables);
  QList<qint64> seen;
  qint64 total = 0;
  gtfs::ReadResult r = gtfs::ReadFeed(*src, gtfs::Limits(), [&](qint64 done, qint64 all) {
    seen << done;
    total = all;
    return true;
  });
  ASSERT_TRUE(r.feed);
  ASSERT_FALSE(seen.isEmpty());
  qint64 bytes = 0;
  for (const QByteArray& b : tables) bytes += b.size();
  EXPECT_EQ(total, bytes);
  EXPECT_EQ(seen.last(), bytes);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  auto again = gtfs::MemorySource(tables);
  r = gtfs::ReadFeed(*again, gtfs::Limits(), [](qint64 done, qint64) { return done < 1000; });
  EXPECT_FALSE(r.feed);
  EXPECT_TRUE(r.cancelled);
}

namespace {

// Everything the reader takes from stop_times.txt, its notes and its error, as one text.
QString CallsDigest(const gtfs::ReadResult& r) {
  if (!r.feed) return QStringLiteral("error ") + r.message();
  const gtfs::Feed& f = *r.feed;
  QStringList out;
  for (const gtfs::Trip& t : f.trips) {
    out << QStringLiteral("trip %1 %2").arg(t.id, t.defect);
    for (const gtfs::StopTime& st : t.times)
      out << QStringLiteral("%1 %2 %3/%4 line %5 %6-%7 %8")
                 .arg(st.stop).arg(st.sequence).arg(st.pickupType).arg(st.dropOffType).arg(st.line)
                 .arg(st.arrival).arg(st.departure)
                 .arg(st.headsign >= 0 ? f.stopHeadsigns[size_t(st.headsign)] : QString());
  }
  out << f.notes << QString::number(f.moreNotes);
  return out.join(QLatin1Char('\n'));
}

}  // namespace

// A large stop_times.txt is read in pieces on other threads: whatever the bytes, the trips, the
// notes with their lines and the errors come out as when the table is read in one go.
TEST(GtfsFeedRead, StopTimesInPiecesReadAsInOneGo) {
  QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type,drop_off_type,stop_headsign\n";
  const char* const stops[] = {"P1-1", "S2", "S3"};
  auto row = [&](const char* trip, int i, const char* time, const char* stop, const QByteArray& headsign) {
    times += QStringLiteral("%1,%2,%2,%3,%4,0,%5,").arg(QLatin1String(trip), QLatin1String(time), QLatin1String(stop))
                 .arg(i).arg(i % 2).toUtf8() + headsign + "\n";
  };
  for (int i = 1; i <= 12; ++i) row("T1", i, "8:05:00", stops[i % 3], i % 3 == 0 ? "\"中央, \"\"北\"\"\n行\"" : "");
  for (int i = 1; i <= 3; ++i) row("TX", i, "8:10:00", "S2", "");  // no such trip
  for (int i = 1; i <= 10; ++i)
    row("T2", i, i == 4 ? "8:6O:00" : "25:10:00", i == 6 ? "S404" : stops[i % 3], i == 8 ? "駅前" : "");
  for (int i = 13; i <= 15; ++i) row("T1", i, "8:20:00", stops[i % 3], "");  // the trip's rows apart

  struct Case {
    const char* name;
    std::function<void(QByteArray&)> change;
    gtfs::Limits limits;
  };
  auto none = [](QByteArray&) {};
  gtfs::Limits fewRows;
  fewRows.maxRows = 20;
  gtfs::Limits shortRecords;
  shortRecords.maxRecordBytes = 120;
  const Case cases[] = {
      {"as written", none, {}},
      {"CR LF with a byte-order mark", [](QByteArray& b) { b.replace("\n", "\r\n").prepend("\xEF\xBB\xBF"); }, {}},
      {"lone CRs only", [](QByteArray& b) { b.replace("\n", "\r"); }, {}},
      {"blank lines and a lone CR", [](QByteArray& b) { b.replace("TX,1,", "\n \n\nTX,1,").replace("T2,5,", "\rT2,5,"); }, {}},
      {"no line end at the end", [](QByteArray& b) { b.chop(1); }, {}},
      {"a mark like the byte-order mark inside", [](QByteArray& b) { b.replace("\nT2,7,", "\n\xEF\xBB\xBFT2,7,"); }, {}},
      {"a headsign longer than a piece", [](QByteArray& b) { b.replace("駅前", QByteArray(400, 'x')); }, {}},
      {"a sequence that does not read, late", [](QByteArray& b) { b.replace("T1,14,", "T1,1A,"); }, {}},
      {"an empty trip id", [](QByteArray& b) { b.replace("\nT2,9,", "\n,9,"); }, {}},
      {"a quote left open", [](QByteArray& b) { b.replace("T2,9,8", "T2,\"9,8"); }, {}},
      {"bytes that are not UTF-8", [](QByteArray& b) { b.replace("駅前", "\x83\x65"); }, {}},
      {"more rows than the bound", none, fewRows},
      {"a record longer than its bound", [](QByteArray& b) { b.replace("駅前", QByteArray(200, 'x')); }, shortRecords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QMap<QString, QByteArray> tables = SmallFeed().bytes();
    tables["stop_times.txt"] = times;
    c.change(tables["stop_times.txt"]);
    gtfs::Limits whole = c.limits;
    whole.pieceBytes = 1 << 30;
    const QString expected = CallsDigest(ReadBytes(tables, whole));
    EXPECT_TRUE(expected.contains(QStringLiteral("stop_times.txt "))) << expected.toStdString();
    for (const int piece : {1, 30, 64, 200}) {
      SCOPED_TRACE(piece);
      gtfs::Limits pieces = c.limits;
      pieces.pieceBytes = piece;
      EXPECT_EQ(CallsDigest(ReadBytes(tables, pieces)).toStdString(), expected.toStdString());
    }
  }
}

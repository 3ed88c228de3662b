// "hy3csv gtfs": what it prints, what it writes and how it ends, on the sample feed zipped.
#include "GtfsFixtures.h"

#include "route/DataIo.h"
#include "route/Hy3Csv.h"
#include "sound/TapeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gtfstest;

namespace {

struct CommandRun {
  int status = -1;
  QStringList out, err;
};

CommandRun Command(const QStringList& args) {
  CommandRun r;
  QStringList all{QStringLiteral("gtfs")};
  all << args;
  r.status = Hy3Csv::Run(all, [&](Hy3Csv::Stream to, const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) lines.removeLast();
    (to == Hy3Csv::Stream::Out ? r.out : r.err) << lines;
  });
  return r;
}

const QString kTrip = QStringLiteral("21000-0-平日（月～金）-001");

}  // namespace

TEST(GtfsCommand, ListsRoutesWithTheirPatterns) {
  QTemporaryDir tmp;
  const CommandRun r = Command({SampleZip(tmp), QStringLiteral("--list")});
  ASSERT_EQ(r.status, 0) << r.err.join('\n').toStdString();
  const QStringList expected{
      "系統 25000-1 川56 矢向末吉橋循環 [均一運賃 210 円、乗車時払い]",
      "  パターン 1: 22 停留所 川崎駅西口 → 川崎駅西口、3 便  代表便 25000-1-平日（月～金）-001",
      "系統 21000-0 川57 末吉橋矢向循環",
      "  パターン 1: 21 停留所 川崎駅西口 → 川崎駅西口、3 便  代表便 21000-0-平日（月～金）-001",
  };
  for (const QString& line : expected) EXPECT_TRUE(r.out.contains(line)) << line.toStdString() << "\n" << r.out.join('\n').toStdString();
}

TEST(GtfsCommand, ImportWritesBothFilesAndSaysWhat) {
  QTemporaryDir tmp;
  const QString feed = SampleZip(tmp);
  const QString out = tmp.filePath(QStringLiteral("out"));
  const CommandRun r = Command({feed, "--trip", kTrip, "--route-no", "0057", "--stops=2-21", "--out", out, "--strict", "--mkdir"});
  ASSERT_EQ(r.status, 0) << r.err.join('\n').toStdString();
  const QString said = r.out.join('\n');
  EXPECT_TRUE(said.contains("停留所 2～21 番目の 20 停留所")) << said.toStdString();
  EXPECT_TRUE(said.contains("運賃データ " + out + "/57.hy3 を書きました (20 停留所)")) << said.toStdString();
  EXPECT_TRUE(said.contains("放送用データ " + out + "/57Tp.csv を書きました (20 件)")) << said.toStdString();

  DataIo::RouteData route;
  ASSERT_TRUE(DataIo::LoadRoute(route, {"57", 1, out, {}}).ok());
  EXPECT_EQ(route.RecordCount, 20);
  EXPECT_EQ(route.table(1).Chimei, QStringLiteral("南幸町二丁目"));  // a pole without a parent: its suffix dropped
  EXPECT_TRUE(sound::ReadTapeFile(out + "/57Tp.csv").ok);
}

TEST(GtfsCommand, ExitStatusTellsUsageFromFailure) {
  QTemporaryDir tmp;
  const QString feed = SampleZip(tmp);
  const QString out = tmp.filePath(QStringLiteral("out"));
  struct Case {
    const char* name;
    QStringList args;
    int status;
    QString message;  // the start of the first line on the error stream
  };
  const Case cases[] = {
      {"no feed", {"--list"}, 2, "フィードを指定してください"},
      {"neither list nor trip", {feed}, 2, "--list か --trip"},
      {"both list and trip", {feed, "--list", "--trip", kTrip}, 2, "--list か --trip"},
      {"no route number", {feed, "--trip", kTrip}, 2, "--route-no で系統番号"},
      {"a route number of six digits", {feed, "--trip", kTrip, "--route-no", "123456"}, 2, "系統番号「123456」"},
      {"a range that is none", {feed, "--trip", kTrip, "--route-no", "5", "--stops", "3"}, 2, "--stops は「3-40」"},
      {"an option it does not know", {feed, "--list", "--colour"}, 2, "--colour は使えません"},
      {"a value missing", {feed, "--trip"}, 2, "--trip の後に値がありません"},
      {"a feed that is not there", {tmp.filePath("none.zip"), "--list"}, 1, tmp.filePath("none.zip") + " がありません"},
      {"a trip that is not there", {feed, "--trip", "X", "--route-no", "5", "--out", out}, 1, "便「X」は trips.txt にありません"},
      {"a range past the trip", {feed, "--trip", kTrip, "--route-no", "5", "--stops", "1-30", "--out", out}, 1, "--stops 1-30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandRun r = Command(c.args);
    EXPECT_EQ(r.status, c.status);
    ASSERT_FALSE(r.err.isEmpty());
    EXPECT_TRUE(r.err.first().startsWith(c.message)) << r.err.first().toStdString();
  }
  EXPECT_FALSE(QDir(out).exists()) << "a failed import writes nothing";
}

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(GtfsCommand, ListShowsHeadsignsServiceDaysDeparturesAndAnOutdatedFeed) {
  QTemporaryDir tmp;
  const CommandRun r = Command({SampleZip(tmp), "--list", "--route", "21000-0"});
  ASSERT_EQ(r.status, 0) << r.err.join('\n').toStdString();
  const QString said = r.out.join('\n');
  for (const QString& line : {QStringLiteral("    行き先: 末吉橋矢向循環"),
                              QStringLiteral("    平日（月～金） (月～金、2017-04-01～2017-04-30、追加 "),
                              QStringLiteral("6時 27 38 49"),
                              QStringLiteral("注意: このフィードの有効期限 2017-04-30")})
    EXPECT_TRUE(said.contains(line)) << line.toStdString() << "\n" << said.toStdString();
  EXPECT_FALSE(said.contains("川56")) << "--route lists that route alone";
}

TEST(GtfsCommand, AtPicksTheTripLeavingTheFirstStopThenOrTheNextOne) {
  QTemporaryDir tmp;
  const QString feed = SampleZip(tmp);
  struct Case {
    const char* name;
    QString at, date;
    int status;
    QString trip;  // the trip written; for a failure, the start of the error
    QString note;
  };
  // 21000-0 leaves 川崎駅西口 at 6:27, 6:38 and 6:49 on weekdays (stop_times.txt).
  const Case cases[] = {
      {"exactly then", "6:38", "2017-04-03", 0, "21000-0-平日（月～金）-002", "2017-04-03 の 6:38 発の便"},
      {"the next one after", "6:39", "2017-04-03", 0, "21000-0-平日（月～金）-003", "次の 6:49 発の便"},
      {"before the first", "05:00", "2017-04-03", 0, "21000-0-平日（月～金）-001", "次の 6:27 発の便"},
      {"after the last", "6:50", "2017-04-03", 1, "系統「21000-0」に 2017-04-03 の 6:50 以降", ""},
      {"a Saturday without weekday trips", "6:38", "2017-04-08", 1, "系統「21000-0」に 2017-04-08", ""},
      {"a time that is none", "6:61", "2017-04-03", 2, "--at は「8:05」", ""},
      {"a date that is none", "6:38", "2017-02-30", 2, "--date は「2025-04-01」", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = tmp.filePath(QStringLiteral("at-%1").arg(&c - cases));
    const CommandRun r = Command({feed, "--route", "21000-0", "--at", c.at, "--date", c.date, "--route-no", "7",
                                  "--out", out, "--mkdir"});
    EXPECT_EQ(r.status, c.status) << r.err.join('\n').toStdString();
    if (c.status != 0) {
      ASSERT_FALSE(r.err.isEmpty());
      EXPECT_TRUE(r.err.first().startsWith(c.trip)) << r.err.first().toStdString();
      continue;
    }
    const QString said = r.out.join('\n');
    EXPECT_TRUE(said.contains(c.note)) << said.toStdString();
    EXPECT_TRUE(said.contains("便 " + c.trip + " (系統 21000-0")) << said.toStdString();
    EXPECT_TRUE(QString::fromUtf8(ReadAll(out + "/7.source.txt")).contains("便 " + c.trip));
  }
}

TEST(GtfsCommand, RefusesToReplaceARouteOrMakeAFolderUnlessTold) {
  QTemporaryDir tmp;
  const QString feed = SampleZip(tmp);
  const QString out = tmp.filePath(QStringLiteral("out"));
  const QStringList import{feed, "--trip", kTrip, "--route-no", "57", "--out", out};

  // A folder that is not there is a typo until --mkdir says otherwise.
  CommandRun r = Command(import);
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.err.isEmpty());
  EXPECT_EQ(r.err.first(), "出力先のフォルダー " + out + " がありません (作るときは --mkdir を付けてください)");
  EXPECT_FALSE(QFileInfo::exists(out));
  r = Command(QStringList(import) << "--mkdir");
  ASSERT_EQ(r.status, 0) << r.err.join('\n').toStdString();

  // Either file of the route there: refused, naming it, and left as it was.
  for (const QString& name : {QStringLiteral("57.hy3"), QStringLiteral("57Tp.csv")}) {
    SCOPED_TRACE(name.toStdString());
    QDir(out).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(WriteFile(out + "/" + name, "old"));
    r = Command(import);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.value(0), "次のファイルがすでにあります。置き換えるときは --force を付けてください:");
    EXPECT_EQ(r.err.value(1), "  " + out + "/" + name);
    EXPECT_EQ(ReadAll(out + "/" + name), QByteArray("old"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 1);

    r = Command(QStringList(import) << "--force");
    ASSERT_EQ(r.status, 0) << r.err.join('\n').toStdString();
    EXPECT_TRUE(r.out.join('\n').contains("を上書きしました")) << r.out.join('\n').toStdString();
    EXPECT_NE(ReadAll(out + "/" + name), QByteArray("old"));
  }
}

TEST(GtfsCommand, ImportWritesTheTimetableAndWhereTheRouteCameFrom) {
  MiniFeed f;
  // The heading names the stops as the fare data does, a character Shift-JIS lacks replaced.
  f.route("R1").stop("S1", "一", "Z").stop("S2", "𠮷田", "Z").stop("S3", "三", "Z").fare("F1", 200).rule("F1", "R1", "Z", "Z");
  f.feedInfo("2025.04", "20250401", "20990331");
  // Listed late first; one runs past midnight and waits at a stop.
  f.timedTrip("R1", "T2", "平日", {"S1", "S2", "S3"}, {"24:50:00", "24:58:00-25:01:00", "25:10:00"}, "東町");
  f.timedTrip("R1", "T1", "土日", {"S1", "S2", "S3"}, {"07:00:00", "07:05:00", "07:12:00"}, "東町, 北口経由");
  f.timedTrip("R1", "T3", "平日", {"S1", "S3"}, {"08:00:00", "08:10:00"});  // another pattern
  QTemporaryDir tmp;
  const QString feed = tmp.filePath("feed");
  ASSERT_TRUE(WriteFolder(feed, f.bytes()));
  const CommandRun r = Command({feed, "--trip", "T2", "--route-no", "00031", "--out", tmp.path()});
  ASSERT_EQ(r.status, 0) << r.err.join('\n').toStdString();

  EXPECT_EQ(QString::fromUtf8(ReadAll(tmp.filePath("31.times.csv"))),
            QStringLiteral("trip_id,service_id,headsign,一,〓田,三\n"
                           "T1,土日,\"東町, 北口経由\",07:00:00,07:05:00,07:12:00\n"
                           "T2,平日,東町,24:50:00,24:58:00-25:01:00,25:10:00\n"));
  const QString source = QString::fromUtf8(ReadAll(tmp.filePath("31.source.txt")));
  EXPECT_EQ(source.count('\n'), 1);
  for (const QString& part : {"フィード " + feed, QStringLiteral("事業者 テスト交通"),
                              QStringLiteral("feed_info 版 2025.04 期間 2025-04-01～2099-03-31"), QStringLiteral("フォルダー "),
                              QStringLiteral("便 T2 (系統 R1) 停留所 1～3 番目"), QStringLiteral("取り込み 20")})
    EXPECT_TRUE(source.contains(part)) << part.toStdString() << "\n" << source.toStdString();
  // The tape greets at the first stop with where the trip is bound.
  const sound::TapeFileResult tape = sound::ReadTapeFile(tmp.filePath("31Tp.csv"));
  ASSERT_TRUE(tape.ok);
  EXPECT_EQ(tape.entries.value(0).Text, QStringLiteral("ご乗車ありがとうございます。この バスは、東町行きです。"));
  EXPECT_EQ(tape.entries.value(2).Text, QStringLiteral("次は、終点、三です。"));
}

TEST(GtfsCommand, AllImportsEveryPatternAndKeepsItsNumberAcrossRuns) {
  // Route R1: a pattern of 3 stops and a shorter one; R2: 60 stops of a ticket each, more
  // than the board holds.
  auto build = [](bool withNewPattern) {
    MiniFeed f;
    f.route("R1", "10", "本線").route("R2", "20", "長い線");
    for (int i = 1; i <= 60; ++i) f.stop(QStringLiteral("L%1").arg(i), QStringLiteral("長%1").arg(i), QStringLiteral("Y%1").arg(i));
    f.stop("S1", "一", "Z").stop("S2", "二", "Z").stop("S3", "三", "Z");
    f.fare("F1", 200).rule("F1", "R1", "Z", "Z");
    f.trip("R1", "A1", {"S1", "S2", "S3"}).trip("R1", "A2", {"S1", "S2", "S3"}).trip("R1", "B1", {"S1", "S3"});
    QStringList longStops;
    for (int i = 1; i <= 60; ++i) longStops << QStringLiteral("L%1").arg(i);
    f.trip("R2", "C1", longStops);
    for (int i = 1; i <= 60; ++i)
      for (int j = i + 1; j <= 60; ++j)
        f.rule(j - i < 2 ? "F1" : "F2", "R2", QStringLiteral("Y%1").arg(i), QStringLiteral("Y%1").arg(j));
    f.fare("F2", 300);
    // A new pattern with the most trips: the listing now counts it first.
    if (withNewPattern)
      for (const char* trip : {"D1", "D2", "D3"}) f.trip("R1", trip, {"S3", "S2", "S1"});
    return f;
  };
  QTemporaryDir tmp;
  const QString feed = tmp.filePath("feed"), out = tmp.filePath("out");
  ASSERT_TRUE(WriteFolder(feed, build(false).bytes()));
  CommandRun r = Command({feed, "--all", "--out", out, "--mkdir"});
  EXPECT_EQ(r.status, 0) << r.err.join('\n').toStdString();
  QString said = r.out.join('\n');
  EXPECT_TRUE(said.contains("1 | R1 10 本線 | 1 | 一 → 三 | 3 | 1 | 書きました")) << said.toStdString();
  EXPECT_TRUE(said.contains("2 | R1 10 本線 | 2 | 一 → 三 | 2 | 1 | 書きました")) << said.toStdString();
  EXPECT_TRUE(said.contains("3 | R2 20 長い線 | 1 | 長1 → 長60 | 60 | - | 取り込めません")) << said.toStdString();
  EXPECT_TRUE(said.contains("系統番号 3 (R2 パターン 1) は取り込めません: 整理券番号が 50 を超えます")) << said.toStdString();
  EXPECT_TRUE(said.contains("2 パターンを書きました、1 パターンは取り込めません")) << said.toStdString();
  for (const char* name : {"1.hy3", "1Tp.csv", "1.times.csv", "1.source.txt", "2.hy3", "2Tp.csv"})
    EXPECT_TRUE(QFileInfo::exists(out + "/" + name)) << name;
  EXPECT_FALSE(QFileInfo::exists(out + "/3.hy3"));
  const QByteArray numbers = ReadAll(out + "/gtfs-numbers.csv");
  QStringList longKey;
  for (int i = 1; i <= 60; ++i) longKey << QStringLiteral("L%1").arg(i);
  EXPECT_EQ(numbers, "route_id,pattern,number\nR1,S1>S2>S3,1\nR1,S1>S3,2\nR2," + longKey.join('>').toUtf8() + ",3\n");
  DataIo::RouteData route;
  ASSERT_TRUE(DataIo::LoadRoute(route, {"2", 1, out, {}}).ok());
  EXPECT_EQ(route.RecordCount, 2);

  // Again on the same feed: the files are there, so --force; the numbers are the same.
  r = Command({feed, "--all", "--out", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.value(0), "次のファイルがすでにあります。置き換えるときは --force を付けてください:");
  r = Command({feed, "--all", "--out", out, "--force"});
  EXPECT_EQ(r.status, 0) << r.err.join('\n').toStdString();
  EXPECT_EQ(ReadAll(out + "/gtfs-numbers.csv"), numbers);
  EXPECT_TRUE(r.out.join('\n').contains("2 | R1 10 本線 | 2 | 一 → 三 | 2 | 1 | 上書きしました")) << r.out.join('\n').toStdString();

  // The feed updated with a new pattern: the old ones keep their numbers.
  ASSERT_TRUE(WriteFolder(feed, build(true).bytes()));
  r = Command({feed, "--all", "--route", "R1", "--out", out, "--force"});
  EXPECT_EQ(r.status, 0) << r.err.join('\n').toStdString();
  said = r.out.join('\n');
  EXPECT_TRUE(said.contains("4 | R1 10 本線 | 1 | 三 → 一 | 3 | 1 | 書きました")) << said.toStdString();
  EXPECT_TRUE(said.contains("1 | R1 10 本線 | 2 | 一 → 三 | 3 |")) << said.toStdString();
  EXPECT_TRUE(said.contains("2 | R1 10 本線 | 3 | 一 → 三 | 2 |")) << said.toStdString();
  EXPECT_FALSE(said.contains("長い線")) << "--route imports that route alone";
  EXPECT_TRUE(ReadAll(out + "/gtfs-numbers.csv").startsWith(numbers));
  EXPECT_TRUE(ReadAll(out + "/gtfs-numbers.csv").endsWith("R1,S3>S2>S1,4\n"));

  // A mapping that is broken is refused before anything is written.
  const QString bad = tmp.filePath("bad.csv");
  ASSERT_TRUE(WriteFile(bad, "route_id,pattern,number\nR1,S1>S3,2\nR1,S1>S2>S3,02\n"));
  r = Command({feed, "--all", "--numbers", bad, "--out", tmp.filePath("none"), "--mkdir"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.value(0).contains("3行目: 系統番号 02 は 2行目にもあります")) << r.err.value(0).toStdString();
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath("none/1.hy3")));
}

// "hy3csv gtfs": what it prints, what it writes and how it ends, on the sample feed zipped.
#include "GtfsFixtures.h"

#include "route/DataIo.h"
#include "route/Hy3Csv.h"
#include "sound/TapeFile.h"

#include <QDir>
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

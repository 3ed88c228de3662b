// K31_000 --ride as a real process: a kiosk's start into a ride by the timetable, its log, its
// end with --quit-at-end, and a route or trip that is not there said on stderr with exit 1.
#include "app/CommandLine.h"
#include "install/ProcessSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(K31_BUILD_DIR "/K31_000");

// A folder the program starts in, with route 12 and a table of one trip a minute a stop; with
// no settings file the fare data is read from there.
struct Kiosk {
  QTemporaryDir home;
  Kiosk() {
    QFile::copy(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"), home.filePath("12.hy3"));
    QFile t(home.filePath("12.times.csv"));
    if (!t.open(QIODevice::WriteOnly)) return;
    t.write("trip_id,service_id,headsign,駅前,市役所前,中央通り,県立病院前,本町二丁目,図書館・美術館前,山下公園,"
            "東高校前,緑ヶ丘団地,運動公園入口,北町車庫\n"
            "A1,平日,北町車庫,08:00:00,08:01:00,08:02:00,08:03:00,08:04:00,08:05:00,08:06:00,08:07:00,08:08:00,"
            "08:09:00,08:10:00\n");
  }
  processsupport::Ran run(const QStringList& args) {
    QProcessEnvironment env = processsupport::BareEnvironment(home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return processsupport::Run(kProgram, args, env, 60000, home.path());
  }
};

}  // namespace

TEST(RideCommandLine, AWrongRouteOrTripIsSaidAndEndsWithOne) {
  Kiosk k;
  struct Case {
    QStringList args;
    const char* says;
  };
  const Case cases[] = {
      {{"--ride", "99"}, "系統「99」を運行できません"},
      {{"--ride", "12", "--trip", "B7"}, "便「B7」は系統「12」の時刻表にありません"},
      {{"--ride", "12", "--at", "23:00"}, "23:00 以降に出る便はありません"},
      {{"--ride", "12", "--speed", "7"}, "--speed は"},
      {{"--trip", "A1"}, "--ride と使います"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const processsupport::Ran r = k.run(c.args);
    EXPECT_TRUE(r.exitedWith(c.args.contains("--speed") || !c.args.contains("--ride") ? 2 : 1)) << r.describe().toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains(QString::fromUtf8(c.says))) << r.describe().toStdString();
  }
}

TEST(RideCommandLine, RidesTheTripAtSixtyTimesLogsEveryStepAndQuitsAtTheEnd) {
  Kiosk k;
  const processsupport::Ran r = k.run({"--ride", "12", "--trip", "A1", "--speed", "60", "--ride-log", "log.csv", "--quit-at-end"});
  ASSERT_TRUE(r.exitedWith(0)) << r.describe().toStdString();
  QFile log(k.home.filePath("log.csv"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 11) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("ride_time,wall_time,position,stop,announcement"));
  for (int i = 1; i <= 10; ++i) {
    const QStringList f = lines[i].split(',');
    ASSERT_EQ(f.size(), 5);
    EXPECT_EQ(f[0], QStringLiteral("08:%1:00").arg(i - 1, 2, 10, QLatin1Char('0'))) << "on its minute";
    EXPECT_EQ(f[2].toInt(), i + 1);
  }
  EXPECT_TRUE(lines[10].contains(QStringLiteral("北町車庫")));
}

// The timetable ride reached as a user reaches it, under a real X server: route 12 keyed in on
// the console, "時刻表で運行" opened by its key, x60 chosen, the ride log named in the chooser and
// 開始 pressed, all by real key events; the operator's PageDown pauses the ride and 再開 goes
// on without a double step. The log the ride wrote is the witness.
#include "XSession.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using xtest::XSession;

namespace {

QStringList LogLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool WaitLines(const QString& path, int lines, int ms) {
  QDeadlineTimer until(ms);
  while (!until.hasExpired()) {
    if (LogLines(path).size() >= lines) return true;
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

TEST(TimetableUnderX, TheDialogRunsTheRideAndTheOperatorTakesOver) {
  XSession x({QSize(1280, 800)});
  if (!x.ok()) GTEST_SKIP() << "no X display for this test: " << x.why().toStdString();
  QTemporaryDir work;
  ASSERT_TRUE(QFile::copy(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"), work.filePath("12.hy3")));
  {
    QFile t(work.filePath("12.times.csv"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("trip_id,service_id,headsign,駅前,市役所前,中央通り,県立病院前,本町二丁目,図書館・美術館前,山下公園,"
            "東高校前,緑ヶ丘団地,運動公園入口,北町車庫\n"
            "X1,平日,北町車庫,10:00:00,10:02:00,10:04:00,10:06:00,10:08:00,10:10:00,10:12:00,10:14:00,10:16:00,"
            "10:18:00,10:20:00\n");
  }
  const QString log = work.filePath("ride.csv");
  ASSERT_TRUE(x.startBoard(work.path()));
  const qulonglong console = x.waitWindow(QStringLiteral("集中操作盤"), 20000);
  ASSERT_NE(console, 0u);

  // 系統 12, 区間 1, リセット, from the keyboard; then the lamp test.
  x.focus(console);
  x.key(QStringLiteral("slash 1 2 minus 1 Return"));
  QThread::msleep(4000);
  x.key(QStringLiteral("ctrl+t"));
  const qulonglong dialog = x.waitWindow(QStringLiteral("時刻表で運行"), 10000);
  ASSERT_NE(dialog, 0u) << "Ctrl+T did not open the window";
  x.focus(dialog);
  x.key(QStringLiteral("alt+m alt+x End"));  // simulated, x60
  x.key(QStringLiteral("alt+k"));
  const qulonglong chooser = x.waitWindow(QStringLiteral("運行記録"), 10000);
  ASSERT_NE(chooser, 0u);
  x.focus(chooser);
  x.xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), log});
  x.key(QStringLiteral("Return"));
  QThread::msleep(500);
  x.focus(dialog);
  x.key(QStringLiteral("alt+s"));

  // Three steps by the timetable (two minutes each: two seconds at x60), then the operator's.
  ASSERT_TRUE(WaitLines(log, 4, 30000)) << LogLines(log).join('\n').toStdString();
  x.focus(console);
  x.key(QStringLiteral("Next"));
  const int atPause = int(LogLines(log).size());
  QThread::msleep(4000);
  EXPECT_EQ(LogLines(log).size(), atPause) << "the ride goes on after a hand step";

  x.focus(dialog);
  x.key(QStringLiteral("alt+g"));
  ASSERT_TRUE(WaitLines(log, atPause + 1, 30000));
  QDeadlineTimer until(60000);
  while (!until.hasExpired() && !LogLines(log).last().contains(QStringLiteral("北町車庫"))) QThread::msleep(200);
  const QStringList lines = LogLines(log);
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("ride_time,wall_time,position,stop,announcement"));
  // Each position once, in order, with the one the operator stepped to left out.
  QList<int> positions;
  for (int i = 1; i < lines.size(); ++i) positions << lines[i].split(u',').value(2).toInt();
  for (int i = 1; i < positions.size(); ++i) EXPECT_GT(positions[i], positions[i - 1]) << lines.join('\n').toStdString();
  EXPECT_EQ(positions.size(), 9) << lines.join('\n').toStdString();
  EXPECT_EQ(positions.last(), 11);
  x.board().kill();
  x.board().waitForFinished(5000);
}

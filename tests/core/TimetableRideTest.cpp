// The ride run by the timetable, through the ride object alone on a simulated clock: the table's
// reader, the spreading of stops that share a minute, every step on its time with its
// announcement, the operator's hand that pauses it, a loop through a whole day, and the log.
#include "ride/Ride.h"
#include "ride/RideLog.h"
#include "ride/Timetable.h"
#include "ride/TimetableRide.h"
#include "settings/SettingsRecord.h"
#include "sound/TapeFile.h"
#include "support/Clock.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using timetable::Table;
using timetable::Trip;

namespace {

const QStringList kStops12 = {"駅前",       "市役所前", "中央通り",     "県立病院前", "本町二丁目", "図書館・美術館前",
                              "山下公園",   "東高校前", "緑ヶ丘団地", "運動公園入口", "北町車庫"};

QByteArray Heading(const QStringList& stops) {
  return "trip_id,service_id,headsign," + stops.join(u',').toUtf8() + "\n";
}

// The tape as the board's own behaves: a step speaks the entry for a while, and a linked entry
// steps the board through the ride, as the owner wires it.
struct FakeTape {
  QList<sound::TapeEntry> entries;
  int pos = 0;
  int64_t speakingUntil = 0;
  int speechMs = 4000;
  int chimeMs = 0;  // a synchronous chime before each entry, holding the board that long
  QStringList spoken;
  int cut = 0;  // announcements started while another still spoke
  bool usable = true;

  void attach(Ride& ride, SimulatedClock& clock) {
    const sound::TapeFileResult read = sound::ReadTapeFile(QStringLiteral(K31_SOURCE_DIR "/data/sample/12Tp.csv"));
    ASSERT_TRUE(read.ok);
    entries = read.entries;
    RideTape t;
    t.load = [this](const QString&) { pos = 0; };
    t.next = [this, &ride, &clock] {
      if (pos >= entries.size()) return;
      // The board's clock runs on while a chime holds the board, as it does on the wall clock
      // and in a recording's waits.
      if (chimeMs > 0) clock.advance(chimeMs);
      ++pos;
      if (clock.msecs() < speakingUntil) ++cut;
      speakingUntil = clock.msecs() + speechMs;
      spoken << entries[pos - 1].Text;
      if (entries[pos - 1].LinkFlag == 1) ride.stepForward();
    };
    t.back = [this] { pos = std::max(0, pos - 1); };
    t.stop = [this] { speakingUntil = 0; };
    t.usable = [this] { return usable; };
    t.setEnabled = [](bool) {};
    t.position = [this] { return pos; };
    t.count = [this] { return int(entries.size()); };
    t.linked = [this](int p) { return p >= 1 && p <= entries.size() && entries[p - 1].LinkFlag == 1; };
    t.text = [this](int p) { return p >= 1 && p <= entries.size() ? entries[p - 1].Text : QString(); };
    t.seek = [this](int p) { pos = p; };
    t.speaking = [this, &clock] { return clock.msecs() < speakingUntil; };
    ride.setTape(std::move(t));
  }
};

SettingsRecord SampleSettings() {
  SettingsRecord s = SettingsRecord::DesignDefaults();
  s.dataDir.FareDataDir = QStringLiteral(K31_SOURCE_DIR "/data/sample");
  return s;
}

// Route 12 with two trips; the first has a run of three stops in one minute and a stop with
// no time, the second runs past midnight.
QByteArray Table12() {
  return Heading(kStops12) +
         "T1,平日,北町車庫,08:00:00,08:02:00,08:04:00,08:04:00,08:04:00,08:07:00,,08:11:00,08:12:00-08:13:00,08:15:00,08:20:00\n"
         "T2,平日,北町車庫,24:30:00,24:32:00,24:34:00,24:36:00,24:38:00,24:40:00,24:42:00,24:44:00,24:46:00,24:48:00,24:50:00\n";
}

struct StepSeen {
  int position;
  int64_t rideMs;
  int64_t boardMs;
  QString said;
};

class TimetableRideTest : public ::testing::Test {
protected:
  SettingsRecord settings = SampleSettings();
  SimulatedClock clock{QDateTime(QDate(2026, 4, 1), QTime(7, 0))};
  Ride ride{settings, clock};
  FakeTape tape;
  TimetableRide driver{ride, clock};
  std::vector<StepSeen> seen;

  void SetUp() override {
    tape.attach(ride, clock);
    const timetable::ReadResult r = timetable::ParseTimetable(Table12(), kStops12);
    ASSERT_TRUE(r.ok()) << r.problems.text().toStdString();
    driver.setTable(r.table, QStringLiteral("12"));
    QObject::connect(&driver, &TimetableRide::stepTaken, [this](int p, const QString& said) {
      seen.push_back({p, driver.rideMs(), clock.msecs(), said});
    });
  }
  // Runs the board's clock until the ride is no longer running, at most `ms`.
  void runUntilDone(int64_t ms) {
    const int64_t end = clock.msecs() + ms;
    while (clock.msecs() < end && driver.state() != TimetableRide::State::Ended && driver.state() != TimetableRide::State::Paused)
      clock.advance(100);
  }
};

}  // namespace

TEST(Timetable, ReadsTheTableAndRefusesAnotherRoutesWithTheStopWhereTheyPart) {
  const timetable::ReadResult ok = timetable::ParseTimetable("\xEF\xBB\xBF" + Table12(), kStops12);
  ASSERT_TRUE(ok.ok()) << ok.problems.text().toStdString();
  ASSERT_EQ(ok.table.trips.size(), 2u);
  const Trip& t1 = ok.table.trips[0];
  EXPECT_EQ(t1.id, QStringLiteral("T1"));
  EXPECT_EQ(t1.departure[6], 8 * 3600 + 9 * 60) << "a stop without a time lies halfway";
  EXPECT_EQ(t1.arrival[8], 8 * 3600 + 12 * 60);
  EXPECT_EQ(t1.departure[8], 8 * 3600 + 13 * 60);
  EXPECT_EQ(ok.table.trips[1].firstDeparture(), 24 * 3600 + 30 * 60);
  EXPECT_EQ(timetable::TripCaption(t1), QStringLiteral("08:00 北町車庫 (平日)"));

  struct Case {
    const char* name;
    QByteArray bytes;
    const char* says;  // a part of the first error
  };
  QStringList other = kStops12;
  other[4] = QStringLiteral("本町三丁目");
  const Case bad[] = {
      {"another route's stop", Heading(other) + "T1,a,b,1:00:00,,,,,,,,,,1:30:00\n", "5 番目の停留所が、時刻表では「本町三丁目」"},
      {"one stop short", Heading(kStops12.mid(0, 10)) + "T1,a,b,01:00:00,,,,,,,,,01:30:00\n", "運賃データには 11 番目の停留所「北町車庫」"},
      {"a heading of its own", "id,service,headsign," + kStops12.join(u',').toUtf8() + "\n", "1 列目が「trip_id」"},
      {"Shift-JIS", "trip_id,service_id,headsign,\x89\x77\x91\x4F\n", "UTF-8"},
      {"a quote never closed", Heading(kStops12) + "\"T1,a\n", "引用符"},
      {"empty", "", "見出しの行がありません"},
      {"no trip that can run", Heading(kStops12) + "T1,a,b,08:00:00,07:00:00,,,,,,,,,09:00:00\n", "運行できる便がありません"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    const timetable::ReadResult r = timetable::ParseTimetable(c.bytes, kStops12, QStringLiteral("12.times.csv"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.table.trips.empty());
    EXPECT_TRUE(r.problems.firstError()->what.contains(QString::fromUtf8(c.says))) << r.problems.text().toStdString();
  }

  // A row that cannot run is left out with its line; the others still run.
  const timetable::ReadResult partly = timetable::ParseTimetable(
      Table12() + "T3,a,b,9時,,,,,,,,,,10:00:00\nT4,a,b,09:00:00\n", kStops12, QStringLiteral("12.times.csv"));
  ASSERT_TRUE(partly.ok());
  EXPECT_EQ(partly.table.trips.size(), 2u);
  ASSERT_EQ(partly.problems.size(), 2u);
  EXPECT_EQ(partly.problems.all()[0].line, 4);
  EXPECT_TRUE(partly.problems.all()[0].what.contains(QStringLiteral("「9時」")));

  int32_t s = 0;
  for (const char* no : {"8:00", "08:60:00", "100:00:00", "08:00:0", "-1:00:00", "０8:00:00", ""})
    EXPECT_FALSE(timetable::ParseTime(QString::fromUtf8(no), s)) << no;
  ASSERT_TRUE(timetable::ParseTime("25:10:05", s));
  EXPECT_EQ(timetable::TimeText(s), QStringLiteral("25:10:05"));

  // Whatever the bytes, the reader answers.
  std::mt19937 rng(27);
  for (int i = 0; i < 300; ++i) {
    QByteArray junk = Table12();
    for (int k = 0; k < 8; ++k) junk[int(rng() % junk.size())] = char(rng() % 256);
    if (i % 3 == 0) junk.truncate(int(rng() % junk.size()));
    timetable::ParseTimetable(junk, kStops12);
  }
  QTemporaryDir dir;
  const timetable::ReadResult folder = timetable::ReadTimetable(dir.path(), kStops12);
  EXPECT_FALSE(folder.ok());
  EXPECT_FALSE(timetable::ReadTimetable(dir.filePath("none.times.csv"), kStops12).ok());
  EXPECT_EQ(timetable::TimetablePath(QStringLiteral("/f"), QStringLiteral("00012")), QStringLiteral("/f/12.times.csv"));
}

TEST(Timetable, StopsThatShareAMinuteAreSpreadToTheNextTime) {
  struct Case {
    const char* name;
    std::vector<int32_t> departures;  // the last is the arrival at the end
    std::vector<int32_t> steps;
  };
  const Case cases[] = {
      {"apart already", {0, 60, 120}, {0, 60}},
      {"three in one minute", {0, 60, 60, 60, 240}, {0, 60, 120, 180}},
      {"the last run reaches the arrival", {0, 60, 60, 120}, {0, 60, 90}},
      {"all in one minute to the end", {0, 0, 0}, {0, 10}},
      {"tighter than a second a stop", {0, 0, 0, 0, 1}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trip t;
    t.departure = t.arrival = c.departures;
    EXPECT_EQ(timetable::StepTimes(t), c.steps);
  }
  const Table fixed = timetable::FixedInterval(kStops12, 3600, 90);
  ASSERT_EQ(fixed.trips.size(), 1u);
  EXPECT_EQ(fixed.trips[0].lastArrival(), 3600 + 10 * 90);
  EXPECT_EQ(timetable::StepTimes(fixed.trips[0]).size(), 10u);
}

TEST_F(TimetableRideTest, EveryStepOnItsTimeWithItsAnnouncementAtSixtyTimes) {
  QTemporaryDir dir;
  RideLog log;
  ASSERT_TRUE(log.open(dir.filePath("運行記録.csv")).isEmpty());
  driver.setLog(&log);
  TimetableRide::Options o;
  o.speed = 60;
  o.delaySeconds = 5;
  ASSERT_TRUE(driver.start(0, o));
  EXPECT_EQ(driver.state(), TimetableRide::State::Starting);
  runUntilDone(3600 * 1000);
  ASSERT_EQ(driver.state(), TimetableRide::State::Ended) << driver.status().toStdString();
  EXPECT_EQ(ride.position(), 11);

  const std::vector<int32_t> due = timetable::StepTimes(driver.table().trips[0]);
  ASSERT_EQ(seen.size(), 10u) << "one step a stop";
  for (size_t k = 0; k < seen.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(seen[k].position, int(k) + 2);
    EXPECT_GE(seen[k].rideMs, (due[k] + 5) * 1000LL);
    EXPECT_LT(seen[k].rideMs, (due[k] + 6) * 1000LL);
    EXPECT_EQ(seen[k].said, tape.entries[int(k) + 1].Text);
    if (k) EXPECT_GT(seen[k].rideMs / 1000, seen[k - 1].rideMs / 1000) << "never two steps in one second";
  }
  // The greeting before the first departure, every stop's entry, the closing words, none cut.
  EXPECT_EQ(tape.spoken.size(), tape.entries.size());
  EXPECT_EQ(tape.cut, 0);

  log.close();
  QFile f(dir.filePath("運行記録.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[0], QString::fromLatin1(RideLog::kHeading));
  const QStringList first = lines[1].split(u',');
  ASSERT_EQ(first.size(), 5);
  EXPECT_EQ(first[0], QStringLiteral("08:00:05"));
  EXPECT_TRUE(QDateTime::fromString(first[1], Qt::ISODateWithMs).isValid()) << first[1].toStdString();
  EXPECT_TRUE(first[1].contains(u'.'));
  EXPECT_EQ(first[2], QStringLiteral("2"));
  EXPECT_EQ(first[3], QStringLiteral("市役所前"));
  EXPECT_EQ(first[4], tape.entries[1].Text);
}

TEST_F(TimetableRideTest, AHandStepPausesAndResumeGoesOnWithoutADoubleStep) {
  TimetableRide::Options o;
  o.speed = 10;
  ASSERT_TRUE(driver.start(0, o));
  while (seen.size() < 2) ASSERT_TRUE(clock.runNext());
  ASSERT_EQ(ride.position(), 3);
  EXPECT_EQ(driver.state(), TimetableRide::State::Running);

  // The operator steps once: the ride stops where it is and says why.
  QString why;
  QObject::connect(&driver, &TimetableRide::paused, [&](const QString& w) { why = w; });
  ASSERT_TRUE(ride.stepForward());
  EXPECT_EQ(driver.state(), TimetableRide::State::Paused);
  EXPECT_FALSE(why.isEmpty());
  clock.advance(600 * 1000);
  EXPECT_EQ(ride.position(), 4) << "nothing moves while paused";
  EXPECT_EQ(seen.size(), 2u);

  // 再開: the board shows stop 4, the clock goes to its time, and the next step is to stop 5.
  ASSERT_TRUE(driver.resume());
  const std::vector<int32_t> due = timetable::StepTimes(driver.table().trips[0]);
  EXPECT_EQ(driver.rideMs(), due[2] * 1000LL);
  EXPECT_EQ(driver.nextPosition(), 5);
  for (int i = 0; i < 1000 && seen.size() < 3; ++i) clock.advance(100);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].position, 5);
  EXPECT_EQ(ride.position(), 5);
  EXPECT_GE(seen[2].rideMs, due[3] * 1000LL);

  // The display cleared, a window over the board: each pauses, and resume waits for the board.
  ASSERT_TRUE(ride.setDisplayCleared(true));
  EXPECT_EQ(driver.state(), TimetableRide::State::Paused);
  EXPECT_FALSE(driver.resume());
  ASSERT_TRUE(ride.setDisplayCleared(false));
  ASSERT_TRUE(driver.resume());
  ride.hold(QStringLiteral("設定画面を開いています"));
  EXPECT_EQ(driver.state(), TimetableRide::State::Paused);
  EXPECT_TRUE(driver.status().contains(QStringLiteral("設定画面を開いています")));
  ride.release();
  ASSERT_TRUE(driver.resume());
  runUntilDone(3600 * 1000);
  EXPECT_EQ(driver.state(), TimetableRide::State::Ended);
  std::vector<int> positions;
  for (const StepSeen& s : seen) positions.push_back(s.position);
  EXPECT_EQ(positions, (std::vector<int>{2, 3, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(TimetableRideTest, AboveOneTimesTheClockWaitsForTheAnnouncement) {
  // Announcements of 20 s (20 minutes of the ride at x60): the ride clock stands while each speaks, so none is cut.
  tape.speechMs = 20000;
  TimetableRide::Options o;
  o.speed = 60;
  ASSERT_TRUE(driver.start(0, o));
  runUntilDone(3 * 3600 * 1000);
  ASSERT_EQ(driver.state(), TimetableRide::State::Ended);
  EXPECT_EQ(tape.cut, 0);
  const std::vector<int32_t> due = timetable::StepTimes(driver.table().trips[0]);
  for (size_t k = 0; k < seen.size(); ++k) {
    EXPECT_GE(seen[k].rideMs, due[k] * 1000LL);
    EXPECT_LT(seen[k].rideMs, (due[k] + 1) * 1000LL);
    if (k) EXPECT_GE(seen[k].boardMs - seen[k - 1].boardMs, 20000);
  }
}

TEST_F(TimetableRideTest, AboveOneTimesTheClockStandsWhileTheChimeBeforeTheAnnouncementSounds) {
  // A 3 s chime before every entry: three minutes of the ride at x60 if the ride's clock ran on.
  tape.chimeMs = 3000;
  TimetableRide::Options o;
  o.speed = 60;
  ASSERT_TRUE(driver.start(0, o));
  runUntilDone(3 * 3600 * 1000);
  ASSERT_EQ(driver.state(), TimetableRide::State::Ended) << driver.status().toStdString();
  const std::vector<int32_t> due = timetable::StepTimes(driver.table().trips[0]);
  ASSERT_EQ(seen.size(), 10u) << "one step a stop";
  for (size_t k = 0; k < seen.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(seen[k].rideMs, due[k] * 1000LL);
    EXPECT_LT(seen[k].rideMs, (due[k] + 1) * 1000LL);
    if (k) EXPECT_GE(seen[k].boardMs - seen[k - 1].boardMs, 3000) << "each chime had its time";
  }
  EXPECT_EQ(tape.cut, 0);
}

TEST_F(TimetableRideTest, RealTimeWaitsForTheDepartureAndStepsOnTheWallClock) {
  // Five stops a minute apart from 07:10, the wall clock at 07:05.
  const QStringList five = kStops12.mid(0, 5);
  Table t = timetable::FixedInterval(five, 7 * 3600 + 10 * 60, 60);
  clock.setNow(QDateTime(QDate(2026, 4, 1), QTime(7, 5)));
  driver.setTable(t, QStringLiteral("12"));
  TimetableRide::Options o;
  o.realTime = true;
  o.speed = 60;  // ignored by the time of day
  ASSERT_TRUE(driver.start(0, o));
  runUntilDone(3600 * 1000);
  ASSERT_EQ(seen.size(), 4u);
  for (size_t k = 0; k < seen.size(); ++k) {
    const QDateTime wall = clock.now().addMSecs(seen[k].boardMs - clock.msecs());
    const QDateTime want(QDate(2026, 4, 1), QTime(7, 10 + int(k)));
    EXPECT_LT(std::llabs(want.msecsTo(wall)), 1000) << k;
  }

  // The same trip asked for once it has run: it is tomorrow's, and the board waits for it.
  seen.clear();
  clock.setNow(QDateTime(QDate(2026, 4, 1), QTime(7, 30)));
  ASSERT_TRUE(driver.start(0, o));
  clock.advance(3600 * 1000);
  EXPECT_TRUE(seen.empty()) << "no catching up on a trip of the past";
  EXPECT_EQ(driver.nextPosition(), 2);
  EXPECT_NEAR(double(driver.nextDueMs() - driver.rideMs()), (22 * 3600 + 40 * 60) * 1000.0, 1000.0);
}

TEST_F(TimetableRideTest, ALoopRunsADayAtSixtyTimesWithoutGrowing) {
  TimetableRide::Options o;
  o.speed = 60;
  o.loop = true;
  o.loopPauseSeconds = 5;
  tape.speechMs = 500;
  int trips = 0;
  QObject::connect(&driver, &TimetableRide::tripEnded, [&] { ++trips; });
  ASSERT_TRUE(driver.start(0, o));
  // 24 hours of the ride at sixty times: 24 minutes of the board's clock.
  for (int minute = 0; minute < 24; ++minute) {
    clock.advance(60 * 1000);
    ASSERT_NE(driver.state(), TimetableRide::State::Paused) << driver.status().toStdString();
    seen.clear();
  }
  EXPECT_GT(trips, 20);
  EXPECT_EQ(tape.cut, 0);
  EXPECT_TRUE(driver.active());
}

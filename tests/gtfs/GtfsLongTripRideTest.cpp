// A long trip of a feed, imported with the hy3csv tool and ridden by its own timetable on a
// simulated clock at x60: seventy-seven stops in zones, a sixth of the neighbouring stops on the
// same minute, a bus that waits at one stop, and the trip running past midnight. Every stop is
// stepped once, in order, each within a second of its due time and never two in one second,
// each with its own announcement, and the board ends on the last stop with its fares.
#include "GtfsFixtures.h"

#include "ride/Ride.h"
#include "ride/Timetable.h"
#include "ride/TimetableRide.h"
#include "route/DataIo.h"
#include "settings/SettingsRecord.h"
#include "sound/TapeFile.h"
#include "support/Clock.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <array>
#include <cmath>

namespace {

QString Hms(int s) {
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TEST(GtfsLongTripRide, SeventySevenStopsEachStepOnceOnTimeAtSixtyTimes) {
  constexpr int kStops = 77;
  const gtfstest::ZoneRoute zones = gtfstest::Banded(kStops, 4);
  gtfstest::MiniFeed feed = zones.feed();
  feed.tables[QStringLiteral("trips.txt")].rows.clear();
  feed.tables[QStringLiteral("stop_times.txt")].rows.clear();
  // From 23:20, a minute a stop; every sixth pair on the same minute, a wait of two minutes at
  // stop 30, and past midnight as feeds write it.
  QStringList ids, times;
  std::vector<int> departure;
  int t = 23 * 3600 + 20 * 60;
  for (int i = 0; i < kStops; ++i) {
    ids << QStringLiteral("S%1").arg(i + 1);
    if (i == 29) {
      times << Hms(t) + u'-' + Hms(t + 120);
      t += 120;
    } else {
      times << Hms(t);
    }
    departure.push_back(t);
    t += i % 6 == 5 ? 0 : 60;
  }
  feed.timedTrip(QStringLiteral("R1"), QStringLiteral("T1"), QStringLiteral("平日"), ids, times);
  ASSERT_GT(departure.back(), 24 * 3600);

  QTemporaryDir dir;
  const QString feedDir = dir.filePath(QStringLiteral("feed")), out = dir.filePath(QStringLiteral("out"));
  ASSERT_TRUE(gtfstest::WriteFolder(feedDir, feed.bytes()));
  {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hy3csv"),
               {QStringLiteral("gtfs"), feedDir, QStringLiteral("--trip"), QStringLiteral("T1"),
                QStringLiteral("--route-no"), QStringLiteral("77"), QStringLiteral("--out"), out,
                QStringLiteral("--mkdir")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
  }

  // The route as the board loads it, its tape and its timetable as the import wrote them.
  SettingsRecord settings = SettingsRecord::DesignDefaults();
  settings.dataDir.FareDataDir = out;
  SimulatedClock clock{QDateTime(QDate(2026, 4, 1), QTime(23, 0))};
  Ride ride{settings, clock};
  const sound::TapeFileResult tapeFile = sound::ReadTapeFile(out + QStringLiteral("/77Tp.csv"));
  ASSERT_TRUE(tapeFile.ok) << tapeFile.error.toStdString();
  ASSERT_EQ(tapeFile.entries.size(), kStops);
  int tapePos = 0;
  int64_t speakingUntil = 0;
  QStringList spoken;
  RideTape tape;
  tape.load = [&](const QString&) { tapePos = 0; };
  tape.next = [&] {
    if (tapePos >= tapeFile.entries.size()) return;
    const sound::TapeEntry& e = tapeFile.entries[tapePos++];
    speakingUntil = clock.msecs() + 3000;
    spoken << e.Text;
    if (e.LinkFlag == 1) ride.stepForward();
  };
  tape.back = [&] { tapePos = std::max(0, tapePos - 1); };
  tape.stop = [&] { speakingUntil = 0; };
  tape.usable = [] { return true; };
  tape.setEnabled = [](bool) {};
  tape.position = [&] { return tapePos; };
  tape.count = [&] { return int(tapeFile.entries.size()); };
  tape.linked = [&](int p) { return p >= 1 && p <= tapeFile.entries.size() && tapeFile.entries[p - 1].LinkFlag == 1; };
  tape.text = [&](int p) { return p >= 1 && p <= tapeFile.entries.size() ? tapeFile.entries[p - 1].Text : QString(); };
  tape.seek = [&](int p) { tapePos = p; };
  tape.speaking = [&] { return clock.msecs() < speakingUntil; };
  ride.setTape(std::move(tape));
  std::array<int64_t, 51> cells{};
  QString strip;
  QObject::connect(&ride, &Ride::cellsChanged, [&](const std::vector<DispDataPlan::CellWrite>& w) {
    for (const DispDataPlan::CellWrite& c : w) cells[size_t(c.cell)] = c.value.number();
  });
  QObject::connect(&ride, &Ride::stripChanged, [&](const QString& s) { strip = s; });

  QStringList names;
  for (int i = 1; i <= kStops; ++i) names << QStringLiteral("停留所%1").arg(i);
  const timetable::ReadResult read = timetable::ReadTimetable(timetable::TimetablePath(out, QStringLiteral("77")), names);
  ASSERT_TRUE(read.ok()) << read.problems.text().toStdString();
  TimetableRide driver{ride, clock};
  driver.setTable(read.table, QStringLiteral("77"));
  struct Step {
    int position;
    int64_t rideMs;
    QString said;
  };
  std::vector<Step> steps;
  QObject::connect(&driver, &TimetableRide::stepTaken,
                   [&](int p, const QString& said) { steps.push_back({p, driver.rideMs(), said}); });
  TimetableRide::Options o;
  o.speed = 60;
  ASSERT_TRUE(driver.start(0, o));
  for (int i = 0; i < 20000 && driver.state() != TimetableRide::State::Ended; ++i) clock.advance(100);
  ASSERT_EQ(driver.state(), TimetableRide::State::Ended) << driver.status().toStdString();

  // Due: the departure from the stop before; a run on one minute spread evenly to the next
  // later time, its first keeping the given one.
  std::vector<int> due;
  for (int i = 0; i + 1 < kStops;) {
    int j = i;
    while (j + 2 < kStops && departure[size_t(j + 1)] == departure[size_t(i)]) ++j;
    const int next = j + 2 < kStops ? departure[size_t(j + 1)] : departure.back();
    for (int k = 0; k <= j - i; ++k) due.push_back(departure[size_t(i)] + int(std::lround(double(k) * (next - departure[size_t(i)]) / (j - i + 1))));
    i = j + 1;
  }
  ASSERT_EQ(steps.size(), size_t(kStops - 1)) << "one step a stop";
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(steps[k].position, int(k) + 2);
    EXPECT_LE(std::abs(double(steps[k].rideMs) / 1000.0 - due[k]), 1.0) << "due at " << Hms(due[k]).toStdString();
    if (k) EXPECT_GT(steps[k].rideMs / 1000, steps[k - 1].rideMs / 1000) << "two steps in one second";
    EXPECT_EQ(steps[k].said, tapeFile.entries[int(k) + 1].Text);
  }
  EXPECT_TRUE(spoken.last().contains(QStringLiteral("終点")));
  EXPECT_EQ(ride.position(), kStops);
  EXPECT_EQ(strip, names.last());
  // Each ticket's fare to the last stop, by the zones travelled.
  QFile fareFile(out + QStringLiteral("/77.hy3"));
  ASSERT_TRUE(fareFile.open(QIODevice::ReadOnly));
  const DataIo::DecodedFareData fares = DataIo::DecodeFareData(fareFile.readAll());
  ASSERT_EQ(int(fares.records.size()), kStops);
  int tickets = 0;
  for (const DataIo::StopRecord& r : fares.records) tickets = std::max<int>(tickets, r.SeiriNum);
  ASSERT_GT(tickets, 10);
  for (int n = 1; n <= tickets; ++n) {
    int boarded = 0;
    while (fares.records[size_t(boarded)].SeiriNum != n) ++boarded;
    EXPECT_EQ(cells[size_t(n)], zones.fare(boarded, kStops - 1)) << "ticket " << n;
  }
}

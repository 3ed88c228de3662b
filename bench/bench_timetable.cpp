// A day of the timetable ride: 24 hours of looping at x60 (24 minutes of the board's clock) on
// route 12 with its tape stood in, timed, with the resident memory after the first trip and at
// the end as counters; beside it, the same 24 minutes of the bare ride with no driver.
#include "ride/Ride.h"
#include "ride/Timetable.h"
#include "ride/TimetableRide.h"
#include "settings/SettingsRecord.h"
#include "support/Clock.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

double ResidentKb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * 4.0 : 0;  // pages of 4 KiB
}

const QStringList kStops = {"駅前",     "市役所前", "中央通り",   "県立病院前", "本町二丁目", "図書館・美術館前",
                            "山下公園", "東高校前", "緑ヶ丘団地", "運動公園入口", "北町車庫"};

struct Day {
  SettingsRecord settings = SettingsRecord::DesignDefaults();
  SimulatedClock clock;
  Ride ride{settings, clock};
  Day() { settings.dataDir.FareDataDir = QStringLiteral(K31_SOURCE_DIR "/data/sample"); }
};

}  // namespace

static void BM_TimetableLoopOneDayAtSixty(benchmark::State& state) {
  double afterFirst = 0, atEnd = 0, steps = 0, trips = 0;
  for (auto _ : state) {
    Day day;
    int pos = 0;
    RideTape tape;
    tape.load = [&](const QString&) { pos = 0; };
    tape.next = [&] { ++pos; };
    tape.position = [&] { return pos; };
    tape.count = [] { return 0; };
    day.ride.setTape(tape);
    TimetableRide driver(day.ride, day.clock);
    timetable::Table table;
    for (int start = 6 * 3600; start < 23 * 3600; start += 600)
      table.trips.push_back(timetable::FixedInterval(kStops, start, 120).trips[0]);
    table.stops = kStops;
    driver.setTable(table, QStringLiteral("12"));
    TimetableRide::Options o;
    o.speed = 60;
    o.loop = true;
    o.loopPauseSeconds = 5;
    driver.start(0, o);
    bool first = true;
    QObject::connect(&driver, &TimetableRide::tripEnded, [&] {
      ++trips;
      if (first) afterFirst = ResidentKb();
      first = false;
    });
    for (int second = 0; second < 24 * 60; ++second) day.clock.advance(1000);
    atEnd = ResidentKb();
    steps = driver.steps();
  }
  state.counters["rss_after_first_trip_kB"] = afterFirst;
  state.counters["rss_growth_kB"] = atEnd - afterFirst;
  state.counters["trips"] = trips;
  state.counters["steps"] = steps;
}
BENCHMARK(BM_TimetableLoopOneDayAtSixty)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: the same 24 minutes of the board's clock with the ride and no driver.
static void BM_BareRideClockOneDay(benchmark::State& state) {
  for (auto _ : state) {
    Day day;
    for (int second = 0; second < 24 * 60; ++second) day.clock.advance(1000);
    benchmark::DoNotOptimize(day.ride.position());
  }
}
BENCHMARK(BM_BareRideClockOneDay)->Unit(benchmark::kMillisecond)->Iterations(1);

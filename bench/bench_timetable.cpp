// A day of the timetable ride: 24 hours of looping at x60 (24 minutes of the board's clock) on
// route 12 with its tape stood in, timed, with the resident memory after the first trip and at
// the end as counters; beside it, the same 24 minutes of the bare ride with no driver; and the
// same day on the whole board: both windows shown and painted, the strip rolling, the chimes
// and the spoken tape on SDL's dummy driver, all on a simulated clock that never sleeps.
#include "app/Program.h"
#include "panel/Form1.h"
#include "ride/Ride.h"
#include "ride/Timetable.h"
#include "ride/TimetableRide.h"
#include "settings/FirstRunSettings.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"
#include "support/Clock.h"

#include <QCoreApplication>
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

// Departures every ten minutes from 6:00 to 23:00, two minutes from stop to stop.
timetable::Table DayTable() {
  timetable::Table table;
  for (int start = 6 * 3600; start < 23 * 3600; start += 600)
    table.trips.push_back(timetable::FixedInterval(kStops, start, 120).trips[0]);
  table.stops = kStops;
  return table;
}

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
    driver.setTable(DayTable(), QStringLiteral("12"));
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

// The whole board through the same day: the board's clock moves a frame (16 ms) at a time and
// the windows paint what changed after each, as the event loop would; while the ride waits for
// an announcement to end it moves by the ride's own poll. The voice and the chimes play in real
// time on the dummy device, so most are cut by the next: their buffers must not pile up. A
// chime the board would wait out in real time before the voice is not waited for here (the
// waits pass at once, as the board's own tests have them), so the day takes minutes, not hours.
struct NoWaits : ApiLib::Waiter {
  void wait(int) override {}
  void waitUntil(const std::function<bool()>&, int, int, int) override {}
};

static void BM_WholeBoardTimetableDayAtSixty(benchmark::State& state) {
  double afterFirst = 0, atEnd = 0, steps = 0, trips = 0, rideHours = 0;
  NoWaits noWaits;
  ApiLib::setWaiter(&noWaits);
  for (auto _ : state) {
    state.PauseTiming();
    struct : SimulatedClock {
      QDateTime now() const override { return QDateTime::currentDateTime(); }
    } clock;
    auto program = std::make_unique<Program>(&clock);
    program->Start();
    program->settings() = FirstRunSettings::Build(
        {QStringLiteral(K31_SOURCE_DIR "/data/sample"), QStringLiteral(K31_SOURCE_DIR "/data/plugins"), {}},
        QRect(0, 0, 1280, 800));
    QCoreApplication::processEvents();
    if (!program->panel().isVisible()) {
      state.SkipWithError("the panel did not show");
      return;
    }
    TimetableRide& driver = program->timetableRide();
    driver.setTable(DayTable(), QStringLiteral("12"));
    TimetableRide::Options o;
    o.speed = 60;
    o.loop = true;
    o.loopPauseSeconds = 5;
    bool first = true;
    QObject::connect(&driver, &TimetableRide::tripEnded, [&] {
      ++trips;
      if (first) afterFirst = ResidentKb();
      first = false;
    });
    state.ResumeTiming();
    if (RideAnswer a = driver.start(0, o); !a) {
      state.SkipWithError(a.why.toStdString().c_str());
      return;
    }
    // Days of the ride clock (the argument): the board's time it runs, not held for a voice, at
    // x60. Two days beside one show whether what grows is bounded.
    const int64_t kDayMs = 24LL * 3600 * 1000 * state.range(0);
    int64_t ridden = 0;
    // However long the voices hold the ride, the board's clock stops after a day of it.
    for (int64_t board = 0; ridden < kDayMs && board < kDayMs;) {
      const bool held = driver.waitingForSpeech();
      const int step = held ? TimetableRide::kSpeechPollMs : 16;
      clock.advance(step);
      board += step;
      if (!held) ridden += int64_t(step) * o.speed;
      QCoreApplication::processEvents();
    }
    rideHours = double(ridden) / 3600000.0;
    atEnd = ResidentKb();
    steps = driver.steps();
    state.PauseTiming();
    driver.stop();
    program.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rss_after_first_trip_kB"] = afterFirst;
  state.counters["rss_growth_kB"] = atEnd - afterFirst;
  state.counters["trips"] = trips;
  state.counters["steps"] = steps;
  state.counters["ride_hours"] = rideHours;
  ApiLib::setWaiter(nullptr);
}
BENCHMARK(BM_WholeBoardTimetableDayAtSixty)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

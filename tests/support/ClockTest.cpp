// The clock seam: calls fall due in time order on a simulated clock, with the clock standing at
// each call's own time; timers keep their rhythm; the real clock fires from the event loop.
#include "support/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <vector>

TEST(SimulatedClock, RunsDueCallsInTimeOrderAtTheirOwnTime) {
  SimulatedClock clock;
  QObject context;
  std::vector<std::pair<int, int64_t>> seen;
  clock.callAfter(300, &context, [&] { seen.push_back({3, clock.msecs()}); });
  clock.callAfter(100, &context, [&] {
    seen.push_back({1, clock.msecs()});
    // A call made while another runs falls due in the same advance when its time comes.
    clock.callAfter(50, &context, [&] { seen.push_back({2, clock.msecs()}); });
  });
  const uint64_t cancelled = clock.callAfter(200, &context, [&] { seen.push_back({9, 0}); });
  clock.cancel(cancelled);
  clock.advance(299);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<int, int64_t>{1, 100}));
  EXPECT_EQ(seen[1], (std::pair<int, int64_t>{2, 150}));
  EXPECT_EQ(clock.msecs(), 299);
  clock.advance(1);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2], (std::pair<int, int64_t>{3, 300}));
  EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 4, 1), QTime(8, 0)).addMSecs(300));
}

TEST(SimulatedClock, DropsTheCallsOfAContextThatIsGone) {
  SimulatedClock clock;
  int calls = 0;
  {
    QObject context;
    clock.callAfter(10, &context, [&] { ++calls; });
  }
  clock.advance(20);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(clock.runNext());
}

TEST(ClockTimer, TicksEveryIntervalAndStops) {
  SimulatedClock clock;
  ClockTimer timer(clock);
  std::vector<int64_t> ticks;
  QObject::connect(&timer, &ClockTimer::timeout, [&] {
    ticks.push_back(clock.msecs());
    if (ticks.size() == 4) timer.stop();
  });
  timer.start(16);
  clock.advance(1000);
  EXPECT_EQ(ticks, (std::vector<int64_t>{16, 32, 48, 64}));
  EXPECT_FALSE(timer.isActive());

  ClockTimer once(clock);
  once.setSingleShot(true);
  int fired = 0;
  QObject::connect(&once, &ClockTimer::timeout, [&] { ++fired; });
  once.start(3000);
  clock.advance(10000);
  EXPECT_EQ(fired, 1);
}

TEST(RealClock, FiresFromTheEventLoopNoEarlierThanAsked) {
  RealClock clock;
  QEventLoop loop;
  int64_t at = -1;
  const int64_t asked = clock.msecs();
  clock.callAfter(30, &loop, [&] {
    at = clock.msecs();
    loop.quit();
  });
  QElapsedTimer guard;
  guard.start();
  while (at < 0 && guard.elapsed() < 5000) loop.processEvents(QEventLoop::WaitForMoreEvents, 100);
  ASSERT_GE(at, 0);
  EXPECT_GE(at - asked, 30);
}

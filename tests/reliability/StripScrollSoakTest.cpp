// A long stop name scrolling for minutes of a test clock, frame by frame as the timer drives
// it: every run of the roll must come back to exactly where the first began, every cycle must
// take the same time however long the board has been running, and memory must stay flat.
#include "TestSupport.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/StripTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "reliability/ProcMemory.h"

using striptest::ManualScrollClock;

namespace {

struct Case {
  int16_t speed;      // a step of speed / 200 pixels a pass, most of them inexact in binary
  int32_t startWait;  // ms
};

class StripScrollSoak : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(StripScrollSoak, EveryCycleRestartsAtTheStartAndTakesTheSameTime) {
  const Case c = GetParam();
  ManualScrollClock clock;
  ChimeiCtl_A strip;
  strip.resize(37, 196);
  strip.setClock(clock);
  strip.setSpeed(c.speed);
  strip.setScrollStartWait(c.startWait);
  strip.SetChimei(QStringLiteral("県立中央病院前北口バスターミナル行き乗り場"));
  ASSERT_TRUE(strip.scrolling());
  const QImage startFace = strip.face().copy();

  constexpr int64_t kMinutes = 8;
  const int64_t begin = clock.t;
  const int64_t end = begin + kMinutes * 60 * 1000;
  std::vector<int64_t> restarts;  // test-clock ms of the frame in which each run ended
  long rssEarly = 0;
  ChimeiScroll::Phase last = strip.scrollPhase();
  for (int64_t frame = 0; clock.t < end; ++frame) {
    clock.t += ChimeiCtl_A::FrameIntervalMs;
    strip.scrollFrame();
    if (frame % 8 == 0) (void)strip.face();  // painted now and then, as the screen would
    const ChimeiScroll::Phase now = strip.scrollPhase();
    ASSERT_TRUE(strip.scrolling()) << "the scroll stopped at " << clock.t - begin << " ms";
    ASSERT_LE(strip.scrollPosition(), 0.0);
    if (last == ChimeiScroll::Phase::Rolling && now == ChimeiScroll::Phase::Pausing) {
      restarts.push_back(clock.t);
      // Exactly the start: no fraction of a pixel carried over from the roll.
      ASSERT_EQ(strip.scrollPosition(), 0.0) << "run " << restarts.size();
      ASSERT_EQ(strip.stripTop(), 0) << "run " << restarts.size();
      ASSERT_TRUE(strip.face() == startFace) << "run " << restarts.size() << " restarted elsewhere";
      if (restarts.size() == 5) rssEarly = reliability::ResidentKb();
    }
    last = now;
  }
  ASSERT_GE(restarts.size(), size_t(20));

  // A cycle in passes is fixed, so in frames it may differ from the mean by at most one frame;
  // and the k-th restart stays within a frame of k cycles, however many have gone by.
  const double cycle = double(restarts.back() - restarts.front()) / double(restarts.size() - 1);
  const double rollMs = cycle - c.startWait;
  for (size_t k = 1; k < restarts.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_LE(std::abs(double(restarts[k] - restarts[k - 1]) - cycle), ChimeiCtl_A::FrameIntervalMs);
    EXPECT_LE(std::abs(double(restarts[k] - restarts[0]) - double(k) * cycle), ChimeiCtl_A::FrameIntervalMs);
  }
  EXPECT_GT(rollMs, 0);
  const long rssEnd = reliability::ResidentKb();
  std::printf("strip soak: speed %d, wait %d ms: %zu cycles of %.1f ms in %lld min; VmRSS %ld kB -> %ld kB\n",
              int(c.speed), int(c.startWait), restarts.size(), cycle, static_cast<long long>(kMinutes),
              rssEarly, rssEnd);
  if (!reliability::kUnderAsan) EXPECT_LE(rssEnd, rssEarly + 2 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Speeds, StripScrollSoak,
                         ::testing::Values(Case{5, 1000}, Case{3, 250}, Case{7, 2000}, Case{133, 100}));

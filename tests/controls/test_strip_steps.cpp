// The roll as the board's clock times it: every step of a long name is the same whole number of
// dots at an even rhythm, the strip is painted once a step and not between, nothing wakes
// through the pause, and a speed changed mid-roll takes
// the next step.
#include "StripTestSupport.h"

#include "support/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString kLong = QStringLiteral("県立中央病院前北口バスターミナル");  // 16 cells

struct Frame {
  int64_t at;  // clock ms
  int top;     // shown top, face pixels
};

// Runs the strip's own timer on the clock for `ms` and notes every frame it ran.
std::vector<Frame> RunTimer(SimulatedClock& clock, const ChimeiCtl_A& strip, int64_t ms) {
  std::vector<Frame> frames;
  const int64_t end = clock.msecs() + ms;
  while (clock.runNext() && clock.msecs() <= end) frames.push_back({clock.msecs(), strip.shownTop()});
  return frames;
}

class PaintCounter : public QObject {
public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct StepCase {
  const char* name;
  int16_t speed;
  int zoom;
  int dots;         // dots a step
  double dotMs;     // one dot's time at the speed
};

class StripSteps : public ::testing::TestWithParam<StepCase> {};

}  // namespace

TEST_P(StripSteps, EveryStepIsTheSameWholeDotsAtAnEvenRhythmAndThePauseIsOneWait) {
  const StepCase c = GetParam();
  SimulatedClock clock;
  ChimeiCtl_A strip;
  strip.setClock(clock);
  strip.setZoom(c.zoom);
  strip.resize(QSize(37, 196) * c.zoom);
  strip.setSpeed(c.speed);
  strip.setScrollStartWait(1500);
  strip.SetChimei(kLong);
  ASSERT_TRUE(strip.scrolling());
  EXPECT_EQ(ChimeiCtl_A::DotsPerStep(c.speed), c.dots);

  // Three whole runs: the travel at speed x 25 pixels a second, and the pause before each.
  const int travel = strip.stripImage().height() + strip.frameSize().height();
  const std::vector<Frame> frames = RunTimer(clock, strip, 3 * (1500 + travel * 1000 / (25 * c.speed)) + 100);
  ASSERT_GT(frames.size(), 20u);
  const int step = 2 * c.dots * c.zoom;
  const double stepMs = c.dots * c.dotMs;
  int restarts = 0, steps = 0;
  int64_t prevAt = 0;
  int prevTop = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(testing::Message() << "frame at " << f.at << " ms, top " << f.top);
    const int64_t gap = f.at - prevAt;
    if (f.top == 0) {
      // Back at the start: the run ended on this frame, and the next is the first step after
      // the whole pause.
      ++restarts;
      EXPECT_NE(prevTop, 0);
    } else if (prevTop == 0) {
      EXPECT_EQ(f.top, -step);
      EXPECT_NEAR(double(gap), 1500 + stepMs, 1.0);
    } else {
      ++steps;
      EXPECT_EQ(prevTop - f.top, step);
      EXPECT_NEAR(double(gap), stepMs, 1.0);
    }
    prevAt = f.at;
    prevTop = f.top;
  }
  EXPECT_GE(restarts, 2);
  EXPECT_GT(steps, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, StripSteps,
    ::testing::Values(StepCase{"speed1", 1, 1, 1, 80.0}, StepCase{"speed5", 5, 1, 1, 16.0},
                      StepCase{"speed5at4x", 5, 4, 1, 16.0}, StepCase{"speed6", 6, 1, 2, 80.0 / 6},
                      StepCase{"speed10", 10, 1, 2, 8.0}, StepCase{"speed40at3x", 40, 3, 8, 2.0}),
    [](const testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

TEST(StripStepsPainted, TheStripIsPaintedOnceAStepAndNotThroughThePause) {
  SimulatedClock clock;
  ChimeiCtl_A strip;
  strip.setClock(clock);
  strip.resize(37, 196);
  strip.setSpeed(5);
  strip.setScrollStartWait(1000);
  strip.show();
  QCoreApplication::processEvents();
  PaintCounter counter;
  strip.installEventFilter(&counter);
  strip.SetChimei(kLong);
  QCoreApplication::processEvents();
  counter.paints = 0;

  // The pause: the clock is asked once, for its end and the first step after it.
  int wakes = 0;
  while (clock.runNext() && strip.shownTop() == 0) ++wakes;
  EXPECT_EQ(wakes, 0);
  EXPECT_EQ(clock.msecs(), 1016);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);

  // A second of the roll: 62.5 dots, a frame and a paint each.
  int frames = 0;
  const int64_t end = clock.msecs() + 1000;
  while (clock.msecs() < end && clock.runNext()) {
    ++frames;
    QCoreApplication::processEvents();
  }
  EXPECT_NEAR(frames, 62, 1);
  EXPECT_EQ(counter.paints, 1 + frames);
}

TEST(StripStepsPainted, ASpeedChangedDuringTheRollTakesTheNextStep) {
  SimulatedClock clock;
  ChimeiCtl_A strip;
  strip.setClock(clock);
  strip.setScrollStartWait(0);
  strip.setSpeed(5);
  strip.SetChimei(kLong);
  std::vector<Frame> frames = RunTimer(clock, strip, 200);
  ASSERT_FALSE(frames.empty());
  const int before = strip.shownTop();
  strip.setSpeed(10);  // two dots every 16 ms from now
  frames = RunTimer(clock, strip, 160);
  ASSERT_GE(frames.size(), 9u);
  int prev = before;
  for (const Frame& f : frames) {
    EXPECT_EQ(prev - f.top, 4) << f.at;
    prev = f.top;
  }
}

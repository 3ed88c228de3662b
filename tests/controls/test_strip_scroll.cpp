// The roll of a long name: start pause, the strip moving Speed / 200 pixels a pass at 5000
// passes a second, one frame height of empty frame, back to the start; one scroll at a time.
#include "StripTestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace striptest;

namespace {

const QColor kAmber = ApiLib::ColorFromBgr(0x00BEFF);
const QString kSeven = QStringLiteral("県立中央病院前");  // seven cells, strip 224 high
const QString kEight = QStringLiteral("市民総合体育館前");

// The inside of the frame, as painted.
int LitInFrame(const ChimeiCtl_A& strip) {
  return CountColour(strip.face(), QRect(2, 2, 33, strip.frameSize().height() - 4), kAmber);
}

class StripScroll : public ::testing::Test {
protected:
  void SetUp() override {
    strip.resize(37, 196);
    strip.setClock(clock);
  }
  void run(int ms) { RunFrames(strip, clock, ms); }

  ManualScrollClock clock;
  ChimeiCtl_A strip;
};

}  // namespace

TEST_F(StripScroll, SixCellsStandStillAndSevenScroll) {
  strip.SetChimei(QStringLiteral("県立病院東口"));
  EXPECT_FALSE(strip.scrolling());
  strip.SetChimei(kSeven);
  EXPECT_TRUE(strip.scrolling());
  EXPECT_EQ(strip.stripImage().height(), 224);
}

TEST_F(StripScroll, PausesRollsThroughAnEmptyFrameAndReturnsToPauseAgain) {
  strip.setScrollStartWait(1000);
  strip.SetChimei(kSeven);
  const int shownAtStart = LitInFrame(strip);
  // The first six cells are in the frame; the seventh is below it.
  EXPECT_EQ(shownAtStart, CountColour(strip.stripImage(), QRect(0, 0, 37, 192), kAmber));
  EXPECT_GT(CountColour(strip.stripImage(), QRect(0, 192, 37, 32), kAmber), 0);

  run(992);
  EXPECT_EQ(strip.scrollPhase(), ChimeiScroll::Phase::Pausing);
  EXPECT_EQ(strip.stripTop(), 0);
  run(8);  // the pause is over
  EXPECT_EQ(strip.scrollPhase(), ChimeiScroll::Phase::Rolling);
  run(1000);  // 5000 passes of 5 / 200 pixels
  EXPECT_NEAR(strip.scrollPosition(), -125.0, 1e-6);
  EXPECT_EQ(strip.stripTop(), -125);

  // The whole strip leaves the top at 224 pixels of travel; one further frame height (196)
  // follows with nothing in the frame, and the run ends at 420 pixels: 3360 ms.
  run(800);  // 225 pixels
  EXPECT_EQ(strip.stripTop(), -225);
  EXPECT_EQ(LitInFrame(strip), 0);
  run(1552);  // 419 pixels: still rolling through the empty frame
  EXPECT_EQ(strip.scrollPhase(), ChimeiScroll::Phase::Rolling);
  EXPECT_EQ(LitInFrame(strip), 0);
  run(8);
  EXPECT_EQ(strip.scrollPhase(), ChimeiScroll::Phase::Pausing);
  EXPECT_EQ(strip.stripTop(), 0);
  EXPECT_EQ(LitInFrame(strip), shownAtStart);

  run(992);
  EXPECT_EQ(strip.stripTop(), 0);
  run(16);
  EXPECT_EQ(strip.scrollPhase(), ChimeiScroll::Phase::Rolling);
  EXPECT_LT(strip.scrollPosition(), 0);
}

TEST_F(StripScroll, SpeedIsReadEveryPassAndAZeroSpeedIsRaisedWhenTheScrollStarts) {
  QVariantMap bag;
  bag.insert(QStringLiteral("Speed"), 0);
  bag.insert(QStringLiteral("ScrollStartWait"), 0);
  strip.ReadProperties(bag);
  ASSERT_FALSE(strip.changedProperties().contains(QStringLiteral("Speed")));
  strip.SetChimei(kSeven);
  run(16);
  EXPECT_EQ(strip.Speed(), 1);
  EXPECT_TRUE(strip.changedProperties().contains(QStringLiteral("Speed")));
  EXPECT_DOUBLE_EQ(strip.scrollPosition(), -80 * 1 / 200.0);
  strip.setSpeed(200);  // the console's slider moved during the roll
  run(16);
  EXPECT_NEAR(strip.scrollPosition(), -0.4 - 80.0, 1e-9);
}

TEST_F(StripScroll, ANewNameEndsTheRunningScrollAndOnlyTheNewestMoves) {
  strip.setScrollStartWait(500);
  strip.SetChimei(kSeven);
  run(1500);
  ASSERT_LT(strip.stripTop(), -100);

  strip.SetChimei(QStringLiteral("東京"));
  EXPECT_FALSE(strip.scrolling());
  EXPECT_EQ(strip.stripTop(), 0);
  EXPECT_EQ(strip.stripImage().height(), 192);
  const QImage still = strip.face();
  run(2000);
  EXPECT_EQ(strip.face(), still);

  strip.SetChimei(kSeven);
  run(1500);
  strip.SetChimei(kEight);  // a long name over a long name starts afresh, paused at its start
  EXPECT_EQ(strip.stripTop(), 0);
  EXPECT_EQ(strip.stripImage().height(), 256);
  run(496);
  EXPECT_EQ(strip.stripTop(), 0);
  run(504);
  EXPECT_NEAR(strip.scrollPosition(), -62.5, 1e-6);
}

TEST_F(StripScroll, AnEmptyNameEndsTheScrollToo) {
  strip.setScrollStartWait(0);
  strip.SetChimei(kSeven);
  run(1000);
  ASSERT_TRUE(strip.scrolling());
  strip.SetChimei(QString());
  EXPECT_FALSE(strip.scrolling());
  EXPECT_EQ(strip.stripTop(), 0);
  EXPECT_EQ(LitInFrame(strip), 0);
}

TEST_F(StripScroll, ALateFrameResumesInsteadOfJumping) {
  strip.setScrollStartWait(0);
  strip.SetChimei(kSeven);
  run(16);
  const double before = strip.scrollPosition();
  clock.t += 5000;  // the program was held up for five seconds
  strip.scrollFrame();
  EXPECT_NEAR(strip.scrollPosition(), before - ChimeiCtl_A::MaxFrameMs * 5 * 5 / 200.0, 1e-6);
}

TEST_F(StripScroll, TheRunEndsByTheFrameHeightOfTheMoment) {
  strip.setScrollStartWait(0);
  strip.setAppearance(0);  // frame 185 high
  strip.SetChimei(kSeven);
  run(3256);
  EXPECT_EQ(strip.scrollPhase(), ChimeiScroll::Phase::Rolling);
  run(16);  // (224 + 185) / (5 / 200) passes = 16360 passes = 3272 ms, not 3360 ms
  EXPECT_EQ(strip.scrollPhase(), ChimeiScroll::Phase::Pausing);
  EXPECT_EQ(strip.scrollPosition(), 0.0);
}

// The real timer and clock: SetChimei returns at once and the strip moves while the program
// keeps handling events.
TEST(StripScrollTimer, TheFrameTimerMovesTheStripWithoutBlocking) {
  ChimeiCtl_A strip;
  strip.setScrollStartWait(0);
  strip.setSpeed(200);
  QElapsedTimer took;
  took.start();
  strip.SetChimei(kSeven);
  EXPECT_LT(took.elapsed(), 100);
  EXPECT_EQ(strip.stripTop(), 0);
  QEventLoop loop;
  QTimer::singleShot(120, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_LT(strip.stripTop(), -50);  // about 600 pixels would be nominal; one frame is enough
  EXPECT_TRUE(strip.scrolling());
}

// An idle panel sleeps: no timer runs without a rolling name, and none for a clock its layout
// does not show.
#include "controls/ChimeiCtl_A.h"
#include "panel/Form1.h"
#include "support/Clock.h"

#include <gtest/gtest.h>

namespace {
const QString kLong = QStringLiteral("県立中央病院前北口バスターミナル");
}  // namespace

TEST(IdlePanel, NothingWakesWithoutAScrollAndWithoutAClockOnTheLayout) {
  SimulatedClock clock;
  Form1 panel;
  panel.setClock(clock);
  EXPECT_FALSE(panel.Timer1()->isActive());
  panel.showChimei(QStringLiteral("市役所前"));  // short: stands still
  EXPECT_FALSE(clock.runNext());
  panel.setDisplayCleared(true);
  panel.setDisplayCleared(false);
  EXPECT_FALSE(clock.runNext());

  panel.showChimei(kLong);
  EXPECT_TRUE(panel.ChimeiCtl()->frameTimerActive());
  clock.advance(5000);
  EXPECT_LT(panel.ChimeiCtl()->shownTop(), 0);
  panel.showChimei(QString());
  EXPECT_FALSE(panel.ChimeiCtl()->frameTimerActive());
  EXPECT_FALSE(clock.runNext());
}

// The journey rules: keypad entry, stepping between the route's ends, the step sound chosen
// for a stop, and the ticket date kept at route setting.
#include "FareFiles.h"
#include "console/Journey.h"

#include <gtest/gtest.h>

using namespace consoletest;
using Journey::Step;

TEST(Keypad, DigitsGoToTheSectionUntilRouteIsPressedAndStopAtTheirWidth) {
  Journey::Keypad k;
  Journey::KeypadPress(k, 1);
  Journey::KeypadPress(k, 2);
  EXPECT_EQ(k.section, QStringLiteral("12"));
  EXPECT_EQ(k.route, QString());
  Journey::KeypadPress(k, Journey::kKeyRoute);
  for (int d = 1; d <= 6; ++d) Journey::KeypadPress(k, d);
  EXPECT_EQ(k.route, QStringLiteral("12345"));
  Journey::KeypadPress(k, Journey::kKeySection);
  EXPECT_EQ(k.section, QString());
  for (int d : {9, 0, 0, 7}) Journey::KeypadPress(k, d);
  EXPECT_EQ(k.section, QStringLiteral("900"));
  Journey::KeypadPress(k, Journey::kKeyRoute);  // "系統" again starts the route afresh
  EXPECT_EQ(k.route, QString());
  EXPECT_EQ(Journey::SectionNumber(QString()), 0);
  EXPECT_EQ(Journey::SectionNumber(QStringLiteral("003")), 3);
}

TEST(Stepping, StopsAtBothEndsAndNeverLeavesTheTable) {
  DataIo::RouteData route;
  EXPECT_FALSE(Journey::StepStop(route, Step::Forward));  // nothing loaded yet
  EXPECT_FALSE(Journey::StepStop(route, Step::Back));
  route.RecordCount = 301;
  route.CurrentIndex = 299;
  EXPECT_TRUE(Journey::StepStop(route, Step::Forward));
  EXPECT_EQ(route.CurrentIndex, 300);  // record 301 reached
  EXPECT_FALSE(Journey::StepStop(route, Step::Forward));
  EXPECT_EQ(route.CurrentIndex, 300);
  route.CurrentIndex = 0;
  EXPECT_FALSE(Journey::StepStop(route, Step::Back));
  EXPECT_EQ(route.CurrentIndex, 0);
  EXPECT_TRUE(Journey::StepStop(route, Step::Forward));
  EXPECT_TRUE(Journey::StepStop(route, Step::Back));
  EXPECT_EQ(route.CurrentIndex, 0);
}

TEST(StepSound, AlwaysOneSoundOrChosenByTheColumn) {
  DataIo::RouteData route;
  route.RecordCount = 8;
  route.table(7).Col[60] = 2;
  route.table(8).Col[60] = 4;
  SoundInfo s;
  s.StepSound = QStringLiteral("always.wav");
  s.StepSound1 = QStringLiteral("one.wav");
  s.StepSound2 = QStringLiteral("two.mp3");
  s.StepSound3 = QStringLiteral("three.mid");
  s.StepSoundAlways = kOptionOn;
  route.CurrentIndex = 6;
  EXPECT_EQ(Journey::StepSoundPath(route, s), QStringLiteral("always.wav"));

  s.StepSoundAlways = 0;
  s.StepSoundByColumn = kOptionOn;
  s.StepSoundColumn = 59;  // column 60
  EXPECT_EQ(Journey::StepSoundPath(route, s), QStringLiteral("two.mp3"));
  route.CurrentIndex = 7;
  EXPECT_EQ(Journey::StepSoundPath(route, s), QString());  // 4 selects nothing
  s.StepSoundColumn = -1;  // no column chosen
  route.CurrentIndex = 6;
  EXPECT_EQ(Journey::StepSoundPath(route, s), QString());
}

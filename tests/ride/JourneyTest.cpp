// The journey rules: keypad entry, stepping between the route's ends, the step sound chosen
// for a stop, and the ticket date kept at route setting.
#include "route/FareFiles.h"
#include "ride/Journey.h"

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

TEST(Keypad, TakeBackAndClearWorkOnTheDisplayTheDigitsGoTo) {
  Journey::Keypad k;
  Journey::KeypadTakeBack(k);  // nothing to take back: no harm
  for (int key : {Journey::kKeyRoute, 1, 2, 3}) Journey::KeypadPress(k, key);
  Journey::KeypadTakeBack(k);
  EXPECT_EQ(k.route, QStringLiteral("12"));
  for (int key : {Journey::kKeySection, 4, 5}) Journey::KeypadPress(k, key);
  Journey::KeypadTakeBack(k);  // the section now, the route stays
  EXPECT_EQ(k.section, QStringLiteral("4"));
  EXPECT_EQ(k.route, QStringLiteral("12"));
  Journey::KeypadClear(k);
  EXPECT_EQ(k.route, QString());
  EXPECT_EQ(k.section, QString());
  Journey::KeypadPress(k, 7);  // as at start: a digit before "系統" goes to the section
  EXPECT_EQ(k.section, QStringLiteral("7"));
}

TEST(Keypad, ListRowsStandRightAlignedWithNoSelectionInFront) {
  struct Case {
    const char* digits;
    int lists;
    std::vector<int> rows;
  } cases[] = {
      {"", 5, {-1, -1, -1, -1, -1}},
      {"12", 5, {-1, -1, -1, 1, 2}},
      {"00012", 5, {0, 0, 0, 1, 2}},
      {"3", 3, {-1, -1, 3}},
      {"1234", 3, {2, 3, 4}},  // more digits than lists: the last ones show
      {"9x", 3, {-1, 9, -1}},  // not a digit: no selection
  };
  for (const Case& c : cases)
    EXPECT_EQ(Journey::ListRows(QString::fromLatin1(c.digits), c.lists), c.rows) << c.digits;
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

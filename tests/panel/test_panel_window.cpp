// The panel window: its layout, start-up placement, dragging, clock and per-cell settings.
#include "app/Program.h"
#include "console/frmCtl.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "panel/PanelLayout.h"
#include "settings/SettingsRecord.h"
#include "TestSupport.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct PanelTest : ::testing::Test {
  testsupport::Stubs stubs;
  testsupport::LampTestClock rideClock;
  Program program{&rideClock.clock};
  bool followed = (rideClock.follow(program.ride()), true);
  void SetUp() override { program.Start(); }
};
}  // namespace

TEST_F(PanelTest, LaysOutFiftyCellsUnderTheirLabels) {
  Form1& panel = program.panel();
  EXPECT_EQ(panel.size(), QSize(710, 244));
  EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(panel.pos(), QPoint(0, 0));
  struct Row { int n; QPoint cell; QPoint label; } rows[] = {
      {1, {129, 47}, {129, 30}}, {10, {638, 47}, {638, 30}}, {11, {129, 86}, {129, 67}},
      {27, {467, 124}, {467, 106}}, {50, {638, 202}, {638, 184}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(panel.Degit(r.n)->pos(), r.cell) << r.n;
    EXPECT_EQ(panel.Degit(r.n)->size(), QSize(52, 20)) << r.n;
    EXPECT_EQ(panel.lblSeiriNum(r.n)->pos(), r.label) << r.n;
  }
  EXPECT_FALSE(panel.Degit(0)->isVisible());
  EXPECT_FALSE(panel.lblSeiriNum(0)->isVisible());
  EXPECT_FALSE(panel.TimeDegit(0)->isVisible());
  EXPECT_EQ(panel.lblSeiriNum(1)->text(), QStringLiteral("１"));
  EXPECT_EQ(panel.lblSeiriNum(50)->text(), QStringLiteral("５０"));
  EXPECT_EQ(panel.lblSeiriNum(7)->palette().color(QPalette::WindowText), QColor(0, 128, 0));
  EXPECT_EQ(program.console().windowTitle(), QStringLiteral("集中操作盤"));
}

TEST_F(PanelTest, StartsWithDarkCellsShowingOnlyUnlitSegments) {
  const QImage face = program.panel().grabFace();
  int unlit = 0, lit = 0;
  const QRect cell = PanelLayout::CellRect(23);
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QColor c = face.pixelColor(x, y);
      if (c == QColor(150, 150, 150)) ++unlit;
      if (c.red() > 200 && c.blue() < 140) ++lit;
    }
  EXPECT_GT(unlit, 100);
  EXPECT_EQ(lit, 0);
  EXPECT_EQ(face.pixelColor(cell.topLeft()), QColor(128, 128, 128));
  // The face is our own picture, not a grey rectangle.
  EXPECT_NE(face.pixelColor(60, 5), QColor(128, 128, 128));
}

TEST_F(PanelTest, ClockCellsTakeHoursAndMinutesAsNumbers) {
  testsupport::FixedClock clock(QDateTime(QDate(2026, 12, 24), QTime(9, 5, 0)));
  ApiLib::setClock(&clock);
  program.panel().Timer1_Timer();
  EXPECT_EQ(program.panel().TimeDegit(0)->Value(), DegitValue(9));
  EXPECT_EQ(program.panel().TimeDegit(1)->Value(), DegitValue(5));
  clock.set(QDateTime(QDate(2026, 12, 24), QTime(12, 0, 0)));
  program.panel().Timer1_Timer();
  EXPECT_EQ(program.panel().TimeDegit(1)->Value(), DegitValue(0));
  EXPECT_EQ(program.panel().TimeDegit(1)->shownText(), QString());  // dark with design settings
}

TEST_F(PanelTest, OnlyTheLeftButtonOnTheSurfaceDrags) {
  Form1& panel = program.panel();
  const QPoint start = panel.pos();
  QTest::mousePress(&panel, Qt::RightButton, {}, QPoint(60, 5));
  QTest::mouseMove(&panel, QPoint(160, 105));
  QTest::mouseRelease(&panel, Qt::RightButton, {}, QPoint(160, 105));
  EXPECT_EQ(panel.pos(), start);
  // A press on a cell is the cell's, not the window's.
  QTest::mousePress(panel.Degit(1), Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseRelease(panel.Degit(1), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(panel.pos(), start);
}

TEST_F(PanelTest, DoubleClickAppliesOneCellsSettingsToAllWhenAsked) {
  Form1& panel = program.panel();
  for (int i = 1; i <= 50; ++i) panel.Degit(i)->setValue(i % 3 == 0 ? 0 : 7);
  bool consoleEnabledDuringDialog = true;
  stubs.dialogs.onDigit = [&](int16_t, int16_t& z, int16_t& s, int16_t& f) {
    consoleEnabledDuringDialog = program.console().isEnabled();
    z = 0;
    s = 0;
    f = 2;
    return 1;
  };
  panel.Degit_DblClick(7);
  EXPECT_FALSE(consoleEnabledDuringDialog);
  EXPECT_TRUE(program.console().isEnabled());
  for (int i = 1; i <= 50; ++i) {
    EXPECT_EQ(panel.Degit(i)->FillZero(), 2) << i;
    EXPECT_EQ(panel.Degit(i)->shownText(), i % 3 == 0 ? QString() : QStringLiteral("07")) << i;
  }
}

TEST_F(PanelTest, OtherResultsChangeOnlyTheClickedCell) {
  Form1& panel = program.panel();
  stubs.dialogs.onDigit = [](int16_t, int16_t& z, int16_t&, int16_t&) {
    z = 1;
    return 0;
  };
  panel.Degit_DblClick(4);
  EXPECT_EQ(panel.Degit(4)->ZeroMode(), 1);
  EXPECT_EQ(panel.Degit(5)->ZeroMode(), 0);
  EXPECT_EQ(panel.Degit(4)->shownText(), QStringLiteral("0"));  // redrawn with the new mode
}

TEST_F(PanelTest, CellsThatRefuseUserSettingsOpenNoDialog) {
  Form1& panel = program.panel();
  panel.Degit(3)->setUserSet(false);
  QTest::mouseDClick(panel.Degit(3), Qt::LeftButton);
  EXPECT_EQ(stubs.dialogs.digitCalls, 0);
  EXPECT_TRUE(program.console().isEnabled());
  panel.Degit(3)->setUserSet(true);
  QTest::mouseDClick(panel.Degit(3), Qt::LeftButton);
  EXPECT_EQ(stubs.dialogs.digitCalls, 1);
}

TEST_F(PanelTest, KeepsItsPositionInTwips) {
  Form1& panel = program.panel();
  program.iniRecord().formPos.PanelLeft = 1500;
  program.iniRecord().formPos.PanelTop = 3000;
  panel.SetFormInfo(program.iniRecord().formPos.PanelLeft, program.iniRecord().formPos.PanelTop);
  EXPECT_EQ(panel.pos(), QPoint(100, 200));
  program.iniRecord().formPos = {};
  panel.GetFormInfo(program.iniRecord().formPos.PanelLeft, program.iniRecord().formPos.PanelTop);
  EXPECT_EQ(program.iniRecord().formPos.PanelLeft, 1500);
  EXPECT_EQ(program.iniRecord().formPos.PanelTop, 3000);
}

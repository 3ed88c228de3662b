// What a digit cell shows: zero handling, zero fill, shift and the right-most digits.
#include "controls/DegitModel.h"
#include "controls/M_Degit.h"

#include <gtest/gtest.h>

namespace {
struct ShownCase {
  const char* name;
  DegitValue value;
  int16_t zeroMode, fillZero, shift, keta;
  const char* shown;
};
}  // namespace

TEST(DegitShownText, FollowsTheCellsRules) {
  const ShownCase cases[] = {
      {"plain fare", 120, 0, 0, 0, 4, "120"},
      {"zero dark in mode 0", 0, 0, 0, 0, 4, ""},
      {"empty dark in mode 0", QString(), 0, 0, 0, 4, ""},
      {"zero shown in mode 1", 0, 1, 0, 0, 4, "0"},
      {"empty shown as 0 in mode 1", QString(), 1, 0, 0, 4, "0"},
      {"zero dark in mode 2", 0, 2, 0, 0, 4, ""},
      {"minus one shows 0 in mode 2", -1, 2, 0, 0, 4, "0"},
      {"minus one shown plainly in mode 0", -1, 0, 0, 0, 4, "-1"},
      {"minus one shows 0 in mode 3", -1, 3, 0, 0, 4, "0"},
      {"zero shows 0 in mode 3", 0, 3, 0, 0, 4, "0"},
      {"empty shows 0 in mode 3", QString(), 3, 0, 0, 4, "0"},
      {"other modes change nothing", 0, -1, 0, 0, 4, "0"},
      {"text 0 counts as zero", "0", 0, 0, 0, 4, ""},
      {"a space is not empty", " ", 1, 0, 0, 4, " "},
      {"zero fill", 5, 0, 2, 0, 4, "05"},
      {"zero fill on text that is no number", "AB", 0, 2, 0, 4, "AB"},
      {"zero fill of a numeric text drops its zeros", "00012", 0, 2, 0, 4, "12"},
      {"zero fill after mode 1 made a zero", 0, 1, 3, 0, 4, "000"},
      {"negative fill fills nothing", 5, 0, -2, 0, 4, "5"},
      {"shift keeps blanks at the right", 120, 0, 0, 1, 4, "120 "},
      {"right-most digits only", 12345, 0, 0, 0, 4, "2345"},
      {"route text keeps leading zeros", "00012", 0, 0, 0, 4, "0012"},
      {"shift pushes the left digit out", 1234, 0, 0, 1, 4, "234 "},
      {"large true value", int64_t(40000), 0, 0, 0, 5, "40000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DegitShownText(c.value, c.zeroMode, c.fillZero, c.shift, c.keta),
              QString::fromUtf8(c.shown))
        << c.name;
}

TEST(DegitSetters, ClampAsTheCellDoes) {
  M_Degit cell;
  cell.setKeta(4);
  cell.setKeta(0);
  EXPECT_EQ(cell.Keta(), 4);
  cell.setKeta(16);
  EXPECT_EQ(cell.Keta(), 4);
  cell.setKeta(15);
  EXPECT_EQ(cell.Keta(), 15);
  cell.setKeta(4);
  cell.setShift(9);
  EXPECT_EQ(cell.Shift(), 3);
  cell.setShift(-2);
  EXPECT_EQ(cell.Shift(), 0);
  cell.setFillZero(6);
  EXPECT_EQ(cell.FillZero(), 4);
  cell.setFillZero(-3);
  EXPECT_EQ(cell.FillZero(), -3);  // not rejected; drawing fills nothing
  cell.setZeroMode(7);
  EXPECT_EQ(cell.ZeroMode(), 0);
  cell.setZeroMode(3);
  EXPECT_EQ(cell.ZeroMode(), 3);
  cell.setDegitSize(5);
  EXPECT_EQ(cell.DegitSize(), 0);
  EXPECT_EQ(cell.size(), QSize(195 * 4 / 15, 20));  // 780 x 300 twips
  cell.setDegitSize(1);
  EXPECT_EQ(cell.size(), QSize(255 * 4 / 15, 26));
  cell.setKeta(2);
  EXPECT_EQ(cell.size(), QSize(34, 26));
}

TEST(DegitSetters, ZeroSettingsShowOnlyAtTheNextValue) {
  M_Degit cell;
  cell.loadDesign(4);
  cell.setValue(5);
  EXPECT_EQ(cell.shownText(), QStringLiteral("5"));
  cell.setFillZero(2);
  EXPECT_EQ(cell.shownText(), QStringLiteral("5"));
  cell.setValue(cell.Value());
  EXPECT_EQ(cell.shownText(), QStringLiteral("05"));
  EXPECT_TRUE(cell.changedProperties().contains(QStringLiteral("FillZero")));
}

TEST(DegitReset, LampTestLightsEveryPositionAndKeepsTheSettings) {
  M_Degit cell;
  cell.loadDesign(4);
  cell.setFillZero(3);
  cell.setZeroMode(2);
  cell.setShift(1);
  cell.ResetDegit(true);
  EXPECT_EQ(cell.shownText(), QStringLiteral("8888"));
  EXPECT_EQ(cell.FillZero(), 3);
  EXPECT_EQ(cell.ZeroMode(), 2);
  EXPECT_EQ(cell.Shift(), 1);
  cell.ResetDegit(false);
  EXPECT_EQ(cell.shownText(), QString());
  cell.setValue(7);
  EXPECT_EQ(cell.shownText(), QStringLiteral("007 "));
}

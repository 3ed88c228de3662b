// Where the cells of a stop name stand on the strip, by cell count and Mode, and how a name is
// cut into cells.
#include "StripTestSupport.h"
#include "controls/ChimeiLayout.h"
#include "support/Fonts.h"

#include <gtest/gtest.h>

using namespace striptest;

namespace {

const QColor kAmber = ApiLib::ColorFromBgr(0x00BEFF);

struct TopsCase {
  const char* label;
  const char* name;
  int16_t mode;
  QList<int> tops;
  int stripHeight;
};

}  // namespace

class StripCellTops : public ::testing::TestWithParam<TopsCase> {};

TEST_P(StripCellTops, EachCellIsItsCharacterAtItsTopAndNothingElseIsLit) {
  const TopsCase& c = GetParam();
  ChimeiCtl_A strip;
  strip.setMode(c.mode);
  strip.SetChimei(QString::fromUtf8(c.name));
  const QImage& img = strip.stripImage();
  ASSERT_EQ(img.height(), c.stripHeight);
  const QStringList units = ChimeiLayout::SplitUnits(QString::fromUtf8(c.name));
  ASSERT_EQ(units.size(), c.tops.size());
  int expectedDots = 0;
  for (int i = 0; i < units.size(); ++i) {
    const ChimeiGlyph::DotMask want = PlainDots(units[i], Fonts::Gothic);
    ASSERT_GT(Count(want), 0) << units[i].toStdString();
    EXPECT_EQ(CellDots(img, 2, c.tops[i], kAmber), want) << "cell " << i;
    expectedDots += Count(want);
  }
  EXPECT_EQ(CountColour(img, img.rect(), kAmber), expectedDots);
  EXPECT_EQ(strip.scrolling(), units.size() >= 7);
}

INSTANTIATE_TEST_SUITE_P(
    ByCount, StripCellTops,
    ::testing::Values(
        TopsCase{"one", "東", 0, {80}, 192},
        TopsCase{"twoWide", "東京", 0, {32, 128}, 192},
        TopsCase{"twoOtherMode", "東京", 1, {32, 128}, 192},
        TopsCase{"twoClose", "東京", 2, {48, 112}, 192},
        TopsCase{"three", "東京駅", 0, {16, 80, 144}, 192},
        TopsCase{"four", "市役所前", 0, {8, 56, 104, 152}, 192},
        TopsCase{"five", "中央公園前", 0, {4, 42, 80, 118, 156}, 192},
        TopsCase{"six", "県立病院東口", 0, {0, 32, 64, 96, 128, 160}, 192},
        TopsCase{"seven", "県立中央病院東口", 0, {0, 32, 64, 96, 128, 160, 192, 224}, 256},
        TopsCase{"halfWidthPairs", "AB12", 0, {32, 128}, 192},
        // A lone half-width character is a cell of its own, laid out with the others.
        TopsCase{"oddBytesTwoCells", "ABC", 0, {32, 128}, 192},
        TopsCase{"oneByte", "A", 0, {80}, 192},
        TopsCase{"oddAfterKanji", "東京A", 0, {16, 80, 144}, 192}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(StripUnits, NameIsCutIntoShiftJisCells) {
  struct Row {
    const char* name;
    QStringList units;
  };
  const Row rows[] = {
      {"", {}},
      {"東京", {"東", "京"}},
      {"AB12", {"AB", "12"}},
      {"ABC", {"AB", "C"}},
      {"ｱｲｳ", {"ｱｲ", "ｳ"}},
      // A half-width digit before a kanji keeps the kanji whole.
      {"本町3丁目", {"本", "町", "3", "丁", "目"}},
      {"1番線", {"1", "番", "線"}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ChimeiLayout::SplitUnits(QString::fromUtf8(r.name)), r.units) << r.name;
}

TEST(StripUnits, AVeryLongNameKeepsItsFirstCells) {
  const QString name(5000, QChar(u'東'));
  EXPECT_EQ(ChimeiLayout::SplitUnits(name).size(), ChimeiLayout::MaxCells);
  ChimeiCtl_A strip;
  strip.SetChimei(name);
  EXPECT_EQ(strip.stripImage().height(), ChimeiLayout::MaxCells * 32);
}

TEST(StripLayout, EmptyNameClearsTheStripAndLeavesTheFrameInBackColor) {
  ChimeiCtl_A strip;
  strip.resize(37, 196);
  strip.SetChimei(QStringLiteral("東京駅"));
  ASSERT_GT(CountColour(strip.stripImage(), strip.stripImage().rect(), kAmber), 0);
  strip.SetChimei(QString());
  const QImage& img = strip.stripImage();
  EXPECT_EQ(CountColour(img, img.rect(), ApiLib::ColorFromBgr(0x808080)), img.width() * img.height());
  const QImage face = strip.face();
  EXPECT_EQ(CountColour(face, QRect(2, 2, 33, 192), ApiLib::ColorFromBgr(0x808080)), 33 * 192);
  EXPECT_EQ(strip.currentName(), QString());
}

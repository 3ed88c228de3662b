// How single characters turn into dots: exact-black sampling, the characters turned, replaced
// or shifted for vertical writing, and the face each FontMode picks.
#include "StripTestSupport.h"
#include "support/Fonts.h"

#include <gtest/gtest.h>

using namespace striptest;

namespace {

const QColor kAmber = ApiLib::ColorFromBgr(0x00BEFF);

// Draws one cell at the strip's top-left dot (2, 0) and reads its dots back.
ChimeiGlyph::DotMask DrawnDots(ChimeiCtl_A& strip, QString text) {
  strip.SetChimei(QString());
  int32_t x = 2, y = 0;
  strip.DrawDot16(x, y, text);
  return CellDots(strip.stripImage(), 2, 0, kAmber);
}

struct Extent {
  int minU = 16, maxU = -1, minV = 16, maxV = -1;
};
Extent ExtentOf(const ChimeiGlyph::DotMask& m) {
  Extent e;
  for (int v = 0; v < 16; ++v)
    for (int u = 0; u < 16; ++u)
      if (m[size_t(v * 16 + u)]) {
        e.minU = std::min(e.minU, u);
        e.maxU = std::max(e.maxU, u);
        e.minV = std::min(e.minV, v);
        e.maxV = std::max(e.maxV, v);
      }
  return e;
}

int RowWidth(const ChimeiGlyph::DotMask& m, int v) {
  int lo = 16, hi = -1;
  for (int u = 0; u < 16; ++u)
    if (m[size_t(v * 16 + u)]) lo = std::min(lo, u), hi = std::max(hi, u);
  return hi < lo ? 0 : hi - lo + 1;
}

}  // namespace

TEST(StripGlyphs, OnlyExactlyBlackPixelsBecomeDots) {
  QImage s = ChimeiGlyph::NewGlyphSurface();
  s.setPixel(0, 0, qRgb(0, 0, 0));
  s.setPixel(1, 0, qRgb(1, 1, 1));
  s.setPixel(2, 0, qRgb(128, 128, 128));
  s.setPixel(15, 15, qRgb(0, 0, 0));
  const ChimeiGlyph::DotMask m = ChimeiGlyph::SampleDots(s);
  EXPECT_EQ(Count(m), 2);
  EXPECT_TRUE(m[0]);
  EXPECT_TRUE(m[255]);
}

TEST(StripGlyphs, KanjiRendersCrispWithEveryDotOnTheTwoPixelPitch) {
  ChimeiCtl_A strip;
  const ChimeiGlyph::DotMask dots = DrawnDots(strip, QStringLiteral("東"));
  EXPECT_EQ(Count(dots), 72);  // IPAGothic, no anti-aliasing, full hinting
  const QImage& img = strip.stripImage();
  // Odd columns and odd rows between the dots stay background; nothing lands outside the cell.
  EXPECT_EQ(CountColour(img, img.rect(), kAmber), 72);
  for (int y = 1; y < 32; y += 2)
    EXPECT_EQ(CountColour(img, QRect(0, y, 37, 1), kAmber), 0) << y;
  EXPECT_EQ(CountColour(img, QRect(0, 0, 2, 192), kAmber), 0);
  EXPECT_EQ(CountColour(img, QRect(33, 0, 4, 192), kAmber), 0);
}

TEST(StripGlyphs, LongVowelMarkIsDrawnAsAnUprightBar) {
  ChimeiCtl_A strip;
  QString text = QStringLiteral("ー");
  int32_t x = 2, y = 0;
  strip.DrawDot16(x, y, text);
  EXPECT_EQ(text, QStringLiteral("丨"));  // the caller's string changes too
  const ChimeiGlyph::DotMask dots = CellDots(strip.stripImage(), 2, 0, kAmber);
  EXPECT_EQ(dots, PlainDots(QStringLiteral("丨"), Fonts::Gothic));
  const Extent e = ExtentOf(dots);
  EXPECT_LE(e.maxU - e.minU, 1);
  EXPECT_GE(e.maxV - e.minV, 12);
}

TEST(StripGlyphs, ArrowPointsDownAndOpeningBracketOpensDownwards) {
  ChimeiCtl_A strip;
  const ChimeiGlyph::DotMask arrow = DrawnDots(strip, QStringLiteral("→"));
  const Extent a = ExtentOf(arrow);
  ASSERT_GE(a.maxV - a.minV, 10);  // upright now: a long vertical shaft
  // The head is the widest row, in the lower half of the arrow.
  int widest = a.minV;
  for (int v = a.minV; v <= a.maxV; ++v)
    if (RowWidth(arrow, v) > RowWidth(arrow, widest)) widest = v;
  EXPECT_GT(widest, (a.minV + a.maxV) / 2);

  const ChimeiGlyph::DotMask paren = DrawnDots(strip, QStringLiteral("（"));
  const Extent p = ExtentOf(paren);
  ASSERT_GE(p.maxU - p.minU, 8);  // lying across the cell
  // The curve is at the top: the top row is in the middle, the two ends hang lower.
  int leftEndRow = -1, rightEndRow = -1;
  for (int v = 0; v < 16; ++v) {
    if (paren[size_t(v * 16 + p.minU)]) leftEndRow = v;
    if (paren[size_t(v * 16 + p.maxU)]) rightEndRow = v;
  }
  EXPECT_GT(leftEndRow, p.minV);
  EXPECT_GT(rightEndRow, p.minV);
}

TEST(StripGlyphs, TheTwentySevenTurnedCharactersAreTheirGlyphAcrossTheDiagonal) {
  ChimeiCtl_A strip;
  const char* turned[] = {"（", "）", "『", "』", "〔", "〕", "「", "」", "［", "］", "＜", "＞", "｛", "｝",
                          "〈", "〉", "《", "》", "【", "】", "～", "＝", "→", "←", "⇒", "⇔", "－"};
  for (const char* c : turned) {
    const QString t = QString::fromUtf8(c);
    const ChimeiGlyph::DotMask plain = PlainDots(t, Fonts::Gothic);
    ASSERT_GT(Count(plain), 0) << c;
    EXPECT_EQ(DrawnDots(strip, t), Transposed(plain)) << c;
  }
  // The wave dash and the minus sign read back from Shift-JIS as these: turned as well.
  EXPECT_EQ(DrawnDots(strip, QStringLiteral("〜")), Transposed(PlainDots(QStringLiteral("〜"), Fonts::Gothic)));
  // Anything else stands as drawn.
  EXPECT_EQ(DrawnDots(strip, QStringLiteral("京")), PlainDots(QStringLiteral("京"), Fonts::Gothic));
}

TEST(StripGlyphs, FullStopAndCommaStandAtTheUpperRight) {
  ChimeiCtl_A strip;
  for (const char* c : {"。", "、"}) {
    const Extent e = ExtentOf(DrawnDots(strip, QString::fromUtf8(c)));
    ASSERT_GE(e.maxU, 0) << c;
    EXPECT_GE(e.minU, 8) << c;
    EXPECT_LE(e.maxV, 7) << c;
  }
}

TEST(StripGlyphs, ShinAndYamaMoveOnePixelRightInTheGothicModeOnly) {
  ChimeiCtl_A strip;
  for (const char* c : {"申", "山"}) {
    const QString t = QString::fromUtf8(c);
    EXPECT_EQ(DrawnDots(strip, t), PlainDots(t, Fonts::Gothic, QPoint(1, 0))) << c;
    strip.setFontMode(2);  // kanji still gothic, but not shifted
    EXPECT_EQ(DrawnDots(strip, t), PlainDots(t, Fonts::Gothic)) << c;
    strip.setFontMode(0);
  }
}

TEST(StripGlyphs, FontModeChoosesTheFaceBySignedShiftJisCode) {
  EXPECT_LT(ChimeiGlyph::SjisCode(QStringLiteral("東")), 0);
  EXPECT_EQ(ChimeiGlyph::SjisCode(QStringLiteral("東")), int16_t(0x938C));
  EXPECT_EQ(ChimeiGlyph::SjisCode(QStringLiteral("12")), 0x31);

  struct Row {
    int16_t mode;
    const char* text;
    bool gothic;
  };
  const Row rows[] = {
      {0, "東", true},  {0, "あ", true},   {9, "あ", true},
      {1, "東", false}, {1, "12", false},
      {2, "東", true},  {2, "あ", false},  {2, "１", false}, {2, "12", true},
      {3, "東", false}, {3, "あ", true},   {3, "12", false},
      {4, "１", true},  {4, "Ａ", true},   {4, "12", false}, {4, "東", false},
      {2, "ー", true},  // drawn as the bar, a kanji of the extension area
  };
  ChimeiCtl_A strip;
  for (const Row& r : rows) {
    strip.setFontMode(r.mode);
    QString t = QString::fromUtf8(r.text);
    const QString drawn = ChimeiGlyph::PlaceText(t, r.mode).text;
    const ChimeiGlyph::DotMask gothic = PlainDots(drawn, Fonts::Gothic);
    const ChimeiGlyph::DotMask mincho = PlainDots(drawn, Fonts::Mincho);
    ASSERT_NE(gothic, mincho) << r.text;  // the faces must tell apart for the check to mean anything
    EXPECT_EQ(DrawnDots(strip, t), r.gothic ? gothic : mincho) << "mode " << r.mode << " " << r.text;
  }
}

TEST(StripGlyphs, FontBoldRendersHeavierGlyphs) {
  ChimeiCtl_A strip;
  const int normal = Count(DrawnDots(strip, QStringLiteral("東")));
  strip.setFontBold(true);
  const ChimeiGlyph::DotMask bold = DrawnDots(strip, QStringLiteral("東"));
  EXPECT_GT(Count(bold), normal);
  EXPECT_EQ(bold, PlainDots(QStringLiteral("東"), Fonts::Gothic, {}, true));
}

TEST(StripGlyphs, GlyphSurfaceIsBlackOnWhiteSixteenPixels) {
  ChimeiCtl_A strip;
  DrawnDots(strip, QStringLiteral("東"));
  const QImage& g = strip.glyphSurface();
  EXPECT_EQ(g.size(), QSize(16, 16));
  EXPECT_EQ(CountColour(g, g.rect(), Qt::black) + CountColour(g, g.rect(), Qt::white), 256);
  EXPECT_EQ(CountColour(g, g.rect(), Qt::black), 72);
}

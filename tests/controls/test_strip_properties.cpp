// The strip's properties: defaults, what each one does to the dots and the frame, what is
// stored for the container, and what the painted widget shows.
#include "StripTestSupport.h"

#include <QAccessible>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace striptest;

namespace {
const QColor kAmber = ApiLib::ColorFromBgr(0x00BEFF);
const QColor kGrey = ApiLib::ColorFromBgr(0x808080);
}  // namespace

TEST(StripProperties, NewStripHasTheDefaults) {
  ChimeiCtl_A strip;
  EXPECT_EQ(strip.BackColor(), 0x808080u);
  EXPECT_EQ(strip.ForeColor(), 0x00BEFFu);
  EXPECT_EQ(strip.Speed(), 5);
  EXPECT_EQ(strip.ScrollStartWait(), 1500);
  EXPECT_EQ(strip.Mode(), 0);
  EXPECT_EQ(strip.Appearance(), 1);
  EXPECT_EQ(strip.FontMode(), 0);
  EXPECT_FALSE(strip.FontBold());
  EXPECT_EQ(strip.size(), QSize(38, 197));
  EXPECT_EQ(strip.frameSize(), QSize(37, 196));
  EXPECT_EQ(strip.stripImage().size(), QSize(37, 192));
  EXPECT_TRUE(strip.WriteProperties().isEmpty());
  EXPECT_TRUE(strip.changedProperties().isEmpty());
}

TEST(StripProperties, BackColorErasesTheDotsAndForeColorLeavesThem) {
  ChimeiCtl_A strip;
  strip.SetChimei(QStringLiteral("東京"));
  const int dots = CountColour(strip.stripImage(), strip.stripImage().rect(), kAmber);
  ASSERT_GT(dots, 100);

  const QColor red = ApiLib::ColorFromBgr(0x0000FF);
  strip.setForeColor(0x0000FF);
  EXPECT_EQ(CountColour(strip.stripImage(), strip.stripImage().rect(), kAmber), dots);
  EXPECT_EQ(CountColour(strip.stripImage(), strip.stripImage().rect(), red), 0);
  strip.SetChimei(QStringLiteral("東京"));  // the next name takes the new colour
  EXPECT_EQ(CountColour(strip.stripImage(), strip.stripImage().rect(), red), dots);

  const QColor blue = ApiLib::ColorFromBgr(0xFF0000);
  strip.setBackColor(0xFF0000);
  const QImage& img = strip.stripImage();
  EXPECT_EQ(CountColour(img, img.rect(), blue), img.width() * img.height());
  EXPECT_EQ(strip.BackColor(), 0xFF0000u);
  strip.resize(37, 196);
  EXPECT_EQ(CountColour(strip.face(), QRect(2, 2, 33, 192), blue), 33 * 192);
}

TEST(StripProperties, AppearanceSetsTheBorderResizesTheFrameAndErasesTheDots) {
  ChimeiCtl_A strip;
  strip.resize(37, 196);
  strip.SetChimei(QStringLiteral("東"));
  strip.setAppearance(0);
  EXPECT_EQ(strip.frameSize(), QSize(35, 185));
  EXPECT_EQ(CountColour(strip.stripImage(), strip.stripImage().rect(), kAmber), 0);
  QImage face = strip.face();
  EXPECT_EQ(face.pixelColor(0, 0), QColor(Qt::black));       // a single dark line
  EXPECT_EQ(face.pixelColor(34, 184), QColor(Qt::black));
  EXPECT_EQ(face.pixelColor(1, 1), kGrey);
  EXPECT_EQ(face.pixelColor(36, 190).alpha(), 0);             // outside the frame: panel shows

  strip.setAppearance(1);
  EXPECT_EQ(strip.frameSize(), QSize(37, 195));
  face = strip.face();
  EXPECT_EQ(face.pixelColor(0, 0), QColor(128, 128, 128));   // sunken: shadow top-left
  EXPECT_EQ(face.pixelColor(36, 194), QColor(Qt::white));    // light bottom-right
  EXPECT_EQ(face.pixelColor(2, 2), kGrey);
  EXPECT_EQ(face.pixelColor(20, 195).alpha(), 0);
}

TEST(StripProperties, SettersMarkChangesAndOnlyNonDefaultsAreStored) {
  ChimeiCtl_A strip;
  strip.setSpeed(5);
  strip.setMode(2);
  strip.setFontBold(true);
  EXPECT_EQ(strip.changedProperties(),
            (QSet<QString>{QStringLiteral("Speed"), QStringLiteral("Mode"), QStringLiteral("FontBold")}));
  const QVariantMap bag = strip.WriteProperties();
  EXPECT_EQ(bag.keys(), (QStringList{QStringLiteral("FontBold"), QStringLiteral("Mode")}));
  EXPECT_EQ(bag.value(QStringLiteral("Mode")).toInt(), 2);
}

TEST(StripProperties, LoadingAppliesBackColorToBothSurfacesAndAppearanceWithoutResizing) {
  ChimeiCtl_A strip;
  strip.resize(37, 196);
  QVariantMap bag;
  bag.insert(QStringLiteral("BackColor"), QVariant::fromValue(uint32_t(0x004000)));
  bag.insert(QStringLiteral("Appearance"), QVariant::fromValue(int16_t(0)));
  bag.insert(QStringLiteral("ScrollStartWait"), QVariant::fromValue(int32_t(250)));
  bag.insert(QStringLiteral("FontBold"), true);
  bag.insert(QStringLiteral("Speed"), QStringLiteral("not a number"));
  strip.ReadProperties(bag);
  EXPECT_EQ(strip.BackColor(), 0x004000u);
  EXPECT_EQ(strip.Appearance(), 0);
  EXPECT_EQ(strip.frameSize(), QSize(37, 196));
  EXPECT_EQ(strip.ScrollStartWait(), 250);
  EXPECT_EQ(strip.Speed(), 5);  // unreadable: the default
  EXPECT_TRUE(strip.FontBold());
  EXPECT_EQ(strip.face().pixelColor(5, 5), ApiLib::ColorFromBgr(0x004000));
  bag.remove(QStringLiteral("Speed"));
  EXPECT_EQ(strip.WriteProperties().keys(), bag.keys());
  EXPECT_TRUE(strip.changedProperties().isEmpty());
}

TEST(StripProperties, PaintedWidgetShowsTheNameAndDescribesIt) {
  QWidget panel;
  panel.resize(100, 250);
  auto* strip = new ChimeiCtl_A(&panel);
  strip->setGeometry(32, 25, 37, 196);
  strip->SetChimei(QStringLiteral("東"));
  const QImage shot = strip->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(37, 196));
  // One cell at strip top 80, inside the 2-pixel sunken border.
  EXPECT_EQ(CountColour(shot, QRect(0, 0, 37, 82), kAmber), 0);
  EXPECT_EQ(CountColour(shot, QRect(0, 82, 37, 32), kAmber), 72);
  EXPECT_EQ(CountColour(shot, QRect(0, 114, 37, 82), kAmber), 0);
  EXPECT_EQ(strip->accessibleDescription(), QStringLiteral("東"));
  strip->SetChimei(QString());
  EXPECT_EQ(strip->accessibleDescription(), QString());
}

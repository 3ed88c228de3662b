// Writes a picture of strips with a few names for looking at by eye, into the folder K31_SHOTS_DIR
// names; run it with --gtest_also_run_disabled_tests --gtest_filter='*StripSnapshot*'.
#include "StripTestSupport.h"

#include "TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace striptest;

TEST(StripSnapshot, DISABLED_WritesStripPictures) {
  struct Shot {
    const char* name;
    int16_t mode;
    int16_t fontMode;
    int rollMs;
  };
  const Shot shots[] = {
      {"東", 0, 0, 0},          {"東京", 0, 0, 0},        {"東京", 2, 0, 0},
      {"ラーメン横丁", 0, 0, 0}, {"（新）→駅前", 0, 0, 0}, {"山の上、申。", 0, 0, 0},
      {"本町3丁目", 0, 4, 0},   {"ABC", 0, 0, 0},         {"県立中央病院前（北口）", 0, 0, 2500},
  };
  const int n = int(std::size(shots));
  QImage sheet(n * 45 + 5, 206, QImage::Format_ARGB32);
  sheet.fill(QColor(40, 60, 40));
  QPainter p(&sheet);
  for (int i = 0; i < n; ++i) {
    ManualScrollClock clock;
    ChimeiCtl_A strip;
    strip.resize(37, 196);
    strip.setClock(clock);
    strip.setMode(shots[i].mode);
    strip.setFontMode(shots[i].fontMode);
    strip.SetChimei(QString::fromUtf8(shots[i].name));
    RunFrames(strip, clock, shots[i].rollMs);
    p.drawImage(5 + i * 45, 5, strip.face());
  }
  p.end();
  ASSERT_TRUE(testsupport::SaveShot(sheet.scaled(sheet.size() * 3), QStringLiteral("strip-names.png")));
}

TEST(StripSnapshot, DISABLED_WritesAScrollSequence) {
  // A seven-cell name every 600 ms from its start: pause, roll, empty frame, back and pause.
  ManualScrollClock clock;
  ChimeiCtl_A strip;
  strip.resize(37, 196);
  strip.setClock(clock);
  strip.SetChimei(QStringLiteral("県立中央病院前"));
  const int shots = 10;
  QImage sheet(shots * 45 + 5, 206, QImage::Format_ARGB32);
  sheet.fill(QColor(40, 60, 40));
  QPainter p(&sheet);
  for (int i = 0; i < shots; ++i) {
    p.drawImage(5 + i * 45, 5, strip.face());
    RunFrames(strip, clock, 600);
  }
  p.end();
  ASSERT_TRUE(testsupport::SaveShot(sheet.scaled(sheet.size() * 2), QStringLiteral("strip-scroll.png")));
}

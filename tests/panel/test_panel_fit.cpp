// "画面に合わせる" and the windowed zoom's limit: the panel drawn at the largest factor, whole or
// not, that fits the screen (its free area in a window, the monitor in full screen), with every
// strip dot one square size and every segment drawn at the size; and a window that never grows
// past the screen's free area.
#include "app/Program.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/DegitFace.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "panel/PanelLayout.h"
#include "settings/DisplaySettings.h"
#include "support/ApiLib.h"
#include "TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace {

struct PanelFit : ::testing::Test {
  struct NoDisplayFile {
    NoDisplayFile() { QFile::remove(DisplaySettings::FilePath()); }
    ~NoDisplayFile() { QFile::remove(DisplaySettings::FilePath()); }
  } noDisplayFile;
  testsupport::Stubs stubs;
  Program program;
  Form1& panel = program.panel();
  QScreen* mid = testsupport::TestScreen("Mid");
  QScreen* big = testsupport::BigScreen();
  void SetUp() override {
    if (!mid || !big) GTEST_SKIP() << "needs the test runner's offscreen monitors";
    program.Start();
  }
};

// The sizes of the squares the lit dots of `face` make inside `inside`, by how many there are;
// `bad` counts lit pixels of a dot that is no square.
struct Dots {
  std::map<int, int> sizes;
  int bad = 0;
};
Dots dotsIn(const QImage& img, const QRect& inside, QRgb fore) {
  Dots d;
  auto lit = [&](int x, int y) { return inside.contains(x, y) && img.pixel(x, y) == fore; };
  for (int y = inside.top() + 1; y < inside.bottom(); ++y)
    for (int x = inside.left() + 1; x < inside.right(); ++x) {
      if (!lit(x, y) || lit(x - 1, y) || lit(x, y - 1)) continue;
      int w = 0, h = 0;
      while (lit(x + w, y)) ++w;
      while (lit(x, y + h)) ++h;
      if (y + h > inside.bottom() - 1) continue;  // cut by the frame while rolling
      for (int v = -1; v <= h; ++v)
        for (int u = -1; u <= w; ++u) {
          const bool in = u >= 0 && v >= 0 && u < w && v < h;
          d.bad += lit(x + u, y + v) != in;
        }
      ++d.sizes[w == h ? w : -1];
    }
  return d;
}

TEST_F(PanelFit, FitsTheLargestFactorWholeOrNotWithSquareDots) {
  panel.moveToScreen(mid);
  panel.Degit(27)->setValue(480);
  panel.ChimeiCtl()->SetChimei(QStringLiteral("市役所前"));
  panel.setFitToScreen(true);
  // 1920 / 710 = 2.704...: the board fills the width and stays inside it.
  EXPECT_NEAR(panel.scale(), 2.70, 0.005);
  const QRect area = mid->availableGeometry();
  EXPECT_TRUE(area.contains(panel.frameGeometry()));
  EXPECT_GT(panel.width(), area.width() - 8);
  EXPECT_EQ(panel.size(), QSize(1917, 659));
  for (int n : {1, 27, 50}) {
    EXPECT_EQ(panel.Degit(n)->geometry(), PanelLayout::Zoomed(PanelLayout::CellRect(n), panel.scale())) << n;
    EXPECT_EQ(panel.Degit(n)->size(), DegitFacePixelSize(4, 0, panel.scale()));
  }

  // Every dot is a 3 x 3 square; the gaps between them may differ by one pixel.
  const QImage strip = panel.ChimeiCtl()->face().convertToFormat(QImage::Format_RGB32);
  const QRgb fore = ApiLib::ColorFromBgr(panel.ChimeiCtl()->ForeColor()).rgb();
  const Dots d = dotsIn(strip, strip.rect().adjusted(6, 6, -6, -6), fore);
  EXPECT_EQ(d.bad, 0);
  ASSERT_EQ(d.sizes.size(), 1u) << d.sizes.begin()->first;
  EXPECT_EQ(d.sizes.begin()->first, 3);
  EXPECT_GT(d.sizes.begin()->second, 100);

  // The segments are drawn at the factor, not a 1x face enlarged: the lit 4 of "480" spans
  // 2.7 times its 1x width, and its edges are as sharp as at 1x (no wide blur of in-between
  // pixels as an enlarged picture has).
  DegitFaceSpec look;
  look.shownText = QStringLiteral(" 480");
  look.glow = false;
  const QImage one = RenderDegitFace(look);
  look.zoom = panel.scale();
  const QImage fitted = RenderDegitFace(look);
  auto litBox = [](const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() > 200 && c.blue() < 160) box |= QRect(x, y, 1, 1);
      }
    return box;
  };
  const QRect box1 = litBox(one), boxFit = litBox(fitted);
  EXPECT_NEAR(boxFit.width(), box1.width() * 2.7, 3);
  EXPECT_NEAR(boxFit.left(), box1.left() * 2.7, 3);
  const QImage enlarged = one.scaled(fitted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto inBetween = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        n += c.red() > 160 && c.red() < 230 && c.blue() < 160;
      }
    return n;
  };
  EXPECT_LT(inBetween(fitted), inBetween(enlarged));

  // The same keys and menu: off again, the whole factor below; zoom in from there.
  panel.setFitToScreen(false);
  EXPECT_EQ(panel.scale(), 2.0);
  EXPECT_EQ(panel.size(), QSize(1420, 488));
}

TEST_F(PanelFit, FullScreenFitsTheMonitorAndTheMenuOffersIt) {
  panel.moveToScreen(mid);
  panel.setFitToScreen(true);
  panel.setFullScreenBoard(true);
  QTRY_COMPARE(panel.geometry(), mid->geometry());
  EXPECT_NEAR(panel.scale(), 2.70, 0.005);
  const QRect board = panel.boardRect();
  EXPECT_TRUE(panel.rect().contains(board));
  EXPECT_LE(std::abs(board.center().y() - panel.rect().center().y()), 1);
  panel.setFullScreenBoard(false);
  EXPECT_NEAR(panel.scale(), 2.70, 0.005);

  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(60, 5), panel.mapToGlobal(QPoint(60, 5)));
  QApplication::sendEvent(&panel, &e);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* fit = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("画面に合わせる")) fit = a;
  ASSERT_NE(fit, nullptr);
  EXPECT_TRUE(fit->isCheckable());
  EXPECT_TRUE(fit->isChecked());
  fit->trigger();
  menu->close();
  EXPECT_FALSE(panel.fitToScreen());
  EXPECT_EQ(panel.scale(), 2.0);
}

TEST_F(PanelFit, AWindowNeverGrowsPastTheScreensFreeArea) {
  struct Row {
    QScreen* screen;
    int asked, got;
  } rows[] = {
      {QGuiApplication::primaryScreen(), 3, 1},  // 800 x 800
      {mid, 6, 2},                                // 1920 x 1080
      {mid, 2, 2},
      {big, 6, 6},                                // 4480 x 1600
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.screen->name().toStdString() + " " + std::to_string(r.asked));
    panel.setZoom(1);
    panel.moveToScreen(r.screen);
    panel.setZoom(r.asked);
    EXPECT_EQ(panel.zoom(), r.got);
    EXPECT_TRUE(r.screen->availableGeometry().contains(panel.frameGeometry()));
  }
  // A panel at 6x taken to a smaller monitor comes down to what fits there.
  panel.moveToScreen(big);
  panel.setZoom(6);
  panel.moveToScreen(mid);
  EXPECT_EQ(panel.zoom(), 2);
  EXPECT_TRUE(mid->availableGeometry().contains(panel.frameGeometry()));
}

}  // namespace

namespace {

TEST(PanelFitKept, ComesBackAtTheNextStart) {
  QScreen* mid = testsupport::TestScreen("Mid");
  if (!mid) GTEST_SKIP() << "needs the test runner's offscreen monitors";
  QFile::remove(DisplaySettings::FilePath());
  testsupport::Stubs stubs;
  {
    Program first;
    first.Start();
    first.panel().moveToScreen(mid);
    first.panel().setFitToScreen(true);
    first.Shutdown();
  }
  const DisplaySettings kept = DisplaySettings::Load();
  EXPECT_TRUE(kept.fitToScreen);
  EXPECT_EQ(kept.monitor, QStringLiteral("Mid"));
  {
    Program again;
    again.Start();
    QTRY_COMPARE(again.panel().boardScreen(), mid);
    EXPECT_TRUE(again.panel().fitToScreen());
    EXPECT_NEAR(again.panel().scale(), 2.70, 0.005);
  }
  QFile::remove(DisplaySettings::FilePath());
}

}  // namespace

// The board through the real window system, as a user reaches it: started like run.sh under
// Xvfb with two monitors, route 12 set on the console's keypad, the LED look's pixels, the
// panel zoomed with the keys, moved to the second monitor with its right-click menu and shown
// full screen there while the console steps on the first; then quit with the window system's
// close and started again in the state it was left in. A second run checks that windows
// stored on a monitor that is gone come back onto the screen. Skipped without Xvfb.
#include "XSession.h"

#include "app/Program.h"
#include "console/frmCtl.h"
#include "panel/PanelLayout.h"
#include "settings/DisplaySettings.h"
#include "settings/IniCodec.h"
#include "settings/Looks.h"
#include "support/ApiLib.h"
#include "TestSupport.h"

#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using xtest::XSession;

namespace {

const QString kSample = QStringLiteral(K31_SOURCE_DIR "/data/sample");

// The panel's title, as the console gives it at start: the model's name and the program's.
QString panelTitle() { return QStringLiteral("ファルネケーション - 型番:K31_000"); }

// Where the console's buttons are inside its window: read off a console of the same build.
QPoint consoleButton(const QString& name) {
  testsupport::Stubs stubs;
  testsupport::LampTestClock rideClock;
  Program program(&rideClock.clock);
  rideClock.follow(program.ride());
  auto* b = program.console().findChild<QPushButton*>(name);
  if (!b) return {};
  return b->mapTo(&program.console(), b->rect().center());
}

uint32_t bgr(QColor c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

struct Colours {
  QList<QPair<QRgb, int>> byCount;  // most common first
};
Colours coloursIn(const QImage& img, const QRect& r) {
  QHash<QRgb, int> n;
  const QRect box = r.intersected(img.rect());
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) ++n[img.pixel(x, y)];
  Colours c;
  for (auto it = n.begin(); it != n.end(); ++it) c.byCount.append({it.key(), it.value()});
  std::sort(c.byCount.begin(), c.byCount.end(), [](auto& a, auto& b) { return a.second > b.second; });
  return c;
}

bool nearColour(QRgb a, QRgb b, int d = 30) {
  return std::abs(qRed(a) - qRed(b)) <= d && std::abs(qGreen(a) - qGreen(b)) <= d &&
         std::abs(qBlue(a) - qBlue(b)) <= d;
}

// The box around the pixels near `colour`.
QRect boxOf(const QImage& img, const QRect& r, QRgb colour) {
  QRect box;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (nearColour(img.pixel(x, y), colour)) box |= QRect(x, y, 1, 1);
  return box;
}

QRect cellAt(int n, int zoom, QPoint origin) {
  return PanelLayout::Zoomed(PanelLayout::CellRect(n), zoom).translated(origin);
}

// The strip's inside (its sunken edge is two lines at 1x).
QRect stripInside(int zoom, QPoint origin) {
  return PanelLayout::Zoomed(PanelLayout::StripRect().adjusted(2, 2, -2, -3), zoom).translated(origin);
}

// Every dot a zoom x zoom square of the dot colour, nothing but the two colours around it.
void expectSquareDots(const QImage& img, const QRect& inside, int zoom) {
  const Colours c = coloursIn(img, inside);
  ASSERT_GE(c.byCount.size(), 2);
  EXPECT_EQ(c.byCount.size(), 2) << "an in-between colour in the strip";
  const QRgb fore = c.byCount[1].first;
  int dots = 0, bad = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (img.pixel(x, y) != fore) continue;
      if ((x > inside.left() && img.pixel(x - 1, y) == fore) ||
          (y > inside.top() && img.pixel(x, y - 1) == fore))
        continue;
      if (y == inside.top() || y + zoom - 1 > inside.bottom()) continue;  // cut by the frame
      ++dots;
      for (int v = -1; v <= zoom; ++v)
        for (int u = -1; u <= zoom; ++u) {
          const QPoint p(x + u, y + v);
          if (!inside.contains(p)) continue;
          const bool in = u >= 0 && v >= 0 && u < zoom && v < zoom;
          bad += (img.pixel(p) == fore) != in;
        }
    }
  EXPECT_GT(dots, 30);
  EXPECT_EQ(bad, 0);
}

struct Board {
  XSession& x;
  qulonglong panel = 0, console = 0;
  bool start() {
    if (!x.startBoard(kSample)) return false;
    console = x.waitWindow(QStringLiteral("集中操作盤"), 20000);
    panel = x.waitWindow(panelTitle(), 20000);
    return panel && console;
  }
  // The quit the user makes: the window's close, then Yes to the question.
  std::optional<int> quit() {
    x.close(console);
    const qulonglong ask = x.waitWindow(QStringLiteral("ファルネの終了確認"), 10000);
    if (!ask) return std::nullopt;
    x.focus(ask);
    x.key(QStringLiteral("Return"));
    return x.waitBoardEnd(20000);
  }
};

}  // namespace

TEST(BoardUnderX, StartedLikeRunShowsTheLedLookThenGoesBigOnTheSecondMonitor) {
  XSession x({QSize(1280, 800), QSize(2560, 1440)});
  if (!x.ok()) GTEST_SKIP() << "no X display for this test: " << x.why().toStdString();
  ASSERT_EQ(x.runTool(QStringLiteral("k31_sample_settings"), {x.settingsPath()}, kSample), 0);
  Board board{x};
  ASSERT_TRUE(board.start());
  QPoint consoleAt = x.placement(board.console).geometry.topLeft();

  // Route 12 on the keypad: 系統, 1, 2, リセット; the lamp test takes three seconds.
  for (const char* key : {"CommandButton1_10", "CommandButton1_1", "CommandButton1_2", "Command1_1"})
    x.click(0, consoleAt + consoleButton(QLatin1String(key)));
  QThread::msleep(4500);
  // A few stops on, so that more passengers have a fare to see.
  for (int step = 0; step < 4; ++step) {
    x.click(0, consoleAt + consoleButton(QStringLiteral("Command2_1")));
    QThread::msleep(400);
  }
  QImage one = x.shot(0);
  ASSERT_FALSE(one.isNull());
  if (testsupport::ShotsWanted()) {
    // The README's picture: the whole screen with the ticket preview open (">>").
    x.click(0, consoleAt + consoleButton(QStringLiteral("Check4")));
    QThread::msleep(800);
    testsupport::SaveShot(x.shot(0), QStringLiteral("screenshot.png"));
    consoleAt = x.placement(board.console).geometry.topLeft();  // it widened on the screen
    x.click(0, consoleAt + consoleButton(QStringLiteral("Check4")));
    QThread::msleep(500);
    consoleAt = x.placement(board.console).geometry.topLeft();
  }
  const QRect panelAt = x.placement(board.panel).geometry;
  ASSERT_EQ(panelAt.size(), QSize(710, 244));
  const QPoint origin = panelAt.topLeft();

  // The LED look: dark cells, amber lit segments, unlit ones visible but dim.
  int litCell = 0;
  QRgb lit = 0;
  for (int n = 1; n <= 50 && !litCell; ++n) {
    const Colours c = coloursIn(one, cellAt(n, 1, origin));
    for (const auto& [rgb, count] : c.byCount)
      if (count >= 8 && qRed(rgb) > 200 && qBlue(rgb) < 100) {
        litCell = n;
        lit = rgb;
        break;
      }
  }
  ASSERT_NE(litCell, 0) << "no cell shows a fare after route 12 was set";
  const QColor litColour(lit);
  EXPECT_NEAR(litColour.hsvHue(), 38, 12);
  for (int n : {litCell, 50}) {
    const Colours c = coloursIn(one, cellAt(n, 1, origin));
    const QColor back(c.byCount[0].first);
    // The unlit colour: the commonest after the background that is not the lamp's.
    QColor unlit = back;
    for (int i = 1; i < c.byCount.size() && unlit == back; ++i)
      if (!nearColour(c.byCount[i].first, lit, 60)) unlit = QColor(c.byCount[i].first);
    EXPECT_LT(std::max({back.red(), back.green(), back.blue()}), 48) << n;
    // The unlit eights show through, dimly.
    EXPECT_GT(Looks::Contrast(bgr(unlit), bgr(back)), 1.15) << n;
    EXPECT_GT(Looks::Contrast(bgr(litColour), bgr(unlit)), 3.0) << n;
  }
  const Colours strip = coloursIn(one, stripInside(1, origin));
  ASSERT_GE(strip.byCount.size(), 2);
  EXPECT_GE(Looks::Contrast(bgr(QColor(strip.byCount[0].first)), bgr(QColor(strip.byCount[1].first))), 7.0);
  const QRect litBox1 = boxOf(one, cellAt(litCell, 1, origin), lit);

  // Ctrl+= twice on the panel: 3x would run off this 1280 x 800 screen and over the console,
  // so the panel stays at the largest factor that fits its free area, 1x.
  x.focus(board.panel);
  x.key(QStringLiteral("ctrl+equal ctrl+equal"));
  QThread::msleep(500);
  EXPECT_EQ(x.placement(board.panel).geometry.size(), QSize(710, 244));

  // The right-click menu moves the panel to the second monitor: its last entry, then the
  // second monitor in it.
  x.click(0, origin + QPoint(60, 5), 3);
  x.key(QStringLiteral("Down Down Down Down Down Down Down Right Down Return"));
  const qulonglong moved = x.waitWindow(panelTitle(), 5000);
  ASSERT_NE(moved, 0u);
  board.panel = moved;
  QThread::msleep(300);
  EXPECT_EQ(x.placement(board.panel).screen, 1);

  // There, Ctrl+= twice: 3x.
  x.focus(board.panel);
  x.key(QStringLiteral("ctrl+equal ctrl+equal"));
  ASSERT_TRUE(x.waitSize(board.panel, QSize(2130, 732), 5000));
  QThread::msleep(300);
  const QImage three = x.shot(1);
  const QPoint origin3 = x.placement(board.panel).geometry.topLeft();
  const QRect litBox3 = boxOf(three, cellAt(litCell, 3, origin3), lit);
  EXPECT_NEAR(litBox3.width(), 3 * litBox1.width(), 3);
  EXPECT_NEAR(litBox3.height(), 3 * litBox1.height(), 3);
  EXPECT_NEAR(litBox3.left() - origin3.x(), 3 * (litBox1.left() - origin.x()), 3);
  expectSquareDots(three, stripInside(3, origin3), 3);

  // F11 there: full screen at the largest whole factor that fits 2560 x 1440 (3), centred.
  x.focus(board.panel);
  x.key(QStringLiteral("F11"));
  ASSERT_TRUE(x.waitSize(board.panel, QSize(2560, 1440), 5000));
  QThread::msleep(300);
  QImage full = x.shot(1);
  ASSERT_EQ(full.size(), QSize(2560, 1440));
  const QRect boardRect(QPoint((2560 - 2130) / 2, (1440 - 732) / 2), QSize(2130, 732));
  const QRect outside[] = {QRect(0, 0, 2560, boardRect.top()), QRect(0, boardRect.bottom() + 1, 2560, 1440 - boardRect.bottom() - 1),
                           QRect(0, 0, boardRect.left(), 1440), QRect(boardRect.right() + 1, 0, 2560 - boardRect.right() - 1, 1440)};
  for (const QRect& r : outside) {
    const Colours c = coloursIn(full, r);
    EXPECT_EQ(c.byCount.size(), 1);
    EXPECT_EQ(c.byCount.value(0).first, qRgb(0, 0, 0));
  }
  EXPECT_NE(full.pixel(boardRect.center()), qRgb(0, 0, 0));
  expectSquareDots(full, stripInside(3, boardRect.topLeft()), 3);

  // The console on the first monitor steps; the fares on the second change every time.
  auto fares = [&](const QImage& img) {
    QImage all(10 * 156, 5 * 60, QImage::Format_RGB32);
    for (int n = 1; n <= 50; ++n)
      for (int y = 0; y < 60; ++y)
        for (int x0 = 0; x0 < 156; ++x0)
          all.setPixel(((n - 1) % 10) * 156 + x0, ((n - 1) / 10) * 60 + y,
                       img.pixel(cellAt(n, 3, boardRect.topLeft()).topLeft() + QPoint(x0, y)));
    return all;
  };
  QImage before = fares(full);
  for (int step = 0; step < 3; ++step) {
    x.click(0, consoleAt + consoleButton(QStringLiteral("Command2_1")));
    QThread::msleep(700);
    const QImage now = fares(x.shot(1));
    EXPECT_NE(now, before) << "step " << step;
    before = now;
  }

  // Quit the way a user does; the display settings are kept beside the voice settings.
  const auto ended = board.quit();
  ASSERT_TRUE(ended.has_value()) << "the board did not quit";
  EXPECT_EQ(*ended, 0);
  QString problem;
  const DisplaySettings kept = DisplaySettings::Load(x.displaySettingsPath(), &problem);
  EXPECT_EQ(kept.zoom, 3);
  EXPECT_TRUE(kept.fullScreen);
  EXPECT_EQ(kept.monitor, QStringLiteral("screen #2"));

  // Started again, it is full screen on the second monitor; Escape gives the 3x panel back.
  ASSERT_TRUE(board.start());
  ASSERT_TRUE(x.waitSize(board.panel, QSize(2560, 1440), 5000));
  EXPECT_EQ(x.placement(board.panel).screen, 1);
  x.focus(board.panel);
  x.key(QStringLiteral("Escape"));
  EXPECT_TRUE(x.waitSize(board.panel, QSize(2130, 732), 5000));
  ASSERT_TRUE(board.quit().has_value());

  // Without the settings file, the board's own default colours.
  QFile::remove(x.settingsPath());
  QFile::remove(x.displaySettingsPath());
  ASSERT_TRUE(board.start());
  ASSERT_TRUE(x.waitSize(board.panel, QSize(710, 244), 5000));
  QThread::msleep(300);
  const QImage bare = x.shot(x.placement(board.panel).screen);
  const QPoint at = x.placement(board.panel).geometry.topLeft();
  EXPECT_EQ(coloursIn(bare, cellAt(7, 1, at)).byCount.value(0).first, qRgb(128, 128, 128));
  EXPECT_EQ(coloursIn(bare, stripInside(1, at)).byCount.value(0).first, qRgb(128, 128, 128));
}

TEST(BoardUnderX, WindowsStoredOnAMonitorThatIsGoneComeBackOnScreen) {
  XSession x({QSize(1280, 800)});
  if (!x.ok()) GTEST_SKIP() << "no X display for this test: " << x.why().toStdString();
  ASSERT_EQ(x.runTool(QStringLiteral("k31_sample_settings"), {x.settingsPath()}, kSample), 0);
  // Both windows were last on a larger monitor to the right and below.
  QFile f(x.settingsPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  IniCodec::Decoded decoded = IniCodec::decode(f.readAll());
  f.close();
  ASSERT_TRUE(decoded.record.has_value());
  SettingsRecord r = *decoded.record;
  r.ctl.CtlLeft = ApiLib::PxToTwips(2000);
  r.ctl.CtlTop = ApiLib::PxToTwips(1500);
  r.formPos.PanelLeft = ApiLib::PxToTwips(3000);
  r.formPos.PanelTop = ApiLib::PxToTwips(1700);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(IniCodec::encode(r));
  f.close();
  ASSERT_TRUE((DisplaySettings{2, false, QStringLiteral("HDMI-9")}.Save(x.displaySettingsPath(), nullptr)));

  Board board{x};
  ASSERT_TRUE(board.start());
  // 2x would be wider than this screen: the panel comes at the largest factor that fits, 1x.
  ASSERT_TRUE(x.waitSize(board.panel, QSize(710, 244), 5000));
  QThread::msleep(300);
  const QRect screen(0, 0, 1280, 800);
  const QRect console = x.placement(board.console).geometry;
  EXPECT_TRUE(screen.contains(console)) << console.x() << "," << console.y();
  const QRect panel = x.placement(board.panel).geometry;
  EXPECT_TRUE(screen.contains(panel)) << panel.x() << "," << panel.y();
  EXPECT_EQ(x.placement(board.panel).screen, 0);
  ASSERT_TRUE(board.quit().has_value());
  // The monitor that was asked for is kept for when it comes back.
  EXPECT_EQ(DisplaySettings::Load(x.displaySettingsPath(), nullptr).monitor, QStringLiteral("HDMI-9"));
}

// Monitors that come and go under the real window system: one X screen split into two
// monitors through RandR, the way a laptop with a second display looks to the board, and the
// second one unplugged while the panel is full screen on it, or before the board starts.
#include "XSession.h"

#include "settings/DisplaySettings.h"

#include <QThread>
#include <gtest/gtest.h>

#ifdef K31_HAVE_XRANDR
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#endif

using xtest::XSession;

namespace {

const QString kSample = QStringLiteral(K31_SOURCE_DIR "/data/sample");
QString panelTitle() { return QStringLiteral("ファルネケーション - 型番:K31_000"); }
QString consoleTitle() { return QStringLiteral("集中操作盤"); }

#ifdef K31_HAVE_XRANDR
// Our own connection to the display holds the monitors: they live while a client does.
class Monitors {
public:
  explicit Monitors(const QString& display)
      : d_(XOpenDisplay(display.toLocal8Bit().constData())) {}
  ~Monitors() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }
  // A monitor over part of the screen; the primary one takes the screen's only output.
  void add(const char* name, QRect r, bool primary) {
    const Window root = DefaultRootWindow(d_);
    XRRScreenResources* res = XRRGetScreenResources(d_, root);
    const bool withOutput = primary && res && res->noutput > 0;
    XRRMonitorInfo* m = XRRAllocateMonitor(d_, withOutput ? 1 : 0);
    if (withOutput) m->outputs[0] = res->outputs[0];
    m->name = XInternAtom(d_, name, False);
    m->primary = primary;
    m->x = r.x();
    m->y = r.y();
    m->width = r.width();
    m->height = r.height();
    m->mwidth = r.width() / 4;
    m->mheight = r.height() / 4;
    XRRSetMonitor(d_, root, m);
    XSync(d_, False);
    XRRFreeMonitors(m);
    if (res) XRRFreeScreenResources(res);
  }
  void remove(const char* name) {
    XRRDeleteMonitor(d_, DefaultRootWindow(d_), XInternAtom(d_, name, False));
    XSync(d_, False);
  }

private:
  Display* d_;
};
#endif

struct Row {
  const char* name;
  bool unplugWhileRunning;  // else the monitor is gone before the start
};

class MonitorUnplugged : public ::testing::TestWithParam<Row> {};

TEST_P(MonitorUnplugged, AFullScreenPanelComesBackInAWindowOnThePrimaryScreen) {
#ifndef K31_HAVE_XRANDR
  GTEST_SKIP() << "built without libXrandr";
#else
  XSession x({QSize(3840, 1080)});
  if (!x.ok()) GTEST_SKIP() << "no X display for this test: " << x.why().toStdString();
  Monitors monitors(x.display(0));
  ASSERT_TRUE(monitors.ok());
  const QRect left(0, 0, 1920, 1080), right(1920, 0, 1920, 1080);
  monitors.add("LEFT", left, true);
  monitors.add("RIGHT", right, false);
  if (!GetParam().unplugWhileRunning) monitors.remove("RIGHT");
  ASSERT_EQ(x.runTool(QStringLiteral("k31_sample_settings"), {x.settingsPath()}, kSample), 0);
  // Last left at 2x, full screen on the right-hand monitor.
  ASSERT_TRUE((DisplaySettings{2, true, QStringLiteral("RIGHT")}.Save(x.displaySettingsPath(), nullptr)));

  ASSERT_TRUE(x.startBoard(kSample));
  const qulonglong console = x.waitWindow(consoleTitle(), 20000);
  qulonglong panel = x.waitWindow(panelTitle(), 20000);
  ASSERT_TRUE(console && panel);
  if (GetParam().unplugWhileRunning) {
    ASSERT_TRUE(x.waitSize(panel, right.size(), 5000));
    EXPECT_EQ(x.placement(panel).geometry, right);
    monitors.remove("RIGHT");
  }
  // A window at the zoom it had, on the monitor that is left, clear of the console.
  ASSERT_TRUE(x.waitSize(panel, QSize(1420, 488), 5000))
      << x.placement(panel).geometry.width() << "x" << x.placement(panel).geometry.height() << "+"
      << x.placement(panel).geometry.x();
  QThread::msleep(300);
  const QRect at = x.placement(panel).geometry;
  EXPECT_TRUE(left.contains(at)) << at.x() << "," << at.y();
  const QRect consoleAt = x.placement(console).geometry;
  EXPECT_TRUE(left.contains(consoleAt)) << consoleAt.x() << "," << consoleAt.y();
  EXPECT_FALSE(at.intersects(consoleAt));
  x.close(console);
  const qulonglong ask = x.waitWindow(QStringLiteral("ファルネの終了確認"), 10000);
  ASSERT_NE(ask, 0u);
  x.focus(ask);
  x.key(QStringLiteral("Return"));
  ASSERT_TRUE(x.waitBoardEnd(20000).has_value());
  EXPECT_FALSE(DisplaySettings::Load(x.displaySettingsPath(), nullptr).fullScreen);
#endif
}

INSTANTIATE_TEST_SUITE_P(BoardUnderX, MonitorUnplugged,
                         ::testing::Values(Row{"WhileRunning", true}, Row{"BeforeTheStart", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

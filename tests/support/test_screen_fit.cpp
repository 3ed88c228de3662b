// Bringing a stored window back onto the screens there are now, and finding a kept monitor.
#include "support/ScreenFit.h"

#include <gtest/gtest.h>

TEST(ScreenFit, BringsAWindowFullyOntoAScreenByTheLeastMove) {
  const QRect hd(0, 0, 1920, 1080), small(0, 0, 1280, 800), right(1920, 0, 1280, 720);
  const QRect withTaskbar(0, 0, 1920, 1040);
  struct Row {
    const char* name;
    QRect frame;
    QList<QRect> screens;
    QPoint want;
  } rows[] = {
      {"on the screen stays", {100, 100, 400, 300}, {hd}, {100, 100}},
      {"a console stored far off a smaller screen", {2000, 1500, 359, 430}, {small}, {921, 370}},
      {"across two monitors side by side stays", {1800, 100, 400, 300}, {hd, right}, {1800, 100}},
      {"past the right edge", {1700, 100, 400, 300}, {hd}, {1520, 100}},
      {"on a monitor that is gone", {2500, 200, 400, 300}, {hd}, {1520, 200}},
      {"left of the primary, gone", {-1500, 300, 400, 300}, {hd}, {0, 300}},
      {"above every screen", {300, -900, 400, 300}, {hd}, {300, 0}},
      {"larger than the screen keeps its title bar on it", {500, 500, 2500, 1200}, {hd}, {0, 0}},
      {"onto the monitor it overlaps most", {1900, 600, 400, 300}, {hd, right}, {1920, 420}},
      {"under a task bar", {100, 900, 400, 300}, {withTaskbar}, {100, 740}},
      {"no screens leaves it", {2000, 1500, 300, 200}, {}, {2000, 1500}},
  };
  for (const Row& r : rows) {
    const QPoint got = ScreenFit::BringOnScreen(r.frame, r.screens);
    EXPECT_EQ(got, r.want) << r.name;
  }
}

TEST(ScreenFit, ChoosesTheMonitorByNameOrThePrimaryOne) {
  const QStringList two{QStringLiteral("HDMI-1"), QStringLiteral("DP-2")};
  struct Row {
    QStringList names;
    const char* wanted;
    int primary;
    int want;
  } rows[] = {
      {two, "DP-2", 0, 1}, {two, "VGA-1", 0, 0}, {two, "", 1, 1},  {two, "dp-2", 0, 0},
      {{}, "DP-2", 0, -1}, {two, "gone", 7, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ScreenFit::ChooseMonitor(r.names, QString::fromUtf8(r.wanted), r.primary), r.want) << r.wanted;
  // Monitors that share a name are told apart by their order.
  const QStringList same = ScreenFit::MonitorKeys({QStringLiteral("screen"), QStringLiteral("screen"),
                                        QStringLiteral("HDMI-1"), QStringLiteral("screen")});
  EXPECT_EQ(same, (QStringList{QStringLiteral("screen"), QStringLiteral("screen #2"),
                               QStringLiteral("HDMI-1"), QStringLiteral("screen #3")}));
  EXPECT_EQ(ScreenFit::ChooseMonitor(same, QStringLiteral("screen #2"), 0), 1);
}

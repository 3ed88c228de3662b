// The real program on a private X server, driven by real X key events (xdotool) as a keyboard
// or a foot switch drives it: the route set by keys, the board stepped from the console and
// from the panel, a foot-switch key from the key file, and keys during the lamp test ignored.
// The fare cells are read back from the X server's screen.
#include "XDisplay.h"
#include "console/KeyMap.h"
#include "panel/PanelLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The fare grid of the panel, which sits at the screen's top-left corner.
QRect fareGrid() {
  QRect r;
  for (int n = 1; n <= PanelLayout::CellCount; ++n) r |= PanelLayout::CellRect(n);
  return r;
}

// Pixels in the lit colour of the segments.
int lit(const QImage& grid) {
  int n = 0;
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) {
      const QColor c = grid.pixelColor(x, y);
      if (c.red() > 0xE0 && c.green() > 0xB8 && c.blue() < 0xA0) ++n;
    }
  return n;
}

void pause(int ms) { QThread::msleep(ulong(ms)); }

}  // namespace

TEST(KeysUnderX, RealKeyEventsSetTheRouteAndStepTheBoard) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QDir w(work.path());
  for (const char* sub : {"fb", "home", "board"}) ASSERT_TRUE(w.mkpath(QString::fromLatin1(sub)));
  testsupport::XDisplay x(w.filePath(QStringLiteral("fb")));
  if (x.display().isEmpty()) GTEST_SKIP() << "no X display server could be started: " << x.whyNot().toStdString();

  // The program and the sample route in a folder of their own, so its settings file lands there.
  const QString board = w.filePath(QStringLiteral("board"));
  const QString program = board + QStringLiteral("/K31_000");
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/K31_000"), program));
  ASSERT_TRUE(QFile::copy(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"), board + QStringLiteral("/12.hy3")));
  // The user's foot switch sends F13, kept in the key file as the key dialog writes it.
  KeyMap keys = KeyMap::Defaults();
  keys.assign(KeyAction::DataForward, QKeyCombination(Qt::Key_F13));
  const QString home = w.filePath(QStringLiteral("home"));
  ASSERT_EQ(SaveKeyFile(keys, home + QStringLiteral("/.config/K31/keys.ini")), QString());

  QProcessEnvironment env = x.environment();
  env.insert(QStringLiteral("HOME"), home);
  env.remove(QStringLiteral("XDG_CONFIG_HOME"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  QProcess k31;
  k31.setProcessEnvironment(env);
  k31.setWorkingDirectory(board);
  k31.setProcessChannelMode(QProcess::MergedChannels);
  k31.start(program, {});
  ASSERT_TRUE(k31.waitForStarted(10000));
  struct Stop {
    QProcess& p;
    ~Stop() {
      p.kill();
      p.waitForFinished(5000);
    }
  } stop{k31};

  const QString console = x.waitForWindow(QStringLiteral("集中操作盤"));
  ASSERT_FALSE(console.isEmpty()) << k31.readAll().toStdString();
  const QString panel = x.waitForWindow(QStringLiteral("ファルネケーション - 型番:K31_000"));
  ASSERT_FALSE(panel.isEmpty());
  pause(1000);  // the board's start-up settles

  const QRect grid = fareGrid();
  auto shot = [&] { return x.screen().copy(grid); };
  auto keysTo = [&](const QString& window, const QStringList& names) {
    x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    pause(200);
    x.xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} + names);
  };
  const QImage dark = shot();
  ASSERT_FALSE(dark.isNull()) << "the X server's screen could not be read";
  EXPECT_EQ(lit(dark), 0);

  // "系統" 1 2 "区間" 1 Enter on the console.
  keysTo(console, {QStringLiteral("slash"), QStringLiteral("1"), QStringLiteral("2"),
                   QStringLiteral("minus"), QStringLiteral("1"), QStringLiteral("Return")});
  pause(1200);
  const QImage lamp = shot();
  pause(3300);
  const QImage first = shot();
  EXPECT_GT(lit(lamp), lit(first)) << "the lamp test lights every segment";
  EXPECT_GT(lit(first), 0) << "the first stop's fares show";

  keysTo(console, {QStringLiteral("Next")});  // PageDown
  pause(600);
  const QImage second = shot();
  EXPECT_NE(second, first);
  EXPECT_GT(lit(second), lit(first));  // one more ticket number has a fare
  keysTo(console, {QStringLiteral("Prior")});  // PageUp
  pause(600);
  EXPECT_EQ(shot(), first);

  // The foot switch's key from the key file, then the same keys with the panel active.
  keysTo(console, {QStringLiteral("F13")});
  pause(600);
  EXPECT_EQ(shot(), second);
  keysTo(panel, {QStringLiteral("Prior")});
  pause(600);
  EXPECT_EQ(shot(), first);
  keysTo(panel, {QStringLiteral("Right")});
  pause(600);
  EXPECT_EQ(shot(), second);

  // Enter sets the route again; keys during its lamp test change nothing.
  keysTo(panel, {QStringLiteral("Return")});
  pause(500);
  keysTo(panel, {QStringLiteral("Next"), QStringLiteral("Next"), QStringLiteral("F13")});
  pause(3600);
  EXPECT_EQ(shot(), first);
  EXPECT_EQ(k31.state(), QProcess::Running) << k31.readAll().toStdString();
}

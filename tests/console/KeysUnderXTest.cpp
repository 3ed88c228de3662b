// The real program on a private X server, driven by real X key events (xdotool) as a keyboard
// or a foot switch drives it: the route set by keys, the board stepped from the console and
// from the panel, a foot-switch key from the key file, and keys during the lamp test ignored.
// The fare cells are read back from the X server's screen, and what a screen reader learns of
// the two input panels from the accessibility bus.
#include "XDisplay.h"
#include "input/KeyMap.h"
#include "panel/PanelLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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

// The program copied into a folder of its own with the sample route (so its settings file lands
// there), a home of its own, started on the display.
class BoardUnderX {
public:
  explicit BoardUnderX(const QString& root) : root_(root), x_(folder(root, "fb")) {}
  testsupport::XDisplay& x() { return x_; }
  QString home() const { return QDir(root_).filePath(QStringLiteral("home")); }

  // False, with the reason in `why`, when the program cannot be made ready.
  bool start(const QProcessEnvironment& extra, QString* why) {
    const QDir w(root_);
    const QString board = w.filePath(QStringLiteral("board"));
    w.mkpath(QStringLiteral("board"));
    w.mkpath(QStringLiteral("home"));
    const QString program = board + QStringLiteral("/K31_000");
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/K31_000"), program) ||
        !QFile::copy(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"), board + QStringLiteral("/12.hy3"))) {
      *why = QStringLiteral("the program or the sample route could not be copied");
      return false;
    }
    QProcessEnvironment env = x_.environment();
    env.insert(QStringLiteral("HOME"), home());
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    for (const QString& k : extra.keys()) env.insert(k, extra.value(k));
    k31_.setProcessEnvironment(env);
    k31_.setWorkingDirectory(board);
    k31_.setProcessChannelMode(QProcess::MergedChannels);
    k31_.start(program, {});
    if (!k31_.waitForStarted(10000)) {
      *why = QStringLiteral("the program did not start");
      return false;
    }
    console_ = x_.waitForWindow(QStringLiteral("集中操作盤"));
    panel_ = x_.waitForWindow(QStringLiteral("ファルネケーション - 型番:K31_000"));
    if (console_.isEmpty() || panel_.isEmpty()) {
      *why = QStringLiteral("the board's windows did not appear: ") + QString::fromLocal8Bit(k31_.readAll());
      return false;
    }
    pause(1000);  // the board's start-up settles
    return true;
  }
  ~BoardUnderX() {
    if (k31_.state() != QProcess::NotRunning) {
      k31_.kill();
      k31_.waitForFinished(5000);
    }
  }
  QString console() const { return console_; }
  QString panel() const { return panel_; }
  QProcess& process() { return k31_; }

  // Real key presses into `window`: focus it, then type.
  void keysTo(const QString& window, const QStringList& names) {
    x_.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    pause(200);
    x_.xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} + names);
  }

private:
  static QString folder(const QString& root, const char* name) {
    QDir(root).mkpath(QString::fromLatin1(name));
    return QDir(root).filePath(QString::fromLatin1(name));
  }
  QString root_;
  testsupport::XDisplay x_;
  QProcess k31_;
  QString console_, panel_;
};

}  // namespace

TEST(KeysUnderX, RealKeyEventsSetTheRouteAndStepTheBoard) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  BoardUnderX b(work.path());
  if (b.x().display().isEmpty())
    GTEST_SKIP() << "no X display server could be started: " << b.x().whyNot().toStdString();
  // The user's foot switch sends F13, kept in the key file as the key dialog writes it.
  KeyMap keys = KeyMap::Defaults();
  keys.assign(KeyAction::DataForward, QKeyCombination(Qt::Key_F13));
  ASSERT_EQ(SaveKeyFile(keys, b.home() + QStringLiteral("/.config/K31/keys.ini")), QString());
  QString why;
  ASSERT_TRUE(b.start(QProcessEnvironment(), &why)) << why.toStdString();
  const QString console = b.console(), panel = b.panel();

  const QRect grid = fareGrid();
  auto shot = [&] { return b.x().screen().copy(grid); };
  const QImage dark = shot();
  ASSERT_FALSE(dark.isNull()) << "the X server's screen could not be read";
  EXPECT_EQ(lit(dark), 0);

  // "系統" 1 2 "区間" 1 Enter on the console.
  b.keysTo(console, {QStringLiteral("slash"), QStringLiteral("1"), QStringLiteral("2"),
                     QStringLiteral("minus"), QStringLiteral("1"), QStringLiteral("Return")});
  pause(1200);
  const QImage lamp = shot();
  pause(3300);
  const QImage first = shot();
  EXPECT_GT(lit(lamp), lit(first)) << "the lamp test lights every segment";
  EXPECT_GT(lit(first), 0) << "the first stop's fares show";

  b.keysTo(console, {QStringLiteral("Next")});  // PageDown
  pause(600);
  const QImage second = shot();
  EXPECT_NE(second, first);
  EXPECT_GT(lit(second), lit(first));  // one more ticket number has a fare
  b.keysTo(console, {QStringLiteral("Prior")});  // PageUp
  pause(600);
  EXPECT_EQ(shot(), first);

  // The foot switch's key from the key file, then the same keys with the panel active.
  b.keysTo(console, {QStringLiteral("F13")});
  pause(600);
  EXPECT_EQ(shot(), second);
  b.keysTo(panel, {QStringLiteral("Prior")});
  pause(600);
  EXPECT_EQ(shot(), first);
  b.keysTo(panel, {QStringLiteral("Right")});
  pause(600);
  EXPECT_EQ(shot(), second);

  // Enter sets the route again; keys during its lamp test change nothing.
  b.keysTo(panel, {QStringLiteral("Return")});
  pause(500);
  b.keysTo(panel, {QStringLiteral("Next"), QStringLiteral("Next"), QStringLiteral("F13")});
  pause(3600);
  EXPECT_EQ(shot(), first);
  EXPECT_EQ(b.process().state(), QProcess::Running) << b.process().readAll().toStdString();
}

TEST(KeysUnderX, MappedKeysActWhereverTheFocusWasLeft) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  BoardUnderX b(work.path());
  if (b.x().display().isEmpty())
    GTEST_SKIP() << "no X display server could be started: " << b.x().whyNot().toStdString();
  // A foot switch that sends Space, as many do.
  KeyMap keys = KeyMap::Defaults();
  keys.assign(KeyAction::DataForward, QKeyCombination(Qt::Key_Space));
  ASSERT_EQ(SaveKeyFile(keys, b.home() + QStringLiteral("/.config/K31/keys.ini")), QString());
  QString why;
  ASSERT_TRUE(b.start(QProcessEnvironment(), &why)) << why.toStdString();
  const QString console = b.console();
  const QRect grid = fareGrid();
  auto shot = [&] { return b.x().screen().copy(grid); };

  b.keysTo(console, {QStringLiteral("slash"), QStringLiteral("1"), QStringLiteral("2"),
                     QStringLiteral("minus"), QStringLiteral("1"), QStringLiteral("Return")});
  pause(4500);
  const QImage first = shot();
  ASSERT_GT(lit(first), 0);

  // The focus rests on "リセット": the foot switch steps, it does not set the route again.
  b.keysTo(console, {QStringLiteral("space")});
  pause(3600);
  const QImage second = shot();
  EXPECT_GT(lit(second), lit(first)) << "one step: one more ticket number has a fare";

  // "データ送り" clicked with the mouse keeps the focus; then the route typed and Enter: the
  // route is set (the first stop again), not one more step.
  b.x().xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), console, QStringLiteral("290"),
                 QStringLiteral("40"), QStringLiteral("click"), QStringLiteral("1")});
  pause(600);
  const QImage third = shot();
  EXPECT_GT(lit(third), lit(second)) << "the click stepped";
  b.keysTo(console, {QStringLiteral("slash"), QStringLiteral("1"), QStringLiteral("2"),
                     QStringLiteral("minus"), QStringLiteral("1"), QStringLiteral("Return")});
  pause(4500);
  EXPECT_EQ(shot(), first) << "Enter set the route";
  EXPECT_EQ(b.process().state(), QProcess::Running) << b.process().readAll().toStdString();
}

TEST(KeysUnderX, TheInputPanelBehindDoesNotShowOnTheAccessibilityBus) {
  const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (dbus.isEmpty() || python.isEmpty()) GTEST_SKIP() << "dbus-daemon or /usr/bin/python3 is missing: run setup.sh";
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  BoardUnderX b(work.path());
  if (b.x().display().isEmpty())
    GTEST_SKIP() << "no X display server could be started: " << b.x().whyNot().toStdString();

  // A session bus of the test's own; the accessibility bus is started from it on demand.
  QProcess bus;
  bus.start(dbus, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.waitForStarted(5000));
  struct Stop {
    QProcess& p;
    ~Stop() {
      p.terminate();
      if (!p.waitForFinished(3000)) p.kill();
      p.waitForFinished(1000);
    }
  } stopBus{bus};
  QByteArray address;
  for (int i = 0; i < 50 && !address.contains('\n'); ++i) {
    bus.waitForReadyRead(100);
    address += bus.readAllStandardOutput();
  }
  ASSERT_FALSE(address.trimmed().isEmpty()) << "the session bus gave no address";
  QProcessEnvironment onBus;
  onBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLocal8Bit(address.trimmed()));
  onBus.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  QString why;
  ASSERT_TRUE(b.start(onBus, &why)) << why.toStdString();

  auto check = [&](const char* front, const char* behind) {
    QProcess q;
    QProcessEnvironment env = b.x().environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), onBus.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    q.setProcessEnvironment(env);
    q.setProcessChannelMode(QProcess::MergedChannels);
    q.start(python, {QStringLiteral(K31_SOURCE_DIR "/tests/console/input_panels_over_bus.py"),
                     QStringLiteral("集中操作盤"), QString::fromUtf8(front), QString::fromUtf8(behind)});
    if (!q.waitForFinished(90000)) q.kill();
    return std::make_pair(q.exitCode(), QString::fromUtf8(q.readAll()));
  };
  const auto keypadFront = check("系統・区間（テンキー）", "系統・区間（リスト）");
  if (keypadFront.first == 77) GTEST_SKIP() << keypadFront.second.toStdString();
  EXPECT_EQ(keypadFront.first, 0) << keypadFront.second.toStdString();

  b.keysTo(b.console(), {QStringLiteral("F6")});  // the lists come forward
  pause(500);
  const auto listsFront = check("系統・区間（リスト）", "系統・区間（テンキー）");
  EXPECT_EQ(listsFront.first, 0) << listsFront.second.toStdString();
}

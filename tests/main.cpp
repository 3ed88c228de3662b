// The test runner: a QApplication on the offscreen platform, no sound device needed.
#include "support/ApiLib.h"
#include "support/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  // gtest_discover_tests and plain runs may come without the test environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  testing::InitGoogleTest(&argc, argv);
  // CTest runs many of these processes at once: each gets a home of its own, so the voice and
  // settings files that tests write in the configuration folder never meet.
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/k31-home-XXXXXX"));
  if (home.isValid()) {
    if (!getenv("XDG_CACHE_HOME") && getenv("HOME"))
      setenv("XDG_CACHE_HOME", (std::string(getenv("HOME")) + "/.cache").c_str(), 1);
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }
  // Beside the usual 800 x 800 screen, far-away monitors for the tests of the board shown big:
  // one large enough for the panel at 6x in a window (4260 x 1464), and a common 1920 x 1080.
  std::string platform;
  if (const char* asked = getenv("QT_QPA_PLATFORM"); asked && std::string(asked) == "offscreen" &&
                                                      home.isValid()) {
    const QString config = home.filePath(QStringLiteral("offscreen-screens.json"));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly)) {
      f.write(R"({"screens": [
  {"name": "", "x": 0, "y": 0, "width": 800, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "Big", "x": 20000, "y": 0, "width": 4480, "height": 1600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "Mid", "x": 30000, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})");
      f.close();
      platform = "offscreen:configfile=" + config.toStdString();
      // Child processes of the tests get the plain platform back.
      setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    }
  }
  QApplication app(argc, argv);
  if (!platform.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Fonts::InstallSubstitutions();
  // Each run gets its own program folder, so no settings file of another run is read.
  QTemporaryDir programDir(QDir::tempPath() + QStringLiteral("/k31-tests-XXXXXX"));
  ApiLib::SetProgramPath(programDir.path() + QStringLiteral("/K31_000"));
  return RUN_ALL_TESTS();
}

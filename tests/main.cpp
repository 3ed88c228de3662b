// The test runner: a QApplication on the offscreen platform, no sound device needed.
#include "support/ApiLib.h"
#include "support/Fonts.h"

#include <QApplication>
#include <QDir>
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
  QApplication app(argc, argv);
  Fonts::InstallSubstitutions();
  // Each run gets its own program folder, so no settings file of another run is read.
  QTemporaryDir programDir(QDir::tempPath() + QStringLiteral("/k31-tests-XXXXXX"));
  ApiLib::SetProgramPath(programDir.path() + QStringLiteral("/K31_000"));
  return RUN_ALL_TESTS();
}

// The benchmark runner: widgets need a QApplication, on the offscreen platform.
#include "support/ApiLib.h"
#include "support/Fonts.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  // One offscreen monitor large enough for the panel at 6x in a window: a smaller one would
  // hold every zoom at the largest that fits it, and the zoomed figures would measure 1x.
  QTemporaryDir dir;
  std::string platform = "offscreen";
  if (dir.isValid()) {
    QFile f(dir.filePath(QStringLiteral("screens.json")));
    if (f.open(QIODevice::WriteOnly)) {
      f.write(R"({"screens": [{"name": "Big", "x": 0, "y": 0, "width": 4480, "height": 1600,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      f.close();
      platform += ":configfile=" + f.fileName().toStdString();
    }
  }
  setenv("QT_QPA_PLATFORM", platform.c_str(), 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The board's own files (display and voice settings) in a folder of the run's, not the user's.
  char configHome[] = "/tmp/k31-bench-config-XXXXXX";
  if (mkdtemp(configHome)) setenv("XDG_CONFIG_HOME", configHome, 1);
  QApplication app(argc, argv);
  Fonts::InstallSubstitutions();
  ApiLib::SetProgramPath(QStringLiteral("/tmp/k31-bench/K31_000"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The benchmark runner: widgets need a QApplication, on the offscreen platform.
#include "support/ApiLib.h"
#include "support/Fonts.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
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

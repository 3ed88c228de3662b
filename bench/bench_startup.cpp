// Start-up: the board from exec to both windows drawn, beside an empty Qt program that shows two
// windows of the same sizes, each started afresh in every iteration and in turn, so both meet
// the same machine. Reported: the time of each, its peak resident memory and the two ratios.
// At 1x, at 4x and in full screen, on an X server (a private Xvfb, where installed) and on the
// offscreen platform.
#include "app/Program.h"
#include "app/StartupProbe.h"
#include "console/frmCtl.h"
#include "panel/PanelLayout.h"
#include "settings/DisplaySettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double ms = 0;
  double peakMb = 0;
  bool ok = false;
};

// Starts `program` with `args` in `dir` and waits for it; its wall time and peak memory.
Run Spawn(const QString& program, const QStringList& args, const QString& dir, const std::vector<std::string>& env) {
  std::vector<std::string> argStore = {QFile::encodeName(program).toStdString()};
  for (const QString& a : args) argStore.push_back(a.toStdString());
  std::vector<char*> argv, envp;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = env;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return Run();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(dir).constData());
  // The board's notes about the offscreen platform are not what is timed.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  ::close(out[1]);
  if (started) {
    std::string said;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) {
      r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      // The child's own figure: rusage would count this process's pages, as posix_spawn
      // starts the child in its memory.
      const size_t at = said.rfind("peak_kB=");
      r.peakMb = at == std::string::npos ? 0 : std::strtod(said.c_str() + at + 8, nullptr) / 1024.0;
      r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos;
    }
  }
  ::close(out[0]);
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// One Xvfb for the whole run, on a display number it picks itself, ended with the run; empty
// where there is none. Screen 0 is a common desktop monitor; screen 1 is large enough that the
// panel fits at 4x in a window (the board would otherwise keep a smaller zoom that fits).
struct XServer {
  QProcess process;
  ~XServer() {
    process.kill();
    process.waitForFinished(3000);
  }
};

QString XDisplay() {
  static XServer x;
  static QString display = [] {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return QString();
    QProcess* server = &x.process;
    server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-screen"),
                         QStringLiteral("1"), QStringLiteral("3840x2160x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains('\n') && waited.elapsed() < 15000 && server->state() != QProcess::NotRunning) {
      server->waitForReadyRead(100);
      out += server->readAllStandardOutput();
    }
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    return ok ? QStringLiteral(":%1").arg(n) : QString();
  }();
  return display;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// args: zoom, full screen (0/1), on X (0/1)
void BM_StartUntilBothWindowsDrawn(benchmark::State& state) {
  const int zoom = int(state.range(0));
  const bool full = state.range(1) != 0;
  const bool onX = state.range(2) != 0;
  if (onX && XDisplay().isEmpty()) {
    state.SkipWithError("no Xvfb here");
    return;
  }
  const QString bin = QCoreApplication::applicationDirPath();
  QTemporaryDir work;
  const QDir w(work.path());
  w.mkpath(QStringLiteral("board"));
  w.mkpath(QStringLiteral("home/.config/K31"));
  const QString board = w.filePath(QStringLiteral("board"));
  // A copy of the program: its settings file is kept beside it.
  if (!QFile::copy(bin + QStringLiteral("/K31_000"), board + QStringLiteral("/K31_000"))) {
    state.SkipWithError("K31_000 is not beside the benchmark");
    return;
  }
  QFile::copy(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"), board + QStringLiteral("/12.hy3"));
  DisplaySettings display;
  display.zoom = zoom;
  display.fullScreen = full;
  display.Save(w.filePath(QStringLiteral("home/.config/K31/display.ini")), nullptr);
  const std::string home = w.filePath(QStringLiteral("home")).toStdString();
  // At 4x, a monitor the 4x panel fits on: the board would keep the largest zoom that fits.
  std::string platform = onX ? "DISPLAY=" + XDisplay().toStdString() + (zoom > 1 ? ".1" : ".0") : std::string();
  if (!onX) {
    platform = "QT_QPA_PLATFORM=offscreen";
    QFile screens(w.filePath(QStringLiteral("screens.json")));
    if (zoom > 1 && screens.open(QIODevice::WriteOnly)) {
      screens.write(R"({"screens": [{"name": "Big", "x": 0, "y": 0, "width": 3840, "height": 2160,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      screens.close();
      platform += ":configfile=" + screens.fileName().toStdString();
    }
  }
  const std::vector<std::string> env = {platform, "SDL_AUDIODRIVER=dummy",
                                        "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                        "XDG_RUNTIME_DIR=" + home, std::string(StartupProbe::kVariable) + "=1",
                                        "PATH=/usr/bin:/bin"};
  // The reference's windows: the panel at the zoom and the console, as the board shows them.
  const QSize console = Program().console().size();
  const QSize panel = PanelLayout::ClientSize() * zoom;
  QStringList refArgs = {QString::number(panel.width()), QString::number(panel.height()),
                         QString::number(console.width()), QString::number(console.height())};
  if (full) refArgs << QStringLiteral("full");
  const QString reference = bin + QStringLiteral("/k31_empty_qt");
  // The first start writes the first-run settings: not a start a user repeats.
  if (!Spawn(board + QStringLiteral("/K31_000"), {}, board, env).ok ||
      !Spawn(reference, refArgs, board, env).ok) {
    state.SkipWithError("a start did not end by itself");
    return;
  }
  std::vector<double> boardMs, refMs, boardMb, refMb;
  for (auto _ : state) {
    const Run b = Spawn(board + QStringLiteral("/K31_000"), {}, board, env);
    const Run r = Spawn(reference, refArgs, board, env);
    if (!b.ok || !r.ok) {
      state.SkipWithError(!b.ok ? "a start of the board failed (an exit code, or no peak said)"
                                : "a start of the reference failed (an exit code, or no peak said)");
      return;
    }
    state.SetIterationTime(b.ms / 1000.0);
    boardMs.push_back(b.ms);
    refMs.push_back(r.ms);
    boardMb.push_back(b.peakMb);
    refMb.push_back(r.peakMb);
  }
  const double bm = Median(boardMs), rm = Median(refMs), bmb = Median(boardMb), rmb = Median(refMb);
  state.counters["board_ms"] = bm;
  state.counters["empty_qt_ms"] = rm;
  state.counters["time_ratio"] = rm > 0 ? bm / rm : 0;
  state.counters["board_peak_MB"] = bmb;
  state.counters["empty_qt_peak_MB"] = rmb;
  state.counters["memory_ratio"] = rmb > 0 ? bmb / rmb : 0;
  state.SetLabel(std::string(onX ? "X11 " : "offscreen ") + (full ? "full screen" : std::to_string(zoom) + "x"));
}

}  // namespace

BENCHMARK(BM_StartUntilBothWindowsDrawn)
    ->ArgNames({"zoom", "full", "x11"})
    ->Args({1, 0, 1})
    ->Args({4, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 0, 0})
    ->Args({4, 0, 0})
    ->Args({1, 1, 0})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// The view page in a headless Chromium beside the board: how soon a step reaches the page's
// screen (the page says when it painted), beside the same step reaching the desktop panel; what
// ten open pages cost in CPU beside none; and how the page's JS heap moves over a run of fast
// steps, beside the same page left standing.
#include "app/Program.h"
#include "panel/Form1.h"
#include "panel/PanelLayout.h"
#include "ride/Ride.h"
#include "web/WebService.h"
#include "web/HeadlessChromium.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonObject>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using webtest::HeadlessChromium;

double wallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The board's event loop for `ms`, asleep between events as a board in a bus is.
void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The board on its real clock with the sample route 12 set, serving on a free port.
struct ServedBoard {
  std::unique_ptr<Program> program = std::make_unique<Program>();
  bool forward = true;

  bool start(QString* why) {
    program->settings().dataDir.FareDataDir = QStringLiteral(K31_SOURCE_DIR "/data/sample/");
    program->Start();
    Ride& r = program->ride();
    r.pressKey(Journey::kKeyRoute);
    r.pressKey(1);
    r.pressKey(2);
    r.pressKey(Journey::kKeySection);
    r.pressKey(1);
    if (!r.setRoute()) {
      *why = QStringLiteral("route 12 did not set");
      return false;
    }
    HeadlessChromium::waitFor([&] { return !r.settingRoute(); }, 10000);
    return program->StartServer(QStringLiteral("127.0.0.1"), 0, why);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/board").arg(program->server()->port()); }
  // One step back and forth over the route.
  void step() {
    Ride& r = program->ride();
    if (!(forward ? r.stepForward() : r.stepBack())) {
      forward = !forward;
      forward ? r.stepForward() : r.stepBack();
    }
  }
};

// The served board and a browser beside it; false when either did not start, the benchmark
// then skipped with the reason.
bool startBoth(benchmark::State& state, ServedBoard& board, HeadlessChromium& browser) {
  QString why;
  if (board.start(&why) && browser.start(&why)) return true;
  state.SkipWithError(why.toStdString().c_str());
  return false;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// From the step to the page's painted frame (the page's own timestamp in the frame after it
// drew), and, in the same run, from the step to the desktop panel painted.
void BM_PageUpdateLatency(benchmark::State& state) {
  ServedBoard board;
  HeadlessChromium browser;
  if (!startBoth(state, board, browser)) return;
  double paintedAt = 0;
  int paints = 0;
  const QString page = browser.openPage(board.url(), PanelLayout::ClientSize(), [&](const QJsonObject& p) {
    paintedAt = p.value(QStringLiteral("t")).toDouble();
    ++paints;
  });
  HeadlessChromium::waitFor([&] { return paints > 0; }, 10000);
  runFor(300);
  Form1& panel = board.program->panel();
  std::vector<double> toPage, toPanel;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      const int before = paints;
      const double t0 = wallMs();
      board.step();
      if (!HeadlessChromium::waitFor([&] { return paints > before; }, 5000)) {
        state.SkipWithError("the page stopped painting");
        return;
      }
      toPage.push_back(paintedAt - t0);
      runFor(20);  // a little time between steps, as a hurried driver gives
      // The reference: the same step, to the panel painted in this process.
      const double t1 = wallMs();
      board.step();
      panel.repaint();
      QCoreApplication::processEvents();
      toPanel.push_back(wallMs() - t1);
      const int settled = paints;
      HeadlessChromium::waitFor([&] { return paints > settled; }, 5000);
      runFor(20);
    }
  }
  state.counters["page_p50_ms"] = percentile(toPage, 0.5);
  state.counters["page_p95_ms"] = percentile(toPage, 0.95);
  state.counters["panel_p50_ms"] = percentile(toPanel, 0.5);
  state.counters["panel_p95_ms"] = percentile(toPanel, 0.95);
  (void)page;
}
BENCHMARK(BM_PageUpdateLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

QString processType(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("gone");
  // Chromium rewrites its children's command lines into one string: split at spaces too.
  for (const QByteArray& arg : f.readAll().replace('\0', ' ').split(' '))
    if (arg.startsWith("--type=")) return QString::fromLatin1(arg.mid(7));
  return QStringLiteral("browser");
}

void threadCpu(qint64 pid, const QString& type, std::map<QString, double>* out) {
  const double tick = double(sysconf(_SC_CLK_TCK));
  for (const QString& tid : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray stat = f.readAll();
    const QString name = QString::fromLatin1(stat.mid(stat.indexOf('(') + 1, stat.lastIndexOf(')') - stat.indexOf('(') - 1)).replace(' ', '_');
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) continue;
    (*out)[type + "." + name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
  }
}

// CPU seconds of a process and all of its descendants (the browser's renderers and helpers),
// and, when asked, the same split by the kind of process (Chromium's --type=, "browser" for the
// root).
double treeCpuSeconds(qint64 root, std::map<QString, double>* byType = nullptr) {
  std::map<qint64, qint64> parent;
  std::map<qint64, double> cpu;
  const double tick = double(sysconf(_SC_CLK_TCK));
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 pid = name.toLongLong(&ok);
    if (!ok) continue;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray stat = f.readAll();
    // The name may hold spaces and brackets: the fields start after its last ')'.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) continue;
    parent[pid] = fields[1].toLongLong();
    cpu[pid] = (fields[11].toDouble() + fields[12].toDouble()) / tick;
  }
  double sum = 0;
  for (const auto& [pid, seconds] : cpu) {
    for (qint64 p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
      if (p == root) {
        sum += seconds;
        if (byType) {
          const QString type = processType(pid);
          (*byType)[type] += seconds;
          if (getenv("K31_CPU_THREADS")) threadCpu(pid, type, byType);
        }
        break;
      }
  }
  return sum;
}

double selfCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The board and the browser over the same stretch of a ride (a step every two seconds, names
// rolling on the strip), with ten pages open and, the reference, with none. In % of one core.
// With `stepping` 0 the board stands at its stop. `settle_s` is how long the pages are left
// after they loaded before the measure: in the first half minute a renderer still does the
// work of its loading (the engine compiling and collecting), which a page open for an evening
// does once.
void BM_TenPagesCpu(benchmark::State& state) {
  const bool stepping = state.range(0) != 0;
  const int settleMs = int(state.range(1)) * 1000;
  ServedBoard board;
  HeadlessChromium browser;
  if (!startBoth(state, board, browser)) return;
  constexpr int kSeconds = 20;
  double boardShare = 0;
  std::map<QString, double> shares;  // % of a core by kind of browser process, last measured
  auto measure = [&] {
    runFor(settleMs);  // what opening left to do: loading, the engine compiling the page
    const double self0 = selfCpuSeconds();
    std::map<QString, double> types0, types1;
    const double cpu0 = self0 + treeCpuSeconds(browser.pid(), &types0);
    QElapsedTimer t;
    t.start();
    for (int s = 0; s < kSeconds / 2; ++s) {
      if (stepping) board.step();
      runFor(2000);
    }
    const double cpu = selfCpuSeconds() + treeCpuSeconds(browser.pid(), &types1) - cpu0;
    const double seconds = double(t.elapsed()) / 1000.0;
    boardShare = 100.0 * (selfCpuSeconds() - self0) / seconds;
    shares.clear();
    for (const auto& [type, s1] : types1) shares[type] = 100.0 * (s1 - types0[type]) / seconds;
    return 100.0 * cpu / (double(t.elapsed()) / 1000.0);
  };
  double none = 0, ten = 0;
  for (auto _ : state) {
    none = measure();
    state.counters["board_alone_core_pct"] = boardShare;
    for (const auto& [type, pct] : shares) state.counters["none_" + type.toStdString() + "_pct"] = pct;
    int paints = 0;
    std::vector<QString> pages;
    for (int i = 0; i < 10; ++i)
      pages.push_back(browser.openPage(board.url(), PanelLayout::ClientSize(), [&](const QJsonObject&) { ++paints; }));
    HeadlessChromium::waitFor([&] { return paints >= 10; }, 20000);
    // Loaded: the pages stop telling us of their paints (a frame and a message to us each
    // time), so what is measured is the page as a viewer has it.
    for (const QString& page : pages)
      browser.evaluate(page, QStringLiteral("delete window.k31Painted; window.k31Painted = undefined"));
    ten = measure();
    state.counters["board_with_ten_core_pct"] = boardShare;
    for (const auto& [type, pct] : shares) state.counters["ten_" + type.toStdString() + "_pct"] = pct;
  }
  state.counters["no_page_core_pct"] = none;
  state.counters["ten_pages_core_pct"] = ten;
  state.counters["added_core_pct"] = ten - none;
}
BENCHMARK(BM_TenPagesCpu)
    ->ArgNames({"stepping", "settle_s"})
    ->Args({1, 5})
    ->Args({1, 30})
    ->Args({0, 30})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Resident kB of each of the browser's renderer processes (the page's own among them), by pid.
std::map<qint64, double> rendererResidentKb(qint64 root) {
  std::map<qint64, double> kb;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number || pid == root) continue;
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmd.open(QIODevice::ReadOnly) || !cmd.readAll().contains("--type=renderer")) continue;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) kb[pid] = line.mid(6).trimmed().split(' ').value(0).toDouble();
  }
  return kb;
}

// How much the renderers that lived through a run grew over it, in kB.
double rendererGrowthKb(const std::map<qint64, double>& before, const std::map<qint64, double>& after) {
  double sum = 0;
  for (const auto& [pid, kb] : after)
    if (before.count(pid)) sum += kb - before.at(pid);
  return sum;
}

// The page's JS heap after a collection, sampled every second: its slope over a run of 20
// steps a second, beside the same page standing without steps. The stepping run lasts
// K31_HEAP_SECONDS (30 by default; 3600 for the hour a page is left open on a rear screen),
// after 30 s of warm-up; the renderers' resident memory and the page's DOM nodes are taken at
// its start and end.
void BM_PageHeapOverFastSteps(benchmark::State& state) {
  ServedBoard board;
  HeadlessChromium browser;
  if (!startBoth(state, board, browser)) return;
  int paints = 0;
  const QString page = browser.openPage(board.url(), PanelLayout::ClientSize(), [&](const QJsonObject&) { ++paints; });
  HeadlessChromium::waitFor([&] { return paints > 0; }, 10000);
  browser.call(QStringLiteral("HeapProfiler.enable"), {}, page);
  auto heap = [&] {
    browser.call(QStringLiteral("HeapProfiler.collectGarbage"), {}, page);
    return browser.call(QStringLiteral("Runtime.getHeapUsage"), {}, page).value(QStringLiteral("usedSize")).toDouble();
  };
  auto domNodes = [&] {
    return browser.call(QStringLiteral("Memory.getDOMCounters"), {}, page).value(QStringLiteral("nodes")).toDouble();
  };
  // Least squares over (s, bytes): bytes a minute.
  auto slope = [](const std::vector<std::pair<double, double>>& xy) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : xy) { sx += x; sy += y; sxx += x * x; sxy += x * y; }
    const double n = double(xy.size());
    return 60.0 * (n * sxy - sx * sy) / std::max(1e-9, n * sxx - sx * sx);
  };
  constexpr int kShortSeconds = 30;
  const int kSeconds = getenv("K31_HEAP_SECONDS") ? std::max(1, atoi(getenv("K31_HEAP_SECONDS"))) : kShortSeconds;
  auto run = [&](bool stepping, int seconds, double* first, double* last) {
    std::vector<std::pair<double, double>> xy;
    for (int s = 0; s <= seconds; ++s) {
      xy.push_back({double(s), heap()});
      if (getenv("K31_HEAP_SERIES")) fprintf(stderr, "%s %d %.0f\n", stepping ? "step" : "stand", s, xy.back().second);
      for (int i = 0; i < 20; ++i) {
        if (stepping) board.step();
        runFor(50);
      }
    }
    *first = xy.front().second;
    *last = xy.back().second;
    return slope(xy);
  };
  double standing = 0, stepping = 0, s0 = 0, s1 = 0, w0 = 0, w1 = 0, f0 = 0, f1 = 0;
  std::map<qint64, double> rss0, rss1;
  double nodes0 = 0, nodes1 = 0;
  for (auto _ : state) {
    standing = run(false, kShortSeconds, &s0, &s1);
    // The first few hundred steps grow the heap by what the engine learns of the code (its
    // shapes and caches) and then it stays: the slope is taken after them.
    run(true, kShortSeconds, &w0, &w1);
    rss0 = rendererResidentKb(browser.pid());
    nodes0 = domNodes();
    stepping = run(true, kSeconds, &f0, &f1);
    rss1 = rendererResidentKb(browser.pid());
    nodes1 = domNodes();
  }
  state.counters["heap_before_warmup_kB"] = w0 / 1024;
  state.counters["steps"] = 20.0 * kSeconds;
  state.counters["heap_start_kB"] = f0 / 1024;
  state.counters["heap_end_kB"] = f1 / 1024;
  state.counters["slope_stepping_kB_per_min"] = stepping / 1024;
  state.counters["slope_standing_kB_per_min"] = standing / 1024;
  state.counters["renderers_rss_growth_kB"] = rendererGrowthKb(rss0, rss1);
  state.counters["dom_nodes_start"] = nodes0;
  state.counters["dom_nodes_end"] = nodes1;
}
BENCHMARK(BM_PageHeapOverFastSteps)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

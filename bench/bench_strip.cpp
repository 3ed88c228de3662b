// The stop-name strip: drawing a 20-character name beside a bare render of the same glyphs,
// one second of its roll as the panel draws it, the passes alone, and how even the roll's
// steps are in real time.
#include "controls/ChimeiCtl_A.h"
#include "controls/ChimeiGlyph.h"
#include "controls/ChimeiScroll.h"
#include "support/Clock.h"
#include "support/Fonts.h"
#include "panel/Form1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

const QString kTwenty = QStringLiteral("県立中央病院前北口バスターミナル東行きへ");  // 20 cells

// A clock whose calls never fall due: the benchmark runs each frame itself.
class BenchClock : public Clock {
public:
  int64_t msecs() const override { return t; }
  QDateTime now() const override { return QDateTime(QDate(2026, 4, 1), QTime(8, 0)).addMSecs(t); }
  int64_t t = 0;
};

}  // namespace

static void BM_StripSetChimeiTwentyCharacters(benchmark::State& state) {
  ChimeiCtl_A strip;
  for (auto _ : state) {
    strip.SetChimei(kTwenty);
    benchmark::DoNotOptimize(strip.stripImage().constBits());
  }
  state.SetItemsProcessed(state.iterations() * kTwenty.size());
}
BENCHMARK(BM_StripSetChimeiTwentyCharacters)->Unit(benchmark::kMicrosecond);

// The nearest standard piece: the same twenty characters drawn with QPainter::drawText on a
// 16 x 16 image each, no sampling and no strip.
static void BM_BareGlyphRenderTwentyCharacters(benchmark::State& state) {
  const QFont font = ChimeiGlyph::GlyphFont(Fonts::Gothic, false);
  QImage surface(16, 16, QImage::Format_RGB32);
  for (auto _ : state) {
    for (const QChar c : kTwenty) {
      surface.fill(Qt::white);
      QPainter p(&surface);
      p.setFont(font);
      p.setPen(Qt::black);
      p.drawText(QPoint(0, 14), QString(c));
    }
    benchmark::DoNotOptimize(surface.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kTwenty.size());
}
BENCHMARK(BM_BareGlyphRenderTwentyCharacters)->Unit(benchmark::kMicrosecond);

// One second of a rolling name as the program draws it: the strip on the shown panel (its face
// behind it), its frames when the strip's own timer asks for them (a whole-dot step each), each
// painted through the panel's window. At 1x and at 4x.
static void BM_StripScrollOneSecond(benchmark::State& state) {
  const int zoom = int(state.range(0));
  SimulatedClock clock;  // outlives the panel's timers on it
  Form1 panel;
  panel.setClock(clock);
  panel.setPicture(panel.imgRes(0));
  panel.setZoom(zoom);
  panel.show();
  QCoreApplication::processEvents();
  ChimeiCtl_A* strip = panel.ChimeiCtl();
  strip->setScrollStartWait(0);
  strip->setSpeed(5);
  strip->SetChimei(kTwenty);
  QCoreApplication::processEvents();
  int64_t frames = 0;
  for (auto _ : state) {
    const int64_t end = clock.msecs() + 1000;
    while (clock.msecs() < end && clock.runNext()) {
      QCoreApplication::processEvents();  // the paint the frame asked for
      ++frames;
    }
  }
  state.counters["frames_a_second"] = benchmark::Counter(double(frames) / double(state.iterations()));
  state.SetLabel(std::to_string(zoom) + "x");
}
BENCHMARK(BM_StripScrollOneSecond)->ArgName("zoom")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

namespace {
// Where the strip stood at each of its paints.
class PaintLog : public QObject {
public:
  explicit PaintLog(ChimeiCtl_A* strip) : strip_(strip) { strip->installEventFilter(this); }
  std::vector<int> tops;

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) tops.push_back(strip_->shownTop());
    return false;
  }

private:
  ChimeiCtl_A* strip_;
};
}  // namespace

// Ten seconds of a name rolling at speed 5 on the panel, in real time on the wall clock, as the
// program runs it: every paint's step from the one before. A dot-matrix board moves by whole
// dots at an even rhythm: every step is the median step (here one dot, two pixels), and a
// paint that moves nothing, or half a dot, counts against it.
static void BM_StripRollTenSecondsEvenSteps(benchmark::State& state) {
  Form1 panel;
  panel.setPicture(panel.imgRes(0));
  panel.show();
  QCoreApplication::processEvents();
  ChimeiCtl_A* strip = panel.ChimeiCtl();
  strip->setScrollStartWait(1500);
  strip->setSpeed(5);
  PaintLog log(strip);
  std::vector<int> steps;
  for (auto _ : state) {
    log.tops.clear();
    strip->SetChimei(kTwenty);
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    for (size_t i = 1; i < log.tops.size(); ++i) {
      const int step = log.tops[i - 1] - log.tops[i];  // upwards is positive
      if (step >= 0) steps.push_back(step);            // (a negative one: the name began again)
    }
  }
  std::vector<int> sorted = steps;
  std::sort(sorted.begin(), sorted.end());
  const int median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  const auto off = std::count_if(steps.begin(), steps.end(), [median](int s) { return s != median; });
  state.counters["steps"] = double(steps.size());
  state.counters["median_step_px"] = median;
  state.counters["steps_off_median"] = double(off);
}
BENCHMARK(BM_StripRollTenSecondsEvenSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

// The passes alone, without painting.
static void BM_StripScrollPassesOneSecond(benchmark::State& state) {
  BenchClock clock;  // outlives the strip's timer on it
  ChimeiCtl_A strip;
  strip.setClock(clock);
  strip.setScrollStartWait(0);
  strip.SetChimei(kTwenty);
  for (auto _ : state) {
    for (int frame = 0; frame < 60; ++frame) {
      clock.t += 16;
      strip.scrollFrame();
    }
    clock.t += 40;
    strip.scrollFrame();
    benchmark::DoNotOptimize(strip.scrollPosition());
  }
  state.SetItemsProcessed(state.iterations() * ChimeiScroll::PassesPerSecond);
}
BENCHMARK(BM_StripScrollPassesOneSecond)->Unit(benchmark::kMicrosecond);

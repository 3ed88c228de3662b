// The stop-name strip: drawing a 20-character name beside a bare render of the same glyphs,
// and the processor time of one second of scrolling.
#include "controls/ChimeiCtl_A.h"
#include "controls/ChimeiGlyph.h"
#include "controls/ChimeiScroll.h"
#include "support/Clock.h"
#include "support/Fonts.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>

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

// One second of a rolling strip as the program runs it: sixty timer frames, each running its
// share of the 5000 passes and repainting the shown widget.
static void BM_StripScrollOneSecond(benchmark::State& state) {
  QWidget host;
  host.resize(60, 220);
  auto* strip = new ChimeiCtl_A(&host);
  strip->setGeometry(10, 10, 37, 196);
  BenchClock clock;
  strip->setClock(clock);
  strip->setScrollStartWait(0);
  strip->setSpeed(5);
  host.show();
  QCoreApplication::processEvents();  // exposed, so that repaint really paints
  strip->SetChimei(kTwenty);
  for (auto _ : state) {
    const int64_t start = clock.t;
    for (int frame = 1; frame <= 60; ++frame) {
      clock.t = start + frame * 1000 / 60;
      strip->scrollFrame();
      strip->repaint();
    }
  }
  state.SetItemsProcessed(state.iterations() * ChimeiScroll::PassesPerSecond);
}
BENCHMARK(BM_StripScrollOneSecond)->Unit(benchmark::kMillisecond);

// The passes alone, without painting.
static void BM_StripScrollPassesOneSecond(benchmark::State& state) {
  ChimeiCtl_A strip;
  BenchClock clock;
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

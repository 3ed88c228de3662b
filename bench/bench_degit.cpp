// Redrawing the board's fifty fare cells in a grid, beside fifty QLCDNumbers in a grid, each
// shown and repainted whole.
#include "controls/M_Degit.h"

#include <QCoreApplication>
#include <QLCDNumber>
#include <QPoint>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

static void BM_FiftyDegitCells(benchmark::State& state) {
  QWidget host;
  std::vector<M_Degit*> cells;
  // In a grid, as the panel and the reference lay them out: each cell is seen and painted
  // (stacked on one spot, the opaque cells would hide all but the top one from the painter).
  for (int i = 0; i < 50; ++i) {
    auto* c = new M_Degit(&host);
    c->loadDesign(4);
    c->move((i % 10) * (c->width() + 4), (i / 10) * (c->height() + 4));
    cells.push_back(c);
  }
  const QPoint corner = cells.back()->geometry().bottomRight();
  host.resize(corner.x() + 1, corner.y() + 1);
  host.show();
  QCoreApplication::processEvents();
  int fare = 170;
  for (auto _ : state) {
    for (M_Degit* c : cells) c->setValue(fare);
    fare = fare == 990 ? 170 : fare + 10;
    host.repaint();
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_FiftyDegitCells)->Unit(benchmark::kMicrosecond);

static void BM_FiftyQLCDNumbers(benchmark::State& state) {
  QWidget host;
  std::vector<QLCDNumber*> cells;
  for (int i = 0; i < 50; ++i) {
    auto* c = new QLCDNumber(4, &host);
    c->setGeometry((i % 10) * 56, (i / 10) * 24, 52, 20);
    c->setSegmentStyle(QLCDNumber::Flat);
    cells.push_back(c);
  }
  host.show();
  QCoreApplication::processEvents();
  int fare = 170;
  for (auto _ : state) {
    for (QLCDNumber* c : cells) c->display(fare);
    fare = fare == 990 ? 170 : fare + 10;
    host.repaint();
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_FiftyQLCDNumbers)->Unit(benchmark::kMicrosecond);

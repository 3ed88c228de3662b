// One step of the board as the panel paints it: new fares in the fifty cells and a new stop
// name on the strip, then the repaint of what changed, at 1x and drawn larger. The 1x step is
// the reference; a whole repaint of the zoomed panel shows what redrawing only the changes saves.
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

const QString kNames[2] = {QStringLiteral("市役所前"), QStringLiteral("中央病院前")};

struct Board {
  Form1 panel;
  explicit Board(int zoom) {
    panel.setPicture(panel.imgRes(0));
    panel.setZoom(zoom);
    panel.show();
    QCoreApplication::processEvents();
  }
  // Every fare moves by ten yen, as between two stops.
  void step(int n) {
    for (int i = 1; i <= 50; ++i) panel.Degit(i)->setValue(160 + 10 * i + 10 * (n % 2));
    panel.ChimeiCtl()->SetChimei(kNames[n % 2]);
  }
};

}  // namespace

static void BM_BoardStep(benchmark::State& state) {
  Board board(int(state.range(0)));
  int n = 0;
  board.step(n++);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    board.step(n++);
    QCoreApplication::processEvents();  // paints the cells and the strip that changed
  }
  state.SetLabel(std::to_string(state.range(0)) + "x");
}
BENCHMARK(BM_BoardStep)->ArgName("zoom")->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

static void BM_BoardStepWholeRepaint(benchmark::State& state) {
  Board board(int(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    board.step(n++);
    board.panel.repaint();  // the whole window, face and all
  }
  state.SetLabel(std::to_string(state.range(0)) + "x");
}
BENCHMARK(BM_BoardStepWholeRepaint)->ArgName("zoom")->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);


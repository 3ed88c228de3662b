// Console benchmarks: the display update on a full 301-stop route (its rules alone, and one
// step of the ride with both windows shown and painted, beside fifty shown QLCDNumbers), and
// loading a 301-record fare data file.
#include "app/Program.h"
#include "ride/Ride.h"
#include "route/DataIo.h"
#include "ride/DispData.h"
#include "console/frmCtl.h"
#include "panel/Form1.h"
#include "settings/SettingsRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLCDNumber>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::vector<DataIo::StopRecord> fullRoute() {
  std::vector<DataIo::StopRecord> stops;
  for (int g = 1; g <= DataIo::kTableRecords; ++g) {
    DataIo::StopRecord r;
    r.Chimei = QStringLiteral("図書館・美術館前%1").arg(g);
    r.SeiriNum = int16_t(g);
    for (int k = 1; k <= 150; ++k) r.Col[size_t(k)] = int16_t(k <= 50 ? 170 + 10 * ((g + k) % 40) : k);
    stops.push_back(r);
  }
  return stops;
}

void fillRoute(DataIo::RouteData& route) {
  const auto stops = fullRoute();
  for (int g = 1; g <= DataIo::kTableRecords; ++g) route.table(g) = stops[size_t(g - 1)];
  route.RouteNo = QStringLiteral("00012");
  route.StartSection = 1;
  route.RecordCount = DataIo::kTableRecords;
}

SettingsRecord withInformationDigits() {
  SettingsRecord s = SettingsRecord::DesignDefaults();
  s.degitColor.ShowStopOrder = 1;
  s.degitColor.StopOrderCell = 49;
  s.degitColor.ShowRouteNum = 1;
  s.degitColor.RouteNumCell = 48;
  return s;
}

// The rules alone: what goes into which cell, for every stop of the route in turn.
void BM_DispDataPlan301(benchmark::State& state) {
  auto route = std::make_unique<DataIo::RouteData>();
  fillRoute(*route);
  const SettingsRecord s = withInformationDigits();
  DispDataPlan::Context ctx;
  ctx.lateNight = true;
  ctx.now = QDateTime(QDate(2026, 12, 5), QTime(8, 0));
  int n = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DispDataPlan::Make(*route, n, s, ctx));
    n = n % DataIo::kTableRecords + 1;
  }
}
BENCHMARK(BM_DispDataPlan301);

// One step of the ride as the user sees it: the board started with both windows shown, the
// ride's display of the next stop (fifty cells, the information digits, the ticket, the stop
// name on the strip), and the paint of whatever that changed in both windows.
void BM_RideStepBothWindowsPainted301(benchmark::State& state) {
  auto program = std::make_unique<Program>();
  program->Start();
  QCoreApplication::processEvents();
  DataIo::RouteData& route = program->ride().route();
  fillRoute(route);
  program->settings() = withInformationDigits();
  if (!program->panel().isVisible() || !program->console().isVisible()) {
    state.SkipWithError("the windows did not show");
    return;
  }
  int n = 1;
  for (auto _ : state) {
    route.CurrentIndex = int16_t(n - 1);
    program->ride().showCurrent();
    QCoreApplication::processEvents();  // both windows paint what changed
    n = n % DataIo::kTableRecords + 1;
  }
}
BENCHMARK(BM_RideStepBothWindowsPainted301)->Unit(benchmark::kMicrosecond);

// Its reference: fifty QLCDNumbers in a grid in a shown window, new values and their paint.
void BM_FiftyQLCDNumbersPainted(benchmark::State& state) {
  QWidget host;
  std::vector<QLCDNumber*> lcds;
  for (int i = 0; i < 50; ++i) {
    auto* l = new QLCDNumber(4, &host);
    l->setGeometry((i % 10) * 56, (i / 10) * 24, 52, 20);
    lcds.push_back(l);
  }
  host.resize(560, 120);
  host.show();
  QCoreApplication::processEvents();
  int v = 0;
  for (auto _ : state) {
    for (QLCDNumber* l : lcds) l->display(170 + (v++ % 400));
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_FiftyQLCDNumbersPainted)->Unit(benchmark::kMicrosecond);

// Reading, checking and filling the table from a 301-record file.
void BM_LoadRoute301(benchmark::State& state) {
  QTemporaryDir dir;
  {
    QFile f(QDir(dir.path()).filePath(QStringLiteral("12.hy3")));
    if (!f.open(QIODevice::WriteOnly)) {
      state.SkipWithError("cannot write the fare file");
      return;
    }
    f.write(DataIo::EncodeFareData(fullRoute()));
  }
  auto route = std::make_unique<DataIo::RouteData>();
  DataIo::LoadRequest req;
  req.routeNo = QStringLiteral("00012");
  req.enteredSection = 1;
  req.fareDataDir = dir.path();
  for (auto _ : state) {
    const auto r = DataIo::LoadRoute(*route, req);
    if (!r.ok()) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadRoute301)->Unit(benchmark::kMicrosecond);

}  // namespace

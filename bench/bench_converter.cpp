// Converter benchmarks: reading a 64 MB table that is nothing but commas (what a spreadsheet
// can save when a whole row is selected), beside the bare scan of the same bytes; and a
// 301-stop table. Each reports its peak memory against the file's size.
#include "route/FareCsv.h"

#include <QByteArray>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

// VmHWM, the process's peak resident memory, in kB; resettable through clear_refs.
long PeakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}
void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

const QByteArray& Commas() {
  static const QByteArray bytes(64 << 20, ',');
  return bytes;
}

void ReportMemory(benchmark::State& state, long beforeKb, qint64 fileBytes) {
  const double fileMb = double(fileBytes) / (1 << 20);
  state.counters["file_MB"] = fileMb;
  state.counters["peak_extra_MB"] = double(PeakKb() - beforeKb) / 1024;
  state.SetBytesProcessed(int64_t(state.iterations()) * fileBytes);
}

void BM_FareCsvParse64MBOfCommas(benchmark::State& state) {
  const QByteArray& bytes = Commas();
  ResetPeak();
  const long before = PeakKb();
  for (auto _ : state) {
    const FareCsv::ParseResult r = FareCsv::Parse(bytes);
    benchmark::DoNotOptimize(r.error.message);
  }
  ReportMemory(state, before, bytes.size());
}
BENCHMARK(BM_FareCsvParse64MBOfCommas)->Unit(benchmark::kMillisecond);

// The reference: the least any reader of those bytes must do, one pass that finds each comma.
void BM_CountCommas64MB(benchmark::State& state) {
  const QByteArray& bytes = Commas();
  ResetPeak();
  const long before = PeakKb();
  for (auto _ : state) benchmark::DoNotOptimize(bytes.count(','));
  ReportMemory(state, before, bytes.size());
}
BENCHMARK(BM_CountCommas64MB)->Unit(benchmark::kMillisecond);

void BM_FareCsvParse301Stops(benchmark::State& state) {
  std::vector<DataIo::StopRecord> stops(DataIo::kTableRecords);
  for (int g = 0; g < DataIo::kTableRecords; ++g) {
    stops[size_t(g)].Chimei = QStringLiteral("図書館・美術館前%1").arg(g + 1);
    stops[size_t(g)].SeiriNum = int16_t(g + 1);
    for (int k = 1; k <= DataIo::kDataColumns; ++k) stops[size_t(g)].Col[size_t(k)] = int16_t(170 + k);
  }
  const QByteArray csv = FareCsv::Write(stops, FareCsv::Encoding::Sjis);
  ResetPeak();
  const long before = PeakKb();
  for (auto _ : state) benchmark::DoNotOptimize(FareCsv::Parse(csv).records.size());
  ReportMemory(state, before, csv.size());
}
BENCHMARK(BM_FareCsvParse301Stops)->Unit(benchmark::kMillisecond);

}  // namespace

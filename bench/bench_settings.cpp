// Reading and writing the settings file: the codec alone, LoadIni and SaveIni with the board's
// windows, and beside them a plain file write and QSettings writing the same values.
#include "app/Program.h"
#include "panel/Form1.h"
#include "settings/IniCodec.h"
#include "settings/OptionTransfer.h"
#include "settings/mdlIniIo.h"
#include "support/ApiLib.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A record as a user's might look: Japanese folders, a few sounds, a plug-in.
SettingsRecord typicalRecord() {
  SettingsRecord r = SettingsRecord::DesignDefaults();
  r.dataDir.FareDataDir = QStringLiteral("/home/運転士/運賃データ/市内線");
  r.dataDir.TapeDataDir = QStringLiteral("/home/運転士/放送データ/市内線");
  r.sound.RouteSetSound = QStringLiteral("/home/運転士/音/系統設定.wav");
  r.sound.StepSound = QStringLiteral("/home/運転士/音/チャイム.mp3");
  r.sound.PreTapeSound = QStringLiteral("/home/運転士/音/ピンポン.mid");
  r.seiriken.SeiriPlgFile = QStringLiteral("/home/運転士/整理券/標準.4SP");
  r.ctl = CtlInfo{1, 1500, 2500, 1, 1, 3000, 4500};
  for (size_t i = 0; i < 17; ++i) r.CustColors[i] = uint32_t(i * 0x0A0B0C);
  for (size_t i = 0; i < 50; ++i) r.CellInfo[i] = CellEntry{int16_t(i % 4), int16_t(i % 3), 3};
  return r;
}

// The program in a folder of its own, boxes recorded instead of shown.
struct Bench {
  QTemporaryDir tmp;
  ApiLib::RecordingMessageBox boxes;
  std::unique_ptr<Program> program;
  QString savedPath;
  Bench() {
    savedPath = ApiLib::ProgramDir() + "/" + ApiLib::ProgramBaseName();
    ApiLib::setMessageBoxService(&boxes);
    ApiLib::SetProgramPath(tmp.path() + "/K31_000");
    mdlIniIo::SetConfigDir(tmp.path() + "/config");
    program = std::make_unique<Program>();
    program->Start();
  }
  ~Bench() {
    program.reset();
    mdlIniIo::SetConfigDir(QString());
    ApiLib::SetProgramPath(savedPath);
    ApiLib::setMessageBoxService(nullptr);
  }
};

}  // namespace

static void BM_SettingsEncode(benchmark::State& state) {
  const SettingsRecord r = typicalRecord();
  for (auto _ : state) benchmark::DoNotOptimize(IniCodec::encode(r));
  state.SetBytesProcessed(state.iterations() * IniCodec::encode(r).size());
}
BENCHMARK(BM_SettingsEncode)->Unit(benchmark::kMicrosecond);

static void BM_SettingsDecode(benchmark::State& state) {
  const QByteArray bytes = IniCodec::encode(typicalRecord());
  for (auto _ : state) benchmark::DoNotOptimize(IniCodec::decode(bytes));
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SettingsDecode)->Unit(benchmark::kMicrosecond);

// Start-up's last step: read, check, colour fifty cells and hand the rest to the windows.
static void BM_LoadIni(benchmark::State& state) {
  Bench b;
  QFile f(mdlIniIo::ProgramIniPath());
  f.open(QIODevice::WriteOnly);
  f.write(IniCodec::encode(typicalRecord()));
  f.close();
  for (auto _ : state) b.program->LoadIni();
  if (!b.boxes.shown.isEmpty()) state.SkipWithError("the settings file did not load");
}
BENCHMARK(BM_LoadIni)->Unit(benchmark::kMicrosecond);

// Quit's settings step: collect, encode, write a new file, sync it and rename it in place.
static void BM_SaveIni(benchmark::State& state) {
  Bench b;
  b.program->iniRecord() = typicalRecord();
  b.program->settings() = typicalRecord();
  for (auto _ : state) b.program->SaveIni();
  if (!b.boxes.shown.isEmpty()) state.SkipWithError("the settings file was not saved");
}
BENCHMARK(BM_SaveIni)->Unit(benchmark::kMicrosecond);

// For comparison: the same bytes written over the old file in place, with no sync.
static void BM_PlainOverwrite(benchmark::State& state) {
  QTemporaryDir tmp;
  const QByteArray bytes = IniCodec::encode(typicalRecord());
  for (auto _ : state) {
    QFile f(tmp.path() + "/plain.in4");
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
  }
}
BENCHMARK(BM_PlainOverwrite)->Unit(benchmark::kMicrosecond);

// For comparison: the standard settings store writing the 61 values as an INI file.
static void BM_QSettingsWrite61(benchmark::State& state) {
  QTemporaryDir tmp;
  const SettingsRecord r = typicalRecord();
  const auto& order = OptionTransfer::Order();
  for (auto _ : state) {
    QSettings s(tmp.path() + "/k31.ini", QSettings::IniFormat);
    for (const auto& v : order) s.setValue(QString::fromLatin1(v.field), v.number);
    s.setValue("FareDataDir", r.dataDir.FareDataDir);
    s.sync();
  }
}
BENCHMARK(BM_QSettingsWrite61)->Unit(benchmark::kMicrosecond);

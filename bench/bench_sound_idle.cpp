// The board between sounds and right after one: the speech that follows a synchronous chime
// (the silence between them, beside the whole text's synthesis), and the board at rest after a
// chime (wake-ups a second and resident memory, beside the same process before any sound).
#include "settings/SettingsRecord.h"
#include "sound/Mixer.h"
#include "sound/SoundStream.h"
#include "sound/Speech.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "support/ApiLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAudible = 328;  // -40 dBFS

// A mono 16-bit WAV of a 660 Hz tone, `ms` long.
QByteArray toneWav(int ms) {
  const int rate = 48000, frames = rate * ms / 1000;
  QByteArray pcm(frames * 2, '\0');
  for (int i = 0; i < frames; ++i)
    qToLittleEndian<int16_t>(int16_t(9000 * std::sin(2 * M_PI * 660 * i / rate)), pcm.data() + 2 * i);
  QByteArray h("RIFF");
  auto u32 = [&](uint32_t v) { char b[4]; qToLittleEndian(v, b); h.append(b, 4); };
  auto u16 = [&](uint16_t v) { char b[2]; qToLittleEndian(v, b); h.append(b, 2); };
  u32(uint32_t(36 + pcm.size()));
  h += "WAVEfmt ";
  u32(16); u16(1); u16(1); u32(uint32_t(rate)); u32(uint32_t(rate * 2)); u16(2); u16(16);
  h += "data";
  u32(uint32_t(pcm.size()));
  return h + pcm;
}

// ---- speech after a synchronous chime ----------------------------------------------------------

// In the mix: the chime's last audible frame, and the first audible frame after a silence.
struct Gap {
  std::atomic<bool> armed{false};
  int64_t frame = 0, chimeLast = -1;
  std::atomic<int64_t> speechFirst{-1};
};
Gap gap;

void gapTap(const int16_t* s, int frames, void*) {
  if (!gap.armed.load()) return;
  for (int i = 0; i < frames; ++i, ++gap.frame) {
    const bool loud = std::abs(int(s[2 * i])) > kAudible || std::abs(int(s[2 * i + 1])) > kAudible;
    if (!loud) continue;
    // More than 2 ms of silence after the chime: what comes now is the speech.
    if (gap.chimeLast >= 0 && gap.frame - gap.chimeLast > sound::kDeviceRate / 500) {
      if (gap.speechFirst.load() < 0) gap.speechFirst = gap.frame;
    } else if (gap.speechFirst.load() < 0) {
      gap.chimeLast = gap.frame;
    }
  }
}

double wholeSynthesisMs(sound::SpeechEngine& engine, const QString& text) {
  std::atomic<bool> cancel{false};
  sound::Pcm pcm;
  const auto start = Clock::now();
  engine.Synthesise(text, {}, cancel, pcm);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_SpeechAfterSyncChime(benchmark::State& state, bool openJTalk) {
  QStandardPaths::setTestModeEnabled(true);
  auto reference = openJTalk ? sound::MakeOpenJTalkEngine() : sound::MakeEspeakEngine();
  if (!reference->available()) {
    state.SkipWithError("engine not installed on this machine");
    return;
  }
  if (!sound::ReopenAudio(QStringLiteral("dummy"))) {
    state.SkipWithError("no audio device, not even SDL's dummy");
    return;
  }
  sound::SetMixTap(gapTap, nullptr);
  const QString text = QStringLiteral("次は、市役所前です。お降りの方はお知らせください。");
  QTemporaryDir dir;
  QFile tp(dir.filePath(QStringLiteral("12Tp.csv")));
  tp.open(QIODevice::WriteOnly);
  tp.write(ApiLib::ToSjis(QStringLiteral("\"%1\",0,0\r\n").arg(text)));
  tp.close();
  QFile chime(dir.filePath(QStringLiteral("chime.wav")));
  chime.open(QIODevice::WriteOnly);
  chime.write(toneWav(400));
  chime.close();
  SettingsRecord live = SettingsRecord::DesignDefaults();
  live.sound.PreTapeSoundAlways = kOptionOn;
  live.sound.PreTapeSoundSync = kOptionOn;
  live.sound.PreTapeSound = chime.fileName();
  SoundChannels sounds;
  Tape tape(sounds, live.sound);
  tape.setVoiceFactory([openJTalk]() -> std::unique_ptr<sound::Voice> {
    std::vector<std::unique_ptr<sound::SpeechEngine>> list;
    list.push_back(openJTalk ? sound::MakeOpenJTalkEngine() : sound::MakeEspeakEngine());
    return std::make_unique<sound::EngineVoice>(std::move(list));
  });
  tape.InitVoice();
  tape.LoadTape(dir.path() + QLatin1Char('/'), QStringLiteral("12"));
  double gapMs = 0, wholeMs = 0;
  for (auto _ : state) {
    wholeMs += wholeSynthesisMs(*reference, text);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    gap.chimeLast = -1;
    gap.speechFirst = -1;
    gap.armed = true;
    tape.LoadTape(dir.path() + QLatin1Char('/'), QStringLiteral("12"));  // back to the start
    tape.TapeNext();  // the chime, waited for, then the speech
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (gap.speechFirst.load() < 0 && Clock::now() < limit) QCoreApplication::processEvents();
    gap.armed = false;
    tape.TapeStop();
    if (gap.speechFirst.load() < 0 || gap.chimeLast < 0) {
      state.SkipWithError("no chime and speech in the mix");
      break;
    }
    const double ms = double(gap.speechFirst.load() - gap.chimeLast) * 1000 / sound::kDeviceRate;
    gapMs += ms;
    state.SetIterationTime(ms / 1000);
  }
  state.counters["silence_after_chime_ms"] = benchmark::Counter(gapMs, benchmark::Counter::kAvgIterations);
  state.counters["whole_synthesis_ms_reference"] =
      benchmark::Counter(wholeMs, benchmark::Counter::kAvgIterations);
  tape.ReleaseVoice();
  sound::SetMixTap(nullptr, nullptr);
  sound::CloseAudio();
}
BENCHMARK_CAPTURE(BM_SpeechAfterSyncChime, espeak_ng, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_SpeechAfterSyncChime, open_jtalk, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- the board at rest after a chime ------------------------------------------------------------

// Context switches of every thread of this process but the calling one.
int64_t otherThreadsSwitches() {
  int64_t sum = 0;
  const QString self = QString::number(gettid());
  for (const QString& tid :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (tid == self) continue;
    QFile f(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.contains("ctxt_switches:")) sum += line.split(':').last().trimmed().toLongLong();
  }
  return sum;
}

long rssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Wake-ups a second of the other threads over `ms`, the events of this one turning.
double wakeupsPerSecond(int ms) {
  const int64_t before = otherThreadsSwitches();
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return double(otherThreadsSwitches() - before) * 1000.0 / ms;
}

void BM_IdleAfterChime(benchmark::State& state) {
  sound::CloseAudio();  // as at start: the first sound opens the device
  QTemporaryDir dir;
  QFile chime(dir.filePath(QStringLiteral("route_set.wav")));
  chime.open(QIODevice::WriteOnly);
  chime.write(toneWav(300));
  chime.close();
  double wakeups = 0, reference = 0;
  long growth = 0;
  for (auto _ : state) {
    // The same process before the chime: the reference.
    const long before = rssKb();
    reference += wakeupsPerSecond(2000);
    {
      SoundChannels sounds;
      sounds.SndPlay(chime.fileName(), QStringLiteral("S1"), false, 0);
      for (int i = 0; i < 60 && sound::DeviceOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (sound::DeviceOpen()) {
        state.SkipWithError("the device stayed open after the chime");
        break;
      }
      const auto start = Clock::now();
      wakeups += wakeupsPerSecond(2000);
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    growth = std::max(growth, rssKb() - before);
  }
  state.counters["wakeups_per_s_after_chime"] = benchmark::Counter(wakeups, benchmark::Counter::kAvgIterations);
  state.counters["wakeups_per_s_reference_before_any_sound"] =
      benchmark::Counter(reference, benchmark::Counter::kAvgIterations);
  state.counters["rss_growth_kB"] = double(growth);
  state.counters["soundfont_loaded"] = sound::MidiPrepared() ? 1 : 0;
}
BENCHMARK(BM_IdleAfterChime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The first audible sample of a chime when the device had closed for being idle, beside one
// played while the device is still open from the chime before.
std::atomic<bool> firstArmed{false}, firstSeen{false};
std::atomic<int64_t> firstAt{0};
void firstTap(const int16_t* s, int frames, void*) {
  if (!firstArmed.load() || firstSeen.load()) return;
  for (int i = 0; i < frames * 2; ++i)
    if (std::abs(int(s[i])) > kAudible) {
      firstAt = Clock::now().time_since_epoch().count();
      firstSeen = true;
      return;
    }
}

void BM_ChimeFirstSample(benchmark::State& state, bool afterIdle) {
  sound::CloseAudio();
  sound::SetMixTap(firstTap, nullptr);
  QTemporaryDir dir;
  QFile chime(dir.filePath(QStringLiteral("chime.wav")));
  chime.open(QIODevice::WriteOnly);
  chime.write(toneWav(100));
  chime.close();
  SoundChannels sounds;
  sounds.SndPlay(chime.fileName(), QStringLiteral("S1"), false, 0);  // threads and caches warm
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (auto _ : state) {
    if (afterIdle) {
      for (int i = 0; i < 60 && sound::DeviceOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    firstSeen = false;
    firstArmed = true;
    const auto start = Clock::now();
    sounds.SndPlay(chime.fileName(), QStringLiteral("S1"), false, 0);
    const auto limit = start + std::chrono::seconds(3);
    while (!firstSeen.load() && Clock::now() < limit) std::this_thread::yield();
    firstArmed = false;
    if (!firstSeen.load()) {
      state.SkipWithError("no sound reached the mix");
      break;
    }
    const auto at = Clock::time_point(Clock::duration(firstAt.load()));
    state.SetIterationTime(std::chrono::duration<double>(at - start).count());
  }
  sounds.SndCloseAll();
  sound::SetMixTap(nullptr, nullptr);
  sound::CloseAudio();
}
BENCHMARK_CAPTURE(BM_ChimeFirstSample, device_open_reference, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ChimeFirstSample, device_closed_for_idle, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

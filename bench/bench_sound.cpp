// Sound latency: from SndPlay to the first mixed sample of the sound, and from TapeSpeak to
// the first sample of speech, for each speech engine this machine has.
#include "settings/SettingsRecord.h"
#include "sound/Mixer.h"
#include "sound/Speech.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "support/ApiLib.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

// The mixer's output as it leaves for the device: the first non-silent sample after arm().
struct FirstSample {
  std::atomic<bool> armed{false};
  std::atomic<bool> seen{false};
  std::atomic<int64_t> at{0};
};
FirstSample probe;

void postMix(void*, Uint8* stream, int len) {
  if (!probe.armed.load() || probe.seen.load()) return;
  const auto* s = reinterpret_cast<const int16_t*>(stream);
  for (int i = 0; i < len / 2; ++i) {
    if (s[i] != 0) {
      probe.at = Clock::now().time_since_epoch().count();
      probe.seen = true;
      return;
    }
  }
}

bool openDevice() {
  // The dummy driver paces buffers like a card does; nothing is heard.
  if (!sound::ReopenAudio(QStringLiteral("dummy"))) return false;
  Mix_SetPostMix(postMix, nullptr);
  return true;
}

// Waits (events turning, for speech engines that finish in a child process) until the probe
// sees sound; returns the seconds from `start`, or a negative value on timeout.
double waitFirstSample(Clock::time_point start, int timeoutMs = 5000) {
  const auto limit = start + std::chrono::milliseconds(timeoutMs);
  while (!probe.seen.load()) {
    if (Clock::now() > limit) return -1;
    QCoreApplication::processEvents();
  }
  const auto at = Clock::time_point(Clock::duration(probe.at.load()));
  return std::chrono::duration<double>(at - start).count();
}

QByteArray sineWav(int ms) {
  const int rate = 44100, frames = rate * ms / 1000;
  QByteArray pcm(frames * 2, '\0');
  for (int i = 0; i < frames; ++i)
    qToLittleEndian<int16_t>(int16_t(9000 * std::sin(2 * M_PI * 660 * i / rate)), pcm.data() + 2 * i);
  QByteArray h("RIFF");
  auto u32 = [&](uint32_t v) { char b[4]; qToLittleEndian(v, b); h.append(b, 4); };
  auto u16 = [&](uint16_t v) { char b[2]; qToLittleEndian(v, b); h.append(b, 2); };
  u32(uint32_t(36 + pcm.size()));
  h += "WAVEfmt ";
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  h += "data";
  u32(uint32_t(pcm.size()));
  return h + pcm;
}

QString sampleFile(const char* name) {
  return QStringLiteral(K31_SOURCE_DIR "/data/sample/") + QString::fromLatin1(name);
}

void BM_SndPlayToFirstSample(benchmark::State& state, const char* kind) {
  QTemporaryDir dir;
  QString path;
  if (QByteArray(kind) == "wav") {
    path = dir.filePath(QStringLiteral("tone.wav"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(sineWav(300));
  } else if (QByteArray(kind) == "mp3") {
    path = QStringLiteral(K31_SOURCE_DIR "/tests/data/tone440.mp3");
  } else {
    path = sampleFile("pre_tape.mid");
  }
  if (!openDevice()) {
    state.SkipWithError("no audio device, not even SDL's dummy");
    return;
  }
  // The call itself (decoding or synthesis); the rest is the wait for the device's next
  // buffer, so the total comes in steps of the buffer period.
  double callSeconds = 0;
  for (auto _ : state) {
    probe.seen = false;
    probe.armed = true;
    const auto start = Clock::now();
    mdlSndAPI::SndPlay(path, QStringLiteral("S1"), false, 0);
    callSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    const double s = waitFirstSample(start);
    probe.armed = false;
    mdlSndAPI::SndCloseAll();
    if (s < 0) {
      state.SkipWithError("no sound reached the mix");
      break;
    }
    state.SetIterationTime(s);
  }
  state.counters["call_ms"] =
      benchmark::Counter(callSeconds * 1000, benchmark::Counter::kAvgIterations);
  sound::CloseAudio();
}
BENCHMARK_CAPTURE(BM_SndPlayToFirstSample, wav, "wav")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SndPlayToFirstSample, mp3, "mp3")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SndPlayToFirstSample, midi, "midi")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TapeSpeakToFirstSample(benchmark::State& state, bool openJTalk) {
  auto engine = openJTalk ? sound::MakeOpenJTalkEngine() : sound::MakeEspeakEngine();
  if (!engine->available()) {
    state.SkipWithError("engine not installed on this machine");
    return;
  }
  if (!openDevice()) {
    state.SkipWithError("no audio device, not even SDL's dummy");
    return;
  }
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("12tp.csv")));
  f.open(QIODevice::WriteOnly);
  f.write(ApiLib::ToSjis(
      QStringLiteral("次は、図書館・美術館前です。お降りの方はお知らせください。,0,0\r\n")));
  f.close();
  auto shared = std::make_shared<std::unique_ptr<sound::SpeechEngine>>(std::move(engine));
  mdlM_Tape::setVoiceFactory([shared]() -> std::unique_ptr<sound::Voice> {
    std::vector<std::unique_ptr<sound::SpeechEngine>> list;
    list.push_back(std::move(*shared));
    return std::make_unique<sound::EngineVoice>(std::move(list));
  });
  mdlM_Tape::InitVoice();
  mdlM_Tape::LoadTape(dir.path() + QLatin1Char('/'), QStringLiteral("12"));
  // The call itself (decoding or synthesis); the rest is the wait for the device's next
  // buffer, so the total comes in steps of the buffer period.
  double callSeconds = 0;
  for (auto _ : state) {
    probe.seen = false;
    probe.armed = true;
    const auto start = Clock::now();
    mdlM_Tape::TapeSpeak(1);
    callSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    const double s = waitFirstSample(start);
    probe.armed = false;
    mdlM_Tape::TapeStop();
    if (s < 0) {
      state.SkipWithError("no speech reached the mix");
      break;
    }
    state.SetIterationTime(s);
  }
  state.counters["call_ms"] =
      benchmark::Counter(callSeconds * 1000, benchmark::Counter::kAvgIterations);
  mdlM_Tape::Reset();
  mdlM_Tape::setVoiceFactory({});
  sound::CloseAudio();
}
BENCHMARK_CAPTURE(BM_TapeSpeakToFirstSample, espeak_ng, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TapeSpeakToFirstSample, open_jtalk, true)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

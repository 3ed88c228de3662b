// Sound latency and memory: from SndPlay to its return and to the first audible sample (above
// -40 dBFS) of short and long files, beside a short WAV; from TapeSpeak to the first audible
// sample of speech, beside the time the engine takes to synthesise the whole text; and one
// piece of Open JTalk with its program started for it, beside one that was waiting.
#include "settings/SettingsRecord.h"
#include "sound/Mixer.h"
#include "sound/Speech.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "support/ApiLib.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAudible = 328;  // -40 dBFS

// The mixer's output as it leaves for the device: the first audible sample after arming.
struct FirstSample {
  std::atomic<bool> armed{false};
  std::atomic<bool> seen{false};
  std::atomic<int64_t> at{0};
};
FirstSample probe;

void tap(const int16_t* s, int frames, void*) {
  if (!probe.armed.load() || probe.seen.load()) return;
  for (int i = 0; i < frames * sound::kDeviceChannels; ++i) {
    if (std::abs(int(s[i])) > kAudible) {
      probe.at = Clock::now().time_since_epoch().count();
      probe.seen = true;
      return;
    }
  }
}

bool openDevice() {
  // The dummy driver paces buffers like a card does; nothing is heard.
  if (!sound::ReopenAudio(QStringLiteral("dummy"))) return false;
  sound::SetMixTap(tap, nullptr);
  return true;
}

void arm() {
  probe.seen = false;
  probe.armed = true;
}

// Waits (events turning) until the probe sees sound; the seconds from `start`, or negative.
double waitFirstSample(Clock::time_point start, int timeoutMs = 5000) {
  const auto limit = start + std::chrono::milliseconds(timeoutMs);
  while (!probe.seen.load()) {
    if (Clock::now() > limit) return -1;
    QCoreApplication::processEvents();
  }
  probe.armed = false;
  const auto at = Clock::time_point(Clock::duration(probe.at.load()));
  return std::chrono::duration<double>(at - start).count();
}

// Resident memory now and at its peak since the last reset, in kB.
long statusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// ---- the files -----------------------------------------------------------------------------

QByteArray wavHeader(uint32_t rate, uint32_t dataBytes) {
  QByteArray h("RIFF");
  auto u32 = [&](uint32_t v) { char b[4]; qToLittleEndian(v, b); h.append(b, 4); };
  auto u16 = [&](uint16_t v) { char b[2]; qToLittleEndian(v, b); h.append(b, 2); };
  u32(36 + dataBytes);
  h += "WAVEfmt ";
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  h += "data";
  u32(dataBytes);
  return h;
}

bool writeSine(const QString& path, int seconds100, int format) {
  // `seconds100`: length in hundredths of a second; 44.1 kHz mono, the common case.
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = format;
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<short> block(4410);
  const int64_t frames = int64_t(44100) * seconds100 / 100;
  for (int64_t done = 0; done < frames; done += int64_t(block.size())) {
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = short(9000 * std::sin(2 * M_PI * 660 * double(done + int64_t(i)) / 44100));
    sf_write_short(f, block.data(), sf_count_t(std::min<int64_t>(int64_t(block.size()), frames - done)));
  }
  sf_close(f);
  return true;
}

// A MIDI file of one note each half second for `seconds`.
QByteArray longMidi(int seconds) {
  QByteArray track;
  track += QByteArray("\x00\xC0\x00", 3);  // piano
  for (int i = 0; i < seconds * 2; ++i) {
    const char note = char(0x3C + i % 12);
    track += QByteArray("\x00\x90", 2) + note + char(0x60);
    track += QByteArray("\x83\x60\x80", 3) + note + char(0);  // 480 ticks later: off
  }
  track += QByteArray("\x00\xFF\x2F\x00", 4);
  QByteArray m("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
  m += "MTrk";
  char len[4];
  qToBigEndian<uint32_t>(uint32_t(track.size()), len);
  m.append(len, 4);
  return m + track;
}

struct Files {
  QTemporaryDir dir;
  QString shortWav, longWav, longMp3, sampleMidi, longMidiFile, lyingWav;
  bool ok = false;
  Files() {
    shortWav = dir.filePath(QStringLiteral("short.wav"));
    longWav = dir.filePath(QStringLiteral("ten_minutes.wav"));
    longMp3 = dir.filePath(QStringLiteral("ten_minutes.mp3"));
    longMidiFile = dir.filePath(QStringLiteral("five_minutes.mid"));
    lyingWav = dir.filePath(QStringLiteral("one_hertz.wav"));
    sampleMidi = QStringLiteral(K31_SOURCE_DIR "/data/sample/pre_tape.mid");
    ok = writeSine(shortWav, 30, SF_FORMAT_WAV | SF_FORMAT_PCM_16) &&
         writeSine(longWav, 60000, SF_FORMAT_WAV | SF_FORMAT_PCM_16) &&
         writeSine(longMp3, 60000, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    QFile m(longMidiFile);
    ok = ok && m.open(QIODevice::WriteOnly) && m.write(longMidi(300)) > 0;
    m.close();
    // 24 KB of sound under a header that says 1 Hz: 12 000 frames would be 3 hours.
    QFile l(lyingWav);
    ok = ok && l.open(QIODevice::WriteOnly) &&
         l.write(wavHeader(1, 24000) + QByteArray(24000, '\x40')) > 0;
  }
};
Files& files() {
  static Files f;
  return f;
}

// ---- SndPlay -------------------------------------------------------------------------------

void BM_SndPlay(benchmark::State& state, QString Files::*which, bool audible) {
  Files& f = files();
  if (!f.ok) {
    state.SkipWithError("could not write the test files");
    return;
  }
  const QString path = f.*which;
  if (!openDevice()) {
    state.SkipWithError("no audio device, not even SDL's dummy");
    return;
  }
  SoundChannels sounds;
  // Once before measuring: the device's first buffers, the threads' stacks and the SoundFont
  // that loads when the device opens are no part of a sound's cost.
  sounds.SndPlay(f.shortWav, QStringLiteral("S1"), false, 0);
  sounds.SndPlay(path, QStringLiteral("S2"), false, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sounds.SndCloseAll();
  double callSeconds = 0, buffers = 0;
  long growth = 0;
  for (auto _ : state) {
    sounds.SndCloseAll();
    resetPeak();
    const long before = statusKb("VmRSS:");
    arm();
    const auto start = Clock::now();
    sounds.SndPlay(path, QStringLiteral("S1"), false, 0);
    callSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    double s = 0;
    if (audible) {
      s = waitFirstSample(start);
      if (s < 0) {
        state.SkipWithError("no sound reached the mix");
        break;
      }
      // Let it play on a little, as decoding goes on meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
      s = std::chrono::duration<double>(Clock::now() - start).count();
    }
    growth = std::max(growth, statusKb("VmHWM:") - before);
    probe.armed = false;
    state.SetIterationTime(s);
    buffers += s * sound::kDeviceRate / sound::kBufferFrames;
  }
  sounds.SndCloseAll();
  state.counters["call_ms"] = benchmark::Counter(callSeconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["buffers"] = benchmark::Counter(buffers, benchmark::Counter::kAvgIterations);
  state.counters["peak_rss_growth_kB"] = double(growth);
  sound::SetMixTap(nullptr, nullptr);
  sound::CloseAudio();
}
BENCHMARK_CAPTURE(BM_SndPlay, short_wav_reference, &Files::shortWav, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_SndPlay, sample_midi, &Files::sampleMidi, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_SndPlay, midi_5_minutes, &Files::longMidiFile, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_SndPlay, wav_10_minutes, &Files::longWav, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_SndPlay, mp3_10_minutes, &Files::longMp3, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// Refused (no card plays 1 Hz): the call only, and what it costs.
BENCHMARK_CAPTURE(BM_SndPlay, wav_header_claims_1_hz, &Files::lyingWav, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- speech --------------------------------------------------------------------------------

const QString kOneClause = QStringLiteral("お降りの方はお知らせください。");
const QString kTwoSentences =
    QStringLiteral("次は、図書館・美術館前です。お降りの方はお知らせください。");

std::unique_ptr<sound::SpeechEngine> engineFor(bool openJTalk) {
  return openJTalk ? sound::MakeOpenJTalkEngine() : sound::MakeEspeakEngine();
}

// The whole text synthesised at once, as before the speech was cut into pieces: for Open
// JTalk a program started for it, for the fallback one call.
double wholeSynthesisSeconds(sound::SpeechEngine& engine, bool openJTalk, const QString& text) {
  const auto start = Clock::now();
  if (openJTalk) {
    const sound::OpenJTalkSetup s = sound::OpenJTalkSetup::Detect();
    QProcess p;
    p.start(s.program, {QStringLiteral("-x"), s.dictionary, QStringLiteral("-m"), s.voices.first(),
                        QStringLiteral("-ow"), QStringLiteral("/dev/stdout")});
    p.write(text.toUtf8() + '\n');
    p.closeWriteChannel();
    p.waitForFinished(10000);
    (void)p.readAllStandardOutput();
  } else {
    std::atomic<bool> cancel{false};
    sound::Pcm pcm;
    engine.Synthesise(text, {}, cancel, pcm);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// `idleClosed`: the device closed before each announcement, as it is once the board has been
// quiet for a while between two stops; otherwise it is open, mixing silence.
void BM_TapeSpeak(benchmark::State& state, bool openJTalk, const QString* text, bool idleClosed) {
  // The voice's own settings file of this user is no part of the measurement.
  QStandardPaths::setTestModeEnabled(true);
  auto engine = engineFor(openJTalk);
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
  f.write(ApiLib::ToSjis(QStringLiteral("\"%1\",0,0\r\n").arg(*text)));
  f.close();
  sound::SpeechEngine* raw = engine.get();
  auto shared = std::make_shared<std::unique_ptr<sound::SpeechEngine>>(engineFor(openJTalk));
  SoundChannels sounds;
  const SoundInfo soundSettings = SettingsRecord::DesignDefaults().sound;
  Tape tape(sounds, soundSettings);
  tape.setVoiceFactory([shared]() -> std::unique_ptr<sound::Voice> {
    std::vector<std::unique_ptr<sound::SpeechEngine>> list;
    list.push_back(std::move(*shared));
    return std::make_unique<sound::EngineVoice>(std::move(list));
  });
  tape.InitVoice();
  tape.LoadTape(dir.path() + QLatin1Char('/'), QStringLiteral("12"));
  const QString firstPiece = sound::SplitSpeech(*text).value(0);
  double whole = 0, first = 0, callSeconds = 0, heard = 0;
  for (auto _ : state) {
    whole += wholeSynthesisSeconds(*raw, openJTalk, *text);
    first += wholeSynthesisSeconds(*raw, openJTalk, firstPiece);
    // The next announcement's program has had its time to start, as between two stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (idleClosed) {
      // As the idle watcher leaves it: the next sound opens the device on the dummy driver.
      sound::CloseAudio();
      qputenv("SDL_AUDIODRIVER", "dummy");
    }
    arm();
    const auto start = Clock::now();
    tape.TapeSpeak(1);
    callSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    const double s = waitFirstSample(start);
    tape.TapeStop();
    if (s < 0) {
      state.SkipWithError("no speech reached the mix");
      break;
    }
    state.SetIterationTime(s);
    heard += s;
  }
  // The goal is a ratio of two figures taken in the same run: first audible over whole synthesis.
  state.counters["first_audible_over_whole"] = whole > 0 ? heard / whole : 0;
  state.counters["call_ms"] = benchmark::Counter(callSeconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["whole_synthesis_ms"] = benchmark::Counter(whole * 1000, benchmark::Counter::kAvgIterations);
  state.counters["first_piece_synthesis_ms"] =
      benchmark::Counter(first * 1000, benchmark::Counter::kAvgIterations);
  tape.ReleaseVoice();
  sound::SetMixTap(nullptr, nullptr);
  sound::CloseAudio();
}
BENCHMARK_CAPTURE(BM_TapeSpeak, espeak_ng_one_clause, false, &kOneClause, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_TapeSpeak, espeak_ng_two_sentences, false, &kTwoSentences, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_TapeSpeak, espeak_ng_one_clause_device_idle_closed, false, &kOneClause, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_TapeSpeak, espeak_ng_two_sentences_device_idle_closed, false, &kTwoSentences, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_TapeSpeak, open_jtalk_one_clause, true, &kOneClause, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_TapeSpeak, open_jtalk_two_sentences, true, &kTwoSentences, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One short piece through the engine: with a program that was waiting (the engine keeps one
// ready) and with one started for it (settings that differ each time, so none is ready).
void BM_OpenJTalkPiece(benchmark::State& state, bool waiting) {
  auto engine = sound::MakeOpenJTalkEngine();
  if (!engine->available()) {
    state.SkipWithError("Open JTalk's voice is not installed on this machine");
    return;
  }
  sound::VoiceSettings s, ready;
  if (!waiting) ready.speed = 150;
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    state.PauseTiming();
    engine->Prepare(ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state.ResumeTiming();
    sound::Pcm pcm;
    benchmark::DoNotOptimize(engine->Synthesise(QStringLiteral("次は、"), s, cancel, pcm));
  }
}
BENCHMARK_CAPTURE(BM_OpenJTalkPiece, program_started_for_it, false)
    ->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_OpenJTalkPiece, program_waiting, true)
    ->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// EspeakEngine: MeCab's readings spoken by espeak-ng, on the speaker's thread. espeak-ng hands
// its PCM over in stretches of kChunkMs as it makes them, and each goes on at once: a clause is
// heard before its synthesis ends.
#include "sound/JapaneseReading.h"
#include "sound/Speech.h"

#include "sound/SoundLibraries.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace sound {

namespace {

// espeak-ng may be initialised once a process: a second initialise hangs.
struct Espeak {
  const EspeakLibrary* lib = nullptr;  // opened at the first use
  int rate = 0;  // 0: not usable
  QString voice;  // the voice set now
  Pcm* out = nullptr;
  const SpeechEngine::PcmSink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  std::mutex lock;
};

int collect(short* wav, int count, espeak_EVENT* events);

// The stretch espeak-ng fills before it calls back: short, so the first words go on early,
// and long enough that a stretch is not mostly the call's own cost.
constexpr int kChunkMs = 40;

// Whether espeak() has run: until then nothing of espeak-ng or MeCab is loaded.
std::atomic<bool> opened{false};

Espeak& espeak() {
  static Espeak e;
  static std::once_flag once;
  std::call_once(once, [] {
    opened = true;
    const EspeakLibrary* lib = EspeakNg();
    if (!lib) return;
    const int rate = lib->espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kChunkMs, nullptr,
                                            espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return;
    lib->espeak_SetSynthCallback(collect);
    if (lib->espeak_SetVoiceByName("ja") != EE_OK) return;
    e.lib = lib;
    e.rate = rate;
    e.voice = QStringLiteral("ja");
  });
  return e;
}

int collect(short* wav, int count, espeak_EVENT*) {
  Espeak& e = espeak();
  // espeak_Cancel does nothing while synthesising to a callback; returning 1 ends it.
  if (e.cancel && e.cancel->load()) return 1;
  if (!wav || count <= 0 || !e.out) return 0;
  const size_t from = e.out->samples.size();
  e.out->samples.insert(e.out->samples.end(), wav, wav + count);
  if (e.sink && *e.sink) (*e.sink)(*e.out, e.out->samples.data() + from, size_t(count));
  return 0;  // go on
}

// espeak-ng's phoneme data, where Debian and a local build put it (or where the user says).
bool dataInstalled() {
  QStringList dirs = {QStringLiteral("/usr/lib/x86_64-linux-gnu/espeak-ng-data"),
                      QStringLiteral("/usr/lib/espeak-ng-data"), QStringLiteral("/usr/share/espeak-ng-data"),
                      QStringLiteral("/usr/local/share/espeak-ng-data")};
  const QString own = qEnvironmentVariable("ESPEAK_DATA_PATH");
  if (!own.isEmpty()) dirs.prepend(own + QStringLiteral("/espeak-ng-data"));
  for (const QString& d : dirs)
    if (QFileInfo(d + QStringLiteral("/phontab")).isFile()) return true;
  return false;
}

const QStringList& voiceNames() {
  static const QStringList names = {QStringLiteral("ja"), QStringLiteral("ja+f2"),
                                    QStringLiteral("ja+f4"), QStringLiteral("ja+m3")};
  return names;
}

// espeak-ng's own pauses in a Japanese text, by speed (its rate is 175 words a minute at 100).
const std::vector<PauseRow>& pauses() {
  static const std::vector<PauseRow> rows = {
      {50, 480, 830}, {75, 280, 470}, {100, 185, 300}, {150, 90, 125}, {200, 40, 55}};
  return rows;
}

class EspeakEngine : public SpeechEngine {
public:
  QString id() const override { return QStringLiteral("espeak-ng"); }
  QString displayName() const override { return QStringLiteral("MeCab + eSpeak NG"); }
  // Asked at start, for the tape frame: until the engine first speaks, what is installed
  // answers, so that espeak-ng and MeCab are opened at the first announcement and not at start.
  // An engine that then cannot start says so by failing that announcement, and from then on here.
  bool available() const override {
    if (!opened) return ReadingInstalled() && dataInstalled();
    return ReadingAvailable() && espeak().rate > 0;
  }
  QStringList voices() const override { return voiceNames(); }
  // Opens espeak-ng and MeCab and loads their data (on the speaker's thread, a while after the
  // board started), so the first announcement does not wait for them.
  void Prepare(const VoiceSettings&) override {
    if (ReadingAvailable()) espeak();
  }
  int PauseMs(bool sentenceEnd, int speed) const override {
    return PauseFromTable(pauses(), speed, sentenceEnd);
  }

  bool Synthesise(const QString& piece, const VoiceSettings& s, const std::atomic<bool>& cancel,
                  Pcm& out) override {
    return SynthesiseStreaming(piece, s, cancel, out, PcmSink());
  }

  bool SynthesiseStreaming(const QString& piece, const VoiceSettings& s,
                           const std::atomic<bool>& cancel, Pcm& out, const PcmSink& sink) override {
    const QString reading = JapaneseReading(piece);
    if (reading.trimmed().isEmpty()) return false;
    Espeak& e = espeak();
    if (e.rate <= 0) return false;
    std::lock_guard<std::mutex> guard(e.lock);
    const QString voice = voiceNames().contains(s.voice) ? s.voice : voiceNames().first();
    // Loading a voice reads its files: only when it changes, not before every piece.
    if (voice != e.voice && e.lib->espeak_SetVoiceByName(voice.toUtf8().constData()) == EE_OK)
      e.voice = voice;
    e.lib->espeak_SetParameter(espeakRATE, std::clamp(175 * s.speed / 100, 80, 450), 0);
    e.lib->espeak_SetParameter(espeakPITCH, std::clamp(s.pitch, 0, 100), 0);
    e.lib->espeak_SetParameter(espeakVOLUME, 100, 0);  // loudness is the mixer channel's
    const QByteArray utf8 = reading.toUtf8();
    out.samples.clear();
    out.rate = e.rate;
    out.channels = 1;
    e.out = &out;
    e.sink = &sink;
    e.cancel = &cancel;
    e.lib->espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                        espeakCHARS_UTF8, nullptr, nullptr);
    e.lib->espeak_Synchronize();
    e.out = nullptr;
    e.sink = nullptr;
    e.cancel = nullptr;
    return !cancel && !out.samples.empty();
  }
};

}  // namespace

std::unique_ptr<SpeechEngine> MakeEspeakEngine() { return std::make_unique<EspeakEngine>(); }

}  // namespace sound

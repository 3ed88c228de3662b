// EspeakEngine: MeCab's readings spoken by espeak-ng. The whole text is synthesised to PCM at
// once (far faster than real time) and played on the speech channel.
#include "sound/JapaneseReading.h"
#include "sound/Mixer.h"
#include "sound/Speech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace sound {

namespace {

// espeak-ng may be initialised once a process: a second initialise hangs.
struct Espeak {
  int rate = 0;  // 0: not usable
  std::vector<int16_t>* sink = nullptr;
  std::mutex lock;
};

int collect(short* wav, int count, espeak_EVENT* events);

Espeak& espeak() {
  static Espeak e;
  static std::once_flag once;
  std::call_once(once, [] {
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr,
                                       espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return;
    espeak_SetSynthCallback(collect);
    if (espeak_SetVoiceByName("ja") != EE_OK) return;
    e.rate = rate;
  });
  return e;
}

int collect(short* wav, int count, espeak_EVENT*) {
  Espeak& e = espeak();
  if (wav && count > 0 && e.sink) e.sink->insert(e.sink->end(), wav, wav + count);
  return 0;  // go on
}

const QStringList& voiceNames() {
  static const QStringList names = {QStringLiteral("ja"), QStringLiteral("ja+f2"),
                                    QStringLiteral("ja+f4"), QStringLiteral("ja+m3")};
  return names;
}

class EspeakEngine : public SpeechEngine {
public:
  QString id() const override { return QStringLiteral("espeak-ng"); }
  QString displayName() const override { return QStringLiteral("MeCab + eSpeak NG"); }
  bool available() const override { return ReadingAvailable() && espeak().rate > 0; }
  QStringList voices() const override { return voiceNames(); }

  void Speak(const QString& text, const VoiceSettings& s) override {
    Stop();
    failed_ = false;
    const QString reading = JapaneseReading(text);
    if (reading.trimmed().isEmpty()) {
      failed_ = !text.trimmed().isEmpty();
      return;
    }
    std::vector<int16_t> pcm = synthesise(reading, s);
    if (pcm.empty()) {
      failed_ = true;
      return;
    }
    clip_ = Clip::fromPcm(pcm.data(), int64_t(pcm.size()), espeak().rate, 1);
    SetChannelVolume(kSpeechChannel, std::clamp(s.volume, 0, 100) * kSpeechFullVolume / 100);
    if (!clip_ || !PlayClip(kSpeechChannel, clip_)) failed_ = true;
  }

  void Stop() override {
    Halt(kSpeechChannel);
    clip_.reset();
  }

  int32_t Status() const override {
    if (failed_) return kSpeechFailed;
    return clip_ && Playing(kSpeechChannel) ? kSpeechSpeaking : kSpeechIdle;
  }

  int utteranceMs() const override { return clip_ ? clip_->lengthMs() : 0; }

private:
  static std::vector<int16_t> synthesise(const QString& reading, const VoiceSettings& s) {
    Espeak& e = espeak();
    std::vector<int16_t> pcm;
    if (e.rate <= 0) return pcm;
    std::lock_guard<std::mutex> guard(e.lock);
    const QString voice = voiceNames().contains(s.voice) ? s.voice : voiceNames().first();
    espeak_SetVoiceByName(voice.toUtf8().constData());
    espeak_SetParameter(espeakRATE, std::clamp(175 * s.speed / 100, 80, 450), 0);
    espeak_SetParameter(espeakPITCH, std::clamp(s.pitch, 0, 100), 0);
    espeak_SetParameter(espeakVOLUME, 100, 0);  // loudness is the mixer channel's
    const QByteArray utf8 = reading.toUtf8();
    e.sink = &pcm;
    espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                 espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    e.sink = nullptr;
    return pcm;
  }

  ClipPtr clip_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<SpeechEngine> MakeEspeakEngine() { return std::make_unique<EspeakEngine>(); }

}  // namespace sound

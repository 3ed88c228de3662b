// mdlM_Tape: the tape's position, data and frame state, the pre-announcement sounds and the
// link to the console's stepping.
#include "sound/mdlM_Tape.h"

#include "settings/SettingsRecord.h"
#include "sound/mdlSndAPI.h"
#include "support/KVP4Res.h"


namespace mdlM_Tape {

namespace {

struct State {
  QList<sound::TapeEntry> data;
  int32_t pos = 0;
  bool voiceAvailable = false;
  std::unique_ptr<sound::Voice> voice;
  FrameState frame;
  std::function<void()> frameListener;
  std::function<void(int)> stepHandler;
  std::function<std::unique_ptr<sound::Voice>()> voiceFactory;
  OptionsStore* voiceStore = nullptr;
};

// Never destroyed: a voice must not be torn down after the application and the mixer are
// gone; the console releases it at quit.
State& st() {
  static State* s = new State;
  return *s;
}

const QString kAvailable = QStringLiteral("音合使用可");
const QString kUnavailable = QStringLiteral("音合使用不可");

// The platform this board was made for had one system without the speech component.
bool speechlessSystem() { return KVP4Res::GetOsInfo() == QLatin1String("Windows Vista"); }

void notify() {
  if (st().frameListener) st().frameListener();
}

void setFrame(bool enabled, const QString* caption = nullptr) {
  st().frame.enabled = enabled;
  if (caption) st().frame.caption = *caption;
  notify();
}

// The pre-announcement sound: synchronous mode makes the speech wait for the chime.
void preSound(const QString& path, const char* channel) {
  const bool sync = OptionSet(Live().sound.PreTapeSoundSync);
  mdlSndAPI::SndPlay(path, QString::fromLatin1(channel), sync, 0);
}

const QString& flagSound(int16_t flag) {
  static const QString none;
  const SoundInfo& s = Live().sound;
  switch (flag) {
  case 1: return s.PreTapeSound1;
  case 2: return s.PreTapeSound2;
  case 3: return s.PreTapeSound3;
  default: return none;
  }
}

void step(int direction) {
  if (st().stepHandler) st().stepHandler(direction);
}

}  // namespace

void InitVoice() {
  State& s = st();
  s.voice.reset();
  s.voiceAvailable = false;
  if (speechlessSystem()) {
    setFrame(false, &kUnavailable);
    return;
  }
  s.voice = s.voiceFactory ? s.voiceFactory() : sound::CreateVoice(s.voiceStore);
  s.voiceAvailable = s.voice != nullptr;
  setFrame(s.voiceAvailable, s.voiceAvailable ? &kAvailable : &kUnavailable);
}

void ReleaseVoice() {
  State& s = st();
  if (s.voice) s.voice->Stop();
  s.voice.reset();
}

bool VoiceAvailable() { return st().voiceAvailable; }

void LoadTape(const QString& folder, const QString& routeFileName) {
  if (speechlessSystem()) return;
  State& s = st();
  const sound::TapeFileResult r = sound::ReadTapeFile(sound::FindTapeFile(folder, routeFileName));
  if (!r.ok) {
    // Never keep the previous route's announcements for this one: the tape is empty and its
    // buttons stay off until a route loads a file.
    s.data.clear();
    s.pos = 0;
    s.frame.buttonsEnabled = false;
    setFrame(false);
    return;
  }
  s.data = r.entries;
  s.pos = 0;
  if (s.voiceAvailable) {
    s.frame.buttonsEnabled = true;
    setFrame(true);
  } else {
    notify();
  }
}

void TapeNext() {
  State& s = st();
  s.pos += 1;
  if (s.pos > TapeCount()) {
    s.pos = TapeCount();
    return;
  }
  const SoundInfo& snd = Live().sound;
  if (OptionSet(snd.PreTapeSoundAlways)) {
    preSound(snd.PreTapeSound, "S3");
  } else {
    const int16_t flag = TapeSoundFlag(s.pos);
    if (flag >= 1 && flag <= 3) preSound(flagSound(flag), "S3");
  }
  TapeSpeak(s.pos);
}

void TapeBack() {
  State& s = st();
  s.pos -= 1;
  if (s.pos < 1) {
    s.pos = 1;
    return;
  }
  // Stepping back takes the sound by flag, always, on the step sounds' channel.
  const int16_t flag = TapeSoundFlag(s.pos);
  if (flag >= 1 && flag <= 3) preSound(flagSound(flag), "S2");
  TapeSpeak(s.pos);
}

void TapeSpeak(int32_t pos) {
  State& s = st();
  if (!s.voice || pos < 1 || pos > TapeCount()) return;
  s.voice->Stop();
  s.voice->Speak(s.data[pos - 1].Text);
  if (s.voice->Status() == sound::kSpeechFailed) s.voice->Stop();
}

void TapeStop() {
  if (st().voice) st().voice->Stop();
}

void TapeAdjust(QWidget* owner) {
  if (st().voice) st().voice->ShowAdjust(owner, QStringLiteral("音声の調節"));
}

int16_t TapeLinkFlag(int32_t pos) {
  if (pos < 1 || pos > TapeCount()) return 0;
  return st().data[pos - 1].LinkFlag;
}

int16_t TapeSoundFlag(int32_t pos) {
  if (pos < 1 || pos > TapeCount()) return 0;
  return st().data[pos - 1].SoundFlag;
}

int32_t TapeCount() { return int32_t(st().data.size()); }
int32_t TapePos() { return st().pos; }
const QList<sound::TapeEntry>& TapeData() { return st().data; }

const FrameState& Frame() { return st().frame; }

void SetFrameEnabled(bool on) { setFrame(on && st().voiceAvailable); }

void setFrameListener(std::function<void()> listener) { st().frameListener = std::move(listener); }

void cmdTapeNext_Click() {
  try {
    TapeNext();
    // Read after the step: at the last entry the position stays, and so does its link.
    if (TapeLinkFlag(TapePos()) == 1) step(1);
  } catch (...) {
  }
}

void cmdTapeBack_Click() {
  try {
    TapeBack();
    if (TapeLinkFlag(TapePos()) == 1) step(0);
  } catch (...) {
  }
}

void setStepHandler(std::function<void(int)> handler) { st().stepHandler = std::move(handler); }

void setVoiceFactory(std::function<std::unique_ptr<sound::Voice>()> factory) {
  st().voiceFactory = std::move(factory);
}

sound::Voice* Voice() { return st().voice.get(); }

void setVoiceStore(OptionsStore* store) { st().voiceStore = store; }

void Reset() {
  State& s = st();
  if (s.voice) s.voice->Stop();
  s.voice.reset();
  s.voiceAvailable = false;
  s.data.clear();
  s.pos = 0;
  s.frame = FrameState();
  notify();
}

}  // namespace mdlM_Tape

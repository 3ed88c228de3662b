// mdlM_Tape: the tape's position, data and frame state, the pre-announcement sounds and the
// link to the console's stepping.
#include "sound/mdlM_Tape.h"

#include "settings/SettingsRecord.h"
#include "sound/Mixer.h"
#include "sound/mdlSndAPI.h"
#include "support/KVP4Res.h"

namespace {

const QString kAvailable = QStringLiteral("音合使用可");
const QString kUnavailable = QStringLiteral("音合使用不可");

// The platform this board was made for had one system without the speech component.
bool speechlessSystem() { return KVP4Res::GetOsInfo() == QLatin1String("Windows Vista"); }

const QString& flagSound(const SoundInfo& s, int16_t flag) {
  static const QString none;
  switch (flag) {
  case 1: return s.PreTapeSound1;
  case 2: return s.PreTapeSound2;
  case 3: return s.PreTapeSound3;
  default: return none;
  }
}

}  // namespace

Tape::Tape(SoundChannels& sounds, const SoundInfo& settings, QObject* parent)
    : QObject(parent), sounds_(sounds), settings_(settings) {}

Tape::~Tape() { ReleaseVoice(); }

void Tape::setFrame(bool enabled, const QString* caption) {
  frame_.enabled = enabled;
  if (caption) frame_.caption = *caption;
  emit frameChanged();
}

void Tape::setPos(int32_t pos) {
  const bool moved = pos != pos_;
  pos_ = pos;
  if (moved) emit positionChanged(pos_);
}

// The pre-announcement sound: synchronous mode makes the speech wait for the chime.
// Returns false when "■" was pressed while it played: the announcement is not spoken.
bool Tape::preSound(const QString& path, const char* channel) {
  const bool sync = OptionSet(settings_.PreTapeSoundSync);
  const uint64_t stops = stops_;
  preChannel_ = QString::fromLatin1(channel);
  prePath_ = path;
  sounds_.SndPlay(path, preChannel_, sync, 0);
  return stops == stops_;
}

void Tape::InitVoice() {
  applyChimeLevel();
  voice_.reset();
  voiceAvailable_ = false;
  if (speechlessSystem()) {
    setFrame(false, &kUnavailable);
    return;
  }
  voice_ = voiceFactory_ ? voiceFactory_() : sound::CreateVoice(voiceStore_);
  voiceAvailable_ = voice_ != nullptr;
  setFrame(voiceAvailable_, voiceAvailable_ ? &kAvailable : &kUnavailable);
}

void Tape::ReleaseVoice() {
  if (voice_) voice_->Stop();
  voice_.reset();
}

void Tape::LoadTape(const QString& folder, const QString& routeFileName) {
  if (speechlessSystem()) return;
  const QString file = sound::FindTapeFile(folder, routeFileName);
  const sound::TapeFileResult r = sound::ReadTapeFile(file);
  // A route without announcements is no fault; a file that is there but does not read is.
  loadProblems_ = file.isEmpty() ? Problems() : r.problems;
  if (!r.ok) {
    // Never keep the previous route's announcements for this one: the tape is empty and its
    // buttons stay off until a route loads a file.
    data_.clear();
    setPos(0);
    emit dataChanged();
    frame_.buttonsEnabled = false;
    setFrame(false);
    return;
  }
  data_ = r.entries;
  setPos(0);
  emit dataChanged();
  if (voiceAvailable_) {
    frame_.buttonsEnabled = true;
    setFrame(true);
  } else {
    emit frameChanged();
  }
}

void Tape::TapeNext() {
  if (pos_ + 1 > TapeCount()) {
    setPos(TapeCount());
    return;
  }
  setPos(pos_ + 1);
  const SoundInfo& snd = settings_;
  QString chime;
  if (OptionSet(snd.PreTapeSoundAlways)) {
    chime = snd.PreTapeSound;
  } else {
    const int16_t flag = TapeSoundFlag(pos_);
    if (flag >= 1 && flag <= 3) chime = flagSound(snd, flag);
  }
  announce(chime, "S3");
}

// The chime, then the entry's text. The speech is made while a synchronous chime plays, so it
// follows the chime at once.
void Tape::announce(const QString& chime, const char* channel) {
  const bool waits = !chime.isEmpty() && OptionSet(settings_.PreTapeSoundSync);
  if (waits && voice_ && pos_ >= 1 && pos_ <= TapeCount()) {
    voice_->Stop();
    voice_->Cue(data_[pos_ - 1].Text);
    if (!preSound(chime, channel)) return;
    voice_->Start();
    if (voice_->Status() == sound::kSpeechFailed) voice_->Stop();
    checkDevice();
    return;
  }
  if (!chime.isEmpty() && !preSound(chime, channel)) return;
  TapeSpeak(pos_);
}

void Tape::TapeBack() {
  if (pos_ - 1 < 1) {
    setPos(1);
    return;
  }
  setPos(pos_ - 1);
  // Stepping back takes the sound by flag, always, on the step sounds' channel.
  const int16_t flag = TapeSoundFlag(pos_);
  announce(flag >= 1 && flag <= 3 ? flagSound(settings_, flag) : QString(), "S2");
}

void Tape::TapeSpeak(int32_t pos) {
  if (!voice_ || pos < 1 || pos > TapeCount()) return;
  voice_->Stop();
  voice_->Speak(data_[pos - 1].Text);
  if (voice_->Status() == sound::kSpeechFailed) voice_->Stop();
  checkDevice();
}

bool Tape::Speaking() const { return voice_ && voice_->Status() == sound::kSpeechSpeaking; }

void Tape::checkDevice() {
  const bool missing = sound::NoAudioDevice();
  if (missing == frame_.noAudioDevice) return;
  frame_.noAudioDevice = missing;
  emit frameChanged();
}

// "■" stops the announcement and the chime before it, whether the speech waits for the chime
// or they sound together; a step sound that happens to play on the same channel goes on.
void Tape::TapeStop() {
  ++stops_;
  if (voice_) voice_->Stop();
  if (!preChannel_.isEmpty() && sounds_.OpenPath(preChannel_) == prePath_ && !prePath_.isEmpty())
    sounds_.SndClose(preChannel_);
  preChannel_.clear();
}

// The chimes' level is kept with the voice's settings.
void Tape::applyChimeLevel() {
  const sound::VoiceSettings v =
      voiceStore_ ? sound::VoiceSettings::From(*voiceStore_) : sound::VoiceSettings::Load();
  sounds_.SetChimeVolume(v.chimeVolume);
}

void Tape::TapeAdjust(QWidget* owner) {
  if (voice_) voice_->ShowAdjust(owner, QStringLiteral("音声の調節"));
  applyChimeLevel();
}

int16_t Tape::TapeLinkFlag(int32_t pos) const {
  if (pos < 1 || pos > TapeCount()) return 0;
  return data_[pos - 1].LinkFlag;
}

int16_t Tape::TapeSoundFlag(int32_t pos) const {
  if (pos < 1 || pos > TapeCount()) return 0;
  return data_[pos - 1].SoundFlag;
}

void Tape::SetFrameEnabled(bool on) { setFrame(on && voiceAvailable_); }

void Tape::cmdTapeNext_Click() {
  try {
    TapeNext();
    // Read after the step: at the last entry the position stays, and so does its link.
    if (TapeLinkFlag(TapePos()) == 1) emit stepRequested(1);
  } catch (...) {
  }
}

void Tape::cmdTapeBack_Click() {
  try {
    TapeBack();
    if (TapeLinkFlag(TapePos()) == 1) emit stepRequested(0);
  } catch (...) {
  }
}

void Tape::setVoiceFactory(std::function<std::unique_ptr<sound::Voice>()> factory) {
  voiceFactory_ = std::move(factory);
}

// mdlM_Tape: the tape's position, data and frame state, the pre-announcement sounds and the
// link to the console's stepping.
#include "sound/mdlM_Tape.h"

#include "settings/SettingsRecord.h"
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
void Tape::preSound(const QString& path, const char* channel) {
  const bool sync = OptionSet(settings_.PreTapeSoundSync);
  sounds_.SndPlay(path, QString::fromLatin1(channel), sync, 0);
}

void Tape::InitVoice() {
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
  const sound::TapeFileResult r = sound::ReadTapeFile(sound::FindTapeFile(folder, routeFileName));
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
  if (OptionSet(snd.PreTapeSoundAlways)) {
    preSound(snd.PreTapeSound, "S3");
  } else {
    const int16_t flag = TapeSoundFlag(pos_);
    if (flag >= 1 && flag <= 3) preSound(flagSound(snd, flag), "S3");
  }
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
  if (flag >= 1 && flag <= 3) preSound(flagSound(settings_, flag), "S2");
  TapeSpeak(pos_);
}

void Tape::TapeSpeak(int32_t pos) {
  if (!voice_ || pos < 1 || pos > TapeCount()) return;
  voice_->Stop();
  voice_->Speak(data_[pos - 1].Text);
  if (voice_->Status() == sound::kSpeechFailed) voice_->Stop();
}

bool Tape::Speaking() const { return voice_ && voice_->Status() == sound::kSpeechSpeaking; }

void Tape::TapeStop() {
  if (voice_) voice_->Stop();
}

void Tape::TapeAdjust(QWidget* owner) {
  if (voice_) voice_->ShowAdjust(owner, QStringLiteral("音声の調節"));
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

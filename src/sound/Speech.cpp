// Speech: the voice settings file, the voice over the chosen engine, and its adjustment.
#include "sound/Speech.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace sound {

namespace {

// A handful of keys; anything far larger is not our file.
constexpr qint64 kMaxVoiceFileBytes = 64 * 1024;

// QSettings reads whatever is at the path: a FIFO there would block the start for good, and a
// device would be read without end. Only a regular file of a sensible size is read or written.
bool usableFile(const QString& path, bool forWriting) {
  const QFileInfo f(path);
  if (!f.exists()) return forWriting && !f.isSymLink();
  return f.isFile() && f.size() <= kMaxVoiceFileBytes;
}

}  // namespace

QString VoiceSettings::FilePath() {
  // Beside the settings file's fallback place: the settings file has no room for the voice.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/K31/voice.ini");
}

VoiceSettings VoiceSettings::Load() {
  VoiceSettings v;
  if (!usableFile(FilePath(), false)) return v;
  QSettings f(FilePath(), QSettings::IniFormat);
  v.engine = f.value(QStringLiteral("voice/engine")).toString();
  v.voice = f.value(QStringLiteral("voice/voice")).toString();
  v.speed = std::clamp(f.value(QStringLiteral("voice/speed"), v.speed).toInt(), 50, 200);
  v.pitch = std::clamp(f.value(QStringLiteral("voice/pitch"), v.pitch).toInt(), 0, 100);
  v.volume = std::clamp(f.value(QStringLiteral("voice/volume"), v.volume).toInt(), 0, 100);
  v.chimeVolume =
      std::clamp(f.value(QStringLiteral("sound/chimes"), v.chimeVolume).toInt(), 0, 100);
  return v;
}

void VoiceSettings::Save() const {
  QDir().mkpath(QFileInfo(FilePath()).absolutePath());
  // Something that is not our file stays as it is; the choices then last until quitting.
  if (!usableFile(FilePath(), true)) return;
  QSettings f(FilePath(), QSettings::IniFormat);
  f.setValue(QStringLiteral("voice/engine"), engine);
  f.setValue(QStringLiteral("voice/voice"), voice);
  f.setValue(QStringLiteral("voice/speed"), speed);
  f.setValue(QStringLiteral("voice/pitch"), pitch);
  f.setValue(QStringLiteral("voice/volume"), volume);
  f.setValue(QStringLiteral("sound/chimes"), chimeVolume);
  f.sync();
}

// ---- EngineVoice -----------------------------------------------------------------------

EngineVoice::EngineVoice(std::vector<std::unique_ptr<SpeechEngine>> engines)
    : engines_(std::move(engines)),
      settings_(VoiceSettings::Load()),
      speaker_(std::make_unique<Speaker>()) {
  if (SpeechEngine* e = current()) speaker_->Prepare(e, settings_);
}

EngineVoice::~EngineVoice() { speaker_.reset(); }

SpeechEngine* EngineVoice::current() const {
  for (const auto& e : engines_)
    if (e->id() == settings_.engine && e->available()) return e.get();
  for (const auto& e : engines_)
    if (e->available()) return e.get();
  return nullptr;
}

void EngineVoice::setSettings(const VoiceSettings& s) {
  speaker_->Stop();
  settings_ = s;
  if (SpeechEngine* e = current()) speaker_->Prepare(e, settings_);
}

void EngineVoice::Speak(const QString& text) {
  if (SpeechEngine* e = current()) speaker_->Speak(e, text.left(kMaxChars), settings_);
}

void EngineVoice::Cue(const QString& text) {
  if (SpeechEngine* e = current()) speaker_->Speak(e, text.left(kMaxChars), settings_, true);
}

void EngineVoice::Start() { speaker_->Start(); }

void EngineVoice::Stop() {
  cued_.clear();
  speaker_->Stop();
}

int32_t EngineVoice::Status() { return current() ? speaker_->Status() : kSpeechFailed; }

namespace {
AdjustRunner& overrideRunner() {
  static AdjustRunner r;
  return r;
}
AdjustRunner& realRunner() {
  static AdjustRunner r;
  return r;
}
const AdjustRunner& adjustRunner() { return overrideRunner() ? overrideRunner() : realRunner(); }
}  // namespace

void setAdjustRunner(AdjustRunner runner) { overrideRunner() = std::move(runner); }
void setRealAdjustRunner(AdjustRunner runner) { realRunner() = std::move(runner); }

void EngineVoice::ShowAdjust(QWidget* owner, const QString& title) {
  std::vector<const SpeechEngine*> list;
  for (const auto& e : engines_) list.push_back(e.get());
  VoiceSettings edited = settings_;
  if (SpeechEngine* e = current()) edited.engine = e->id();
  // The dialog is the user-interface library's (VoiceDialog::Run); without one nothing opens.
  const bool accepted = adjustRunner() && adjustRunner()(owner, title, list, edited);
  if (!accepted) return;
  setSettings(edited);
  settings_.Save();
}

std::unique_ptr<Voice> CreateVoice() {
  std::vector<std::unique_ptr<SpeechEngine>> engines;
  engines.push_back(MakeOpenJTalkEngine());
  engines.push_back(MakeEspeakEngine());
  const bool any = std::any_of(engines.begin(), engines.end(),
                               [](const auto& e) { return e->available(); });
  if (!any) return nullptr;
  return std::make_unique<EngineVoice>(std::move(engines));
}

}  // namespace sound

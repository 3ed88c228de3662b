// Speech: the voice settings file, the voice over the chosen engine, and its adjustment.
#include "sound/Speech.h"

#include "settings/OptionsStore.h"
#include "settings/SideOptions.h"
#include "support/ApiLib.h"

#include <algorithm>

namespace sound {

QString VoiceSettings::FilePath() { return OptionsStore().pathOf(SideOptions::VoiceFile); }

VoiceSettings VoiceSettings::From(const OptionsStore& store) {
  using namespace SideOptions;
  VoiceSettings v;
  v.engine = store.value(VoiceEngine);
  v.voice = store.value(VoiceName);
  v.speed = store.value(VoiceSpeed);
  v.pitch = store.value(VoicePitch);
  v.volume = store.value(VoiceVolume);
  v.chimeVolume = store.value(ChimeVolume);
  return v;
}

std::optional<Problem> VoiceSettings::Save(OptionsStore& store) const {
  using namespace SideOptions;
  store.set(VoiceEngine, engine);
  store.set(VoiceName, voice);
  store.set(VoiceSpeed, speed);
  store.set(VoicePitch, pitch);
  store.set(VoiceVolume, volume);
  store.set(ChimeVolume, chimeVolume);
  return store.save(VoiceFile);
}

VoiceSettings VoiceSettings::Load() { return From(OptionsStore()); }

std::optional<Problem> VoiceSettings::Save() const {
  OptionsStore store;
  return Save(store);
}

// ---- EngineVoice -----------------------------------------------------------------------

EngineVoice::EngineVoice(std::vector<std::unique_ptr<SpeechEngine>> engines, OptionsStore* store)
    : engines_(std::move(engines)),
      ownStore_(store ? nullptr : std::make_unique<OptionsStore>()),
      store_(store ? store : ownStore_.get()),
      settings_(VoiceSettings::From(*store_)),
      speaker_(std::make_unique<Speaker>()) {
  if (SpeechEngine* e = current()) speaker_->Prepare(e, settings_, kPrepareAfterStart);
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
  // The choices work until the end whatever happens; the user hears when they will not last.
  if (const std::optional<Problem> failed = settings_.Save(*store_))
    ApiLib::MsgBox(QStringLiteral("音声の設定を保存できませんでした。\r\n") + failed->what +
                       QStringLiteral("\r\nこの設定は終了するまで使えます。"),
                   ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Exclamation, title, owner);
}

std::unique_ptr<Voice> CreateVoice(OptionsStore* store) {
  std::vector<std::unique_ptr<SpeechEngine>> engines;
  engines.push_back(MakeOpenJTalkEngine());
  engines.push_back(MakeEspeakEngine());
  const bool any = std::any_of(engines.begin(), engines.end(),
                               [](const auto& e) { return e->available(); });
  if (!any) return nullptr;
  return std::make_unique<EngineVoice>(std::move(engines), store);
}

}  // namespace sound

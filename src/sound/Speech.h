// Speech: the voice the announcement tape speaks with. Engines turn a Japanese text into PCM
// and play it on the mixer's speech channel, so speaking never blocks and stopping is
// halting one channel.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace sound {

// The adjustment dialog's choices, kept in the user's configuration folder: the settings file
// of the board has no place for them.
struct VoiceSettings {
  QString engine;       // engine id; empty: the first available
  QString voice;        // engine's voice name; empty: its default
  int speed = 100;      // percent of normal, 50..200
  int pitch = 50;       // 0..100, 50 = the voice's own
  int volume = 100;     // 0..100

  static VoiceSettings Load();
  void Save() const;
  static QString FilePath();
};

// Status values an engine reports.
constexpr int32_t kSpeechIdle = 0;
constexpr int32_t kSpeechSpeaking = 1;
constexpr int32_t kSpeechFailed = -1;

class SpeechEngine {
public:
  virtual ~SpeechEngine() = default;
  virtual QString id() const = 0;
  virtual QString displayName() const = 0;
  virtual bool available() const = 0;
  virtual QStringList voices() const = 0;
  // Starts speaking and returns; the speech goes on after the call.
  virtual void Speak(const QString& text, const VoiceSettings& settings) = 0;
  virtual void Stop() = 0;
  virtual int32_t Status() const = 0;
  // Length of the audio of the utterance last started; 0 before it is ready.
  virtual int utteranceMs() const = 0;
};

// The engines this machine has, best first. Open JTalk needs its program, dictionary and a
// voice; the fallback needs MeCab's dictionary and espeak-ng.
struct OpenJTalkSetup {
  QString program;     // the open_jtalk executable
  QString dictionary;  // its MeCab dictionary folder
  QStringList voices;  // .htsvoice files
  static OpenJTalkSetup Detect();
};
std::unique_ptr<SpeechEngine> MakeOpenJTalkEngine(const OpenJTalkSetup& setup = OpenJTalkSetup::Detect());
std::unique_ptr<SpeechEngine> MakeEspeakEngine();

// The speech component the tape holds: one engine chosen by the settings, speaking
// asynchronously, with a status and an adjustment dialog.
class Voice {
public:
  virtual ~Voice() = default;
  virtual void Speak(const QString& text) = 0;
  virtual void Stop() = 0;
  virtual int32_t Status() = 0;
  virtual void ShowAdjust(QWidget* owner, const QString& title) = 0;
};

class EngineVoice : public Voice {
public:
  // Takes the available engines, best first.
  explicit EngineVoice(std::vector<std::unique_ptr<SpeechEngine>> engines);
  void Speak(const QString& text) override;
  void Stop() override;
  int32_t Status() override;
  void ShowAdjust(QWidget* owner, const QString& title) override;

  SpeechEngine* current() const;
  const VoiceSettings& settings() const { return settings_; }
  void setSettings(const VoiceSettings& s);
  const std::vector<std::unique_ptr<SpeechEngine>>& engines() const { return engines_; }

private:
  std::vector<std::unique_ptr<SpeechEngine>> engines_;
  VoiceSettings settings_;
};

// Creates the voice over the engines this machine has; nullptr when none is available.
std::unique_ptr<Voice> CreateVoice();

// How the adjustment dialog is run: tests stand in so no modal dialog opens. The runner edits
// the settings and returns true when the user accepted.
using AdjustRunner = std::function<bool(QWidget* owner, const QString& title,
                                        const std::vector<const SpeechEngine*>& engines,
                                        VoiceSettings& settings)>;
void setAdjustRunner(AdjustRunner runner);  // empty restores the real dialog
// The real dialog (VoiceDialog::Run), which the user-interface library installs at start.
void setRealAdjustRunner(AdjustRunner runner);

}  // namespace sound

// Speech: the voice the announcement tape speaks with. An announcement is cut into pieces at
// its sentence and clause ends; engines turn one piece at a time into PCM on the speaker's own
// thread, and the pieces play one after another on the mixer's speech channel while the next
// ones are made. Speaking never blocks, and stopping is halting one channel and the synthesis.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class OptionsStore;
class QWidget;
struct Problem;

namespace sound {

class PcmQueue;

// The adjustment dialog's choices, kept in the user's configuration folder: the settings file
// of the board has no place for them.
struct VoiceSettings {
  QString engine;       // engine id; empty: the first available
  QString voice;        // engine's voice name; empty: its default
  int speed = 100;      // percent of normal, 50..200
  int pitch = 50;       // 0..100, 50 = the voice's own
  int volume = 100;     // 0..100
  // The chimes' level (every sound of the channels S1 to S4), 0..100 in the same decibel
  // steps as the speech: 100 plays a file at its own level.
  int chimeVolume = 100;

  // voice.ini in the side settings store (settings/SideOptions.h declares the entries).
  static VoiceSettings From(const OptionsStore& store);
  // Into the store and its file; nullopt when the file was written.
  std::optional<Problem> Save(OptionsStore& store) const;

  // Without a store: the file in the configuration folder on its own. Defaults when it is
  // missing, unreadable or not a regular file (a FIFO there must not hold up the start).
  static VoiceSettings Load();
  std::optional<Problem> Save() const;
  static QString FilePath();
};

// The speech channel's gain for a volume setting: 100 is the voice's own level, and each step
// below is the same number of decibels, down to kSpeechFloorDb at 1 (so 50 sounds half as loud,
// not a sixth); 0 is silence.
constexpr double kSpeechFloorDb = -40.0;
float SpeechGain(int volume);
double SpeechDecibels(int volume);  // -inf at 0

// Status values a voice reports.
constexpr int32_t kSpeechIdle = 0;
constexpr int32_t kSpeechSpeaking = 1;
constexpr int32_t kSpeechFailed = -1;

// Mono or interleaved 16-bit PCM as an engine made it.
struct Pcm {
  std::vector<int16_t> samples;
  int rate = 0;
  int channels = 1;
};

// A synthesiser. Synthesise runs on the speaker's thread, one piece at a time.
class SpeechEngine {
public:
  virtual ~SpeechEngine() = default;
  virtual QString id() const = 0;
  virtual QString displayName() const = 0;
  virtual bool available() const = 0;
  virtual QStringList voices() const = 0;
  // Turns one piece of text into PCM, blocking; false on a failure, or as soon as it can
  // once `cancel` turns true.
  virtual bool Synthesise(const QString& piece, const VoiceSettings& settings,
                          const std::atomic<bool>& cancel, Pcm& out) = 0;
  // What an engine has made so far of a piece: `samples` of `count` values, in `pcm`'s format.
  using PcmSink = std::function<void(const Pcm& pcm, const int16_t* samples, size_t count)>;
  // As Synthesise, and hands each stretch of PCM to `sink` as soon as it is made, in order, so
  // that a piece can be heard before its synthesis ends (what was handed on stays heard, even
  // when the piece then fails). An engine that makes a piece in one go hands it on whole.
  virtual bool SynthesiseStreaming(const QString& piece, const VoiceSettings& settings,
                                   const std::atomic<bool>& cancel, Pcm& out, const PcmSink& sink) {
    if (!Synthesise(piece, settings, cancel, out)) return false;
    if (!out.samples.empty()) sink(out, out.samples.data(), out.samples.size());
    return true;
  }
  // Ends a synthesis in progress at once; called from the interface thread after `cancel`
  // was set. Engines that watch `cancel` often enough need nothing here.
  virtual void Interrupt() {}
  // Gets ready for the next piece (a program started and waiting); on the speaker's thread.
  virtual void Prepare(const VoiceSettings&) {}
  // The silence the engine leaves inside one text after a clause (、) or a sentence (。), at
  // the given speed: pieces are joined with the same pause.
  virtual int PauseMs(bool sentenceEnd, int speed) const = 0;
};

// The silence an engine leaves inside a text, from the end of a word to the start of the next
// (at -40 dBFS), by speed; linear between rows.
struct PauseRow {
  int speed, clause, sentence;
};
int PauseFromTable(const std::vector<PauseRow>& rows, int speed, bool sentence);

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

// The pieces an announcement is spoken in: cut after 。！？ (with the closing brackets that
// follow), and, in a long sentence, after 、. The first sentence is cut after its first 、 as
// well, so the speech starts once its first phrase is made. Pieces keep their punctuation, so
// each is read as in the whole text; line ends are spaces. No piece is longer than an engine
// reads in one line.
QStringList SplitSpeech(const QString& text);

// One piece made ready for the queue: leading silence cut to a few milliseconds (so what plays
// first is speech), and the silence after it set to `pauseMs` (cut or padded), faded at both
// cuts. Mono or interleaved as given; empty when the piece holds nothing audible.
std::vector<int16_t> ShapePiece(const Pcm& pcm, int pauseMs, bool opening = false);

// ShapePiece on PCM that arrives in stretches: what is known to be speech or the silence kept
// before it goes to `emit` at once; a quiet run is held back until the next sound shows it is
// not the end. Put and Finish emit together exactly what ShapePiece returns for the whole.
class PieceShaper {
public:
  using Emit = std::function<void(const int16_t* samples, size_t count)>;
  // `opening`: the announcement's first piece, which keeps only a fade-in's worth of the
  // silence before its first word (nothing plays before it to need a pause).
  PieceShaper(int rate, int channels, int pauseMs, Emit out, bool opening = false);
  void Put(const int16_t* samples, size_t count);
  void Finish();

private:
  void flushQuiet();
  int ch_;
  int64_t lead_, tail_, fade_;
  Emit emit_;
  bool started_ = false;
  std::vector<int16_t> quiet_;  // before the first word: its last lead_ frames; after: the run
  std::vector<int16_t> partial_;  // a frame split across two stretches
  std::vector<int16_t> out_;
};

// The speaking machinery: the queue on the speech channel and the thread that fills it.
class Speaker {
public:
  Speaker();
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Stops what was spoken and starts `text` with `engine` (which must outlive the speaker's
  // use of it); returns at once. `held`: the pieces are made but not heard until Start (a
  // chime plays first, and the speech follows it without waiting for its synthesis).
  void Speak(SpeechEngine* engine, const QString& text, const VoiceSettings& settings,
             bool held = false);
  // Lets a held announcement be heard; nothing otherwise.
  void Start();
  // Stops the sound and all synthesis at once.
  void Stop();
  // Lets an idle engine get ready for the next announcement, once `after` has passed (an
  // announcement meanwhile takes its place and prepares after itself).
  void Prepare(SpeechEngine* engine, const VoiceSettings& settings,
               std::chrono::milliseconds after = std::chrono::milliseconds(0));
  int32_t Status() const;
  // Milliseconds of the current announcement made so far, and its pieces.
  int utteranceMs() const;
  QStringList pieces() const;

private:
  struct Job {
    uint64_t generation = 0;
    SpeechEngine* engine = nullptr;
    QStringList pieces;
    VoiceSettings settings;
    std::shared_ptr<PcmQueue> queue;  // null: only Prepare
    std::shared_ptr<std::atomic<bool>> cancel;
    std::chrono::steady_clock::time_point notBefore{};  // a Prepare waits until then
    bool startWithFirstPiece = false;  // held until its first piece is made, then heard
  };
  void run();
  void speakJob(const Job& job);
  // Puts the held queue of announcement `generation` on the speech channel; nothing when it
  // was stopped or replaced meanwhile.
  void startHeld(uint64_t generation);

  // Held across each change of what the speech channel plays (a start, a stop), so that a
  // start from the speaker's thread never lands after the stop or the speech that replaced it.
  std::mutex channel_;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::vector<Job> pending_;  // at most one
  Job current_;               // what the thread works on (its cancel flag and engine)
  uint64_t generation_ = 0;
  bool working_ = false;      // the current announcement is still being made
  bool held_ = false;         // made, but not on the speech channel until Start
  bool failed_ = false;       // not one of its pieces could be made
  bool quit_ = false;
  QStringList pieces_;
  std::shared_ptr<PcmQueue> queue_;
  std::atomic<int64_t> madeFrames_{0};
  std::thread thread_;
};

// The speech component the tape holds: one engine chosen by the settings, speaking
// asynchronously, with a status and an adjustment dialog.
class Voice {
public:
  virtual ~Voice() = default;
  virtual void Speak(const QString& text) = 0;
  // Gets `text` ready to be spoken while something else sounds first; Start speaks it. A voice
  // that cannot make it ahead speaks it at Start.
  virtual void Cue(const QString& text) { cued_ = text; }
  virtual void Start() {
    if (!cued_.isEmpty()) Speak(std::exchange(cued_, QString()));
  }
  virtual void Stop() = 0;
  virtual int32_t Status() = 0;
  virtual void ShowAdjust(QWidget* owner, const QString& title) = 0;

protected:
  QString cued_;
};

class EngineVoice : public Voice {
public:
  // Takes the available engines, best first, and the store its settings are kept in (one of
  // its own over the configuration folder when none is given).
  explicit EngineVoice(std::vector<std::unique_ptr<SpeechEngine>> engines, OptionsStore* store = nullptr);
  ~EngineVoice() override;
  void Speak(const QString& text) override;
  void Cue(const QString& text) override;
  void Start() override;
  void Stop() override;
  int32_t Status() override;
  void ShowAdjust(QWidget* owner, const QString& title) override;

  SpeechEngine* current() const;
  const VoiceSettings& settings() const { return settings_; }
  void setSettings(const VoiceSettings& s);
  const std::vector<std::unique_ptr<SpeechEngine>>& engines() const { return engines_; }
  const Speaker& speaker() const { return *speaker_; }

  // An announcement is a sentence or two; a file holding a book in one field would only tie
  // up the synthesiser.
  static constexpr int kMaxChars = 2000;
  // The engine gets ready (a waiting program loading its dictionary and voice, a few hundred
  // milliseconds of processor time) only once the board has been up this long, not while its
  // windows are being drawn.
  static constexpr std::chrono::milliseconds kPrepareAfterStart{2000};

private:
  std::vector<std::unique_ptr<SpeechEngine>> engines_;
  std::unique_ptr<OptionsStore> ownStore_;
  OptionsStore* store_;
  VoiceSettings settings_;
  std::unique_ptr<Speaker> speaker_;  // stopped before the engines go
};

// Creates the voice over the engines this machine has; nullptr when none is available.
std::unique_ptr<Voice> CreateVoice(OptionsStore* store = nullptr);

// How the adjustment dialog is run: tests stand in so no modal dialog opens. The runner edits
// the settings and returns true when the user accepted.
using AdjustRunner = std::function<bool(QWidget* owner, const QString& title,
                                        const std::vector<const SpeechEngine*>& engines,
                                        VoiceSettings& settings)>;
void setAdjustRunner(AdjustRunner runner);  // empty restores the real dialog
// The real dialog (VoiceDialog::Run), which the user-interface library installs at start.
void setRealAdjustRunner(AdjustRunner runner);

}  // namespace sound

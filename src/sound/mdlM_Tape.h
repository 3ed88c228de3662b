// mdlM_Tape: the announcement tape: each route's announcement entries, spoken one by one. The
// tape is one object that the owner creates; it announces its position and its frame's state
// by signals, so the console's frame and anything that follows the ride can show them.
#pragma once

#include "sound/Speech.h"
#include "sound/TapeFile.h"
#include "support/Problem.h"

#include <QList>
#include <algorithm>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class OptionsStore;
class SoundChannels;
struct SoundInfo;

class Tape : public QObject {
  Q_OBJECT
public:
  // The pre-announcement sounds play on `sounds`, as the live sound settings choose them; both
  // outlive the tape.
  Tape(SoundChannels& sounds, const SoundInfo& settings, QObject* parent = nullptr);
  ~Tape() override;

  void InitVoice();
  void ReleaseVoice();
  // Whether voice synthesis is available (the tape frame is enabled only then).
  bool VoiceAvailable() const { return voiceAvailable_; }
  // Loads folder + route (file-name form) + "tp.csv"; the folder already ends with a separator
  // or is empty.
  void LoadTape(const QString& folder, const QString& routeFileName);

  void TapeNext();
  void TapeBack();
  void TapeSpeak(int32_t pos);
  // Moves to an entry without a word (0..TapeCount): a driver that announces stop by stop
  // lines the tape up with the stop the board shows before it steps.
  void TapeSeek(int32_t pos) { setPos(std::clamp<int32_t>(pos, 0, TapeCount())); }
  // An announcement is still being spoken.
  bool Speaking() const;
  void TapeStop();
  // The voice's adjustment dialog ("音声の調節"), owned by the console window.
  void TapeAdjust(QWidget* owner = nullptr);
  // Flags of the entry at a position; 0 outside 1..TapeCount.
  int16_t TapeLinkFlag(int32_t pos) const;
  int16_t TapeSoundFlag(int32_t pos) const;

  int32_t TapeCount() const { return int32_t(data_.size()); }
  int32_t TapePos() const { return pos_; }
  const QList<sound::TapeEntry>& TapeData() const { return data_; }  // entry i is [i - 1]
  // Why the route's announcement file did not read (its line and the reason); empty when it
  // read or when the route has none.
  const Problems& loadProblems() const { return loadProblems_; }

  // The console's tape frame as the tape sets it; TapePanel shows it.
  struct FrameState {
    bool enabled = false;
    QString caption = QStringLiteral("音合使用不可");
    bool buttonsEnabled = false;
    // The board found no sound device: the announcements and chimes are not heard.
    bool noAudioDevice = false;
  };
  const FrameState& Frame() const { return frame_; }
  // The console's display-clear box: disabling always holds, enabling only with a voice.
  void SetFrameEnabled(bool on);

  // The tape buttons' clicks: step, announce, then step the fare display when the entry is
  // linked (stepRequested). Errors end the click quietly.
  void cmdTapeNext_Click();
  void cmdTapeBack_Click();

  // Where the speech component comes from: tests stand in. Empty restores the real engines;
  // a factory returning nullptr is a machine without speech synthesis.
  void setVoiceFactory(std::function<std::unique_ptr<sound::Voice>()> factory);
  sound::Voice* Voice() const { return voice_.get(); }
  // The side settings store the real engines keep their voice settings in (the owner's, which
  // outlives the tape); null: one of the voice's own over the configuration folder.
  void setVoiceStore(OptionsStore* store) { voiceStore_ = store; }

signals:
  // The position moved (a step, a load).
  void positionChanged(int32_t pos);
  // Entries were loaded or dropped.
  void dataChanged();
  // The frame's caption, enabled state or buttons changed (Frame()).
  void frameChanged();
  // A linked entry steps the fare display: data forward (1) or back (0).
  void stepRequested(int direction);

private:
  void setFrame(bool enabled, const QString* caption = nullptr);
  void setPos(int32_t pos);
  bool preSound(const QString& path, const char* channel);
  void announce(const QString& chime, const char* channel);
  // Shows on the frame whether the last sound found a device to be heard on.
  void checkDevice();
  void applyChimeLevel();

  SoundChannels& sounds_;
  const SoundInfo& settings_;
  QList<sound::TapeEntry> data_;
  Problems loadProblems_;
  int32_t pos_ = 0;
  bool voiceAvailable_ = false;
  std::unique_ptr<sound::Voice> voice_;
  FrameState frame_;
  std::function<std::unique_ptr<sound::Voice>()> voiceFactory_;
  uint64_t stops_ = 0;          // "■" presses, so a chime's wait can tell it was stopped
  QString preChannel_, prePath_;  // the chime the last announcement began with
  OptionsStore* voiceStore_ = nullptr;
};

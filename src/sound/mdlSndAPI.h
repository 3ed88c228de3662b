// mdlSndAPI: user sounds on four named channels "S1" to "S4" (WAV, MP3, MIDI). The channels are
// one object that the owner creates and hands to whoever plays a sound.
#pragma once

#include <QString>
#include <algorithm>
#include <map>
#include <memory>

namespace sound {
class SoundStream;
}

class SoundChannels {
public:
  SoundChannels();
  ~SoundChannels();
  SoundChannels(const SoundChannels&) = delete;
  SoundChannels& operator=(const SoundChannels&) = delete;

  // Plays `path` on `channel`; with `wait` it returns when the sound has ended (or was stopped,
  // or after kSyncLimitMs, where it is cut) and then waits `pauseMs` more. An empty path, a
  // missing file or any failure plays nothing, silently.
  void SndPlay(const QString& path, const QString& channel, bool wait, int pauseMs);
  // Plays `path` on "S4" as the sound page's "試聴" does, and says why it cannot be heard:
  // empty when it plays on a sound device.
  QString Audition(const QString& path);

  // The level every sound of these channels plays at (VoiceSettings::chimeVolume, 0..100).
  void SetChimeVolume(int volume);

  // Gets ready to play `path` soon: a MIDI file's SoundFont loads in the background.
  void Prepare(const QString& path);

  // Stops and closes one channel ("■" during a chime); nothing when it holds nothing.
  void SndClose(const QString& channel);
  void SndCloseAll();

  // The longest a synchronous sound holds the board: a chime is a few seconds, and a file
  // that claims an hour (or a MIDI at the slowest tempo) must not lock the console.
  static constexpr int kSyncLimitMs = 30000;
  // A shorter limit (at least one second), or kSyncLimitMs again.
  void setSyncLimitMs(int ms) { syncLimitMs_ = std::clamp(ms, 1000, kSyncLimitMs); }
  int syncLimitMs() const { return syncLimitMs_; }

  // What a channel holds: the path of its open sound, empty when closed. A sound that ended by
  // itself stays open until the next play on its channel.
  QString OpenPath(const QString& channel) const;
  // Whether the channel's sound is sounding right now.
  bool ChannelPlaying(const QString& channel) const;
  // The device alias of a channel: the program's base name and the channel, nothing between.
  static QString Alias(const QString& channel);

private:
  struct Slot {
    int mixerChannel = -1;
    QString path;  // empty: closed
    std::shared_ptr<sound::SoundStream> stream;
  };
  Slot* slotFor(const QString& channel);
  const Slot* findSlot(const QString& channel) const;
  void close(Slot& s);
  void waitForEnd(const QString& channel, const std::shared_ptr<sound::SoundStream>& stream);

  std::map<QString, Slot> slots_;
  int syncLimitMs_ = kSyncLimitMs;
  float chimeGain_ = 1.0f;
};

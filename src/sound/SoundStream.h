// SoundStream: a sound file played as it is decoded. The first buffer is decoded before the
// stream is opened, so a sound starts with the device's next buffer; the rest is decoded by
// the stream's own thread, a fixed distance ahead of the playback, so memory stays the size of
// that buffer whatever the file or its header claims.
#pragma once

#include "sound/Mixer.h"

#include <QString>
#include <memory>
#include <semaphore>
#include <thread>

struct soxr;  // libsoxr's resampler

namespace sound {

enum class SoundKind {
  Sampled,  // WAV (and whatever else libsndfile recognises by its contents)
  Mpeg,     // MP3, decoded frame by frame (libmpg123); what it cannot read goes to libsndfile
  Midi,     // rendered with the General MIDI SoundFont
};

// A decoder hands out native frames, one piece at a time, on the stream's thread, as floats
// where full scale is 1 (a float file may go past it; the stream clips).
class Decoder {
public:
  virtual ~Decoder() = default;
  virtual int rate() const = 0;
  virtual int channels() const = 0;
  // Up to `frames` frames into `out` (frames * channels() samples); 0 at the end of the sound,
  // negative on an error (which ends it too).
  virtual int Decode(float* out, int frames) = 0;
  // The length the file claims, in milliseconds; -1 when the file does not say.
  virtual int64_t claimedMs() const { return -1; }
};

class SoundStream : public Source {
public:
  ~SoundStream() override;
  int Read(int16_t* out, int frames) override;
  bool Ended() const override;
  bool Ready(int frames) const override;
  int64_t claimedMs() const { return claimedMs_; }

  // Opens `decoder`'s sound and decodes its first buffer; nullptr when not a single frame
  // comes out of it (a file that is not a sound of its kind).
  static std::shared_ptr<SoundStream> Start(std::unique_ptr<Decoder> decoder);
  // The whole sound has been decoded (the rest only waits to be played).
  bool decoded() const { return decoded_.load(std::memory_order_acquire); }

  // Device frames the stream holds decoded ahead; the limit of its memory.
  static constexpr int kAheadFrames = kDeviceRate / 2;

private:
  SoundStream() = default;
  // One step of the decoding: what the decoder gives, resampled, into the ring.
  enum class Step { Progress, Full, Done };
  Step fill();
  // Device-rate stereo floats into the ring, clipped to 16 bits.
  void put(const float* frames, int64_t count);
  int64_t freeFrames() const;
  // The most device frames one step may write: what a piece becomes, and what the resampler
  // may still hold.
  int64_t stepFrames() const;
  void run();

  std::unique_ptr<Decoder> decoder_;
  ::soxr* resampler_ = nullptr;               // null when the file is at the device's rate
  std::vector<int16_t> ring_;                 // kAheadFrames interleaved device frames
  std::vector<float> piece_;                  // native frames of one Decode
  std::vector<float> stereo_;                 // the piece in two channels
  std::vector<float> resampled_;              // and at the device's rate
  std::atomic<int64_t> written_{0}, read_{0};  // frames, ever
  std::atomic<bool> decoded_{false};           // the decoder ended and the ring has it all
  bool decoderEnded_ = false;
  int64_t claimedMs_ = -1;

  // The audio thread wakes the decoding thread when the ring has room again; no one polls.
  std::atomic<bool> stop_{false};
  std::atomic<bool> wantsRoom_{false};
  std::counting_semaphore<1 << 20> wake_{0};
  std::thread thread_;
};

// Opens a sound file for playing: nullptr when it is not a regular file, cannot be read, or
// is no sound of that kind. MIDI files above 16 MB are refused, and a MIDI sound ends after
// five minutes.
// On failure `why` (when given) says what is wrong with the file, in the user's words.
std::shared_ptr<SoundStream> OpenSound(const QString& path, SoundKind kind, QString* why = nullptr);

// Loads the SoundFont for MIDI in the background, so that a MIDI sound starts as fast as a WAV
// does. Called when a MIDI sound is chosen; the first MIDI sound loads it otherwise. A board
// that plays no MIDI never loads it.
void PrepareMidi();
// Whether the SoundFont is loaded (or loading).
bool MidiPrepared();

}  // namespace sound

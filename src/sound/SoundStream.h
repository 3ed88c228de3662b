// SoundStream: a sound file played as it is decoded. The first buffer is decoded before the
// stream is opened, so a sound starts with the device's next buffer; the rest is decoded by
// the stream's own thread, a fixed distance ahead of the playback, so memory stays the size of
// that buffer whatever the file or its header claims.
#pragma once

#include "sound/Mixer.h"

#include <QString>
#include <condition_variable>
#include <memory>
#include <thread>

struct _SDL_AudioStream;  // SDL's converter

namespace sound {

enum class SoundKind {
  Sampled,  // WAV and MP3 (and whatever else the decoder recognises by its contents)
  Midi,     // rendered with the General MIDI SoundFont
};

// A decoder hands out native frames, one piece at a time, on the stream's thread.
class Decoder {
public:
  virtual ~Decoder() = default;
  virtual int rate() const = 0;
  virtual int channels() const = 0;
  // Up to `frames` frames into `out` (frames * channels() samples); 0 at the end of the sound,
  // negative on an error (which ends it too).
  virtual int Decode(int16_t* out, int frames) = 0;
  // The length the file claims, in milliseconds; -1 when the file does not say.
  virtual int64_t claimedMs() const { return -1; }
};

class SoundStream : public Source {
public:
  ~SoundStream() override;
  int Read(int16_t* out, int frames) override;
  bool Ended() const override;
  int64_t claimedMs() const { return claimedMs_; }

  // Opens `decoder`'s sound and decodes its first buffer; nullptr when not a single frame
  // comes out of it (a file that is not a sound of its kind).
  static std::shared_ptr<SoundStream> Start(std::unique_ptr<Decoder> decoder);

  // Device frames the stream holds decoded ahead; the limit of its memory.
  static constexpr int kAheadFrames = kDeviceRate / 2;

private:
  SoundStream() = default;
  // One step of the decoding: what the decoder gives, converted, into the ring.
  enum class Step { Progress, Full, Done };
  Step fill();
  void put(const int16_t* frames, int64_t count);
  int64_t freeFrames() const;
  void run();

  std::unique_ptr<Decoder> decoder_;
  ::_SDL_AudioStream* convert_ = nullptr;  // null when the file is in the device format
  std::vector<int16_t> ring_;                   // kAheadFrames interleaved device frames
  std::vector<int16_t> piece_;                  // native frames of one Decode
  std::vector<int16_t> moved_;
  std::atomic<int64_t> written_{0}, read_{0};   // frames, ever
  std::atomic<bool> decoded_{false};            // the decoder ended and the ring has it all
  bool decoderEnded_ = false;
  int64_t framesIn_ = 0;  // native frames given to the converter
  int64_t claimedMs_ = -1;

  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// Opens a sound file for playing: nullptr when it is not a regular file, cannot be read, or
// is no sound of that kind. MIDI files above 16 MB are refused, and a MIDI sound ends after
// five minutes.
std::shared_ptr<SoundStream> OpenSound(const QString& path, SoundKind kind);

// Loads the SoundFont for MIDI in the background, so that the first MIDI sound starts as fast
// as a WAV does. The device calls it when it opens.
void PrepareMidi();

}  // namespace sound

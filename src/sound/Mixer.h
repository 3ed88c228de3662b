// Mixer: the audio output every sound of the board goes through: one SDL_mixer device, one
// mixer channel per sound channel and one for speech, and decoded clips in the device format.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct Mix_Chunk;

namespace sound {

// Mixer channels: "S1".."S4" are 0..3; speech has its own so that stopping it is halting one
// channel and nothing else.
constexpr int kSoundChannels = 4;
constexpr int kSpeechChannel = 4;
constexpr int kMixerChannels = 5;
// Speech at its full volume takes half the range, so a chime or two beside it cannot clip.
constexpr int kSpeechFullVolume = 64;

struct DeviceFormat {
  int rate = 0;
  int channels = 0;
};

// A decoded sound in the device format (16-bit signed, interleaved), ready for a channel.
class Clip {
public:
  ~Clip();
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  Mix_Chunk* chunk() const { return chunk_; }
  int64_t frames() const;
  int lengthMs() const;

  // Takes over a chunk SDL_mixer decoded.
  static std::shared_ptr<Clip> adopt(Mix_Chunk* chunk);
  // Converts raw 16-bit PCM of any rate and channel count to the device format.
  static std::shared_ptr<Clip> fromPcm(const int16_t* samples, int64_t frames, int rate,
                                       int channels);

private:
  Clip() = default;
  Mix_Chunk* chunk_ = nullptr;
  DeviceFormat format_;  // the device it was made for
  std::vector<uint8_t> owned_;  // the samples when we made them, not SDL_mixer
};
using ClipPtr = std::shared_ptr<Clip>;

// Opens the device on first use. Without a usable sound device (no server, no card) the
// device is SDL's dummy driver: nothing is heard, but every sound lasts its length, so a
// synchronous sound still waits as long as it would with speakers.
bool EnsureAudio();
// Closes the device and opens it again on `driver` ("disk", "dummy", or empty for SDL's own
// choice). With "disk", `diskFile` receives the mixed output. Tests and benchmarks use this
// to look at what was mixed.
bool ReopenAudio(const QString& driver, const QString& diskFile = QString());
// Stops every channel and closes the device (flushing a disk driver's file).
void CloseAudio();
QString AudioDriverName();
DeviceFormat Format();

// Decoders. WAV and MP3 go through SDL_mixer; MIDI is rendered with the General MIDI
// SoundFont. Any failure gives nullptr.
ClipPtr DecodeSampled(const QString& path);
ClipPtr DecodeMidi(const QString& path);

// Plays a clip on a mixer channel from its start, replacing whatever the channel held.
bool PlayClip(int channel, const ClipPtr& clip);
// Stops a channel and lets its clip go.
void Halt(int channel);
bool Playing(int channel);
// Channel volume 0..128; four sound channels together must not clip, so they start at a
// quarter each.
void SetChannelVolume(int channel, int volume);

}  // namespace sound

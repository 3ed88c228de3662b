// Mixer: the audio output every sound of the board goes through: one SDL audio device, five
// channels (one per sound channel and one for speech) mixed by our own callback, and the
// sources the channels play: streams decoded as they play, and queues of synthesised speech.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace sound {

// Mixer channels: "S1".."S4" are 0..3; speech has its own so that stopping it is halting one
// channel and nothing else.
constexpr int kSoundChannels = 4;
constexpr int kSpeechChannel = 4;
constexpr int kMixerChannels = 5;
constexpr int kMaxVolume = 128;
// Speech at its full volume is the voice's own level, as a chime plays at the file's own.
constexpr int kSpeechFullVolume = kMaxVolume;
// A sound that is stopped, or replaced on its channel, fades out over this long: a cut in
// mid-cycle clicks.
constexpr int kFadeOutMs = 6;
// The device closes once every channel has been silent this long (no wake-ups, no buffers,
// on a board that waits between stops), and opens again with the next sound.
constexpr int kIdleCloseMs = 1500;

// The device's format is fixed: 16-bit signed, interleaved; SDL converts for the card.
constexpr int kDeviceRate = 48000;
constexpr int kDeviceChannels = 2;
// 96 frames at 48 kHz is 2 ms: a sound asked for while the device plays silence waits at most
// that for the next buffer (the callback holds no lock and allocates nothing, so it keeps up
// at this size). A whole number of milliseconds: SDL's dummy driver, the board's stand-in for a
// missing card, waits whole milliseconds between buffers, and keeps a sound's length only so.
constexpr int kBufferFrames = 96;
static_assert(kBufferFrames * 1000 % kDeviceRate == 0, "a buffer lasts whole milliseconds");

struct DeviceFormat {
  int rate = 0;
  int channels = 0;
};

// What a channel plays. Read runs on the audio thread: it must never block for long, never
// allocate and never throw.
class Source {
public:
  virtual ~Source() = default;
  // Writes up to `frames` device frames to `out`; returns how many it wrote. Fewer than asked
  // while not Ended() is an underrun: the rest of the buffer stays silent.
  virtual int Read(int16_t* out, int frames) = 0;
  // Nothing will ever come again: the sound has ended (all of it handed to the device).
  virtual bool Ended() const = 0;
  // Whether the next `frames` frames can be read whole now (or the sound ends before them): a
  // mixer rendering offline waits for this, where a device would have played an underrun.
  virtual bool Ready(int frames) const {
    (void)frames;
    return true;
  }
  // Frames handed to the device so far.
  int64_t played() const { return played_.load(std::memory_order_relaxed); }

protected:
  void advance(int frames) { played_.fetch_add(frames, std::memory_order_relaxed); }

private:
  std::atomic<int64_t> played_{0};
};
using SourcePtr = std::shared_ptr<Source>;

// Pieces of audio in the device format played one after another without a gap: the speech
// channel's utterance. One thread at a time adds pieces while the audio thread plays them; the
// two meet through atomics only (a list the writer appends to and the reader walks), so the
// reader never waits for a writer, and played pieces are freed by the writer, never by the
// audio thread.
class PcmQueue : public Source {
public:
  PcmQueue();
  ~PcmQueue() override;
  PcmQueue(const PcmQueue&) = delete;
  PcmQueue& operator=(const PcmQueue&) = delete;

  void Push(std::vector<int16_t> interleaved);
  // No more pieces: the source ends once the queued ones have played.
  void Close();
  bool closed() const { return closed_.load(); }
  // Device frames queued and not yet played.
  int64_t queuedFrames() const;

  int Read(int16_t* out, int frames) override;
  bool Ended() const override;
  bool Ready(int frames) const override;

private:
  struct Piece {
    std::vector<int16_t> samples;
    std::atomic<Piece*> next{nullptr};
  };
  Piece* oldest_;                // the writer's: pieces from here to the reader's are played
  Piece* newest_;                // the writer's: the last piece added
  std::atomic<Piece*> reading_;  // the reader's: the piece it is in (or the empty first one)
  size_t offset_ = 0;            // the reader's: samples of `reading_` played
  std::atomic<int64_t> pushed_{0}, read_{0};  // frames
  std::atomic<bool> closed_{false};
};

// Device frames that `frames` at `rate` become.
int64_t ConvertedFrames(int64_t frames, int rate);

// Converts 16-bit PCM of any rate and channel count to the device format in one go (short
// clips: a piece of speech), resampled by libsoxr. Empty on failure.
std::vector<int16_t> ToDeviceFormat(const int16_t* samples, int64_t frames, int rate,
                                    int channels);

// Opens the device on first use. Without a usable sound device (no server, no card) the
// device is SDL's dummy driver: nothing is heard, but every sound lasts its length, so a
// synchronous sound still waits as long as it would with speakers. A device opened so closes
// when idle (kIdleCloseMs) and opens again here.
bool EnsureAudio();
// The last EnsureAudio found no sound device and fell back to the dummy driver: nothing the
// board plays is heard.
bool NoAudioDevice();
// The device is open now (not closed for being idle).
bool DeviceOpen();
// Closes the device and opens it again on `driver` ("disk", "dummy", or empty for SDL's own
// choice). With "disk", `diskFile` receives the mixed output. Tests and benchmarks use this
// to look at what was mixed; a device opened so stays open until CloseAudio.
bool ReopenAudio(const QString& driver, const QString& diskFile = QString());
// Stops every channel and closes the device (flushing a disk driver's file).
void CloseAudio();
QString AudioDriverName();
DeviceFormat Format();

// Plays a source on a mixer channel from its start, replacing whatever the channel held.
bool PlaySource(int channel, const SourcePtr& source);
// Stops a channel and lets its source go (a stream's decoder stops before this returns). A
// sound that is playing fades out first (kFadeOutMs).
void Halt(int channel);
// The channel holds a source that has not ended.
bool Playing(int channel);
// The source a channel holds, ended or not; nullptr when halted.
SourcePtr ChannelSource(int channel);
// Readable (an eventfd) whenever a channel's sound ends by itself or a channel is played or
// stopped: a wait for a sound looks again then instead of polling the channels. Whoever waits
// empties it. -1 when the system gave none.
int ChannelChangeFd();
// Channel volume 0..kMaxVolume; kMaxVolume plays a sound at its own level.
void SetChannelVolume(int channel, int volume);
// Channel gain as a factor (1 is the sound's own level), for levels set in decibels.
void SetChannelGain(int channel, float gain);
float DecibelsToGain(double db);

// Sees every mixed buffer as it leaves for the device (on the audio thread): benchmarks use
// it to find the first audible sample. nullptr removes it.
using MixTap = void (*)(const int16_t* interleaved, int frames, void* user);
void SetMixTap(MixTap tap, void* user);

// Rendering without a device, for a recording: OpenOffline closes the device (if open) and from
// then on the channels play as before but are mixed only when RenderOffline asks, exactly the
// frames asked, so a recording's sound follows its own clock and not the wall's. CloseAudio ends
// it. Nothing here needs a sound card or SDL's audio.
bool OpenOffline();
bool Offline();
// Mixes the next `frames` device frames into `out` (interleaved, kDeviceChannels). A source
// still being made (a stream decoding, speech being synthesised) is waited for, up to `waitMs`
// of wall time for the whole call, so the result does not depend on how busy the machine is;
// false when the wait ran out (what there was is mixed) or the mixer is not offline.
bool RenderOffline(int16_t* out, int frames, int waitMs = 20000);
// Frames rendered offline since OpenOffline.
int64_t RenderedFrames();

// Threads of the sound code take no process signals: the program's own handling of SIGINT and
// SIGTERM runs where it chose, and a write to a program that ended gives EPIPE, not SIGPIPE.
// Called first thing in each thread we start.
void BlockProcessSignals();
// Called last in each thread we start that may have called SDL: SDL keeps an error text per
// thread (a device that would not open leaves one) and frees it only when asked.
void EndAudioThread();

}  // namespace sound

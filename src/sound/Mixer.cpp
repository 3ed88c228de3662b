// Mixer: the SDL audio device, our mixing callback, and the speech queue's source.
#include "sound/Mixer.h"

#include "sound/SoundStream.h"

#include <QFile>
#include <SDL.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace sound {

namespace {

// Mixing works in blocks of this many frames, whatever buffer size SDL asks for.
constexpr int kMixBlock = 1024;

struct Device {
  SDL_AudioDeviceID id = 0;
  bool open = false;
  bool triedOpen = false;
  DeviceFormat format;
  // Written only on the interface thread with the audio device locked; the callback reads them
  // under the same lock (SDL holds it while it runs the callback).
  std::array<SourcePtr, kMixerChannels> sources;
  std::array<int, kMixerChannels> volume{};
  MixTap tap = nullptr;
  void* tapUser = nullptr;
  // The callback's own buffers, allocated once.
  std::array<int32_t, kMixBlock * kDeviceChannels> sum{};
  std::array<int16_t, kMixBlock * kDeviceChannels> one{};
};

// Never destroyed: sources held by other singletons are let go on it at exit.
Device& device() {
  static Device* d = new Device;
  return *d;
}

void mixBlock(Device& d, int16_t* out, int frames) {
  const int samples = frames * kDeviceChannels;
  std::fill_n(d.sum.begin(), samples, 0);
  for (int c = 0; c < kMixerChannels; ++c) {
    Source* s = d.sources[size_t(c)].get();
    if (!s) continue;
    // A channel at volume 0 still reads: its sound goes on, unheard, and ends in its time.
    const int got = s->Read(d.one.data(), frames);
    const int32_t v = d.volume[size_t(c)];
    for (int i = 0; i < got * kDeviceChannels; ++i) d.sum[size_t(i)] += d.one[size_t(i)] * v;
  }
  // Channels together may pass the range: clip, never wrap round.
  for (int i = 0; i < samples; ++i)
    out[i] = int16_t(std::clamp<int32_t>(d.sum[size_t(i)] / kMaxVolume, -32768, 32767));
}

void SDLCALL mixCallback(void*, Uint8* stream, int len) {
  Device& d = device();
  auto* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / int(sizeof(int16_t) * kDeviceChannels);
  while (frames > 0) {
    const int n = std::min(frames, kMixBlock);
    mixBlock(d, out, n);
    if (d.tap) d.tap(out, n, d.tapUser);
    out += n * kDeviceChannels;
    frames -= n;
  }
}

// `driver` null: whatever SDL (or SDL_AUDIODRIVER) picks. A named driver overrides the
// environment, which would otherwise win over a hint.
bool openWith(const char* driver) {
  Device& d = device();
  // Starting SDL's audio starts its event subsystem, which takes SIGINT and SIGTERM for itself
  // unless told not to: the program's own handling of those must keep working.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  if (driver && *driver)
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  else
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = kDeviceChannels;
  want.samples = kBufferFrames;
  want.callback = mixCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to what the card takes, so our sources and the clips we
  // make are always in one format.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  d.id = id;
  d.format = DeviceFormat{kDeviceRate, kDeviceChannels};
  // Sounds play at the file's own level; speech at its own setting.
  d.volume.fill(kMaxVolume);
  d.volume[kSpeechChannel] = kSpeechFullVolume;
  d.open = true;
  SDL_PauseAudioDevice(id, 0);
  PrepareMidi();
  return true;
}

void closeDevice() {
  Device& d = device();
  if (!d.open) return;
  // Closing waits for a running callback; after it no source is read again.
  SDL_CloseAudioDevice(d.id);
  d.id = 0;
  d.open = false;
  std::array<SourcePtr, kMixerChannels> gone;
  gone.swap(d.sources);
  gone = {};  // stream decoders stop here, on this thread
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

class AudioLock {
public:
  AudioLock() : id_(device().id) {
    if (id_) SDL_LockAudioDevice(id_);
  }
  ~AudioLock() {
    if (id_) SDL_UnlockAudioDevice(id_);
  }

private:
  SDL_AudioDeviceID id_;
};

bool validChannel(int channel) { return channel >= 0 && channel < kMixerChannels; }

}  // namespace

// ---- PcmQueue ------------------------------------------------------------------------------

void PcmQueue::Push(std::vector<int16_t> interleaved) {
  if (interleaved.size() < size_t(kDeviceChannels)) return;
  interleaved.resize(interleaved.size() / kDeviceChannels * kDeviceChannels);
  const int64_t frames = int64_t(interleaved.size()) / kDeviceChannels;
  std::lock_guard<std::mutex> guard(lock_);
  // Pieces already played are freed here, never on the audio thread.
  while (consumed_ > 0) {
    pieces_.pop_front();
    --consumed_;
  }
  pieces_.push_back(std::move(interleaved));
  queued_ += frames;
}

void PcmQueue::Close() { closed_ = true; }

int64_t PcmQueue::queuedFrames() const {
  std::lock_guard<std::mutex> guard(lock_);
  return queued_;
}

int PcmQueue::Read(int16_t* out, int frames) {
  std::lock_guard<std::mutex> guard(lock_);
  int written = 0;
  while (written < frames && consumed_ < pieces_.size()) {
    const std::vector<int16_t>& p = pieces_[consumed_];
    const size_t left = (p.size() - offset_) / kDeviceChannels;
    const size_t n = std::min(left, size_t(frames - written));
    std::memcpy(out + written * kDeviceChannels, p.data() + offset_,
                n * kDeviceChannels * sizeof(int16_t));
    written += int(n);
    offset_ += n * kDeviceChannels;
    if (offset_ >= p.size()) {
      ++consumed_;  // the next piece follows in the same buffer: no gap between pieces
      offset_ = 0;
    }
  }
  queued_ -= written;
  advance(written);
  return written;
}

bool PcmQueue::Ended() const {
  if (!closed_) return false;
  std::lock_guard<std::mutex> guard(lock_);
  return consumed_ >= pieces_.size();
}

// ---- conversion ----------------------------------------------------------------------------

int ResamplerPadFrames(int rate) { return std::max(64, rate / 20); }

int64_t ConvertedFrames(int64_t frames, int rate) {
  return rate > 0 ? (frames * kDeviceRate + rate / 2) / rate : 0;
}

std::vector<int16_t> ToDeviceFormat(const int16_t* samples, int64_t frames, int rate,
                                    int channels) {
  std::vector<int16_t> out;
  if (!samples || frames <= 0 || rate <= 0 || channels <= 0) return out;
  if (rate == kDeviceRate && channels == kDeviceChannels) {
    out.assign(samples, samples + frames * channels);
    return out;
  }
  if (rate == kDeviceRate && channels == 1) {
    // SDL would go through floating point; a copy to both sides is exact.
    out.resize(size_t(frames) * kDeviceChannels);
    for (int64_t i = 0; i < frames; ++i) out[size_t(2 * i)] = out[size_t(2 * i + 1)] = samples[i];
    return out;
  }
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(channels), rate,
                                               AUDIO_S16SYS, kDeviceChannels, kDeviceRate);
  if (!stream) return out;
  const int64_t inBytes = frames * channels * int64_t(sizeof(int16_t));
  // SDL_AudioStreamPut takes an int: feed long sounds in pieces.
  constexpr int64_t kPiece = 1 << 20;
  bool ok = true;
  for (int64_t off = 0; off < inBytes && ok; off += kPiece) {
    const int n = int(std::min(kPiece, inBytes - off));
    ok = SDL_AudioStreamPut(stream, reinterpret_cast<const uint8_t*>(samples) + off, n) == 0;
  }
  // SDL's resampler keeps back the last few milliseconds even when flushed: give it silence to
  // keep back instead, and take exactly the sound's own length.
  const std::vector<int16_t> pad(size_t(ResamplerPadFrames(rate)) * size_t(channels), 0);
  ok = ok && SDL_AudioStreamPut(stream, pad.data(), int(pad.size() * sizeof(int16_t))) == 0;
  ok = ok && SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    const int avail = SDL_AudioStreamAvailable(stream);
    out.resize(size_t(std::max(avail, 0)) / sizeof(int16_t));
    const int got = avail > 0 ? SDL_AudioStreamGet(stream, out.data(), avail) : 0;
    const size_t wanted = size_t(ConvertedFrames(frames, rate)) * kDeviceChannels;
    out.resize(std::min(size_t(std::max(got, 0)) / sizeof(int16_t), wanted));
  } else {
    out.clear();
  }
  SDL_FreeAudioStream(stream);
  return out;
}

// ---- the device ----------------------------------------------------------------------------

bool EnsureAudio() {
  Device& d = device();
  if (d.open) return true;
  if (d.triedOpen) return false;
  d.triedOpen = true;
  SDL_SetMainReady();
  if (openWith(nullptr)) return true;
  // No sound server and no card: ALSA refuses at once. The dummy driver keeps the timing.
  return openWith("dummy");
}

bool ReopenAudio(const QString& driver, const QString& diskFile) {
  closeDevice();
  Device& d = device();
  d.triedOpen = true;
  // SDL reads the disk driver's file name from the environment only, and only while it opens
  // the device: the variable is ours for that moment and then as it was, so no later open (nor
  // a program this process starts) is sent to this file.
  struct DiskFileName {
    std::optional<std::string> before;
    bool set = false;
    explicit DiskFileName(const QString& file) {
      if (file.isEmpty()) return;
      if (const char* v = getenv("SDL_DISKAUDIOFILE")) before = v;
      set = setenv("SDL_DISKAUDIOFILE", QFile::encodeName(file).constData(), 1) == 0;
    }
    ~DiskFileName() {
      if (!set) return;
      if (before) setenv("SDL_DISKAUDIOFILE", before->c_str(), 1);
      else unsetenv("SDL_DISKAUDIOFILE");
    }
  } diskFileName(diskFile);
  SDL_SetMainReady();
  const QByteArray name = driver.toUtf8();
  if (openWith(name.isEmpty() ? nullptr : name.constData())) return true;
  return openWith("dummy");
}

void CloseAudio() {
  closeDevice();
  device().triedOpen = false;
}

QString AudioDriverName() {
  if (!device().open) return QString();
  const char* n = SDL_GetCurrentAudioDriver();
  return n ? QString::fromUtf8(n) : QString();
}

DeviceFormat Format() {
  EnsureAudio();
  return device().format;
}

// ---- channels ------------------------------------------------------------------------------

bool PlaySource(int channel, const SourcePtr& source) {
  if (!validChannel(channel) || !source || !EnsureAudio()) return false;
  SourcePtr previous;
  {
    AudioLock lock;
    previous = std::move(device().sources[size_t(channel)]);
    device().sources[size_t(channel)] = source;
  }
  return true;  // `previous` goes here, outside the audio lock
}

void Halt(int channel) {
  if (!validChannel(channel)) return;
  Device& d = device();
  if (!d.open) return;
  SourcePtr previous;
  {
    // Once the lock is ours the callback is not running: the source is no longer mixed.
    AudioLock lock;
    previous = std::move(d.sources[size_t(channel)]);
  }
}

bool Playing(int channel) {
  if (!validChannel(channel) || !device().open) return false;
  AudioLock lock;
  const SourcePtr& s = device().sources[size_t(channel)];
  return s && !s->Ended();
}

SourcePtr ChannelSource(int channel) {
  if (!validChannel(channel) || !device().open) return nullptr;
  AudioLock lock;
  return device().sources[size_t(channel)];
}

void SetChannelVolume(int channel, int volume) {
  if (!validChannel(channel) || !EnsureAudio()) return;
  AudioLock lock;
  device().volume[size_t(channel)] = std::clamp(volume, 0, kMaxVolume);
}

void BlockProcessSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void SetMixTap(MixTap tap, void* user) {
  Device& d = device();
  if (!d.open) {
    d.tap = tap;
    d.tapUser = user;
    return;
  }
  AudioLock lock;
  d.tap = tap;
  d.tapUser = user;
}

}  // namespace sound

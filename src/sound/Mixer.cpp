// Mixer: the SDL audio device, our mixing callback with its fades, the idle watcher that closes
// the device, and the speech queue's source.
#include "sound/Mixer.h"

#include "sound/SoundLibraries.h"
#include "sound/SoundStream.h"

#include <QFile>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace sound {

namespace {

// Mixing works in blocks of this many frames, whatever buffer size SDL asks for.
constexpr int kMixBlock = 1024;
constexpr int kFadeFrames = kDeviceRate * kFadeOutMs / 1000;

// A source on its way out: mixed with a falling gain until its fade has run, then let go by
// the interface thread (the callback never frees).
struct Fading {
  SourcePtr source;
  int left = 0;  // frames of the fade still to play; 0: done
};

struct Device {
  // Opening, closing and the channels' sources change under this lock (the interface thread and
  // the idle watcher); the callback never takes it.
  std::mutex control;
  std::condition_variable wakeWatcher;
  std::thread watcher;
  bool quitWatcher = false;

  SDL_AudioDeviceID id = 0;
  bool open = false;
  // Rendering offline: no SDL device, the channels mixed only by RenderOffline, under
  // offlineMix instead of SDL's device lock.
  bool offline = false;
  std::mutex offlineMix;
  std::atomic<int64_t> rendered{0};
  bool triedOpen = false;
  bool fellBack = false;      // no sound device: the dummy driver stands in
  bool closeWhenIdle = false;  // opened by EnsureAudio, not by a test's chosen driver
  bool startHeld = false;      // just opened: its first buffer waits for releaseStart
  QByteArray driver;          // what EnsureAudio opened with ("" SDL's choice, or "dummy")
  DeviceFormat format;
  // Written with the audio device locked; the callback reads them under the same lock (SDL
  // holds it while it runs the callback).
  std::array<SourcePtr, kMixerChannels> sources;
  std::array<Fading, kMixerChannels> fading;
  std::array<float, kMixerChannels> gain{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  std::atomic<int64_t> lastSound{0};  // mixed frames at the last block a source was heard
  std::atomic<int64_t> mixed{0};
  MixTap tap = nullptr;
  void* tapUser = nullptr;
  // Written when a channel's sound ends (by the callback: an eventfd write neither allocates
  // nor blocks) and when the interface plays or stops one.
  int changeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::array<bool, kMixerChannels> endTold{};
  // The callback's own buffers, allocated once.
  std::array<float, kMixBlock * kDeviceChannels> sum{};
  std::array<int16_t, kMixBlock * kDeviceChannels> one{};
};

// Never destroyed: sources held by other singletons are let go on it at exit.
Device& device() {
  static Device* d = new Device;
  return *d;
}

void tellChange(const Device& d) {
  if (d.changeFd < 0) return;
  const uint64_t one = 1;
  // Full only after 2^64 - 2 changes nobody read; then the reader is woken anyway.
  (void)!::write(d.changeFd, &one, sizeof one);
}

void mixBlock(Device& d, int16_t* out, int frames) {
  const int samples = frames * kDeviceChannels;
  std::fill_n(d.sum.begin(), samples, 0.0f);
  bool any = false;
  for (int c = 0; c < kMixerChannels; ++c) {
    const float g = d.gain[size_t(c)];
    if (Source* s = d.sources[size_t(c)].get()) {
      // A channel at volume 0 still reads: its sound goes on, unheard, and ends in its time.
      const int got = s->Read(d.one.data(), frames);
      for (int i = 0; i < got * kDeviceChannels; ++i) d.sum[size_t(i)] += d.one[size_t(i)] * g;
      const bool ended = s->Ended();
      any = any || got > 0 || !ended;
      if (ended && !d.endTold[size_t(c)]) {
        d.endTold[size_t(c)] = true;
        tellChange(d);
      }
    }
    Fading& f = d.fading[size_t(c)];
    if (f.source && f.left > 0) {
      const int n = std::min(frames, f.left);
      const int got = f.source->Read(d.one.data(), n);
      for (int i = 0; i < got; ++i) {
        const float ramp = g * float(f.left - i) / float(kFadeFrames);
        for (int k = 0; k < kDeviceChannels; ++k)
          d.sum[size_t(i * kDeviceChannels + k)] += d.one[size_t(i * kDeviceChannels + k)] * ramp;
      }
      f.left = got < n ? 0 : f.left - n;
      any = true;
    }
  }
  // Channels together may pass the range: clip, never wrap round.
  for (int i = 0; i < samples; ++i)
    out[i] = int16_t(std::lrint(std::clamp(d.sum[size_t(i)], -32768.0f, 32767.0f)));
  const int64_t at = d.mixed.fetch_add(frames, std::memory_order_relaxed) + frames;
  if (any) d.lastSound.store(at, std::memory_order_relaxed);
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

class AudioLock {
public:
  AudioLock() : id_(device().id), offline_(device().offline) {
    if (id_) Sdl()->SDL_LockAudioDevice(id_);
    if (offline_) device().offlineMix.lock();
  }
  ~AudioLock() {
    if (offline_) device().offlineMix.unlock();
    if (id_) Sdl()->SDL_UnlockAudioDevice(id_);
  }

private:
  SDL_AudioDeviceID id_;
  bool offline_;
};

// `driver` null: whatever SDL (or SDL_AUDIODRIVER) picks. A named driver overrides the
// environment, which would otherwise win over a hint. With `control` held.
bool openWith(const char* driver) {
  Device& d = device();
  // Without SDL there is no device to open: the board runs on as it does with no card.
  if (!Sdl()) return false;
  Sdl()->SDL_SetMainReady();
  // Starting SDL's audio starts its event subsystem, which takes SIGINT and SIGTERM for itself
  // unless told not to: the program's own handling of those must keep working.
  Sdl()->SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  if (driver && *driver)
    Sdl()->SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  else
    Sdl()->SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (Sdl()->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = kDeviceChannels;
  want.samples = kBufferFrames;
  want.callback = mixCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to what the card takes, so our sources and the clips we
  // make are always in one format.
  const SDL_AudioDeviceID id = Sdl()->SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    Sdl()->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  d.id = id;
  d.format = DeviceFormat{kDeviceRate, kDeviceChannels};
  d.open = true;
  d.lastSound = d.mixed.load();
  // The first buffer is mixed once the caller has put in what it opened the device for (a
  // sound whose data is ready): started now, it would pass empty, and the sound would wait a
  // whole buffer for the next.
  Sdl()->SDL_LockAudioDevice(id);
  d.startHeld = true;
  Sdl()->SDL_PauseAudioDevice(id, 0);
  return true;
}

// With `control` held: a device just opened mixes from here on.
void releaseStart() {
  Device& d = device();
  if (!d.startHeld) return;
  d.startHeld = false;
  Sdl()->SDL_UnlockAudioDevice(d.id);
}

// With `control` held. What the channels held goes with the device (outside SDL's lock).
void closeDevice() {
  Device& d = device();
  if (!d.open) return;
  releaseStart();
  std::array<SourcePtr, kMixerChannels> gone;
  std::array<Fading, kMixerChannels> faded;
  if (d.offline) {
    {
      std::lock_guard<std::mutex> mix(d.offlineMix);
      gone.swap(d.sources);
      faded.swap(d.fading);
      d.offline = false;
    }
    d.open = false;
    gone = {};
    faded = {};
    tellChange(d);
    return;
  }
  // Closing waits for a running callback; after it no source is read again.
  Sdl()->SDL_CloseAudioDevice(d.id);
  d.id = 0;
  d.open = false;
  gone.swap(d.sources);
  faded.swap(d.fading);
  gone = {};  // stream decoders stop here, on this thread
  faded = {};
  Sdl()->SDL_QuitSubSystem(SDL_INIT_AUDIO);
  tellChange(d);
}

// Closes the device and forgets how it came to be open. `chosen`: the caller opens it now on a
// driver of its own (a test's, the offline mix), so no sound opens it on demand; otherwise the
// next sound opens it afresh, with the gains it had.
void resetDevice(bool chosen) {
  Device& d = device();
  closeDevice();
  d.triedOpen = chosen;
  d.closeWhenIdle = false;
  d.fellBack = false;
  if (chosen) d.gain.fill(1.0f);
}

bool silent(Device& d) {
  AudioLock lock;
  for (int c = 0; c < kMixerChannels; ++c) {
    const SourcePtr& s = d.sources[size_t(c)];
    if (s && !s->Ended()) return false;
    if (d.fading[size_t(c)].left > 0) return false;
  }
  return true;
}

// Closes a device that EnsureAudio opened once it has mixed nothing but silence for a while.
// It sleeps without a timeout while the device is closed, so an idle board has no wake-up.
void watch() {
  BlockProcessSignals();
  Device& d = device();
  std::unique_lock<std::mutex> lk(d.control);
  while (!d.quitWatcher) {
    if (!d.open || !d.closeWhenIdle) {
      d.wakeWatcher.wait(lk);
      continue;
    }
    d.wakeWatcher.wait_for(lk, std::chrono::milliseconds(kIdleCloseMs / 3));
    if (!d.open || !d.closeWhenIdle) continue;
    const int64_t quietFrames = d.mixed.load() - d.lastSound.load();
    if (quietFrames * 1000 >= int64_t(kIdleCloseMs) * kDeviceRate && silent(d)) closeDevice();
  }
}

void startWatcher(Device& d) {
  if (d.watcher.joinable()) return;
  d.watcher = std::thread(watch);
  d.watcher.detach();  // the device is never destroyed; the thread sleeps till the end
}

bool validChannel(int channel) { return channel >= 0 && channel < kMixerChannels; }

// With `control` held: the device as EnsureAudio leaves it.
bool ensureOpen() {
  Device& d = device();
  if (d.open) return true;
  if (d.triedOpen && !d.closeWhenIdle) return false;
  if (!d.triedOpen) {
    d.triedOpen = true;
    if (openWith(nullptr)) {
      d.driver.clear();
    } else if (openWith("dummy")) {
      // No sound server and no card: ALSA refuses at once. The dummy driver keeps the timing.
      d.driver = "dummy";
      d.fellBack = true;
    } else {
      return false;
    }
    d.closeWhenIdle = true;
    startWatcher(d);
  } else if (!openWith(d.driver.isEmpty() ? nullptr : d.driver.constData()) &&
             !(d.driver.isEmpty() && openWith("dummy"))) {
    return false;
  }
  d.wakeWatcher.notify_all();
  return true;
}

// With `control` held: the channel's source replaced (or removed), the old one fading out
// when it was sounding; what can go is handed back to be let go outside every lock.
void replace(int channel, const SourcePtr& next, std::vector<SourcePtr>& gone) {
  Device& d = device();
  AudioLock lock;
  SourcePtr& slot = d.sources[size_t(channel)];
  Fading& f = d.fading[size_t(channel)];
  if (f.source) gone.push_back(std::move(f.source));
  f = Fading();
  if (slot && !slot->Ended()) {
    f.source = std::move(slot);
    f.left = kFadeFrames;
  } else if (slot) {
    gone.push_back(std::move(slot));
  }
  slot = next;
  d.endTold[size_t(channel)] = false;
  tellChange(d);
}

}  // namespace

// ---- PcmQueue ------------------------------------------------------------------------------

PcmQueue::PcmQueue() : oldest_(new Piece), newest_(oldest_), reading_(oldest_) {}

PcmQueue::~PcmQueue() {
  for (Piece* p = oldest_; p;) delete std::exchange(p, p->next.load());
}

void PcmQueue::Push(std::vector<int16_t> interleaved) {
  if (interleaved.size() < size_t(kDeviceChannels)) return;
  interleaved.resize(interleaved.size() / kDeviceChannels * kDeviceChannels);
  const int64_t frames = int64_t(interleaved.size()) / kDeviceChannels;
  // Pieces the reader has left behind are freed here, on the writer's thread.
  for (Piece* at = reading_.load(std::memory_order_acquire); oldest_ != at;)
    delete std::exchange(oldest_, oldest_->next.load(std::memory_order_relaxed));
  auto* piece = new Piece;
  piece->samples = std::move(interleaved);
  // Counted before it can be read, so that what is queued never goes below zero.
  pushed_.fetch_add(frames, std::memory_order_relaxed);
  newest_->next.store(piece, std::memory_order_release);
  newest_ = piece;
}

void PcmQueue::Close() { closed_ = true; }

int64_t PcmQueue::queuedFrames() const {
  // What was read first: every frame read was counted as pushed before it could be read.
  const int64_t read = read_.load(std::memory_order_acquire);
  return pushed_.load(std::memory_order_acquire) - read;
}

int PcmQueue::Read(int16_t* out, int frames) {
  Piece* p = reading_.load(std::memory_order_relaxed);
  int written = 0;
  while (written < frames) {
    if (offset_ >= p->samples.size()) {
      Piece* next = p->next.load(std::memory_order_acquire);
      if (!next) break;
      // The piece played is handed back to the writer; the next one follows in the same
      // buffer, without a gap.
      p = next;
      offset_ = 0;
      reading_.store(p, std::memory_order_release);
      continue;
    }
    const size_t left = (p->samples.size() - offset_) / kDeviceChannels;
    const size_t n = std::min(left, size_t(frames - written));
    std::memcpy(out + written * kDeviceChannels, p->samples.data() + offset_,
                n * kDeviceChannels * sizeof(int16_t));
    written += int(n);
    offset_ += n * kDeviceChannels;
  }
  read_.fetch_add(written, std::memory_order_release);
  advance(written);
  return written;
}

bool PcmQueue::Ready(int frames) const { return closed_ || queuedFrames() >= frames; }

bool PcmQueue::Ended() const {
  // Closed first: a piece pushed before Close is counted in pushed_ by then.
  return closed_.load(std::memory_order_acquire) && queuedFrames() <= 0;
}

// ---- conversion ----------------------------------------------------------------------------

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
  if (rate == kDeviceRate) {
    // Only the channels change: the first one (or two) to both sides, exactly.
    out.resize(size_t(frames) * kDeviceChannels);
    for (int64_t i = 0; i < frames; ++i) {
      out[size_t(2 * i)] = samples[i * channels];
      out[size_t(2 * i + 1)] = samples[i * channels + (channels > 1 ? 1 : 0)];
    }
    return out;
  }
  const SoxrLibrary* lib = Soxr();
  if (!lib) return out;
  // Resampled in one go, the channels kept as they are (one or two), then spread to two.
  const int kept = std::min(channels, kDeviceChannels);
  std::vector<int16_t> in(size_t(frames) * size_t(kept));
  for (int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < kept; ++c) in[size_t(i * kept + c)] = samples[i * channels + c];
  const size_t wanted = size_t(ConvertedFrames(frames, rate));
  std::vector<int16_t> resampled(wanted * size_t(kept));
  const soxr_io_spec_t io = lib->soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  const soxr_quality_spec_t q = lib->soxr_quality_spec(SOXR_VHQ, 0);
  size_t done = 0;
  const soxr_error_t err = lib->soxr_oneshot(double(rate), double(kDeviceRate), unsigned(kept),
                                        in.data(), size_t(frames), nullptr, resampled.data(),
                                        wanted, &done, &io, &q, nullptr);
  if (err || done == 0) return out;
  out.resize(done * kDeviceChannels);
  for (size_t i = 0; i < done; ++i) {
    out[2 * i] = resampled[i * size_t(kept)];
    out[2 * i + 1] = resampled[i * size_t(kept) + size_t(kept - 1)];
  }
  return out;
}

// ---- the device ----------------------------------------------------------------------------

bool EnsureAudio() {
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  const bool open = ensureOpen();
  releaseStart();
  return open;
}

bool NoAudioDevice() {
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  return d.fellBack;
}

bool DeviceOpen() {
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  return d.open;
}

bool ReopenAudio(const QString& driver, const QString& diskFile) {
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  resetDevice(true);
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
  const QByteArray name = driver.toUtf8();
  const bool open = openWith(name.isEmpty() ? nullptr : name.constData()) || openWith("dummy");
  releaseStart();
  return open;
}

void CloseAudio() {
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  resetDevice(false);
}

QString AudioDriverName() {
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  if (!d.open) return QString();
  const char* n = Sdl()->SDL_GetCurrentAudioDriver();
  return n ? QString::fromUtf8(n) : QString();
}

int ChannelChangeFd() { return device().changeFd; }

DeviceFormat Format() { return DeviceFormat{kDeviceRate, kDeviceChannels}; }

// ---- channels ------------------------------------------------------------------------------

bool PlaySource(int channel, const SourcePtr& source) {
  if (!validChannel(channel) || !source) return false;
  Device& d = device();
  std::vector<SourcePtr> gone;
  {
    std::lock_guard<std::mutex> guard(d.control);
    if (!ensureOpen()) return false;
    replace(channel, source, gone);
    d.lastSound = d.mixed.load();
    releaseStart();
  }
  return true;  // what was replaced goes here, outside every lock
}

void Halt(int channel) {
  if (!validChannel(channel)) return;
  Device& d = device();
  std::vector<SourcePtr> gone;
  bool fading = false;
  {
    std::lock_guard<std::mutex> guard(d.control);
    if (!d.open) return;
    replace(channel, nullptr, gone);
    AudioLock lock;
    // Offline the fade is mixed with the next frames rendered; nothing mixes while we wait.
    fading = d.fading[size_t(channel)].left > 0 && !d.offline;
  }
  gone.clear();
  if (!fading) return;
  // The fade is a few milliseconds and the device takes a buffer every few: wait a while for
  // it, then the source goes (a device that stopped mixing cuts it).
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFadeOutMs + 40);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard<std::mutex> guard(d.control);
    if (!d.open) return;
    SourcePtr done;
    {
      AudioLock lock;
      Fading& f = d.fading[size_t(channel)];
      if (f.left > 0 && std::chrono::steady_clock::now() < limit) continue;
      done = std::move(f.source);
      f = Fading();
    }
    return;  // `done` goes here, outside SDL's lock
  }
}

bool Playing(int channel) {
  if (!validChannel(channel)) return false;
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  if (!d.open) return false;
  AudioLock lock;
  const SourcePtr& s = d.sources[size_t(channel)];
  return s && !s->Ended();
}

SourcePtr ChannelSource(int channel) {
  if (!validChannel(channel)) return nullptr;
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  if (!d.open) return nullptr;
  AudioLock lock;
  return d.sources[size_t(channel)];
}

void SetChannelVolume(int channel, int volume) {
  SetChannelGain(channel, float(std::clamp(volume, 0, kMaxVolume)) / float(kMaxVolume));
}

void SetChannelGain(int channel, float gain) {
  if (!validChannel(channel)) return;
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  AudioLock lock;
  d.gain[size_t(channel)] = std::clamp(gain, 0.0f, 4.0f);
}

float DecibelsToGain(double db) { return float(std::pow(10.0, db / 20.0)); }

void BlockProcessSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void EndAudioThread() {
  if (const SdlLibrary* sdl = Sdl()) sdl->SDL_TLSCleanup();
}

bool OpenOffline() {
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  resetDevice(true);
  d.driver.clear();
  d.offline = true;
  d.open = true;
  d.rendered = 0;
  d.lastSound = d.mixed.load();
  return true;
}

bool Offline() {
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
  return d.offline;
}

int64_t RenderedFrames() { return device().rendered.load(); }

bool RenderOffline(int16_t* out, int frames, int waitMs) {
  Device& d = device();
  if (frames <= 0) return true;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  bool complete = true;
  int done = 0;
  while (done < frames) {
    const int n = std::min(frames - done, kMixBlock);
    // Every sounding source has the block ready (or ends within it); otherwise wait for its
    // maker, briefly, and look again. The channels are read under the same lock the interface
    // thread changes them under.
    for (;;) {
      bool ready = true;
      {
        std::lock_guard<std::mutex> mix(d.offlineMix);
        if (!d.offline) {
          std::fill_n(out, size_t(frames) * kDeviceChannels, int16_t(0));
          return false;
        }
        for (int c = 0; c < kMixerChannels && ready; ++c) {
          const Source* s = d.sources[size_t(c)].get();
          if (s && !s->Ended() && !s->Ready(n)) ready = false;
          const Fading& f = d.fading[size_t(c)];
          if (f.source && f.left > 0 && !f.source->Ended() && !f.source->Ready(std::min(n, f.left)))
            ready = false;
        }
        if (ready || !complete || std::chrono::steady_clock::now() >= limit) {
          if (!ready) complete = false;
          mixBlock(d, out + done * kDeviceChannels, n);
          if (d.tap) d.tap(out + done * kDeviceChannels, n, d.tapUser);
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    done += n;
  }
  d.rendered.fetch_add(frames);
  return complete;
}

void SetMixTap(MixTap tap, void* user) {
  Device& d = device();
  std::lock_guard<std::mutex> guard(d.control);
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

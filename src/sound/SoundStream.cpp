// SoundStream: the ring between a decoder and the device, the WAV/MP3 decoder (libsndfile) and
// the MIDI renderer (fluidsynth with a pool of loaded synthesisers).
#include "sound/SoundStream.h"

#include "sound/SoundLibraries.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SDL.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sound {

namespace {

// Native frames asked of a decoder at once: small, so a stop never waits long for the thread.
constexpr int kPieceFrames = 1024;
// Decoded before the stream is handed to the device: two device buffers.
constexpr int64_t kFirstFrames = 2 * kBufferFrames;
constexpr int kMoveFrames = 4096;

// A regular file, after links, opened so that a FIFO in its place cannot block the open.
int openRegular(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// ---- WAV and MP3 -----------------------------------------------------------------------------

class SampledDecoder : public Decoder {
public:
  static std::unique_ptr<Decoder> Open(const QString& path) {
    const int fd = openRegular(path);
    if (fd < 0) return nullptr;
    SF_INFO info{};
    SNDFILE* f = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!f) {
      ::close(fd);
      return nullptr;
    }
    // No card plays a sound of 1 Hz, nor of a million; such a header is a broken file.
    if (info.samplerate < 1000 || info.samplerate > 384000 || info.channels < 1 ||
        info.channels > 8) {
      sf_close(f);
      ::close(fd);
      return nullptr;
    }
    auto d = std::unique_ptr<SampledDecoder>(new SampledDecoder);
    d->fd_ = fd;
    d->file_ = f;
    d->info_ = info;
    return d;
  }
  ~SampledDecoder() override {
    if (file_) sf_close(file_);
    if (fd_ >= 0) ::close(fd_);
  }
  int rate() const override { return info_.samplerate; }
  int channels() const override { return info_.channels; }
  int Decode(int16_t* out, int frames) override {
    const sf_count_t n = sf_readf_short(file_, out, frames);
    return n < 0 ? -1 : int(n);
  }
  int64_t claimedMs() const override {
    if (info_.frames <= 0 || info_.frames >= SF_COUNT_MAX / 1000) return -1;
    return int64_t(info_.frames) * 1000 / info_.samplerate;
  }

private:
  SampledDecoder() = default;
  int fd_ = -1;
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
};

// ---- MIDI ------------------------------------------------------------------------------------

QString soundFontPath() {
  if (const char* env = std::getenv("K31_SOUNDFONT"); env && QFileInfo(env).isFile())
    return QString::fromLocal8Bit(env);
  const QString dir = QStringLiteral("/usr/share/sounds/sf2");
  for (const QString& name : {QStringLiteral("default-GM.sf2"), QStringLiteral("TimGM6mb.sf2"),
                              QStringLiteral("FluidR3_GM.sf2")}) {
    const QFileInfo f(dir + QLatin1Char('/') + name);
    if (f.isFile()) return f.absoluteFilePath();
  }
  const QStringList any = QDir(dir).entryList({QStringLiteral("*.sf2")}, QDir::Files, QDir::Name);
  return any.isEmpty() ? QString() : dir + QLatin1Char('/') + any.first();
}

// The synthesiser's functions, once a synthesiser exists (and so the library is loaded).
const FluidLibrary& fluid() { return *Fluidsynth(); }

// Loading the SoundFont is the slow part of a MIDI sound (tens of milliseconds): synthesisers
// are kept loaded and lent to one stream at a time.
class SynthPool {
public:
  static SynthPool& get() {
    static auto* p = new SynthPool;  // outlives every stream at exit
    return *p;
  }

  fluid_synth_t* acquire() {
    {
      std::unique_lock<std::mutex> lk(lock_);
      wake_.wait(lk, [this] { return !loading_; });
      if (!idle_.empty()) {
        fluid_synth_t* s = idle_.back();
        idle_.pop_back();
        return s;
      }
      if (failed_) return nullptr;
    }
    return create();
  }

  void release(fluid_synth_t* s) {
    if (!s) return;
    // Silence every voice so the next sound starts clean.
    fluid().fluid_synth_system_reset(s);
    std::lock_guard<std::mutex> guard(lock_);
    if (idle_.size() < size_t(kSoundChannels)) {
      idle_.push_back(s);
      return;
    }
    fluid().delete_fluid_synth(s);
  }

  void prepare() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (prepared_ || failed_ || !idle_.empty()) return;
      prepared_ = true;
      loading_ = true;
    }
    std::thread([this] {
      BlockProcessSignals();
      fluid_synth_t* s = create();
      {
        std::lock_guard<std::mutex> guard(lock_);
        loading_ = false;
        if (s) idle_.push_back(s);
      }
      wake_.notify_all();
    }).detach();
  }

private:
  fluid_synth_t* create() {
    fluid_settings_t* settings = nullptr;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Without the library there is no MIDI: its sounds are silent, like an unreadable file.
      if (!Fluidsynth()) {
        failed_ = true;
        return nullptr;
      }
      if (!settings_) {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
          fluid().fluid_set_log_function(level, nullptr, nullptr);
        settings_ = fluid().new_fluid_settings();
        // The player must follow the samples we render, not the wall clock.
        fluid().fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid().fluid_settings_setint(settings_, "synth.lock-memory", 0);
        // The default gain (0.2) is meant for many voices at once; a jingle would be barely
        // audible beside a WAV at the same channel volume.
        fluid().fluid_settings_setnum(settings_, "synth.gain", 0.6);
        fluid().fluid_settings_setnum(settings_, "synth.sample-rate", double(kDeviceRate));
        font_ = QFile::encodeName(soundFontPath());
      }
      settings = settings_;
    }
    fluid_synth_t* s = settings ? fluid().new_fluid_synth(settings) : nullptr;
    if (!s || font_.isEmpty() || fluid().fluid_synth_sfload(s, font_.constData(), 1) == FLUID_FAILED) {
      if (s) fluid().delete_fluid_synth(s);
      std::lock_guard<std::mutex> guard(lock_);
      failed_ = true;
      return nullptr;
    }
    return s;
  }

  std::mutex lock_;
  std::condition_variable wake_;
  fluid_settings_t* settings_ = nullptr;
  QByteArray font_;
  std::vector<fluid_synth_t*> idle_;
  bool prepared_ = false, loading_ = false, failed_ = false;
};

// A MIDI file is a few kilobytes; 16 MB is far past any jingle.
constexpr int64_t kMaxMidiBytes = 16 << 20;

QByteArray readBounded(const QString& path, int64_t limit) {
  const int fd = openRegular(path);
  if (fd < 0) return QByteArray();
  QByteArray data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, int(n));
    if (data.size() > limit) break;
  }
  ::close(fd);
  return data;
}

class MidiDecoder : public Decoder {
public:
  static std::unique_ptr<Decoder> Open(const QString& path) {
    const QByteArray data = readBounded(path, kMaxMidiBytes);
    if (data.size() < 14 || data.size() > kMaxMidiBytes || !data.startsWith("MThd"))
      return nullptr;
    fluid_synth_t* synth = SynthPool::get().acquire();
    if (!synth) return nullptr;
    fluid_player_t* player = fluid().new_fluid_player(synth);
    if (!player || fluid().fluid_player_add_mem(player, data.constData(), size_t(data.size())) != FLUID_OK ||
        fluid().fluid_player_play(player) != FLUID_OK) {
      if (player) fluid().delete_fluid_player(player);
      SynthPool::get().release(synth);
      return nullptr;
    }
    auto d = std::unique_ptr<MidiDecoder>(new MidiDecoder);
    d->synth_ = synth;
    d->player_ = player;
    return d;
  }
  ~MidiDecoder() override {
    fluid().fluid_player_stop(player_);
    fluid().delete_fluid_player(player_);
    SynthPool::get().release(synth_);
  }
  int rate() const override { return kDeviceRate; }
  int channels() const override { return 2; }

  // Renders until the song ends and then until its last notes have faded: the reverb leaves
  // about 3 s of near-silence, and a synchronous MIDI would wait for nothing.
  int Decode(int16_t* out, int frames) override {
    if (ended_ || rendered_ >= kMaxFrames) return 0;
    const int n = int(std::min<int64_t>(frames, kMaxFrames - rendered_));
    // The player reports its end some seconds after the last event; the song is over once
    // its ticks have run out.
    if (!songDone_) {
      const int total = fluid().fluid_player_get_total_ticks(player_);
      songDone_ = fluid().fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING ||
                  (total > 0 && fluid().fluid_player_get_current_tick(player_) >= total);
    }
    if (fluid().fluid_synth_write_s16(synth_, n, out, 0, 2, out, 1, 2) != FLUID_OK) return -1;
    rendered_ += n;
    if (songDone_) {
      tail_ += n;
      int peak = 0;
      for (int i = 0; i < n * 2; ++i) peak = std::max(peak, std::abs(int(out[i])));
      quiet_ = peak < kNearSilence ? quiet_ + n : 0;
      // Keep a few milliseconds of the fade; never more than two seconds of release.
      if (quiet_ >= kDeviceRate / 100 || tail_ >= 2 * kDeviceRate) ended_ = true;
    }
    return n;
  }

private:
  MidiDecoder() = default;
  static constexpr int64_t kMaxFrames = int64_t(kDeviceRate) * 60 * 5;  // a jingle, not an album
  static constexpr int kNearSilence = 64;                                // about -54 dBFS
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  int64_t rendered_ = 0, tail_ = 0, quiet_ = 0;
  bool songDone_ = false, ended_ = false;
};

}  // namespace

// ---- SoundStream ---------------------------------------------------------------------------

SoundStream::~SoundStream() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (convert_) SDL_FreeAudioStream(convert_);
}

int64_t SoundStream::freeFrames() const {
  return kAheadFrames - (written_.load(std::memory_order_relaxed) -
                         read_.load(std::memory_order_acquire));
}

void SoundStream::put(const int16_t* frames, int64_t count) {
  int64_t w = written_.load(std::memory_order_relaxed);
  while (count > 0) {
    const int64_t at = w % kAheadFrames;
    const int64_t n = std::min(count, kAheadFrames - at);
    std::memcpy(ring_.data() + at * kDeviceChannels, frames,
                size_t(n) * kDeviceChannels * sizeof(int16_t));
    frames += n * kDeviceChannels;
    count -= n;
    w += n;
  }
  written_.store(w, std::memory_order_release);
}

SoundStream::Step SoundStream::fill() {
  constexpr int kFrameBytes = kDeviceChannels * int(sizeof(int16_t));
  if (convert_) {
    // What the converter holds first, as far as the ring has room, and never past the
    // length of what went in (the padding below is not part of the sound).
    for (;;) {
      const int64_t left = ConvertedFrames(framesIn_, decoder_->rate()) - written_.load();
      const int64_t room = std::min({freeFrames(), int64_t(kMoveFrames), left});
      const int avail = SDL_AudioStreamAvailable(convert_) / kFrameBytes;
      const int n = int(std::min<int64_t>(room, avail));
      if (n <= 0) break;
      const int got = SDL_AudioStreamGet(convert_, moved_.data(), n * kFrameBytes);
      if (got <= 0) break;
      put(moved_.data(), got / kFrameBytes);
    }
  }
  const int64_t pending = convert_ ? SDL_AudioStreamAvailable(convert_) / kFrameBytes : 0;
  if (decoderEnded_) {
    const bool all = written_.load() >= ConvertedFrames(framesIn_, decoder_->rate());
    if (convert_ && pending > 0 && !all) return Step::Full;
    decoded_ = true;
    return Step::Done;
  }
  // Ask only for what the ring can take once converted: a low rate makes many device frames
  // of each native one.
  const int64_t room = freeFrames() - pending;
  const int rate = decoder_->rate();
  const int64_t ask = convert_ ? room * rate / kDeviceRate - 16 : room;
  if (ask < std::min<int64_t>(kPieceFrames, std::max<int64_t>(1, kAheadFrames / 8 * rate / kDeviceRate)))
    return Step::Full;
  const int n = decoder_->Decode(piece_.data(), int(std::min<int64_t>(ask, kPieceFrames)));
  if (n <= 0) {
    decoderEnded_ = true;
    if (convert_) {
      const std::vector<int16_t> pad(
          size_t(ResamplerPadFrames(decoder_->rate())) * size_t(decoder_->channels()), 0);
      SDL_AudioStreamPut(convert_, pad.data(), int(pad.size() * sizeof(int16_t)));
      SDL_AudioStreamFlush(convert_);
    }
    return Step::Progress;
  }
  if (!convert_ && decoder_->channels() == 1) {
    // Mono at the device's rate: each sample to both sides, exactly.
    for (int i = n - 1; i >= 0; --i) {
      moved_[size_t(2 * i)] = piece_[size_t(i)];
      moved_[size_t(2 * i + 1)] = piece_[size_t(i)];
    }
    put(moved_.data(), n);
  } else if (!convert_) {
    put(piece_.data(), n);
  } else if (SDL_AudioStreamPut(convert_, piece_.data(),
                                n * decoder_->channels() * int(sizeof(int16_t))) != 0) {
    decoderEnded_ = true;
  } else {
    framesIn_ += n;
  }
  return Step::Progress;
}

void SoundStream::run() {
  BlockProcessSignals();
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stop_) return;
    }
    const Step s = fill();
    if (s == Step::Done) return;
    if (s == Step::Full) {
      // The device takes a buffer every 11 ms; the ring holds half a second.
      std::unique_lock<std::mutex> lk(lock_);
      wake_.wait_for(lk, std::chrono::milliseconds(10), [this] { return stop_; });
    }
  }
}

int SoundStream::Read(int16_t* out, int frames) {
  const int64_t r = read_.load(std::memory_order_relaxed);
  const int64_t avail = written_.load(std::memory_order_acquire) - r;
  const int64_t n = std::min<int64_t>(frames, avail);
  int64_t done = 0;
  while (done < n) {
    const int64_t at = (r + done) % kAheadFrames;
    const int64_t k = std::min(n - done, kAheadFrames - at);
    std::memcpy(out + done * kDeviceChannels, ring_.data() + at * kDeviceChannels,
                size_t(k) * kDeviceChannels * sizeof(int16_t));
    done += k;
  }
  read_.store(r + n, std::memory_order_release);
  advance(int(n));
  return int(n);
}

bool SoundStream::Ended() const {
  return decoded_.load(std::memory_order_acquire) &&
         read_.load(std::memory_order_acquire) == written_.load(std::memory_order_acquire);
}

std::shared_ptr<SoundStream> SoundStream::Start(std::unique_ptr<Decoder> decoder) {
  if (!decoder || decoder->rate() <= 0 || decoder->channels() <= 0) return nullptr;
  std::shared_ptr<SoundStream> s(new SoundStream);
  s->claimedMs_ = decoder->claimedMs();
  if (decoder->rate() != kDeviceRate || decoder->channels() > kDeviceChannels) {
    s->convert_ = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(decoder->channels()), decoder->rate(),
                                     AUDIO_S16SYS, kDeviceChannels, kDeviceRate);
    if (!s->convert_) return nullptr;
  }
  s->ring_.assign(size_t(kAheadFrames) * kDeviceChannels, 0);
  s->piece_.assign(size_t(kPieceFrames) * size_t(decoder->channels()), 0);
  s->moved_.assign(size_t(kMoveFrames) * kDeviceChannels, 0);
  s->decoder_ = std::move(decoder);
  // The first buffer now, on the caller's thread: the sound starts with the device's next one.
  while (s->written_.load() < kFirstFrames) {
    const Step step = s->fill();
    if (step != Step::Progress) break;
  }
  if (s->written_.load() == 0) return nullptr;
  if (!s->decoded_) s->thread_ = std::thread(&SoundStream::run, s.get());
  return s;
}

std::shared_ptr<SoundStream> OpenSound(const QString& path, SoundKind kind) {
  if (path.isEmpty()) return nullptr;
  std::unique_ptr<Decoder> d =
      kind == SoundKind::Midi ? MidiDecoder::Open(path) : SampledDecoder::Open(path);
  return SoundStream::Start(std::move(d));
}

void PrepareMidi() { SynthPool::get().prepare(); }

}  // namespace sound

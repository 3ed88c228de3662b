// SoundStream: the ring between a decoder and the device, the resampler on the way (libsoxr),
// the WAV decoder (libsndfile), the MP3 decoder (libmpg123) and the MIDI renderer (fluidsynth
// with a pool of loaded synthesisers).
#include "sound/SoundStream.h"

#include "sound/SoundLibraries.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace sound {

namespace {

// Native frames asked of a decoder at once: small, so a stop never waits long for the thread.
constexpr int kPieceFrames = 1024;
// Decoded before the stream is handed to the device (about 20 ms): the decoder then keeps
// ahead of the device's buffers from the start.
constexpr int64_t kFirstFrames = 1024;
// What the resampler may hold back and hand out at once beyond a piece's own share.
constexpr int64_t kResamplerSlack = 2048;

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
    const SndfileLibrary* sf = Sndfile();
    if (!sf) return nullptr;  // without its reader a WAV file is one that cannot be read
    const int fd = openRegular(path);
    if (fd < 0) return nullptr;
    SF_INFO info{};
    SNDFILE* f = sf->sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!f) {
      ::close(fd);
      return nullptr;
    }
    // No card plays a sound of 1 Hz, nor of a million; such a header is a broken file.
    if (info.samplerate < 1000 || info.samplerate > 384000 || info.channels < 1 ||
        info.channels > 8) {
      sf->sf_close(f);
      ::close(fd);
      return nullptr;
    }
    auto d = std::unique_ptr<SampledDecoder>(new SampledDecoder);
    d->fd_ = fd;
    d->file_ = f;
    d->info_ = info;
    return d;
  }
  // libsndfile takes the file as a sound (which may hold no frame at all).
  static bool Opens(const QString& path) { return Open(path) != nullptr; }
  ~SampledDecoder() override {
    if (file_) Sndfile()->sf_close(file_);
    if (fd_ >= 0) ::close(fd_);
  }
  int rate() const override { return info_.samplerate; }
  int channels() const override { return info_.channels; }
  // Floats, whatever the file holds: libsndfile scales integer samples to full scale 1 and
  // hands float files over as they are (read as 16-bit they would come out as silence).
  int Decode(float* out, int frames) override {
    const sf_count_t n = Sndfile()->sf_readf_float(file_, out, frames);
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

// ---- MP3 -------------------------------------------------------------------------------------

// Only called once the library is known to be there.
const Mpg123Library& mp() { return *Mpg123(); }
const SoxrLibrary& sx() { return *Soxr(); }

// libmpg123 decodes frame by frame to the file's real end, whatever a header claims, and finds
// its way past damage to the next good frame.
class MpegDecoder : public Decoder {
public:
  static std::unique_ptr<Decoder> Open(const QString& path) {
    // Without the library, libsndfile reads the file (it knows MP3 too, less well).
    if (!Mpg123()) return nullptr;
    static const bool ready = mp().mpg123_init() == MPG123_OK;
    if (!ready) return nullptr;
    const int fd = openRegular(path);
    if (fd < 0) return nullptr;
    auto d = std::unique_ptr<MpegDecoder>(new MpegDecoder);
    d->fd_ = fd;
    int err = MPG123_OK;
    d->mh_ = mp().mpg123_new(nullptr, &err);
    if (!d->mh_) return nullptr;
    mp().mpg123_param(d->mh_, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.);
    // Look as far as it takes for the next frame after damage.
    mp().mpg123_param(d->mh_, MPG123_RESYNC_LIMIT, -1, 0.);
    if (mp().mpg123_open_fd(d->mh_, fd) != MPG123_OK) return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mp().mpg123_getformat(d->mh_, &rate, &channels, &encoding) != MPG123_OK) return nullptr;
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 2 ||
        encoding != MPG123_ENC_FLOAT_32)
      return nullptr;
    // One format from here on, even where a later frame says otherwise.
    mp().mpg123_format_none(d->mh_);
    mp().mpg123_format(d->mh_, rate, channels, MPG123_ENC_FLOAT_32);
    d->rate_ = int(rate);
    d->channels_ = channels;
    // No length is claimed: without a Xing header it is a guess that may be a third of the
    // truth, and walking every frame header first costs 40 ms on a long file. A synchronous
    // wait ends when the decoding does.
    return d;
  }
  ~MpegDecoder() override {
    if (mh_) {
      mp().mpg123_close(mh_);
      mp().mpg123_delete(mh_);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  int rate() const override { return rate_; }
  int channels() const override { return channels_; }
  int Decode(float* out, int frames) override {
    const size_t want = size_t(frames) * size_t(channels_) * sizeof(float);
    size_t got = 0;
    // A few tries: a new format or a damaged frame gives nothing once and then goes on.
    for (int tries = 0; tries < 64 && got == 0; ++tries) {
      size_t done = 0;
      const int rc = mp().mpg123_read(mh_, reinterpret_cast<unsigned char*>(out), want, &done);
      got = done;
      if (rc == MPG123_DONE) break;
      if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT && got == 0 && ++errors_ > 1000) return -1;
    }
    return int(got / (sizeof(float) * size_t(channels_)));
  }

private:
  MpegDecoder() = default;
  int fd_ = -1;
  mpg123_handle* mh_ = nullptr;
  int rate_ = 0, channels_ = 0, errors_ = 0;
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

  // A synthesiser can be had: the SoundFont is there and loads.
  bool usable() {
    std::lock_guard<std::mutex> guard(lock_);
    return !failed_;
  }

  bool prepared() {
    std::lock_guard<std::mutex> guard(lock_);
    return prepared_ || !idle_.empty();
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
  int Decode(float* out, int frames) override {
    if (ended_ || rendered_ >= kMaxFrames) return 0;
    const int n = int(std::min<int64_t>(frames, kMaxFrames - rendered_));
    // The player reports its end some seconds after the last event; the song is over once
    // its ticks have run out.
    if (!songDone_) {
      const int total = fluid().fluid_player_get_total_ticks(player_);
      songDone_ = fluid().fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING ||
                  (total > 0 && fluid().fluid_player_get_current_tick(player_) >= total);
    }
    if (fluid().fluid_synth_write_float(synth_, n, out, 0, 2, out, 1, 2) != FLUID_OK) return -1;
    rendered_ += n;
    if (songDone_) {
      tail_ += n;
      float peak = 0;
      for (int i = 0; i < n * 2; ++i) peak = std::max(peak, std::abs(out[i]));
      quiet_ = peak < kNearSilence ? quiet_ + n : 0;
      // Keep a few milliseconds of the fade; never more than two seconds of release.
      if (quiet_ >= kDeviceRate / 100 || tail_ >= 2 * kDeviceRate) ended_ = true;
    }
    return n;
  }

private:
  MidiDecoder() = default;
  static constexpr int64_t kMaxFrames = int64_t(kDeviceRate) * 60 * 5;  // a jingle, not an album
  static constexpr float kNearSilence = 64.0f / 32768;                   // about -54 dBFS
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  int64_t rendered_ = 0, tail_ = 0, quiet_ = 0;
  bool songDone_ = false, ended_ = false;
};

}  // namespace

// ---- SoundStream ---------------------------------------------------------------------------

SoundStream::~SoundStream() {
  stop_ = true;
  wake_.release();
  if (thread_.joinable()) thread_.join();
  if (resampler_) sx().soxr_delete(resampler_);
}

int64_t SoundStream::freeFrames() const {
  return kAheadFrames - (written_.load(std::memory_order_relaxed) -
                         read_.load(std::memory_order_acquire));
}

int64_t SoundStream::stepFrames() const {
  if (!resampler_) return kPieceFrames;
  return int64_t(kPieceFrames) * kDeviceRate / decoder_->rate() + 1 + kResamplerSlack;
}

void SoundStream::put(const float* frames, int64_t count) {
  int64_t w = written_.load(std::memory_order_relaxed);
  for (int64_t i = 0; i < count; ++i) {
    int16_t* to = ring_.data() + (w % kAheadFrames) * kDeviceChannels;
    for (int c = 0; c < kDeviceChannels; ++c) {
      // A float file may go past full scale: clip, never wrap round.
      const float v = std::clamp(frames[i * kDeviceChannels + c] * 32768.0f, -32768.0f, 32767.0f);
      to[c] = int16_t(std::lrint(v));
    }
    ++w;
  }
  written_.store(w, std::memory_order_release);
}

SoundStream::Step SoundStream::fill() {
  if (decoded_) return Step::Done;
  if (freeFrames() < stepFrames()) return Step::Full;
  const int channels = decoder_->channels();
  int n = 0;
  if (!decoderEnded_) {
    n = decoder_->Decode(piece_.data(), kPieceFrames);
    if (n <= 0) {
      n = 0;
      decoderEnded_ = true;
    }
  }
  // Two channels: mono to both sides; of more, the front pair with the centre in both.
  for (int i = 0; i < n; ++i) {
    const float* f = piece_.data() + size_t(i) * size_t(channels);
    float l = f[0], r = channels > 1 ? f[1] : f[0];
    if (channels > 2) {
      l += 0.7071f * f[2];
      r += 0.7071f * f[2];
    }
    stereo_[size_t(2 * i)] = l;
    stereo_[size_t(2 * i + 1)] = r;
  }
  if (!resampler_) {
    put(stereo_.data(), n);
    if (decoderEnded_) decoded_ = true;
    return decoderEnded_ ? Step::Done : Step::Progress;
  }
  // The resampler works block by block; at the end it is asked (with no input) for what it
  // still holds, until nothing more comes.
  size_t out = 0;
  soxr_error_t err = nullptr;
  if (n > 0) {
    size_t in = 0;
    err = sx().soxr_process(resampler_, stereo_.data(), size_t(n), &in, resampled_.data(),
                       resampled_.size() / kDeviceChannels, &out);
  } else {
    err = sx().soxr_process(resampler_, nullptr, 0, nullptr, resampled_.data(),
                       resampled_.size() / kDeviceChannels, &out);
  }
  if (err) {
    decoded_ = true;
    return Step::Done;
  }
  put(resampled_.data(), int64_t(out));
  if (decoderEnded_ && out == 0) {
    decoded_ = true;
    return Step::Done;
  }
  return Step::Progress;
}

void SoundStream::run() {
  BlockProcessSignals();
  while (!stop_) {
    const Step s = fill();
    if (s == Step::Done) return;
    if (s != Step::Full) continue;
    // Asleep until the device has played a good part of the ring; the audio thread wakes us.
    wantsRoom_ = true;
    if (freeFrames() >= stepFrames()) {
      wantsRoom_ = false;
      continue;
    }
    (void)wake_.try_acquire_for(std::chrono::seconds(1));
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
  // Half the ring free: time to decode again. Releasing a semaphore never blocks.
  if (freeFrames() >= kAheadFrames / 2 && wantsRoom_.exchange(false)) wake_.release();
  return int(n);
}

bool SoundStream::Ended() const {
  return decoded_.load(std::memory_order_acquire) &&
         read_.load(std::memory_order_acquire) == written_.load(std::memory_order_acquire);
}

bool SoundStream::Ready(int frames) const {
  if (decoded_.load(std::memory_order_acquire)) return true;
  return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire) >= frames;
}

std::shared_ptr<SoundStream> SoundStream::Start(std::unique_ptr<Decoder> decoder) {
  if (!decoder || decoder->rate() <= 0 || decoder->channels() <= 0) return nullptr;
  std::shared_ptr<SoundStream> s(new SoundStream);
  s->claimedMs_ = decoder->claimedMs();
  if (decoder->rate() != kDeviceRate) {
    if (!Soxr()) return nullptr;
    // Very high quality: images and spurs far below anything a chime holds (-140 dB).
    const soxr_io_spec_t io = sx().soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = sx().soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t err = nullptr;
    s->resampler_ = sx().soxr_create(double(decoder->rate()), double(kDeviceRate), kDeviceChannels,
                                &err, &io, &q, nullptr);
    if (!s->resampler_ || err) return nullptr;
  }
  s->ring_.assign(size_t(kAheadFrames) * kDeviceChannels, 0);
  s->piece_.assign(size_t(kPieceFrames) * size_t(decoder->channels()), 0.0f);
  s->stereo_.assign(size_t(kPieceFrames) * kDeviceChannels, 0.0f);
  s->decoder_ = std::move(decoder);
  if (s->resampler_) s->resampled_.assign(size_t(s->stepFrames()) * kDeviceChannels, 0.0f);
  // The first buffer now, on the caller's thread: the sound starts with the device's next one.
  while (s->written_.load() < kFirstFrames) {
    const Step step = s->fill();
    if (step != Step::Progress) break;
  }
  if (s->written_.load() == 0) return nullptr;
  if (!s->decoded_) s->thread_ = std::thread(&SoundStream::run, s.get());
  return s;
}

std::shared_ptr<SoundStream> OpenSound(const QString& path, SoundKind kind, QString* why) {
  auto fail = [why](const QString& text) -> std::shared_ptr<SoundStream> {
    if (why) *why = text;
    return nullptr;
  };
  if (path.isEmpty()) return fail(QStringLiteral("サウンドが選ばれていません。"));
  const QFileInfo info(path);
  if (!info.exists()) return fail(QStringLiteral("ファイルが見つかりません。"));
  if (!info.isFile()) return fail(QStringLiteral("通常のファイルではありません。"));
  const int fd = openRegular(path);
  if (fd < 0) return fail(QStringLiteral("ファイルを開けません（%1）。").arg(QString::fromLocal8Bit(strerror(errno))));
  ::close(fd);
  if (info.size() == 0) return fail(QStringLiteral("ファイルが空です。"));
  std::shared_ptr<SoundStream> s;
  if (kind == SoundKind::Midi) {
    s = SoundStream::Start(MidiDecoder::Open(path));
    if (!s && !SynthPool::get().usable())
      return fail(QStringLiteral("MIDI の音色（SoundFont）が見つからないか、読めません。"));
    if (!s) return fail(QStringLiteral("MIDI として読めません（壊れているか、中身が MIDI ではありません）。"));
    return s;
  }
  if (kind == SoundKind::Mpeg) {
    if ((s = SoundStream::Start(MpegDecoder::Open(path)))) return s;
  }
  if ((s = SoundStream::Start(SampledDecoder::Open(path)))) return s;
  if (kind == SoundKind::Mpeg)
    return fail(QStringLiteral("MP3 として読めません（壊れているか、中身が MP3 ではありません）。"));
  return fail(SampledDecoder::Opens(path)
                  ? QStringLiteral("音が入っていません。")
                  : QStringLiteral("WAV として読めません（壊れているか、中身が WAV ではありません）。"));
}

void PrepareMidi() { SynthPool::get().prepare(); }
bool MidiPrepared() { return SynthPool::get().prepared(); }

}  // namespace sound

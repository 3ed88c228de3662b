// Mixer: SDL2 + SDL2_mixer device handling, clip conversion and MIDI rendering.
#include "sound/Mixer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

namespace sound {

namespace {

constexpr int kWantedRate = 48000;
constexpr int kWantedChannels = 2;
// 512 frames at 48 kHz is about 11 ms: short enough that a sound starts when asked.
constexpr int kBufferFrames = 512;
constexpr int kDefaultVolume = MIX_MAX_VOLUME / 4;

struct Device {
  bool open = false;
  bool triedOpen = false;
  DeviceFormat format;
  std::array<ClipPtr, kMixerChannels> held;
};

// Never destroyed: voices and channels held by other singletons stop on it at exit.
Device& device() {
  static Device* d = new Device;
  return *d;
}

// `driver` null: whatever SDL (or SDL_AUDIODRIVER) picks. A named driver overrides the
// environment, which would otherwise win over a hint.
bool openWith(const char* driver) {
  Device& d = device();
  if (driver && *driver)
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  else
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // The device format is fixed: the clips we build ourselves (MIDI, speech) are made for it.
  if (Mix_OpenAudioDevice(kWantedRate, AUDIO_S16SYS, kWantedChannels, kBufferFrames, nullptr,
                          0) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  d.format = DeviceFormat{rate, channels};
  Mix_AllocateChannels(kMixerChannels);
  for (int c = 0; c < kMixerChannels; ++c) Mix_Volume(c, kDefaultVolume);
  d.open = true;
  return true;
}

void closeDevice() {
  Device& d = device();
  if (!d.open) return;
  Mix_HaltChannel(-1);
  for (auto& s : d.held) s.reset();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  d.open = false;
}

}  // namespace

// ---- Clip ------------------------------------------------------------------------------

Clip::~Clip() {
  // Over our own buffer the chunk does not own its samples: SDL_mixer frees the header only.
  if (chunk_) Mix_FreeChunk(chunk_);
}

int64_t Clip::frames() const {
  if (!chunk_ || format_.channels <= 0) return 0;
  return int64_t(chunk_->alen) / (2 * format_.channels);
}

int Clip::lengthMs() const {
  if (format_.rate <= 0) return 0;
  return int(frames() * 1000 / format_.rate);
}

ClipPtr Clip::adopt(Mix_Chunk* chunk) {
  if (!chunk) return nullptr;
  ClipPtr c(new Clip);
  c->chunk_ = chunk;
  c->format_ = device().format;
  return c;
}

ClipPtr Clip::fromPcm(const int16_t* samples, int64_t frames, int rate, int channels) {
  if (!EnsureAudio() || !samples || frames <= 0 || rate <= 0 || channels <= 0) return nullptr;
  const DeviceFormat s = device().format;
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_S16SYS, Uint8(channels), rate, AUDIO_S16SYS, Uint8(s.channels),
                         s.rate);
  if (!stream) return nullptr;
  ClipPtr c(new Clip);
  c->format_ = s;
  const int64_t inBytes = frames * channels * 2;
  // SDL_AudioStreamPut takes an int: feed long sounds in pieces.
  constexpr int64_t kPiece = 1 << 20;
  bool ok = true;
  for (int64_t off = 0; off < inBytes && ok; off += kPiece) {
    const int n = int(std::min(kPiece, inBytes - off));
    ok = SDL_AudioStreamPut(stream, reinterpret_cast<const uint8_t*>(samples) + off, n) == 0;
  }
  ok = ok && SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    const int avail = SDL_AudioStreamAvailable(stream);
    c->owned_.resize(size_t(std::max(avail, 0)));
    const int got = avail > 0 ? SDL_AudioStreamGet(stream, c->owned_.data(), avail) : 0;
    c->owned_.resize(size_t(std::max(got, 0)));
  }
  SDL_FreeAudioStream(stream);
  if (!ok || c->owned_.empty()) return nullptr;
  c->chunk_ = Mix_QuickLoad_RAW(c->owned_.data(), Uint32(c->owned_.size()));
  if (!c->chunk_) return nullptr;
  return c;
}

// ---- the device ------------------------------------------------------------------------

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
  if (!diskFile.isEmpty()) {
    // SDL reads the disk driver's file name from the environment only.
    setenv("SDL_DISKAUDIOFILE", QFile::encodeName(diskFile).constData(), 1);
  }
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

// ---- decoders --------------------------------------------------------------------------

ClipPtr DecodeSampled(const QString& path) {
  if (!EnsureAudio()) return nullptr;
  // SDL opens the path as given (UTF-8 on this system): no shell and no quoting involved.
  SDL_RWops* rw = SDL_RWFromFile(QFile::encodeName(path).constData(), "rb");
  if (!rw) return nullptr;
  return Clip::adopt(Mix_LoadWAV_RW(rw, 1));
}

namespace {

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

// One synthesiser for the process: loading the SoundFont is the slow part.
struct MidiSynth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int rate = 0;
  bool failed = false;
  std::mutex lock;
};

MidiSynth& midiSynth(int rate) {
  static MidiSynth m;
  if (m.synth && m.rate == rate) return m;
  if (m.failed) return m;
  if (m.synth) {
    delete_fluid_synth(m.synth);
    m.synth = nullptr;
  }
  if (!m.settings) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, nullptr, nullptr);
    m.settings = new_fluid_settings();
    // The player must follow the samples we render, not the wall clock.
    fluid_settings_setstr(m.settings, "player.timing-source", "sample");
    fluid_settings_setint(m.settings, "synth.lock-memory", 0);
    // The default gain (0.2) is meant for many voices at once; a jingle would be barely audible
    // beside a WAV at the same channel volume.
    fluid_settings_setnum(m.settings, "synth.gain", 0.6);
  }
  fluid_settings_setnum(m.settings, "synth.sample-rate", double(rate));
  m.synth = new_fluid_synth(m.settings);
  const QString sf = soundFontPath();
  if (!m.synth || sf.isEmpty() ||
      fluid_synth_sfload(m.synth, QFile::encodeName(sf).constData(), 1) == FLUID_FAILED) {
    if (m.synth) delete_fluid_synth(m.synth);
    m.synth = nullptr;
    m.failed = true;
    return m;
  }
  m.rate = rate;
  return m;
}

// Renders until the song ends, plus the release of its last notes, then cuts the near-silence
// the reverb leaves (about 3 s), or a synchronous MIDI would wait for nothing.
std::vector<int16_t> renderMidi(fluid_synth_t* synth, const QByteArray& file, int rate) {
  std::vector<int16_t> pcm;
  fluid_player_t* player = new_fluid_player(synth);
  if (!player) return pcm;
  if (fluid_player_add_mem(player, file.constData(), size_t(file.size())) != FLUID_OK ||
      fluid_player_play(player) != FLUID_OK) {
    delete_fluid_player(player);
    return pcm;
  }
  constexpr int kBlock = 1024;
  const int64_t maxFrames = int64_t(rate) * 60 * 5;  // five minutes: a jingle, not an album
  const int64_t tailFrames = int64_t(rate) * 2;
  int64_t frames = 0, tail = -1;
  std::vector<int16_t> block(kBlock * 2);
  while (frames < maxFrames) {
    if (tail < 0 && fluid_player_get_status(player) != FLUID_PLAYER_PLAYING) tail = 0;
    if (tail >= tailFrames) break;
    if (fluid_synth_write_s16(synth, kBlock, block.data(), 0, 2, block.data(), 1, 2) !=
        FLUID_OK)
      break;
    pcm.insert(pcm.end(), block.begin(), block.end());
    frames += kBlock;
    if (tail >= 0) tail += kBlock;
  }
  fluid_player_stop(player);
  delete_fluid_player(player);
  // Silence every voice so the next render starts clean.
  fluid_synth_system_reset(synth);

  constexpr int kNearSilence = 64;  // about -54 dBFS
  size_t end = pcm.size();
  while (end > 0 && std::abs(int(pcm[end - 1])) < kNearSilence) --end;
  // Keep whole frames and a few milliseconds of the fade.
  end = std::min(pcm.size(), (end + 1) / 2 * 2 + size_t(rate / 100) * 2);
  pcm.resize(end);
  return pcm;
}

}  // namespace

ClipPtr DecodeMidi(const QString& path) {
  if (!EnsureAudio()) return nullptr;
  QFile f(path);
  constexpr qint64 kMaxMidiBytes = 16 << 20;
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxMidiBytes) return nullptr;
  const QByteArray data = f.readAll();
  if (data.size() < 14 || !data.startsWith("MThd")) return nullptr;
  const int rate = device().format.rate;
  std::vector<int16_t> pcm;
  {
    MidiSynth& m = midiSynth(rate);
    if (!m.synth) return nullptr;
    std::lock_guard<std::mutex> guard(m.lock);
    pcm = renderMidi(m.synth, data, rate);
  }
  if (pcm.size() < 2) return nullptr;
  return Clip::fromPcm(pcm.data(), int64_t(pcm.size() / 2), rate, 2);
}

// ---- channels --------------------------------------------------------------------------

bool PlayClip(int channel, const ClipPtr& clip) {
  if (channel < 0 || channel >= kMixerChannels || !clip || !EnsureAudio()) return false;
  Device& d = device();
  Mix_HaltChannel(channel);
  d.held[size_t(channel)] = clip;
  if (Mix_PlayChannel(channel, clip->chunk(), 0) < 0) {
    d.held[size_t(channel)].reset();
    return false;
  }
  return true;
}

void Halt(int channel) {
  if (channel < 0 || channel >= kMixerChannels) return;
  Device& d = device();
  if (!d.open) return;
  // Halting holds the audio lock, so the clip is no longer mixed once it returns.
  Mix_HaltChannel(channel);
  d.held[size_t(channel)].reset();
}

bool Playing(int channel) {
  if (channel < 0 || channel >= kMixerChannels || !device().open) return false;
  return Mix_Playing(channel) != 0;
}

void SetChannelVolume(int channel, int volume) {
  if (channel < 0 || channel >= kMixerChannels || !EnsureAudio()) return;
  Mix_Volume(channel, std::clamp(volume, 0, MIX_MAX_VOLUME));
}

}  // namespace sound

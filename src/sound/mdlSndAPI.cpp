// mdlSndAPI: the board's sound channels over the mixer. A channel's alias names one slot; a
// slot holds at most one open sound, and opening closes what it held.
#include "sound/mdlSndAPI.h"

#include "sound/Mixer.h"
#include "support/ApiLib.h"

#include <QFileInfo>
#include <map>

namespace mdlSndAPI {

namespace {

enum class DeviceType { None, WaveAudio, MpegVideo, Sequencer };

struct Slot {
  int mixerChannel = -1;
  QString path;  // empty: closed
  sound::ClipPtr clip;
};

std::map<QString, Slot>& slotMap() {
  static auto* s = new std::map<QString, Slot>;  // outlives every caller at exit
  return *s;
}

int mixerChannelOf(const QString& channel) {
  static const QString names[sound::kSoundChannels] = {
      QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4")};
  for (int i = 0; i < sound::kSoundChannels; ++i)
    if (channel == names[i]) return i;
  return -1;
}

Slot* slotFor(const QString& channel) {
  const int mixer = mixerChannelOf(channel);
  if (mixer < 0) return nullptr;
  Slot& s = slotMap()[Alias(channel)];
  s.mixerChannel = mixer;
  return &s;
}

// The type comes from the name, not the contents: the last three characters, trimmed and
// upper-cased, so "Chime.Wav" is a wave file and "chime.wave" is nothing we play.
DeviceType typeOf(const QString& path) {
  const QString ending = path.right(3).trimmed().toUpper();
  if (ending == QLatin1String("WAV")) return DeviceType::WaveAudio;
  if (ending == QLatin1String("MP3")) return DeviceType::MpegVideo;
  if (ending == QLatin1String("MID")) return DeviceType::Sequencer;
  return DeviceType::None;
}

void close(Slot& s) {
  sound::Halt(s.mixerChannel);
  s.clip.reset();
  s.path.clear();
}

}  // namespace

QString Alias(const QString& channel) { return ApiLib::ProgramBaseName() + channel; }

void SndPlay(const QString& path, const QString& channel, bool wait, int pauseMs) {
  // Only ordinary files count; a missing one leaves the channel's sound playing.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  Slot* s = slotFor(channel);
  if (!s) return;
  close(*s);

  sound::ClipPtr clip;
  switch (typeOf(path)) {
  case DeviceType::WaveAudio:
  case DeviceType::MpegVideo:
    clip = sound::DecodeSampled(path);
    break;
  case DeviceType::Sequencer:
    clip = sound::DecodeMidi(path);
    break;
  case DeviceType::None:
    return;  // the channel stays closed
  }
  if (!clip) return;  // the open failed: closed, silent
  s->clip = clip;
  s->path = path;
  if (!sound::PlayClip(s->mixerChannel, clip)) return;

  if (!wait) return;
  // The windows keep painting and the operator's input is ignored until the sound ends. The
  // limit only guards against a device that stopped mixing.
  // A timer during the wait may play on this channel again; that too ends our sound.
  const int mixer = s->mixerChannel;
  const QString alias = Alias(channel);
  const sound::ClipPtr playing = clip;
  ApiLib::waiter().waitUntil(
      [mixer, alias, playing] {
        return !sound::Playing(mixer) || slotMap()[alias].clip != playing;
      },
      clip->lengthMs() + 2000);
  if (pauseMs > 0) ApiLib::WaitPainting(pauseMs);
}

void SndCloseAll() {
  for (const char* name : {"S1", "S2", "S3", "S4"}) {
    if (Slot* s = slotFor(QString::fromLatin1(name))) close(*s);
  }
}

QString OpenPath(const QString& channel) {
  const auto it = slotMap().find(Alias(channel));
  return it == slotMap().end() ? QString() : it->second.path;
}

bool ChannelPlaying(const QString& channel) {
  const auto it = slotMap().find(Alias(channel));
  return it != slotMap().end() && !it->second.path.isEmpty() &&
         sound::Playing(it->second.mixerChannel);
}

}  // namespace mdlSndAPI

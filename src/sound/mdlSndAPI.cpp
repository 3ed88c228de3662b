// mdlSndAPI: the board's sound channels over the mixer. A channel's alias names one slot; a
// slot holds at most one open sound, and opening closes what it held.
#include "sound/mdlSndAPI.h"

#include "sound/Mixer.h"
#include "sound/SoundStream.h"
#include "sound/Speech.h"
#include "support/ApiLib.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace {

enum class DeviceType { None, WaveAudio, MpegVideo, Sequencer };

int mixerChannelOf(const QString& channel) {
  static const QString names[sound::kSoundChannels] = {
      QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4")};
  for (int i = 0; i < sound::kSoundChannels; ++i)
    if (channel == names[i]) return i;
  return -1;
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

}  // namespace

SoundChannels::SoundChannels() = default;

// The streams stop with their channels: nothing of ours is mixed after the owner is gone.
SoundChannels::~SoundChannels() { SndCloseAll(); }

SoundChannels::Slot* SoundChannels::slotFor(const QString& channel) {
  const int mixer = mixerChannelOf(channel);
  if (mixer < 0) return nullptr;
  Slot& s = slots_[Alias(channel)];
  s.mixerChannel = mixer;
  return &s;
}

const SoundChannels::Slot* SoundChannels::findSlot(const QString& channel) const {
  const auto it = slots_.find(Alias(channel));
  return it == slots_.end() ? nullptr : &it->second;
}

void SoundChannels::close(Slot& s) {
  if (s.stream) sound::Halt(s.mixerChannel);
  s.stream.reset();
  s.path.clear();
}

// A synchronous sound ends when its stream has been played, when its channel is stopped or
// played again (by "■", or a timer during the wait), when the device stops taking sound for two
// seconds of the wait's clock (a device that stopped mixing), or after the limit, where it is
// cut. The mixer tells when a channel changes; the stall is looked at four times a second.
void SoundChannels::waitForEnd(const QString& channel,
                               const std::shared_ptr<sound::SoundStream>& stream) {
  const QString alias = Alias(channel);
  int64_t lastPlayed = -1;
  // On the wait's own clock: in a recording the device's sound follows the ride's clock, and a
  // slow frame must not look like a device that stopped.
  ApiLib::Waiter& waits = ApiLib::waiter();
  int64_t stillSince = waits.msecs();
  constexpr int kStallMs = 2000;
  const int64_t claimed = stream->claimedMs() >= 0 ? stream->claimedMs() + kStallMs : syncLimitMs_;
  const int limit = int(std::min<int64_t>(claimed, syncLimitMs_));
  auto ours = [&] {
    const auto it = slots_.find(alias);
    return it != slots_.end() && it->second.stream == stream;
  };
  ApiLib::waiter().waitUntil(
      [&] {
        if (!ours() || stream->Ended()) return true;
        const int64_t played = stream->played();
        if (played != lastPlayed) {
          lastPlayed = played;
          stillSince = waits.msecs();
        }
        return waits.msecs() - stillSince > kStallMs;
      },
      limit, sound::ChannelChangeFd(), 250);
  // Past the limit the sound is cut, so what the board does next is not drowned.
  if (ours() && !stream->Ended()) SndClose(channel);
}

QString SoundChannels::Alias(const QString& channel) { return ApiLib::ProgramBaseName() + channel; }

void SoundChannels::SndPlay(const QString& path, const QString& channel, bool wait, int pauseMs) {
  // Only ordinary files count; a missing one leaves the channel's sound playing.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  Slot* s = slotFor(channel);
  if (!s) return;
  close(*s);

  // Opening is decoding the first buffer; the stream decodes the rest as it plays, so this
  // returns at once for a sound of any length.
  std::shared_ptr<sound::SoundStream> stream;
  switch (typeOf(path)) {
  case DeviceType::WaveAudio:
    stream = sound::OpenSound(path, sound::SoundKind::Sampled);
    break;
  case DeviceType::MpegVideo:
    stream = sound::OpenSound(path, sound::SoundKind::Mpeg);
    break;
  case DeviceType::Sequencer:
    stream = sound::OpenSound(path, sound::SoundKind::Midi);
    break;
  case DeviceType::None:
    return;  // the channel stays closed
  }
  if (!stream) return;  // the open failed: closed, silent
  s->stream = stream;
  s->path = path;
  sound::SetChannelGain(s->mixerChannel, chimeGain_);
  if (!sound::PlaySource(s->mixerChannel, stream)) return;

  if (!wait) return;
  // The windows keep painting and the operator's input is ignored until the sound ends.
  waitForEnd(channel, stream);
  if (pauseMs > 0) ApiLib::WaitPainting(pauseMs);
}

QString SoundChannels::Audition(const QString& path) {
  sound::SoundKind kind = sound::SoundKind::Sampled;
  switch (typeOf(path)) {
    case DeviceType::WaveAudio: break;
    case DeviceType::MpegVideo: kind = sound::SoundKind::Mpeg; break;
    case DeviceType::Sequencer: kind = sound::SoundKind::Midi; break;
    case DeviceType::None:
      return path.isEmpty() ? QStringLiteral("サウンドが選ばれていません。")
                            : QStringLiteral("名前が .wav、.mp3、.mid のどれでもないため、鳴らしません。");
  }
  const QString channel = QStringLiteral("S4");
  Slot* s = slotFor(channel);
  close(*s);
  QString why;
  const std::shared_ptr<sound::SoundStream> stream = sound::OpenSound(path, kind, &why);
  if (!stream) return why;
  sound::SetChannelGain(s->mixerChannel, chimeGain_);
  if (!sound::PlaySource(s->mixerChannel, stream))
    return QStringLiteral("音声の出力装置を開けません。");
  s->stream = stream;
  s->path = path;
  if (sound::NoAudioDevice())
    return QStringLiteral("音声の出力装置がありません。音は鳴らしていますが、聞こえません。");
  return QString();
}

void SoundChannels::SetChimeVolume(int volume) {
  // The same decibel steps as the speech's slider.
  chimeGain_ = sound::SpeechGain(volume) * float(sound::kMaxVolume) / float(sound::kSpeechFullVolume);
}

void SoundChannels::Prepare(const QString& path) {
  if (typeOf(path) == DeviceType::Sequencer) sound::PrepareMidi();
}

void SoundChannels::SndClose(const QString& channel) {
  const auto it = slots_.find(Alias(channel));
  if (it != slots_.end()) close(it->second);
}

void SoundChannels::SndCloseAll() {
  for (const char* name : {"S1", "S2", "S3", "S4"}) {
    if (Slot* s = slotFor(QString::fromLatin1(name))) close(*s);
  }
}

QString SoundChannels::OpenPath(const QString& channel) const {
  const Slot* s = findSlot(channel);
  return s ? s->path : QString();
}

bool SoundChannels::ChannelPlaying(const QString& channel) const {
  const Slot* s = findSlot(channel);
  return s && !s->path.isEmpty() && sound::Playing(s->mixerChannel);
}

// OpenJTalkEngine: Open JTalk run as a child process. The text goes in on its standard input
// and the arguments as a list, never through a shell: announcement texts are outside input.
// It writes a WAV that plays on the speech channel.
#include "sound/Mixer.h"
#include "sound/Speech.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace sound {

namespace {

QString findProgram() { return QStandardPaths::findExecutable(QStringLiteral("open_jtalk")); }

QString findDictionary() {
  for (const QString& dir : {QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic"),
                             QStringLiteral("/usr/share/open_jtalk/dic"),
                             QStringLiteral("/usr/local/share/open_jtalk/dic")}) {
    if (QFileInfo(dir + QStringLiteral("/sys.dic")).isFile()) return dir;
  }
  return QString();
}

QStringList findVoices() {
  QStringList voices;
  for (const QString& dir : {QStringLiteral("/usr/share/hts-voice"),
                             QStringLiteral("/usr/share/open_jtalk/voices"),
                             QStringLiteral("/usr/local/share/hts-voice")}) {
    QDirIterator it(dir, {QStringLiteral("*.htsvoice")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) voices << it.next();
  }
  voices.sort();
  voices.removeDuplicates();
  return voices;
}

class OpenJTalkEngine : public SpeechEngine {
public:
  explicit OpenJTalkEngine(const OpenJTalkSetup& s)
      : program_(s.program), dictionary_(s.dictionary), voices_(s.voices) {}
  ~OpenJTalkEngine() override { Stop(); }

  QString id() const override { return QStringLiteral("open-jtalk"); }
  QString displayName() const override { return QStringLiteral("Open JTalk"); }
  bool available() const override {
    return !program_.isEmpty() && !dictionary_.isEmpty() && !voices_.isEmpty();
  }
  QStringList voices() const override {
    QStringList names;
    for (const QString& v : voices_) names << QFileInfo(v).completeBaseName();
    return names;
  }

  void Speak(const QString& text, const VoiceSettings& s) override {
    Stop();
    failed_ = false;
    if (!available() || !work_.isValid()) {
      failed_ = true;
      return;
    }
    QString voice = voices_.first();
    for (const QString& v : voices_)
      if (QFileInfo(v).completeBaseName() == s.voice) voice = v;
    const QString wav = work_.filePath(QStringLiteral("speech-%1.wav").arg(++generation_));
    const double speed = std::clamp(s.speed, 50, 200) / 100.0;
    const double halftones = (std::clamp(s.pitch, 0, 100) - 50) * 6.0 / 50.0;
    const QStringList args = {QStringLiteral("-x"), dictionary_, QStringLiteral("-m"), voice,
                              QStringLiteral("-ow"), wav, QStringLiteral("-r"),
                              QString::number(speed, 'f', 2), QStringLiteral("-fm"),
                              QString::number(halftones, 'f', 1)};
    const int volume = std::clamp(s.volume, 0, 100) * kSpeechFullVolume / 100;
    auto* process = new QProcess;
    process_ = process;
    const int generation = generation_;
    QObject::connect(process, &QProcess::finished, process,
                     [this, process, wav, volume, generation](int code, QProcess::ExitStatus st) {
                       process->deleteLater();
                       if (generation != generation_) return;  // stopped or replaced
                       process_ = nullptr;
                       clip_ = code == 0 && st == QProcess::NormalExit ? DecodeSampled(wav)
                                                                        : nullptr;
                       QFile::remove(wav);
                       if (!clip_) {
                         failed_ = true;
                         return;
                       }
                       SetChannelVolume(kSpeechChannel, volume);
                       if (!PlayClip(kSpeechChannel, clip_)) failed_ = true;
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [this, process, generation](QProcess::ProcessError e) {
                       if (e != QProcess::FailedToStart) return;
                       process->deleteLater();
                       if (generation != generation_) return;
                       process_ = nullptr;
                       failed_ = true;
                     });
    process->start(program_, args, QIODevice::ReadWrite);
    // Open JTalk reads one line an utterance, each overwriting the WAV: keep it one line.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    process->write(line.toUtf8());
    process->write("\n");
    process->closeWriteChannel();
  }

  void Stop() override {
    ++generation_;
    if (QProcess* p = process_) {
      process_ = nullptr;
      p->kill();
      p->waitForFinished(200);
      p->deleteLater();
    }
    Halt(kSpeechChannel);
    clip_.reset();
  }

  int32_t Status() const override {
    if (failed_) return kSpeechFailed;
    if (process_) return kSpeechSpeaking;
    return clip_ && Playing(kSpeechChannel) ? kSpeechSpeaking : kSpeechIdle;
  }

  int utteranceMs() const override { return clip_ ? clip_->lengthMs() : 0; }

private:
  QString program_, dictionary_;
  QStringList voices_;
  QTemporaryDir work_;
  QPointer<QProcess> process_;
  ClipPtr clip_;
  int generation_ = 0;
  bool failed_ = false;
};

}  // namespace

OpenJTalkSetup OpenJTalkSetup::Detect() {
  return OpenJTalkSetup{findProgram(), findDictionary(), findVoices()};
}

std::unique_ptr<SpeechEngine> MakeOpenJTalkEngine(const OpenJTalkSetup& setup) {
  return std::make_unique<OpenJTalkEngine>(setup);
}

}  // namespace sound

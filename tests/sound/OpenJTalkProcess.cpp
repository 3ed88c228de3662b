// The Open JTalk engine's use of its program: arguments as a list, the text on standard input
// untouched by any shell, the WAV it writes played through the mixer, and a program that is
// killed when the speech stops. A stand-in script plays the program, since the voice is not
// installed on every machine.
#include "SoundFixtures.h"
#include "sound/Speech.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace soundtest;

namespace {

class OpenJTalkProcess : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(capture.ok());
    WriteFile(dir, "speech.wav", MakeWav(1500, 8000));
    // Each run leaves what it got in files of its own: the next piece's program is already
    // waiting while one works.
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "printf '%s\\n' \"$@\" > '%1/args.'$$\n"
        "mv '%1/args.'$$ '%1/args.txt'\n"
        "out=''\n"
        "while [ $# -gt 0 ]; do\n"
        "  if [ \"$1\" = -ow ]; then out=\"$2\"; shift; fi\n"
        "  shift\n"
        "done\n"
        "cat > '%1/stdin.'$$\n"
        "mv '%1/stdin.'$$ '%1/stdin.txt'\n"
        "if [ -f '%1/slow' ]; then sleep 1; touch '%1/finished'; fi\n"
        "cat '%1/speech.wav' > \"$out\"\n").arg(dir.path());
    const QString program = WriteFile(dir, "open_jtalk", script.toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setup.program = program;
    setup.dictionary = dir.path();
    setup.voices = {dir.filePath("mei_normal.htsvoice"), dir.filePath("takumi.htsvoice")};
  }
  QByteArray read(const char* name) {
    QFile f(dir.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool waitUntil(const std::function<bool()>& done, int ms = 3000) {
    for (int i = 0; i < ms / 10 && !done(); ++i) RunFor(10);
    return done();
  }
  QTemporaryDir dir;
  DiskCapture capture;
  sound::OpenJTalkSetup setup;
};

TEST_F(OpenJTalkProcess, PassesTheTextOnStandardInputAndPlaysTheWav) {
  auto engine = sound::MakeOpenJTalkEngine(setup);
  ASSERT_TRUE(engine->available());
  EXPECT_EQ(engine->voices(), (QStringList{"mei_normal", "takumi"}));
  sound::Speaker speaker;
  // Shell syntax in an announcement is only text.
  const QString text = QStringLiteral("次は\"$(touch pwned)\"; `id` 'です'\n二行目");
  sound::VoiceSettings s;
  s.voice = QStringLiteral("takumi");
  s.speed = 150;
  speaker.Speak(engine.get(), text, s);
  EXPECT_EQ(speaker.Status(), sound::kSpeechSpeaking);
  ASSERT_TRUE(waitUntil([&] { return speaker.utteranceMs() > 0; }));
  EXPECT_EQ(speaker.Status(), sound::kSpeechSpeaking);
  // The stand-in's constant level is all "speech": nothing of it is cut.
  EXPECT_NEAR(speaker.utteranceMs(), 1500, 100);
  EXPECT_EQ(QString::fromUtf8(read("stdin.txt")),
            QStringLiteral("次は\"$(touch pwned)\"; `id` 'です' 二行目\n"));
  EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
  const QList<QByteArray> args = read("args.txt").split('\n');
  ASSERT_GE(args.size(), 10);
  EXPECT_EQ(args[0], "-x");
  EXPECT_EQ(args[3], dir.filePath("takumi.htsvoice").toUtf8());
  EXPECT_EQ(args[4], "-ow");
  EXPECT_EQ(args[7], "1.50");
  RunFor(100);
  speaker.Stop();
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  // Speech at full volume plays at the voice's own level: 8000 mixes as 8000.
  EXPECT_GT(CountNear(capture.samples(), 8000, 6), size_t(1000));
}

TEST_F(OpenJTalkProcess, TheWordsBothVoicesMisreadGoInAsKana) {
  auto engine = sound::MakeOpenJTalkEngine(setup);
  sound::Speaker speaker;
  speaker.Speak(engine.get(), QStringLiteral("北町車庫行きです"), {});
  ASSERT_TRUE(waitUntil([&] { return speaker.utteranceMs() > 0; }));
  EXPECT_EQ(QString::fromUtf8(read("stdin.txt")), QStringLiteral("北町車庫ユキです\n"));
}

TEST_F(OpenJTalkProcess, StopKillsTheProgramWhileItSynthesises) {
  WriteFile(dir, "slow", "");
  auto engine = sound::MakeOpenJTalkEngine(setup);
  sound::Speaker speaker;
  speaker.Speak(engine.get(), QStringLiteral("次は、市役所前です。"), {});
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath("stdin.txt")); }));
  speaker.Stop();
  EXPECT_EQ(speaker.Status(), sound::kSpeechIdle);
  RunFor(1400);
  // Killed, it never got to the end of its work, and nothing was heard.
  EXPECT_FALSE(QFile::exists(dir.filePath("finished")));
  EXPECT_EQ(speaker.utteranceMs(), 0);
  EXPECT_EQ(Peak(capture.samples()), 0);
}

TEST_F(OpenJTalkProcess, IsUnavailableWithoutAVoiceAndFailsWhenTheProgramDoes) {
  sound::OpenJTalkSetup noVoice = setup;
  noVoice.voices.clear();
  EXPECT_FALSE(sound::MakeOpenJTalkEngine(noVoice)->available());

  for (const char* body : {"#!/bin/sh\nexit 3\n", "#!/bin/sh\necho garbage\n"}) {
    sound::OpenJTalkSetup broken = setup;
    broken.program = WriteFile(dir, "failing", body);
    QFile::setPermissions(broken.program, QFile::ReadOwner | QFile::ExeOwner);
    auto engine = sound::MakeOpenJTalkEngine(broken);
    sound::Speaker speaker;
    speaker.Speak(engine.get(), QStringLiteral("あ"), {});
    EXPECT_TRUE(waitUntil([&] { return speaker.Status() != sound::kSpeechSpeaking; })) << body;
    EXPECT_EQ(speaker.Status(), sound::kSpeechFailed) << body;
  }
}

}  // namespace

// The Open JTalk engine's use of its program: arguments as a list, the text on standard input
// untouched by any shell, the WAV it writes played through the mixer. A stand-in script plays
// the program, since the voice is not installed on every machine.
#include "SoundFixtures.h"
#include "sound/Speech.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace soundtest;

namespace {

class OpenJTalkProcess : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(capture.ok());
    WriteFile(dir, "speech.wav", MakeWav(1500, 8000));
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "printf '%s\\n' \"$@\" > '%1/args.txt'\n"
        "out=''\n"
        "while [ $# -gt 0 ]; do\n"
        "  if [ \"$1\" = -ow ]; then out=\"$2\"; shift; fi\n"
        "  shift\n"
        "done\n"
        "cat > '%1/stdin.txt'\n"
        "cp '%1/speech.wav' \"$out\"\n").arg(dir.path());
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
  bool waitForSpeech(sound::SpeechEngine& e) {
    for (int i = 0; i < 200 && e.utteranceMs() == 0 && e.Status() != sound::kSpeechFailed; ++i)
      RunFor(10);
    return e.utteranceMs() > 0;
  }
  QTemporaryDir dir;
  DiskCapture capture;
  sound::OpenJTalkSetup setup;
};

TEST_F(OpenJTalkProcess, PassesTheTextOnStandardInputAndPlaysTheWav) {
  auto engine = sound::MakeOpenJTalkEngine(setup);
  ASSERT_TRUE(engine->available());
  EXPECT_EQ(engine->voices(), (QStringList{"mei_normal", "takumi"}));
  // Shell syntax in an announcement is only text.
  const QString text = QStringLiteral("次は\"$(touch pwned)\"; `id` 'です'\n二行目");
  sound::VoiceSettings s;
  s.voice = QStringLiteral("takumi");
  s.speed = 150;
  engine->Speak(text, s);
  EXPECT_EQ(engine->Status(), sound::kSpeechSpeaking);
  ASSERT_TRUE(waitForSpeech(*engine));
  EXPECT_EQ(engine->Status(), sound::kSpeechSpeaking);
  EXPECT_NEAR(engine->utteranceMs(), 1500, 20);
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
  engine->Stop();
  EXPECT_EQ(engine->Status(), sound::kSpeechIdle);
  EXPECT_GT(CountNear(capture.samples(), 4000, 6), size_t(1000));
}

TEST_F(OpenJTalkProcess, StopWhileSynthesisingSaysNothing) {
  auto engine = sound::MakeOpenJTalkEngine(setup);
  engine->Speak(QStringLiteral("次は、市役所前です。"), {});
  engine->Stop();
  RunFor(300);
  EXPECT_EQ(engine->Status(), sound::kSpeechIdle);
  EXPECT_EQ(engine->utteranceMs(), 0);
  EXPECT_EQ(Peak(capture.samples()), 0);
}

TEST_F(OpenJTalkProcess, IsUnavailableWithoutAVoiceAndFailsWhenTheProgramDoes) {
  sound::OpenJTalkSetup noVoice = setup;
  noVoice.voices.clear();
  EXPECT_FALSE(sound::MakeOpenJTalkEngine(noVoice)->available());

  sound::OpenJTalkSetup broken = setup;
  broken.program = WriteFile(dir, "failing", "#!/bin/sh\nexit 3\n");
  QFile::setPermissions(broken.program, QFile::ReadOwner | QFile::ExeOwner);
  auto engine = sound::MakeOpenJTalkEngine(broken);
  engine->Speak(QStringLiteral("あ"), {});
  for (int i = 0; i < 100 && engine->Status() == sound::kSpeechSpeaking; ++i) RunFor(10);
  EXPECT_EQ(engine->Status(), sound::kSpeechFailed);
}

}  // namespace

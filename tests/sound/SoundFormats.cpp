// WAV, MP3 and MIDI each reach the mix; MIDI without its trailing silence.
#include "SoundFixtures.h"
#include "sound/SoundStream.h"
#include "sound/mdlSndAPI.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace soundtest;

namespace {

QByteArray readFixture(const char* name) {
  QFile f(QStringLiteral(K31_TEST_DATA "/") + QString::fromLatin1(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FormatCase {
  const char* file;
  QByteArray (*make)();
};

class SoundFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SoundFormats, ProduceSoundInTheMix) {
  QTemporaryDir dir;
  DiskCapture capture;
  SoundChannels sounds;
  ASSERT_TRUE(capture.ok());
  const QByteArray bytes = GetParam().make();
  ASSERT_FALSE(bytes.isEmpty());
  const QString path = WriteFile(dir, QString::fromLatin1(GetParam().file), bytes);
  sounds.SndPlay(path, "S1", false, 0);
  EXPECT_EQ(sounds.OpenPath("S1"), path);
  RunFor(350);
  sounds.SndCloseAll();
  const auto s = capture.samples();
  EXPECT_GT(Peak(s), 300);
}

INSTANTIATE_TEST_SUITE_P(
    Types, SoundFormats,
    ::testing::Values(FormatCase{"tone.wav", [] { return MakeWav(300, 12000, 440, 44100); }},
                      // A self-made 0.3 s sine (lame, 32 kbit/s mono).
                      FormatCase{"tone.MP3", [] { return readFixture("tone440.mp3"); }},
                      FormatCase{"tune.mid", [] { return MakeMidi(); }}),
    [](const auto& info) { return std::string(info.param.file).substr(5); });

TEST(MidiRendering, EndsWhenItsLastNotesHaveFadedNotWithTheReverbTail) {
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  // Two half-second notes: about a second of music, and some release.
  const auto stream = sound::OpenSound(WriteFile(dir, "tune.mid", MakeMidi()), sound::SoundKind::Midi);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(sound::PlaySource(0, stream));
  for (int i = 0; i < 400 && !stream->Ended(); ++i) RunFor(10);
  ASSERT_TRUE(stream->Ended());
  const int64_t ms = stream->played() * 1000 / capture.rate();
  EXPECT_GT(ms, 900);
  EXPECT_LT(ms, 2500);
  sound::Halt(0);
}

}  // namespace

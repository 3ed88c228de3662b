// SndPlay's channel rules, heard through SDL's disk driver.
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "sound/mdlSndAPI.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace soundtest;

namespace {

// Sounds play at the file's own level: a level of 8000 mixes as 8000.
constexpr int16_t kLevelA = 8000, kLevelB = 16000;
constexpr int kMixedA = 8000, kMixedB = 16000;

class SndPlayChannels : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(capture.ok()) << "SDL's disk driver did not open";
  }
  void TearDown() override { mdlSndAPI::SndCloseAll(); }
  QString wav(const QString& name, int ms, int16_t level) {
    return WriteFile(dir, name, MakeWav(ms, level));
  }
  QTemporaryDir dir;
  DiskCapture capture;
};

TEST_F(SndPlayChannels, RouteSoundOnS1AndStepSoundOnS2SoundTogether) {
  mdlSndAPI::SndPlay(wav("route.wav", 400, kLevelA), "S1", false, 0);
  mdlSndAPI::SndPlay(wav("step.wav", 400, kLevelB), "S2", false, 0);
  EXPECT_TRUE(mdlSndAPI::ChannelPlaying("S1"));
  EXPECT_TRUE(mdlSndAPI::ChannelPlaying("S2"));
  RunFor(450);
  const auto s = capture.samples();
  // Both at once add up; either alone would be 8000 or 16000.
  EXPECT_GT(CountNear(s, kMixedA + kMixedB, 6), size_t(capture.rate() / 5));
}

TEST_F(SndPlayChannels, SecondSoundOnAChannelEndsTheFirst) {
  mdlSndAPI::SndPlay(wav("long.wav", 3000, kLevelA), "S1", false, 0);
  RunFor(100);
  const QString second = wav("short.wav", 100, kLevelB);
  mdlSndAPI::SndPlay(second, "S1", false, 0);
  EXPECT_EQ(mdlSndAPI::OpenPath("S1"), second);
  RunFor(400);
  const auto s = capture.samples();
  size_t lastB = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (std::abs(s[i] - kMixedB) <= 6) lastB = i;
  ASSERT_GT(lastB, size_t(0)) << "the second sound was not heard";
  // After the second sound the first does not come back.
  EXPECT_EQ(Peak(s, lastB + 1), 0);
  EXPECT_GT(CountNear(s, kMixedA, 6), size_t(0)) << "the first sound did start";
}

TEST_F(SndPlayChannels, SynchronousPlayReturnsWhenTheSoundHasEnded) {
  const QString path = wav("sync.wav", 300, kLevelA);
  QElapsedTimer t;
  t.start();
  mdlSndAPI::SndPlay(path, "S2", true, 0);
  const qint64 took = t.elapsed();
  EXPECT_FALSE(mdlSndAPI::ChannelPlaying("S2"));
  // The mixer's buffer is 512 frames (11 ms): the sound counts as ended once its last piece is
  // mixed, up to two buffers before it has been heard, and the device may start a buffer late.
  EXPECT_GE(took, 300 - 30);
  // Well short of the cap on a synchronous wait (the sound's length and 2 s), with room for a
  // busy machine running the sanitizer build beside it.
  EXPECT_LT(took, 300 + 1000);
  // Ended by itself, the sound stays open until the next play on its channel.
  EXPECT_EQ(mdlSndAPI::OpenPath("S2"), path);
}

TEST_F(SndPlayChannels, AsynchronousPlayReturnsAtOnce) {
  QElapsedTimer t;
  t.start();
  mdlSndAPI::SndPlay(wav("async.wav", 1000, kLevelA), "S1", false, 0);
  EXPECT_LT(t.elapsed(), 200);
  EXPECT_TRUE(mdlSndAPI::ChannelPlaying("S1"));
}

TEST_F(SndPlayChannels, SynchronousPlayWaitsThroughTheWaiterAndThenThePause) {
  testsupport::Stubs stubs;
  mdlSndAPI::SndPlay(wav("sync.wav", 200, kLevelA), "S3", true, 150);
  // The sound's own wait (bounded a little past its length), then the pause.
  ASSERT_EQ(stubs.waits.waits.size(), 2);
  EXPECT_GE(stubs.waits.waits[0], 200);
  EXPECT_EQ(stubs.waits.waits[1], 150);
}

struct PathCase {
  const char* name;       // file created under this name, or nullptr for none
  const char* played;     // the path passed, relative to the folder ("" = empty path)
  bool previousGoesOn;    // the channel's earlier sound keeps playing
  bool newSoundPlays;
};

class SndPlayPaths : public SndPlayChannels, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SndPlayPaths, LeaveTheChannelAsTheBoardDoes) {
  const PathCase c = GetParam();
  const QString previous = wav("previous.wav", 2000, kLevelA);
  mdlSndAPI::SndPlay(previous, "S1", false, 0);
  const QString name = c.name ? QString::fromUtf8(c.name) : QString();
  if (name.endsWith(QLatin1Char('/')))
    QDir(dir.path()).mkpath(name);
  else if (!name.isEmpty())
    WriteFile(dir, name, MakeWav(300, kLevelB));
  const QString path = *c.played ? dir.filePath(QString::fromUtf8(c.played)) : QString();
  mdlSndAPI::SndPlay(path, "S1", false, 0);
  if (c.previousGoesOn) {
    EXPECT_EQ(mdlSndAPI::OpenPath("S1"), previous);
    EXPECT_TRUE(mdlSndAPI::ChannelPlaying("S1"));
  } else if (c.newSoundPlays) {
    EXPECT_EQ(mdlSndAPI::OpenPath("S1"), path);
    EXPECT_TRUE(mdlSndAPI::ChannelPlaying("S1"));
  } else {
    EXPECT_TRUE(mdlSndAPI::OpenPath("S1").isEmpty());
    EXPECT_FALSE(mdlSndAPI::ChannelPlaying("S1"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SndPlayPaths,
    ::testing::Values(PathCase{nullptr, "", true, false},
                      PathCase{nullptr, "missing.wav", true, false},
                      PathCase{"sub.wav/", "sub.wav", true, false},  // a folder is no file
                      PathCase{"chime.wave", "chime.wave", false, false},
                      PathCase{"chime.midi", "chime.midi", false, false},
                      PathCase{"chime.ogg", "chime.ogg", false, false},
                      PathCase{"Chime.Wav", "Chime.Wav", false, true},
                      PathCase{"音 声 チャイム (1).wav", "音 声 チャイム (1).wav", false, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(SndPlayChannels, UndecodableFilesAreSilentAndLeaveTheChannelClosed) {
  for (const char* name : {"bad.wav", "bad.mp3", "bad.mid", "empty.wav"}) {
    mdlSndAPI::SndPlay(wav("previous.wav", 2000, kLevelA), "S2", false, 0);
    const QByteArray junk = QByteArray(name).startsWith("empty") ? QByteArray()
                                                                 : QByteArray(4000, '\x5a');
    mdlSndAPI::SndPlay(WriteFile(dir, QString::fromLatin1(name), junk), "S2", false, 0);
    EXPECT_TRUE(mdlSndAPI::OpenPath("S2").isEmpty()) << name;
    EXPECT_FALSE(mdlSndAPI::ChannelPlaying("S2")) << name;
  }
}

TEST_F(SndPlayChannels, CloseAllStopsEveryChannel) {
  for (const char* ch : {"S1", "S2", "S3", "S4"})
    mdlSndAPI::SndPlay(wav(QStringLiteral("c%1.wav").arg(ch), 2000, kLevelA), ch, false, 0);
  mdlSndAPI::SndCloseAll();
  for (const char* ch : {"S1", "S2", "S3", "S4"}) {
    EXPECT_FALSE(mdlSndAPI::ChannelPlaying(ch)) << ch;
    EXPECT_TRUE(mdlSndAPI::OpenPath(ch).isEmpty()) << ch;
  }
}

TEST(SndPlayAlias, IsTheProgramNameFollowedByTheChannel) {
  EXPECT_EQ(mdlSndAPI::Alias("S3"), QStringLiteral("K31_000S3"));
}

}  // namespace

namespace {

TEST(AudioDevice, FallsBackToTheDummyDriverAndKeepsTheTiming) {
  // A driver that cannot open stands for a machine without a sound device.
  ASSERT_TRUE(sound::ReopenAudio(QStringLiteral("no-such-driver")));
  EXPECT_EQ(sound::AudioDriverName(), QStringLiteral("dummy"));
  QTemporaryDir dir;
  const QString path = WriteFile(dir, "t.wav", MakeWav(200, kLevelA));
  QElapsedTimer t;
  t.start();
  mdlSndAPI::SndPlay(path, "S1", true, 0);
  EXPECT_GE(t.elapsed(), 200 - 30);
  mdlSndAPI::SndCloseAll();
  sound::CloseAudio();
}

}  // namespace

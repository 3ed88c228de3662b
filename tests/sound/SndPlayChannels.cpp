// SndPlay's channel rules, heard through SDL's disk driver.
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "sound/mdlSndAPI.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtEndian>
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
  void TearDown() override { sounds.SndCloseAll(); }
  QString wav(const QString& name, int ms, int16_t level) {
    return WriteFile(dir, name, MakeWav(ms, level));
  }
  QTemporaryDir dir;
  DiskCapture capture;
  SoundChannels sounds;
};

TEST_F(SndPlayChannels, RouteSoundOnS1AndStepSoundOnS2SoundTogether) {
  sounds.SndPlay(wav("route.wav", 400, kLevelA), "S1", false, 0);
  sounds.SndPlay(wav("step.wav", 400, kLevelB), "S2", false, 0);
  EXPECT_TRUE(sounds.ChannelPlaying("S1"));
  EXPECT_TRUE(sounds.ChannelPlaying("S2"));
  RunFor(450);
  const auto s = capture.samples();
  // Both at once add up; either alone would be 8000 or 16000.
  EXPECT_GT(CountNear(s, kMixedA + kMixedB, 6), size_t(capture.rate() / 5));
}

TEST_F(SndPlayChannels, SecondSoundOnAChannelEndsTheFirst) {
  sounds.SndPlay(wav("long.wav", 3000, kLevelA), "S1", false, 0);
  RunFor(100);
  const QString second = wav("short.wav", 100, kLevelB);
  sounds.SndPlay(second, "S1", false, 0);
  EXPECT_EQ(sounds.OpenPath("S1"), second);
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
  sounds.SndPlay(path, "S2", true, 0);
  const qint64 took = t.elapsed();
  EXPECT_FALSE(sounds.ChannelPlaying("S2"));
  // The sound counts as ended once its last piece is mixed, up to two buffers before it has been
  // heard, and the device may start a buffer late.
  EXPECT_GE(took, 300 - 30);
  // Well short of the cap on a synchronous wait (the sound's length and 2 s), with room for a
  // busy machine running the sanitizer build beside it.
  EXPECT_LT(took, 300 + 1000);
  // Ended by itself, the sound stays open until the next play on its channel.
  EXPECT_EQ(sounds.OpenPath("S2"), path);
}

TEST_F(SndPlayChannels, AsynchronousPlayReturnsAtOnce) {
  QElapsedTimer t;
  t.start();
  sounds.SndPlay(wav("async.wav", 1000, kLevelA), "S1", false, 0);
  EXPECT_LT(t.elapsed(), 200);
  EXPECT_TRUE(sounds.ChannelPlaying("S1"));
}

TEST_F(SndPlayChannels, SynchronousPlayWaitsThroughTheWaiterAndThenThePause) {
  testsupport::Stubs stubs;
  sounds.SndPlay(wav("sync.wav", 200, kLevelA), "S3", true, 150);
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
  sounds.SndPlay(previous, "S1", false, 0);
  const QString name = c.name ? QString::fromUtf8(c.name) : QString();
  if (name.endsWith(QLatin1Char('/')))
    QDir(dir.path()).mkpath(name);
  else if (!name.isEmpty())
    WriteFile(dir, name, MakeWav(300, kLevelB));
  const QString path = *c.played ? dir.filePath(QString::fromUtf8(c.played)) : QString();
  sounds.SndPlay(path, "S1", false, 0);
  if (c.previousGoesOn) {
    EXPECT_EQ(sounds.OpenPath("S1"), previous);
    EXPECT_TRUE(sounds.ChannelPlaying("S1"));
  } else if (c.newSoundPlays) {
    EXPECT_EQ(sounds.OpenPath("S1"), path);
    EXPECT_TRUE(sounds.ChannelPlaying("S1"));
  } else {
    EXPECT_TRUE(sounds.OpenPath("S1").isEmpty());
    EXPECT_FALSE(sounds.ChannelPlaying("S1"));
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
    sounds.SndPlay(wav("previous.wav", 2000, kLevelA), "S2", false, 0);
    const QByteArray junk = QByteArray(name).startsWith("empty") ? QByteArray()
                                                                 : QByteArray(4000, '\x5a');
    sounds.SndPlay(WriteFile(dir, QString::fromLatin1(name), junk), "S2", false, 0);
    EXPECT_TRUE(sounds.OpenPath("S2").isEmpty()) << name;
    EXPECT_FALSE(sounds.ChannelPlaying("S2")) << name;
  }
}

TEST_F(SndPlayChannels, CloseAllStopsEveryChannel) {
  for (const char* ch : {"S1", "S2", "S3", "S4"})
    sounds.SndPlay(wav(QStringLiteral("c%1.wav").arg(ch), 2000, kLevelA), ch, false, 0);
  sounds.SndCloseAll();
  for (const char* ch : {"S1", "S2", "S3", "S4"}) {
    EXPECT_FALSE(sounds.ChannelPlaying(ch)) << ch;
    EXPECT_TRUE(sounds.OpenPath(ch).isEmpty()) << ch;
  }
}

TEST_F(SndPlayChannels, ChimesPlayAtTheFilesOwnLevel) {
  // A sine peaking at 9780, at the common 44.1 kHz.
  sounds.SndPlay(WriteFile(dir, "chime.wav", MakeWav(300, 9780, 440, 44100)), "S3", false, 0);
  RunFor(400);
  EXPECT_NEAR(Peak(capture.samples()), 9780, 150);
}

// The chimes' own level, in the speech slider's decibel steps: 50 is -20 dB.
TEST_F(SndPlayChannels, ChimesFollowTheirOwnLevel) {
  sounds.SetChimeVolume(50);
  sounds.SndPlay(WriteFile(dir, "chime.wav", MakeWav(300, 16000)), "S1", false, 0);
  sounds.SetChimeVolume(0);
  sounds.SndPlay(WriteFile(dir, "muted.wav", MakeWav(300, 16000)), "S2", false, 0);
  RunFor(400);
  const auto s = capture.samples();
  EXPECT_NEAR(Peak(s), 16000 * std::pow(10.0, -20.2 / 20), 40);
}

TEST_F(SndPlayChannels, ChannelsTogetherClipInsteadOfWrappingRound) {
  sounds.SndPlay(wav("a.wav", 300, 20000), "S1", false, 0);
  sounds.SndPlay(wav("b.wav", 300, 20000), "S2", false, 0);
  RunFor(400);
  const auto s = capture.samples();
  EXPECT_GT(CountNear(s, 32767, 0), size_t(capture.rate() / 10));
  EXPECT_EQ(*std::min_element(s.begin(), s.end()), 0) << "a sum past the range wrapped round";
}

TEST_F(SndPlayChannels, ALongSoundPlaysSampleForSampleAsItIsDecoded) {
  // Three seconds of samples that all differ: the stream's ring goes round many times.
  constexpr int kFrames = 48000 * 3;
  QByteArray wavBytes = MakeWav(3000, 0);
  auto value = [](int i) { return int16_t(1000 + (i * 7) % 20000); };
  for (int i = 0; i < kFrames; ++i) qToLittleEndian<int16_t>(value(i), wavBytes.data() + 44 + 2 * i);
  sounds.SndPlay(WriteFile(dir, "long.wav", wavBytes), "S1", false, 0);
  // The disk driver sleeps whole milliseconds between its buffers, and a sleep runs over: its
  // clock may fall a tenth behind the wall's.
  RunFor(3600);
  const auto s = capture.samples();
  size_t at = 0;
  while (at < s.size() && s[at] == 0) ++at;
  ASSERT_LT(at + size_t(kFrames) * 2, s.size() + 1) << "the sound did not play whole";
  int wrong = 0;
  for (int i = 0; i < kFrames; ++i)
    wrong += s[at + size_t(i) * 2] != value(i) || s[at + size_t(i) * 2 + 1] != value(i);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Peak(s, at + size_t(kFrames) * 2), 0) << "nothing after its end";
}

TEST_F(SndPlayChannels, AResampledSoundPlaysItsWholeLength) {
  for (int rate : {44100, 22050, 8000}) {
    SCOPED_TRACE(rate);
    sounds.SndPlay(WriteFile(dir, QStringLiteral("r%1.wav").arg(rate), MakeWav(500, 8000, 0, rate)),
                       "S2", true, 0);
  }
  const auto s = capture.samples();
  // Three times half a second of 8000; the resampler's last milliseconds are not lost.
  EXPECT_NEAR(double(CountNear(s, 8000, 40)) / 2 / capture.rate(), 1.5, 0.01);
}

TEST_F(SndPlayChannels, AHeaderThatLiesCostsNothingAndPlaysWhatIsThere) {
  // 24 KB under a header claiming 1 Hz (three hours of it): no card plays that, so no sound.
  QByteArray oneHertz = MakeWav(250, 8000);
  qToLittleEndian<uint32_t>(1, oneHertz.data() + 24);
  qToLittleEndian<uint32_t>(2, oneHertz.data() + 28);
  sounds.SndPlay(WriteFile(dir, "one_hertz.wav", oneHertz), "S1", false, 0);
  EXPECT_TRUE(sounds.OpenPath("S1").isEmpty());
  // A header claiming 4 GB of samples over 300 ms of them: the 300 ms play, and end.
  QByteArray huge = MakeWav(300, 8000);
  qToLittleEndian<uint32_t>(0xFFFFFFF0u, huge.data() + 40);
  const QString path = WriteFile(dir, "huge.wav", huge);
  sounds.SndPlay(path, "S2", false, 0);
  EXPECT_EQ(sounds.OpenPath("S2"), path);
  RunFor(500);
  EXPECT_FALSE(sounds.ChannelPlaying("S2"));
  const auto s = capture.samples();
  EXPECT_NEAR(double(CountNear(s, 8000, 6)) / 2 / capture.rate(), 0.3, 0.01);
}

TEST(SndPlayAlias, IsTheProgramNameFollowedByTheChannel) {
  EXPECT_EQ(SoundChannels::Alias("S3"), QStringLiteral("K31_000S3"));
}

}  // namespace

namespace {

TEST(AudioDevice, FallsBackToTheDummyDriverAndKeepsTheTiming) {
  // A driver that cannot open stands for a machine without a sound device.
  ASSERT_TRUE(sound::ReopenAudio(QStringLiteral("no-such-driver")));
  EXPECT_EQ(sound::AudioDriverName(), QStringLiteral("dummy"));
  SoundChannels sounds;
  QTemporaryDir dir;
  const QString path = WriteFile(dir, "t.wav", MakeWav(200, kLevelA));
  QElapsedTimer t;
  t.start();
  sounds.SndPlay(path, "S1", true, 0);
  EXPECT_GE(t.elapsed(), 200 - 30);
  sounds.SndCloseAll();
  sound::CloseAudio();
}

}  // namespace

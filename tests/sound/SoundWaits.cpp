// A synchronous chime holds the board only as long as it must: "■" (its button, its key) ends
// it and the announcement after it; a sound that would last for minutes is cut. And the device
// sleeps once the board is silent.
#include "SoundFixtures.h"
#include "settings/SettingsRecord.h"
#include "input/KeyRouter.h"
#include "sound/Mixer.h"
#include "sound/SoundStream.h"
#include "sound/TapePanel.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "support/ApiLib.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <ostream>

using namespace soundtest;

namespace {

class CountingVoice : public sound::Voice {
public:
  void Speak(const QString& text) override { spoken << text; }
  void Stop() override { ++stops; }
  int32_t Status() override { return sound::kSpeechIdle; }
  void ShowAdjust(QWidget*, const QString&) override {}
  QStringList spoken;
  int stops = 0;
};

// The tape on its panel, with a key router over the panel's window, as the board wires them;
// the waits are real.
class StopDuringChime : public ::testing::Test {
protected:
  void SetUp() override {
    ApiLib::setWaiter(nullptr);
    tape.setVoiceFactory([this]() -> std::unique_ptr<sound::Voice> {
      auto v = std::make_unique<CountingVoice>();
      voice = v.get();
      return v;
    });
    SoundInfo& s = live.sound;
    s.PreTapeSoundAlways = kOptionOn;
    s.PreTapeSoundByFlag = 0;
    s.PreTapeSound = WriteFile(dir, QStringLiteral("chime.wav"), MakeWav(3000, 4000));
    WriteFile(dir, QStringLiteral("12Tp.csv"),
              ApiLib::ToSjis(QStringLiteral("\"次は、市役所前です。\",0,1\r\n")));
    tape.InitVoice();
    tape.LoadTape(dir.path() + QLatin1Char('/'), QStringLiteral("12"));
    window.resize(400, 100);
    panel = new TapePanel(tape, &window);
    panel->setGeometry(0, 0, 400, 80);
    window.show();
    keys.addWindow(&window);
    keys.setHandler([this](KeyAction a) {
      if (a == KeyAction::TapeStop) panel->cmdTapeStop()->click();
    });
    qApp->installEventFilter(&keys);
  }
  void TearDown() override {
    qApp->removeEventFilter(&keys);
    sounds.SndCloseAll();
  }
  // Clicks "送り" with `during` run 300 ms into the chime; how long the click held the board.
  qint64 nextWith(const std::function<void()>& during) {
    QTimer::singleShot(300, panel, during);
    QElapsedTimer t;
    t.start();
    panel->cmdTapeNext()->click();
    return t.elapsed();
  }

  QTemporaryDir dir;
  SettingsRecord live = SettingsRecord::DesignDefaults();  // the owner's live settings
  SoundChannels sounds;
  Tape tape{sounds, live.sound};
  CountingVoice* voice = nullptr;
  QWidget window;
  TapePanel* panel = nullptr;
  KeyRouter keys;
};

TEST_F(StopDuringChime, StopButtonEndsASynchronousChimeAndTheAnnouncement) {
  live.sound.PreTapeSoundSync = kOptionOn;
  ASSERT_TRUE(panel->cmdTapeStop()->isEnabled());
  const qint64 held = nextWith([this] { QTest::mouseClick(panel->cmdTapeStop(), Qt::LeftButton); });
  EXPECT_LT(held, 1500) << "the chime was waited for to its end";
  EXPECT_TRUE(voice->spoken.isEmpty()) << "the announcement was spoken after the stop";
  EXPECT_FALSE(sounds.ChannelPlaying(QStringLiteral("S3")));
}

TEST_F(StopDuringChime, StopKeysEndASynchronousChime) {
  live.sound.PreTapeSoundSync = kOptionOn;
  for (Qt::Key key : {Qt::Key_F9, Qt::Key_MediaStop}) {
    voice->spoken.clear();
    const qint64 held = nextWith([this, key] { QTest::keyClick(&window, key); });
    EXPECT_LT(held, 1500) << QKeySequence(key).toString().toStdString();
    EXPECT_TRUE(voice->spoken.isEmpty());
    EXPECT_FALSE(sounds.ChannelPlaying(QStringLiteral("S3")));
    tape.TapeBack();  // the same entry again
  }
}

TEST_F(StopDuringChime, OtherKeysAndClicksStayHeldBack) {
  live.sound.PreTapeSoundSync = kOptionOn;
  live.sound.PreTapeSound = WriteFile(dir, QStringLiteral("short.wav"), MakeWav(700, 4000));
  int backs = 0;
  QObject::connect(panel->cmdTapeBack(), &QPushButton::clicked, [&] { ++backs; });
  const qint64 held = nextWith([this] {
    QTest::keyClick(&window, Qt::Key_F8);
    QTest::mouseClick(panel->cmdTapeBack(), Qt::LeftButton);
  });
  EXPECT_GE(held, 650);
  EXPECT_EQ(backs, 0);
  EXPECT_EQ(voice->spoken.size(), 1);
}

TEST_F(StopDuringChime, StopEndsAnAsynchronousChimeWithTheSpeech) {
  live.sound.PreTapeSoundSync = 0;
  panel->cmdTapeNext()->click();
  ASSERT_EQ(voice->spoken.size(), 1);
  ASSERT_TRUE(sounds.ChannelPlaying(QStringLiteral("S3")));
  const int stopsBefore = voice->stops;
  panel->cmdTapeStop()->click();
  EXPECT_GT(voice->stops, stopsBefore);
  EXPECT_FALSE(sounds.ChannelPlaying(QStringLiteral("S3")));
}

// With no sound device the board plays on the dummy driver; the tape frame and "試聴" say that
// nothing is heard.
TEST_F(StopDuringChime, WithoutASoundDeviceTheFrameSaysNothingIsHeard) {
  sound::CloseAudio();
  const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
  qputenv("SDL_AUDIODRIVER", "no-such-driver");  // as a machine with neither server nor card
  EXPECT_FALSE(panel->title().contains(QStringLiteral("音声出力なし")));
  panel->cmdTapeNext()->click();
  EXPECT_TRUE(sound::NoAudioDevice());
  EXPECT_TRUE(tape.Frame().noAudioDevice);
  EXPECT_EQ(panel->title(), QStringLiteral("音合使用可（音声出力なし）"));
  EXPECT_TRUE(sounds.Audition(live.sound.PreTapeSound).contains(QStringLiteral("出力装置がありません")));
  sounds.SndCloseAll();
  sound::CloseAudio();
  qputenv("SDL_AUDIODRIVER", driver);
}

// A MIDI at the slowest tempo is a few bytes that would play for minutes.
QByteArray slowestMidi() {
  const unsigned char track[] = {
      0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF,  // tempo: 16.7 s a quarter note
      0x00, 0xC0, 0x00, 0x00, 0x90, 0x48, 0x64,  // a note on
      0x83, 0x60, 0x80, 0x48, 0x00,              // off after 480 ticks: minutes later
      0x00, 0xFF, 0x2F, 0x00};
  QByteArray m("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
  m += "MTrk";
  m += char(0); m += char(0); m += char(0); m += char(sizeof track);
  return m + QByteArray(reinterpret_cast<const char*>(track), sizeof track);
}

TEST(SynchronousLimit, ASoundLongerThanTheLimitIsCutThere) {
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  ApiLib::setWaiter(nullptr);
  SoundChannels sounds;
  EXPECT_EQ(sounds.syncLimitMs(), SoundChannels::kSyncLimitMs);
  EXPECT_LE(SoundChannels::kSyncLimitMs, 60000);
  // The board's limit is half a minute; a shorter one keeps the test short.
  sounds.setSyncLimitMs(1000);
  const QString path = WriteFile(dir, QStringLiteral("slow.mid"), slowestMidi());
  QElapsedTimer t;
  t.start();
  sounds.SndPlay(path, QStringLiteral("S3"), true, 0);
  EXPECT_GE(t.elapsed(), 950);
  EXPECT_LT(t.elapsed(), 1600);
  EXPECT_FALSE(sounds.ChannelPlaying(QStringLiteral("S3"))) << "the sound goes on past the wait";
}

// ---- the idle device --------------------------------------------------------------------------

// Context switches of threads of this process: every one but the calling one, or only it;
// SDL's own threads (the device's, which wakes for every buffer) are left out on request.
enum class Threads { Others, OthersButSdl, This };
int64_t threadSwitches(Threads which = Threads::Others) {
  int64_t sum = 0;
  const QString self = QString::number(gettid());
  for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if ((tid == self) != (which == Threads::This)) continue;
    if (which == Threads::OthersButSdl) {
      QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
      if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("SDL")) continue;
    }
    QFile f(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.contains("ctxt_switches:")) sum += line.split(':').last().trimmed().toLongLong();
  }
  return sum;
}
int64_t otherThreadsSwitches() { return threadSwitches(); }

// Waiting for a synchronous sound, the interface thread is woken by the mixer when the sound
// ends, not every few milliseconds to look.
TEST(SynchronousWait, WakesTheInterfaceOnlyAFewTimesASecond) {
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  ApiLib::setWaiter(nullptr);
  SoundChannels sounds;
  const QString path = WriteFile(dir, QStringLiteral("chime.wav"), MakeWav(1000, 4000));
  const int64_t before = threadSwitches(Threads::This);
  QElapsedTimer t;
  t.start();
  sounds.SndPlay(path, QStringLiteral("S3"), true, 0);
  // It ends when its last buffer has gone to the device.
  EXPECT_GE(t.elapsed(), 900);
  EXPECT_LT(t.elapsed(), 1300) << "the end was not noticed at once";
  EXPECT_LT(threadSwitches(Threads::This) - before, 40);
}

// A wait that stands in for the ride's clock, as a recording's does: each look at the sound moves
// that clock on a tenth of a second and, while the mixer still runs, mixes that tenth offline.
// The looks take next to no wall time: on the wall clock nothing would ever look stalled.
class RideClockWaiter : public ApiLib::Waiter {
public:
  explicit RideClockWaiter(bool mixing) : mixing_(mixing) { ApiLib::setWaiter(this); }
  ~RideClockWaiter() override { ApiLib::setWaiter(nullptr); }
  int64_t msecs() const override { return now_; }
  void wait(int ms) override { now_ += ms; }
  void waitUntil(const std::function<bool()>& done, int timeoutMs, int, int) override {
    const int64_t until = now_ + timeoutMs;
    std::vector<int16_t> tenth(size_t(sound::kDeviceRate / 10) * sound::kDeviceChannels);
    while (!done() && now_ < until) {
      if (mixing_) {
        sound::RenderOffline(tenth.data(), sound::kDeviceRate / 10);
        peak = std::max(peak, Peak(tenth));
      }
      now_ += 100;
    }
  }
  int64_t now_ = 0;
  int peak = 0;

private:
  bool mixing_;
};

TEST(SynchronousWait, ASoundThatStopsBeingMixedIsToldOnTheWaitsOwnClock) {
  struct Case {
    const char* what;
    bool mixing;
    int64_t endsFrom, endsBy;
  };
  // A 1 s chime: its wait's limit is its length and two seconds more.
  for (const Case c : {Case{"mixed: ends with the sound", true, 1000, 1200},
                       Case{"not mixed: stalled after two seconds", false, 2000, 2300}}) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    ASSERT_TRUE(sound::OpenOffline());
    {
      RideClockWaiter waits(c.mixing);
      SoundChannels sounds;
      const QString path = WriteFile(dir, QStringLiteral("chime.wav"), MakeWav(1000, 4000));
      sounds.SndPlay(path, QStringLiteral("S3"), true, 0);
      EXPECT_GE(waits.now_, c.endsFrom);
      EXPECT_LE(waits.now_, c.endsBy);
      if (c.mixing) EXPECT_GT(waits.peak, 2000) << "the chime was mixed";
    }
    sound::CloseAudio();
  }
}

// A MIDI sound renders ahead into its ring and sleeps until the device has played a good part
// of it: no thread of ours polls while it plays.
TEST(StreamThreads, SleepWhileTheRingIsFull) {
  QTemporaryDir dir;
  DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  const auto stream = sound::OpenSound(WriteFile(dir, QStringLiteral("tune.mid"), MakeMidi()),
                                       sound::SoundKind::Midi);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(sound::PlaySource(0, stream));
  QThread::msleep(200);
  const int64_t before = threadSwitches(Threads::OthersButSdl);
  QThread::msleep(1000);
  EXPECT_LT(threadSwitches(Threads::OthersButSdl) - before, 30);
  sound::Halt(0);
}

TEST(IdleDevice, ClosesAfterTheLastSoundAndOpensForTheNext) {
  sound::CloseAudio();  // as at start: opened by the first sound
  const bool midiBefore = sound::MidiPrepared();
  QTemporaryDir dir;
  SoundChannels sounds;
  const QString chime = WriteFile(dir, QStringLiteral("chime.wav"), MakeWav(200, 4000));
  EXPECT_FALSE(sound::DeviceOpen());
  sounds.SndPlay(chime, QStringLiteral("S1"), false, 0);
  EXPECT_TRUE(sound::DeviceOpen());
  EXPECT_TRUE(sounds.ChannelPlaying(QStringLiteral("S1")));
  // The sound, then the idle time, then some.
  for (int i = 0; i < 40 && sound::DeviceOpen(); ++i) QThread::msleep(100);
  EXPECT_FALSE(sound::DeviceOpen());
  // Asleep: nothing of the sound wakes up any more.
  const int64_t before = otherThreadsSwitches();
  QThread::msleep(1000);
  EXPECT_LE(otherThreadsSwitches() - before, 5);
  // No MIDI was played (in this test: run alone, as CTest runs it, in this process): the
  // SoundFont was never loaded.
  if (!midiBefore) EXPECT_FALSE(sound::MidiPrepared());
  sounds.SndPlay(chime, QStringLiteral("S2"), false, 0);
  EXPECT_TRUE(sound::DeviceOpen());
  EXPECT_TRUE(sounds.ChannelPlaying(QStringLiteral("S2")));
  sounds.SndCloseAll();
  sound::CloseAudio();
}

TEST(IdleDevice, StaysOpenWhileASoundPlays) {
  sound::CloseAudio();
  QTemporaryDir dir;
  SoundChannels sounds;
  sounds.SndPlay(WriteFile(dir, QStringLiteral("long.wav"), MakeWav(3000, 4000)),
                 QStringLiteral("S1"), false, 0);
  QThread::msleep(2500);
  EXPECT_TRUE(sound::DeviceOpen());
  EXPECT_TRUE(sounds.ChannelPlaying(QStringLiteral("S1")));
  sounds.SndCloseAll();
  sound::CloseAudio();
}

// ---- why a sound cannot be heard --------------------------------------------------------------

struct AuditionCase {
  const char* name;
  const char* file;      // created under this name; nullptr: none
  QByteArray (*bytes)();
  const char* because;   // part of the answer; "" when it plays
};
void PrintTo(const AuditionCase& c, std::ostream* os) { *os << c.name; }

class Audition : public ::testing::TestWithParam<AuditionCase> {};

TEST_P(Audition, PlaysTheFileOrSaysWhyNot) {
  const AuditionCase c = GetParam();
  QTemporaryDir dir;
  SoundChannels sounds;
  QString path = dir.filePath(QString::fromLatin1(c.file ? c.file : "missing.wav"));
  if (c.file && !c.bytes) QDir(dir.path()).mkpath(QString::fromLatin1(c.file));
  if (c.file && c.bytes) path = WriteFile(dir, QString::fromLatin1(c.file), c.bytes());
  const QString answer = sounds.Audition(path);
  if (!*c.because) {
    EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
    EXPECT_TRUE(sounds.ChannelPlaying(QStringLiteral("S4")));
  } else {
    EXPECT_TRUE(answer.contains(QString::fromUtf8(c.because))) << answer.toStdString();
    EXPECT_FALSE(sounds.ChannelPlaying(QStringLiteral("S4")));
  }
  sounds.SndCloseAll();
}

QByteArray headerOnlyWav() { return MakeWav(0, 0); }
QByteArray garbage() { return QByteArray(3000, '\x5a'); }

INSTANTIATE_TEST_SUITE_P(
    Files, Audition,
    ::testing::Values(
        AuditionCase{"Wav", "chime.wav", [] { return MakeWav(300, 4000); }, ""},
        AuditionCase{"Midi", "tune.mid", [] { return MakeMidi(); }, ""},
        AuditionCase{"Missing", nullptr, nullptr, "見つかりません"},
        AuditionCase{"Folder", "folder.wav", nullptr, "通常のファイルではありません"},
        AuditionCase{"OtherName", "chime.ogg", [] { return MakeWav(300, 4000); }, ".mid"},
        AuditionCase{"EmptyFile", "empty.wav", [] { return QByteArray(); }, "空です"},
        AuditionCase{"NoFrames", "silent.wav", headerOnlyWav, "音が入っていません"},
        AuditionCase{"BrokenWav", "broken.wav", garbage, "WAV として読めません"},
        AuditionCase{"BrokenMp3", "broken.mp3", garbage, "MP3 として読めません"},
        AuditionCase{"BrokenMidi", "broken.mid", garbage, "MIDI として読めません"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

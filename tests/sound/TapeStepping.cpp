// The tape's stepping: what is spoken, which chime plays on which channel, and when the fare
// display steps with it.
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "settings/SettingsRecord.h"
#include "sound/TapePanel.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

#include <QPushButton>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace soundtest;

namespace {

class FakeVoice : public sound::Voice {
public:
  void Speak(const QString& text) override {
    spoken << text;
    status = sound::kSpeechSpeaking;
  }
  void Stop() override {
    ++stops;
    status = sound::kSpeechIdle;
  }
  int32_t Status() override { return status; }
  void ShowAdjust(QWidget* owner, const QString& title) override {
    adjustOwner = owner;
    adjustTitle = title;
  }
  QStringList spoken;
  int stops = 0;
  int32_t status = sound::kSpeechIdle;
  QWidget* adjustOwner = nullptr;
  QString adjustTitle;
};

class TapeStepping : public ::testing::Test {
protected:
  void SetUp() override {
    tape.setVoiceFactory([this]() -> std::unique_ptr<sound::Voice> {
      if (!withVoice) return nullptr;
      auto v = std::make_unique<FakeVoice>();
      voice = v.get();
      return v;
    });
    QObject::connect(&tape, &Tape::stepRequested, [this](int d) { steps << d; });
    folder = dir.path() + QLatin1Char('/');
    SoundInfo& s = live.sound;
    s.PreTapeSoundAlways = 0;
    s.PreTapeSoundByFlag = kOptionOn;
    s.PreTapeSoundSync = 0;
    s.PreTapeSoundAsync = kOptionOn;
    s.PreTapeSound = chime("always.wav");
    s.PreTapeSound1 = chime("flag1.wav");
    s.PreTapeSound2 = chime("flag2.wav");
    s.PreTapeSound3 = QString();  // flag 3 has no sound chosen
  }
  void TearDown() override {
    sounds.SndCloseAll();
  }
  QString chime(const char* name) { return WriteFile(dir, name, MakeWav(1500, 4000)); }
  void writeTape(const char* name, const char* utf8) {
    WriteFile(dir, name, ApiLib::ToSjis(QString::fromUtf8(utf8)));
  }
  void start(const char* route = "12") {
    tape.InitVoice();
    tape.LoadTape(folder, route);
  }

  testsupport::Stubs stubs;
  SoundChannels sounds;
  SettingsRecord live = SettingsRecord::DesignDefaults();  // the owner's live settings
  Tape tape{sounds, live.sound};
  QTemporaryDir dir;
  QString folder;
  bool withVoice = true;
  FakeVoice* voice = nullptr;
  QList<int> steps;
};

const char* kThree = "\"次は、市役所前です。\",0,1\r\n\"次は、中央通りです。\",1,2\r\n"
                     "\"次は、終点です。\",1,3\r\n";

TEST_F(TapeStepping, ForwardSpeaksEachEntryAndStopsAtTheLast) {
  writeTape("12Tp.csv", kThree);
  start();
  ASSERT_EQ(tape.TapeCount(), 3);
  EXPECT_EQ(tape.TapePos(), 0);
  tape.cmdTapeNext_Click();
  EXPECT_EQ(voice->spoken, QStringList{"次は、市役所前です。"});
  EXPECT_TRUE(steps.isEmpty());  // entry 1 is not linked
  tape.cmdTapeNext_Click();
  tape.cmdTapeNext_Click();
  EXPECT_EQ(voice->spoken.size(), 3);
  EXPECT_EQ(steps, (QList<int>{1, 1}));
  // At the last entry: nothing said, but its link still steps the display.
  tape.cmdTapeNext_Click();
  EXPECT_EQ(tape.TapePos(), 3);
  EXPECT_EQ(voice->spoken.size(), 3);
  EXPECT_EQ(steps, (QList<int>{1, 1, 1}));
}

TEST_F(TapeStepping, BackSpeaksThePreviousEntryAndSaysNothingAtTheFirst) {
  writeTape("12Tp.csv", kThree);
  start();
  tape.cmdTapeNext_Click();
  tape.cmdTapeNext_Click();
  tape.cmdTapeNext_Click();
  steps.clear();
  tape.cmdTapeBack_Click();  // to entry 2, linked: the display steps back
  EXPECT_EQ(voice->spoken.last(), QStringLiteral("次は、中央通りです。"));
  EXPECT_EQ(steps, QList<int>{0});
  tape.cmdTapeBack_Click();  // to entry 1, not linked
  tape.cmdTapeBack_Click();  // stays at 1, silent
  EXPECT_EQ(tape.TapePos(), 1);
  EXPECT_EQ(voice->spoken.size(), 5);
  EXPECT_EQ(steps, QList<int>{0});
}

TEST_F(TapeStepping, EachStepStopsTheSpeechInProgressFirst) {
  writeTape("12Tp.csv", kThree);
  start();
  tape.cmdTapeNext_Click();
  const int before = voice->stops;
  tape.cmdTapeNext_Click();
  EXPECT_EQ(voice->stops, before + 1);
  tape.TapeStop();
  EXPECT_EQ(voice->status, sound::kSpeechIdle);
}

TEST_F(TapeStepping, ASpeechFailureIsStoppedAgain) {
  writeTape("12Tp.csv", kThree);
  struct Failing : FakeVoice {
    void Speak(const QString& t) override { spoken << t; status = sound::kSpeechFailed; }
  };
  tape.setVoiceFactory([] { return std::make_unique<Failing>(); });
  tape.InitVoice();
  tape.LoadTape(folder, "12");
  auto* failing = static_cast<Failing*>(tape.Voice());
  tape.TapeSpeak(1);
  EXPECT_EQ(failing->stops, 2);  // before speaking, and after the failure
}

TEST_F(TapeStepping, ForwardChimeIsChosenByFlagOnS3) {
  writeTape("12Tp.csv", kThree);
  start();
  tape.TapeNext();
  EXPECT_EQ(sounds.OpenPath("S3"), live.sound.PreTapeSound1);
  tape.TapeNext();
  EXPECT_EQ(sounds.OpenPath("S3"), live.sound.PreTapeSound2);
  tape.TapeNext();  // flag 3 has an empty file: the flag-2 chime plays on
  EXPECT_EQ(sounds.OpenPath("S3"), live.sound.PreTapeSound2);
  EXPECT_TRUE(sounds.OpenPath("S2").isEmpty());
  EXPECT_EQ(voice->spoken.size(), 3);
}

TEST_F(TapeStepping, AlwaysChimeGoesForwardOnlyBackStaysByFlagOnS2) {
  live.sound.PreTapeSoundAlways = kOptionOn;
  live.sound.PreTapeSoundByFlag = 0;
  writeTape("12Tp.csv", kThree);
  start();
  tape.TapeNext();
  tape.TapeNext();
  EXPECT_EQ(sounds.OpenPath("S3"), live.sound.PreTapeSound);
  tape.TapeBack();  // entry 1, flag 1
  EXPECT_EQ(sounds.OpenPath("S2"), live.sound.PreTapeSound1);
  EXPECT_EQ(sounds.OpenPath("S3"), live.sound.PreTapeSound);
}

TEST_F(TapeStepping, SynchronousChimeWaitsBeforeTheSpeech) {
  live.sound.PreTapeSoundSync = kOptionOn;
  live.sound.PreTapeSoundAsync = 0;
  writeTape("12Tp.csv", kThree);
  start();
  stubs.waits.waits.clear();
  tape.TapeNext();
  ASSERT_EQ(stubs.waits.waits.size(), 1);  // the chime's wait
  EXPECT_GE(stubs.waits.waits[0], 1500);
  EXPECT_EQ(voice->spoken.size(), 1);
}

TEST_F(TapeStepping, ANewRouteReplacesTheData) {
  writeTape("12Tp.csv", kThree);
  writeTape("13tp.csv", "一,0,0\r\n二,0,0\r\n");
  start("12");
  tape.TapeNext();
  tape.LoadTape(folder, "13");
  EXPECT_EQ(tape.TapeCount(), 2);
  EXPECT_EQ(tape.TapePos(), 0);
  for (int i = 0; i < 4; ++i) tape.TapeNext();
  EXPECT_EQ(tape.TapePos(), 2);
  EXPECT_EQ(voice->spoken, (QStringList{"次は、市役所前です。", "一", "二"}));
}

struct BadFile {
  const char* name;
  const char* bytes;  // nullptr: no file
};

class TapeBadFiles : public TapeStepping, public ::testing::WithParamInterface<BadFile> {};

TEST_P(TapeBadFiles, DisableTheFrameAndDropThePreviousRoute) {
  writeTape("12Tp.csv", kThree);
  start("12");
  ASSERT_TRUE(tape.Frame().enabled);
  ASSERT_TRUE(tape.Frame().buttonsEnabled);
  if (GetParam().bytes) writeTape("14tp.csv", GetParam().bytes);
  tape.LoadTape(folder, "14");
  EXPECT_FALSE(tape.Frame().enabled);
  EXPECT_FALSE(tape.Frame().buttonsEnabled);
  EXPECT_EQ(tape.Frame().caption, QStringLiteral("音合使用可"));
  EXPECT_EQ(tape.TapeCount(), 0);
  tape.cmdTapeNext_Click();
  EXPECT_TRUE(voice->spoken.isEmpty());
  // A later good file brings the frame back.
  tape.LoadTape(folder, "12");
  EXPECT_TRUE(tape.Frame().enabled);
}

INSTANTIATE_TEST_SUITE_P(Files, TapeBadFiles,
                         ::testing::Values(BadFile{"Missing", nullptr}, BadFile{"Empty", ""},
                                           BadFile{"TextInAFlag", "あ,1,0\r\nい,0,x\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TapeStepping, ALinkToADeviceOrAFifoInTheFilesPlaceDisablesTheFrameAtOnce) {
  writeTape("12Tp.csv", kThree);
  start("12");
  ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("14tp.csv")));
  const QString fifo = dir.filePath("15Tp.csv");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const char* route : {"14", "15"}) {
    tape.LoadTape(folder, "12");
    ASSERT_TRUE(tape.Frame().enabled);
    EXPECT_TRUE(FinishesWithin(1000, [&] { tape.LoadTape(folder, route); }, fifo)) << route;
    EXPECT_FALSE(tape.Frame().enabled) << route;
    EXPECT_EQ(tape.TapeCount(), 0) << route;
  }
}

TEST_F(TapeStepping, WithoutSpeechTheFrameSaysSoAndTheDataStillLoads) {
  withVoice = false;
  writeTape("12Tp.csv", kThree);
  start();
  EXPECT_FALSE(tape.VoiceAvailable());
  EXPECT_EQ(tape.Frame().caption, QStringLiteral("音合使用不可"));
  EXPECT_FALSE(tape.Frame().enabled);
  EXPECT_FALSE(tape.Frame().buttonsEnabled);
  EXPECT_EQ(tape.TapeCount(), 3);
  // The display-clear box cannot bring the frame back without a voice.
  tape.SetFrameEnabled(true);
  EXPECT_FALSE(tape.Frame().enabled);
}

TEST_F(TapeStepping, DisplayClearDisablesAndRestoresTheFrame) {
  writeTape("12Tp.csv", kThree);
  start();
  tape.SetFrameEnabled(false);
  EXPECT_FALSE(tape.Frame().enabled);
  EXPECT_TRUE(tape.Frame().buttonsEnabled);
  tape.SetFrameEnabled(true);
  EXPECT_TRUE(tape.Frame().enabled);
}

TEST_F(TapeStepping, FlagsOutsideTheTapeAreZero) {
  writeTape("12Tp.csv", kThree);
  start();
  EXPECT_EQ(tape.TapeLinkFlag(0), 0);
  EXPECT_EQ(tape.TapeLinkFlag(2), 1);
  EXPECT_EQ(tape.TapeSoundFlag(3), 3);
  EXPECT_EQ(tape.TapeSoundFlag(4), 0);
  EXPECT_EQ(tape.TapeLinkFlag(-7), 0);
}

// ---- the frame on the console -----------------------------------------------------------

TEST_F(TapeStepping, PanelShowsTheFrameStateAndForwardsClicks) {
  TapePanel panel(tape);
  EXPECT_EQ(panel.objectName(), QStringLiteral("grpM_Tape"));
  EXPECT_EQ(panel.title(), QStringLiteral("音合使用不可"));
  for (QPushButton* b : {panel.cmdTapeNext(), panel.cmdTapeBack(), panel.cmdTapeStop(),
                         panel.cmdTapeSet()}) {
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(b->accessibleName().isEmpty());
  }
  EXPECT_EQ(panel.cmdTapeNext()->text(), QStringLiteral("送り"));
  EXPECT_EQ(panel.cmdTapeBack()->text(), QStringLiteral("戻し"));
  EXPECT_EQ(panel.cmdTapeStop()->text(), QStringLiteral("■"));
  EXPECT_EQ(panel.cmdTapeSet()->text(), QStringLiteral("調整"));

  tape.InitVoice();
  EXPECT_EQ(panel.title(), QStringLiteral("音合使用可"));
  EXPECT_FALSE(panel.cmdTapeNext()->isEnabled());  // no data yet
  writeTape("12Tp.csv", kThree);
  tape.LoadTape(folder, "12");
  EXPECT_TRUE(panel.cmdTapeNext()->isEnabled());

  panel.cmdTapeNext()->click();
  panel.cmdTapeNext()->click();
  EXPECT_EQ(voice->spoken.size(), 2);
  EXPECT_EQ(steps, QList<int>{1});
  panel.cmdTapeBack()->click();
  EXPECT_EQ(voice->spoken.size(), 3);
  panel.cmdTapeStop()->click();
  EXPECT_EQ(voice->status, sound::kSpeechIdle);
  panel.cmdTapeSet()->click();
  EXPECT_EQ(voice->adjustTitle, QStringLiteral("音声の調節"));
  EXPECT_EQ(voice->adjustOwner, panel.window());

  tape.SetFrameEnabled(false);
  EXPECT_FALSE(panel.isEnabled());
  EXPECT_FALSE(panel.cmdTapeNext()->isEnabled());  // through its frame
}

TEST_F(TapeStepping, PanelPaintsItsCaption) {
  TapePanel panel(tape);
  panel.resize(260, 60);
  const QImage off = panel.grab().toImage();
  tape.InitVoice();
  const QImage on = panel.grab().toImage();
  // Captions of different length: the title strip is painted differently.
  ASSERT_EQ(off.size(), on.size());
  int differ = 0;
  for (int y = 0; y < off.height() / 3; ++y)
    for (int x = 0; x < off.width(); ++x) differ += off.pixel(x, y) != on.pixel(x, y);
  EXPECT_GT(differ, 20);
}

}  // namespace

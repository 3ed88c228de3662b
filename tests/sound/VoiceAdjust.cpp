// The voice's adjustment: the dialog's fields, and the choices kept in the user's
// configuration folder.
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "settings/OptionsStore.h"
#include "sound/VoiceDialog.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

#include <QComboBox>
#include <QSlider>
#include <QStandardItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

class VoiceAdjust : public ::testing::Test {
protected:
  void SetUp() override {
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(sound::VoiceSettings::FilePath());
  }
  void TearDown() override {
    QFile::remove(sound::VoiceSettings::FilePath());
    QStandardPaths::setTestModeEnabled(false);
    sound::setAdjustRunner({});
  }
};

TEST_F(VoiceAdjust, DialogOffersTheInstalledEnginesAndReturnsTheChoices) {
  auto espeak = sound::MakeEspeakEngine();
  auto openJTalk = sound::MakeOpenJTalkEngine(sound::OpenJTalkSetup{});  // nothing installed
  sound::VoiceSettings s;
  s.voice = QStringLiteral("ja+f2");
  s.speed = 120;
  sound::VoiceDialog dialog(nullptr, QStringLiteral("音声の調節"),
                            {openJTalk.get(), espeak.get()}, s);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("音声の調節"));
  auto* model = qobject_cast<QStandardItemModel*>(dialog.engineBox()->model());
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->item(0)->isEnabled());
  EXPECT_EQ(dialog.engineBox()->currentIndex(), 1);
  EXPECT_EQ(dialog.voiceBox()->currentText(), QStringLiteral("ja+f2"));
  EXPECT_EQ(dialog.speedSlider()->value(), 120);
  for (QWidget* w : dialog.findChildren<QWidget*>())
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QSlider*>(w))
      EXPECT_FALSE(w->accessibleName().isEmpty());

  dialog.pitchSlider()->setValue(70);
  dialog.volumeSlider()->setValue(40);
  dialog.chimeSlider()->setValue(75);
  const sound::VoiceSettings r = dialog.result();
  EXPECT_EQ(r.chimeVolume, 75);
  EXPECT_EQ(r.engine, QStringLiteral("espeak-ng"));
  EXPECT_EQ(r.voice, QStringLiteral("ja+f2"));
  EXPECT_EQ(r.speed, 120);
  EXPECT_EQ(r.pitch, 70);
  EXPECT_EQ(r.volume, 40);
}

TEST_F(VoiceAdjust, AcceptedChoicesAreKeptForTheNextStart) {
  auto voice = sound::CreateVoice();
  ASSERT_TRUE(voice);
  QString askedTitle;
  sound::setAdjustRunner([&](QWidget*, const QString& title, const auto&, sound::VoiceSettings& s) {
    askedTitle = title;
    s.speed = 80;
    s.voice = QStringLiteral("ja+m3");
    s.chimeVolume = 60;
    return true;
  });
  voice->ShowAdjust(nullptr, QStringLiteral("音声の調節"));
  EXPECT_EQ(askedTitle, QStringLiteral("音声の調節"));
  const sound::VoiceSettings kept = sound::VoiceSettings::Load();
  EXPECT_EQ(kept.speed, 80);
  EXPECT_EQ(kept.voice, QStringLiteral("ja+m3"));
  EXPECT_EQ(kept.chimeVolume, 60);

  // Cancelled: nothing changes.
  sound::setAdjustRunner([](QWidget*, const QString&, const auto&, sound::VoiceSettings& s) {
    s.speed = 200;
    return false;
  });
  voice->ShowAdjust(nullptr, QStringLiteral("音声の調節"));
  EXPECT_EQ(sound::VoiceSettings::Load().speed, 80);
}

TEST_F(VoiceAdjust, ChoicesThatCannotBeKeptAreSaidSoAndStillUsed) {
  testsupport::Stubs stubs;
  QTemporaryDir tmp;
  // A file where the configuration folder should be: no voice.ini can go there.
  QFile blocker(tmp.filePath(QStringLiteral("config")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  OptionsStore store(tmp.filePath(QStringLiteral("config/K31")));
  auto voice = sound::CreateVoice(&store);
  ASSERT_TRUE(voice);
  sound::setAdjustRunner([](QWidget*, const QString&, const auto&, sound::VoiceSettings& s) {
    s.speed = 80;
    return true;
  });
  voice->ShowAdjust(nullptr, QStringLiteral("音声の調節"));
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs.boxes.shown[0].text.startsWith(QStringLiteral("音声の設定を保存できませんでした。")))
      << stubs.boxes.shown[0].text.toStdString();
  EXPECT_TRUE(stubs.boxes.shown[0].text.contains(tmp.filePath(QStringLiteral("config/K31/voice.ini")))) << stubs.boxes.shown[0].text.toStdString();
  EXPECT_EQ(sound::VoiceSettings::From(store).speed, 80);  // for this run
}

TEST_F(VoiceAdjust, AFifoOrADeviceAsTheSettingsFileGivesTheDefaultsAtOnce) {
  const QString path = sound::VoiceSettings::FilePath();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  for (const char* kind : {"fifo", "device"}) {
    SCOPED_TRACE(kind);
    QFile::remove(path);
    if (QByteArray(kind) == "fifo")
      ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
      ASSERT_TRUE(QFile::link("/dev/zero", path));
    sound::VoiceSettings loaded;
    loaded.speed = 0;
    EXPECT_TRUE(soundtest::FinishesWithin(1000, [&] { loaded = sound::VoiceSettings::Load(); }, path));
    EXPECT_EQ(loaded.speed, 100);
    sound::VoiceSettings changed;
    changed.speed = 80;
    EXPECT_TRUE(soundtest::FinishesWithin(1000, [&] { changed.Save(); }, path));
    // What is there is not ours to replace.
    EXPECT_FALSE(QFileInfo(path).isFile());
  }
  QFile::remove(path);
}

TEST_F(VoiceAdjust, TheTapeSpeaksWithTheRealVoiceAndStopsAtOnce) {
  testsupport::Stubs stubs;
  soundtest::DiskCapture capture;
  ASSERT_TRUE(capture.ok());
  QTemporaryDir dir;
  soundtest::WriteFile(dir, "12Tp.csv",
                       ApiLib::ToSjis(QStringLiteral("次は、県立病院前です。,0,0\r\n")));
  SoundChannels sounds;
  const SoundInfo soundSettings = SettingsRecord::DesignDefaults().sound;
  Tape tape(sounds, soundSettings);
  tape.InitVoice();
  ASSERT_TRUE(tape.VoiceAvailable());
  EXPECT_EQ(tape.Frame().caption, QStringLiteral("音合使用可"));
  tape.LoadTape(dir.path() + "/", "12");
  tape.TapeNext();
  EXPECT_EQ(tape.Voice()->Status(), sound::kSpeechSpeaking);
  // Open JTalk synthesises in its own process first (about 0.2 s here, more on a busy
  // machine), espeak-ng at once: wait until the speech is heard, then stop it mid-sentence.
  QElapsedTimer waited;
  waited.start();
  do soundtest::RunFor(50);
  while (soundtest::Peak(capture.written()) <= 300 && waited.elapsed() < 15000);
  tape.TapeStop();
  EXPECT_EQ(tape.Voice()->Status(), sound::kSpeechIdle);
  tape.ReleaseVoice();
  EXPECT_GT(soundtest::Peak(capture.samples()), 300);
}

}  // namespace

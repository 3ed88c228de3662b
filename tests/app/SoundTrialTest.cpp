// "試聴" on the sound page plays the chosen file on the board's channels, or says why not.
#include "settings/test_frmOptionFixture.h"
#include "sound/SoundFixtures.h"
#include "sound/SoundStream.h"
#include "sound/mdlSndAPI.h"

#include <QLineEdit>

namespace {

class SoundTrial : public OptionDialogTest {
protected:
  QLineEdit* box() { return find<QLineEdit>(QStringLiteral("txtSelectSound_0")); }
  testsupport::Stubs stubs;
  QTemporaryDir dir;
};

TEST_F(SoundTrial, PlaysAChosenFileWithoutAWord) {
  box()->setText(soundtest::WriteFile(dir, QStringLiteral("chime.wav"), soundtest::MakeWav(500, 4000)));
  dlg().TrySound(box());
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_TRUE(program->sounds().ChannelPlaying(QStringLiteral("S4")));
}

TEST_F(SoundTrial, SaysWhyAFileCannotBeHeard) {
  box()->setText(dir.filePath(QStringLiteral("gone.wav")));
  dlg().TrySound(box());
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs.boxes.shown[0].text.contains(QStringLiteral("見つかりません")));
  EXPECT_EQ(stubs.boxes.shown[0].title, QStringLiteral("試聴"));
  EXPECT_FALSE(program->sounds().ChannelPlaying(QStringLiteral("S4")));
}

// Choosing a MIDI file loads the SoundFont then, not at start and not at its first play.
TEST_F(SoundTrial, ChoosingAMidiFileGetsItsSoundFontReady) {
  EXPECT_FALSE(sound::MidiPrepared());
  stubs.dialogs.nextFile = soundtest::WriteFile(dir, QStringLiteral("chime.wav"), soundtest::MakeWav(100, 4000));
  click(QStringLiteral("cmdSelectSound_0"));
  EXPECT_FALSE(sound::MidiPrepared()) << "a WAV needs no SoundFont";
  stubs.dialogs.nextFile = soundtest::WriteFile(dir, QStringLiteral("tune.mid"), soundtest::MakeMidi());
  click(QStringLiteral("cmdSelectSound_0"));
  EXPECT_EQ(box()->text(), stubs.dialogs.nextFile);
  EXPECT_TRUE(sound::MidiPrepared());
}

}  // namespace

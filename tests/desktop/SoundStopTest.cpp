// "■" during the chime before an announcement, as the operator reaches it: the real program,
// its key through XTEST, what it mixed read from SDL's disk driver.
#include "DesktopRun.h"
#include "settings/IniCodec.h"
#include "settings/SettingsRecord.h"
#include "sound/SoundFixtures.h"
#include "support/ApiLib.h"

namespace {

class SoundStop : public ::testing::TestWithParam<const char*> {};

// By its key (F9) and by a click on "■", each through the X server.
TEST_P(SoundStop, EndsTheSynchronousChimeAndTheAnnouncementAfterIt) {
  if (!QFileInfo(desktoptest::ProgramPath()).isExecutable())
    GTEST_FAIL() << "the program is not built beside the tests";
  consoletest::FareDir data;
  data.writeStops(QStringLiteral("34"), 3);
  data.write(QStringLiteral("34Tp.csv"),
             ApiLib::ToSjis(QStringLiteral("\"次は、停留所2です。お降りの方はお知らせください。\",0,0\r\n"
                                           "\"次は、終点です。\",0,0\r\n")));
  data.write(QStringLiteral("chime.wav"), soundtest::MakeWav(3000, 8000, 440));
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  // The settings beside the program: every announcement after the chime, which it waits for.
  SettingsRecord r = SettingsRecord::DesignDefaults();
  r.dataDir.FareDataDir = data.path();
  r.dataDir.TapeDataDir = data.path();
  r.sound.PreTapeSoundAlways = kOptionOn;
  r.sound.PreTapeSoundByFlag = 0;
  r.sound.PreTapeSoundSync = kOptionOn;
  r.sound.PreTapeSoundAsync = 0;
  r.sound.PreTapeSound = QDir(data.path()).filePath(QStringLiteral("chime.wav"));
  ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("prog")));
  QFile settings(work.filePath(QStringLiteral("prog/K31_000.in4")));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write(IniCodec::encode(r));
  settings.close();
  K31_EXPECT_SCENARIO(desktoptest::RunScenario(QStringLiteral("sound_stop.py"),
                                               QLatin1String(GetParam()), data.path(),
                                               work.path()));
}

INSTANTIATE_TEST_SUITE_P(Desktop, SoundStop,
                         ::testing::Values("stop_during_chime", "click_stop_during_chime"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

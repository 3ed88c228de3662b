// The settings a first start writes: every sample they name is really there, in the build
// tree's layout (relative, for run.sh) and in an installed one (absolute), a long stop name
// rolls slowly enough to be read, and the board wears the amber LED look.
#include "route/DataIo.h"
#include "controls/ChimeiScroll.h"
#include "plugin/SeirikenPlugin.h"
#include "settings/FirstRunSettings.h"
#include "settings/Looks.h"
#include "sound/TapeFile.h"
#include "support/ApiLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSampleDir = QStringLiteral(K31_SOURCE_DIR "/data/sample");
const QString kPluginDir = QStringLiteral(K31_SOURCE_DIR "/data/plugins");

// Sets route 12 as the console does with these settings, and reads its announcements and
// plug-in; paths are taken as the program takes them, relative to the current folder.
void ExpectRoute12Works(const SettingsRecord& r) {
  DataIo::RouteData route;
  DataIo::LoadRequest request;
  request.routeNo = QStringLiteral("12");
  request.enteredSection = 1;
  request.fareDataDir = r.dataDir.FareDataDir;
  const DataIo::LoadResult loaded = DataIo::LoadRoute(route, request);
  ASSERT_TRUE(loaded.ok()) << loaded.message.toStdString();
  EXPECT_GT(route.RecordCount, 1);

  const QString tape = sound::FindTapeFile(DataIo::FolderPrefix(r.dataDir.TapeDataDir), QStringLiteral("12"));
  ASSERT_FALSE(tape.isEmpty()) << "no announcements for route 12 in " << r.dataDir.TapeDataDir.toStdString();
  EXPECT_TRUE(sound::ReadTapeFile(tape).ok);

  for (const QString& sound : {r.sound.RouteSetSound, r.sound.StepSound, r.sound.PreTapeSound})
    EXPECT_TRUE(QFileInfo(sound).isFile()) << sound.toStdString();
  EXPECT_EQ(r.seiriken.UseSeiriPrev, 1);
  const Seiriken::ParseResult plugin = Seiriken::Load(r.seiriken.SeiriPlgFile);
  EXPECT_TRUE(plugin.plugin) << r.seiriken.SeiriPlgFile.toStdString() << ": " << plugin.error.toStdString();
}

TEST(FirstRunSettings, SamplesInTheStartFolderAreNamedRelativeToIt) {
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(kSampleDir));
  const SettingsRecord r =
      FirstRunSettings::Build({QString(), QStringLiteral("../plugins")}, QRect(0, 0, 1280, 800));
  // Nothing absolute: the tree may be moved or cloned elsewhere.
  EXPECT_TRUE(r.dataDir.FareDataDir.isEmpty());
  EXPECT_TRUE(QFileInfo(r.sound.StepSound).isRelative());
  ExpectRoute12Works(r);
  QDir::setCurrent(before);
}

TEST(FirstRunSettings, InstalledSamplesWorkFromAnyFolder) {
  // An installed program starts in the user's home: the paths must not depend on it.
  QTemporaryDir elsewhere;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  const SettingsRecord r = FirstRunSettings::Build({kSampleDir, kPluginDir}, QRect(0, 0, 1280, 800));
  ExpectRoute12Works(r);
  QDir::setCurrent(before);
}

TEST(FirstRunSettings, WindowsStartAtTheScreensCorners) {
  const QRect screen(1920, 0, 1280, 1024);  // a second monitor right of the first
  const SettingsRecord r = FirstRunSettings::Build({kSampleDir, kPluginDir}, screen);
  EXPECT_EQ(ApiLib::TwipsToPx(r.formPos.PanelLeft), 1920);
  EXPECT_EQ(ApiLib::TwipsToPx(r.formPos.PanelTop), 0);
  // The console's bottom-right corner is the screen's.
  EXPECT_GT(ApiLib::TwipsToPx(r.ctl.CtlLeft), 1920);
  EXPECT_LT(ApiLib::TwipsToPx(r.ctl.CtlLeft), 1920 + 1280);
  EXPECT_GT(ApiLib::TwipsToPx(r.ctl.CtlTop), 0);
  EXPECT_LT(ApiLib::TwipsToPx(r.ctl.CtlTop), 1024);
}

// A long name rolling through the strip's frame at the first-run speed, as the strip's scroll
// runs it.
class Strip : public ChimeiScroll::Host {
public:
  explicit Strip(int16_t speed) : speed_(speed) {}
  int16_t scrollSpeed() const override { return speed_; }
  int32_t scrollStartWait() const override { return 0; }
  int frameHeight() const override { return 192; }
  int stripHeight() const override { return 32 * 40; }  // forty characters
  void scrollStarting() override {}

private:
  int16_t speed_;
};

TEST(FirstRunSettings, LongNamesRollAtAReadablePace) {
  const SettingsRecord r = FirstRunSettings::Build({kSampleDir, kPluginDir}, QRect(0, 0, 1280, 800));
  Strip strip(int16_t(r.ctl.ChimeiSpeed));
  ChimeiScroll scroll;
  scroll.start(strip);
  scroll.advance(strip, ChimeiScroll::PassesPerSecond);  // one second
  const double charactersPerSecond = -scroll.top() / 32.0;  // a character is 32 px, 16 dots
  // Readers of a bus board take in a few characters a second; faster than six is a blur, and
  // slower than one keeps a long name rolling for half a minute.
  EXPECT_GE(charactersPerSecond, 1.0);
  EXPECT_LE(charactersPerSecond, 6.0);
}

TEST(FirstRunSettings, WearTheAmberLedLook) {
  const SettingsRecord r = FirstRunSettings::Build({kSampleDir, kPluginDir}, QRect(0, 0, 1280, 800));
  EXPECT_EQ(Looks::Matching(r), Looks::Find(Looks::LedAmber));
  EXPECT_GE(Looks::Contrast(r.chimei.ChimeiForeColor, r.chimei.ChimeiBackColor), 7.0);
}

// Puts the test runner's own program path back, whatever a test pointed it at.
struct ProgramPathRestorer {
  QString saved = QDir(ApiLib::ProgramDir()).filePath(ApiLib::ProgramBaseName());
  ~ProgramPathRestorer() { ApiLib::SetProgramPath(saved); }
};

TEST(FirstRunSettings, InstalledSamplesAreFoundBesideTheProgramsPrefix) {
  const ProgramPathRestorer restore;
  QTemporaryDir prefix;
  const QString program = prefix.path() + QStringLiteral("/bin/K31_000");
  ApiLib::SetProgramPath(program);
  ASSERT_TRUE(QDir().mkpath(prefix.path() + QStringLiteral("/bin")));
  // A bare folder of that name is not an installation.
  ASSERT_TRUE(QDir().mkpath(prefix.path() + QStringLiteral("/share/k31/sample")));
  EXPECT_FALSE(FirstRunSettings::InstalledSamples());

  ASSERT_TRUE(QFile::copy(kSampleDir + QStringLiteral("/12.hy3"),
                          prefix.path() + QStringLiteral("/share/k31/sample/12.hy3")));
  const auto found = FirstRunSettings::InstalledSamples();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->routeDir, prefix.path() + QStringLiteral("/share/k31/sample"));
  EXPECT_EQ(found->pluginDir, prefix.path() + QStringLiteral("/share/k31/plugins"));

  // The build folder has no share/k31 beside it.
  ApiLib::SetProgramPath(QStringLiteral(K31_SOURCE_DIR "/build/K31_000"));
  EXPECT_FALSE(FirstRunSettings::InstalledSamples());
}

}  // namespace

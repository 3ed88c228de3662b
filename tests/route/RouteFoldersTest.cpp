// Where an installed board looks for a route and writes a new one: the user's own folder
// ($XDG_DATA_HOME/K31) first, then the read-only samples; a folder the user chose is used alone.
#include "route/DataIo.h"
#include "route/RouteFolders.h"
#include "settings/FirstRunSettings.h"
#include "support/ApiLib.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

const QString kSampleDir = QStringLiteral(K31_SOURCE_DIR "/data/sample");

class RouteFoldersTest : public testing::Test {
protected:
  void SetUp() override {
    savedProgram_ = QDir(ApiLib::ProgramDir()).filePath(ApiLib::ProgramBaseName());
    // Other tests of this run may leave Qt's test folders on; the user's folder is the point here.
    testMode_ = QStandardPaths::isTestModeEnabled();
    QStandardPaths::setTestModeEnabled(false);
    const char* data = std::getenv("XDG_DATA_HOME");
    hadData_ = data != nullptr;
    if (data) savedData_ = data;
    setenv("XDG_DATA_HOME", QFile::encodeName(data_.path()).constData(), 1);
    ASSERT_TRUE(QDir().mkpath(prefix_.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(QDir().mkpath(samples()));
    for (const char* f : {"12.hy3", "12Tp.csv"})
      ASSERT_TRUE(QFile::copy(kSampleDir + QLatin1Char('/') + QLatin1String(f), samples() + QLatin1Char('/') + QLatin1String(f)));
    ApiLib::SetProgramPath(prefix_.filePath(QStringLiteral("bin/K31_000")));
  }
  void TearDown() override {
    ApiLib::SetProgramPath(savedProgram_);
    QStandardPaths::setTestModeEnabled(testMode_);
    if (hadData_) setenv("XDG_DATA_HOME", savedData_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }
  QString samples() const { return prefix_.filePath(QStringLiteral("share/k31/sample")); }
  QString own() const { return data_.path() + QStringLiteral("/K31"); }

  QTemporaryDir prefix_, data_;
  QString savedProgram_;
  std::string savedData_;
  bool hadData_ = false, testMode_ = false;
};

TEST_F(RouteFoldersTest, TheUsersOwnFolderIsNamedByTheDataHomeAndStartsAnInstalledBoard) {
  EXPECT_EQ(FirstRunSettings::UserDataDir(), own());
  const auto found = FirstRunSettings::InstalledSamples();
  ASSERT_TRUE(found);
  const SettingsRecord r = FirstRunSettings::Build(*found, QRect(0, 0, 1280, 800));
  EXPECT_EQ(r.dataDir.FareDataDir, own());
  EXPECT_EQ(r.dataDir.TapeDataDir, own());
  // The chimes and the plug-in still come from the samples.
  EXPECT_EQ(r.sound.StepSound, samples() + QStringLiteral("/step.wav"));
}

TEST_F(RouteFoldersTest, AUsersRouteIsFoundBeforeTheSampleOfTheSameNumber) {
  const DataDirInfo configured{own(), own()};
  using RouteFolders::Pair;
  // Nothing of the user's yet: the sample.
  EXPECT_EQ(RouteFolders::ForRoute(configured, QStringLiteral("12")), (Pair{samples(), samples()}));
  ASSERT_TRUE(QDir().mkpath(own()));
  ASSERT_TRUE(QFile::copy(kSampleDir + QStringLiteral("/12.hy3"), own() + QStringLiteral("/12.hy3")));
  EXPECT_EQ(RouteFolders::ForRoute(configured, QStringLiteral("00012")), (Pair{own(), own()}));
  // A route that is nowhere is looked for (and reported missing) in the user's folder.
  EXPECT_EQ(RouteFolders::ForRoute(configured, QStringLiteral("99")), (Pair{own(), own()}));
  // And it loads from there as the console loads it.
  DataIo::RouteData route;
  DataIo::LoadRequest request;
  request.routeNo = QStringLiteral("12");
  request.fareDataDir = RouteFolders::ForRoute(configured, request.routeNo).fare;
  EXPECT_TRUE(DataIo::LoadRoute(route, request).ok());
}

TEST_F(RouteFoldersTest, FoldersEachReadAsTheUserChoseThem) {
  using RouteFolders::Pair;
  struct Case {
    const char* what;
    DataDirInfo configured;
    std::vector<Pair> search;
    Pair write;
  };
  const QString mine = data_.path() + QStringLiteral("/routes");
  const Case cases[] = {
      {"the board's own folder", {own(), own()}, {{own(), own()}, {samples(), samples()}}, {own(), own()}},
      // An earlier first start pointed both at the read-only samples: new routes go to the
      // user's folder, the samples are still found.
      {"the samples' folder", {samples() + QStringLiteral("/"), samples()}, {{own(), own()}, {samples(), samples()}}, {own(), own()}},
      {"a folder of the user's", {mine, mine}, {{mine, mine}}, {mine, mine}},
      {"the start folder", {QString(), QString()}, {{QString(), QString()}}, {QString(), QString()}},
      {"own fares, announcements elsewhere", {own(), mine}, {{own(), mine}, {samples(), mine}}, {own(), mine}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RouteFolders::Search(c.configured), c.search) << c.what;
    EXPECT_EQ(RouteFolders::WriteTo(c.configured), c.write) << c.what;
  }
}

TEST_F(RouteFoldersTest, AProgramThatIsNotInstalledHasNoSamplesBehind) {
  ApiLib::SetProgramPath(data_.filePath(QStringLiteral("K31_000")));
  EXPECT_EQ(RouteFolders::Search({own(), own()}), (std::vector<RouteFolders::Pair>{{own(), own()}}));
}

}  // namespace

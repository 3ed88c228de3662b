// The libraries a feature needs only when it is used (the sound device and the WAV reader,
// MIDI, the fallback speech and its readings, zipped feeds): the started board has none of them loaded, the feature opens its
// own when first used, and the loader takes a missing library or function as the feature
// missing. And the start-up probe the benchmark times the board with.
#include "app/StartupProbe.h"
#include "gtfs/GtfsSource.h"
#include "install/ProcessSupport.h"
#include "sound/JapaneseReading.h"
#include "sound/SoundLibraries.h"
#include "gtfs/ZipLibrary.h"
#include "support/SharedLibrary.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <zlib.h>

extern "C" int k31_no_such_function(int);  // declared, never defined anywhere

namespace {

const QString kProgram = QStringLiteral(K31_BUILD_DIR "/K31_000");
const char* const kOnDemand[] = {sound::kSdlSoname, sound::kSndfileSoname, sound::kFluidsynthSoname, sound::kEspeakSoname, sound::kMecabSoname,
                                 kLibzipSoname, K31_QRENCODE_SONAME};

struct ProgramCopy {
  QTemporaryDir dir, home;
  QString program = dir.path() + QStringLiteral("/K31_000");
  bool ok = QFile::copy(kProgram, program);
};

// With Open JTalk, and without it, where the board's voice is espeak-ng reading MeCab's kana.
class OnDemandLibraries : public testing::TestWithParam<bool> {};

TEST_P(OnDemandLibraries, TheStartedBoardHasNoneOfThemLoaded) {
  ProgramCopy copy;
  ASSERT_TRUE(copy.ok);
  QProcessEnvironment env = processsupport::OffscreenEnvironment(copy.home.path());
  const bool withOpenJTalk = GetParam();
  if (!withOpenJTalk) env.insert(QStringLiteral("PATH"), copy.dir.path());  // no open_jtalk on it
  QProcess p;
  processsupport::Start(p, copy.program, {}, env, copy.home.path());
  ASSERT_TRUE(processsupport::WaitUntilStarted(p)) << p.readAllStandardError().toStdString();
  // Both windows up, and still before the voice gets ready (two seconds after the start, when a
  // voice without Open JTalk opens espeak-ng and MeCab).
  QThread::msleep(700);
  QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  // The check itself: what the board always needs is there.
  EXPECT_TRUE(mapped.contains("libQt6Widgets.so")) << "the maps do not show the libraries at all";
  for (const char* soname : kOnDemand) EXPECT_FALSE(mapped.contains(soname)) << soname << " is loaded at start";
  // A second after the start the board looks for a sound device (for the console's status
  // line), through the loader: SDL comes in then, the WAV reader still waits for a sound.
  bool sdlLoaded = false;
  for (int i = 0; i < 40 && !sdlLoaded; ++i) {
    QThread::msleep(100);
    QFile later(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    sdlLoaded = later.open(QIODevice::ReadOnly) && later.readAll().contains(sound::kSdlSoname);
  }
  EXPECT_TRUE(sdlLoaded) << "the device check did not open " << sound::kSdlSoname;
  p.kill();
  p.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Voices, OnDemandLibraries, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithOpenJTalk" : "WithoutOpenJTalk");
                         });

// A sound library by the right name that lacks its functions is no sound device: the board
// says which function it lacks and runs on, as it does where no card answers.
TEST(OnDemandLibraryUse, ABoardWhoseSoundLibraryLacksItsFunctionsRunsOnWithoutADevice) {
  ProgramCopy copy;
  ASSERT_TRUE(copy.ok);
  QProcessEnvironment env = processsupport::OffscreenEnvironment(copy.home.path());
  env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(K31_LACKING_SDL_DIR));
  QProcess p;
  processsupport::Start(p, copy.program, {}, env, copy.home.path());
  ASSERT_TRUE(processsupport::WaitUntilStarted(p)) << p.readAllStandardError().toStdString();
  const QByteArray said = QByteArray(sound::kSdlSoname) + " has no SDL_";
  QByteArray err;
  for (int i = 0; i < 50 && !err.contains(said); ++i) {
    p.waitForReadyRead(100);
    err += p.readAllStandardError();
  }
  EXPECT_TRUE(err.contains(said)) << err.toStdString();
  QThread::msleep(300);
  EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
  p.kill();
  p.waitForFinished(5000);
}

TEST(OnDemandLibraryUse, TheReadingsOpenTheirLibraryWhenFirstAskedFor) {
  if (!sound::ReadingAvailable()) GTEST_SKIP() << "no MeCab dictionary here";
  EXPECT_TRUE(SharedLibrary::IsLoaded(sound::kMecabSoname));
  ASSERT_NE(sound::Mecab(), nullptr);
  EXPECT_NE(sound::Mecab()->mecab_sparse_tonode2, nullptr);
}

// ---- the web server's module ------------------------------------------------------------

const char* const kNetworkLibraries[] = {"libQt6Network.so", "libQt6HttpServer.so", "libQt6WebSockets.so", "libk31web.so"};

QString freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return QString::number(probe.serverPort());
}

QByteArray mapsOf(QProcess& p) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
  return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

TEST(WebModule, APlainStartLoadsNoNetworkLibraryAndServingOpensTheModule) {
  // The program is not even linked with them.
  const processsupport::Ran ldd = processsupport::Run(QStringLiteral("ldd"), {kProgram}, QProcessEnvironment::systemEnvironment());
  ASSERT_TRUE(ldd.exitedWith(0)) << ldd.describe().toStdString();
  EXPECT_TRUE(ldd.out.contains("libQt6Core.so"));
  for (const char* lib : kNetworkLibraries) EXPECT_FALSE(ldd.out.contains(lib)) << lib << " is linked";

  struct Case {
    QStringList args;
    bool networkLoaded;
  } cases[] = {{{}, false}, {{QStringLiteral("--serve"), freePort()}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    QTemporaryDir home;
    QProcess p;
    // the build tree's, with the module beside it
    processsupport::Start(p, kProgram, c.args, processsupport::OffscreenEnvironment(home.path()), home.path());
    ASSERT_TRUE(processsupport::WaitUntilStarted(p)) << p.readAllStandardError().toStdString();
    if (c.networkLoaded)
      for (int i = 0; i < 100 && !p.readAllStandardOutput().contains("pair="); ++i) p.waitForReadyRead(100);
    else
      QThread::msleep(500);
    const QByteArray mapped = mapsOf(p);
    EXPECT_TRUE(mapped.contains("libQt6Widgets.so")) << "the maps do not show the libraries at all";
    for (const char* lib : kNetworkLibraries) EXPECT_EQ(mapped.contains(lib), c.networkLoaded) << lib;
    p.kill();
    p.waitForFinished(5000);
  }
}

TEST(WebModule, WithoutTheModuleTheBoardRunsAndSaysSoWhenAskedToServe) {
  ProgramCopy copy;  // alone in a folder of its own: no module beside it
  ASSERT_TRUE(copy.ok);
  QProcessEnvironment env = processsupport::OffscreenEnvironment(copy.home.path());
  const processsupport::Ran served = processsupport::Run(copy.program, {QStringLiteral("--serve"), freePort()}, env, 30000, copy.home.path());
  EXPECT_TRUE(served.exitedWith(1)) << served.describe().toStdString();
  EXPECT_TRUE(served.err.contains("libk31web.so")) << served.err.toStdString();
  env.insert(QString::fromLatin1(StartupProbe::kVariable), QStringLiteral("1"));
  const processsupport::Ran plain = processsupport::Run(copy.program, {}, env, 30000, copy.home.path());
  EXPECT_TRUE(plain.exitedWith(0)) << plain.describe().toStdString();
}

// ---- the loader --------------------------------------------------------------------------

#define ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)
struct ZlibTable {
  ZLIB_FUNCTIONS(K31_LIBRARY_POINTER)
};
const ZlibTable* LoadZlib() { K31_LIBRARY_LOADER(ZlibTable, ZLIB_FUNCTIONS, "libz.so.1"); }

#define LACKING_FUNCTIONS(X) X(zlibVersion) X(k31_no_such_function) X(crc32)
struct LackingTable {
  LACKING_FUNCTIONS(K31_LIBRARY_POINTER)
};
const LackingTable* LoadLacking() { K31_LIBRARY_LOADER(LackingTable, LACKING_FUNCTIONS, "libz.so.1"); }

#define MISSING_FUNCTIONS(X) X(zlibVersion)
struct MissingTable {
  MISSING_FUNCTIONS(K31_LIBRARY_POINTER)
};
const MissingTable* LoadMissing() { K31_LIBRARY_LOADER(MissingTable, MISSING_FUNCTIONS, "libk31-not-installed.so.7"); }

TEST(SharedLibraryLoader, ResolvesEveryFunctionOfItsTableAndCallsThrough) {
  const ZlibTable* z = LoadZlib();
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->zlibVersion()[0], ZLIB_VERSION[0]);
  const unsigned char abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(z->crc32(0, abc, 3), 0x352441c2u);
  EXPECT_EQ(LoadZlib(), z) << "loaded once";
}

TEST(SharedLibraryLoader, AMissingLibraryOrFunctionIsTheFeatureMissing) {
  EXPECT_EQ(LoadMissing(), nullptr);
  EXPECT_EQ(LoadMissing(), nullptr) << "and stays missing";
  EXPECT_EQ(LoadLacking(), nullptr);
  QString why;
  EXPECT_EQ(SharedLibrary::Open("libk31-not-installed.so.7", &why), nullptr);
  EXPECT_TRUE(why.contains(QStringLiteral("libk31-not-installed.so.7"))) << why.toStdString();
  EXPECT_FALSE(SharedLibrary::IsLoaded("libk31-not-installed.so.7"));
}

// ---- the start-up probe ------------------------------------------------------------------

TEST(StartupProbe, TheBoardEndsByItselfOnceBothWindowsAreDrawn) {
  ProgramCopy copy;
  ASSERT_TRUE(copy.ok);
  QProcessEnvironment env = processsupport::OffscreenEnvironment(copy.home.path());
  env.insert(QString::fromLatin1(StartupProbe::kVariable), QStringLiteral("1"));
  const processsupport::Ran r = processsupport::Run(copy.program, {}, env, 30000, copy.home.path());
  EXPECT_TRUE(r.exitedWith(0)) << r.describe().toStdString();
}

}  // namespace

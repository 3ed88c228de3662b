// `cmake --install` of this build into a fresh prefix: every file a desktop expects is in its
// place, the desktop entry and the AppStream metadata pass their validators and agree with the
// names the program gives itself, and the Debian package carries the same files.
#include "app/AppIdentity.h"
#include "app/Program.h"
#include "route/DataIo.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "install/ProcessSupport.h"
#include "panel/Form1.h"
#include "settings/IniCodec.h"
#include "settings/SettingsRecord.h"
#include "settings/mdlIniIo.h"
#include "sound/Speech.h"
#include "sound/mdlM_Tape.h"
#include "support/ApiLib.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using processsupport::Ran;

const QString kAppId = QStringLiteral(K31_APP_ID);

class Installed : public testing::Test {
protected:
  static void SetUpTestSuite() {
    prefix_ = new QTemporaryDir;
    ran_ = new Ran(processsupport::Run(QStringLiteral(K31_CMAKE_COMMAND),
                                      {QStringLiteral("--install"), QStringLiteral(K31_BUILD_DIR),
                                       QStringLiteral("--prefix"), prefix_->path()},
                                      QProcessEnvironment::systemEnvironment(), 120000));
  }
  static void TearDownTestSuite() {
    delete ran_;
    delete prefix_;
  }
  void SetUp() override { ASSERT_TRUE(ran_->exitedWith(0)) << ran_->describe().toStdString(); }

  static QString path(const QString& relative) { return prefix_->path() + QLatin1Char('/') + relative; }
  static QString readText(const QString& relative) {
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  static QStringList iconSizes() {
    QStringList sizes;
    QDirIterator it(path(QStringLiteral("share/icons/hicolor")), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
      const QString name = QFileInfo(it.next()).fileName();
      if (name != QLatin1String("scalable")) sizes << name;
    }
    return sizes;
  }

  static QTemporaryDir* prefix_;
  static Ran* ran_;
};
QTemporaryDir* Installed::prefix_ = nullptr;
Ran* Installed::ran_ = nullptr;

TEST_F(Installed, PutsEveryFileInItsPlace) {
  const QStringList files = {
      "bin/K31_000", "bin/hy3csv", "bin/plgcheck",
      "share/k31/sample/12.hy3", "share/k31/sample/12.csv", "share/k31/sample/12Tp.csv",
      "share/k31/sample/route_set.wav", "share/k31/sample/step.wav",
      "share/k31/sample/pre_tape.wav", "share/k31/sample/pre_tape.mid",
      "share/k31/plugins/Standard.4SP", "share/k31/plugins/Barcode.4SP",
      "share/doc/k31/README.md", "share/doc/k31/plugin-format.md", "share/doc/k31/settings-file.md",
      "share/applications/" + kAppId + ".desktop",
      "share/metainfo/" + kAppId + ".metainfo.xml",
      "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
  };
  for (const QString& f : files) EXPECT_TRUE(QFileInfo(path(f)).isFile()) << f.toStdString();
  for (const char* program : {"bin/K31_000", "bin/hy3csv", "bin/plgcheck"})
    EXPECT_TRUE(QFileInfo(path(QString::fromLatin1(program))).isExecutable()) << program;
  // The build's own helpers stay out.
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("bin/k31_sample_settings"))));
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("bin/k31_tests"))));
  if (QFileInfo(QStringLiteral(K31_SOURCE_DIR "/data/gtfs")).isDir())
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("share/k31/gtfs"))).isDir());
}

TEST_F(Installed, IconIsDrawnAtEveryThemeSize) {
  const QStringList sizes = iconSizes();
  for (const char* needed : {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
    EXPECT_TRUE(sizes.contains(QString::fromLatin1(needed))) << needed;
  for (const QString& size : sizes) {
    const QImage icon(path("share/icons/hicolor/" + size + "/apps/" + kAppId + ".png"));
    ASSERT_FALSE(icon.isNull()) << size.toStdString();
    const int n = size.section(QLatin1Char('x'), 0, 0).toInt();
    EXPECT_EQ(icon.size(), QSize(n, n)) << size.toStdString();
    // A board on a transparent ground: the corners clear, the middle covered.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size.toStdString();
    EXPECT_EQ(qAlpha(icon.pixel(n / 2, n / 2)), 255) << size.toStdString();
  }
}

TEST_F(Installed, DesktopFilesPassTheirValidators) {
  const QString desktopValidate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
  if (desktopValidate.isEmpty() || appstream.isEmpty())
    GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed (bash setup.sh installs both)";
  const auto env = QProcessEnvironment::systemEnvironment();
  const Ran desktop = processsupport::Run(desktopValidate, {path("share/applications/" + kAppId + ".desktop")}, env);
  EXPECT_TRUE(desktop.exitedWith(0)) << desktop.describe().toStdString();
  // Hints are advice; anything above them is a fault.
  EXPECT_FALSE(desktop.out.contains("error:") || desktop.out.contains("warning:")) << desktop.out.toStdString();
  const Ran meta = processsupport::Run(
      appstream, {QStringLiteral("validate"), QStringLiteral("--no-net"), path("share/metainfo/" + kAppId + ".metainfo.xml")}, env);
  EXPECT_TRUE(meta.exitedWith(0)) << meta.describe().toStdString();
}

TEST_F(Installed, DesktopEntryIconAndMetadataNameTheProgramAlike) {
  const QString desktop = readText("share/applications/" + kAppId + ".desktop");
  const QString meta = readText("share/metainfo/" + kAppId + ".metainfo.xml");
  // The program calls itself by the same id (its desktop file name and icon) ...
  EXPECT_EQ(QString::fromLatin1(AppIdentity::kAppId), kAppId);
  EXPECT_TRUE(desktop.contains(QRegularExpression(QStringLiteral("^Icon=%1$").arg(QRegularExpression::escape(kAppId)),
                                                  QRegularExpression::MultilineOption)));
  // ... its windows' class is the application name, as Qt sets it ...
  EXPECT_TRUE(desktop.contains(QStringLiteral("\nStartupWMClass=%1\n").arg(QLatin1String(AppIdentity::kAppName))));
  // ... the entry starts the installed program, and the metadata points at the entry.
  EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=K31_000")));
  EXPECT_TRUE(meta.contains(QStringLiteral("<id>%1</id>").arg(kAppId)));
  EXPECT_TRUE(meta.contains(QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(kAppId)));
  EXPECT_TRUE(meta.contains(QStringLiteral("<screenshot type=\"default\">")));
  for (const char* key : {"\nName=", "\nName[ja]=", "\nComment=", "\nComment[ja]=", "\nCategories=", "\nKeywords="})
    EXPECT_TRUE(desktop.contains(QString::fromLatin1(key))) << key;
}

TEST_F(Installed, CheckersReadTheInstalledSamples) {
  QTemporaryDir home;
  const auto env = processsupport::BareEnvironment(home.path());
  const Ran route = processsupport::Run(path(QStringLiteral("bin/hy3csv")),
                                        {QStringLiteral("check"), path(QStringLiteral("share/k31/sample/12.hy3"))}, env);
  EXPECT_TRUE(route.exitedWith(0)) << route.describe().toStdString();
  for (const char* plugin : {"share/k31/plugins/Barcode.4SP", "share/k31/plugins/Standard.4SP"}) {
    const Ran r = processsupport::Run(path(QStringLiteral("bin/plgcheck")), {path(QString::fromLatin1(plugin))}, env);
    EXPECT_TRUE(r.exitedWith(0)) << plugin << ": " << r.describe().toStdString();
  }
}

// ---- the installed program, run by a user -------------------------------------------------

// Makes a tree read-only, as an installation owned by root is for everybody else, and writable
// again afterwards so that it can be removed.
void SetWritable(const QString& root, bool writable) {
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  QStringList paths{root};
  while (it.hasNext()) paths << it.next();
  for (const QString& p : paths) {
    struct stat st;
    if (::lstat(QFile::encodeName(p).constData(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    const mode_t mode = writable ? (st.st_mode | S_IWUSR) : (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
    ::chmod(QFile::encodeName(p).constData(), mode);
  }
}

std::optional<SettingsRecord> ReadSettings(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return IniCodec::decode(f.readAll()).record;
}

TEST_F(Installed, FirstStartFromAReadOnlyPrefixKeepsItsSettingsInTheUsersFolder) {
  // An unprivileged user: the tests may run as root, who could write anywhere.
  QStringList command{path(QStringLiteral("bin/K31_000"))};
  QTemporaryDir home;
  const bool root = ::geteuid() == 0;
  if (root) {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) GTEST_SKIP() << "setpriv is not installed";
    command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), QStringLiteral("--")} + command;
    ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), 65534, 65534), 0);
    ::chmod(QFile::encodeName(prefix_->path()).constData(), 0755);
  }
  SetWritable(prefix_->path(), false);
  struct Restore {
    QString root;
    ~Restore() { SetWritable(root, true); }
  } restore{prefix_->path()};

  QProcessEnvironment env = processsupport::BareEnvironment(home.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  QProcess p;
  p.setProcessEnvironment(env);
  // Started from a menu: the working folder is the home folder.
  p.setWorkingDirectory(home.path());
  p.start(root ? QStringLiteral("setpriv") : command.takeFirst(), command);
  ASSERT_TRUE(processsupport::WaitUntilStarted(p)) << p.readAllStandardError().toStdString();
  const QString settings = home.path() + QStringLiteral("/.config/K31/K31_000.in4");
  // The first file is there as soon as the board has started.
  const std::optional<SettingsRecord> first = ReadSettings(settings);
  ASSERT_TRUE(first) << p.readAllStandardError().toStdString();
  EXPECT_EQ(first->dataDir.FareDataDir, path(QStringLiteral("share/k31/sample")));
  EXPECT_EQ(first->dataDir.TapeDataDir, path(QStringLiteral("share/k31/sample")));
  EXPECT_EQ(first->seiriken.SeiriPlgFile, path(QStringLiteral("share/k31/plugins/Barcode.4SP")));
  EXPECT_EQ(first->sound.StepSound, path(QStringLiteral("share/k31/sample/step.wav")));

  ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
  ASSERT_TRUE(p.waitForFinished(15000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(ReadSettings(settings)) << "the settings file is not whole after the quit";
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("bin/K31_000.in4"))));
}

// The installed board in this process, so the test can press its keys and read its cells.
class InstalledBoard : public Installed {
protected:
  void SetUp() override {
    Installed::SetUp();
    savedProgram_ = QDir(ApiLib::ProgramDir()).filePath(ApiLib::ProgramBaseName());
    savedFolder_ = QDir::currentPath();
    ApiLib::SetProgramPath(path(QStringLiteral("bin/K31_000")));
    mdlIniIo::SetConfigDir(config_.path());
    ASSERT_TRUE(QDir::setCurrent(home_.path()));
  }
  void TearDown() override {
    program_.reset();
    mdlIniIo::SetConfigDir(QString());
    ApiLib::SetProgramPath(savedProgram_);
    QDir::setCurrent(savedFolder_);
  }
  void start() {
    program_ = std::make_unique<Program>(&rideClock.clock);
    program_->tape().setVoiceFactory([] { return std::make_unique<Quiet>(); });
    rideClock.follow(program_->ride());
    program_->Start();
  }
  void setRoute12() {
    frmCtl& ctl = program_->console();
    for (const char* key : {"CommandButton1_10", "CommandButton1_1", "CommandButton1_2", "CommandButton1_11",
                            "CommandButton1_1", "Command1_1"}) {  // 系統 1 2 区間 1 リセット
      auto* button = ctl.findChild<QPushButton*>(QString::fromLatin1(key));
      ASSERT_NE(button, nullptr) << key;
      button->click();
    }
  }
  QString settingsFile() const { return config_.path() + QStringLiteral("/K31_000.in4"); }

  struct Quiet : sound::Voice {
    void Speak(const QString&) override {}
    void Stop() override {}
    int32_t Status() override { return 0; }
    void ShowAdjust(QWidget*, const QString&) override {}
  };

  testsupport::Stubs stubs_;
  QTemporaryDir config_, home_;
  testsupport::LampTestClock rideClock;
  std::unique_ptr<Program> program_;
  QString savedProgram_, savedFolder_;
};

TEST_F(InstalledBoard, Route12SetsAndShowsItsFaresAtTheFirstStart) {
  start();
  ASSERT_TRUE(QFileInfo::exists(settingsFile()));
  setRoute12();
  EXPECT_TRUE(stubs_.boxes.shown.isEmpty()) << stubs_.boxes.shown.first().text.toStdString();
  EXPECT_EQ(program_->ride().route().RecordCount, 11);
  EXPECT_EQ(program_->panel().Degit(1)->shownText().trimmed(), QStringLiteral("170"));
  EXPECT_EQ(program_->panel().ChimeiCtl()->currentName(), QStringLiteral("駅前"));
  // Whoever runs it, an installation's bin/ never takes the settings.
  program_->SaveIni();
  EXPECT_TRUE(ReadSettings(settingsFile()));
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("bin/K31_000.in4"))));
}

TEST_F(InstalledBoard, AnExistingSettingsFileIsNeverTouched) {
  // The user's own settings, fare folder empty: the board keeps to them.
  const QByteArray own = IniCodec::encode(SettingsRecord::DesignDefaults());
  {
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(own);
  }
  start();
  QFile f(settingsFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), own);
  EXPECT_TRUE(program_->settings().dataDir.FareDataDir.isEmpty());
  setRoute12();
  // So route 12 is looked for in the working folder, where there is none.
  ASSERT_EQ(stubs_.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs_.boxes.shown.first().text.contains(QStringLiteral("指定した系統のデータがありません")))
      << stubs_.boxes.shown.first().text.toStdString();
}

// The Debian package: built from this build by cpack, with the same files under /usr and the
// dependencies dpkg-shlibdeps finds plus the data the program reads.
TEST(DebianPackage, CarriesTheInstalledFilesAndTheirDependencies) {
  for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      GTEST_SKIP() << tool << " is not installed (bash setup.sh installs dpkg-dev)";
  const QString cpack = QFileInfo(QStringLiteral(K31_CMAKE_COMMAND)).absolutePath() + QStringLiteral("/cpack");
  QTemporaryDir out;
  const auto env = QProcessEnvironment::systemEnvironment();
  const Ran built = processsupport::Run(
      QFileInfo(cpack).isExecutable() ? cpack : QStringLiteral("cpack"),
      {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path(), QStringLiteral("--config"),
       QStringLiteral(K31_BUILD_DIR "/CPackConfig.cmake")},
      env, 240000);
  ASSERT_TRUE(built.exitedWith(0)) << built.describe().toStdString();
  const QStringList debs = QDir(out.path()).entryList({QStringLiteral("k31_*.deb")}, QDir::Files);
  ASSERT_EQ(debs.size(), 1) << debs.join(QLatin1Char(' ')).toStdString();
  const QString deb = out.path() + QLatin1Char('/') + debs.first();

  const Ran fields = processsupport::Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb}, env);
  ASSERT_TRUE(fields.exitedWith(0)) << fields.describe().toStdString();
  const QString control = QString::fromUtf8(fields.out);
  const QString depends = control.section(QStringLiteral("\nDepends:"), 1).section(QLatin1Char('\n'), 0, 0);
  const QString recommends = control.section(QStringLiteral("\nRecommends:"), 1).section(QLatin1Char('\n'), 0, 0);
  // Found by dpkg-shlibdeps from the binaries ...
  for (const char* lib : {"libqt6widgets6", "libsdl2-2.0-0", "libsndfile1", "libfluidsynth", "libespeak-ng1", "libmecab2"})
    EXPECT_TRUE(depends.contains(QString::fromLatin1(lib))) << lib << " missing from" << depends.toStdString();
  // ... and the data it reads at run time.
  for (const char* data : {"fonts-ipafont-gothic", "mecab-ipadic-utf8", "sf2-soundfont-gm"})
    EXPECT_TRUE(depends.contains(QString::fromLatin1(data))) << data << " missing from" << depends.toStdString();
  for (const char* rec : {"hts-voice-nitech-jp-atr503-m001", "open-jtalk"})
    EXPECT_TRUE(recommends.contains(QString::fromLatin1(rec))) << rec;

  const Ran contents = processsupport::Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb}, env);
  ASSERT_TRUE(contents.exitedWith(0));
  for (const QString& f : {QStringLiteral("./usr/bin/K31_000"), QStringLiteral("./usr/bin/hy3csv"), QStringLiteral("./usr/bin/plgcheck"),
                           QStringLiteral("./usr/share/k31/sample/12.hy3"),
                           "./usr/share/applications/" + kAppId + ".desktop",
                           "./usr/share/icons/hicolor/48x48/apps/" + kAppId + ".png",
                           QStringLiteral("./usr/share/doc/k31/README.md")})
    EXPECT_TRUE(contents.out.contains(f.toUtf8())) << f.toStdString();
}

}  // namespace

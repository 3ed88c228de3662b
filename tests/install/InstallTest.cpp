// `cmake --install` of this build into a fresh prefix: every file a desktop expects is in its
// place, the desktop entry and the AppStream metadata pass their validators and agree with the
// names the program gives itself, and the Debian package carries the same files.
#include "app/AppIdentity.h"
#include "app/Program.h"
#include "route/DataIo.h"
#include "console/GtfsImportDialog.h"
#include "console/frmCtl.h"
#include "gtfs/GtfsFixtures.h"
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

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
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
      "share/doc/k31/copyright", "share/doc/k31/screenshot.png",
      "share/man/man1/K31_000.1.gz", "share/man/man1/hy3csv.1.gz", "share/man/man1/plgcheck.1.gz",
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

TEST_F(Installed, TheInstalledBoardFindsItsWebModule) {
  QStringList modules;
  for (QDirIterator it(prefix_->path(), {QStringLiteral("libk31web.so")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    modules << it.next().mid(prefix_->path().size() + 1);
  ASSERT_EQ(modules.size(), 1) << modules.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(modules[0].startsWith(QStringLiteral("lib")) && modules[0].endsWith(QStringLiteral("/k31/modules/libk31web.so")))
      << modules[0].toStdString();
  QTemporaryDir home;
  QProcess p;
  processsupport::Start(p, path(QStringLiteral("bin/K31_000")),
                        {QStringLiteral("--serve"), QStringLiteral("127.0.0.1:%1").arg(40000 + getpid() % 20000)},
                        processsupport::OffscreenEnvironment(home.path()), home.path());
  QByteArray out;
  for (int i = 0; i < 150 && !out.contains("pair=") && p.state() != QProcess::NotRunning; ++i) {
    p.waitForReadyRead(100);
    out += p.readAllStandardOutput();
  }
  EXPECT_TRUE(out.contains("pair=")) << out.toStdString() << p.readAllStandardError().toStdString();
  p.kill();
  p.waitForFinished(5000);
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

// At 16 to 32 pixels a scaled-down drawing blurs into grey; these sizes are drawn on whole
// pixels, so the lamps keep their own colours and every pixel is either board or background.
TEST_F(Installed, SmallIconsAreDrawnForTheirSize) {
  for (const int n : {16, 22, 24, 32}) {
    const QImage icon = QImage(path(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(n) + kAppId + ".png"))
                            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull()) << n;
    int amber = 0, green = 0, partial = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const QRgb p = icon.pixel(x, y);
        if (qAlpha(p) != 0 && qAlpha(p) != 255) ++partial;
        if ((p & 0xFFFFFF) == 0xFFB400 || (p & 0xFFFFFF) == 0xFF8A1C) ++amber;
        if ((p & 0xFFFFFF) == 0x38D36A) ++green;
      }
    EXPECT_EQ(partial, 0) << n << " px: half-covered pixels blur the outline";
    EXPECT_GE(amber, n) << n << " px: the strip's dots and the fares";
    EXPECT_GE(green, 6) << n << " px: the ticket numbers";
  }
}

TEST_F(Installed, ManualPagesReadWithoutWarnings) {
  if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty()) GTEST_SKIP() << "man is not installed";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
  for (const char* page : {"K31_000", "hy3csv", "plgcheck"}) {
    const Ran r = processsupport::Run(QStringLiteral("man"),
                                      {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                       QStringLiteral("-l"), path(QStringLiteral("share/man/man1/%1.1.gz").arg(QLatin1String(page)))},
                                      env);
    EXPECT_TRUE(r.exitedWith(0)) << page << ": " << r.describe().toStdString();
    EXPECT_TRUE(r.err.trimmed().isEmpty()) << page << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(page)) << page;
  }
}

// The README of an installation names the installed commands and files: nothing in a build
// folder, no picture or document that is not beside it, no sample path that is not installed.
TEST_F(Installed, ReadmeSpeaksOfWhatIsInstalled) {
  const QString readme = readText(QStringLiteral("share/doc/k31/README.md"));
  ASSERT_FALSE(readme.isEmpty());
  EXPECT_FALSE(readme.contains(QStringLiteral("build/"))) << readme.toStdString();
  EXPECT_FALSE(readme.contains(QStringLiteral("source-only")));
  EXPECT_FALSE(readme.contains(QStringLiteral("installed-only")));
  static const QRegularExpression link(QStringLiteral("\\]\\(([^)#]+)\\)"));
  for (auto it = link.globalMatch(readme); it.hasNext();) {
    const QString target = it.next().captured(1);
    if (target.contains(QStringLiteral("://"))) continue;
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("share/doc/k31/") + target))) << target.toStdString();
  }
  // A document named in the text is one installed beside it.
  static const QRegularExpression document(QStringLiteral("`([\\w-]+\\.md)`"));
  int documents = 0;
  for (auto it = document.globalMatch(readme); it.hasNext(); ++documents) {
    const QString name = it.next().captured(1);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("share/doc/k31/") + name)).isFile()) << name.toStdString();
  }
  EXPECT_GT(documents, 0);
  static const QRegularExpression sample(QStringLiteral("/usr/share/k31/([\\w./-]*\\w)"));
  int samples = 0;
  for (auto it = sample.globalMatch(readme); it.hasNext(); ++samples) {
    const QString rest = it.next().captured(1);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("share/k31/") + rest))) << rest.toStdString();
  }
  EXPECT_GT(samples, 3);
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
  // Under the licence the board is under (it links espeak-ng, GPL-3), and with no address that
  // leads nowhere.
  EXPECT_TRUE(meta.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
  EXPECT_FALSE(meta.contains(QStringLiteral("github.com/k31"))) << "a placeholder address";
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

  QProcessEnvironment env = processsupport::OffscreenEnvironment(home.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  QProcess p;
  // Started from a menu: the working folder is the home folder.
  const QString program = root ? QStringLiteral("setpriv") : command.takeFirst();
  processsupport::Start(p, program, command, env, home.path());
  ASSERT_TRUE(processsupport::WaitUntilStarted(p)) << p.readAllStandardError().toStdString();
  const QString settings = home.path() + QStringLiteral("/.config/K31/K31_000.in4");
  // The first file is there as soon as the board has started.
  const std::optional<SettingsRecord> first = ReadSettings(settings);
  ASSERT_TRUE(first) << p.readAllStandardError().toStdString();
  // The user's routes go to a folder of the user's own; the samples are found after it.
  EXPECT_EQ(first->dataDir.FareDataDir, home.path() + QStringLiteral("/.local/share/K31"));
  EXPECT_EQ(first->dataDir.TapeDataDir, home.path() + QStringLiteral("/.local/share/K31"));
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
    // The user's data folder as a real start sees it.
    testMode_ = QStandardPaths::isTestModeEnabled();
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    ApiLib::SetProgramPath(path(QStringLiteral("bin/K31_000")));
    mdlIniIo::SetConfigDir(config_.path());
    ASSERT_TRUE(QDir::setCurrent(home_.path()));
  }
  void TearDown() override {
    program_.reset();
    mdlIniIo::SetConfigDir(QString());
    ApiLib::SetProgramPath(savedProgram_);
    QDir::setCurrent(savedFolder_);
    qunsetenv("XDG_DATA_HOME");
    QStandardPaths::setTestModeEnabled(testMode_);
  }
  QString dataHome() const { return home_.path() + QStringLiteral("/data"); }
  QString ownFolder() const { return dataHome() + QStringLiteral("/K31"); }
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
  // Opens the import from the console's menu on the sample feed and lets `use` work the
  // dialog, the message boxes answering `answers`. False when the dialog never came.
  bool importFromTheMenu(const std::function<void(GtfsImportDialog&)>& use, QList<ApiLib::MsgResult> answers) {
    QTemporaryDir tmp;
    const QString zip = gtfstest::SampleZip(tmp);
    bool drove = false;
    std::function<void()> drive = [&] {
      auto* dialog = qobject_cast<GtfsImportDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        QTimer::singleShot(10, drive);
        return;
      }
      drove = true;
      dialog->OpenFeed(zip);
      QElapsedTimer t;
      t.start();
      while (dialog->reading() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
      }
      stubs_.boxes.answers = answers;
      use(*dialog);
      if (dialog->isVisible()) dialog->reject();  // never leave the test inside exec()
    };
    QTimer::singleShot(0, drive);
    QAction* import = program_->console().MnuConsole()->findChild<QAction*>(QStringLiteral("MnuGtfsImport"));
    if (!import) return false;
    import->trigger();
    return drove;
  }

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
  bool testMode_ = false;
};

TEST_F(InstalledBoard, Route12SetsAndShowsItsFaresAtTheFirstStart) {
  start();
  ASSERT_TRUE(QFileInfo::exists(settingsFile()));
  setRoute12();
  EXPECT_TRUE(stubs_.boxes.shown.isEmpty()) << stubs_.boxes.shown.first().text.toStdString();
  EXPECT_EQ(program_->ride().route().RecordCount, 11);
  EXPECT_EQ(program_->panel().Degit(1)->shownText().trimmed(), QStringLiteral("170"));
  EXPECT_EQ(program_->panel().ChimeiCtl()->currentName(), QStringLiteral("駅前"));
  EXPECT_EQ(program_->settings().dataDir.FareDataDir, ownFolder());
  EXPECT_TRUE(QFileInfo(ownFolder()).isDir()) << "made at the first start, for the options to open";
  EXPECT_EQ(program_->tape().TapeCount(), 12) << "the sample's announcements come with its fares";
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

// The import from the console's menu, on an installation nobody may write into: the route goes
// to the user's own folder, and a route of the same number as a sample is the user's from then on.
TEST_F(InstalledBoard, ARouteImportedFromTheProgramIsTheUsersAndComesBeforeTheSample) {
  SetWritable(prefix_->path(), false);
  struct Restore {
    QString root;
    ~Restore() { SetWritable(root, true); }
  } restore{prefix_->path()};
  start();
  ASSERT_EQ(program_->settings().dataDir.FareDataDir, ownFolder());
  ASSERT_TRUE(importFromTheMenu([](GtfsImportDialog& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("routes"));
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    dialog.findChild<QLineEdit*>(QStringLiteral("routeNo"))->setText(QStringLiteral("12"));
    dialog.findChild<QPushButton*>(QStringLiteral("write"))->click();
  }, {ApiLib::MsgResult::No}));  // written; set it later by hand
  ASSERT_EQ(stubs_.boxes.shown.size(), 1) << stubs_.boxes.shown.first().text.toStdString();
  EXPECT_TRUE(stubs_.boxes.shown.first().text.contains(ownFolder())) << stubs_.boxes.shown.first().text.toStdString();
  EXPECT_TRUE(QFileInfo(ownFolder() + QStringLiteral("/12.hy3")).isFile());
  EXPECT_TRUE(QFileInfo(ownFolder() + QStringLiteral("/12Tp.csv")).isFile());

  stubs_.boxes.shown.clear();
  setRoute12();
  EXPECT_TRUE(stubs_.boxes.shown.isEmpty()) << stubs_.boxes.shown.first().text.toStdString();
  EXPECT_EQ(program_->ride().route().RecordCount, 21) << "the imported route, not the sample's 11 stops";
  EXPECT_EQ(program_->panel().ChimeiCtl()->currentName(), QStringLiteral("川崎駅西口"));
  EXPECT_EQ(program_->tape().TapeCount(), 21);
}

// Settings an earlier first start wrote point both folders at the read-only samples: the whole
// feed at once goes to the user's folder all the same, with its numbers file.
TEST_F(InstalledBoard, AWholeFeedImportedUnderOlderSettingsGoesToTheUsersFolder) {
  SetWritable(prefix_->path(), false);
  struct Restore {
    QString root;
    ~Restore() { SetWritable(root, true); }
  } restore{prefix_->path()};
  SettingsRecord older = SettingsRecord::DesignDefaults();
  older.dataDir.FareDataDir = path(QStringLiteral("share/k31/sample"));
  older.dataDir.TapeDataDir = older.dataDir.FareDataDir;
  {
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(IniCodec::encode(older));
  }
  start();
  ASSERT_EQ(program_->settings().dataDir.FareDataDir, older.dataDir.FareDataDir);
  ASSERT_TRUE(importFromTheMenu([](GtfsImportDialog& dialog) {
    dialog.findChild<QPushButton*>(QStringLiteral("writeAll"))->click();
  }, {ApiLib::MsgResult::Yes}));
  ASSERT_FALSE(stubs_.boxes.shown.isEmpty());
  EXPECT_TRUE(stubs_.boxes.shown.first().text.contains(ownFolder())) << stubs_.boxes.shown.first().text.toStdString();
  for (const char* name : {"1.hy3", "2.hy3", "1Tp.csv", "2Tp.csv", "gtfs-numbers.csv"})
    EXPECT_TRUE(QFileInfo(ownFolder() + QLatin1Char('/') + QLatin1String(name)).isFile()) << name;
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("share/k31/sample/gtfs-numbers.csv"))));
  // And the sample route is still found, from the samples.
  stubs_.boxes.shown.clear();
  setRoute12();
  EXPECT_TRUE(stubs_.boxes.shown.isEmpty()) << stubs_.boxes.shown.first().text.toStdString();
  EXPECT_EQ(program_->ride().route().RecordCount, 11);
}

// The Debian package: built from this build by cpack, with the same files under /usr and the
// dependencies dpkg-shlibdeps finds plus the data the program reads.
TEST(DebianPackage, CarriesTheInstalledFilesAndTheirDependencies) {
  for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      GTEST_SKIP() << tool << " is not installed (bash setup.sh installs dpkg-dev)";
  const QString cpack = QFileInfo(QStringLiteral(K31_CMAKE_COMMAND)).absolutePath() + QStringLiteral("/cpack");
  const QString cpackProgram = QFileInfo(cpack).isExecutable() ? cpack : QStringLiteral("cpack");
  QTemporaryDir out;
  auto env = QProcessEnvironment::systemEnvironment();
  const QStringList args{QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path(),
                         QStringLiteral("--config"), QStringLiteral(K31_BUILD_DIR "/CPackConfig.cmake")};
  // Nobody named, no package: never one with a made-up maintainer.
  env.remove(QStringLiteral("DEBEMAIL"));
  env.remove(QStringLiteral("DEBFULLNAME"));
  const Ran anonymous = processsupport::Run(cpackProgram, args, env, 240000);
  EXPECT_FALSE(anonymous.exitedWith(0)) << anonymous.describe().toStdString();
  EXPECT_TRUE(anonymous.out.contains("DEBEMAIL") || anonymous.err.contains("DEBEMAIL")) << anonymous.describe().toStdString();
  EXPECT_TRUE(QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files).isEmpty());
  // The packager's own Debian identity, as dch reads it.
  env.insert(QStringLiteral("DEBFULLNAME"), QStringLiteral("Hanako Yamada"));
  env.insert(QStringLiteral("DEBEMAIL"), QStringLiteral("hanako@example.org"));
  const Ran built = processsupport::Run(cpackProgram, args, env, 240000);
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
  // (the web server's from its module; SDL2, libsndfile and libqrencode from the libraries
  // opened on first use)
  for (const char* lib : {"libqt6widgets6", "libsdl2-2.0-0", "libsndfile1", "libfluidsynth", "libespeak-ng1", "libmecab2",
                          "libqt6httpserver6", "libqt6websockets6", "libqrencode4"})
    EXPECT_TRUE(depends.contains(QString::fromLatin1(lib))) << lib << " missing from" << depends.toStdString();
  // ... and the data it reads at run time.
  for (const char* data : {"fonts-ipafont-gothic", "mecab-ipadic-utf8", "sf2-soundfont-gm"})
    EXPECT_TRUE(depends.contains(QString::fromLatin1(data))) << data << " missing from" << depends.toStdString();
  for (const char* rec : {"hts-voice-nitech-jp-atr503-m001", "open-jtalk"})
    EXPECT_TRUE(recommends.contains(QString::fromLatin1(rec))) << rec;
  EXPECT_TRUE(control.contains(QStringLiteral("\nMaintainer: Hanako Yamada <hanako@example.org>\n"))) << control.toStdString();
  EXPECT_FALSE(control.contains(QStringLiteral(".invalid")) || control.contains(QStringLiteral("github.com/k31")))
      << control.toStdString();

  const Ran contents = processsupport::Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb}, env);
  ASSERT_TRUE(contents.exitedWith(0));
  for (const QString& f : {QStringLiteral("./usr/bin/K31_000"), QStringLiteral("./usr/bin/hy3csv"), QStringLiteral("./usr/bin/plgcheck"),
                           QStringLiteral("./usr/share/k31/sample/12.hy3"),
                           "./usr/share/applications/" + kAppId + ".desktop",
                           "./usr/share/icons/hicolor/48x48/apps/" + kAppId + ".png",
                           QStringLiteral("./usr/share/doc/k31/README.md"), QStringLiteral("./usr/share/doc/k31/copyright"),
                           QStringLiteral("./usr/share/doc/k31/changelog.gz"), QStringLiteral("./usr/share/man/man1/K31_000.1.gz"),
                           QStringLiteral("./usr/share/man/man1/hy3csv.1.gz"), QStringLiteral("./usr/share/man/man1/plgcheck.1.gz")})
    EXPECT_TRUE(contents.out.contains(f.toUtf8())) << f.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\./usr/lib/([a-z0-9_-]+/)?k31/modules/libk31web\\.so\\n"))
                  .match(QString::fromUtf8(contents.out))
                  .hasMatch())
      << "the web server's module";
  // Nothing of the tests or benchmarks.
  EXPECT_FALSE(contents.out.contains("k31_tests") || contents.out.contains("k31_bench"));

  // Debian's own checker has nothing to say above its hints.
  if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty()) return;
  const Ran lint = processsupport::Run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("warning"), deb},
                                       env, 240000);
  EXPECT_TRUE(lint.exitedWith(0)) << lint.describe().toStdString();
  const QStringList lines = QString::fromUtf8(lint.out).split(QLatin1Char('\n'));
  for (const QString& line : lines)
    EXPECT_FALSE(line.startsWith(QStringLiteral("E:")) || line.startsWith(QStringLiteral("W:"))) << line.toStdString();
  // The changelog is the package's, signed by its maintainer.
  const Ran changelog = processsupport::Run(
      QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("dpkg-deb --fsys-tarfile \"$1\" | tar -xO ./usr/share/doc/k31/changelog.gz | gzip -dc"),
                             QStringLiteral("sh"), deb},
      env);
  EXPECT_TRUE(changelog.out.startsWith("k31 (1.0.0) ")) << changelog.describe().toStdString();
  EXPECT_TRUE(changelog.out.contains(" -- Hanako Yamada <hanako@example.org>  ")) << changelog.out.toStdString();
}

}  // namespace

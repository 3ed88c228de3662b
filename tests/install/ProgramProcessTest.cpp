// K31_000 as a real process: its command line and the display check, ended from outside by a
// signal with its settings saved (or a failed save told on the error stream), what a start
// clears away, and its windows' class and icon as a desktop sees them.
#include "FileFaults.h"
#include "app/AppIdentity.h"
#include "install/ProcessSupport.h"
#include "settings/IniCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace {

using processsupport::Ran;

const QString kProgram = QStringLiteral(K31_BUILD_DIR "/K31_000");

// ---- the command line ---------------------------------------------------------------------

struct CommandRow {
  const char* name;
  QStringList args;
  QMap<QString, QString> env;  // on top of an environment without any display
  int exitCode;
  const char* outHas;          // in standard output ("" for nothing expected)
  const char* errHas;
  bool oneErrorLine;
};

class ProgramCommandLine : public testing::TestWithParam<CommandRow> {};

TEST_P(ProgramCommandLine, EndsBeforeAnyWindow) {
  const CommandRow& row = GetParam();
  QTemporaryDir home;
  QProcessEnvironment env = processsupport::BareEnvironment(home.path());
  for (auto it = row.env.begin(); it != row.env.end(); ++it) env.insert(it.key(), it.value());
  const Ran r = processsupport::Run(kProgram, row.args, env, 20000, home.path());
  // Exited by itself with its code: no abort, no hang, no core.
  EXPECT_TRUE(r.exitedWith(row.exitCode)) << r.describe().toStdString();
  const QString out = QString::fromLocal8Bit(r.out), err = QString::fromLocal8Bit(r.err);
  if (*row.outHas) EXPECT_TRUE(out.contains(QString::fromUtf8(row.outHas))) << out.toStdString();
  else EXPECT_TRUE(out.isEmpty()) << out.toStdString();
  if (*row.errHas) EXPECT_TRUE(err.contains(QString::fromUtf8(row.errHas))) << err.toStdString();
  else EXPECT_TRUE(err.isEmpty()) << err.toStdString();
  if (row.oneErrorLine) EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
  // Nothing was started that would have written settings.
  EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/.config/K31/K31_000.in4")));
}

// A display that nobody serves: a number far above what this machine's servers take.
const QString kDeadDisplay = QStringLiteral(":4711");

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramCommandLine,
    testing::Values(
        CommandRow{"Help", {"--help"}, {}, 0, "使い方: K31_000", "", false},
        CommandRow{"ShortHelp", {"-h"}, {}, 0, "--version", "", false},
        // Even where Qt was told to use X11 and there is none.
        CommandRow{"VersionWithoutDisplay", {"--version"}, {{"QT_QPA_PLATFORM", "xcb"}}, 0, "K31_000 1.0.0", "", false},
        CommandRow{"UnknownOption", {"--frobnicate"}, {}, 2, "", "使い方: K31_000", false},
        CommandRow{"StrayArgument", {"12.hy3"}, {}, 2, "", "12.hy3", false},
        CommandRow{"NoDisplay", {}, {}, 1, "", "DISPLAY", true},
        CommandRow{"X11AskedButNone", {}, {{"QT_QPA_PLATFORM", "xcb"}}, 1, "", "DISPLAY", true},
        CommandRow{"DisplayNobodyServes", {}, {{"DISPLAY", kDeadDisplay}}, 1, "", "画面に接続できません", true}),
    [](const testing::TestParamInfo<CommandRow>& info) { return std::string(info.param.name); });

// ---- ended from outside -------------------------------------------------------------------

// The program copied into a folder of the test's own: its settings file is written beside it.
struct ProgramCopy {
  QTemporaryDir dir, home;
  QString program = dir.path() + QStringLiteral("/K31_000");
  QString settings = dir.path() + QStringLiteral("/K31_000.in4");
  bool ok = QFile::copy(kProgram, program);
};

std::optional<SettingsRecord> ReadSettings(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const IniCodec::Decoded d = IniCodec::decode(f.readAll());
  return d.record;
}

struct SignalRow {
  const char* name;
  int signalNumber;
  bool onX11;  // under Xvfb, with a setting changed by a real click first
};

class ProgramEndedFromOutside : public testing::TestWithParam<SignalRow> {};

TEST_P(ProgramEndedFromOutside, SavesItsSettingsWholeAndEnds) {
  const SignalRow& row = GetParam();
  std::unique_ptr<processsupport::Xvfb> x;
  if (row.onX11) {
    for (const char* tool : {"Xvfb", "xdotool"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed (bash setup.sh installs it)";
    x = std::make_unique<processsupport::Xvfb>();
    if (!x->started()) GTEST_SKIP() << "Xvfb did not start here";
  }
  ProgramCopy copy;
  ASSERT_TRUE(copy.ok);
  QProcessEnvironment env = processsupport::BareEnvironment(copy.home.path());
  if (x) env.insert(QStringLiteral("DISPLAY"), x->display());
  else env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(copy.home.path());
  p.start(copy.program, {});
  ASSERT_TRUE(processsupport::WaitUntilStarted(p)) << p.readAllStandardError().toStdString();
  // Nothing is written before the end.
  ASSERT_FALSE(QFileInfo::exists(copy.settings));

  if (x) {
    // "深夜料金" on the console, clicked as an operator clicks it.
    QProcessEnvironment xenv = QProcessEnvironment::systemEnvironment();
    xenv.insert(QStringLiteral("DISPLAY"), x->display());
    const Ran found = processsupport::Run(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"), QString::number(p.processId()),
         QStringLiteral("--name"), QStringLiteral("集中操作盤")},
        xenv);
    const QString console = QString::fromLatin1(found.out).section(QLatin1Char('\n'), 0, 0).trimmed();
    ASSERT_FALSE(console.isEmpty()) << found.describe().toStdString();
    const Ran clicked = processsupport::Run(
        QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), console,
         QStringLiteral("46"), QStringLiteral("252"), QStringLiteral("click"), QStringLiteral("1")},
        xenv);
    ASSERT_TRUE(clicked.exitedWith(0)) << clicked.describe().toStdString();
    QThread::msleep(300);
  }

  ASSERT_EQ(::kill(pid_t(p.processId()), row.signalNumber), 0);
  ASSERT_TRUE(p.waitForFinished(15000)) << "still running after the signal";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const std::optional<SettingsRecord> saved = ReadSettings(copy.settings);
  ASSERT_TRUE(saved) << "no whole settings file after the signal";
  if (x) EXPECT_EQ(saved->ctl.LateNightFare, 1);
  // No temporary file of the save is left beside it.
  EXPECT_EQ(QDir(copy.dir.path()).entryList(QDir::Files).size(), 2) << QDir(copy.dir.path()).entryList().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramEndedFromOutside,
    testing::Values(SignalRow{"TermOffscreen", SIGTERM, false}, SignalRow{"TermAfterAClick", SIGTERM, true},
                    SignalRow{"InterruptAfterAClick", SIGINT, true}, SignalRow{"HangUpAfterAClick", SIGHUP, true}),
    [](const testing::TestParamInfo<SignalRow>& info) { return std::string(info.param.name); });

// A save that cannot happen when the end comes from outside: the program folder on a tmpfs that
// is full by then. Nobody is there to answer a box: the reason goes to the error stream, the
// previous file stays, and the program ends with 1.
// Or with the program's folder and the home folder both read-only by then.
struct FailingSaveRow {
  const char* name;
  int signalNumber;
  bool readOnly;       // else full
  const char* reason;  // on the error stream
};

class ProgramEndedFromOutsideWithAFailingSave : public testing::TestWithParam<FailingSaveRow> {};

TEST_P(ProgramEndedFromOutsideWithAFailingSave, SaysWhyOnTheErrorStreamKeepsTheOldFileAndEnds) {
  const FailingSaveRow& row = GetParam();
  QTemporaryDir dir, homeDir;
  const qint64 programSize = QFileInfo(kProgram).size();
  filefaults::SmallDisk disk(dir.path(), int(programSize / 1024) + 512);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  filefaults::SmallDisk home(homeDir.path() + QStringLiteral("/home"), 1024);
  if (!home.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const QString program = dir.path() + QStringLiteral("/K31_000");
  const QString settings = dir.path() + QStringLiteral("/K31_000.in4");
  ASSERT_TRUE(QFile::copy(kProgram, program));
  SettingsRecord earlier;
  earlier.ctl.LateNightFare = 1;
  earlier.dataDir.FareDataDir = QStringLiteral("/前回の運賃フォルダー");
  const QByteArray previous = IniCodec::encode(earlier);
  {
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(previous), previous.size());
  }
  const QString homePath = homeDir.path() + QStringLiteral("/home");
  QProcess p;
  processsupport::Start(p, program, {}, processsupport::OffscreenEnvironment(homePath), homePath);
  ASSERT_TRUE(processsupport::WaitUntilStarted(p)) << p.readAllStandardError().toStdString();
  if (row.readOnly) {
    if (!disk.makeReadOnly() || !home.makeReadOnly()) {
      p.kill();
      p.waitForFinished(5000);
      GTEST_SKIP() << "cannot remount read-only here";
    }
  } else {
    disk.fill();
  }

  ASSERT_EQ(::kill(pid_t(p.processId()), row.signalNumber), 0);
  const bool ended = p.waitForFinished(15000);
  if (!ended) {
    p.kill();
    p.waitForFinished(5000);
  }
  ASSERT_TRUE(ended) << "still running after the signal (waiting at a box nobody can answer?)";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("保存できませんでした"))) << err.toStdString();
  EXPECT_TRUE(err.contains(QString::fromUtf8(row.reason))) << err.toStdString();
  if (!row.readOnly)
    EXPECT_TRUE(err.contains(QStringLiteral("設定ファイル %1 を保存できませんでした").arg(settings))) << err.toStdString();
  QFile kept(settings);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), previous);
  QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  files.sort();
  QStringList expected{"K31_000", "K31_000.in4"};
  if (!row.readOnly) expected << QStringLiteral("filler");
  EXPECT_EQ(files, expected);  // no half-written file left
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramEndedFromOutsideWithAFailingSave,
    testing::Values(FailingSaveRow{"Term", SIGTERM, false, "(ENOSPC)"},
                    FailingSaveRow{"Interrupt", SIGINT, false, "(ENOSPC)"},
                    FailingSaveRow{"HangUp", SIGHUP, false, "(ENOSPC)"},
                    FailingSaveRow{"TermReadOnly", SIGTERM, true, "(EROFS)"}),
    [](const testing::TestParamInfo<FailingSaveRow>& info) { return std::string(info.param.name); });

// ---- what a start clears away -------------------------------------------------------------

TEST(ProgramStart, RemovesWhatKilledSavesOfItsSettingsLeftAndNothingElse) {
  ProgramCopy copy;
  ASSERT_TRUE(copy.ok);
  const QString config = copy.home.path() + QStringLiteral("/.config/K31");
  ASSERT_TRUE(QDir().mkpath(config));
  const QStringList leftovers = {"display.ini.Ab12Cd", "keys.ini.x9Y8z7", "voice.ini.QwErTy", "K31_000.in4.a1b2c3"};
  const QStringList others = {"keys.ini.broken-20260101-000000", "notes.txt"};
  for (const QString& name : leftovers + others) {
    QFile f(config + QLatin1Char('/') + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("zoom=6\n");
  }
  QProcess p;
  processsupport::Start(p, copy.program, {}, processsupport::OffscreenEnvironment(copy.home.path()), copy.home.path());
  ASSERT_TRUE(processsupport::WaitUntilStarted(p)) << p.readAllStandardError().toStdString();
  QStringList left = QDir(config).entryList(QDir::Files | QDir::Hidden);
  ::kill(pid_t(p.processId()), SIGTERM);
  p.waitForFinished(15000);
  for (const QString& name : leftovers) EXPECT_FALSE(left.contains(name)) << name.toStdString();
  for (const QString& name : others) EXPECT_TRUE(left.contains(name)) << name.toStdString();
}

// ---- as a desktop sees it -----------------------------------------------------------------

TEST(ProgramOnTheDesktop, WindowsCarryTheClassAndTheIconOfTheMenuEntry) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      GTEST_SKIP() << tool << " is not installed (bash setup.sh installs it)";
  processsupport::Xvfb x;
  if (!x.started()) GTEST_SKIP() << "Xvfb did not start here";
  ProgramCopy copy;
  ASSERT_TRUE(copy.ok);
  QProcessEnvironment env = processsupport::BareEnvironment(copy.home.path());
  env.insert(QStringLiteral("DISPLAY"), x.display());
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(copy.program, {});
  ASSERT_TRUE(processsupport::WaitUntilStarted(p));

  QProcessEnvironment xenv = QProcessEnvironment::systemEnvironment();
  xenv.insert(QStringLiteral("DISPLAY"), x.display());
  const Ran found = processsupport::Run(
      QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                  QString::number(p.processId()), QStringLiteral(".")},
      xenv);
  const QStringList windows = QString::fromLatin1(found.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(windows.size(), 2) << found.describe().toStdString();  // the panel and the console
  for (const QString& w : windows) {
    const Ran props = processsupport::Run(
        QStringLiteral("xprop"), {QStringLiteral("-id"), w, QStringLiteral("WM_CLASS"), QStringLiteral("_NET_WM_ICON")}, xenv);
    const QString text = QString::fromLatin1(props.out);
    EXPECT_TRUE(text.contains(QStringLiteral("WM_CLASS(STRING) = \"%1\", \"%2\"")
                                  .arg(QLatin1String(AppIdentity::kResourceName), QLatin1String(AppIdentity::kAppName))))
        << text.left(200).toStdString();
    // Our own icon at the theme's sizes (Qt's generic one is not set as a property at all).
    for (const char* size : {"Icon (16 x 16)", "Icon (22 x 22)", "Icon (128 x 128)"})
      EXPECT_TRUE(text.contains(QLatin1String(size))) << size << " in " << text.left(200).toStdString();
  }
  p.kill();
  p.waitForFinished(5000);
}

}  // namespace

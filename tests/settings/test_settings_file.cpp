// The settings file on disk: LoadIni at start-up and SaveIni at quit, with the board's windows
// running, the file's place, its messages, and what a broken file or a failed save leaves.
#include "app/Program.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "panel/PanelLayout.h"
#include "console/frmCtl.h"
#include "plugin/SeirikenPage.h"
#include "settings/OptionTransfer.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIo.h"
#include "support/ApiLib.h"
#include "TestSupport.h"

#include "settings/SettingsFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using settingsfiles::HandBuiltFile;
using settingsfiles::HandBuiltRecord;

namespace {

// No test of this binary may write into the user's own configuration folder.
const bool kTestPaths = [] {
  QStandardPaths::setTestModeEnabled(true);
  return true;
}();

const QString kLoadError62 = QStringLiteral(
    "エラー Code:62\r\n内容:ファイルにこれ以上データがありません。\r\nモジュール:mdlIniIo.LoadIni()");

// The error part of the load's message, without the note on the copy that was kept.
QString errorPart(const QString& text) { return text.section(QStringLiteral("\r\n\r\n"), 0, 0); }

QColor rgb(uint32_t bgr) { return ApiLib::ColorFromBgr(bgr); }

int countPixels(const QImage& image, const QRect& area, const QColor& colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) == colour) ++n;
  return n;
}

// Writes all of the first piece, then reports a failure: a disk that fills up half-way.
class FailingWriter : public mdlIniIo::FileWriter {
protected:
  qint64 writePiece(QSaveFile& file, const char* data, qint64 size) override {
    if (++pieces > 1) return -1;
    return file.write(data, size);
  }

public:
  int pieces = 0;
};

struct SettingsFileTest : ::testing::Test {
  testsupport::Stubs stubs;
  QTemporaryDir tmp;
  QString programDir, configDir;
  QString savedProgramPath;
  SettingsRecord fileOnly;  // the record of the tests that read and write the file alone
  testsupport::LampTestClock rideClock;
  std::unique_ptr<Program> program;

  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    (void)kTestPaths;
    savedProgramPath = ApiLib::ProgramDir() + "/" + ApiLib::ProgramBaseName();
    programDir = tmp.path() + "/bin";
    configDir = tmp.path() + "/config/K31";
    QDir().mkpath(programDir);
    ApiLib::SetProgramPath(programDir + "/K31_000");
    mdlIniIo::SetConfigDir(configDir);
  }
  void TearDown() override {
    program.reset();
    mdlIniIo::SetFileWriter(nullptr);
    mdlIniIo::SetConfigDir(QString());
    ApiLib::SetProgramPath(savedProgramPath);
  }

  void start() {
    program = std::make_unique<Program>(&rideClock.clock);
    rideClock.follow(program->ride());
    program->Start();
  }
  Form1& panel() { return program->panel(); }
  SettingsRecord& ini() { return program ? program->iniRecord() : fileOnly; }
  SettingsRecord& settings() { return program->settings(); }
  QString iniPath() const { return programDir + "/K31_000.in4"; }
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  static QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList boxTexts() const {
    QStringList t;
    for (const auto& b : stubs.boxes.shown) t << b.text;
    return t;
  }
  // LoadIni with the panel alone: what the loader itself does to the cells and the strip.
  void loadIntoPanelOnly() {
    struct PanelOnly : mdlIniIo::IniWindows {
      Program* program;
      explicit PanelOnly(Program* p) : program(p) {}
      IniError applyLoaded(const SettingsRecord& r) override {
        program->ApplyIniToPanel(r);
        return IniError::none();
      }
      void collect(SettingsRecord&) override {}
    } panelOnly(program.get());
    mdlIniIo::LoadIni(program->iniRecord(), &panelOnly);
  }
};

}  // namespace

TEST_F(SettingsFileTest, FirstStartIsSilentAndFirstQuitWritesTheTable) {
  start();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_TRUE(ini() == SettingsRecord());  // nothing read, nothing applied
  EXPECT_FALSE(QFile::exists(iniPath()));

  panel().Degit(5)->setShift(2);
  panel().Degit(5)->setZeroMode(3);
  panel().Degit(5)->setFillZero(4);
  panel().Degit(50)->setZeroMode(1);
  program->SaveIni();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty()) << boxTexts().join("|").toStdString();

  const QByteArray file = readFile(iniPath());
  const SettingsRecord& r = ini();
  qsizetype textBytes = 0;
  for (const QString* t : {&r.dataDir.FareDataDir, &r.dataDir.TapeDataDir, &r.panel.UserPanelFile[0],
                           &r.panel.UserPanelFile[1], &r.panel.UserPanelFile[2],
                           &r.sound.RouteSetSound, &r.sound.ResetSound, &r.sound.StepSound,
                           &r.sound.StepSound1, &r.sound.StepSound2, &r.sound.StepSound3,
                           &r.sound.PreTapeSound, &r.sound.PreTapeSound1, &r.sound.PreTapeSound2,
                           &r.sound.PreTapeSound3, &r.seiriken.SeiriPlgFile, &r.seiriken.FixedDate})
    textBytes += ApiLib::ToSjis(*t).size();
  EXPECT_EQ(file.size(), 538 + textBytes);
  EXPECT_EQ(file, settingsfiles::TableOf(r));
  // The cells' own settings are at the end, cell 1 first.
  const QByteArray cell5 = file.mid(file.size() - 300 + 4 * 6, 6);
  EXPECT_EQ(cell5, QByteArray::fromHex("020003000400"));
  EXPECT_EQ(file.mid(file.size() - 6), QByteArray::fromHex("000001000000"));
  EXPECT_EQ(file.mid(file.size() - 302, 2), QByteArray::fromHex("3200"));
}

TEST_F(SettingsFileTest, LoadsAFileBuiltFromTheTableIntoTheCellsAndTheStrip) {
  start();
  writeFile(iniPath(), HandBuiltFile());
  // Something lit beforehand: the load leaves every cell dark.
  panel().Degit(12)->setValue(888);
  loadIntoPanelOnly();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty()) << boxTexts().join("|").toStdString();
  EXPECT_TRUE(ini() == HandBuiltRecord());

  const SettingsRecord want = HandBuiltRecord();
  const QImage face = panel().grabFace();
  for (int n = 1; n <= 50; ++n) {
    SCOPED_TRACE(n);
    const M_Degit* cell = panel().Degit(n);
    EXPECT_EQ(cell->Shift(), settingsfiles::cellShift(n - 1));
    EXPECT_EQ(cell->ZeroMode(), settingsfiles::cellZeroMode(n - 1));
    EXPECT_EQ(cell->FillZero(), settingsfiles::cellFillZero(n - 1));
    EXPECT_EQ(cell->BackColor(), 0x102030u);
    EXPECT_EQ(cell->BaseForeColor(), 0x405060u);
    EXPECT_EQ(cell->DegitForeColor(), 0x00A0FFu);
    // A single space, shifted: nothing lit whatever the zero settings.
    EXPECT_EQ(cell->shownText(), QString(1 + settingsfiles::cellShift(n - 1), QLatin1Char(' ')).right(4));
    if (n == 1 || n == 12 || n == 50) {
      const QRect r = PanelLayout::CellRect(n);
      EXPECT_EQ(face.pixelColor(r.topLeft()), rgb(0x102030));
      EXPECT_GT(countPixels(face, r, rgb(0x405060)), 50);
      EXPECT_EQ(countPixels(face, r, rgb(0x00A0FF)), 0);
    }
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(panel().TimeDegit(i)->BackColor(), 0x102030u);
    EXPECT_EQ(panel().TimeDegit(i)->BaseForeColor(), 0x405060u);
    EXPECT_EQ(panel().TimeDegit(i)->DegitForeColor(), 0x00A0FFu);
  }
  ChimeiCtl_A* strip = panel().ChimeiCtl();
  EXPECT_EQ(strip->BackColor(), want.chimei.ChimeiBackColor);
  EXPECT_EQ(strip->ForeColor(), want.chimei.ChimeiForeColor);
  EXPECT_EQ(face.pixelColor(PanelLayout::StripRect().center()), rgb(0x112233));
}

TEST_F(SettingsFileTest, StartUpHandsTheFileToEveryWindow) {
  writeFile(iniPath(), HandBuiltFile());
  start();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty()) << boxTexts().join("|").toStdString();
  EXPECT_TRUE(ini() == HandBuiltRecord());
  EXPECT_EQ(panel().Degit(33)->Shift(), settingsfiles::cellShift(32));
  SettingsRecord live61, file61;
  OptionTransfer::GetOptionInfo(settings(), live61);
  OptionTransfer::GetOptionInfo(HandBuiltRecord(), file61);
  EXPECT_TRUE(live61 == file61);
  EXPECT_TRUE(settings().CustColors == HandBuiltRecord().CustColors);  // for the colour chooser
  // The dialog's SetProp comes last and paints the same colours.
  EXPECT_EQ(panel().Degit(7)->BackColor(), 0x102030u);
  EXPECT_EQ(panel().Degit(7)->DegitForeColor(), 0x00A0FFu);
  EXPECT_EQ(panel().TimeDegit(1)->BaseForeColor(), 0x405060u);
  EXPECT_EQ(panel().ChimeiCtl()->BackColor(), 0x112233u);
  EXPECT_EQ(panel().ChimeiCtl()->ForeColor(), 0x00EEDDu);
  EXPECT_EQ(panel().ChimeiCtl()->FontMode(), 4);
  EXPECT_TRUE(panel().ChimeiCtl()->FontBold());
}

TEST_F(SettingsFileTest, QuitSavesWhatTheDialogAndTheCellsHoldNow) {
  writeFile(iniPath(), HandBuiltFile());
  start();
  // What the user changed since: a folder in the dialog, a custom colour, one cell's shift.
  settings().dataDir.TapeDataDir = QStringLiteral("/放送/新しい");
  settings().CustColors[16] = 0x123456;
  panel().Degit(2)->setShift(0);
  program->SaveIni();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty()) << boxTexts().join("|").toStdString();
  SettingsRecord want = ini();
  EXPECT_EQ(want.dataDir.TapeDataDir, QStringLiteral("/放送/新しい"));
  EXPECT_EQ(want.CustColors[16], 0x123456u);
  EXPECT_EQ(want.CellInfo[1].Shift, 0);
  EXPECT_EQ(want.CellInfo[2].Shift, settingsfiles::cellShift(2));
  EXPECT_EQ(want.dataDir.FareDataDir, QStringLiteral("運賃データ"));
  EXPECT_EQ(readFile(iniPath()), settingsfiles::TableOf(want));
}

TEST_F(SettingsFileTest, BrokenFilesGiveTheLoadMessageAndChangeNothing) {
  start();
  const QByteArray good = HandBuiltFile();
  QByteArray overrun = good;
  overrun[0] = char(0xFF);  // FareDataDir's count: 0xFF bytes, but the file ends before
  overrun[1] = char(0x7F);
  QByteArray lastText = good;
  lastText[good.size() - 300 - 2 - 68 - 8 - 22 - 10 - 2] = char(0xF0);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"one byte short", good.left(good.size() - 1)},
      {"cut inside a text", good.left(5)},
      {"cut in the cell entries", good.left(good.size() - 150)},
      {"count past the end", overrun},
      {"last text past the end", lastText},
      {"all text empty but short", QByteArray(537, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stubs.boxes.shown.clear();
    for (int n = 1; n <= 50; ++n) panel().Degit(n)->setBackColor(0x0000FF);
    panel().Degit(3)->setValue(123);
    panel().ChimeiCtl()->setForeColor(0x00FF00);
    ini() = SettingsRecord();
    writeFile(iniPath(), c.bytes);
    program->LoadIni();
    ASSERT_EQ(stubs.boxes.shown.size(), 1);
    EXPECT_EQ(errorPart(stubs.boxes.shown[0].text), kLoadError62);
    EXPECT_EQ(stubs.boxes.shown[0].buttons, ApiLib::MsgButtons::Ok);
    EXPECT_TRUE(stubs.boxes.shown[0].title.isEmpty());  // the program's own title
    EXPECT_TRUE(ini() == SettingsRecord());
    EXPECT_EQ(panel().Degit(40)->BackColor(), 0x0000FFu);
    EXPECT_EQ(panel().Degit(3)->shownText(), QStringLiteral("123"));
    EXPECT_EQ(panel().ChimeiCtl()->ForeColor(), 0x00FF00u);
  }
}

TEST_F(SettingsFileTest, RandomBytesGiveAMessageOrLoadButNeverCrash) {
  start();
  QRandomGenerator rng(31);
  int read = 0;
  for (int round = 0; round < 40; ++round) {
    QByteArray bytes(int(rng.bounded(400, 1400)), '\0');
    for (char& c : bytes) c = char(rng.bounded(256));
    if (round % 2)  // mostly zeros: small text counts, so that the file reads to its values
      for (char& c : bytes)
        if (rng.bounded(10) != 0) c = 0;
    writeFile(iniPath(), bytes);
    stubs.boxes.shown.clear();
    program->LoadIni();
    ASSERT_LE(stubs.boxes.shown.size(), 1) << round;
    // Past the file's own checks: loaded, or stopped by a value the windows refuse.
    if (stubs.boxes.shown.isEmpty() || !stubs.boxes.shown[0].text.contains("Code:62")) ++read;
    for (const auto& b : stubs.boxes.shown) {
      EXPECT_TRUE(b.text.startsWith(QStringLiteral("エラー Code:"))) << round;
      EXPECT_TRUE(errorPart(b.text).endsWith(QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()")))
          << round;
    }
  }
  EXPECT_GT(read, 0);
}

TEST_F(SettingsFileTest, APipeInTheFilesPlaceIsReportedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
  start();
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(stubs.boxes.shown[0].text,
            QStringLiteral("エラー Code:75\r\n内容:パス名が無効です。\r\nモジュール:mdlIniIo.LoadIni()"));
  EXPECT_TRUE(ini() == SettingsRecord());
}

TEST_F(SettingsFileTest, AnIndexOutsideItsListIsReportedAndEndsTheLoad) {
  QByteArray file = HandBuiltFile();
  file[settingsfiles::offsetOfSeiriNumMode()] = 12;  // Combo2 has entries 0 to 11
  writeFile(iniPath(), file);
  start();
  EXPECT_EQ(ini().panel.SeiriNumMode, 12);
  // The loader's own steps ran before the dialog's; the dialog's SetProp did not.
  EXPECT_EQ(panel().Degit(2)->BackColor(), 0x102030u);
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(errorPart(stubs.boxes.shown[0].text),
            QStringLiteral("エラー Code:380\r\n内容:プロパティの値が不正です。\r\nモジュール:"
                           "mdlIniIo.LoadIni()"));
  EXPECT_EQ(settings().panel.SeiriNumColor[2], 0x070809u);  // before the bad value
  EXPECT_NE(settings().panel.SeiriNumMode, 12);          // the bad value itself
  EXPECT_NE(settings().sound.StepSound, QStringLiteral("step.wav"));  // after it
  EXPECT_EQ(panel().pos(), QPoint(0, 0));            // the panel's position was not applied
}

TEST_F(SettingsFileTest, WhatWeSaveIsTheTableAndReadsBackWithJapaneseTexts) {
  // Without windows, SaveIni writes the record as it is.
  ini() = HandBuiltRecord();
  mdlIniIo::SaveIni(ini());
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_EQ(readFile(iniPath()), HandBuiltFile());
  ini() = SettingsRecord();
  mdlIniIo::LoadIni(ini());
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_TRUE(ini() == HandBuiltRecord());
  EXPECT_EQ(ini().panel.UserPanelFile[2], QStringLiteral("～－パネル①"));
}

TEST_F(SettingsFileTest, ASaveThatFailsPartWayLeavesTheOldFile) {
  writeFile(iniPath(), HandBuiltFile());
  start();
  panel().Degit(1)->setShift(3);
  FailingWriter failing;
  mdlIniIo::SetFileWriter(&failing);
  program->SaveIni();
  EXPECT_EQ(failing.pieces, 2);
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(stubs.boxes.shown[0].text, QStringLiteral("エラー Code:57\r\n内容:デバイス I/O エラーです。"));
  EXPECT_EQ(readFile(iniPath()), HandBuiltFile());
  EXPECT_EQ(QDir(programDir).entryList(QDir::Files | QDir::Hidden), QStringList{"K31_000.in4"});

  // The next save that works replaces it whole.
  mdlIniIo::SetFileWriter(nullptr);
  stubs.boxes.shown.clear();
  program->SaveIni();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  const QByteArray now = readFile(iniPath());
  EXPECT_EQ(now.mid(now.size() - 300, 2), QByteArray::fromHex("0300"));
  EXPECT_EQ(QDir(programDir).entryList(QDir::Files | QDir::Hidden), QStringList{"K31_000.in4"});
}

TEST_F(SettingsFileTest, TheFileLivesBesideTheProgramOrInTheConfigFolder) {
  EXPECT_EQ(mdlIniIo::IniFileName("/opt/k31"), QStringLiteral("/opt/k31/K31_000.in4"));
  EXPECT_EQ(mdlIniIo::IniFileName("/opt/k31/"), QStringLiteral("/opt/k31/K31_000.in4"));
  EXPECT_EQ(mdlIniIo::ProgramIniPath(), iniPath());
  ApiLib::SetProgramPath("/K31_000");
  EXPECT_EQ(mdlIniIo::ProgramIniPath(), QStringLiteral("/K31_000.in4"));
  ApiLib::SetProgramPath(programDir + "/K31_000");

  // Beside the program while that folder takes files; the config folder's file otherwise.
  EXPECT_TRUE(mdlIniIo::LoadPath().isEmpty());
  writeFile(configDir + "/K31_000.in4", HandBuiltFile());
  EXPECT_EQ(mdlIniIo::LoadPath(), configDir + "/K31_000.in4");
  writeFile(iniPath(), IniCodec::encode(SettingsRecord()));
  EXPECT_EQ(mdlIniIo::LoadPath(), iniPath());

  // A program folder we cannot write to: save to and read from the config folder.
  const QString closed = tmp.path() + "/not-a-folder";
  writeFile(closed, "x");
  ApiLib::SetProgramPath(closed + "/K31_000");
  EXPECT_FALSE(mdlIniIo::ProgramFolderWritable());
  ini() = HandBuiltRecord();
  ini().dataDir.FareDataDir = QStringLiteral("/設定フォルダー");
  mdlIniIo::SaveIni(ini());
  EXPECT_TRUE(stubs.boxes.shown.isEmpty()) << boxTexts().join("|").toStdString();
  EXPECT_EQ(mdlIniIo::LoadPath(), configDir + "/K31_000.in4");
  ini() = SettingsRecord();
  mdlIniIo::LoadIni(ini());
  EXPECT_EQ(ini().dataDir.FareDataDir, QStringLiteral("/設定フォルダー"));

  // Neither folder takes the file: the save message, nothing written.
  mdlIniIo::SetConfigDir(closed + "/K31");
  stubs.boxes.shown.clear();
  mdlIniIo::SaveIni(ini());
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs.boxes.shown[0].text.startsWith(QStringLiteral("エラー Code:75\r\n内容:")));
  EXPECT_FALSE(stubs.boxes.shown[0].text.contains(QStringLiteral("モジュール")));
}

// A file the load could not take whole would be replaced at quit by what the board holds: it is
// kept beside itself first, and the load's message names the copy.
TEST_F(SettingsFileTest, AFileThatCouldNotBeReadWholeIsKeptBeforeTheSaveReplacesIt) {
  testsupport::FixedClock clock(QDateTime(QDate(2026, 12, 24), QTime(10, 11, 12)));
  ApiLib::setClock(&clock);
  QByteArray badValue = HandBuiltFile();
  badValue[settingsfiles::offsetOfSeiriNumMode()] = 12;
  const struct {
    const char* name;
    QByteArray bytes;
    const char* code;
  } cases[] = {
      {"truncated", HandBuiltFile().left(HandBuiltFile().size() - 1), "Code:62"},
      {"a list position outside its list", badValue, "Code:380"},
  };
  int second = 12;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock.set(QDateTime(QDate(2026, 12, 24), QTime(10, 11, second++)));
    const QString kept = QStringLiteral("K31_000.in4.broken-20261224-1011%1").arg(second - 1);
    writeFile(iniPath(), c.bytes);
    stubs.boxes.shown.clear();
    program.reset();
    start();
    ASSERT_EQ(stubs.boxes.shown.size(), 1);
    const QString text = stubs.boxes.shown[0].text;
    EXPECT_TRUE(text.contains(QLatin1String(c.code))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("「") + kept + QStringLiteral("」"))) << text.toStdString();
    EXPECT_EQ(readFile(programDir + "/" + kept), c.bytes);
    EXPECT_EQ(readFile(iniPath()), c.bytes);  // the load itself changed nothing on disk

    program->SaveIni();  // the quit's save replaces the file...
    EXPECT_NE(readFile(iniPath()), c.bytes);
    EXPECT_EQ(readFile(programDir + "/" + kept), c.bytes);  // ...and the copy stays
  }
  // A file that reads whole is not copied.
  stubs.boxes.shown.clear();
  program.reset();
  start();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty()) << boxTexts().join("\n").toStdString();
  EXPECT_EQ(QDir(programDir).entryList({"*.broken-*"}, QDir::Files).size(), 2);
}

TEST_F(SettingsFileTest, TemporaryFilesOfAKilledSaveAreRemovedAtStart) {
  writeFile(iniPath(), HandBuiltFile());
  const QStringList leftovers = {programDir + "/K31_000.in4.AbCdEf", configDir + "/K31_000.in4.QwErTy"};
  const QStringList others = {
      programDir + "/K31_000.in4.broken-20260101-000000",  // a kept copy
      programDir + "/K31_000.in4.AbCdE",                    // not the saver's naming
      programDir + "/K31_000.in4.AbCdEfG",
      programDir + "/K31_000.in4.Ab-dEf",
      programDir + "/Other.in4.AbCdEf",                     // another program's
      programDir + "/K31_000.in4x",
  };
  for (const QString& f : leftovers + others) writeFile(f, "x");
  // A link or a folder of that name is not a leftover of ours: neither it nor its target goes.
  const QString target = tmp.path() + "/target";
  writeFile(target, "keep");
  ASSERT_TRUE(QFile::link(target, programDir + "/K31_000.in4.LiNkEd"));
  ASSERT_TRUE(QDir().mkpath(programDir + "/K31_000.in4.FoLdEr"));
  start();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty()) << boxTexts().join("\n").toStdString();
  for (const QString& f : leftovers) EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
  for (const QString& f : others) EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
  EXPECT_TRUE(QFileInfo(programDir + "/K31_000.in4.LiNkEd").isSymLink());
  EXPECT_EQ(readFile(target), QByteArray("keep"));
  EXPECT_TRUE(QFileInfo(programDir + "/K31_000.in4.FoLdEr").isDir());
  EXPECT_EQ(panel().Degit(2)->BackColor(), 0x102030u);  // and the settings file itself loaded
}

// Most runs never open the options dialog: it is built when first asked for. A load before it
// still does what the dialog's load does (the plug-in fills the console's company list), and
// the dialog then shows what was loaded.
TEST_F(SettingsFileTest, TheOptionsDialogIsBuiltOnFirstUseAndShowsWhatTheFileLoaded) {
  SettingsRecord r = settingsfiles::HandBuiltRecord();
  r.seiriken.UseSeiriPrev = 1;
  r.seiriken.SeiriPlgFile = QStringLiteral(K31_SOURCE_DIR "/data/plugins/Barcode.4SP");
  writeFile(iniPath(), IniCodec::encode(r));
  start();
  EXPECT_TRUE(stubs.boxes.shown.isEmpty()) << boxTexts().join("|").toStdString();
  for (QWidget* w : QApplication::allWidgets()) EXPECT_EQ(qobject_cast<frmOption*>(w), nullptr) << "built at start";
  EXPECT_GT(program->console().Combo1()->count(), 0) << "the plug-in's companies are not in the list";

  frmOption& dlg = program->options();
  EXPECT_EQ(&program->options(), &dlg) << "built once";
  EXPECT_EQ(program->seirikenPage().parentWidget(), dlg.seirikenPageHost());
  EXPECT_EQ(program->seirikenPage().txtSeiriPlgDir->text(), r.seiriken.SeiriPlgFile);
  EXPECT_EQ(dlg.findChild<QComboBox*>(QStringLiteral("Combo4_4"))->currentIndex(), r.degitColor.DataColumnIndex);
  EXPECT_EQ(dlg.findChild<QComboBox*>(QStringLiteral("Combo2"))->currentIndex(), r.panel.SeiriNumMode);
  // Built from the live settings, it changed none of them.
  SettingsRecord before = settings(), after;
  program->SaveIni();
  after = ini();
  EXPECT_EQ(after.degitColor.DataColumnIndex, before.degitColor.DataColumnIndex);
  EXPECT_EQ(after.panel.SeiriNumMode, r.panel.SeiriNumMode);
  EXPECT_EQ(after.seiriken.SeiriPlgFile, r.seiriken.SeiriPlgFile);
}

// Saving the settings when the machine works against it: a folder that takes no file, a
// read-only file system, a full one, and the program dying between writing the new file and
// putting it in place. Every time the previous file stays whole and the next start reads it;
// where the save itself fails the user is told.
#include "FileFaults.h"
#include "TestSupport.h"
#include "settings/IniCodec.h"
#include "settings/SettingsFiles.h"
#include "settings/SettingsRecord.h"
#include "settings/mdlIniIo.h"
#include "support/ApiLib.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const bool kTestPaths = [] {
  QStandardPaths::setTestModeEnabled(true);
  return true;
}();

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Refuses to create a file in one folder, as a folder closed to us does.
class RefusingWriter : public mdlIniIo::FileWriter {
public:
  explicit RefusingWriter(QString folder) : folder_(std::move(folder)) {}
  Result writeWhole(const QString& path, const QByteArray& bytes) override {
    ++calls;
    if (QFileInfo(path).absolutePath() == folder_ || folder_.isEmpty())
      return {IniError::of(IniErrorNo::PermissionDenied), false};
    return FileWriter::writeWhole(path, bytes);
  }
  int calls = 0;

private:
  QString folder_;
};

// Writes the whole new file, then the process ends before the rename: a power cut or a kill.
class DyingWriter : public mdlIniIo::FileWriter {
public:
  explicit DyingWriter(qint64 total) : left_(total) {}

protected:
  qint64 writePiece(QSaveFile& file, const char* data, qint64 size) override {
    const qint64 n = file.write(data, size);
    left_ -= n;
    if (left_ <= 0) {
      file.flush();
      ::_exit(0);
    }
    return n;
  }

private:
  qint64 left_;
};

class SettingsSaveFaults : public ::testing::Test {
protected:
  testsupport::Stubs stubs;
  QTemporaryDir tmp;
  QString programDir, configDir, savedProgramPath;
  SettingsRecord record;  // what the loader reads into and the save writes from
  QString mounted;

  void SetUp() override {
    (void)kTestPaths;
    ASSERT_TRUE(tmp.isValid());
    savedProgramPath = ApiLib::ProgramDir() + "/" + ApiLib::ProgramBaseName();
    programDir = tmp.path() + "/bin";
    configDir = tmp.path() + "/config/K31";
    ASSERT_TRUE(QDir().mkpath(programDir));
    ApiLib::SetProgramPath(programDir + "/K31_000");
    mdlIniIo::SetConfigDir(configDir);
    // The file alone (no windows handed in): what the windows hold is the settings tests'
    // business.
    record = settingsfiles::HandBuiltRecord();
    ASSERT_TRUE(writeFile(iniPath(), previous()));
    // Written at an earlier run, as a previous settings file is.
    QFile old(iniPath());
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
  }
  void TearDown() override {
    if (!mounted.isEmpty()) ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
    mdlIniIo::SetFileWriter(nullptr);
    mdlIniIo::SetConfigDir(QString());
    ApiLib::SetProgramPath(savedProgramPath);
  }

  QString iniPath() const { return programDir + "/K31_000.in4"; }
  static QByteArray previous() { return settingsfiles::HandBuiltFile(); }
  // Something the next save would change.
  void changeSettings() {
    record.dataDir.FareDataDir = QStringLiteral("/新しい運賃フォルダー");
    record.CellInfo[0].Shift = 3;
  }
  // The config folder blocked by a file where the folder should be (root writes anywhere).
  void blockConfigFolder() {
    ASSERT_TRUE(writeFile(tmp.path() + "/config", "x"));
  }
  // The next start: what LoadIni reads back.
  void expectPreviousLoads() {
    stubs.boxes.shown.clear();
    record = SettingsRecord();
    mdlIniIo::LoadIni(record);
    EXPECT_TRUE(stubs.boxes.shown.isEmpty());
    EXPECT_TRUE(record == settingsfiles::HandBuiltRecord());
  }
  QStringList folderFiles() const { return QDir(programDir).entryList(QDir::Files | QDir::Hidden); }
  bool mountOver(const QString& dir, const QString& type, const QString& options, unsigned long flags,
                 const QString& source = QString()) {
    const QByteArray src = source.isEmpty() ? type.toUtf8() : QFile::encodeName(source);
    if (::mount(src.constData(), QFile::encodeName(dir).constData(), type.toUtf8().constData(), flags,
                options.isEmpty() ? nullptr : options.toUtf8().constData()) != 0)
      return false;
    mounted = dir;
    return true;
  }
};

}  // namespace

TEST_F(SettingsSaveFaults, FoldersThatTakeNoFileKeepThePreviousFileAndSaySo) {
  RefusingWriter refusing{QString()};
  mdlIniIo::SetFileWriter(&refusing);
  changeSettings();
  mdlIniIo::SaveIni(record);
  EXPECT_EQ(refusing.calls, 2);  // beside the program, then the config folder
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_EQ(stubs.boxes.shown[0].text, mdlIniIo::SaveErrorText(IniError::of(IniErrorNo::PermissionDenied)));
  EXPECT_EQ(readFile(iniPath()), previous());
  EXPECT_EQ(folderFiles(), QStringList{"K31_000.in4"});
  expectPreviousLoads();
}

TEST_F(SettingsSaveFaults, ASaveThatWentToTheConfigFolderIsWhatTheNextStartReads) {
  // The program folder looks writable but takes no new file; the config folder does.
  RefusingWriter refusing{QFileInfo(programDir).absoluteFilePath()};
  mdlIniIo::SetFileWriter(&refusing);
  changeSettings();
  const SettingsRecord saved = record;
  mdlIniIo::SaveIni(record);
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_EQ(readFile(iniPath()), previous());
  EXPECT_EQ(readFile(configDir + "/K31_000.in4"), IniCodec::encode(saved));
  record = SettingsRecord();
  mdlIniIo::LoadIni(record);
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_TRUE(record == saved) << "the next start read the older file beside the program";
}

TEST_F(SettingsSaveFaults, AReadOnlyFileSystemKeepsThePreviousFileAndSaysSo) {
  // A read-only bind of the program folder over itself; refused outside a privileged run.
  if (!mountOver(programDir, "none", QString(), MS_BIND, programDir))
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  if (::mount(nullptr, QFile::encodeName(programDir).constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
              nullptr) != 0)
    GTEST_SKIP() << "cannot remount read-only here: " << std::strerror(errno);
  blockConfigFolder();
  changeSettings();
  mdlIniIo::SaveIni(record);
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  EXPECT_TRUE(stubs.boxes.shown[0].text.startsWith(QStringLiteral("エラー Code:75\r\n内容:")))
      << stubs.boxes.shown[0].text.toStdString();
  EXPECT_EQ(readFile(iniPath()), previous());
  EXPECT_EQ(folderFiles(), QStringList{"K31_000.in4"});
  expectPreviousLoads();
}

TEST_F(SettingsSaveFaults, AFullFileSystemKeepsThePreviousFileAndSaysSo) {
  // A 64 KiB tmpfs as the program folder, filled up after the previous file went in.
  const QString small = tmp.path() + "/small";
  ASSERT_TRUE(QDir().mkpath(small));
  if (!mountOver(small, "tmpfs", "size=64k,mode=0755", 0))
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  programDir = small;
  ApiLib::SetProgramPath(programDir + "/K31_000");
  ASSERT_TRUE(writeFile(iniPath(), previous()));
  {
    QFile filler(programDir + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  blockConfigFolder();
  changeSettings();
  mdlIniIo::SaveIni(record);
  ASSERT_EQ(stubs.boxes.shown.size(), 1);
  const QString text = stubs.boxes.shown[0].text;
  EXPECT_EQ(text, mdlIniIo::SaveErrorText(IniError::of(IniErrorNo::DiskFull)));
  EXPECT_EQ(readFile(iniPath()), previous());
  QStringList files = folderFiles();
  files.sort();
  EXPECT_EQ(files, (QStringList{"K31_000.in4", "filler"}));  // no half-written file left
  expectPreviousLoads();
}

TEST_F(SettingsSaveFaults, DyingBetweenWritingAndReplacingLeavesThePreviousFile) {
  changeSettings();
  const qint64 size = IniCodec::encode(record).size();
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    DyingWriter dying(size);
    mdlIniIo::SetFileWriter(&dying);
    mdlIniIo::SaveIni(record);
    ::_exit(3);  // the writer never got to its last piece
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  // The new file was written in full and never put in place. It had no name yet (Linux's
  // unnamed temporary files) or one of its own beside the old file, where a machine without
  // those leaves it behind: such a leftover must not be read either.
  QStringList files = folderFiles();
  files.removeAll(QStringLiteral("K31_000.in4"));
  EXPECT_LE(files.size(), 1) << files.join(",").toStdString();
  ASSERT_TRUE(writeFile(programDir + "/K31_000.in4.Xa81Qz", IniCodec::encode(record)));
  EXPECT_EQ(readFile(iniPath()), previous());
  expectPreviousLoads();

  // The next save goes through whatever the dead one left.
  changeSettings();
  const SettingsRecord now = record;
  mdlIniIo::SaveIni(record);
  EXPECT_TRUE(stubs.boxes.shown.isEmpty());
  EXPECT_EQ(readFile(iniPath()), IniCodec::encode(now));
}

TEST_F(SettingsSaveFaults, AFileTheBoardMayNotReadIsToldAsSuchAndNeverShadowed) {
  // The user's own file, closed to them (mode 000), in folders they may enter and write.
  for (const QString& d : {tmp.path(), programDir, tmp.path() + "/config"}) {
    QDir().mkpath(d);
    QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
  }
  QFile::setPermissions(iniPath(), {});
  {
    filefaults::AsNobody nobody;
    if (!nobody.active() && ::geteuid() == 0) GTEST_SKIP() << "cannot drop root's file access here";
    record = SettingsRecord();
    mdlIniIo::LoadIni(record);
    ASSERT_EQ(stubs.boxes.shown.size(), 1);
    const QString said = stubs.boxes.shown[0].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("エラー Code:70\r\n内容:設定ファイル "))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("権限がありません"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("(EACCES)"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("パス名が無効です"))) << said.toStdString();
    EXPECT_TRUE(record == SettingsRecord());

    // Quitting saves nothing, beside the program or in the configuration folder, and says so.
    stubs.boxes.shown.clear();
    changeSettings();
    EXPECT_FALSE(mdlIniIo::SaveIni(record).ok());
    ASSERT_EQ(stubs.boxes.shown.size(), 1);
    EXPECT_TRUE(stubs.boxes.shown[0].text.contains(QStringLiteral("保存しませんでした"))) << stubs.boxes.shown[0].text.toStdString();
    EXPECT_TRUE(mdlIniIo::LastSaveProblem().contains(iniPath())) << mdlIniIo::LastSaveProblem().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(configDir + "/K31_000.in4"));
  EXPECT_EQ(readFile(iniPath()), previous());
  EXPECT_EQ(folderFiles(), QStringList{"K31_000.in4"});
  // Mended, the file is what the next start reads.
  QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  {
    filefaults::AsNobody nobody;
    expectPreviousLoads();
  }
}

// The display settings file: its text both ways, hand-broken contents, and a reader that takes
// only a regular file of a sensible size.
#include "settings/DisplaySettings.h"
#include "sound/Speech.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(DisplaySettingsFile, LivesBesideTheVoiceSettings) {
  EXPECT_EQ(QFileInfo(DisplaySettings::FilePath()).absolutePath(),
            QFileInfo(sound::VoiceSettings::FilePath()).absolutePath());
  EXPECT_EQ(QFileInfo(DisplaySettings::FilePath()).fileName(), QStringLiteral("display.ini"));
}

TEST(DisplaySettingsFile, ReadsBackWhatItWrote) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sub/display.ini"));
  const DisplaySettings rows[] = {
      {}, {3, true, QStringLiteral("HDMI-1")}, {6, false, QStringLiteral("DELL U2419H (DP-2)")},
      {2, true, QStringLiteral("モニター 2")},
  };
  for (const DisplaySettings& d : rows) {
    QString problem;
    ASSERT_TRUE(d.Save(path, &problem)) << problem.toStdString();
    EXPECT_EQ(DisplaySettings::Load(path, &problem), d) << d.monitor.toStdString();
    EXPECT_TRUE(problem.isEmpty());
  }
}

TEST(DisplaySettingsFile, TakesAnyContentsAndKeepsWhatReads) {
  static const char kJunk[] = "\0\xff\xfe zoom=\x80\x81\n\0monitor=\xff";
  const QString longName(500, QChar(u'x'));
  struct Row {
    const char* name;
    QByteArray bytes;
    DisplaySettings want;
  } rows[] = {
      {"empty", "", {}},
      {"written by hand", "[display]\r\n  zoom = 4 \r\nfullScreen=TRUE\r\nmonitor=DP-1\r\n",
       {4, true, QStringLiteral("DP-1")}},
      {"zoom not a number", "zoom=abc\nfullScreen=1\n", {1, true, {}}},
      {"zoom too large", "zoom=99\n", {6, false, {}}},
      {"zoom below one", "zoom=-4\n", {1, false, {}}},
      {"unknown yes", "fullScreen=yes\nzoom=2\n", {2, false, {}}},
      {"last one counts", "zoom=2\nzoom=5\n", {5, false, {}}},
      {"comments and other keys", "# a note\n;zoom=5\ncolour=red\n=3\nzoom\n", {}},
      {"binary junk", QByteArray(kJunk, sizeof kJunk - 1), {}},
      {"a monitor name cut short", "monitor=" + longName.toUtf8(),
       {1, false, longName.left(DisplaySettings::MaxMonitorName)}},
  };
  for (const Row& r : rows) {
    const DisplaySettings got = DisplaySettings::Decode(r.bytes);
    EXPECT_EQ(got.zoom, r.want.zoom) << r.name;
    EXPECT_EQ(got.fullScreen, r.want.fullScreen) << r.name;
    if (r.bytes.contains("\xff")) EXPECT_FALSE(got.monitor.contains(QChar(0))) << r.name;
    else EXPECT_EQ(got.monitor, r.want.monitor) << r.name;
  }
  // A name with a line break cannot start a line of its own.
  DisplaySettings d;
  d.monitor = QStringLiteral("A\nzoom=6\rB");
  const DisplaySettings back = DisplaySettings::Decode(d.Encode());
  EXPECT_EQ(back.zoom, 1);
  EXPECT_EQ(back.monitor, QStringLiteral("Azoom=6B"));
}

TEST(DisplaySettingsFile, ReadsOnlyARegularFileOfSensibleSize) {
  QTemporaryDir dir;
  auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  writeFile(at("good.ini"), "zoom=3\n");
  writeFile(at("big.ini"), QByteArray(DisplaySettings::MaxFileBytes + 1, '\n'));
  ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo.ini")).constData(), 0600), 0);
  QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));
  QFile::link(at("good.ini"), at("link-to-good.ini"));
  QFile::link(QStringLiteral("/dev/zero"), at("link-to-device.ini"));
  QFile::link(at("fifo.ini"), at("link-to-fifo.ini"));

  struct Row {
    const char* file;
    int zoom;
    bool problem;
  } rows[] = {
      {"missing.ini", 1, false}, {"good.ini", 3, false},          {"link-to-good.ini", 3, false},
      {"big.ini", 1, true},      {"fifo.ini", 1, true},           {"link-to-fifo.ini", 1, true},
      {"folder.ini", 1, true},   {"link-to-device.ini", 1, true},
  };
  for (const Row& r : rows) {
    QString problem;
    QElapsedTimer t;
    t.start();
    const DisplaySettings d = DisplaySettings::Load(at(r.file), &problem);
    EXPECT_LT(t.elapsed(), 2000) << r.file;  // a pipe must not hold the start
    EXPECT_EQ(d.zoom, r.zoom) << r.file;
    EXPECT_EQ(!problem.isEmpty(), r.problem) << r.file << " " << problem.toStdString();
  }
}

TEST(DisplaySettingsFile, SavesWholeOrNotAtAll) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QString problem;
  // A pipe in the file's place is neither fed nor replaced.
  EXPECT_FALSE((DisplaySettings{3, true, {}}.Save(fifo, &problem)));
  EXPECT_FALSE(problem.isEmpty());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // A folder that cannot be made says so.
  writeFile(dir.filePath(QStringLiteral("plain")), "x");
  EXPECT_FALSE(DisplaySettings{}.Save(dir.filePath(QStringLiteral("plain/display.ini")), &problem));
  EXPECT_FALSE(problem.isEmpty());
  // An earlier file stays as it was when the new one cannot be written.
  const QString good = dir.filePath(QStringLiteral("ro/display.ini"));
  ASSERT_TRUE((DisplaySettings{2, false, QStringLiteral("DP-1")}.Save(good, &problem)));
  QFile::setPermissions(QFileInfo(good).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool wrote = DisplaySettings{5, true, {}}.Save(good, &problem);
  QFile::setPermissions(QFileInfo(good).absolutePath(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (!wrote) EXPECT_EQ(DisplaySettings::Load(good, &problem).zoom, 2);  // root may write anyway
}

// The side settings store (display.ini, voice.ini, keys.ini): the files' text both ways, the
// typed values, what a start clears away, a file that did not read kept aside before a save
// replaces it, and every save on a full disk failing aloud with the old file left whole.
#include "FileFaults.h"
#include "input/KeyMap.h"
#include "settings/DisplaySettings.h"
#include "settings/OptionsStore.h"
#include "settings/SideOptions.h"
#include "settings/mdlIniIo.h"
#include "sound/Speech.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace SideOptions;
using Line = OptionsStore::Line;

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList filesIn(const QString& dir) {
  QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
  files.sort();
  return files;
}

// ---- the text -------------------------------------------------------------------------------

TEST(OptionsStoreText, ReadsWhatPeopleAndOlderBoardsWroteAndSaysWhichLineItCouldNot) {
  struct Row {
    const char* name;
    const OptionsFile* file;
    QByteArray bytes;
    bool readable;
    std::vector<int> badLines;  // the lines reported, in order
    int zoom;                   // display.ini rows
    const char* voice;          // voice.ini rows
  } rows[] = {
      {"Sections", &DisplayFile, "[display]\nzoom=3\nfullScreen=true\n", true, {}, 3, ""},
      {"SpacesCrLfAndComments", &DisplayFile, "\xEF\xBB\xBF# mine\r\n[ display ]\r\n  zoom = 4 \r\n; x\r\n", true, {}, 4, ""},
      {"NoGroupLineCounts", &DisplayFile, "zoom=5\n", true, {}, 5, ""},
      {"OutOfBoundsHeld", &DisplayFile, "[display]\nzoom=99\n", true, {}, 6, ""},
      {"NotANumberIsTheDefault", &DisplayFile, "[display]\nzoom=big\n", true, {}, 1, ""},
      {"LineWithoutEquals", &DisplayFile, "[display]\nzoom=2\nrubbish\n=3\n", true, {3, 4}, 2, ""},
      {"NulIsNotText", &DisplayFile, QByteArray("[display]\nzoom=2\n\0", 18), false, {0}, 1, ""},
      {"NotUtf8", &DisplayFile, "[display]\nzoom=2\n\xff\xfe", false, {0}, 1, ""},
      // QSettings wrote voice.ini before the store: quoted values with escapes.
      {"QuotedByQSettings", &VoiceFile, "[voice]\nvoice=\" mei \\\"happy\\\"\"\n", true, {}, 1, " mei \"happy\""},
      {"LastLineOfAKeyCounts", &VoiceFile, "[voice]\nvoice=a\nvoice=b\n", true, {}, 1, "b"},
  };
  for (const Row& r : rows) {
    const OptionsStore::Text t = OptionsStore::decode(*r.file, r.bytes, QStringLiteral("x.ini"));
    EXPECT_TRUE(t.present) << r.name;
    EXPECT_EQ(t.readable, r.readable) << r.name;
    std::vector<int> lines;
    for (const Problem& p : t.problems.all()) {
      lines.push_back(p.line);
      EXPECT_EQ(p.file, QStringLiteral("x.ini")) << r.name;
    }
    EXPECT_EQ(lines, r.badLines) << r.name;
    if (r.file == &DisplayFile) EXPECT_EQ(OptionsStore::valueIn(t.lines, Zoom), r.zoom) << r.name;
    else EXPECT_EQ(OptionsStore::valueIn(t.lines, VoiceName), QString::fromUtf8(r.voice)) << r.name;
  }
}

TEST(OptionsStoreText, WhatIsWrittenReadsBackAsItWasOnOneLineEach) {
  const QString values[] = {QStringLiteral("plain"), QStringLiteral(" edges "), QStringLiteral("\"quoted\""),
                            QStringLiteral("back\\slash"), QStringLiteral("モニター２"), QString()};
  for (const OptionsFile* file : {&VoiceFile, &KeysFile}) {
    std::vector<Line> lines;
    for (const QString& v : values) lines.push_back({QStringLiteral("voice"), QStringLiteral("k"), v, 0});
    const OptionsStore::Text back = OptionsStore::decode(*file, OptionsStore::encode(*file, lines));
    ASSERT_TRUE(back.problems.empty()) << file->name << back.problems.text().toStdString();
    ASSERT_EQ(back.lines.size(), std::size(values)) << file->name;
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(back.lines[i].value, values[i]) << file->name << i;
  }
  // A line break or other control character in a value never starts a line of its own.
  OptionsStore store(QStringLiteral("/nonexistent-folder"));
  store.set(Monitor, QStringLiteral("HDMI-1\nzoom=6\r\x01"));
  EXPECT_EQ(store.value(Monitor), QStringLiteral("HDMI-1zoom=6"));
  const QByteArray bytes = OptionsStore::encode(DisplayFile, store.lines(DisplayFile));
  EXPECT_EQ(OptionsStore::valueIn(OptionsStore::decode(DisplayFile, bytes).lines, Zoom), 1) << bytes.constData();
  // A name cut at its bound loses a character beyond the first plane whole, never half of it.
  const QString longName = QString(Monitor.maxChars - 1, QLatin1Char('m')) + QStringLiteral("𠮷𠮷");
  store.set(Monitor, longName);
  EXPECT_EQ(store.value(Monitor), longName.left(Monitor.maxChars - 1));
  const QByteArray cutBytes = OptionsStore::encode(DisplayFile, store.lines(DisplayFile));
  EXPECT_TRUE(OptionsStore::decode(DisplayFile, cutBytes).problems.empty());
  EXPECT_FALSE(QString::fromUtf8(cutBytes).contains(QChar::ReplacementCharacter));
}

TEST(OptionsStoreText, EverySideFileFollowsTheSettingsFilesConfigurationFolder) {
  QTemporaryDir dir;
  mdlIniIo::SetConfigDir(dir.path());
  const QString paths[] = {DisplaySettings::FilePath(), sound::VoiceSettings::FilePath(), KeyFilePath(),
                           OptionsStore().pathOf(DisplayFile)};
  mdlIniIo::SetConfigDir(QString());
  for (const QString& p : paths) EXPECT_EQ(QFileInfo(p).absolutePath(), dir.path()) << p.toStdString();
}

TEST(OptionsStoreText, AnyBytesReadWithoutHarmAndWhatReadWritesBackTheSame) {
  QRandomGenerator rng(0x6B657973);
  const char pieces[][8] = {"[", "]", "=", " ", "\n", "\r\n", "#", ";", "\"", "\\", "zoom", "voice", "あ", "\t"};
  for (int round = 0; round < 2000; ++round) {
    QByteArray bytes;
    const int n = int(rng.bounded(60));
    for (int i = 0; i < n; ++i)
      bytes += rng.bounded(8) == 0 ? QByteArray(1, char(rng.bounded(256))) : QByteArray(pieces[rng.bounded(int(std::size(pieces)))]);
    const OptionsStore::Text t = OptionsStore::decode(DisplayFile, bytes);
    const int lineCount = int(bytes.count('\n')) + 1;
    for (const Problem& p : t.problems.all()) EXPECT_TRUE(p.line >= 0 && p.line <= lineCount) << round;
    if (!t.readable) continue;
    // Written out, one section a group: the same lines come back, group by group.
    std::vector<Line> grouped = t.lines;
    std::stable_sort(grouped.begin(), grouped.end(), [&](const Line& a, const Line& b) {
      auto first = [&](const QString& g) {
        return std::find_if(t.lines.begin(), t.lines.end(), [&](const Line& l) { return l.group == g; }) - t.lines.begin();
      };
      return first(a.group) < first(b.group);
    });
    const OptionsStore::Text back = OptionsStore::decode(DisplayFile, OptionsStore::encode(DisplayFile, grouped));
    ASSERT_TRUE(back.problems.empty()) << round << " " << bytes.toHex().constData();
    ASSERT_EQ(back.lines.size(), grouped.size()) << round << " " << bytes.toHex().constData();
    for (size_t i = 0; i < grouped.size(); ++i) {
      EXPECT_EQ(back.lines[i].group, grouped[i].group) << round;
      EXPECT_EQ(back.lines[i].key, grouped[i].key) << round;
      EXPECT_EQ(back.lines[i].value, grouped[i].value) << round << " " << bytes.toHex().constData();
    }
  }
}

// ---- the files ------------------------------------------------------------------------------

class OptionsStoreFiles : public ::testing::Test {
protected:
  QTemporaryDir tmp;
  QString folder = tmp.path() + QStringLiteral("/K31");
  QString path(const OptionsFile& f) const { return folder + QLatin1Char('/') + QLatin1String(f.name); }
};

TEST_F(OptionsStoreFiles, LoadingRemovesWhatKilledSavesLeftAndNothingElse) {
  const QStringList leftovers = {"display.ini.Ab12Cd", "voice.ini.zzzzzz", "keys.ini.000000"};
  const QStringList kept = {"display.ini", "display.ini.broken-20260101-000000", "keys.ini.toolong7",
                            "voice.ini.abc", "other.ini.Ab12Cd", "voice.ini.a.b.cd",
                            "DISPLAY.INI.Ab12Cd"};  // another file's name, not ours in another case
  for (const QString& name : leftovers + kept) ASSERT_TRUE(writeFile(folder + '/' + name, "x=1\n"));
  // A link under a leftover's name stays, and so does what it points at.
  const QString target = tmp.path() + QStringLiteral("/target");
  ASSERT_TRUE(writeFile(target, "mine"));
  ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/keys.ini.L1nk00")));

  OptionsStore store(folder);
  for (const OptionsFile* f : kFiles) store.load(*f);
  QStringList expected = kept;
  expected << QStringLiteral("keys.ini.L1nk00");
  expected.sort();
  EXPECT_EQ(filesIn(folder), expected);
  EXPECT_EQ(readFile(target), QByteArray("mine"));
}

TEST_F(OptionsStoreFiles, AFileThatDidNotReadWholeIsKeptAsideBeforeASaveReplacesIt) {
  struct Row {
    const char* name;
    QByteArray bytes;
    bool unreadableByItsUser;  // mode 000
  } rows[] = {
      {"NotText", "[display]\nzoom=4\n\xff\xfe", false},
      {"ALineThatDoesNotRead", "[display]\nzoom=4\nmy note without equals\n", false},
      {"NoPermission", "[display]\nzoom=4\n", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(writeFile(path(DisplayFile), r.bytes));
    QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ExeOther);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    if (r.unreadableByItsUser) QFile::setPermissions(path(DisplayFile), {});

    std::optional<Problem> failed;
    OptionsStore store(folder);
    {
      std::optional<filefaults::AsNobody> nobody;
      if (r.unreadableByItsUser) {
        nobody.emplace();
        if (!nobody->active() && ::geteuid() == 0) GTEST_SKIP() << "cannot drop root's file access here";
      }
      store.load(DisplayFile);
      EXPECT_FALSE(store.problems(DisplayFile).empty());
      EXPECT_TRUE(store.unread(DisplayFile));
      if (r.unreadableByItsUser)
        EXPECT_TRUE(store.problems(DisplayFile).text().contains(QStringLiteral("EACCES")))
            << store.problems(DisplayFile).text().toStdString();
      store.set(Zoom, 2);
      failed = store.save(DisplayFile);
    }
    ASSERT_FALSE(failed) << failed->text().toStdString();
    EXPECT_FALSE(store.unread(DisplayFile));
    const QString aside = store.keptAs(DisplayFile);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QStringLiteral("display.ini.broken-"))) << aside.toStdString();
    EXPECT_EQ(readFile(aside), r.bytes);
    EXPECT_EQ(OptionsStore::valueIn(OptionsStore::read(DisplayFile, path(DisplayFile)).lines, Zoom), 2);
    // Kept once: the next save replaces only what the store itself wrote.
    store.set(Zoom, 3);
    ASSERT_FALSE(store.save(DisplayFile));
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("display.ini"), QFileInfo(aside).fileName()}));
  }
}

TEST_F(OptionsStoreFiles, EverySaveOnAFullDiskFailsAloudAndLeavesTheOldFile) {
  filefaults::SmallDisk disk(folder, 64);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Writer {
    const char* name;
    const OptionsFile* file;
    std::function<std::optional<Problem>(OptionsStore&)> save;
  } writers[] = {
      {"display", &DisplayFile,
       [](OptionsStore& s) { return DisplaySettings{5, true, QStringLiteral("HDMI-2")}.Save(s); }},
      {"voice", &VoiceFile,
       [](OptionsStore& s) {
         sound::VoiceSettings v;
         v.voice = QStringLiteral("mei");
         v.speed = 150;
         return v.Save(s);
       }},
      {"keys", &KeysFile,
       [](OptionsStore& s) {
         KeyMap m = KeyMap::Defaults();
         m.assign(KeyAction::DataForward, QKeyCombination(Qt::Key_F13));
         return SaveKeys(s, m);
       }},
  };
  // The files of an earlier run, then a disk that takes nothing more.
  OptionsStore earlier(folder);
  DisplaySettings{2, false, QStringLiteral("DP-1")}.To(earlier);
  ASSERT_FALSE(earlier.save(DisplayFile));
  ASSERT_FALSE(sound::VoiceSettings{}.Save(earlier));
  ASSERT_FALSE(SaveKeys(earlier, KeyMap::Defaults()));
  std::map<std::string, QByteArray> before;
  for (const Writer& w : writers) before[w.name] = readFile(path(*w.file));
  disk.fill();

  OptionsStore store(folder);
  for (const Writer& w : writers) {
    const std::optional<Problem> failed = w.save(store);
    ASSERT_TRUE(failed) << w.name << ": a save on a full disk reported success";
    EXPECT_TRUE(failed->text().contains(QStringLiteral("ENOSPC"))) << w.name << failed->text().toStdString();
    EXPECT_TRUE(failed->text().contains(QStringLiteral("前のファイルはそのままです"))) << w.name;
    EXPECT_EQ(failed->file, path(*w.file)) << w.name;
    EXPECT_EQ(readFile(path(*w.file)), before[w.name]) << w.name;
  }
  EXPECT_EQ(filesIn(folder), (QStringList{"display.ini", "filler", "keys.ini", "voice.ini"}));
  // What the next start reads is the earlier run's.
  EXPECT_EQ(DisplaySettings::From(OptionsStore(folder)), (DisplaySettings{2, false, QStringLiteral("DP-1")}));

  // A file its user may not read moves aside for its replacement; with no room for that, it
  // stays where it was.
  const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  QFile::setPermissions(tmp.path(), open);
  QFile::setPermissions(folder, open);
  QFile::setPermissions(path(KeysFile), {});
  {
    filefaults::AsNobody nobody;
    if (!nobody.active() && ::geteuid() == 0) GTEST_SKIP() << "cannot drop root's file access here";
    OptionsStore closed(folder);
    closed.load(KeysFile);
    ASSERT_TRUE(closed.unread(KeysFile));
    EXPECT_TRUE(SaveKeys(closed, KeyMap::Defaults()));
    EXPECT_TRUE(closed.keptAs(KeysFile).isEmpty());
  }
  EXPECT_EQ(filesIn(folder), (QStringList{"display.ini", "filler", "keys.ini", "voice.ini"}));
  EXPECT_EQ(readFile(path(KeysFile)), before["keys"]);
}

}  // namespace

// Every reader of an outside file, handed what a file manager can put under a file's name: a
// pipe (FIFO), a link to an endless device, a link to a pipe, a folder. Each answers at once
// with a message that says what stands there, and never waits or reads without end. A reader
// that hangs ends the test process as a failure (HangGuard) instead of holding the run.
#include "HangGuard.h"
#include "TestSupport.h"
#include "route/DataIo.h"
#include "route/FareDataCheck.h"
#include "route/Hy3Csv.h"
#include "plugin/KVP4Plugin.h"
#include "plugin/PluginCheck.h"
#include "plugin/SeirikenPlugin.h"
#include "plugin/mdlSeiriken.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Each reader answers in microseconds; the limit only stops a reader that waits forever.
constexpr auto kLimit = 1000ms;

struct Kind {
  const char* what;
  const char* says;  // what the message must name
};
const Kind kKinds[] = {
    {"fifo", "名前付きパイプ (FIFO)"},
    {"zero", "デバイス"},
    {"linked_fifo", "名前付きパイプ (FIFO)"},
    {"folder", "フォルダー"},
};

class ReaderFileKinds : public ::testing::Test {
protected:
  QTemporaryDir dir;
  // The special file of this kind under `name` in the test's folder.
  QString make(const char* kind, const QString& name) {
    const QString path = dir.filePath(name);
    const QByteArray p = QFile::encodeName(path);
    const QString k = QString::fromLatin1(kind);
    if (k == "fifo") EXPECT_EQ(::mkfifo(p.constData(), 0600), 0);
    if (k == "zero") EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    if (k == "linked_fifo") {
      const QString target = dir.filePath(name + QStringLiteral(".pipe"));
      EXPECT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
      EXPECT_TRUE(QFile::link(target, path));
    }
    if (k == "folder") EXPECT_TRUE(QDir(dir.path()).mkdir(name));
    return path;
  }
  // Runs one reader under the guard and hands back what it said.
  template <class Read>
  auto guarded(const std::string& what, const Read& read) {
    reliability::HangGuard guard(what, kLimit);
    return read();
  }
};

QString hy3csv(const QStringList& args, int& status) {
  QString all;
  status = Hy3Csv::Run(args, [&](Hy3Csv::Stream, const QString& t) { all += t; });
  return all;
}

}  // namespace

TEST_F(ReaderFileKinds, FareDataFile) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.what);
    const QString route = QString::number(int(&k - kKinds) + 10);
    const QString path = make(k.what, route + QStringLiteral(".hy3"));

    DataIo::RouteData r;
    const DataIo::LoadResult load = guarded(std::string("LoadRoute ") + k.what,
                                            [&] { return DataIo::LoadRoute(r, {route, 1, dir.path(), {}}); });
    EXPECT_FALSE(load.ok());
    EXPECT_FALSE(r.loaded());
    if (QString::fromLatin1(k.what) == "folder") {
      // A folder is no file: the board's message for a route without data.
      EXPECT_EQ(load.problem.error, DataIo::FareFileError::Missing);
      EXPECT_EQ(load.message, QStringLiteral("指定した系統のデータがありません..."));
    } else {
      EXPECT_EQ(load.problem.error, DataIo::FareFileError::Unreadable);
      EXPECT_TRUE(load.message.startsWith(QStringLiteral("指定した系統のデータを読み込めません...")));
      EXPECT_TRUE(load.message.contains(QString::fromUtf8(k.says))) << load.message.toStdString();
    }

    const QString read = guarded(std::string("ReadFareFile ") + k.what,
                                 [&] { return DataIo::ReadFareFile(path).systemError; });
    EXPECT_TRUE(read.contains(QString::fromUtf8(k.says))) << read.toStdString();

    for (const char* command : {"check", "to-csv"}) {
      int status = 0;
      const QStringList args = QString::fromLatin1(command) == "check"
                                   ? QStringList{command, path}
                                   : QStringList{command, path, dir.filePath("out.csv")};
      const QString said = guarded(std::string("hy3csv ") + command + " " + k.what,
                                   [&] { return hy3csv(args, status); });
      EXPECT_EQ(status, 1) << command;
      EXPECT_TRUE(said.contains(QString::fromUtf8(k.says))) << command << ": " << said.toStdString();
    }
  }
}

TEST_F(ReaderFileKinds, FareTable) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.what);
    const QString path = make(k.what, QStringLiteral("%1.csv").arg(k.what));
    for (const char* command : {"check", "to-hy3"}) {
      int status = 0;
      const QStringList args = QString::fromLatin1(command) == "check"
                                   ? QStringList{command, path}
                                   : QStringList{command, path, dir.filePath("out.hy3")};
      const QString said = guarded(std::string("hy3csv ") + command + " " + k.what,
                                   [&] { return hy3csv(args, status); });
      EXPECT_EQ(status, 1) << command;
      EXPECT_TRUE(said.contains(QString::fromUtf8(k.says))) << command << ": " << said.toStdString();
    }
  }
}

TEST_F(ReaderFileKinds, TicketPlugin) {
  testsupport::Stubs stubs;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.what);
    Seiriken::ClearCache();
    const QString path = make(k.what, QStringLiteral("%1.4SP").arg(k.what));

    const QString error = guarded(std::string("Seiriken::Load ") + k.what,
                                  [&] { return Seiriken::Load(path).error; });
    EXPECT_TRUE(error.contains(QString::fromUtf8(k.says))) << error.toStdString();

    PlgInfo info{};
    EXPECT_EQ(guarded(std::string("KV4_GetPlgInfo ") + k.what, [&] { return KV4_GetPlgInfo(path, info); }), 0);

    // The user chose it in the plug-in chooser: the box names what stands there.
    const QString box = guarded(std::string("ChoosePlugin ") + k.what, [&] {
      const auto o = mdlSeiriken::ChoosePlugin(path);
      return o.message ? o.message->text : QString();
    });
    EXPECT_TRUE(box.startsWith(mdlSeiriken::kLoadErrorText));
    EXPECT_TRUE(box.contains(QString::fromUtf8(k.says))) << box.toStdString();

    int status = 0;
    const QString said = guarded(std::string("plgcheck ") + k.what, [&] {
      QString all;
      status = PluginCheck::Run({path}, [&](PluginCheck::Stream, const QString& t) { all += t; });
      return all;
    });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(said.contains(QString::fromUtf8(k.says))) << said.toStdString();
  }
  Seiriken::ClearCache();
}

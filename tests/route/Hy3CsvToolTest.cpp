// The fare data converter as a route author uses it: every file the board refuses is refused
// with the board's own reason, tables from other spreadsheets are read or named, and what it
// could not read or write is said in Japanese.
#include "route/FareFiles.h"
#include "route/FareCsv.h"
#include "route/FareDataCheck.h"
#include "route/Hy3Csv.h"
#include "support/ApiLib.h"
#include "support/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace consoletest;

namespace {

struct Outcome {
  int status = -1;
  QString out, err;
  QString all() const { return out + err; }
};

Outcome run(const QStringList& args) {
  Outcome o;
  o.status = Hy3Csv::Run(args, [&](Hy3Csv::Stream to, const QString& text) {
    (to == Hy3Csv::Stream::Out ? o.out : o.err) += text;
  });
  return o;
}

QByteArray le16(int v) { return Int16Bytes(int16_t(v)); }

QByteArray csvRows(int n) {
  QByteArray b;
  for (int i = 1; i <= n; ++i) b += "停留所" + QByteArray::number(i) + "," + QByteArray::number(i) + ",170\n";
  return b;
}

class Hy3CsvTool : public ::testing::Test {
protected:
  FareDir dir;
  QString put(const QString& name, const QByteArray& bytes) {
    dir.write(name, bytes);
    return path(name);
  }
  QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
};

}  // namespace

// What the board refuses, the converter refuses, in both directions and with the board's words.
TEST_F(Hy3CsvTool, FilesTheBoardRefusesFailWithTheBoardsReason) {
  const QByteArray oneStop = DataIo::EncodeFareData(MakeStops(1));
  const QByteArray tooMany = DataIo::EncodeFareData(MakeStops(302));
  struct Row {
    const char* what;
    QStringList args;
    const char* reason;
    const char* boardSays;
  };
  const Row rows[] = {
      {"one-stop route", {"check", put("1.hy3", oneStop)}, "停留所が 1 件しかありません",
       "指定した区間はデータの数よりも多いです..."},
      {"302 records", {"check", put("302.hy3", tooMany)}, "停留所が 302 件あります",
       "指定した系統はデータの数が多すぎます..."},
      {"count 0", {"check", put("0.hy3", le16(0))}, "データの数が 0 です",
       "指定した系統はデータの数が0(未登録)の可能性があります..."},
      {"negative count", {"check", put("neg.hy3", le16(-3) + oneStop.mid(2))}, "データの数が -3 です",
       "指定した区間はデータの数よりも多いです..."},
      {"cut short", {"check", put("cut.hy3", DataIo::EncodeFareData(MakeStops(5)).left(700))}, "3件目の",
       "指定した系統のデータが途中で終わっています..."},
      {"one-row table to fare data", {"to-hy3", put("1.csv", csvRows(1)), path("out1.hy3")},
       "停留所が 1 件しかありません", "指定した区間はデータの数よりも多いです..."},
      {"one-row table checked", {"check", put("1b.csv", csvRows(1))}, "停留所が 1 件しかありません",
       "指定した区間はデータの数よりも多いです..."},
      {"302-row table", {"to-hy3", put("302.csv", csvRows(302)), path("out302.hy3")},
       "停留所が多すぎます", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(r.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.contains(QString::fromUtf8(r.reason))) << o.err.toStdString();
    if (r.boardSays)
      EXPECT_TRUE(o.err.contains(QStringLiteral("表示器のメッセージ:「") + QString::fromUtf8(r.boardSays)))
          << o.err.toStdString();
    EXPECT_FALSE(o.all().contains(QStringLiteral("読み込めます"))) << o.all().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(path("out1.hy3"))) << "nothing is written for a refused table";
  EXPECT_FALSE(QFileInfo::exists(path("out302.hy3")));

  // The converter and the board agree on the smallest route: two stops load.
  const Outcome two = run({"check", put("2.hy3", DataIo::EncodeFareData(MakeStops(2)))});
  EXPECT_EQ(two.status, 0) << two.err.toStdString();
  DataIo::RouteData route;
  EXPECT_TRUE(DataIo::LoadRoute(route, {"2", 1, dir.path(), {}}).ok());
  EXPECT_FALSE(DataIo::LoadRoute(route, {"1", 1, dir.path(), {}}).ok());
}

TEST_F(Hy3CsvTool, BytesAfterTheLastRecordAreReported) {
  const QByteArray three = DataIo::EncodeFareData(MakeStops(3));
  const Outcome clean = run({"check", put("3.hy3", three)});
  EXPECT_EQ(clean.status, 0);
  EXPECT_FALSE(clean.all().contains(QStringLiteral("注意")));

  // Five records written under a count of 3: the board shows three stops and drops two.
  const QByteArray five = DataIo::EncodeFareData(MakeStops(5));
  const Outcome o = run({"check", put("5as3.hy3", le16(3) + five.mid(2))});
  EXPECT_EQ(o.status, 0) << "the board loads it";
  const qint64 extra = five.size() - three.size();
  EXPECT_TRUE(o.err.contains(QStringLiteral("%1 バイトの余分なデータ").arg(extra))) << o.err.toStdString();
  EXPECT_TRUE(o.err.contains(QStringLiteral("先頭から %1 バイトの所から").arg(three.size())));
  EXPECT_TRUE(o.out.contains(QStringLiteral("注意 1 件")));
  EXPECT_FALSE(o.out.contains(QStringLiteral("問題ありません")));
}

// A route with too many stops still converts to a table, so it can be cut down there.
TEST_F(Hy3CsvTool, TooLongARouteStillBecomesATableWithAWarning) {
  const Outcome o = run({"to-csv", put("302.hy3", DataIo::EncodeFareData(MakeStops(302))), path("302.csv")});
  EXPECT_EQ(o.status, 0) << o.err.toStdString();
  EXPECT_TRUE(o.err.contains(QStringLiteral("注意: 表示器はこのデータを読み込めません")));
  QFile csv(path("302.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QByteArray table = csv.readAll();
  EXPECT_EQ(table.count('\n'), 303) << "the heading and all 302 stops";
  const FareCsv::ParseResult back = FareCsv::Parse(table);
  EXPECT_FALSE(back.ok()) << "and the way back refuses it until it is cut";
}

TEST_F(Hy3CsvTool, TablesFromOtherSpreadsheets) {
  struct Row {
    const char* what;
    QByteArray bytes;
    int status;
    const char* says;
  };
  QByteArray utf16 = QByteArray("\xFF\xFE");
  for (QChar c : QStringLiteral("駅前\t1\t170\r\n市役所前\t2\t190\r\n"))
    utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
  const Row rows[] = {
      {"tab separated", "駅前\t1\t170\n市役所前\t2\t190\t170\n", 0, "タブ区切りの表として読みました"},
      {"semicolon separated", "駅前;1;170\n市役所前;2;190;170\n", 0, "セミコロン区切りの表として読みました"},
      {"one field a row", "駅前 1 170\n市役所前 2 190 170\n", 1, "どの行も欄が1つしかありません"},
      {"Unicode text", utf16, 1, "Excel の「Unicode テキスト」"},
      {"UTF-16 without a mark", utf16.mid(2), 1, "UTF-16"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const QString hy3 = path(QStringLiteral("%1.hy3").arg(r.what));
    const Outcome o = run({"to-hy3", put(QStringLiteral("%1.txt").arg(r.what), r.bytes), hy3});
    EXPECT_EQ(o.status, r.status) << o.all().toStdString();
    EXPECT_TRUE(o.all().contains(QString::fromUtf8(r.says))) << o.all().toStdString();
    if (r.status != 0) continue;
    // The converted route is the one the table meant, not one stop a line.
    DataIo::RouteData route;
    QFile::rename(hy3, path("7.hy3"));
    ASSERT_TRUE(DataIo::LoadRoute(route, {"7", 1, dir.path(), {}}).ok());
    EXPECT_EQ(route.RecordCount, 2);
    EXPECT_EQ(route.table(2).Chimei, QStringLiteral("市役所前"));
    EXPECT_EQ(route.table(2).Col[2], 170);
  }
  // A comma table whose names hold a tab or a semicolon stays a comma table.
  const auto mixed = FareCsv::Parse("\"駅前;北口\",1,170\n市役所前,2,190,170\n");
  ASSERT_TRUE(mixed.ok());
  EXPECT_EQ(mixed.separator, ',');
  EXPECT_EQ(mixed.records[0].Chimei, QStringLiteral("駅前;北口"));
}

TEST_F(Hy3CsvTool, SystemErrorsAreGivenInJapanese) {
  const QString good = put("good.csv", csvRows(3));
  put("plain", "x");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.hy3"));
  struct Row {
    const char* what;
    QStringList args;
    const char* says;
  };
  const Row rows[] = {
      {"no such input", {"check", path("none.hy3")}, "ファイルがありません"},
      {"folder for the output", {"to-hy3", good, path("folder.hy3")}, "フォルダーです (EISDIR)"},
      {"no such folder", {"to-hy3", good, path("none/x.hy3")}, "ファイルまたはフォルダーがありません (ENOENT)"},
      {"a file as a folder", {"to-hy3", good, path("plain/x.hy3")}, "パスの途中にフォルダーでないものがあります (ENOTDIR)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(r.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.contains(QString::fromUtf8(r.says))) << o.err.toStdString();
  }
  // Root reads everything; the text a user meets is checked directly.
  EXPECT_EQ(ApiLib::SystemErrorText(EACCES), QStringLiteral("アクセスが拒否されました（読み書きの権限がありません） (EACCES)"));
  EXPECT_TRUE(ApiLib::SystemErrorText(ENOSPC).startsWith(QStringLiteral("ディスクに空きがありません")));
  if (::geteuid() != 0) {
    const QString locked = put("locked.hy3", DataIo::EncodeFareData(MakeStops(3)));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    const Outcome o = run({"check", locked});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.contains(QStringLiteral("アクセスが拒否されました"))) << o.err.toStdString();
  }
  // A failed write leaves the old file as it was, and no temporary file beside it.
  const QString kept = put("kept.hy3", "old");
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  if (::geteuid() != 0) EXPECT_EQ(run({"to-hy3", good, kept}).status, 1);
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile f(kept);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  if (::geteuid() != 0) EXPECT_EQ(f.readAll(), QByteArray("old"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".tmp").size(), 0);
}

// Reading takes the file's own size, not the largest file the format allows.
TEST_F(Hy3CsvTool, ReadsAFileByItsOwnSize) {
  const QString small = put("3.hy3", DataIo::EncodeFareData(MakeStops(3)));
  const DataIo::FareFileRead board = DataIo::ReadFareFile(small);
  ASSERT_TRUE(board.problem.ok());
  EXPECT_LT(board.bytes.capacity(), 64 * 1024);
  const ApiLib::FileRead whole = ApiLib::ReadRegularFile(small, qint64(3) << 30);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole.bytes.size(), QFileInfo(small).size());
  EXPECT_LT(whole.bytes.capacity(), 64 * 1024);
  const Outcome o = run({"to-csv", small, path("3.csv")});
  EXPECT_EQ(o.status, 0) << o.err.toStdString();
}

// The real program, as a user runs it: its exit status and its words.
TEST_F(Hy3CsvTool, TheProgramItselfExitsWithItsStatus) {
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/hy3csv");
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "hy3csv is not built beside the tests";
  QProcess p;
  p.start(program, {"check", put("1.hy3", DataIo::EncodeFareData(MakeStops(1)))});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("停留所が 1 件しかありません")));
  p.start(program, {"check", QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3")});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
}

// A Shift-JIS table whose names are half-width kana pairs that also read as UTF-8 ("ﾃｽ" is
// C3 BD, "ý" in UTF-8) converts as the Shift-JIS it is, not refused for a character it lacks.
TEST_F(Hy3CsvTool, AShiftJisTableThatHappensToBeValidUtf8ConvertsAsShiftJis) {
  const QByteArray table = ApiLib::ToSjis(QStringLiteral("ﾃｽ,1,170\nﾄｶ,2,190,170\n"));
  ASSERT_EQ(table.left(2), QByteArray("\xC3\xBD"));
  const QString hy3 = path("7.hy3");
  const Outcome o = run({"to-hy3", put("kana.csv", table), hy3});
  ASSERT_EQ(o.status, 0) << o.all().toStdString();
  EXPECT_FALSE(o.all().contains(QStringLiteral("Shift-JISで表せない"))) << o.all().toStdString();
  DataIo::RouteData route;
  ASSERT_TRUE(DataIo::LoadRoute(route, {"7", 1, dir.path(), {}}).ok());
  EXPECT_EQ(route.table(1).Chimei, QStringLiteral("ﾃｽ"));
  EXPECT_EQ(route.table(2).Chimei, QStringLiteral("ﾄｶ"));
  EXPECT_EQ(route.table(2).Col[2], 170);
  // Told UTF-8, the same bytes are what the user asked for, and refused for it.
  const Outcome told = run({"to-hy3", path("kana.csv"), path("8.hy3"), "--encoding=utf8"});
  EXPECT_EQ(told.status, 1);
  EXPECT_TRUE(told.err.contains(QStringLiteral("Shift-JISで表せない"))) << told.err.toStdString();
}

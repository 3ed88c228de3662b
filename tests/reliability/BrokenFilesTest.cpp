// Hand-broken files of every kind the board reads, fed through the same entry points the board
// uses: each gives its reader's message (or, for the tape, a quiet refusal) and never a crash.
// Inputs a fuzzer found are kept in tests/data/regress/<reader>/ and run here too.
#include "TestSupport.h"
#include "route/DataIo.h"
#include "route/FareCsv.h"
#include "route/FareFiles.h"
#include "plugin/SeirikenPlugin.h"
#include "plugin/SeirikenRender.h"
#include "settings/IniCodec.h"
#include "settings/SettingsRecord.h"
#include "settings/mdlIniIo.h"
#include "sound/TapeFile.h"
#include "plugin/KVP4Plugin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using consoletest::Int16Bytes;
using consoletest::MakeStops;

namespace {

QByteArray le16(int v) { return Int16Bytes(int16_t(v)); }

// The files a fuzzer found, by reader.
QList<QPair<QString, QByteArray>> Kept(const char* reader) {
  QList<QPair<QString, QByteArray>> out;
  const QDir dir(QStringLiteral(K31_TEST_DATA "/regress/") + QLatin1String(reader));
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) out.append({name, f.readAll()});
  }
  return out;
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  return path;
}

}  // namespace

TEST(BrokenFiles, FareDataFilesGiveTheLoadMessageAndKeepTheRoute) {
  const QByteArray good = DataIo::EncodeFareData(MakeStops(3));
  QByteArray longName = le16(2) + le16(-1) + QByteArray(10, 'a');           // 65535 bytes claimed
  QByteArray tooMany = le16(302) + DataIo::EncodeFareData(MakeStops(302)).mid(2);
  QByteArray maxCount = le16(32767) + good.mid(2);
  struct Broken {
    const char* what;
    QByteArray bytes;
    const char* messageStart;
  } cases[] = {
      {"empty", QByteArray(), "指定した系統はデータの数が0"},
      {"one byte", QByteArray("\x05", 1), "指定した系統のデータが壊れています"},
      {"count only", le16(3), "指定した系統のデータが途中で終わっています"},
      {"cut in a record", good.left(good.size() - 7), "指定した系統のデータが途中で終わっています"},
      {"name past the end", longName, "指定した系統のデータが途中で終わっています"},
      {"negative count", le16(-2) + good.mid(2), "指定した区間はデータの数よりも多いです"},
      {"302 records", tooMany, "指定した系統はデータの数が多すぎます"},
      {"count 32767", maxCount, "指定した系統はデータの数が多すぎます"},
      {"all 0xFF", QByteArray(4000, '\xFF'), "指定した区間はデータの数よりも多いです"},
  };
  QTemporaryDir dir;
  DataIo::RouteData route;
  ASSERT_TRUE(DataIo::LoadRoute(route, {QStringLiteral("5"), 2, dir.path(), {}}).problem.error ==
              DataIo::FareFileError::Missing);
  write(dir, "5.hy3", DataIo::EncodeFareData(MakeStops(5)));
  ASSERT_TRUE(DataIo::LoadRoute(route, {QStringLiteral("5"), 2, dir.path(), {}}).ok());
  const DataIo::RouteData before = route;
  auto check = [&](const std::string& what, const QByteArray& bytes, const char* messageStart) {
    SCOPED_TRACE(what);
    write(dir, "12.hy3", bytes);
    const DataIo::LoadResult r = DataIo::LoadRoute(route, {QStringLiteral("12"), 1, dir.path(), {}});
    if (r.ok()) {
      EXPECT_EQ(messageStart, nullptr) << "loaded";
      EXPECT_GE(route.CurrentIndex, 0);
      EXPECT_LT(route.CurrentIndex, route.RecordCount);
      EXPECT_LE(route.RecordCount, DataIo::kTableRecords);
      route = before;
      return;
    }
    EXPECT_FALSE(r.message.isEmpty());
    if (messageStart) EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(messageStart))) << r.message.toStdString();
    EXPECT_EQ(route.RouteNo, before.RouteNo);
    EXPECT_EQ(route.RecordCount, before.RecordCount);
    EXPECT_EQ(route.CurrentIndex, before.CurrentIndex);
    EXPECT_TRUE(route.table(3) == before.table(3));
  };
  for (const Broken& b : cases) check(b.what, b.bytes, b.messageStart);
  for (const auto& [name, bytes] : Kept("fare_hy3")) check(name.toStdString(), bytes, nullptr);
}

TEST(BrokenFiles, APipeOrFolderInAFareFilesPlaceIsRefusedWithoutWaiting) {
  QTemporaryDir dir;
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("12.hy3")).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("13.hy3"));
  DataIo::RouteData route;
  // A pipe would hold the console until something wrote into it.
  const DataIo::LoadResult pipe = DataIo::LoadRoute(route, {QStringLiteral("12"), 1, dir.path(), {}});
  EXPECT_EQ(pipe.problem.error, DataIo::FareFileError::Unreadable);
  EXPECT_TRUE(pipe.message.startsWith(QStringLiteral("指定した系統のデータを読み込めません...")));
  EXPECT_EQ(DataIo::LoadRoute(route, {QStringLiteral("13"), 1, dir.path(), {}}).problem.error,
            DataIo::FareFileError::Missing);
  EXPECT_FALSE(route.loaded());
}

TEST(BrokenFiles, FareTablesGiveWhereTheyBroke) {
  const QByteArray cases[] = {
      QByteArray(),
      QByteArray("\xEF\xBB\xBF"),
      QByteArray("停留所名\r\n"),
      QByteArray("駅前,1,99999\r\n"),
      QByteArray("\"駅前,1,100\r\n"),  // a quote never closed
      QByteArray("駅前,1,1" + QByteArray(200, ',') + "\r\n"),
      QByteArray(3000, '\n') + "駅前,1,1",
      QByteArray("\x82\xA0\x82,1,1\r\n", 9),  // a Shift-JIS lead byte cut off
  };
  for (const QByteArray& bytes : cases) {
    const FareCsv::ParseResult r = FareCsv::Parse(bytes);
    if (!r.ok()) EXPECT_FALSE(FareCsv::Describe(r.error).isEmpty());
    else EXPECT_LE(r.records.size(), size_t(DataIo::kTableRecords));
  }
  for (const auto& [name, bytes] : Kept("fare_csv")) {
    SCOPED_TRACE(name.toStdString());
    const FareCsv::ParseResult r = FareCsv::Parse(bytes);
    if (r.ok()) EXPECT_TRUE(FareCsv::Parse(FareCsv::Write(r.records, FareCsv::Encoding::Utf8)).ok());
  }
}

TEST(BrokenFiles, AnnouncementFilesAreRefusedQuietly) {
  struct Broken {
    const char* what;
    QByteArray bytes;
    bool ok;
  } cases[] = {
      {"empty", QByteArray(), false},
      {"blank lines", QByteArray("\r\n\r\n\n\r"), false},
      {"text flag", QByteArray("abc,one,1\r\n"), false},
      {"flag past 16 bits", QByteArray("abc,40000,1\r\n"), false},
      {"flag 1e999", QByteArray("abc,1e999,1\r\n"), false},
      {"flag nan", QByteArray("abc,nan,1\r\n"), false},
      {"quote never closed", QByteArray("\"abc,1,1\r\ndef,0,0\r\n"), true},
      {"nul bytes", QByteArray("a\0b,1,2\r\n", 9), true},
      {"lead byte at the end", QByteArray("abc,1,1\r\n\x82", 10), true},
  };
  QTemporaryDir dir;
  for (const Broken& b : cases) {
    SCOPED_TRACE(b.what);
    const sound::TapeFileResult r = sound::ReadTapeFile(write(dir, "12Tp.csv", b.bytes));
    EXPECT_EQ(r.ok, b.ok) << r.error.toStdString();
    if (!r.ok) EXPECT_TRUE(r.entries.isEmpty());
  }
  EXPECT_FALSE(sound::ReadTapeFile(dir.path()).ok);  // a folder in the file's place
  for (const auto& [name, bytes] : Kept("tape_file")) {
    SCOPED_TRACE(name.toStdString());
    (void)sound::ReadTapeFile(write(dir, "12Tp.csv", bytes));
  }
}

TEST(BrokenFiles, SettingsFilesGiveTheLoadMessageAndChangeNothing) {
  testsupport::Stubs stubs;
  QTemporaryDir dir;
  const QString savedProgram = ApiLib::ProgramDir() + "/" + ApiLib::ProgramBaseName();
  ApiLib::SetProgramPath(dir.path() + "/K31_000");
  mdlIniIo::SetConfigDir(dir.path() + "/config");
  SettingsRecord record;  // what the loader reads into

  const QByteArray good = IniCodec::encode(SettingsRecord());
  QByteArray hugeText = good;
  hugeText[0] = '\xFF';
  hugeText[1] = '\xFF';  // the first text claims 65535 bytes
  const QByteArray cases[] = {good.left(1), good.left(good.size() - 1), hugeText, QByteArray(600, '\xFF')};
  auto check = [&](const std::string& what, const QByteArray& bytes, bool mustFail) {
    SCOPED_TRACE(what);
    write(dir, "K31_000.in4", bytes);
    record = SettingsRecord();
    record.dataDir.FareDataDir = QStringLiteral("そのまま");
    stubs.boxes.shown.clear();
    mdlIniIo::LoadIni(record);
    const bool failed = stubs.boxes.shown.size() == 1;
    if (mustFail) EXPECT_TRUE(failed);
    if (failed) {
      const QString error = stubs.boxes.shown[0].text.section(QStringLiteral("\r\n\r\n"), 0, 0);
      EXPECT_TRUE(error.endsWith(QStringLiteral("モジュール:mdlIniIo.LoadIni()")));
      EXPECT_EQ(record.dataDir.FareDataDir, QStringLiteral("そのまま"));
    }
  };
  for (const QByteArray& bytes : cases) check("hand-broken", bytes, true);
  for (const auto& [name, bytes] : Kept("settings_file")) check(name.toStdString(), bytes, false);

  mdlIniIo::SetConfigDir(QString());
  ApiLib::SetProgramPath(savedProgram);
}

TEST(BrokenFiles, TicketPluginsAreRefusedOrDrawWithinTheirArea) {
  const QByteArray head = "[Plugin]\nFormat=4SP\nVersion=1\n[PlgInfo]\nReserved=0\nPrevWidth=3000\nPrevHeight=1500\n"
                          "CanDate=1\nCanTime=1\nCanKeitou=1\nCanTeimei=1\nCanBarcode=1\nBarcodeNum=1\nKeitouMax=99\n"
                          "BarcodeMode=0\nTeiFrom=1\nTeiTo=50\nCorpChange=0\n[Draw]\nPaper color=#FFFFFF\n";
  const QByteArray cases[] = {
      QByteArray(),
      QByteArray("\0\0\0\0", 4),
      head.left(40),
      head + "Text x=0 y=0 text=\"{{{{{{{{{{Teimei}\"\n",
      head + "Text x=0 y=0 text=\"{Date:yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy}\"\n",
      head + "Text x=0 y=0 text=\"{SeiriNum:999999999}\"\n",
      head + "Barcode type=ITF x=0 y=0 w=1 h=1 data=\"{Teimei}\"\n",
      head + "Barcode type=NW7 x=0 y=0 w=15000 h=15000 ratio=99 data=\"A{Keitou:20}B\"\n",
      head + "Box x=-15000 y=-15000 w=15000 h=15000 pen=15000\n",
      head + "Font face=\"" + QByteArray(2000, 'x') + "\" size=9999\n",
      head + QByteArray(70000, 'L'),
      QByteArray("\xEF\xBB\xBF") + head + "Text x=0 y=0 text=\"\x82\"\n",
  };
  QTemporaryDir dir;
  Seiriken::TicketFields f;
  f.Teimei = QStringLiteral("県立中央病院前");
  f.Date = QStringLiteral("12-24-2026");
  f.Time = QStringLiteral("23:59:59");
  f.Keitou = 12;
  f.SeiriNum = 50;
  f.CorpIndex = 5;
  auto check = [&](const std::string& what, const QByteArray& bytes) {
    SCOPED_TRACE(what);
    const Seiriken::ParseResult r = Seiriken::Parse(bytes);
    EXPECT_EQ(r.plugin == nullptr, !r.error.isEmpty());
    if (r.plugin) {
      QImage image(200, 100, QImage::Format_RGB32);
      QPainter painter(&image);
      Seiriken::RenderTicket(*r.plugin, painter, f);
    }
    Seiriken::ClearCache();
    const QString path = write(dir, "broken.4SP", bytes);
    PlgInfo info;
    EXPECT_EQ(KV4_GetPlgInfo(path, info), r.plugin ? 1 : 0);
    QImage small(32, 16, QImage::Format_RGB32);
    QByteArray chimei = ApiLib::ToSjis(f.Teimei), date("12-24-2026"), time("23:59:59");
    KV4_DrawSeiriken(path, &small, chimei, date, time, 12, 50, 301, 5);
  };
  int n = 0;
  for (const QByteArray& bytes : cases) check("case " + std::to_string(n++), bytes);
  for (const auto& [name, bytes] : Kept("ticket_plugin")) check(name.toStdString(), bytes);
  Seiriken::ClearCache();
}

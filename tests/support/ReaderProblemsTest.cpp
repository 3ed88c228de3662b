// Every reader of a file a user brings hands back the same problem record: what, the file, the
// line, the field, and whether it is an error, so a window or a tool shows each alike.
#include "gtfs/GtfsFeed.h"
#include "plugin/SeirikenPlugin.h"
#include "route/FareCsv.h"
#include "sound/TapeFile.h"
#include "support/ApiLib.h"
#include "support/Problem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Want {
  QString file;
  int line;
  QString field;
  const char* says;
};

void expectOne(const Problems& got, const Want& w) {
  ASSERT_EQ(got.size(), 1u) << got.text().toStdString();
  const Problem& p = got.all().front();
  EXPECT_TRUE(p.isError());
  EXPECT_EQ(p.file, w.file);
  EXPECT_EQ(p.line, w.line);
  EXPECT_EQ(p.field, w.field);
  EXPECT_TRUE(p.what.contains(QString::fromUtf8(w.says))) << p.what.toStdString();
  EXPECT_TRUE(got.text().contains(p.what));
}

TEST(ReaderProblems, TheFareTableNamesTheRowAndTheColumn) {
  const auto r = FareCsv::Parse("駅前,1,170\n市役所前,2,19O\n");
  expectOne(r.problems(QStringLiteral("routes/34.csv")), {QStringLiteral("routes/34.csv"), 2, QStringLiteral("データ列1"), "整数ではありません"});
  EXPECT_TRUE(FareCsv::Parse("駅前,1,170\n市役所前,2,190\n").problems().empty());
  // A quote that never closes is the shared reader's finding, in the same record.
  expectOne(FareCsv::Parse("駅前,1\n\"市役所前,2\n").problems(), {QString(), 2, QStringLiteral("停留所名"), "引用符"});
}

TEST(ReaderProblems, TheTapeNamesTheFileAndTheLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("12Tp.csv"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(ApiLib::ToSjis(QStringLiteral("\"次は、\r\n市役所前です\",1,0\r\nあ,はい,0\r\n")));
  f.close();
  const sound::TapeFileResult r = sound::ReadTapeFile(path);
  EXPECT_FALSE(r.ok);
  expectOne(r.problems, {path, 3, QStringLiteral("2列目"), "フラグ"});
  expectOne(sound::ReadTapeFile(dir.path()).problems, {dir.path(), 0, QString(), "普通のファイルではありません"});
  // UTF-16 is refused with a word on how to save the file instead.
  QByteArray utf16("\xFF\xFE");
  for (QChar c : QStringLiteral("あ,1,0\r\n")) utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
  expectOne(sound::ParseTape(utf16).problems, {QString(), 0, QString(), "UTF-16"});
}

TEST(ReaderProblems, APluginKeepsItsWarningsApartFromItsErrors) {
  const Seiriken::ParseResult r = Seiriken::Parse("[Plugin]\nFormat=4SP\nVersion=2\n");
  const Problems records = r.records(QStringLiteral("a.4sp"));
  ASSERT_EQ(records.size(), size_t(r.problems.size()));
  ASSERT_TRUE(records.hasError());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records.all()[i].isError(), !r.problems[qsizetype(i)].warning);
    EXPECT_EQ(records.all()[i].line, r.problems[qsizetype(i)].line);
    EXPECT_EQ(records.all()[i].file, QStringLiteral("a.4sp"));
  }
  EXPECT_EQ(records.firstError()->line, 3);
}

TEST(ReaderProblems, AFeedNamesTheTableTheLineAndTheColumn) {
  QTemporaryDir dir;
  auto put = [&](const char* name, const char* text) {
    QFile f(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  put("agency.txt", "agency_id,agency_name,agency_url,agency_timezone\nA,バス,http://x.jp/,Asia/Tokyo\n");
  put("stops.txt", "stop_id,stop_name\nS1,駅前\nS2,\"市役所前\n");
  put("routes.txt", "route_id,agency_id,route_type\nR,A,3\n");
  put("trips.txt", "route_id,service_id,trip_id\nR,W,T\n");
  put("stop_times.txt", "trip_id,stop_id,stop_sequence\nT,S1,1\n");
  const gtfs::ReadResult r = gtfs::ReadFeedAt(dir.path());
  ASSERT_FALSE(r.feed);
  Problems list;
  list.add(gtfs::ToProblem(r.error));
  expectOne(list, {QStringLiteral("stops.txt"), 3, QStringLiteral("stop_name"), "引用符"});
}

}  // namespace

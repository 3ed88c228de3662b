// Loading a route's fare data file: where it is looked for, the section clamps, every refusal
// with its message, and that a refused file leaves the running route as it was.
#include "route/FareFiles.h"
#include "route/DataIo.h"
#include "ride/Journey.h"
#include "support/ApiLib.h"

#include <gtest/gtest.h>

using namespace consoletest;
using DataIo::FareFileError;

namespace {

DataIo::LoadResult load(DataIo::RouteData& route, const QString& dir, const QString& routeNo,
                        int section, QStringList* preLoads = nullptr) {
  DataIo::LoadRequest req;
  req.routeNo = routeNo;
  req.enteredSection = section;
  req.fareDataDir = dir;
  req.preLoad = [preLoads](const QString& name) {
    if (preLoads) preLoads->append(name);
  };
  return DataIo::LoadRoute(route, req);
}

QByteArray brokenFile(int16_t count, const QByteArray& body) { return Int16Bytes(count) + body; }

}  // namespace

TEST(FareFileLocation, RouteDigitsAndFolderSeparator) {
  EXPECT_EQ(DataIo::RouteFileName(QStringLiteral("00012")), QStringLiteral("12"));
  EXPECT_EQ(DataIo::RouteFileName(QString()), QStringLiteral("0"));
  EXPECT_EQ(DataIo::RouteFileName(QStringLiteral("00000")), QStringLiteral("0"));
  EXPECT_EQ(DataIo::FareFilePath(QStringLiteral("/data/fares"), QStringLiteral("00012")),
            QStringLiteral("/data/fares/12.hy3"));
  EXPECT_EQ(DataIo::FareFilePath(QStringLiteral("/data/fares/"), QStringLiteral("00012")),
            QStringLiteral("/data/fares/12.hy3"));
  // An empty folder leaves a bare name, found in the current directory.
  EXPECT_EQ(DataIo::FareFilePath(QString(), QStringLiteral("7")), QStringLiteral("7.hy3"));
}

TEST(FareFileLocation, SectionClamps) {
  EXPECT_EQ(DataIo::ClampSection(0), 1);
  EXPECT_EQ(DataIo::ClampSection(1), 1);
  EXPECT_EQ(DataIo::ClampSection(300), 300);
  EXPECT_EQ(DataIo::ClampSection(301), 300);
  EXPECT_EQ(DataIo::ClampSection(999), 300);
}

TEST(FareDataLoad, LoadsRoute00012FromFolderWithOrWithoutSeparator) {
  FareDir dir;
  dir.writeStops(QStringLiteral("12"), 5);
  for (const QString& folder : {dir.path(), dir.path() + QLatin1Char('/')}) {
    DataIo::RouteData route;
    QStringList preLoads;
    const auto r = load(route, folder, QStringLiteral("00012"), 4, &preLoads);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(preLoads, QStringList{QStringLiteral("12")});
    EXPECT_EQ(route.RouteNo, QStringLiteral("00012"));  // kept as entered
    EXPECT_EQ(route.RecordCount, 5);
    EXPECT_EQ(route.StartSection, 4);
    EXPECT_EQ(route.CurrentIndex, 3);  // the current stop is record 4
    EXPECT_EQ(route.table(4).Chimei, QStringLiteral("停留所4"));
    EXPECT_EQ(route.table(4).Col[2], 142);
    EXPECT_EQ(route.table(6), DataIo::StopRecord{});  // beyond the count: empty
  }
}

TEST(FareDataLoad, SectionZeroReadsAsOneAndEmptyNameAndMinusOneKept) {
  FareDir dir;
  auto stops = MakeStops(3);
  stops[0].Chimei.clear();
  stops[1].Col[7] = -1;
  dir.write(QStringLiteral("3.hy3"), DataIo::EncodeFareData(stops));
  DataIo::RouteData route;
  ASSERT_TRUE(load(route, dir.path(), QStringLiteral("3"), 0).ok());
  EXPECT_EQ(route.StartSection, 1);
  EXPECT_EQ(route.CurrentIndex, 0);
  EXPECT_EQ(route.table(1).Chimei, QString());
  EXPECT_EQ(route.table(2).Col[7], -1);
}

TEST(FareDataLoad, ExactlyThreeHundredOneRecordsLoadCompletely) {
  FareDir dir;
  dir.writeStops(QStringLiteral("301"), 301);
  DataIo::RouteData route;
  ASSERT_TRUE(load(route, dir.path(), QStringLiteral("301"), 999).ok());
  EXPECT_EQ(route.StartSection, 300);
  EXPECT_EQ(route.RecordCount, 301);
  EXPECT_EQ(route.table(301).Chimei, QStringLiteral("停留所301"));
  EXPECT_EQ(route.table(301).Col[60], 301);
  // Section 300 starts at record 300; one step reaches record 301, the next stays there.
  EXPECT_EQ(route.CurrentIndex, 299);
  EXPECT_TRUE(Journey::StepStop(route, Journey::Step::Forward));
  EXPECT_EQ(route.table(route.CurrentIndex + 1).Chimei, QStringLiteral("停留所301"));
  EXPECT_FALSE(Journey::StepStop(route, Journey::Step::Forward));
  EXPECT_EQ(route.CurrentIndex, 300);
}

// Every refusal: its message, the pre-load action still run, and the previous route intact.
TEST(FareDataLoad, RefusalsLeaveThePreviousRouteIntact) {
  FareDir dir;
  dir.writeStops(QStringLiteral("1"), 4);
  dir.writeStops(QStringLiteral("5"), 5);
  dir.writeStops(QStringLiteral("10"), 10);
  dir.write(QStringLiteral("20.hy3"), Int16Bytes(0));
  dir.write(QStringLiteral("21.hy3"), QByteArray());
  dir.write(QStringLiteral("22.hy3"), brokenFile(-3, DataIo::EncodeFareData(MakeStops(3)).mid(2)));
  dir.write(QStringLiteral("23.hy3"), brokenFile(302, DataIo::EncodeFareData(MakeStops(302)).mid(2)));
  dir.write(QStringLiteral("24.hy3"), DataIo::EncodeFareData(MakeStops(3)).chopped(7));
  // Record 2 claims a 60000-byte name.
  const QByteArray two = DataIo::EncodeFareData(MakeStops(1));
  dir.write(QStringLiteral("25.hy3"), brokenFile(2, two.mid(2) + Int16Bytes(int16_t(60000)) + "ab"));
  dir.write(QStringLiteral("26.hy3"), QByteArray("\x05", 1));
  dir.write(QStringLiteral("27.hy3"), brokenFile(2, two.mid(2)));  // second record missing

  struct Case {
    const char* route;
    int section;
    FareFileError error;
    QString message;
  };
  const QString section = QStringLiteral("指定した区間はデータの数よりも多いです...\r\n"
                                         "  解決法：正しい区間を入力して下さい.");
  const QString countZero = QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
  const Case cases[] = {
      {"99", 1, FareFileError::Missing, QStringLiteral("指定した系統のデータがありません...")},
      {"20", 1, FareFileError::CountZero, countZero},
      {"21", 1, FareFileError::CountZero, countZero},
      {"22", 1, FareFileError::SectionTooHigh, section},  // negative count
      {"5", 5, FareFileError::SectionTooHigh, section},   // section equal to the count
      {"10", 999, FareFileError::SectionTooHigh, section},  // 999 reads as 300
      {"23", 1, FareFileError::TooManyRecords, QString()},
      {"24", 1, FareFileError::Truncated, QString()},
      {"25", 1, FareFileError::NameOverrun, QString()},
      {"26", 1, FareFileError::Truncated, QString()},
      {"27", 1, FareFileError::Truncated, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    DataIo::RouteData route;
    ASSERT_TRUE(load(route, dir.path(), QStringLiteral("1"), 2).ok());
    route.CurrentIndex = 3;
    const DataIo::RouteData before = route;

    QStringList preLoads;
    const auto r = load(route, dir.path(), QString::fromLatin1(c.route), c.section, &preLoads);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.problem.error, c.error);
    if (!c.message.isEmpty()) EXPECT_EQ(r.message, c.message);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(preLoads, QStringList{QString::fromLatin1(c.route)});
    EXPECT_EQ(route.RouteNo, before.RouteNo);
    EXPECT_EQ(route.StartSection, before.StartSection);
    EXPECT_EQ(route.RecordCount, before.RecordCount);
    EXPECT_EQ(route.CurrentIndex, before.CurrentIndex);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(route.table(i), before.table(i));
  }
}

TEST(FareDataLoad, BrokenFileMessagesSayWhereTheyBroke) {
  const QByteArray full = DataIo::EncodeFareData(MakeStops(3));
  auto truncated = DataIo::DecodeFareData(full.chopped(1));
  EXPECT_EQ(truncated.problem.error, FareFileError::Truncated);
  EXPECT_EQ(truncated.problem.record, 3);
  EXPECT_EQ(truncated.problem.field, QStringLiteral("データ列150"));
  EXPECT_TRUE(DataIo::LoadMessage(truncated.problem).contains(QStringLiteral("3件目のデータ列150")));

  const QByteArray overrun = Int16Bytes(1) + Int16Bytes(int16_t(uint16_t(65535))) + "x";
  auto name = DataIo::DecodeFareData(overrun);
  EXPECT_EQ(name.problem.error, FareFileError::NameOverrun);
  EXPECT_EQ(name.problem.nameBytes, 65535);
  EXPECT_TRUE(DataIo::LoadMessage(name.problem).contains(QStringLiteral("65535バイト")));
}

TEST(FareDataCodec, ShiftJisNamesAndNegativeNumbersRoundTrip) {
  auto stops = MakeStops(2);
  stops[0].Chimei = QStringLiteral("図書館・美術館前");
  stops[1].SeiriNum = -32768;
  stops[1].Col[150] = 32767;
  const QByteArray bytes = DataIo::EncodeFareData(stops);
  // Record one: 2-byte length, the name in Shift-JIS (8 characters, 16 bytes), 302 bytes more.
  EXPECT_EQ(bytes.size(), 2 + (2 + 16 + 302) + (2 + ApiLib::ToSjis(stops[1].Chimei).size() + 302));
  EXPECT_EQ(bytes.mid(2, 2), Int16Bytes(16));
  const auto decoded = DataIo::DecodeFareData(bytes);
  ASSERT_TRUE(decoded.problem.ok());
  EXPECT_EQ(decoded.records, stops);
}

// Whatever the bytes, reading stops with a problem or a table, never beyond the input.
TEST(FareDataCodec, SurvivesArbitraryBytes) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    QByteArray bytes(int(next() % 1200), '\0');
    for (char& c : bytes) c = char(next() >> 16);
    if (bytes.size() >= 2 && round % 2 == 0) {
      bytes[0] = char(next() % 4);
      bytes[1] = 0;
    }
    const auto d = DataIo::DecodeFareData(bytes);
    EXPECT_LE(d.records.size(), size_t(std::max<int>(d.count, 0)));
    if (d.problem.ok() && d.count > 0) EXPECT_EQ(d.records.size(), size_t(d.count));
  }
}

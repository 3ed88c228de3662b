// The fare table as CSV: both encodings in and out, and a wrong table named by row and field.
#include "route/FareFiles.h"
#include "route/FareCsv.h"
#include "support/ApiLib.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace consoletest;
using FareCsv::Encoding;

TEST(FareCsv, RoundTripsInBothEncodings) {
  auto stops = MakeStops(3);
  stops[0].Chimei = QStringLiteral("図書館・美術館前");
  stops[1].Chimei = QStringLiteral("駅前, \"北口\"");
  stops[2].Col[150] = -32768;
  for (Encoding enc : {Encoding::Utf8, Encoding::Sjis}) {
    const QByteArray csv = FareCsv::Write(stops, enc);
    const auto r = FareCsv::Parse(csv);
    ASSERT_TRUE(r.ok()) << FareCsv::Describe(r.error).toStdString();
    EXPECT_EQ(r.encoding, enc);
    EXPECT_EQ(r.records, stops);
  }
}

TEST(FareCsv, ShortRowsHeadingAndBlankLines) {
  const QByteArray csv = ApiLib::ToSjis(QStringLiteral(
      "停留所名,整理券番号,1,2\n駅前,1,170\n\n,,,\n市役所前,2,190,170\r\n"));
  const auto r = FareCsv::Parse(csv);
  ASSERT_TRUE(r.ok()) << FareCsv::Describe(r.error).toStdString();
  EXPECT_EQ(r.encoding, Encoding::Sjis);
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].Chimei, QStringLiteral("駅前"));
  EXPECT_EQ(r.records[0].Col[1], 170);
  EXPECT_EQ(r.records[0].Col[2], 0);
  EXPECT_EQ(r.records[1].Col[2], 170);
}

// Empty fields a spreadsheet leaves right of a table mean nothing, however many there are.
TEST(FareCsv, TrailingEmptyFieldsAreIgnored) {
  const QByteArray csv = "駅前,1,170" + QByteArray(1000000, ',') + "\n市役所前,2,190,170,,,\n";
  const auto r = FareCsv::Parse(csv);
  ASSERT_TRUE(r.ok()) << FareCsv::Describe(r.error).toStdString();
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].Col[1], 170);
  EXPECT_EQ(r.records[1].Col[2], 170);
  EXPECT_TRUE(FareCsv::Parse(QByteArray(1000000, ',')).error.message.contains(QStringLiteral("停留所の行がありません")));
}

TEST(FareCsv, NamesTheWrongRowAndField) {
  QByteArray longRow = "A,1";
  for (int i = 0; i < 151; ++i) longRow += ",1";
  QByteArray tooMany;
  for (int i = 0; i < 302; ++i) tooMany += "S,1,170\n";
  // Text far out past the last column is still found where it stands.
  const QByteArray wideRow = "駅前,1,170" + QByteArray(1000000, ',') + "x\n";
  struct Case { QByteArray csv; Encoding enc; int row, field; };
  const Case cases[] = {
      {wideRow, Encoding::Auto, 1, 1000003},
      {"駅前,1,170\n市役所前,2,19O\n", Encoding::Auto, 2, 3},
      {"駅前,1,40000\n", Encoding::Auto, 1, 3},
      {"駅前,x\n", Encoding::Auto, 1, 2},
      {longRow + "\n", Encoding::Auto, 1, 153},
      {"\"駅前,1,170\n", Encoding::Auto, 1, 1},
      {"駅前,1\nab\"c,2\n", Encoding::Auto, 2, 1},
      {"駅前,1\n\xF0\x9F\x98\x80,2\n", Encoding::Auto, 2, 1},  // no Shift-JIS for it
      {"\x83\x41,1\n\x82\xFF,2\n", Encoding::Sjis, 2, 1},       // not Shift-JIS at all
      {"A,1\n\xE3\x81,2\n", Encoding::Utf8, 2, 1},              // broken UTF-8 when told UTF-8
      {tooMany, Encoding::Auto, 302, 0},
      {"", Encoding::Auto, 0, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    const auto r = FareCsv::Parse(c.csv, c.enc);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error.row, c.row);
    EXPECT_EQ(r.error.field, c.field);
    EXPECT_FALSE(r.error.message.isEmpty());
  }
  const auto r = FareCsv::Parse("駅前,1,170\n市役所前,2,19O\n");
  EXPECT_EQ(FareCsv::Describe(r.error), QStringLiteral("2行目 3列目（データ列1）: 「19O」は整数ではありません"));
}

// The bundled sample route: its CSV and its fare data file say the same.
TEST(FareCsv, SampleRouteMatchesItsTable) {
  QFile csv(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.csv"));
  QFile hy3(QStringLiteral(K31_SOURCE_DIR "/data/sample/12.hy3"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  ASSERT_TRUE(hy3.open(QIODevice::ReadOnly));
  const auto table = FareCsv::Parse(csv.readAll());
  ASSERT_TRUE(table.ok());
  const auto file = DataIo::DecodeFareData(hy3.readAll());
  ASSERT_TRUE(file.problem.ok());
  EXPECT_EQ(file.records, table.records);
  ASSERT_EQ(file.records.size(), 11u);
  EXPECT_EQ(file.records[0].Chimei, QStringLiteral("駅前"));
  EXPECT_EQ(file.records[10].Chimei, QStringLiteral("北町車庫"));
  for (int s = 1; s <= 11; ++s) {
    const auto& r = file.records[size_t(s - 1)];
    EXPECT_EQ(r.SeiriNum, s);
    EXPECT_EQ(r.Col[size_t(s)], 170);  // boarded here: the base fare
    for (int k = 1; k < s; ++k) EXPECT_GT(r.Col[size_t(k)], r.Col[size_t(k + 1)]);
  }
}

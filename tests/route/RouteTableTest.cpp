// The route table's record numbering: SetData's three-part columns, its subscript and number
// errors, and ClearData.
#include "route/DataIo.h"

#include <gtest/gtest.h>

using DataIo::DataError;

TEST(RouteTable, SetDataColumnsNameTicketAndData) {
  DataIo::RouteTable t;
  DataIo::SetData(t, 301, 1, QStringLiteral("北町車庫"));
  DataIo::SetData(t, 301, 2, 11);
  DataIo::SetData(t, 301, 3, 170);          // data column 1
  DataIo::SetData(t, 301, 152, -1);         // data column 150
  DataIo::SetData(t, 301, 4, QStringLiteral(" 230 "));
  EXPECT_EQ(t(301).Chimei, QStringLiteral("北町車庫"));
  EXPECT_EQ(t(301).SeiriNum, 11);
  EXPECT_EQ(t(301).Col[1], 170);
  EXPECT_EQ(t(301).Col[2], 230);
  EXPECT_EQ(t(301).Col[150], -1);
}

TEST(RouteTable, OutOfRangeRaisesTheBoardsErrors) {
  DataIo::RouteTable t;
  struct Case { int index, column; QVariant value; int error; };
  const Case cases[] = {
      {0, 1, QStringLiteral("x"), 9}, {302, 1, QStringLiteral("x"), 9}, {1, 0, 1, 9},
      {1, 153, 1, 9},                 {1, 3, 32768, 6},                 {1, 2, -32769, 6},
      {1, 3, QStringLiteral("abc"), 13},
  };
  for (const Case& c : cases) {
    try {
      DataIo::SetData(t, c.index, c.column, c.value);
      ADD_FAILURE() << c.index << "," << c.column;
    } catch (const DataError& e) {
      EXPECT_EQ(e.number, c.error) << c.index << "," << c.column;
    }
  }
  EXPECT_THROW(t(0), DataError);
  EXPECT_THROW(t(302), DataError);
}

TEST(RouteTable, ClearDataEmptiesEveryRecord) {
  DataIo::RouteTable t;
  for (int i : {1, 150, 301}) {
    DataIo::SetData(t, i, 1, QStringLiteral("駅前"));
    DataIo::SetData(t, i, 2, 1);
    DataIo::SetData(t, i, 100, 5);
  }
  DataIo::ClearData(t);
  for (int i = 1; i <= 301; ++i) EXPECT_EQ(t(i), DataIo::StopRecord{}) << i;
}

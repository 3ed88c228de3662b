// What the display update writes into which cell: fares from the starting section on, the
// late-night rule, information digits in their order, the ticket date and the preview call.
#include "ride/DispData.h"

#include <gtest/gtest.h>

namespace {

struct Fixture {
  DataIo::RouteData route;
  SettingsRecord s = SettingsRecord::DesignDefaults();
  DispDataPlan::Context ctx;
  Fixture() {
    route.RouteNo = QStringLiteral("00012");
    route.RecordCount = 6;
    route.StartSection = 3;
    DataIo::StopRecord& r = route.table(5);
    r.Chimei = QStringLiteral("本町二丁目");
    r.SeiriNum = 5;
    const int16_t fares[] = {150, 170, 190, 210, 230};
    for (int k = 1; k <= 5; ++k) r.Col[size_t(k)] = fares[k - 1];
    r.Col[6] = -1;
    r.Col[80] = 777;
    ctx.now = QDateTime(QDate(2026, 12, 5), QTime(8, 5, 9));
    ctx.TicketDate = QStringLiteral("12-01-2026");
  }
  std::array<std::optional<DegitValue>, 51> cells() {
    return DispDataPlan::FinalCells(DispDataPlan::Make(route, 5, s, ctx));
  }
};

}  // namespace

TEST(DispDataPlan, FaresFromTheStartingSectionOnly) {
  Fixture f;
  const auto cells = f.cells();
  EXPECT_FALSE(cells[1].has_value());  // below the starting section: left as they were
  EXPECT_FALSE(cells[2].has_value());
  EXPECT_EQ(*cells[3], DegitValue(190));
  EXPECT_EQ(*cells[4], DegitValue(210));
  EXPECT_EQ(*cells[5], DegitValue(230));
  EXPECT_EQ(*cells[6], DegitValue(-1));
  EXPECT_EQ(*cells[50], DegitValue(0));
  f.route.StartSection = 51;
  EXPECT_TRUE(DispDataPlan::Make(f.route, 5, f.s, f.ctx).writes.empty());
}

TEST(DispDataPlan, LateNightDoublesEveryFareButTheMarker) {
  Fixture f;
  f.ctx.lateNight = true;
  f.route.table(5).Col[7] = 20000;
  const auto cells = f.cells();
  EXPECT_EQ(*cells[3], DegitValue(380));
  EXPECT_EQ(*cells[6], DegitValue(-1));
  EXPECT_EQ(*cells[8], DegitValue(0));
  // Beyond 16 bits the doubled fare is its true value, not a wrapped negative one.
  EXPECT_EQ(*cells[7], DegitValue(int64_t(40000)));
  EXPECT_EQ(DispDataPlan::LateNightValue(32767, true), 65534);
}

TEST(DispDataPlan, InformationDigitsReplaceFaresInTheirOrder) {
  Fixture f;
  DegitColorInfo& d = f.s.degitColor;
  d.ShowStopOrder = 1;
  d.StopOrderCell = 49;  // cell 50
  d.ShowDataColumn = 1;
  d.DataColumnIndex = 79;  // column 80
  d.DataColumnCell = 3;    // cell 4
  f.ctx.lateNight = true;  // never applies to an information digit
  auto cells = f.cells();
  EXPECT_EQ(*cells[50], DegitValue(5));
  EXPECT_EQ(*cells[4], DegitValue(777));
  d.CountFromZero = 1;
  EXPECT_EQ(*f.cells()[50], DegitValue(4));

  // All four aimed at one cell: the data column, last in the order, stays.
  d.ShowSeiriNum = 1;
  d.ShowRouteNum = 1;
  d.StopOrderCell = d.SeiriNumCell = d.RouteNumCell = d.DataColumnCell = 0;
  DispDataPlan::Plan plan = DispDataPlan::Make(f.route, 5, f.s, f.ctx);
  std::vector<DegitValue> intoCell1;
  for (const auto& w : plan.writes)
    if (w.cell == 1) intoCell1.push_back(w.value);
  const std::vector<DegitValue> order = {DegitValue(4), DegitValue(5), DegitValue(QStringLiteral("00012")),
                                         DegitValue(777)};
  EXPECT_EQ(intoCell1, order);
  EXPECT_EQ(*DispDataPlan::FinalCells(plan)[1], DegitValue(777));

  // The route number travels as text so that its leading zeros survive.
  d.ShowDataColumn = 0;
  EXPECT_EQ(*f.cells()[1], DegitValue(QStringLiteral("00012")));
  // A cell position that is no cell shows nowhere.
  d.RouteNumCell = -1;
  d.SeiriNumCell = 50;
  d.StopOrderCell = 60;
  EXPECT_FALSE(f.cells()[1].has_value());
}

TEST(DispDataPlan, DateTextAndPreviewArguments) {
  Fixture f;
  auto plan = DispDataPlan::Make(f.route, 5, f.s, f.ctx);
  EXPECT_EQ(plan.dateText, QStringLiteral("12-05-2026"));
  EXPECT_FALSE(plan.preview.has_value());  // preview off: the plug-in is not asked
  EXPECT_EQ(plan.Chimei, QStringLiteral("本町二丁目"));

  f.s.seiriken.DateSystemPrint = 0;
  f.s.seiriken.DateSystemRoute = kOptionOn;
  f.s.seiriken.UseSeiriPrev = 1;
  f.s.seiriken.SeiriPlgFile = QStringLiteral("/plg/bus.4SP");
  f.ctx.corpIndex = 2;
  plan = DispDataPlan::Make(f.route, 5, f.s, f.ctx);
  EXPECT_EQ(plan.dateText, QStringLiteral("12-01-2026"));
  ASSERT_TRUE(plan.preview.has_value());
  const auto& a = *plan.preview;
  EXPECT_EQ(a.SeiriPlgFile, QStringLiteral("/plg/bus.4SP"));
  EXPECT_EQ(a.Chimei, QStringLiteral("本町二丁目"));
  EXPECT_EQ(a.dateText, QStringLiteral("12-01-2026"));
  EXPECT_EQ(a.timeText, QStringLiteral("08:05:09"));
  EXPECT_EQ(a.routeNo, 12);
  EXPECT_EQ(a.SeiriNum, 5);
  EXPECT_EQ(a.recordNo, 5);
  EXPECT_EQ(a.corpIndex, 2);

  f.s.seiriken.DateSystemRoute = 0;
  f.s.seiriken.DateFixed = kOptionOn;
  f.s.seiriken.FixedDate = QStringLiteral("2027/03/04");
  EXPECT_EQ(DispDataPlan::Make(f.route, 5, f.s, f.ctx).dateText, QStringLiteral("2027/03/04"));
  EXPECT_FALSE(DispDataPlan::Make(f.route, 302, f.s, f.ctx).valid);
  EXPECT_FALSE(DispDataPlan::Make(f.route, 0, f.s, f.ctx).valid);
}

// The date a ticket receives in each date mode, including a kept route-setting date across
// midnight, and the route number the plug-in receives.
#include "plugin/mdlSeiriken.h"

#include <gtest/gtest.h>

namespace {
SeirikenInfo Mode(int mode, const QString& fixed = "2026/01/02") {
  SeirikenInfo s;
  s.DateSystemPrint = OptionValue(mode == 0);
  s.DateSystemRoute = OptionValue(mode == 1);
  s.DateFixed = OptionValue(mode == 2);
  s.FixedDate = fixed;
  return s;
}
const QDateTime kEvening(QDate(2026, 12, 24), QTime(23, 59, 50));
const QDateTime kAfterMidnight(QDate(2026, 12, 25), QTime(0, 0, 10));
}  // namespace

TEST(TicketDate, EachModeGivesItsDate) {
  struct Row {
    int mode;
    const char* atRouteSet;
    const char* onTicket;
  };
  const Row rows[] = {
      {0, "12-24-2026", "12-24-2026"},
      {1, "12-24-2026", "12-24-2026"},
      {2, "2026/01/02", "2026/01/02"},
  };
  for (const Row& r : rows) {
    const SeirikenInfo s = Mode(r.mode);
    const QString kept = mdlSeiriken::TicketDateAtRouteSet(s, kEvening);
    EXPECT_EQ(kept, r.atRouteSet) << "mode " << r.mode;
    EXPECT_EQ(mdlSeiriken::TicketDateText(s, kept, kEvening), r.onTicket) << "mode " << r.mode;
  }
  // The fixed date goes out as its label holds it, whatever it says.
  EXPECT_EQ(mdlSeiriken::TicketDateText(Mode(2, "令和8年"), "12-24-2026", kEvening), "令和8年");
}

TEST(TicketDate, ModeOneKeepsTheRouteSettingDateAfterMidnight) {
  const QString kept = mdlSeiriken::TicketDateAtRouteSet(Mode(1), kEvening);
  EXPECT_EQ(mdlSeiriken::TicketDateText(Mode(1), kept, kAfterMidnight), "12-24-2026");
  EXPECT_EQ(mdlSeiriken::TicketDateText(Mode(0), kept, kAfterMidnight), "12-25-2026");
  // The next route setting takes the new day.
  const QString next = mdlSeiriken::TicketDateAtRouteSet(Mode(1), kAfterMidnight);
  EXPECT_EQ(mdlSeiriken::TicketDateText(Mode(1), next, kAfterMidnight), "12-25-2026");
  // In mode 1 a date kept while mode 2 was on stays the fixed one.
  const QString keptFixed = mdlSeiriken::TicketDateAtRouteSet(Mode(2), kEvening);
  EXPECT_EQ(mdlSeiriken::TicketDateText(Mode(1), keptFixed, kAfterMidnight), "2026/01/02");
}

TEST(TicketDate, FixedDateFromThePicker) {
  KVP4Res::DateRecord d{};
  d.wYear = 2027;
  d.wMonth = 3;
  d.wDay = 9;
  EXPECT_EQ(mdlSeiriken::FixedDateText(d), "2027/03/09");
}

TEST(RouteNumber, ReadsAsFarAsANumberGoes) {
  const std::pair<const char*, int32_t> rows[] = {
      {"", 0},        {"00012", 12},  {"12", 12},     {"12abc", 12},      {"abc", 0},
      {" 1 2", 12},   {"2.5", 2},     {"3.5", 4},     {"-7", -7},         {"99999999999", 2147483647},
  };
  for (const auto& [text, value] : rows) EXPECT_EQ(mdlSeiriken::RouteNumberValue(text), value) << text;
}

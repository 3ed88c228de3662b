// The date a ticket receives in each date mode, including a kept route-setting date across
// midnight, the route number the plug-in receives, and the date patterns that print it.
#include "PluginFixtures.h"
#include "plugin/SeirikenRender.h"
#include "plugin/TicketPattern.h"
#include "plugin/mdlSeiriken.h"
#include "TestSupport.h"

#include <QLocale>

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

// Day and month names print in Japanese on a machine set to English, and every letter of a
// pattern is either one of the documented ones or refused.
TEST(TicketPattern, NamesAreJapaneseWhateverTheLocale) {
  testsupport::UsesLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  const QDate thursday(2026, 12, 24);
  const std::pair<const char*, const char*> dates[] = {
      {"dddd", "木曜日"},         {"ddd", "木"},          {"MMM", "12月"},       {"MMMM", "12月"},
      {"yyyy/MM/dd", "2026/12/24"}, {"yy.M.d", "26.12.24"}, {"yyyy年M月d日(ddd)", "2026年12月24日(木)"},
  };
  for (const auto& [pattern, shown] : dates) {
    EXPECT_EQ(Seiriken::DatePatternProblem(pattern), QString()) << pattern;
    EXPECT_EQ(Seiriken::FormatDate(thursday, pattern), QString::fromUtf8(shown)) << pattern;
  }
  EXPECT_EQ(Seiriken::FormatDate(QDate(2027, 3, 7), "M/d dddd"), "3/7 日曜日");
  EXPECT_EQ(Seiriken::FormatTime(QTime(9, 5, 7), "HH:mm:ss H m s"), "09:05:07 9 5 7");
  for (const char* bad : {"yyy", "y", "yyyyy", "ddddd", "MMMMM", "EEE", "dd 'of' MM", "", "yyyy-MM-dd-yyyy-MM-dd"})
    EXPECT_FALSE(Seiriken::DatePatternProblem(bad).isEmpty()) << bad;
  for (const char* bad : {"h:mm", "HH:mm AP", "HHH", "mmm", "zzz"})
    EXPECT_FALSE(Seiriken::TimePatternProblem(bad).isEmpty()) << bad;

  // And on the ticket itself: the template a plug-in wrote, with the date the board sends.
  plugintest::PluginText t;
  t.draw << "Text x=0 y=300 text=\"{Date:dddd} {Date:MMM}\"";
  const auto r = Seiriken::Parse(t.utf8());
  ASSERT_TRUE(r.plugin) << r.error.toStdString();
  Seiriken::TicketFields f;
  f.Date = "12-24-2026";
  EXPECT_EQ(Seiriken::Expand(r.plugin->items.last().text, *r.plugin, f), "木曜日 12月");
  f.Date = "2026/12/24";
  EXPECT_EQ(Seiriken::Expand(r.plugin->items.last().text, *r.plugin, f), "木曜日 12月");
}

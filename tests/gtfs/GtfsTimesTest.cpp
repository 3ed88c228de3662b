// Trips by their times and days: the trip that leaves at a time on a date, the days a service
// runs, the row of departures, and the stop where patterns alike at both ends part.
#include "GtfsFixtures.h"

#include "gtfs/GtfsImport.h"
#include "gtfs/GtfsTimes.h"

#include <gtest/gtest.h>

using namespace gtfstest;

namespace {

// Route R1 from S1: weekday trips (one past midnight), a Saturday trip that leaves with a
// weekday one, and a holiday added by calendar_dates alone.
MiniFeed TimedFeed() {
  MiniFeed f;
  f.route("R1").route("R2").stop("S1", "一", "Z").stop("S2", "二", "Z").fare("F1", 200).rule("F1", "", "Z", "Z");
  f.calendar("平日", "1111100", "20250401", "20250930").calendarDate("平日", "20250505", 2);
  f.calendar("土曜", "0000010", "20250401", "20250930");
  f.calendarDate("臨時", "20250505", 1).calendarDate("臨時", "20250506", 1);
  f.timedTrip("R1", "W2", "平日", {"S1", "S2"}, {"08:30:00", "08:40:00"});
  f.timedTrip("R1", "W1", "平日", {"S1", "S2"}, {"08:00:00", "08:10:00"});
  f.timedTrip("R1", "W3", "平日", {"S1", "S2"}, {"08:00:30", "08:10:00"});  // the same minute as W1
  f.timedTrip("R1", "N1", "平日", {"S1", "S2"}, {"24:40:00", "25:00:00"});
  f.timedTrip("R1", "A1", "土曜", {"S1", "S2"}, {"07:55:00-08:00:00", "08:10:00"});
  f.timedTrip("R1", "H1", "臨時", {"S1", "S2"}, {"09:00:00", "09:10:00"});
  f.timedTrip("R2", "X1", "平日", {"S1", "S2"}, {"08:00:00", "08:10:00"});  // another route
  return f;
}

}  // namespace

TEST(GtfsTimes, TripAtIsTheOneLeavingThenOnThatDayOrTheNext) {
  const gtfs::ReadResult read = Read(TimedFeed());
  ASSERT_TRUE(read.feed) << read.message().toStdString();
  const gtfs::Feed& feed = *read.feed;
  struct Case {
    const char* name;
    const char* at;
    QDate date;
    const char* trip;  // "" for none
    bool exact;
    int sameMinute;
  };
  const Case cases[] = {
      {"two leave in that minute: the first listed", "8:00", {2025, 4, 7}, "W1", true, 1},
      {"between two: the next", "8:01", {2025, 4, 7}, "W2", false, 0},
      {"past midnight as the feed counts it", "24:40", {2025, 4, 7}, "N1", true, 0},
      {"a Saturday: its own trip, by its departure", "8:00", {2025, 4, 12}, "A1", true, 0},
      {"a weekday removed by calendar_dates", "8:00", {2025, 5, 5}, "H1", false, 0},
      {"a day added by calendar_dates alone", "9:00", {2025, 5, 6}, "H1", true, 0},
      {"after the calendar ends", "8:00", {2025, 10, 1}, "", false, 0},
      {"a Sunday", "6:00", {2025, 4, 13}, "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t seconds = 0;
    ASSERT_TRUE(gtfs::ParseClock(QString::fromLatin1(c.at), seconds));
    const gtfs::FoundTrip found = gtfs::TripAt(feed, 0, seconds, c.date);
    if (!*c.trip) {
      EXPECT_EQ(found.trip, -1);
      EXPECT_FALSE(found.error.isEmpty());
      continue;
    }
    ASSERT_GE(found.trip, 0) << found.error.toStdString();
    EXPECT_EQ(feed.trips[size_t(found.trip)].id, QString::fromLatin1(c.trip));
    EXPECT_EQ(found.exact, c.exact);
    EXPECT_EQ(found.sameMinute, c.sameMinute);
  }
  int32_t s = 0;
  for (const char* bad : {"8", "8:60", "48:00", "8:5", "-1:00", "８:00"}) EXPECT_FALSE(gtfs::ParseClock(bad, s)) << bad;
}

TEST(GtfsTimes, ServiceDaysAndDeparturesInWords) {
  const gtfs::ReadResult read = Read(TimedFeed());
  ASSERT_TRUE(read.feed);
  const gtfs::Feed& feed = *read.feed;
  EXPECT_EQ(gtfs::ServiceDays(feed, feed.findService("平日")), QStringLiteral("月～金、2025-04-01～2025-09-30、運休 1 日"));
  EXPECT_EQ(gtfs::ServiceDays(feed, feed.findService("土曜")), QStringLiteral("土、2025-04-01～2025-09-30"));
  EXPECT_EQ(gtfs::ServiceDays(feed, feed.findService("臨時")), QStringLiteral("2025-05-05、2025-05-06 のみ"));
  EXPECT_EQ(gtfs::CompactTimes({8 * 3600 + 30 * 60, 6 * 3600 + 5 * 60, 8 * 3600, gtfs::kNoTime, 24 * 3600 + 40 * 60}),
            QStringLiteral("6時 05 | 8時 00 30 | 24時 40"));
  EXPECT_EQ(feed.EndDate(), QDate(2025, 9, 30));
}

TEST(GtfsTimes, PatternsAlikeAtBothEndsAreToldApartWhereTheyPart) {
  // Three ways from 駅 to 車庫, and one the other way that shares neither end.
  MiniFeed f;
  f.route("R1");
  for (const char* id : {"E", "A", "B", "C", "D", "G"}) f.stop(id, QStringLiteral("停%1").arg(id), "Z");
  f.tables["stops.txt"].rows[0][1] = "駅";
  f.tables["stops.txt"].rows[5][1] = "車庫";
  f.fare("F1", 200).rule("F1", "R1", "Z", "Z");
  f.trip("R1", "P1", {"E", "A", "B", "G"}).trip("R1", "P2", {"E", "A", "C", "G"}).trip("R1", "P3", {"E", "D", "G"});
  f.trip("R1", "Q1", {"G", "E"});
  const gtfs::ReadResult read = Read(f);
  ASSERT_TRUE(read.feed);
  const std::vector<gtfs::Pattern> patterns = gtfs::Patterns(*read.feed);
  ASSERT_EQ(patterns.size(), 4u);
  const std::vector<QStringList> parting = gtfs::PartingStops(*read.feed, patterns);
  EXPECT_EQ(parting[0], (QStringList{"停A", "停B"}));  // from P3 at A, from P2 at B
  EXPECT_EQ(parting[1], (QStringList{"停A", "停C"}));
  EXPECT_EQ(parting[2], (QStringList{"停D"}));
  EXPECT_TRUE(parting[3].isEmpty());
}

// Times of day as a feed writes them: H:MM:SS or HH:MM:SS, past midnight as 25:10:00, and
// nothing else.
#include "gtfs/GtfsFeed.h"

#include <gtest/gtest.h>

TEST(GtfsTimeOfDay, ReadsTheFeedsFormsAndRefusesTheRest) {
  const struct {
    const char* text;
    int32_t seconds;  // -1: refused
  } rows[] = {
      {"8:05:00", 8 * 3600 + 5 * 60},
      {"08:05:09", 8 * 3600 + 5 * 60 + 9},
      {"0:00:00", 0},
      {"25:10:00", 25 * 3600 + 10 * 60},
      {"99:59:59", 99 * 3600 + 59 * 60 + 59},
      {"8:60:00", -1},
      {"8:05:60", -1},
      {"8:5:00", -1},
      {"8:05", -1},
      {"100:00:00", -1},
      {":05:00", -1},
      {"08-05-00", -1},
      {"+8:05:00", -1},
      {"8:05:0a", -1},
      {" 8:05:00", -1},
      {"", -1},
  };
  for (const auto& r : rows) {
    int32_t s = -7;
    const bool ok = gtfs::ParseTime(r.text, s);
    EXPECT_EQ(ok, r.seconds >= 0) << r.text;
    if (ok) EXPECT_EQ(s, r.seconds) << r.text;
    else EXPECT_EQ(s, -7) << r.text << ": left as it was";
  }
}

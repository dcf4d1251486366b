#include "bulletin/timestamp.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

std::tm local_time(int year, int month, int day, int weekday, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_wday = weekday;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(FormatTimestamp, Fields) {
  EXPECT_EQ(format_timestamp(local_time(1991, 3, 15, 5, 14, 5, 9)), "Fri Mar 15, 1991  14:05:09");
  EXPECT_EQ(format_timestamp(local_time(2026, 1, 1, 4, 0, 0, 0)), "Thu Jan 01, 2026  00:00:00");
  EXPECT_EQ(format_timestamp(local_time(2026, 12, 31, 4, 9, 5, 3)), "Thu Dec 31, 2026  09:05:03");
}

TEST(FormatTimestamp, Iso8601WithOffset) {
  std::tm t = local_time(1991, 3, 5, 2, 14, 7, 9);
  EXPECT_EQ(format_iso8601(t, 0), "1991-03-05T14:07:09+00:00");
  EXPECT_EQ(format_iso8601(t, 3600 + 1800), "1991-03-05T14:07:09+01:30");
  EXPECT_EQ(format_iso8601(t, -5 * 3600), "1991-03-05T14:07:09-05:00");
}

}  // namespace
}  // namespace talvenor

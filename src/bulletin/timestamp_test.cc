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

// Offsets that ISO 8601 cannot write give the instant in UTC instead; the
// local fields passed are then ignored, so they are deliberately wrong here.
TEST(FormatTimestamp, Iso8601OfInstantFallsBackToUtc) {
  const std::time_t instant = 668182029;  // 1991-03-05 14:07:09 UTC
  std::tm wrong = local_time(1991, 3, 6, 3, 14, 7, 9);
  struct Case {
    std::optional<long> offset;
    const char* expected;
  };
  const Case cases[] = {
      {3600, "1991-03-06T14:07:09+01:00"},  // a whole-minute offset keeps the local time
      {-86340, "1991-03-06T14:07:09-23:59"},
      {86400, "1991-03-05T14:07:09Z"},         // TZ=XXX-99999999 is clamped to +24:00
      {-89999, "1991-03-05T14:07:09Z"},        // EST+24:59:59
      {30, "1991-03-05T14:07:09Z"},            // <+0030>-0:0:30: seconds in the offset
      {std::nullopt, "1991-03-05T14:07:09Z"},  // the host cannot tell
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iso8601_of_instant(instant, wrong, c.offset), c.expected)
        << (c.offset ? *c.offset : -1);
  }
  EXPECT_EQ(iso8601_of_instant(0, wrong, 1), "1970-01-01T00:00:00Z");
  EXPECT_EQ(iso8601_of_instant(-1, wrong, 1), "1969-12-31T23:59:59Z");
  EXPECT_EQ(iso8601_of_instant(253402300799, wrong, 1), "9999-12-31T23:59:59Z");
  EXPECT_EQ(iso8601_of_instant(951782400, wrong, 1), "2000-02-29T00:00:00Z");
}

}  // namespace
}  // namespace talvenor

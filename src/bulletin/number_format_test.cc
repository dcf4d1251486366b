#include "bulletin/number_format.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

TEST(GroupDigits, Table) {
  struct Case {
    const char* digits;
    std::size_t width;
    const char* grouped;
  } cases[] = {
      {"0", 10, "         0"},
      {"999", 10, "       999"},
      {"1000", 4, "1,000"},  // longer than the width: never cut
      {"1234", 10, "     1,234"},
      {"12345", 0, "12,345"},
      {"123456", 0, "123,456"},
      {"1234567", 0, "1,234,567"},
      {"12345678", 10, "12,345,678"},
      {"99999999", 10, "99,999,999"},
      {"4294967295", 17, "    4,294,967,295"},
      {"4294967296", 17, "    4,294,967,296"},
      {"9999999999999", 17, "9,999,999,999,999"},
      {"123456789012345", 0, "123,456,789,012,345"},
      // 64-bit totals: every length is grouped.
      {"1234567890123456", 0, "1,234,567,890,123,456"},
      {"18446744073709551615", 0, "18,446,744,073,709,551,615"},
      {"", 3, "   "},
  };
  for (const Case& c : cases) EXPECT_EQ(group_digits(c.digits, c.width), c.grouped) << c.digits;
  EXPECT_EQ(group_number(1290, 0), "1,290");
}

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

}  // namespace
}  // namespace talvenor

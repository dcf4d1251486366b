// Windows hosts only: which TZ values msvcrt reads right.
#include <gtest/gtest.h>

#include "host/clock.h"

namespace talvenor {
namespace {

TEST(TimeZone, OnlyTheFormsMsvcrtReads) {
  // Refused forms include near misses: in "EST123" the hours take two digits at most, leaving "3",
  // which is no three-letter daylight name; "EST5:3" has one minute digit where two are needed.
  const std::pair<const char*, bool> cases[] = {
      {"UTC", true},
      {"EST5EDT", true},
      {"PST8PDT", true},
      {"IST-5:30", true},
      {"ABC+12:30:15XYZ", true},
      {"NST3:30", true},
      {"Europe/Helsinki", false},
      {"CET-1CEST,M3.5.0,M10.5.0/3", false},
      {"<+0030>-0:0:30", false},
      {"UT", false},
      {"EST5ED", false},
      {"EST123", false},
      {"EST5:3", false},
      {"", false},
  };
  for (const auto& [tz, read] : cases) EXPECT_EQ(host_reads_time_zone(tz), read) << tz;
}

}  // namespace
}  // namespace talvenor

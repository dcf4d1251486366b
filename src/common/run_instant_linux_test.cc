// Linux only: the time zone set through TZ with setenv.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/run_instant.h"

namespace talvenor {
namespace {

TEST(RunInstant, LastSecondBreaksDownInUtc) {
  ::setenv("TZ", "UTC", 1);
  std::optional<std::tm> last = local_breakdown(kLastEpochSecond);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->tm_year + 1900, 9999);
  // East of UTC the same instant is in the year 10000, which has no stamp.
  ::setenv("TZ", "XYZ-14", 1);
  EXPECT_FALSE(local_breakdown(kLastEpochSecond).has_value());
  ::setenv("TZ", "UTC", 1);
}

}  // namespace
}  // namespace talvenor

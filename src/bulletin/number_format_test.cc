/*
 * Runs group_digits over a table of digit strings, widths and expected texts, then checks
 * group_number once with width 0, where no blanks are added.
 */
#include "bulletin/number_format.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

// The values on both sides of 2^32 and the largest 64-bit one show that grouping depends on length
// alone; an empty string becomes just the padding.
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

}  // namespace
}  // namespace talvenor
